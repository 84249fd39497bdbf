/*
 * Turns CP932 names (backslash separators, optional drive prefix) into OS paths, and when the
 * exact path is missing picks each component's spelling by a case-insensitive search of its
 * directory. Wildcard matching walks CP932 character units, so a second byte 0x5C is never a
 * separator and '?' takes a whole double-byte character. ListWildcard splits a pattern into folder
 * and file pattern, lists that folder and gives sorted regular-file names in the pattern's own
 * form. The second part checks names and turns a chosen UTF-8 OS path into a rooted CP932 name,
 * for code tables either relative to the install folder or behind the first free drive letter.
 */
#include "platform/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "platform/drive_names.h"
#include "platform/encoding.h"

namespace zq {
namespace {

// Only a to z are folded; bytes from 0x80 on stay as they are.
char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualIgnoreAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

// lstat, so a dangling symbolic link still counts as present and keeps its spelling.
bool Exists(const std::string& osPath) {
  struct stat st;
  return lstat(osPath.c_str(), &st) == 0;
}

bool HasDrive(std::string_view name) {
  DriveName::Kind kind = SplitDriveName(name).kind;
  return kind == DriveName::kBound || kind == DriveName::kUnbound;
}

// The name with its drive applied: a bound drive's folder in its place, an
// unbound drive dropped.
std::string ApplyDrive(std::string_view name) {
  DriveName d = SplitDriveName(name);
  if (d.kind == DriveName::kUnbound) return std::string(d.rest);
  return ResolveDriveName(name);
}

// An empty base leaves a relative path relative, and a base "/" is not doubled: Join("/", "a")
// gives "/a".
std::string Join(const std::string& base, std::string_view component) {
  if (base.empty()) return std::string(component);
  std::string out = base;
  if (out.back() != '/') out += '/';
  out.append(component);
  return out;
}

// Among the entries of `dir`, the smallest name by bytes equal to
// `component` without regard to ASCII case; empty when none is.
std::string FindFolded(const std::string& dir, std::string_view component) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return {};
  std::string best;
  while (dirent* e = readdir(d)) {
    std::string_view entry(e->d_name);
    if (!EqualIgnoreAsciiCase(entry, component)) continue;
    // The byte-smallest match wins whatever order readdir gives: "README" beats "readme" for
    // "Readme", since 'E' (0x45) sorts before 'e'.
    if (best.empty() || entry < std::string_view(best)) best = entry;
  }
  closedir(d);
  return best;
}

// The exact path when it exists, else the per-component case fallback.
std::string ResolveCase(const std::string& path) {
  if (Exists(path)) return path;
  std::string result = path.front() == '/' ? "/" : "";
  bool matching = true;
  size_t start = 0;
  // The bound is inclusive so the text after the last '/' is taken too; empty components from "//"
  // or a final '/' are skipped.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string_view component(path.data() + start, end - start);
    start = end + 1;
    if (component.empty()) continue;
    std::string candidate = Join(result, component);
    // Once a component is not found nothing beneath it can exist, so the rest is appended as
    // given. With only /tmp/FOO/Bar on disk, "/tmp/Foo/bar" becomes "/tmp/FOO/Bar".
    if (matching && component != "." && component != ".." && !Exists(candidate)) {
      std::string found = FindFolded(result, component);
      if (found.empty()) {
        matching = false;
      } else {
        candidate = Join(result, found);
      }
    }
    result = std::move(candidate);
  }
  // The loop drops a final '/', so it is put back.
  if (path.size() > 1 && path.back() == '/' && result.back() != '/') result += '/';
  return result;
}

