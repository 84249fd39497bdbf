/*
 * Reads, edits and writes the install directory's system file, and formats the CP932 message texts
 * that report on it. ReadSystemFileQuiet walks the file with ReadLine and stops at the first
 * missing or malformed line, passing that failure's message id out through Fail. ReadSystemFile
 * adds a warning box on top of it. SetDefaultCodeTable changes a SystemFile in memory only.
 * WriteSystemFile then writes the whole structure back, so the caller reads or fills a SystemFile
 * before writing it.
 */
#include "app/system_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "command/frontend.h"
#include "command/run_state.h"
#include "platform/file_io.h"
#include "platform/paths.h"

namespace zq {
namespace {

// One line without its LF (and without a CR before it); false at the end.
bool ReadLine(std::FILE* f, std::string* line) {
  line->clear();
  int c;
  // `any` tells an empty last line apart from the end of the file. "abc\n\n" gives "abc", then "",
  // then false; "abc\n" gives "abc", then false.
  bool any = false;
  while ((c = std::fgetc(f)) != EOF) {
    any = true;
    if (c == '\n') break;
    line->push_back(static_cast<char>(c));
  }
  if (!any) return false;
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return true;
}

// Closes the file when one is open and records the message id, so each failure in the reader is a
// single return statement.
int Fail(std::FILE* f, Msg id, Msg* failure) {
  if (f != nullptr) std::fclose(f);
  *failure = id;
  return -1;
}

}  // namespace

std::string FormatMsg(Msg id, std::string_view argument) {
  std::string text = MsgText(id);
  // Only the first "%s" is replaced and no other marker is handled, so a "%%" in the text stays as
  // written.
  size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, argument);
  return text;
}

std::string FormatMsgArgs(Msg id, std::initializer_list<MsgArg> arguments) {
  const std::string& text = MsgText(id);
  std::string out;
  auto next = arguments.begin();
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (IsCp932Lead(c) && i + 1 < text.size()) {  // a second byte is never a marker
      out.append(text, i, 2);
      ++i;
      continue;
    }
    if (c != '%' || i + 1 >= text.size()) {
      out += static_cast<char>(c);
      continue;
    }
    if (text[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // A run of 'l' is skipped, so "%lu" with the argument 7 gives "7". When the arguments are used
    // up, the marker is dropped without output.
    size_t end = i + 1;
    while (end < text.size() && text[end] == 'l') ++end;
    if (end < text.size() && (text[end] == 's' || text[end] == 'd' || text[end] == 'u')) {
      if (next != arguments.end()) out += (next++)->text;
      i = end;
      continue;
    }
    // Any other sequence such as "%x" keeps its '%'. The following characters are copied by the
    // next passes of the loop.
    out += '%';
  }
  return out;
}

int ReadSystemFileQuiet(const std::string& pathCp932, SystemFile* out, Msg* failure) {
  *out = SystemFile{};
  std::FILE* f = std::fopen(ToOsPath(pathCp932).c_str(), "rb");
  if (f == nullptr) return Fail(nullptr, Msg::SysFileOpenFailed, failure);
  std::string line;
  if (!ReadLine(f, &out->version)) return Fail(f, Msg::SysFileNoVersion, failure);
  if (!ReadLine(f, &line)) return Fail(f, Msg::SysFileNoHostType, failure);
  // Only the first two characters are checked, so "h2xyz" is accepted as host type 1.
  if (line.size() < 2 || line[0] != 'h' || line[1] < '1' || line[1] > '3')
    return Fail(f, Msg::SysFileBadHostType, failure);
  out->hostType = line[1] - '1';
  // At most three code table lines are taken and anything after them is ignored. A short file
  // leaves the count below 3.
  while (out->codeTableLineCount < 3 && ReadLine(f, &line))
    out->codeTableLines[out->codeTableLineCount++] = line;
  std::fclose(f);
  // Only the line of the chosen type must exist. With "h2" (type 1), two code table lines are
  // enough and one is a failure.
  if (out->codeTableLineCount <= out->hostType) return Fail(nullptr, Msg::SysFileNoCodeTable, failure);
  return 0;
}

int ReadSystemFile(const std::string& pathCp932, SystemFile* out) {
  // Count is only a start value; every failing path of ReadSystemFileQuiet sets `failure` before
  // returning -1.
  Msg failure = Msg::Count;
  if (ReadSystemFileQuiet(pathCp932, out, &failure) == 0) return 0;
  AppMessageBox(1, FormatMsg(failure, pathCp932), CurrentRun.runTitle, kMbOk | kMbIconWarning);
  return -1;
}

std::string DefaultCodeTableFile(const SystemFile& file) {
  const std::string& entry = file.codeTableLines[file.hostType];
  // The prefix is removed only when a name follows it, so an entry of exactly "?:" is returned
  // unchanged.
  if (entry.size() > 2 && entry[0] == '?' && entry[1] == ':') return entry.substr(2);
  return entry;
}

void SetDefaultCodeTable(SystemFile* file, int hostType, std::string_view nameCp932) {
  // A type outside 0-2 leaves the file untouched, host type included.
  if (hostType < 0 || hostType > 2) return;
  std::string entry = "?:";
  for (size_t i = 0; i < nameCp932.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(nameCp932[i]);
    // A lead byte is copied together with its trail byte. A trail byte can fall in the range
    // 'a'-'z' and must not be upper-cased.
    if (IsCp932Lead(c) && i + 1 < nameCp932.size()) {
      entry += nameCp932.substr(i, 2);
      ++i;
      continue;
    }
    // For example, "ibm.tbl" becomes "?:IBM.TBL".
    entry += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c);
  }
  file->hostType = hostType;
  file->codeTableLines[hostType] = entry;
  // All three lines then count as present; lines that were never read are empty strings.
  if (file->codeTableLineCount < 3) file->codeTableLineCount = 3;
}

int WriteSystemFile(const std::string& pathCp932, const SystemFile& file) {
  std::string text = file.version + "\r\nh";
  text += static_cast<char>('1' + file.hostType);
  text += "\r\n";
  // All three code table lines are written, empty ones included, so the written file always has
  // five lines.
  for (const std::string& line : file.codeTableLines) text += line + "\r\n";
  return ReplaceFile(ToOsPath(pathCp932), text);
}

}  // namespace zq
