// Map text as the editors hold it (comments, line breaks, blanks) made into
// the one field list the compiler and the command line read, with the way
// back from a place in that list to the line of the source.
//
//   FlatMapText flat = FlattenMapText(source, true);
//   MapProgram p = CompileMap(flat.text.c_str(), 0, direction);
//   if (p.error != 0) select line flat.LineAt(p.errorPosition);
//
// CheckMapSource does the whole check of the editors' OK: flatten, compile,
// and refuse text left after the map.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "map/map_program.h"

namespace zq {

struct FlatMapText {
  std::string text;
  // For each byte of `text`, and once more for its end, the 1-based line of
  // the source that produced it. A TAB standing for blanks belongs to the
  // line where those blanks began. A line ends at CR LF, CR or LF.
  std::vector<uint32_t> lines;

  // The source line of a position of `text` (positions past its end give the
  // line of its end); 1 for an empty text.
  uint32_t LineAt(size_t position) const;
};

// Outside quoted strings in braces, ";;" and "--" start a comment to the end
// of the line, and every run of characters up to 0x20 (with
// `fullWidthSpaces` also the full-width space) becomes one TAB, none at
// either end. In braces an apostrophe opens a quoted string, copied as it
// stands up to the next apostrophe; a backslash in it takes the next
// character along. Double-byte characters are copied whole.
FlatMapText FlattenMapText(std::string_view source, bool fullWidthSpaces);

// What the editors' OK finds in a map source.
struct MapSourceCheck {
  std::string flat;   // FlattenMapText(source, true).text
  // 0 clean; a MapMsg number or kMapErrorCodeFull from CompileMap; or
  // kMapTextAfterMap when the map compiled but the compile stopped at a ';'
  // or '/' before the end of the flattened text (that text would run as
  // further commands or options).
  int error = 0;
  size_t position = 0;  // in `flat`: where the compile stopped
  uint32_t line = 0;    // the source line of `position`, 0 when clean
};
inline constexpr int kMapTextAfterMap = -3;  // shown as Msg::ExtraParameter

// Flattens and compiles `source` for `direction`. An empty flattened text
// is clean (the page then has no map).
MapSourceCheck CheckMapSource(std::string_view source, MapDirection direction);

}  // namespace zq
