/*
 * Backs the Windows-style filer with POSIX calls. Roots come from parsing mount table text into
 * mount points, each given a drive kind by its longest holding mount, followed by the bound
 * virtual drives. A listing looks up each entry without following links, relative to the opened
 * folder, and fills the display columns from the CP932 name and the kind table. Deletion walks
 * each selected entry depth-first through descriptors and asks the caller's callback before a
 * system or non-writable file. A kept child keeps every folder above it, and the first failure
 * stops the whole run.
 */
#include "tools/win_filer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "app/system_file.h"
#include "platform/drive_names.h"
#include "platform/encoding.h"
#include "platform/paths.h"

namespace zq {

namespace {

// One row of the kind table: an upper-case extension without its dot, matched exactly against what
// Extension returns, and the message naming that kind.
struct KindRow {
  const char* extension;
  Msg kind;
};

// The kind table; a row's icon is kIconFirstKind + its index.
constexpr KindRow kKinds[] = {
    {"INI", Msg::FilerKindIni}, {"EXE", Msg::FilerKindExe}, {"TXT", Msg::FilerKindTxt},
    {"BMP", Msg::FilerKindBmp}, {"BAT", Msg::FilerKindBat}, {"AVI", Msg::FilerKindAvi},
    {"WRI", Msg::FilerKindWri}, {"HLP", Msg::FilerKindHlp}, {"INF", Msg::FilerKindInf},
    {"WAV", Msg::FilerKindWav}, {"MID", Msg::FilerKindMid}, {"DLL", Msg::FilerKindDll},
    {"COM", Msg::FilerKindCom}, {"SYS", Msg::FilerKindSystem}, {"LNK", Msg::FilerKindLnk},
    {"DRV", Msg::FilerKindDrv}, {"CPL", Msg::FilerKindCpl}, {"SCR", Msg::FilerKindScr},
    {"CUR", Msg::FilerKindCur}, {"ANI", Msg::FilerKindAni}, {"ICO", Msg::FilerKindIco},
};
// Seven fixed icons precede the kinds, so the 21 rows fill exactly the 28 icons; adding a row
// without raising kFilerIconCount stops the build.
static_assert(kIconFirstKind + std::size(kKinds) == kFilerIconCount);

// File systems that hold no user files.
constexpr std::string_view kPseudoFileSystems[] = {
    "proc",     "sysfs",   "devtmpfs",  "devpts",      "cgroup",   "cgroup2",    "securityfs",
    "debugfs",  "tracefs", "configfs",  "fusectl",     "mqueue",   "hugetlbfs",  "pstore",
    "bpf",      "autofs",  "efivarfs",  "binfmt_misc", "rpc_pipefs", "nsfs",     "selinuxfs"};

// The system's own trees: their mounts are no place for user files.
bool InSystemTree(std::string_view path) {
  // A path matches a tree only when it equals the tree or continues it with '/', so "/device" is
  // not taken for "/dev".
  for (std::string_view tree : {"/proc", "/sys", "/dev", "/run"}) {
    if (path == tree || (path.size() > tree.size() && path.substr(0, tree.size()) == tree &&
                         path[tree.size()] == '/')) {
      // Paths under /run that begin with "/run/media" stay, since FilerKindOfMount shows them as
      // removable drives.
      return !(path.substr(0, 10) == "/run/media");
    }
  }
  return false;
}

// A field of /proc/self/mounts: blanks, TABs, newlines and '\' stand as octal escapes.
std::string Unescape(std::string_view field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // Only a backslash followed by three octal digits is decoded, e.g. "my\040disk" gives "my
    // disk"; any other backslash is copied as it is.
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string digits(field.substr(i + 1, 3));
      if (digits.find_first_not_of("01234567") == std::string::npos) {
        out.push_back(static_cast<char>(std::strtol(digits.c_str(), nullptr, 8)));
        i += 3;
        continue;
      }
    }
    out.push_back(field[i]);
  }
  return out;
}

std::string ShownName(std::string_view os) {
  std::string cp932;
  // A name the conversion rejects is shown as "?", while the OS name still serves every system
  // call.
  if (!OsNameToCp932(os, &cp932)) cp932 = "?";
  return cp932;
}

