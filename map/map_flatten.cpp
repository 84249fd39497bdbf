// Flattening of map sources and the editors' whole-map check.
#include "map/map_flatten.h"

#include "platform/encoding.h"

namespace zq {

// Positions past the last entry are clamped to it, and FlattenMapText always adds that last entry
// for the end of the text.
uint32_t FlatMapText::LineAt(size_t position) const {
  if (lines.empty()) return 1;
  return lines[position < lines.size() ? position : lines.size() - 1];
}

// Blanks are not written when met. blank() records the line where a run began, and the next put()
// writes one TAB for it. So a run at the start (out empty) or at the end (no put follows) leaves
// nothing, and no TAB follows a TAB.
FlatMapText FlattenMapText(std::string_view text, bool fullWidthSpaces) {
  enum State { kPlain, kBraces, kQuoted } state = kPlain;
  FlatMapText flat;
  std::string& out = flat.text;
  uint32_t line = 1;
  uint32_t separatorLine = 0;  // the line where a pending run of blanks began; 0 none
  auto put = [&](std::string_view bytes) {
    if (separatorLine != 0 && !out.empty() && out.back() != '\t') {
      out += '\t';
      flat.lines.push_back(separatorLine);
    }
    separatorLine = 0;
    out += bytes;
    flat.lines.insert(flat.lines.end(), bytes.size(), line);
  };
  auto blank = [&] {
    if (separatorLine == 0) separatorLine = line;
  };
  const size_t n = text.size();
  // A lead byte without a valid trail byte after it counts as one byte.
  auto width = [&](size_t at) -> size_t {
    return IsCp932Lead(static_cast<unsigned char>(text[at])) && at + 1 < n &&
                   IsCp932Trail(static_cast<unsigned char>(text[at + 1]))
               ? 2
               : 1;
  };
  // Counts a line break at text[i] (CR LF is one); returns the bytes it takes.
  auto lineBreak = [&](size_t i) -> size_t {
    if (text[i] == '\r') {
      ++line;
      return i + 1 < n && text[i + 1] == '\n' ? 2 : 1;
    }
    if (text[i] == '\n') {
      ++line;
      return 1;
    }
    return 0;
  };
  size_t i = 0;
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t w = width(i);
    if (state == kQuoted) {
      // Line breaks in quoted text are counted here rather than by lineBreak. A CR counts only
      // when no LF follows, so CR LF counts once.
      if (w == 1 && c == '\\' && i + 1 < n) {
        size_t take = 1 + width(i + 1);
        put(text.substr(i, take));
        for (size_t k = i; k < i + take; ++k)
          if (text[k] == '\n' || (text[k] == '\r' && (k + 1 >= n || text[k + 1] != '\n'))) ++line;
        i += take;
        continue;
      }
      // Closing the quote returns to kBraces, because the string sits inside braces.
      if (w == 1 && c == '\'') state = kBraces;
      put(text.substr(i, w));
      if (w == 1 && (c == '\n' || (c == '\r' && (i + 1 >= n || text[i + 1] != '\n')))) ++line;
      i += w;
      continue;
    }
    if (w == 2) {
      if (fullWidthSpaces && c == 0x81 && static_cast<unsigned char>(text[i + 1]) == 0x40) {
        blank();
      } else {
        put(text.substr(i, 2));
      }
      i += 2;
      continue;
    }
    // The comment stops before its line break, so the next pass counts that break and turns it
    // into a blank.
    if (i + 1 < n && ((c == ';' && text[i + 1] == ';') || (c == '-' && text[i + 1] == '-'))) {
      while (i < n && text[i] != '\r' && text[i] != '\n') ++i;
      continue;
    }
    if (c <= 0x20) {
      blank();
      size_t brk = lineBreak(i);
      i += brk != 0 ? brk : 1;
      continue;
    }
    if (c == '{') state = kBraces;
    else if (c == '}') state = kPlain;
    else if (c == '\'' && state == kBraces) state = kQuoted;
    put(text.substr(i, 1));
    ++i;
  }
  // One more entry covers the end of the text, so LineAt can report an error found at the end.
  flat.lines.push_back(flat.lines.empty() ? 1 : flat.lines.back());
  return flat;
}

MapSourceCheck CheckMapSource(std::string_view source, MapDirection direction) {
  MapSourceCheck check;
  FlatMapText flat = FlattenMapText(source, true);
  // Only the text is moved out; flat.lines is still read by LineAt below.
  check.flat = std::move(flat.text);
  if (check.flat.empty()) return check;
  const MapProgram program = CompileMap(check.flat.c_str(), 0, direction);
  check.position = program.errorPosition;
  // A compile error takes precedence. Otherwise a stop before the end of `flat` means text was
  // left over, and `line` is set only in these two cases.
  if (program.error != 0) {
    check.error = program.error;
  } else if (program.errorPosition < check.flat.size()) {
    check.error = kMapTextAfterMap;
  } else {
    return check;
  }
  check.line = flat.LineAt(check.position);
  return check;
}

}  // namespace zq
