// The instruction set of compiled maps, on one screen.
//
// A compiled map is a run of instructions closed by one 0xFF byte. Opcodes
// 0x00-0x7F are field items, opcodes with bit 7 set are statements.
//
// Field item:  opcode, count (0-3 parameter slots), then per slot a length
//              byte and that many data bytes. Data by parameter kind:
//   W width    'E', postfix code (b n | w lo hi | . | $ | * | ~ d | + - x % \), 0xFF
//   P picture  'p', flags (0x80 signed, 0x40 keep zeros, 0x20 no sign nibble),
//              signed, integer digits, has decimals, decimal digits
//   B binary   'i', flags (bits 0-2 size-1, 0x10 X, 0x20 N, 0x40 keep zeros,
//              0x80 signed), signed, integer digits, has decimals, decimal digits
//   Y year     mode (0 W window, 1 S shift), value 0-99; length 0 = left empty
//   D delim    0 SLASH, 1 HYPHEN, 2 PERIOD
//   M mask     index 0-27 into the date mask table
//
// Statement:   opcode, then three 32-bit little-endian signed arguments A0 A1 A2
//              (13 bytes). A Case is followed by its value list and a 0xFF.
//
// Both tables below are X-macro lists so that the compiler, the runtime, the
// dump and the trace read the same rows.
#pragma once

// Item keywords in keyword-table order (the first match wins, so a longer
// keyword stands before its prefixes). One row serves both directions:
//   X(HostToWin keyword, opcode, class,  WinToHost keyword, opcode, class,  meaning)
// A keyword nullptr means the row does not exist in that direction.
// Parameter kinds by class: see kMapClassKinds in map/map_program.h.
// clang-format off
#define ZQ_MAP_ITEMS(X) \
  X("BinaryX",     0x1f, 4,  "BinaryX",     0x21, 4,  "W: bytes copied in reverse order (byte order swap)") \
  X("DispBin",     0x20, 10, "DispBin",     0x22, 10, "W in, B out: display text to binary") \
  X("BinDisp",     0x21, 11, "BinDisp",     0x23, 11, "B in, W out: binary to display text") \
  X("ZoneBin",     0x22, 12, "ZoneBin",     0x24, 12, "P in, B out: zoned to binary") \
  X("PackBin",     0x23, 12, "PackBin",     0x25, 12, "P in, B out: packed to binary") \
  X("BinZone",     0x24, 13, "BinZone",     0x26, 13, "B in, P out: binary to zoned") \
  X("BinPack",     0x25, 13, "BinPack",     0x27, 13, "B in, P out: binary to packed") \
  X("BinBin",      0x26, 14, "BinBin",      0x28, 14, "B in, B out: binary to binary") \
  X("BY",          0x1a, 4,  "BY",          0x1b, 4,  "W: Select selector by value") \
  X("Ank",         0x01, 0,  "Ank",         0x01, 0,  "W in, W out: single-byte characters through the ANK table") \
  X("Jis",         0x02, 0,  "Jis",         0x02, 0,  "W in, W out: JIS8 characters, no conversion") \
  X("EbcdicKana",  0x04, 0,  "EbcdicKana",  0x04, 0,  "W in, W out: EBCDIC with katakana") \
  X("EbcdicSmall", 0x05, 0,  "EbcdicSmall", 0x05, 0,  "W in, W out: EBCDIC with lower-case letters") \
  X("Ebcdic",      0x03, 0,  "Ebcdic",      0x03, 0,  "W in, W out: EBCDIC characters") \
  X("UserA",       0x06, 0,  "UserA",       0x06, 0,  "W in, W out: user table A") \
  X("UserB",       0x07, 0,  "UserB",       0x07, 0,  "W in, W out: user table B") \
  X("KanjiMix",    0x09, 0,  "KanjiMix",    0x09, 0,  "W in, W out: mixed single/double-byte field with shift codes") \
  X("Kanji",       0x08, 0,  "Kanji",       0x08, 0,  "W in, W out: double-byte (kanji) field") \
  X("Numeric",     0x0a, 0,  "Numeric",     0x0a, 0,  "W in, W out: numeric text (default input width 15)") \
  X(nullptr,       0x00, 0,  "!I",          0x0d, 4,  "W: kanji shift-in code into the host record, optional length byte") \
  X(nullptr,       0x00, 0,  "!O",          0x0e, 2,  "kanji shift-out code into the host record") \
  X(",",           0x0d, 2,  ",",           0x0f, 2,  "field separator into a delimited output") \
  X("\"",          0x0e, 2,  "\"",          0x10, 2,  "quotation mark into a delimited output") \
  X("!R",          0x0f, 2,  "!R",          0x1e, 2,  "line end in a delimited output") \
  X("!N",          0x1d, 2,  "!N",          0x1f, 2,  "line end (always)") \
  X("@@",          0x1e, 4,  "@@",          0x20, 4,  "W: a numbered field of the delimited input line becomes the input record") \
  X("@",           0x10, 3,  "@",           0x11, 3,  "W in, W out: set the input and output positions") \
  X("^",           0x11, 4,  "^",           0x12, 4,  "W: skip input bytes (default 1)") \
  X("_",           0x12, 4,  "_",           0x13, 4,  "W: skip output bytes (default 1)") \
  X("ZoneZone",    0x13, 5,  "ZoneZone",    0x14, 5,  "P in, P out: zoned to zoned") \
  X("PackPack",    0x14, 5,  "PackPack",    0x15, 5,  "P in, P out: packed to packed") \
  X("ZonePack",    0x15, 5,  "ZonePack",    0x16, 5,  "P in, P out: zoned to packed") \
  X("PackZone",    0x16, 5,  "PackZone",    0x17, 5,  "P in, P out: packed to zoned") \
  X("ZoneDisp",    0x0b, 1,  "DispZone",    0x0b, 1,  "host zoned <-> Windows display text (H2W: P, W; W2H: W, P)") \
  X("PackDisp",    0x0c, 1,  "DispPack",    0x0c, 1,  "host packed <-> Windows display text (H2W: P, W; W2H: W, P)") \
  X("DispZone",    0x1b, 9,  "ZoneDisp",    0x1c, 9,  "host display text <-> Windows zoned (H2W: W, P; W2H: P, W)") \
  X("DispPack",    0x1c, 9,  "PackDisp",    0x1d, 9,  "host display text <-> Windows packed (H2W: W, P; W2H: P, W)") \
  X("Zone",        0x0b, 1,  "Zone",        0x0b, 1,  "short for ZoneDisp / DispZone") \
  X("Pack",        0x0c, 1,  "Pack",        0x0c, 1,  "short for PackDisp / DispPack") \
  X("Year",        0x17, 6,  "Year",        0x18, 6,  "Y in, Y out: year rules of later Date items") \
  X("DateDelim",   0x18, 7,  "DateDelim",   0x19, 7,  "D: date separator of later Date items") \
  X("Date",        0x19, 8,  "Date",        0x1a, 8,  "M in, M out: date conversion") \
  X("Binary",      0x00, 0,  "Binary",      0x00, 0,  "W in, W out: bytes copied without code conversion")