std::string Extension(std::string_view nameCp932) {
  // The last '.' outside double-byte characters.
  size_t dot = std::string_view::npos;
  // Skipping each lead byte's trail byte keeps a trail byte equal to '.' or to a lower-case letter
  // from being taken as a dot or upper-cased.
  for (size_t i = 0; i < nameCp932.size(); ++i) {
    if (IsCp932Lead(static_cast<uint8_t>(nameCp932[i])) && i + 1 < nameCp932.size()) {
      ++i;
    } else if (nameCp932[i] == '.') {
      dot = i;
    }
  }
  // No dot gives an empty extension, and so does a trailing dot, since the text after it is empty.
  if (dot == std::string_view::npos) return std::string();
  std::string ext(nameCp932.substr(dot + 1));
  // Only ASCII letters are upper-cased, so "readme.txt" yields "TXT" and matches its table row.
  for (size_t i = 0; i < ext.size(); ++i) {
    if (IsCp932Lead(static_cast<uint8_t>(ext[i])) && i + 1 < ext.size()) {
      ++i;
    } else if (ext[i] >= 'a' && ext[i] <= 'z') {
      ext[i] = static_cast<char>(ext[i] - 'a' + 'A');
    }
  }
  return ext;
}

int KindIndex(const std::string& ext) {
  for (size_t i = 0; i < std::size(kKinds); ++i) {
    if (ext == kKinds[i].extension) return static_cast<int>(i);
  }
  // -1 means no row; callers then fall back to the generic extension text and the plain file icon.
  return -1;
}

// "%.2f" and a unit: the largest of B, KB, MB, GB that keeps the value at least 1.
void ScaledBytes(uint64_t bytes, std::string* number, std::string* unit) {
  static constexpr const char* kUnits[] = {"B", "KB", "MB", "GB"};
  double value = static_cast<double>(bytes);
  int u = 0;
  // Stops at GB: 1536 gives 1.50 and "KB", while 5 TiB stays in GB as 5120.00.
  while (u < 3 && value >= 1024.0) {
    value /= 1024.0;
    ++u;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  *number = text;
  *unit = kUnits[u];
}

std::string ReplaceMarker(std::string text, std::string_view marker, std::string_view with, size_t* from) {
  // Searching from *from keeps markers inside text already substituted from being matched again; a
  // missing marker leaves both text and *from unchanged.
  const size_t at = text.find(marker, *from);
  if (at == std::string::npos) return text;
  text.replace(at, marker.size(), with);
  *from = at + with.size();
  return text;
}

// Removes one entry named relative to parentFd, recursing into folders through their own
// descriptors. kKept means the user declined somewhere inside; kFailed means a system call failed
// and *failed is set, and callers must stop on it.
FilerDeleteResult DeleteAt(int parentFd, const std::string& name, const FilerAsk& ask, bool* failed) {
  struct stat st;
  // AT_SYMLINK_NOFOLLOW makes a link report itself, so a link to a folder is unlinked below rather
  // than descended.
  if (::fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    *failed = true;
    return FilerDeleteResult::kFailed;
  }
  const std::string shown = ShownName(name);
  if (S_ISDIR(st.st_mode)) {
    // Without the owner write bit the folder's entries could not be unlinked; only this folder's
    // mode changes.
    if ((st.st_mode & S_IWUSR) == 0) ::fchmodat(parentFd, name.c_str(), (st.st_mode & 07777) | S_IWUSR, 0);
    // O_NOFOLLOW refuses a link in place of the folder, so the walk stays under parentFd.
    const int fd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      *failed = true;
      return FilerDeleteResult::kFailed;
    }
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
      ::close(fd);
      *failed = true;
      return FilerDeleteResult::kFailed;
    }
    // Names are gathered before any deletion, so removing entries never disturbs what readdir
    // still has to return.
    std::vector<std::string> children;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string child = entry->d_name;
      if (child != "." && child != "..") children.push_back(child);
    }
    // Children are deleted in byte order of their names, so the questions come in a predictable
    // order.
    std::sort(children.begin(), children.end());
    bool kept = false;
    for (const std::string& child : children) {
      const FilerDeleteResult r = DeleteAt(::dirfd(dir), child, ask, failed);
      if (r == FilerDeleteResult::kFailed) {
        ::closedir(dir);
        return r;
      }
      // A kept child keeps this folder, which cannot be removed while not empty; the remaining
      // siblings are still tried.
      kept = kept || r == FilerDeleteResult::kKept;
    }
    ::closedir(dir);
    if (kept) return FilerDeleteResult::kKept;
    if (::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) != 0) {
      *failed = true;
      return FilerDeleteResult::kFailed;
    }
    return FilerDeleteResult::kDeleted;
  }
  if (!S_ISLNK(st.st_mode)) {
    // A FIFO, socket or device is deleted only after the user agrees; declining returns kKept
    // without touching *failed.
    if (!S_ISREG(st.st_mode) && !ask(Msg::FilerSystemFileQuestion,
                                     FormatMsgArgs(Msg::FilerSystemFileQuestion, {shown}))) {
      return FilerDeleteResult::kKept;
    }
    // Unlinking needs only write permission on the folder, so a file failing this check can still
    // be removed once the user agrees.
    if (::faccessat(parentFd, name.c_str(), W_OK, 0) != 0 &&
        !ask(Msg::FilerReadOnlyQuestion, FormatMsgArgs(Msg::FilerReadOnlyQuestion, {shown}))) {
      return FilerDeleteResult::kKept;
    }
  }
  // A link is deleted itself; what it points to is never touched.
  if (::unlinkat(parentFd, name.c_str(), 0) != 0) {
    *failed = true;
    return FilerDeleteResult::kFailed;
  }
  return FilerDeleteResult::kDeleted;
}

}  // namespace

