// The simple map editor's table: up to 2,000 rows, one per field item or
// structured statement, and the two ways between it and map text.
//
//   MapGridRows rows;
//   MapExpansion e = ExpandMapText(pageMap, HostToWin, &rows);   // e.complete
//   MapGeneration g = GenerateMapText(rows, HostToWin, pcStyleHost);
//   if (!g.ok) box(MsgText(g.message), FormatMsgArgs(g.caption, {g.row})), select g.row
//
// Rows hold CP932 text. Expansion reads items with the compiler's own item
// reader (ReadMapItemAt), so it accepts what the compiler accepts.
//
// Decisions:
// - Whatever a row cannot hold (a position over 10 bytes, an input or output
//   over 12 (BY 24), a shift-in length over 3, a comment over 78, text after
//   the map, a 64 KiB overflow of the work text, more than 2,000 rows) stops
//   the expansion and reports it incomplete; nothing is cut short.
// - An "@", "^" or "_" without parameters keeps its mark as its position,
//   so that it is written back.
// - A comment keeps no trailing blanks (generation removes them, so the
//   table would not come back the same); a full-width blank separates
//   items as a blank does; a dummy row keeps a comment it already has.
// - A comment inside braces stops the expansion (a statement row has one
//   comment, after its "}").
// - GenerateMapText writes line ends only for host to Windows or a
//   PC-style host kanji system, and kanji marks only for Windows to host
//   with a mainframe one, so a table holding both loses one kind there.
// - The conversion kind (data or random) decides only which formats a key
//   chooses (MapFormatForKey); generation writes every format it is given.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "command/messages.h"
#include "map/map_program.h"

namespace zq {

inline constexpr int kMapGridRows = 2000;
inline constexpr size_t kMapRowPositionMax = 10;
inline constexpr size_t kMapRowParamMax = 12;
inline constexpr size_t kMapRowByMax = 24;
inline constexpr size_t kMapRowKanjiLengthMax = 3;
inline constexpr size_t kMapRowCommentMax = 78;       // from map text
inline constexpr size_t kMapRowCommentCellMax = 80;   // typed in the cell
inline constexpr size_t kMapExpandWorkMax = 65536;

// Row kinds: 0 none, 1-27 a data format (kMapFormats), 128-140 a statement.
enum RowKind : int {
  kRowNone = 0,
  kRowAnk = 1, kRowKanji, kRowKanjiMix, kRowNumeric, kRowZoneDisp, kRowPackDisp, kRowBinary,
  kRowUserA, kRowUserB, kRowZoneZone, kRowPackPack, kRowZonePack, kRowPackZone, kRowYear,
  kRowDateDelim, kRowDate, kRowBy, kRowDispZone, kRowDispPack, kRowDispBin, kRowBinDisp,
  kRowZoneBin, kRowPackBin, kRowBinZone, kRowBinPack, kRowBinBin, kRowBinaryX,
  kRowDidoz = 128, kRowProc, kRowEndProc, kRowLoop, kRowEndLoop, kRowSelect, kRowCase,
  kRowElseCase, kRowEndSelect, kRowCall, kRowReturn, kRowBreak, kRowQuit,
};
inline constexpr int kMapFormatCount = 27;
inline constexpr bool IsFormatRow(int kind) { return kind >= 1 && kind <= kMapFormatCount; }
inline constexpr bool IsStatementRow(int kind) { return kind >= kRowDidoz && kind <= kRowQuit; }

struct MapGridRow {
  std::string argument;      // a statement's argument
  std::string position;      // "10", "10:20", ":20", "@@3", "^4", "_2"
  int kind = kRowNone;       // RowKind
  std::string input;         // for 区切記号 the delimiter "年/月/日", "年-月-日" or "年.月.日"
  std::string output;
  bool quote = false;
  int lineEnd = 0;           // 0 none, 1 "!R", 2 "!N"
  int kanjiMark = 0;         // bit 0 shift-in before, bit 1 shift-out after
  std::string kanjiLength;   // decimal text of the shift-in length byte
  std::string comment;

