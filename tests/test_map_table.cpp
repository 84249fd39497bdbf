// The simple map editor's table: the format table against the compiler's
// item table, expansion and generation by example, the generation checks,
// the cell checks, and the round trip over every map the tests collect.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/document.h"
#include "app/system_file.h"
#include "map/map_flatten.h"
#include "map/map_table.h"
#include "tests/support.h"

namespace zq {
namespace {

using test::Sj;
using test::U8;

// Fills only the kind, input and output. Statement sets only the kind and argument, and CommentRow
// sets only the comment.
MapGridRow Item(int kind, std::string input, std::string output = "") {
  MapGridRow r;
  r.kind = kind;
  r.input = std::move(input);
  r.output = std::move(output);
  return r;
}
MapGridRow Statement(int kind, std::string argument = "") {
  MapGridRow r;
  r.kind = kind;
  r.argument = std::move(argument);
  return r;
}
MapGridRow CommentRow(std::string comment) {
  MapGridRow r;
  r.comment = std::move(comment);
  return r;
}
// Takes the row by value and applies a lambda that captures nothing, so a test case can build a
// row inline with a few fields changed.
MapGridRow With(MapGridRow r, void (*edit)(MapGridRow&)) {
  edit(r);
  return r;
}

// Prints every field, with the Shift-JIS fields shown as UTF-8, so a failing comparison shows
// which field differs.
std::string Describe(const MapGridRow& r) {
  std::ostringstream s;
  s << "{pos '" << r.position << "' kind " << r.kind << " in '" << U8(r.input) << "' out '" << U8(r.output)
    << "' arg '" << U8(r.argument) << "' q" << r.quote << " le" << r.lineEnd << " km" << r.kanjiMark << " kl '"
    << r.kanjiLength << "' c '" << U8(r.comment) << "'}";
  return s.str();
}

// The filled rows as text, for comparisons with readable failures.
std::string Describe(const MapGridRows& rows) {
  std::string out;
  // last is one past the last filled row, so trailing empty rows are dropped. Empty rows before it
  // stay in the output, numbered from 1.
  size_t last = 0;
  for (size_t i = 0; i < rows.size(); ++i)
    if (!rows[i].Empty()) last = i + 1;
  for (size_t i = 0; i < last; ++i) out += std::to_string(i + 1) + " " + Describe(rows[i]) + "\n";
  return out;
}

// Pads to kMapGridRows like the editor's grid.
MapGridRows Rows(std::vector<MapGridRow> filled) {
  MapGridRows rows(kMapGridRows);
  for (size_t i = 0; i < filled.size(); ++i) rows[i] = filled[i];
  return rows;
}

// ---- the format table ---------------------------------------------------------------

MapParamKind ParamOf(MapCell cell) {
  switch (cell) {
    case kCellWidth:
    case kCellBy: return kParamWidth;
    case kCellPicture: return kParamPicture;
    case kCellBinary: return kParamBinary;
    case kCellYear: return kParamYear;
    case kCellDelim: return kParamDelim;
    case kCellMask: return kParamMask;
    case kCellNone: break;
  }
  return kParamNone;
}

TEST(MapTable, EveryFormatWritesTheKeywordOfItsItemWithItsCells) {
  for (const MapFormat& f : kMapFormats) {
    for (MapDirection d : {HostToWin, WinToHost}) {
      // The keyword is padded to 9 columns and followed by a tab, the way generated lines lay it
      // out. This assumes no keyword is longer than 9 bytes.
      const std::string written = std::string(f.keyword) + std::string(9 - std::strlen(f.keyword), ' ') + "\t";
      const MapItemText item = ReadMapItemAt(written.c_str(), 0, d);
      ASSERT_NE(item.row, nullptr) << f.keyword;
      // opcode[0] is checked for host to Windows and opcode[1] for Windows to host.
      EXPECT_EQ(item.row->opcode, f.opcode[d == HostToWin ? 0 : 1]) << f.keyword << " " << static_cast<int>(d);
      const MapParamKind* kinds = MapClassKinds(item.row->itemClass, d);
      EXPECT_EQ(kinds[0], ParamOf(f.input)) << f.keyword;
      // BY and BinaryX take one width: their output cell is not used.
      EXPECT_EQ(kinds[1], ParamOf(f.output)) << f.keyword;
    }
  }
}

TEST(MapTable, KeysChooseFormatsByDirectionAndConversion) {
  struct Case {
    char key;
    MapDirection direction;
    bool data, didoz;
    // A kind of 0 means the key selects no format for that direction, data setting and Didoz
    // setting.
    int kind;
  } cases[] = {
      {'1', HostToWin, true, false, kRowAnk},       {'i', HostToWin, true, false, kRowDispZone},
      {'I', WinToHost, true, false, kRowZoneDisp},  {'5', WinToHost, true, false, kRowDispZone},
      {'b', HostToWin, true, false, 0},             {'b', HostToWin, false, false, kRowPackPack},
      {'C', HostToWin, true, false, 0},             {'C', WinToHost, true, false, kRowZonePack},
      {'h', HostToWin, false, false, 0},            {'h', HostToWin, false, true, kRowBy},
      {'r', WinToHost, false, false, kRowBinaryX},  {'S', HostToWin, false, true, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MapFormatForKey(c.key, c.direction, c.data, c.didoz), c.kind) << c.key;
}

// ---- expansion -------------------------------------------------------------------------

TEST(MapTable, ExpandsItemsStatementsMarksAndComments) {
  // An empty item between commas becomes a row with input "0", output "0" and the dummy comment.
  auto dummy = [] {
    MapGridRow r = Item(kRowAnk, "0", "0");
    r.comment = MapDummyItemComment();
    return r;
  }();
  struct Case {
    const char* text;  // UTF-8
    MapDirection direction;
    std::vector<MapGridRow> rows;
  } cases[] = {
      {"Ank\t10\t,\tZone\ts5", HostToWin, {Item(kRowAnk, "10"), Item(kRowZoneDisp, "s5")}},
      {"Zone\t5:s5", WinToHost, {Item(kRowDispZone, "5", "s5")}},
      {"Ebcdic\t10", HostToWin, {Item(kRowAnk, "10")}},
      {"Ank　5 -- note  ", HostToWin, {With(Item(kRowAnk, "5"), [](MapGridRow& r) { r.comment = " note"; })}},
      {",,Ank\t5", HostToWin, {dummy, dummy, Item(kRowAnk, "5")}},
      {"-- total\r\nAnk 5", HostToWin, {CommentRow(" total"), Item(kRowAnk, "5")}},
      {";; total\r\nAnk 5", HostToWin, {CommentRow(" total"), Item(kRowAnk, "5")}},
      {"Ank 5 -- first\r\n-- second", HostToWin,
       {With(Item(kRowAnk, "5"), [](MapGridRow& r) { r.comment = " first"; }), CommentRow(" second")}},
      {"@10 \"Ank 5\" !R , @@3 Kanji :4 !N !N", HostToWin,
       {With(Item(kRowAnk, "5"),
             [](MapGridRow& r) {
               r.position = "10";
               r.quote = true;
               r.lineEnd = 1;
             }),
        With(Item(kRowKanji, "", "4"),
             [](MapGridRow& r) {
               r.position = "@@3";
               r.lineEnd = 2;
             }),
        With(MapGridRow{}, [](MapGridRow& r) { r.lineEnd = 2; })}},
      {"^4 _ !I2 Kanji 10 !O", WinToHost,
       {With(MapGridRow{}, [](MapGridRow& r) { r.position = "^4"; }),
        With(Item(kRowKanji, "10"),
             [](MapGridRow& r) {
               r.position = "_";
               r.kanjiMark = 3;
               r.kanjiLength = "2";
             })}},
      {"Year W50 DateDelim slash Date YYMMDD:YYYY-MM-DD", HostToWin,
       {Item(kRowYear, "W50"), Item(kRowDateDelim, "年/月/日"), Item(kRowDate, "YYMMDD", "YYYY-MM-DD")}},
      {"{Didoz 98}{Main:Proc}{L:Loop 3}{Select Int}BY .{Case 1..5,7}{ElseCase}{EndSelect}{Break}"
       "{EndLoop}{Call Sub}{Quit RecSkip,EOF}{EndProc}{Sub:Proc}{Case 'A  B'}{Return SysRecNum}{EndProc}",
       HostToWin,
       {Statement(kRowDidoz, "98"), Statement(kRowProc, "Main"), Statement(kRowLoop, "L,3"),
        Statement(kRowSelect, ",Int"), Item(kRowBy, "."), Statement(kRowCase, "1..5,7"),
        Statement(kRowElseCase), Statement(kRowEndSelect), Statement(kRowBreak, " "), Statement(kRowEndLoop),
        Statement(kRowCall, "Sub"), Statement(kRowQuit, "RecSkip,EOF"), Statement(kRowEndProc),
        Statement(kRowProc, "Sub"), Statement(kRowCase, "'A  B'"), Statement(kRowReturn, "SysRecNum"),
        Statement(kRowEndProc)}},
  };
  for (const Case& c : cases) {
    std::vector<MapGridRow> expected = c.rows;
    for (MapGridRow& r : expected) {
      r.input = Sj(r.input);
      // The dummy comment is compared as it is, while every other comment and input is converted
      // to Shift-JIS like the text.
      r.comment = r.comment == MapDummyItemComment() ? r.comment : Sj(r.comment);
    }
    MapGridRows rows;
    // The expansion always grows the grid to kMapGridRows, as the assertion below checks.
    const MapExpansion e = ExpandMapText(Sj(c.text), c.direction, &rows);
    EXPECT_TRUE(e.complete) << c.text;
    EXPECT_EQ(e.rowsUsed, static_cast<int>(expected.size())) << c.text;
    ASSERT_EQ(rows.size(), static_cast<size_t>(kMapGridRows));
    EXPECT_EQ(Describe(rows), Describe(Rows(expected))) << c.text;
  }
}

// Each text begins with a good "Ank 5" followed by something no row can hold. Expansion stops at
// that point, reports itself incomplete, and keeps the one row before it.
TEST(MapTable, WhatARowCannotHoldStopsTheExpansionAndKeepsTheRowsBefore) {
  struct Case {
    const char* text;
    int rowsKept;
  } cases[] = {
      {"Ank 5 Xyz 3", 1},                      // an item the compiler refuses
      {"Ank 5 /Delimited", 1},                 // text after the map
      {"Ank 5 ; GetText", 1},
      {"Ank 5 Ank 1234567890123", 1},          // an input over 12 bytes
      {"Ank 5 @12345678901 Ank 1", 1},         // a position over 10 bytes
      {"Ank 5 {Main:EndProc}", 1},             // a label where none is allowed
      {"Ank 5 {Proc}", 1},                     // Proc without its name
      {"Ank 5 {EndLoop 3}", 1},                // an argument where none is allowed
      {"Ank 5 {Loop 3", 1},                    // no "}"
      {"Ank 5 {Bogus}", 1},                    // no statement word
  };
  for (const Case& c : cases) {
    MapGridRows rows;
    const MapExpansion e = ExpandMapText(c.text, HostToWin, &rows);
    EXPECT_FALSE(e.complete) << c.text;
    EXPECT_EQ(e.rowsUsed, c.rowsKept) << c.text;
    EXPECT_EQ(rows[0], Item(kRowAnk, "5")) << c.text;
  }
  // A comment over 78 bytes is not cut.
  MapGridRows rows;
  // A comment of 79 bytes fails while one of 78 passes, so 78 is the largest a row's comment can
  // hold.
  EXPECT_FALSE(ExpandMapText("Ank 5 --" + std::string(79, 'x'), HostToWin, &rows).complete);
  EXPECT_TRUE(ExpandMapText("Ank 5 --" + std::string(78, 'x'), HostToWin, &rows).complete);
  // More than 2,000 rows.
  std::string many;
  // kMapGridRows + 1 items fill every row and then stop, so rowsUsed stops at kMapGridRows.
  for (int i = 0; i < kMapGridRows + 1; ++i) many += "Ank 1 ";
  const MapExpansion e = ExpandMapText(many, HostToWin, &rows);
  EXPECT_FALSE(e.complete);
  EXPECT_EQ(e.rowsUsed, kMapGridRows);
}

// ---- generation ------------------------------------------------------------------------

TEST(MapTable, GeneratesAlignedLines) {
  // Each item gets a fixed column and ends with "--". An item followed by another gets ",", and a
  // position goes in the leading columns. Rows of statements are indented by 4 per level of
  // nesting.
  struct Case {
    std::vector<MapGridRow> rows;
    MapDirection direction;
    bool pcStyle;
    const char* text;  // UTF-8
  } cases[] = {
      {{Item(kRowAnk, "10"), Item(kRowAnk, "20")}, HostToWin, false,
       " ank      10 , --\r\n ank      20   --\r\n"},
      {{With(Item(kRowAnk, "10"), [](MapGridRow& r) { r.position = "15"; }), Item(kRowAnk, "20")}, HostToWin,
       false, "@15  ank      10 , --\r\n     ank      20   --\r\n"},
      {{Item(kRowAnk, "1"), MapGridRow{}, CommentRow(" total"), Item(kRowYear, "W50"),
        Item(kRowDateDelim, "年-月-日"), With(Item(kRowDate, "YYMMDD", "YYYY-MM-DD"), [](MapGridRow& r) {
          r.quote = true;
          r.lineEnd = 1;
          r.comment = "day";
        })},
       HostToWin, false,
       " ank      1                  ,    --\r\n"
       "-- total\r\n"
       " Year     W50                     --\r\n"
       " DateDeli HYPHEN                  --\r\n"
       "\"Date     YYMMDD:YYYY-MM-DD\"   !R --day\r\n"},
      // Kanji marks with a mainframe kanji system; line ends with a PC-style one.
      {{With(Item(kRowKanji, "10"),
             [](MapGridRow& r) {
               r.kanjiMark = 3;
               r.kanjiLength = "12";
               r.lineEnd = 1;
             }),
        Item(kRowAnk, "2")},
       WinToHost, false, "!I12  kanji    10 !O , --\r\n      ank      2       --\r\n"},
      {{With(Item(kRowKanji, "10"),
             [](MapGridRow& r) {
               r.kanjiMark = 3;
               r.lineEnd = 1;
             })},
       WinToHost, true, " kanji    10   !R --\r\n"},
      {{Statement(kRowDidoz, "98"), Statement(kRowProc, "Main"), Statement(kRowLoop, ",3"),
        Statement(kRowSelect, "S,Str"), Statement(kRowCase, "'A'"), Item(kRowAnk, "1"),
        Statement(kRowEndSelect), Statement(kRowEndLoop), Statement(kRowEndProc)},
       HostToWin, false,
       "{Didoz 98} --\r\n{Main:Proc} --\r\n    {Loop 3} --\r\n        {S:Select Str} --\r\n"
       "        {Case 'A'} --\r\n             ank      1 , --\r\n        {EndSelect} --\r\n"
       "    {EndLoop} --\r\n{EndProc} --\r\n"},
  };
  for (const Case& c : cases) {
    std::vector<MapGridRow> rows = c.rows;
    for (MapGridRow& r : rows) {
      r.input = Sj(r.input);
      r.comment = Sj(r.comment);
    }
    const MapGridRows grid = Rows(rows);
    const MapGeneration g = GenerateMapText(grid, c.direction, c.pcStyle);
    ASSERT_TRUE(g.ok);
    EXPECT_EQ(U8(g.text), c.text);
    // The rows are compared before and after, so generation must read the grid without changing
    // it.
    EXPECT_EQ(grid, Rows(rows)) << "generation changed the rows";
  }
}

TEST(MapTable, EachGenerationCheckGivesItsMessageCaptionAndRow) {
  struct Case {
    MapGridRow row;
    Msg message;
    Msg caption;
    MapGridCellId cell;
  } cases[] = {
      {Item(kRowYear, ""), Msg::MapRowYearBothOmitted, Msg::CaptionMapRowYear, MapGridCellId::Input},
      {Item(kRowDateDelim, ""), Msg::MapRowDelimRequired, Msg::CaptionMapRowInput, MapGridCellId::Input},
      {Item(kRowDate, "", "YYMMDD"), Msg::MapRowMaskRequired, Msg::CaptionMapRowInput, MapGridCellId::Input},
      {Item(kRowDate, "YYMMDD", ""), Msg::MapRowMaskRequired, Msg::CaptionMapRowOutput, MapGridCellId::Output},
      {Item(kRowZoneDisp, "", "5"), Msg::MapRowPictureRequired, Msg::CaptionMapRowInput, MapGridCellId::Input},
      {Item(kRowPackDisp, ""), Msg::MapRowPictureRequired, Msg::CaptionMapRowInput, MapGridCellId::Input},
      {Item(kRowBinDisp, ""), Msg::MapRowPictureRequired, Msg::CaptionMapRowInput, MapGridCellId::Input},
      {Item(kRowBinZone, ""), Msg::MapRowPictureRequired, Msg::CaptionMapRowInput, MapGridCellId::Input},
      {Item(kRowBinPack, ""), Msg::MapRowPictureRequired, Msg::CaptionMapRowInput, MapGridCellId::Input},
      {Item(kRowZoneZone, ""), Msg::MapRowBothPicturesOmitted, Msg::CaptionMapRowInOut, MapGridCellId::Input},
      {Item(kRowPackPack, ""), Msg::MapRowBothPicturesOmitted, Msg::CaptionMapRowInOut, MapGridCellId::Input},
      {Item(kRowZonePack, ""), Msg::MapRowBothPicturesOmitted, Msg::CaptionMapRowInOut, MapGridCellId::Input},
      {Item(kRowPackZone, ""), Msg::MapRowBothPicturesOmitted, Msg::CaptionMapRowInOut, MapGridCellId::Input},
      {Item(kRowBinBin, ""), Msg::MapRowBothPicturesOmitted, Msg::CaptionMapRowInOut, MapGridCellId::Input},
      {Item(kRowDispZone, "5"), Msg::MapRowPictureRequired, Msg::CaptionMapRowOutput, MapGridCellId::Output},
      {Item(kRowDispPack, "5"), Msg::MapRowPictureRequired, Msg::CaptionMapRowOutput, MapGridCellId::Output},
      {Item(kRowDispBin, "5"), Msg::MapRowPictureRequired, Msg::CaptionMapRowOutput, MapGridCellId::Output},
      {Item(kRowZoneBin, "s5"), Msg::MapRowPictureRequired, Msg::CaptionMapRowOutput, MapGridCellId::Output},
      {Item(kRowPackBin, "s5"), Msg::MapRowPictureRequired, Msg::CaptionMapRowOutput, MapGridCellId::Output},
  };
  for (const Case& c : cases) {
    // The failing row is row 3, after a good row and an empty one; a later
    // failing row is not reached.
    const MapGridRows rows = Rows({Item(kRowAnk, "1"), MapGridRow{}, c.row, Item(kRowYear, "")});
    const MapGeneration g = GenerateMapText(rows, HostToWin, false);
    EXPECT_FALSE(g.ok) << Describe(c.row);
    EXPECT_TRUE(g.text.empty());
    EXPECT_EQ(g.row, 3) << Describe(c.row);
    EXPECT_EQ(g.message, c.message) << Describe(c.row);
    EXPECT_EQ(MsgText(g.message), MsgText(c.message));
    EXPECT_EQ(g.caption, c.caption) << Describe(c.row);
    EXPECT_EQ(g.cell, c.cell) << Describe(c.row);
    // The caption is a format with %d, and it is filled with the row number, so the text must end
    // in "3".
    const std::string caption = FormatMsgArgs(g.caption, {g.row});
    const std::string head = MsgText(c.caption).substr(0, MsgText(c.caption).find("%d"));
    EXPECT_EQ(caption, head + "3");
  }
}

TEST(MapTable, CellChecksAcceptAndRefuseAsTheCompiler) {
  struct Case {
    int kind;
    MapGridCellId cell;
    const char* text;
    int expected;
  } cases[] = {
      {kRowAnk, MapGridCellId::Input, "10", 0},
      {kRowAnk, MapGridCellId::Input, "", 0},
      {kRowAnk, MapGridCellId::Input, "1)", static_cast<int>(MapMsg::BadWidth)},
      {kRowAnk, MapGridCellId::Output, "1234567890123", kMapCellTooLong},
      {kRowBy, MapGridCellId::Input, "1+1+1+1+1+1+1", 0},
      {kRowZoneDisp, MapGridCellId::Input, "s5.2", 0},
      {kRowZoneDisp, MapGridCellId::Input, "q", CheckMapPicture("q")},
      {kRowBinDisp, MapGridCellId::Input, "i1s4.1", 0},
      {kRowBinDisp, MapGridCellId::Input, "q", CheckMapBinaryPicture("q")},
      {kRowYear, MapGridCellId::Output, "W50", 0},
      {kRowYear, MapGridCellId::Output, "Q", CheckMapYearRule("Q")},
      {kRowDate, MapGridCellId::Input, "YYMMDD", 0},
      {kRowDate, MapGridCellId::Input, "XYZ", static_cast<int>(MapMsg::BadArgument)},
      {kRowBinaryX, MapGridCellId::Output, "3", static_cast<int>(MapMsg::BadArgument)},
  };
  // Each case gives 0 or the same number the compiler's check returns. An output of 13 bytes gets
  // kMapCellTooLong, and BinaryX refuses an output cell.
  for (const Case& c : cases) EXPECT_EQ(CheckMapGridCell(c.kind, c.cell, c.text), c.expected) << c.text;
  EXPECT_NE(CheckMapPicture("q"), 0);
  // A date delimiter cell takes the text MapDelimiterCell builds, not a raw keyword such as
  // "SLASH".
  EXPECT_EQ(CheckMapGridCell(kRowDateDelim, MapGridCellId::Input, MapDelimiterCell(1)), 0);
  EXPECT_NE(CheckMapGridCell(kRowDateDelim, MapGridCellId::Input, "SLASH"), 0);
}

// ---- flattening and whole-map checks ---------------------------------------------------------

TEST(MapFlatten, TextIsFoldMapTextAndPositionsMapToSourceLines) {
  // The source mixes CRLF, LF and bare CR line ends, along with "--" and ";;" comments and an
  // ideographic space. Folding drops the comments and the leading ideographic space and separates
  // the tokens with tabs, but keeps the blanks inside quotes.
  const std::string source = Sj("Zone s4.1 -- amount\r\n{Case 'A  B'}\r\n　Ank\t5 ;; note\nJis 1\rAnk 2");
  const FlatMapText flat = FlattenMapText(source, true);
  EXPECT_EQ(flat.text, FoldMapText(source, true));
  EXPECT_EQ(flat.text, Sj("Zone\ts4.1\t{Case\t'A  B'}\tAnk\t5\tJis\t1\tAnk\t2"));
  // lines holds one entry for each byte of the flat text plus one for the end.
  ASSERT_EQ(flat.lines.size(), flat.text.size() + 1);
  struct Case {
    const char* token;
    uint32_t line;
  } cases[] = {{"Zone", 1}, {"{Case", 2}, {"Ank\t5", 3}, {"Jis", 4}, {"Ank\t2", 5}};
  // LineAt gives the line number, counted from 1, of the source line a flat offset came from. The
  // end offset gives the last line.
  for (const Case& c : cases) EXPECT_EQ(flat.LineAt(flat.text.find(c.token)), c.line) << c.token;
  EXPECT_EQ(flat.LineAt(flat.text.size()), 5u);
}

TEST(MapFlatten, ErrorsAndTextAfterTheMapFindTheirLine) {
  struct Case {
    const char* source;
    int error;
    uint32_t line;
  } cases[] = {
      {"Ank 5\r\n-- note\r\nBogus 3\r\n", static_cast<int>(MapMsg::UnknownItem), 3},
      {"Ank 5\r\nAnk 6\r\n/Delimited\r\n", kMapTextAfterMap, 3},
      {"Ank 5\r\n{Case 'a;b'}", static_cast<int>(MapMsg::DidozFirst), 2},
      {"Ank 5 ;x\r\n", kMapTextAfterMap, 1},
      {"-- only a comment\r\n", 0, 0},
      {"", 0, 0},
      {"Ank 5\r\n\r\n", 0, 0},
  };
  for (const Case& c : cases) {
    const MapSourceCheck check = CheckMapSource(c.source, HostToWin);
    EXPECT_EQ(check.error, c.error) << c.source;
    EXPECT_EQ(check.line, c.line) << c.source;
  }
  // A source of comments only flattens to an empty text.
  EXPECT_EQ(CheckMapSource("-- only\r\n", HostToWin).flat, "");
}

TEST(MapFlatten, AGeneratedTextFindsTheRowOfItsFault) {
  // Row 3's input ends the map early: the rest would run as commands.
  const MapGridRows rows = Rows({CommentRow("a"), Item(kRowAnk, "5"), Item(kRowAnk, "3;x"), Item(kRowAnk, "1")});
  const MapGeneration g = GenerateMapText(rows, HostToWin, false);
  ASSERT_TRUE(g.ok);
  const MapSourceCheck check = CheckMapSource(g.text, HostToWin);
  EXPECT_EQ(check.error, kMapTextAfterMap);
  EXPECT_EQ(MapGeneratedRowOfLine(g, check.line), 3);
  // A bad width in row 2.
  const MapGeneration bad = GenerateMapText(Rows({Item(kRowAnk, "5"), Item(kRowAnk, "1)")}), HostToWin, false);
  const MapSourceCheck badCheck = CheckMapSource(bad.text, HostToWin);
  EXPECT_NE(badCheck.error, 0);
  EXPECT_EQ(MapGeneratedRowOfLine(bad, badCheck.line), 2);
}

// ---- the corpus ------------------------------------------------------------------------------

struct CorpusMap {
  MapDirection direction;
  std::string text;
  bool mustExpand = false;  // a seed written to expand fully
};

std::vector<CorpusMap> LoadCorpus() {
  std::vector<CorpusMap> maps;
  // Each line is a side and a hex string. Side "P" is Windows to host, and any other side is host
  // to Windows.
  std::ifstream in(std::string(ZQ_SOURCE_DIR) + "/tests/map_golden/dumps.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string side, hex;
    fields >> side >> hex;
    maps.push_back({side == "P" ? WinToHost : HostToWin, test::FromHex(hex)});
  }
  // The fuzz seeds of the map and of this table: a flag byte (bit 0 Windows
  // to host), the map up to NUL; this table's seeds are sources with comments.
  for (const char* folder : {"fuzz_map", "fuzz_map_table"}) {
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(ZQ_SOURCE_DIR) + "/fuzz/corpus/" + folder)) {
      const std::string seed = test::ReadFile(entry.path().string());
      // Empty seeds are skipped, since the flag byte must exist.
      if (seed.empty()) continue;
      // If the seed has no NUL, find returns npos, and npos − 1 makes substr take the rest of the
      // seed.
      maps.push_back({(seed[0] & 1) ? WinToHost : HostToWin, seed.substr(1, seed.find('\0', 1) - 1),
                      std::string(folder) == "fuzz_map_table"});
    }
  }
  return maps;
}

// A row is written position, "!I", quote, format; a position that follows
// a shift-in starts a row of its own, so that the generated text keeps the
// order the map had (found by fuzz_map_table: "!I2 -- c\n!I2 @" came back
// with the position moved into the first row).
TEST(MapTable, APositionAfterAShiftInKeepsItsPlace) {
  // Each text is expanded, generated, and expanded again. The rows must match, and '@' must still
  // come before or after "!I" as in the original text.
  for (const char* text : {"!I2 -- c\r\n!I2 @ Kanji 4", "!I2 @ Kanji 4", "@ !I2 Kanji 4"}) {
    MapGridRows rows;
    const MapExpansion e = ExpandMapText(text, WinToHost, &rows);
    ASSERT_TRUE(e.complete) << text;
    const MapGeneration g = GenerateMapText(rows, WinToHost, false);
    ASSERT_TRUE(g.ok) << text;
    MapGridRows again;
    ASSERT_TRUE(ExpandMapText(g.text, WinToHost, &again).complete) << g.text;
    EXPECT_EQ(Describe(again), Describe(rows)) << text << "\n" << g.text;
    // The generated map runs the marks in the order the text had them.
    EXPECT_EQ(FoldMapText(g.text, true).find('@') < FoldMapText(g.text, true).find("!I"),
              std::string(text).find('@') < std::string(text).find("!I"))
        << g.text;
  }
}

TEST(MapTable, CorpusMapsRoundTripThroughTheTable) {
  const std::vector<CorpusMap> maps = LoadCorpus();
  // The corpus must hold more than 600 maps, so a missing or empty corpus fails the test instead
  // of passing with nothing checked.
  ASSERT_GT(maps.size(), 600u);
  int expanded = 0, partial = 0;
  for (const CorpusMap& m : maps) {
    // Every map, even one that does not compile, must flatten to the same text as the fold.
    EXPECT_EQ(FlattenMapText(m.text, true).text, FoldMapText(m.text, true));
    const int error = CheckMapSource(m.text, m.direction).error;
    MapGridRows rows;
    const MapExpansion e = ExpandMapText(m.text, m.direction, &rows);
    // Seeds from the table's own folder must both compile and expand fully.
    if (m.mustExpand) {
      EXPECT_EQ(error, 0) << U8(m.text);
      EXPECT_TRUE(e.complete) << U8(m.text);
    }
    // Maps the compiler refuses are not round-tripped, and a partial expansion is counted and
    // skipped.
    if (error != 0) continue;
    if (!e.complete) {
      ++partial;
      continue;
    }
    bool kanji = false, lineEnds = false;
    for (const MapGridRow& r : rows) {
      kanji |= r.kanjiMark != 0;
      lineEnds |= r.lineEnd != 0;
    }
    // Windows to host writes either kanji marks (mainframe) or line ends (PC-style).
    if (m.direction == WinToHost && kanji && lineEnds) continue;
    ++expanded;
    // The style is PC-style exactly when no row has a kanji mark.
    const MapGeneration g = GenerateMapText(rows, m.direction, !kanji);
    ASSERT_TRUE(g.ok) << U8(m.text) << " row " << g.row;
    const MapSourceCheck check = CheckMapSource(g.text, m.direction);
    EXPECT_EQ(check.error, 0) << U8(m.text) << "\n" << U8(g.text) << " line " << check.line;
    MapGridRows again;
    EXPECT_TRUE(ExpandMapText(g.text, m.direction, &again).complete) << U8(g.text);
    // The generated text must compile and expand back to the same rows.
    EXPECT_EQ(Describe(again), Describe(rows)) << U8(m.text) << "\n" << U8(g.text);
  }
  // Most clean maps of the corpus expand fully.
  EXPECT_GT(expanded, 450) << "partial " << partial;
}

}  // namespace
}  // namespace zq