// The prefix checks come first, so anything mounted under /media or /run/media is removable
// whatever its type; "nfs" matches by prefix, covering e.g. "nfs4".
FilerDriveKind FilerKindOfMount(std::string_view mountPoint, std::string_view fsType) {
  auto under = [&](std::string_view tree) {
    return mountPoint.size() > tree.size() && mountPoint.substr(0, tree.size()) == tree &&
           mountPoint[tree.size()] == '/';
  };
  if (under("/media") || under("/run/media")) return FilerDriveKind::kRemovable;
  if (fsType.substr(0, 3) == "nfs" || fsType == "cifs" || fsType == "smb3" || fsType == "fuse.sshfs") {
    return FilerDriveKind::kRemote;
  }
  if (fsType == "iso9660" || fsType == "udf") return FilerDriveKind::kCdRom;
  if (fsType == "tmpfs" || fsType == "ramfs") return FilerDriveKind::kRam;
  return FilerDriveKind::kFixed;
}

// A line with fewer than three fields is skipped, and only the mount point is unescaped.
std::vector<FilerRoot> FilerRoots(std::string_view mountsText, const std::string& homeOs) {
  struct Mount {
    std::string point, type;
  };
  std::vector<Mount> mounts;
  std::istringstream in{std::string(mountsText)};
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string device, point, type;
    if (!(fields >> device >> point >> type)) continue;
    point = Unescape(point);
    if (std::find(std::begin(kPseudoFileSystems), std::end(kPseudoFileSystems), type) !=
            std::end(kPseudoFileSystems) ||
        InSystemTree(point)) {
      continue;
    }
    // A later mount on the same point hides the earlier one.
    std::erase_if(mounts, [&](const Mount& m) { return m.point == point; });
    mounts.push_back({point, type});
  }
  // The kind of a path: that of the mount holding it (the longest prefix).
  auto kindOf = [&](const std::string& path) {
    const Mount* best = nullptr;
    for (const Mount& m : mounts) {
      // "/" holds every path; any other point holds a path equal to it or continuing it with '/'.
      const bool holds = m.point == "/" || path == m.point ||
                         (path.size() > m.point.size() && path.compare(0, m.point.size(), m.point) == 0 &&
                          path[m.point.size()] == '/');
      // The longest holding point wins: with "/" and "/home" mounted, "/home/u" takes the kind of
      // "/home".
      if (holds && (best == nullptr || m.point.size() > best->point.size())) best = &m;
    }
    // A path that no mount holds is shown as fixed.
    return best == nullptr ? FilerDriveKind::kFixed : FilerKindOfMount(best->point, best->type);
  };
  std::vector<FilerRoot> roots;
  // Roots stay unique by OS path, so a home that is itself a mount point appears once, in its
  // first position.
  auto add = [&](const std::string& os) {
    for (const FilerRoot& r : roots) {
      if (r.osPath == os) return;
    }
    roots.push_back({ShownName(os), os, kindOf(os)});
  };
  add("/");
  if (!homeOs.empty()) add(homeOs);
  for (const Mount& m : mounts) add(m.point);
  // Virtual drives bypass the duplicate check; index d gives letter 'A'+d-1, so d=3 bound to
  // folder F is labeled "(C:) F".
  for (int d = 1; d <= 26; ++d) {
    const std::string& folder = VirtualDriveTable[d];
    if (folder.empty()) continue;
    std::string label = "(";
    label += static_cast<char>('A' + d - 1);
    label += ":) ";
    label += folder;
    const std::string os = ToOsPath(folder);
    roots.push_back({label, os, kindOf(os)});
  }
  return roots;
}