// Statements: X(name, opcode, A0, A1, A2). The high nibble groups them:
// 0xC_ opens a block, 0xA_ closes one, 0x8_ are parts of a Select, 0xE_ stand alone.
#define ZQ_MAP_STATEMENTS(X) \
  X(Didoz,     0xE0, "1998",                                 "0",                        "0") \
  X(Proc,      0xC0, "name number",                          "0",                        "0") \
  X(EndProc,   0xA0, "0",                                    "0",                        "0") \
  X(Loop,      0xC1, "address after the matching EndLoop",   "count",                    "label name number or 0") \
  X(EndLoop,   0xA1, "0",                                    "0",                        "0") \
  X(Select,    0xC2, "address after the matching EndSelect", "type 0 Int, 1 Dec, 2 Str", "label name number or 0") \
  X(Case,      0x80, "address of the next Case/ElseCase/EndSelect", "type",              "0") \
  X(ElseCase,  0x81, "0",                                    "0",                        "0") \
  X(EndSelect, 0xA2, "0",                                    "0",                        "0") \
  X(Call,      0xE1, "procedure number",                     "name number",              "0") \
  X(Return,    0xE2, "0 literal, 1 system variable",         "value or variable code",   "0") \
  X(Break,     0xE3, "target level (bit 31: code is a system variable)", "code or variable code", "label name number or 0") \
  X(Quit,      0xE4, "QuitMode: 0 RecSkip, 2 RecDone, +1 EOF", "0",                      "0")
// clang-format on

namespace zq {

enum MapStatementOp : unsigned char {
#define ZQ_MAP_STATEMENT_ENUM(name, op, a0, a1, a2) kOp##name = op,
  ZQ_MAP_STATEMENTS(ZQ_MAP_STATEMENT_ENUM)
#undef ZQ_MAP_STATEMENT_ENUM
  kOpEnd = 0xFF,  // end of the program
};

inline constexpr unsigned kMapStatementSize = 13;  // opcode + A0 A1 A2

// System variable codes in Return and Break arguments.
inline constexpr int kSysVarRecNum = 128;
inline constexpr int kSysVarReturn = 129;
inline constexpr int kSysVarBreak = 130;

// Case value kinds (bit 7 marks the lower bound of a range).
inline constexpr unsigned char kCaseLiteral = 0x00;
inline constexpr unsigned char kCaseMin = 0x20;
inline constexpr unsigned char kCaseMax = 0x10;
inline constexpr unsigned char kCaseSpace = 0x04;
inline constexpr unsigned char kCaseLowValue = 0x02;
inline constexpr unsigned char kCaseHighValue = 0x01;
inline constexpr unsigned char kCaseRangeLow = 0x80;

}  // namespace zq