// One character unit of a CP932 text at `i`: 2 bytes for a double-byte
// character, else 1.
size_t UnitWidth(std::string_view s, size_t i) {
  // A lead byte in the last position counts as one byte, so a unit never reaches past the end.
  return (IsCp932Lead(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) ? 2 : 1;
}

// Units of different widths never match; double-byte units compare exactly.
bool SameUnit(std::string_view a, size_t i, size_t wa, std::string_view b, size_t j, size_t wb) {
  if (wa != wb) return false;
  if (wa == 1) return FoldAscii(a[i]) == FoldAscii(b[j]);
  return a[i] == b[j] && a[i + 1] == b[j + 1];
}

// '*' and '?' over CP932 character units, with the usual backtracking to the
// last '*'.
bool MatchUnits(std::string_view p, std::string_view n) {
  // starP is the pattern index just after the last '*' (npos when none), starN the name index
  // where that star's match currently ends.
  size_t pi = 0, ni = 0;
  size_t starP = std::string_view::npos, starN = 0;
  while (ni < n.size()) {
    if (pi < p.size() && p[pi] == '*') {
      starP = ++pi;
      starN = ni;
      continue;
    }
    if (pi < p.size()) {
      size_t wp = UnitWidth(p, pi), wn = UnitWidth(n, ni);
      if ((p[pi] == '?' && wp == 1) || SameUnit(p, pi, wp, n, ni, wn)) {
        pi += (p[pi] == '?' && wp == 1) ? 1 : wp;
        ni += wn;
        continue;
      }
    }
    // On a mismatch the last '*' takes one more unit of the name and matching restarts after it;
    // with no star the match fails.
    if (starP == std::string_view::npos) return false;
    pi = starP;
    starN += UnitWidth(n, starN);
    ni = starN;
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

bool IsRegularFile(int dirFd, const char* name) {
  struct stat st;
  // Flags 0 follow symbolic links, so a link to a regular file is listed.
  return fstatat(dirFd, name, &st, 0) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

size_t LastSeparator(std::string_view name) {
  size_t last = std::string_view::npos;
  // Steps by units so a second byte 0x5C is not taken for a separator.
  for (size_t i = 0; i < name.size(); i += UnitWidth(name, i))
    if (name[i] == '\\') last = i;
  return last;
}

bool IsUncName(std::string_view name) {
  std::string applied = ApplyDrive(name);
  return applied.size() >= 2 && applied[0] == '\\' && applied[1] == '\\';
}

std::string ToOsPath(std::string_view name) {
  std::string applied = ApplyDrive(name);
  // A UNC name yields an empty path, which callers such as ListWildcard take as a refusal.
  if (applied.size() >= 2 && applied[0] == '\\' && applied[1] == '\\') return {};
  if (applied.empty()) return ".";
  // '\' becomes '/' while the name is still CP932, stepping over double-byte
  // characters (a second byte 0x5C and a stand-in for a '\' of an OS name are
  // never separators); then the name becomes the OS's bytes.
  for (size_t i = 0; i < applied.size(); i += UnitWidth(applied, i))
    if (applied[i] == '\\') applied[i] = '/';
  return ResolveCase(Cp932ToOs(applied));
}

bool MatchWildcard(std::string_view pattern, std::string_view name) {
  // With "*.*" a name "README" fails the first match, then matches "*".
  if (MatchUnits(pattern, name)) return true;
  // As on Windows, a final ".*" also takes a name without an extension.
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
      name.find('.') == std::string_view::npos)
    return MatchUnits(pattern.substr(0, pattern.size() - 2), name);
  return false;
}

bool HasWildcard(std::string_view name) {
  size_t sep = LastSeparator(name);
  std::string_view last = sep == std::string_view::npos ? name : name.substr(sep + 1);
  // With no separator, the two bytes of a drive prefix are not part of the file name.
  if (sep == std::string_view::npos && HasDrive(name)) last = name.substr(2);
  return last.find_first_of("*?") != std::string_view::npos;
}

std::vector<std::string> ListWildcard(std::string_view pattern) {
  std::vector<std::string> names;
  size_t sep = LastSeparator(pattern);
  // The folder part is kept in the pattern's form and prefixed to each match afterwards.
  size_t split = sep != std::string_view::npos ? sep + 1 : HasDrive(pattern) ? 2 : 0;
  std::string_view folder = pattern.substr(0, split);
  std::string_view filePattern = pattern.substr(split);
  if (filePattern.empty()) return names;
  std::string dir = folder.empty() ? std::string(".") : ToOsPath(folder);
  if (dir.empty()) return names;  // refused (UNC)
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return names;
  int dirFd = dirfd(d);
  while (dirent* e = readdir(d)) {
    std::string_view osName(e->d_name);
    if (osName == "." || osName == "..") continue;
    std::string cp;
    if (!OsNameToCp932(osName, &cp)) continue;  // no stand-in left for it
    if (!MatchWildcard(filePattern, cp)) continue;
    // Checked after the name match, so entries that do not match cost no stat.
    if (!IsRegularFile(dirFd, e->d_name)) continue;
    names.push_back(std::move(cp));
  }
  closedir(d);
  // All names share one folder, so sorting before prefixing gives the same order.
  std::sort(names.begin(), names.end());
  for (std::string& n : names) n.insert(0, folder);
  return names;
}

bool IsSameFile(const std::string& osPathA, const std::string& osPathB) {
  struct stat a, b;
  // stat follows links, so a link and its target compare equal; a missing path gives false.
  if (stat(osPathA.c_str(), &a) != 0 || stat(osPathB.c_str(), &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string FindInstallDirectory() {
  std::string dir;
  // A non-empty ZQ_HOME wins; otherwise the folder of the running executable.
  if (const char* home = std::getenv("ZQ_HOME"); home != nullptr && *home != '\0') {
    dir = home;
  } else {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
    // A result filling the buffer may be cut short, so it is refused.
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buf) return {};
    dir.assign(buf, static_cast<size_t>(n));
    size_t slash = dir.rfind('/');
    if (slash == std::string::npos) return {};
    dir.resize(slash + 1);
  }
  // The result ends with '/' and is CP932, empty when it has no CP932 form.
  if (dir.back() != '/') dir += '/';
  std::string cp932;
  return OsNameToCp932(dir, &cp932) ? cp932 : std::string();
}

std::string CurrentDirectory() {
  char* cwd = getcwd(nullptr, 0);
  if (cwd == nullptr) return {};
  std::string dir(cwd);
  std::free(cwd);
  std::string cp932;
  return OsNameToCp932(dir, &cp932) ? cp932 : std::string();
}

}  // namespace zq

namespace zq {
namespace {

NameRefusal CheckNameByte(unsigned char c) {
  // Tab is below 0x20, so it is tested before the general control check to get its own reason.
  if (c == '\t') return NameRefusal::Tab;
  if (c == ';') return NameRefusal::Semicolon;
  if (c < 0x20 || c == 0x7F) return NameRefusal::Control;
  return NameRefusal::None;
}

// A chosen OS path (UTF-8) checked and turned into "\dir\file" (CP932):
// the root as a leading '\', repeated '/' taken as one.
NameRefusal RootedName(std::string_view osPathUtf8, std::string* nameCp932, std::string* folderCp932) {
  std::string path(osPathUtf8);
  // A relative path is rooted at the current directory; a failed getcwd is reported as NoCp932.
  if (path.empty() || path.front() != '/') {
    char* cwd = getcwd(nullptr, 0);
    if (cwd == nullptr) return NameRefusal::NoCp932;
    std::string absolute = cwd;
    std::free(cwd);
    path = absolute + "/" + path;
  }
  std::string clean;
  for (char c : path) {
    NameRefusal r = CheckNameByte(static_cast<unsigned char>(c));
    if (r != NameRefusal::None) return r;
    // UTF-8 never has 0x5C inside a character, so this is a real '\'.
    if (c == '\\') return NameRefusal::Backslash;
    if (c == '/' && !clean.empty() && clean.back() == '/') continue;
    clean += c;
  }
  while (clean.size() > 1 && clean.back() == '/') clean.pop_back();
  size_t lastSlash = clean.rfind('/');
  // Wildcards are refused only in the last component; the path is rooted, so a '/' is always
  // found.
  if (clean.find_first_of("*?", lastSlash + 1) != std::string::npos) return NameRefusal::Wildcard;
  std::string cp932;
  if (!Utf8ToCp932Strict(clean, &cp932)) return NameRefusal::NoCp932;
  // '/' (0x2F) is never the second byte of a CP932 character.
  size_t cut = cp932.rfind('/');
  if (folderCp932 != nullptr) *folderCp932 = cp932.substr(0, cut + 1);
  std::replace(cp932.begin(), cp932.end(), '/', '\\');
  *nameCp932 = std::move(cp932);
  return NameRefusal::None;
}

}  // namespace

NameRefusal CheckTypedName(std::string_view nameCp932) {
  for (char c : nameCp932) {
    NameRefusal r = CheckNameByte(static_cast<unsigned char>(c));
    if (r != NameRefusal::None) return r;
    // '/' (0x2F) is never the second byte of a CP932 character.
    if (c == '/') return NameRefusal::Slash;
  }
  return NameRefusal::None;
}

NameRefusal ConversionOperandFromPath(std::string_view osPathUtf8, std::string* nameCp932) {
  return RootedName(osPathUtf8, nameCp932, nullptr);
}

NameRefusal CodeTableOperandFromPath(std::string_view osPathUtf8, std::string_view installDirectory,
                                     std::string* nameCp932) {
  std::string rooted, folder;
  NameRefusal r = RootedName(osPathUtf8, &rooted, &folder);
  if (r != NameRefusal::None) return r;
  // A table in the install folder is named relative to it: install "/opt/zq/" and "/opt/zq/t.tbl"
  // give "t.tbl".
  if (!installDirectory.empty() && folder == installDirectory) {
    *nameCp932 = rooted.substr(folder.size());
    return NameRefusal::None;
  }
  static constexpr char kDrives[] = "?ZYXWVUTSRQPONMLKJIHGFEDCBA";
  for (const char* d = kDrives; *d != '\0'; ++d) {
    if (!VirtualDriveTable[DriveIndex(*d)].empty()) continue;
    *nameCp932 = std::string(1, *d) + ":" + rooted;
    return NameRefusal::None;
  }
  return NameRefusal::NoFreeDrive;
}

}  // namespace zq