std::vector<FilerRoot> CurrentFilerRoots() {
  std::ifstream file("/proc/self/mounts");
  std::stringstream text;
  text << file.rdbuf();
  // An unset HOME passes an empty home, which FilerRoots skips.
  const char* home = std::getenv("HOME");
  return FilerRoots(text.str(), home != nullptr ? home : "");
}

std::string FilerSizeText(uint64_t size) {
  const uint64_t kb = size / 1024;
  // Integer division truncates: 1023 gives "1023B", 1536 gives "1KB".
  return kb >= 1 ? std::to_string(kb) + "KB" : std::to_string(size) + "B";
}

std::string FilerKindText(std::string_view nameCp932, bool folder, bool system) {
  if (folder) return MsgText(Msg::FilerKindFolder);
  if (system) return MsgText(Msg::FilerKindSystem);
  const std::string ext = Extension(nameCp932);
  if (ext.empty()) return MsgText(Msg::FilerKindPlain);
  const int i = KindIndex(ext);
  return i >= 0 ? MsgText(kKinds[i].kind) : FormatMsgArgs(Msg::FilerKindExtension, {ext});
}

int FilerKindIcon(std::string_view nameCp932, bool folder) {
  if (folder) return kIconFolder;
  const int i = KindIndex(Extension(nameCp932));
  return i >= 0 ? kIconFirstKind + i : kIconFile;
}

std::string FilerTimeText(time_t when) {
  struct tm t;
  // A time that localtime_r cannot convert yields an empty column rather than an error.
  if (::localtime_r(&when, &t) == nullptr) return std::string();
  char text[64];
  std::snprintf(text, sizeof text, "%d/%02d/%02d %02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min);
  return text;
}

int ListFilerFolder(const std::string& osPath, std::vector<FilerRow>* rows) {
  rows->clear();
  // The descriptor is also used by fstatat and faccessat, so every entry is looked up in this same
  // opened folder.
  const int fd = ::open(osPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    // errno is saved before close so the caller gets fdopendir's error.
    const int e = errno;
    ::close(fd);
    return e;
  }
  // readdir tells its end from a failure by errno alone: the calls between
  // (an entry gone meanwhile, a dangling link's access check) must not count.
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    // An entry that vanishes between readdir and fstatat is dropped without error.
    if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
    FilerRow row;
    row.osName = name;
    row.nameCp932 = ShownName(name);
    row.folder = S_ISDIR(st.st_mode);
    // Any type other than folder, regular file or link counts as system; links are plain files
    // here.
    row.system = !row.folder && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode);
    row.readOnly = ::faccessat(fd, name.c_str(), W_OK, 0) != 0;
    // A folder carries size 0 and no size text.
    row.size = row.folder ? 0 : static_cast<uint64_t>(st.st_size);
    if (!row.folder) row.sizeText = FilerSizeText(row.size);
    row.kindText = FilerKindText(row.nameCp932, row.folder, row.system);
    row.timeText = FilerTimeText(st.st_mtime);
    row.icon = FilerKindIcon(row.nameCp932, row.folder);
    rows->push_back(std::move(row));
  }
  // Read before closedir, which may change errno itself; a nonzero value means readdir failed, and
  // the partial rows are discarded.
  const int readError = errno;
  ::closedir(dir);
  if (readError != 0) {
    rows->clear();
    return readError;
  }
  // Folders come first, then names in byte order of the OS names, e.g. "B" before "a".
  std::stable_sort(rows->begin(), rows->end(), [](const FilerRow& a, const FilerRow& b) {
    if (a.folder != b.folder) return a.folder;
    return a.osName < b.osName;
  });
  return 0;
}