  bool Empty() const;
  bool operator==(const MapGridRow&) const = default;
};
using MapGridRows = std::vector<MapGridRow>;

// ---- the data formats --------------------------------------------------------------
// What a cell of a format holds.
enum MapCell : uint8_t {
  kCellNone,      // not editable / not used
  kCellWidth,     // byte count (a width expression)
  kCellPicture,
  kCellBinary,    // binary picture
  kCellYear,      // year rule
  kCellDelim,     // 区切記号
  kCellMask,      // date mask
  kCellBy,        // BY's width expression (24 bytes)
};
// Which of the cells must be given.
enum MapCellNeed : uint8_t { kNeedNone, kNeedInput, kNeedOutput, kNeedBoth, kNeedOne };

struct MapFormat {
  int kind;
  const char* shown;         // UTF-8, the cell's text
  char key[2];               // by direction (HostToWin, WinToHost), upper case
  const char* keyword;       // written, padded to 9
  uint8_t opcode[2];         // the item it compiles to, by direction
  MapCell input, output;
  MapCellNeed need;
  uint8_t refusedInData;     // bit 0 GetData (HostToWin), bit 1 PutData (WinToHost)
};
// clang-format off
inline constexpr MapFormat kMapFormats[kMapFormatCount] = {
  // kind           shown          keys        keyword     opcodes                         input          output         need        refused
  {kRowAnk,       "Ank",          {'1', '1'}, "ank",      {kH2wAnk, kW2hAnk},             kCellWidth,   kCellWidth,   kNeedNone,   0},
  {kRowKanji,     "漢字",         {'2', '2'}, "kanji",    {kH2wKanji, kW2hKanji},         kCellWidth,   kCellWidth,   kNeedNone,   0},
  {kRowKanjiMix,  "Ank･漢字",     {'3', '3'}, "kanjimix", {kH2wKanjiMix, kW2hKanjiMix},   kCellWidth,   kCellWidth,   kNeedNone,   0},
  {kRowNumeric,   "数値",         {'4', '4'}, "numeric",  {kH2wNumeric, kW2hNumeric},     kCellWidth,   kCellWidth,   kNeedNone,   0},
  {kRowZoneDisp,  "ｿﾞｰﾝ･表示",    {'5', 'I'}, "zonedisp", {kH2wZoneDisp, kW2hZoneDisp},   kCellPicture, kCellWidth,   kNeedInput,  0},
  {kRowPackDisp,  "ﾊﾟｯｸ･表示",    {'6', 'J'}, "packdisp", {kH2wPackDisp, kW2hPackDisp},   kCellPicture, kCellWidth,   kNeedInput,  2},
  {kRowBinary,    "ﾊﾞｲﾅﾘ",        {'7', '7'}, "binary",   {kH2wBinary, kW2hBinary},       kCellWidth,   kCellWidth,   kNeedNone,   0},
  {kRowUserA,     "ﾕｰｻﾞｰA",       {'8', '8'}, "usera",    {kH2wUserA, kW2hUserA},         kCellWidth,   kCellWidth,   kNeedNone,   0},
  {kRowUserB,     "ﾕｰｻﾞｰB",       {'9', '9'}, "userb",    {kH2wUserB, kW2hUserB},         kCellWidth,   kCellWidth,   kNeedNone,   0},
  {kRowZoneZone,  "ｿﾞｰﾝ･ｿﾞｰﾝ",    {'A', 'A'}, "zonezone", {kH2wZoneZone, kW2hZoneZone},   kCellPicture, kCellPicture, kNeedOne,    0},
  {kRowPackPack,  "ﾊﾟｯｸ･ﾊﾟｯｸ",    {'B', 'B'}, "packpack", {kH2wPackPack, kW2hPackPack},   kCellPicture, kCellPicture, kNeedOne,    3},
  {kRowZonePack,  "ｿﾞｰﾝ･ﾊﾟｯｸ",    {'C', 'C'}, "zonepack", {kH2wZonePack, kW2hZonePack},   kCellPicture, kCellPicture, kNeedOne,    1},
  {kRowPackZone,  "ﾊﾟｯｸ･ｿﾞｰﾝ",    {'D', 'D'}, "packzone", {kH2wPackZone, kW2hPackZone},   kCellPicture, kCellPicture, kNeedOne,    2},
  {kRowYear,      "年設定",       {'E', 'E'}, "Year",     {kH2wYear, kW2hYear},           kCellYear,    kCellYear,    kNeedOne,    0},
  {kRowDateDelim, "区切記号",     {'F', 'F'}, "DateDeli", {kH2wDateDelim, kW2hDateDelim}, kCellDelim,   kCellNone,    kNeedInput,  0},
  {kRowDate,      "日付",         {'G', 'G'}, "Date",     {kH2wDate, kW2hDate},           kCellMask,    kCellMask,    kNeedBoth,   0},
  {kRowBy,        "BY",           {'H', 'H'}, "BY",       {kH2wBy, kW2hBy},               kCellBy,      kCellNone,    kNeedNone,   0},
  {kRowDispZone,  "表示･ｿﾞｰﾝ",    {'I', '5'}, "dispzone", {kH2wDispZone, kW2hDispZone},   kCellWidth,   kCellPicture, kNeedOutput, 0},
  {kRowDispPack,  "表示･ﾊﾟｯｸ",    {'J', '6'}, "disppack", {kH2wDispPack, kW2hDispPack},   kCellWidth,   kCellPicture, kNeedOutput, 1},
  {kRowDispBin,   "表示･2進",     {'K', 'K'}, "dispbin",  {kH2wDispBin, kW2hDispBin},     kCellWidth,   kCellBinary,  kNeedOutput, 1},
  {kRowBinDisp,   "2進･表示",     {'L', 'L'}, "bindisp",  {kH2wBinDisp, kW2hBinDisp},     kCellBinary,  kCellWidth,   kNeedInput,  2},
  {kRowZoneBin,   "ｿﾞｰﾝ･2進",     {'M', 'M'}, "zonebin",  {kH2wZoneBin, kW2hZoneBin},     kCellPicture, kCellBinary,  kNeedOutput, 1},
  {kRowPackBin,   "ﾊﾟｯｸ･2進",     {'N', 'N'}, "packbin",  {kH2wPackBin, kW2hPackBin},     kCellPicture, kCellBinary,  kNeedOutput, 3},
  {kRowBinZone,   "2進･ｿﾞｰﾝ",     {'O', 'O'}, "binzone",  {kH2wBinZone, kW2hBinZone},     kCellBinary,  kCellPicture, kNeedInput,  2},
  {kRowBinPack,   "2進･ﾊﾟｯｸ",     {'P', 'P'}, "binpack",  {kH2wBinPack, kW2hBinPack},     kCellBinary,  kCellPicture, kNeedInput,  3},
  {kRowBinBin,    "2進･2進",      {'Q', 'Q'}, "binbin",   {kH2wBinBin, kW2hBinBin},       kCellBinary,  kCellBinary,  kNeedOne,    3},
  {kRowBinaryX,   "ﾊﾞｲﾅﾘ反転",    {'R', 'R'}, "binaryx",  {kH2wBinaryX, kW2hBinaryX},     kCellWidth,   kCellNone,    kNeedNone,   3},
};
// clang-format on
// The format of a kind 1-27; nullptr for any other.
const MapFormat* MapFormatOf(int kind);
// The kind a key letter (either case) chooses, 0 when it chooses none or the
// format is refused there (a data conversion refuses some formats, BY needs
// Didoz mode).
int MapFormatForKey(char key, MapDirection direction, bool dataConversion, bool didozMode);

// The statement word of a kind 128-140 ("Didoz" ... "Quit"); nullptr for others.
const char* MapStatementName(int kind);
// The delimiter cell texts (CP932) by index: SLASH, HYPHEN, PERIOD.
const std::string& MapDelimiterCell(int index);
// The comment of a dummy row (CP932 "ﾀﾞﾐｰ項目").
const std::string& MapDummyItemComment();

// ---- expansion and generation ------------------------------------------------------
struct MapExpansion {
  bool complete = true;   // false: stopped early; the rows filled so far stay
  int rowsUsed = 0;       // the last filled row (1-based), 0 none
};
// Clears `rows` to kMapGridRows empty rows, then fills them from map text.
MapExpansion ExpandMapText(std::string_view mapText, MapDirection direction, MapGridRows* rows);

// The cell a check points at.
enum class MapGridCellId { Input, Output };

struct MapGeneration {
  bool ok = true;
  std::string text;         // the formatted map text, lines ending in CR LF
  std::vector<int> lineRows;  // the row (1-based) of each written line
  // On failure: the row (1-based), the cell, the message and the caption
  // (a text with "%d" for the row number: FormatMsgArgs).
  int row = 0;
  MapGridCellId cell = MapGridCellId::Input;
  Msg message = Msg::ProgramError;
  Msg caption = Msg::ProgramError;
};
// Writes rows 1 to the last non-empty row as map text; never changes them.
// `pcStyleHost`: the host kanji system class (PC-style or mainframe).
MapGeneration GenerateMapText(const MapGridRows& rows, MapDirection direction, bool pcStyleHost);

// The row of a line (1-based) of generated text, 0 when out of range: with
// CheckMapSource (map/map_flatten.h) this finds the row of a compile error.
int MapGeneratedRowOfLine(const MapGeneration& generation, uint32_t line);

// The grid's check of one typed cell: 0 when `text` fits the cell of `kind`,
// else the MapMsg number the compiler gives for it (an empty optional cell
// is accepted; required ones are left to GenerateMapText's checks), or
// kMapCellTooLong when it is longer than the cell holds.
inline constexpr int kMapCellTooLong = -4;
int CheckMapGridCell(int kind, MapGridCellId cell, std::string_view text);

}  // namespace zq
