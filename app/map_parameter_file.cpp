// Parameter files of the detailed map editor: reading with the size limit,
// writing as the text stands, and the rearrangement of command texts.
#include "app/map_parameter_file.h"

#include <span>
#include <vector>

#include "platform/file_io.h"

namespace zq {
namespace {

constexpr char kEndMark = 0x1A;

struct Line {
  std::string_view text;  // without its line end
  bool ended = false;     // a line end followed
};

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.push_back({text.substr(start, i - start), true});
      i += text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) lines.push_back({text.substr(start), false});
  return lines;
}

bool IsCommentLine(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  line.remove_prefix(i);
  return line.starts_with("--") || line.starts_with(";;");
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// True when `text` holds "/MAP" at `at`, letters in any case. A '/' is never
// the second byte of a double-byte character, so a byte-wise look is safe.
bool MapOptionAt(std::string_view text, size_t at) {
  static constexpr std::string_view kMap = "/MAP";
  if (text.size() - at < kMap.size()) return false;
  for (size_t k = 0; k < kMap.size(); ++k)
    if (Upper(text[at + k]) != kMap[k]) return false;
  return true;
}

}  // namespace

int ReadMapParameterFile(const std::string& osPath, std::string* text, Msg* failure) {
  FileReader reader;
  if (reader.Open(osPath) != 0) {
    *failure = Msg::LogViewCannotOpen;
    return -1;
  }
  // One byte more than the limit may be the end mark; anything beyond is
  // too much, so the reading stops there.
  std::string bytes;
  for (;;) {
    std::span<const uint8_t> piece;
    if (reader.ReadSpan(piece) != 0) {
      *failure = Msg::LogViewCannotClose;
      return -1;
    }
    if (piece.empty()) break;
    bytes.append(reinterpret_cast<const char*>(piece.data()), piece.size());
    if (bytes.size() > kMapEditTextMax + 1) break;
  }
  if (reader.Close() != 0) {
    *failure = Msg::LogViewCannotClose;
    return -1;
  }
  if (bytes.size() <= kMapEditTextMax + 1 && !bytes.empty() && bytes.back() == kEndMark) bytes.pop_back();
  if (bytes.size() > kMapEditTextMax) {
    *failure = Msg::ParameterBufferFull;
    return -1;
  }
  *text = std::move(bytes);
  return 0;
}

int WriteMapParameterFile(const std::string& osPath, std::string_view text, Msg* failure) {
  ReplaceStage stage;
  if (ReplaceFile(osPath, text, &stage) != 0) {
    *failure = stage == ReplaceStage::kCreate ? Msg::LogViewCannotOpen : Msg::LogViewCannotClose;
    return -1;
  }
  return 0;
}

bool HasMapOption(std::string_view text) {
  for (const Line& line : SplitLines(text)) {
    if (IsCommentLine(line.text)) continue;
    for (size_t at = line.text.find('/'); at != std::string_view::npos; at = line.text.find('/', at + 1))
      if (MapOptionAt(line.text, at)) return true;
  }
  return false;
}

std::string RearrangeCommandText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8 + 16);
  bool inMap = false;  // copying the lines of a map unchanged
  const std::vector<Line> lines = SplitLines(text);
  for (const Line& line : lines) {
    const std::string_view s = line.text;
    if (inMap && !s.starts_with("/")) {
      out += s;
    } else if (MapOptionAt(s, 0)) {
      inMap = true;
      out += "--";
      out += s.substr(0, 4);
      out += "\r\n";
      out += s.substr(4);
    } else {
      inMap = false;
      if (!IsCommentLine(s)) out += "--";
      out += s;
    }
    if (line.ended) out += "\r\n";
  }
  return out;
}

std::string WithCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16 + 16);
  for (const Line& line : SplitLines(text)) {
    out += line.text;
    if (line.ended) out += "\r\n";
  }
  return out;
}

int MapSourceOfParameterFile(std::string_view text, std::string* source, Msg* failure) {
  std::string made = HasMapOption(text) ? RearrangeCommandText(text) : WithCrLf(text);
  if (made.size() > kMapEditTextMax) {
    *failure = Msg::ParameterBufferFull;
    return -1;
  }
  *source = std::move(made);
  return 0;
}

}  // namespace zq