std::string FilerAccessMessage(int error, std::string_view folderCp932) {
  // ENOMEDIUM and EMEDIUMTYPE get the not-ready and not-formatted warnings; every other error gets
  // the generic one.
  const Msg id = error == ENOMEDIUM     ? Msg::FilerNotReady
                 : error == EMEDIUMTYPE ? Msg::FilerNotFormatted
                                        : Msg::FilerCannotAccess;
  return FormatMsgArgs(id, {folderCp932});
}

std::string FilerFolderStatus(std::string_view folderCp932) {
  return FormatMsgArgs(Msg::FilerOpenFolder, {folderCp932});
}

std::string FilerCountStatus(size_t count) {
  return FormatMsgArgs(Msg::FilerObjectCount, {static_cast<unsigned long long>(count)});
}

std::string FilerSpaceStatus(uint64_t listedBytes, uint64_t freeBytes) {
  std::string listed, listedUnit, free, freeUnit;
  ScaledBytes(listedBytes, &listed, &listedUnit);
  ScaledBytes(freeBytes, &free, &freeUnit);
  std::string text = MsgText(Msg::FilerSpace);
  size_t from = 0;
  // Markers are filled left to right as "%.2f", "%s", "%.2f", "%s", with the search resuming past
  // each substitution: 1536 and 3221225472 bytes give "1.50", "KB", "3.00", "GB".
  for (const std::string* part : {&listed, &listedUnit, &free, &freeUnit}) {
    text = ReplaceMarker(std::move(text), part == &listed || part == &free ? "%.2f" : "%s", *part, &from);
  }
  return text;
}

uint64_t FilerFreeBytes(const std::string& osPath) {
  struct statvfs vfs;
  if (::statvfs(osPath.c_str(), &vfs) != 0) return 0;
  // Blocks available to unprivileged users times the fragment size, e.g. 1000 blocks of 4096 bytes
  // give 4096000; a failing statvfs gives 0.
  return static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

std::string FilerDeleteConfirmText(const std::vector<FilerRow>& rows, const std::vector<size_t>& selection) {
  // Only a single valid index names the item; a single out-of-range index falls through to the
  // count text.
  if (selection.size() == 1 && selection[0] < rows.size()) {
    return FormatMsgArgs(Msg::FilerDeleteOne, {rows[selection[0]].nameCp932});
  }
  return FormatMsgArgs(Msg::FilerDeleteMany, {static_cast<unsigned long long>(selection.size())});
}

std::vector<size_t> DeleteFilerSelection(const std::string& folderOs, const std::vector<FilerRow>& rows,
                                         const std::vector<size_t>& selection, const FilerAsk& ask,
                                         bool* failed) {
  *failed = false;
  std::vector<size_t> deleted;
  std::vector<size_t> order = selection;
  // Sorted descending so duplicates become adjacent for unique: {2,5,2} becomes {5,2}, each row is
  // tried once, and results come back highest first.
  std::sort(order.rbegin(), order.rend());
  order.erase(std::unique(order.begin(), order.end()), order.end());
  const int fd = ::open(folderOs.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    *failed = true;
    return deleted;
  }
  for (size_t index : order) {
    // An index beyond the rows is skipped without setting failed.
    if (index >= rows.size()) continue;
    const FilerDeleteResult r = DeleteAt(fd, rows[index].osName, ask, failed);
    // The first failure ends the run; rows deleted before it stay in the result, and the rest are
    // never tried.
    if (r == FilerDeleteResult::kFailed) break;
    if (r == FilerDeleteResult::kDeleted) deleted.push_back(index);
  }
  ::close(fd);
  return deleted;
}

}  // namespace zq
