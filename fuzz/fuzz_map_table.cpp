// Fuzz target: the simple map editor's table and the flattening of map
// sources over arbitrary text.
//
// Input: one flag byte (bit 0 WinToHost, bit 1 a PC-style host kanji
// system), then the map text as an editor holds it.
//
// Checked: rows stay within the table and their cells' limits; flattening
// lines never go back and stay within the source's lines; generation never
// changes the rows; and where a map compiles clean and expands fully, its
// generated text compiles clean and expands back to the same rows.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "map/map_flatten.h"
#include "map/map_table.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_map_table: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zq;
  if (size < 1 || size > 20000) return 0;
  const uint8_t flags = data[0];
  const MapDirection direction = (flags & 1) ? WinToHost : HostToWin;
  const bool pcStyle = (flags & 2) != 0;
  const std::string source(reinterpret_cast<const char*>(data + 1), size - 1);

  const FlatMapText flat = FlattenMapText(source, true);
  Check(flat.lines.size() == flat.text.size() + 1, "line map size");
  uint32_t breaks = 1;
  for (size_t i = 0; i < source.size(); ++i)
    if (source[i] == '\n' || (source[i] == '\r' && (i + 1 >= source.size() || source[i + 1] != '\n'))) ++breaks;
  for (size_t i = 0; i < flat.lines.size(); ++i) {
    Check(flat.lines[i] >= 1 && flat.lines[i] <= breaks, "line out of range");
    Check(i == 0 || flat.lines[i] >= flat.lines[i - 1], "lines go back");
  }

  MapGridRows rows;
  const MapExpansion e = ExpandMapText(source, direction, &rows);
  Check(rows.size() == static_cast<size_t>(kMapGridRows), "table size");
  Check(e.rowsUsed >= 0 && e.rowsUsed <= kMapGridRows, "rows used");
  bool kanji = false, lineEnds = false;
  for (int i = 0; i < kMapGridRows; ++i) {
    const MapGridRow& r = rows[static_cast<size_t>(i)];
    Check(i < e.rowsUsed || r.Empty(), "a row filled after the last");
    Check(r.position.size() <= kMapRowPositionMax && r.output.size() <= kMapRowParamMax &&
              r.kanjiLength.size() <= kMapRowKanjiLengthMax && r.comment.size() <= kMapRowCommentMax,
          "a cell over its limit");
    Check(r.kind == kRowDateDelim || r.input.size() <= (r.kind == kRowBy ? kMapRowByMax : kMapRowParamMax),
          "an input over its limit");
    Check(r.kind == kRowNone || IsFormatRow(r.kind) || IsStatementRow(r.kind), "kind");
    kanji |= r.kanjiMark != 0;
    lineEnds |= r.lineEnd != 0;
  }

  const MapGridRows before = rows;
  const MapGeneration g = GenerateMapText(rows, direction, pcStyle);
  Check(rows == before, "generation changed the rows");
  if (!g.ok) {
    Check(g.row >= 1 && g.row <= e.rowsUsed, "failing row out of range");
    return 0;
  }
  Check(g.lineRows.size() <= static_cast<size_t>(e.rowsUsed), "more lines than rows");

  // The round trip, where the table can hold the whole map.
  if (!e.complete || flat.text.empty()) return 0;
  if (CompileMap(flat.text.c_str(), 0, direction).error != 0) return 0;
  if (direction == WinToHost && ((kanji && pcStyle) || (lineEnds && !pcStyle))) return 0;
  const MapSourceCheck check = CheckMapSource(g.text, direction);
  Check(check.error == 0, "a generated map does not compile");
  MapGridRows again;
  Check(ExpandMapText(g.text, direction, &again).complete, "a generated map does not expand");
  Check(again == rows, "expand(generate(rows)) differs from rows");
  return 0;
}
