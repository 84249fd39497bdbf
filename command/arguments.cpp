// Program words and "++" parameter files copied into the CommandBuffer: runs
// of separators become one TAB, comments are dropped, map text in braces keeps
// its quoted strings intact.
#include "command/arguments.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "command/errors.h"
#include "command/run_state.h"
#include "platform/drive_names.h"
#include "platform/encoding.h"
#include "platform/paths.h"

namespace zq {
namespace {

constexpr size_t kBufferLimit = kCommandBufferSize - 1;  // characters, NUL not counted
constexpr size_t kMaxPath = 254;
constexpr size_t kFilePiece = 32768;

enum class Mode { kWord, kFile };
enum class Step { kDone, kComment, kParameterFile, kNeedMore, kFailed };
enum class Quote { kPlain, kBraces, kQuoted };

struct CopyState {
  Quote quote = Quote::kPlain;
  bool escapeNext = false;  // a '\' in a quoted string makes the next character ordinary
  bool inComment = false;   // parameter files: skipping to the end of the line
};

// A separator is not written at once: it becomes one TAB before the next
// character that is written. So runs of separators give one TAB, there is
// never a TAB at the start or the end, and a trailing separator cannot make
// a text that fits overflow the buffer.
bool gPendingTab = false;


bool IsSeparator(unsigned char c, Mode mode) { return mode == Mode::kWord ? c < 0x20 : c <= 0x20; }

bool EndsInTab() {
  return gPendingTab || (ParseCursor > 0 && CommandBuffer[ParseCursor - 1] == '\t');
}

void RequestTab() {
  if (ParseCursor > 0 && !EndsInTab()) gPendingTab = true;
}

bool WriteByte(char c) {
  if (ParseCursor >= kBufferLimit) {
    ReportFailure(kHxBufferFull, 0, Msg::ParameterBufferFull);
    return false;
  }
  CommandBuffer[ParseCursor++] = c;
  CommandBuffer[ParseCursor] = '\0';
  return true;
}

bool Put(char c) {
  if (gPendingTab) {
    gPendingTab = false;
    if (!WriteByte('\t')) return false;
  }
  return WriteByte(c);
}

// Copies text[*at, n) into the buffer until its end, a comment that ends the
// words, or a "++". `atEnd` says that nothing follows `n`; otherwise a
// character that needs the next one to be understood is left at *at
// (kNeedMore) for the next piece.
Step Copy(CopyState& st, const char* text, size_t n, size_t* at, bool atEnd, Mode mode) {
  size_t i = *at;
  Step result = Step::kDone;
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (st.inComment) {
      if (c != '\r' && c != '\n') {
        ++i;
        continue;
      }
      st.inComment = false;  // the line end itself is a separator
    }
    if (st.quote != Quote::kQuoted) {
      if (c == ';' || c == '-' || c == '+') {
        if (i + 1 >= n && !atEnd) {
          result = Step::kNeedMore;
          break;
        }
        if (i + 1 < n && static_cast<unsigned char>(text[i + 1]) == c) {
          if (c == '+') {
            i += 2;
            result = Step::kParameterFile;
            break;
          }
          if (mode == Mode::kWord) {
            result = Step::kComment;
            break;
          }
          st.inComment = true;
          i += 2;
          continue;
        }
      }
      if (IsSeparator(c, mode)) {
        RequestTab();
        ++i;
        continue;
      }
    }
    if (IsCp932Lead(c)) {
      if (i + 1 >= n && !atEnd) {
        result = Step::kNeedMore;
        break;
      }
      // A character CP932 cannot hold travels as a stand-in, which only a
      // file name can carry to the OS; in a map text it would become data.
      if (st.quote != Quote::kPlain && i + 1 < n && IsStandIn(text + i)) {
        size_t end = i;
        while (end < n && !IsSeparator(static_cast<unsigned char>(text[end]), mode)) ++end;
        std::string fragment(text + i, end - i);
        ReportFailure(kHxGeneral, 0, Msg::ForeignCharInText, fragment.c_str());
        return Step::kFailed;
      }
      // The second byte of a double-byte character is never a syntax character.
      if (i + 1 < n && IsCp932Trail(static_cast<unsigned char>(text[i + 1]))) {
        if (!Put(static_cast<char>(c)) || !Put(text[i + 1])) return Step::kFailed;
        st.escapeNext = false;
        i += 2;
        continue;
      }
    }
    if (st.escapeNext) {
      st.escapeNext = false;
    } else {
      switch (st.quote) {
        case Quote::kPlain:
          if (c == '{') st.quote = Quote::kBraces;
          break;
        case Quote::kBraces:
          if (c == '}') st.quote = Quote::kPlain;
          else if (c == '\'') st.quote = Quote::kQuoted;
          break;
        case Quote::kQuoted:
          if (c == '\\') st.escapeNext = true;
          else if (c == '\'') st.quote = Quote::kBraces;
          break;
      }
    }
    if (!Put(static_cast<char>(c))) return Step::kFailed;
    ++i;
  }
  *at = i;
  return result;
}

bool ContainsBackslashAfterFirst(const std::string& name) {
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (IsCp932Lead(c) && i + 1 < name.size()) {
      ++i;
      continue;
    }
    if (c == '\\' && i > 0) return true;
  }
  return false;
}

// The Windows-form path of a parameter file name. A name that cannot name a
// file is reported (code 9001) with what is wrong with it: a bad drive or
// nothing after the drive, or a name or path too long. Such a name is never
// reported as a file that cannot be opened.
bool ResolveParameterPath(const std::string& name, std::string* path) {
  auto refuse = [](Msg message, const std::string& fragment) {
    ReportPathFailure(kHxGeneral, 0, message, fragment);
    return false;
  };
  if (name.size() > kMaxPath) return refuse(Msg::ParameterFileNameTooLong, name);
  DriveName drive = SplitDriveName(name);
  if (drive.kind != DriveName::kNoDrive) {
    if (drive.kind == DriveName::kBadDrive || drive.rest.empty()) return refuse(Msg::ParameterFileBadDrive, name);
    *path = ResolveDriveName(name);
  } else if (ContainsBackslashAfterFirst(name)) {
    *path = name;
  } else {
    *path = InstallPath(name);
  }
  if (name.find('.') == std::string::npos) *path += ".p";
  if (path->size() > kMaxPath) return refuse(Msg::ParameterFileNameTooLong, *path);
  return true;
}

// Copies one open parameter file in pieces; 0, or -1 after reporting.
int CopyFile(std::FILE* file, const std::string& path) {
  char piece[kFilePiece + 1];  // one byte carried over from the previous piece
  size_t carry = 0;
  CopyState st;
  for (;;) {
    size_t got = std::fread(piece + carry, 1, kFilePiece, file);
    if (got < kFilePiece && std::ferror(file)) {
      ReportPathFailure(kHxOtherRead, errno, Msg::ReadError, path);
      return -1;
    }
    bool atEnd = got < kFilePiece && std::feof(file);
    size_t n = carry + got;
    size_t i = 0;
    switch (Copy(st, piece, n, &i, atEnd, Mode::kFile)) {
      case Step::kNeedMore:
        carry = n - i;
        std::memmove(piece, piece + i, carry);
        break;
      case Step::kDone:
        if (atEnd) return 0;
        carry = 0;
        break;
      case Step::kParameterFile: {
        // Parameter files do not nest: the reference is refused with the
        // reference itself as the fragment.
        size_t end = i;
        while (end < n && piece[end] != ';' && piece[end] != '/' && piece[end] != '+' &&
               static_cast<unsigned char>(piece[end]) > 0x20)
          ++end;
        ReportPathFailure(kHxGeneral, 0, Msg::ParameterFileNested, "++" + std::string(piece + i, end - i));
        return -1;
      }
      case Step::kComment:  // not produced for files
      case Step::kFailed:
        return -1;
    }
  }
}

}  // namespace

int ReadParameterFile(const char** name) {
  const char* begin = *name;
  const char* end = begin;
  // Control characters end the name too: no file name holds them, and a
  // program word may carry one as a separator.
  while (*end != '\0' && *end != ';' && *end != '/' && *end != '+' &&
         static_cast<unsigned char>(*end) >= 0x20)
    ++end;
  *name = end;
  if (end == begin) {
    return ReportFailure(kHxGeneral, 0, Msg::ParameterFileMissing);
  }
  std::string fileName(begin, end);
  std::string path;
  if (!ResolveParameterPath(fileName, &path)) return -1;
  std::FILE* file = std::fopen(ToOsPath(path).c_str(), "rb");
  if (file == nullptr) {
    ReportPathFailure(kHxOtherOpen, errno, Msg::CannotOpen, path);
    return -1;
  }
  RequestTab();
  int rc = CopyFile(file, path);
  if (std::fclose(file) != 0 && rc == 0) {
    ReportPathFailure(kHxOtherClose, errno, Msg::CannotClose, path);
    rc = -1;
  }
  return rc;
}

bool EdgeWordsToCp932(std::vector<std::string>* words) {
  for (std::string& word : *words) {
    std::string cp932;
    if (!LocaleToCp932(word, &cp932)) {
      ReportFailure(kHxGeneral, 0, Msg::TooManyForeignChars, Utf8ToCp932(word).c_str());
      return false;
    }
    word = std::move(cp932);
  }
  return true;
}

int BuildFromArguments(int argc, const char* const* argv) {
  ParseCursor = 0;
  CommandBuffer[0] = '\0';
  gPendingTab = false;
  int rc = 0;
  for (int k = 1; k < argc && rc == 0; ++k) {
    const char* word = argv[k];
    if (word == nullptr) continue;
    RequestTab();
    CopyState st;
    size_t n = std::strlen(word);
    size_t i = 0;
    bool stopAll = false;
    while (rc == 0 && !stopAll) {
      Step step = Copy(st, word, n, &i, true, Mode::kWord);
      if (step == Step::kDone) break;
      if (step == Step::kComment) {
        stopAll = true;  // a comment ends the whole argument list
      } else if (step == Step::kParameterFile) {
        const char* rest = word + i;
        if (ReadParameterFile(&rest) != 0) {
          rc = -1;
        } else {
          i = static_cast<size_t>(rest - word);
          RequestTab();
        }
      } else {
        rc = -1;
      }
    }
    if (stopAll) break;
  }
  gPendingTab = false;
  if (ParseCursor > 0 && CommandBuffer[ParseCursor - 1] == '\t') --ParseCursor;
  CommandBuffer[ParseCursor] = '\0';
  ParseCursor = 0;
  return rc;
}

}  // namespace zq
