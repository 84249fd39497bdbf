// The instruction set of compiled maps, on one screen.
//
// A compiled map is a run of instructions closed by one 0xFF byte. Opcodes
// 0x00-0x7F are field items, opcodes with bit 7 set are statements.
//
// Field item:  opcode, count (0-3 parameter slots), then per slot a length
//              byte and that many data bytes. Data by parameter kind:
//   W width    'E', postfix code (b n | w lo hi | . | $ | * | ~ d | + - x % \), 0xFF
//   P picture  'p', flags (kPic*), signed, integer digits, has decimals,
//              decimal digits
//   B binary   'i', flags (kBin*), signed, integer digits, has decimals,
//              decimal digits
//   Y year     mode (0 W window, 1 S shift), value 0-99; length 0 = left empty
//   D delim    0 SLASH, 1 HYPHEN, 2 PERIOD
//   M mask     index 0-27 into the date mask table
//
// Statement:   opcode, then three 32-bit little-endian signed arguments A0 A1 A2
//              (13 bytes). A Case is followed by its value list and a 0xFF.
//
// The tables below are the only place that spells an opcode, an item class
// or a picture flag as a number; the compiler, the runtime, the handlers, the
// dump and the trace use these names. map/map_bytecode.h reads and writes
// the layout.
#pragma once
#include <cstdint>

namespace zq {

// Item opcodes, host to Windows (GetData, GetRand).
enum MapH2wOpcode : uint8_t {
  kH2wBinary = 0x00,
  kH2wAnk = 0x01,
  kH2wJis = 0x02,
  kH2wEbcdic = 0x03,
  kH2wEbcdicKana = 0x04,
  kH2wEbcdicSmall = 0x05,
  kH2wUserA = 0x06,
  kH2wUserB = 0x07,
  kH2wKanji = 0x08,
  kH2wKanjiMix = 0x09,
  kH2wNumeric = 0x0A,
  kH2wZoneDisp = 0x0B,
  kH2wPackDisp = 0x0C,
  kH2wComma = 0x0D,
  kH2wQuote = 0x0E,
  kH2wDelimitedLineEnd = 0x0F,
  kH2wSetPositions = 0x10,
  kH2wSkipInput = 0x11,
  kH2wSkipOutput = 0x12,
  kH2wZoneZone = 0x13,
  kH2wPackPack = 0x14,
  kH2wZonePack = 0x15,
  kH2wPackZone = 0x16,
  kH2wYear = 0x17,
  kH2wDateDelim = 0x18,
  kH2wDate = 0x19,
  kH2wBy = 0x1A,
  kH2wDispZone = 0x1B,
  kH2wDispPack = 0x1C,
  kH2wNewLine = 0x1D,
  kH2wSelectField = 0x1E,
  kH2wBinaryX = 0x1F,
  kH2wDispBin = 0x20,
  kH2wBinDisp = 0x21,
  kH2wZoneBin = 0x22,
  kH2wPackBin = 0x23,
  kH2wBinZone = 0x24,
  kH2wBinPack = 0x25,
  kH2wBinBin = 0x26,
};

// Item opcodes, Windows to host (PutData, PutRand).
enum MapW2hOpcode : uint8_t {
  kW2hBinary = 0x00,
  kW2hAnk = 0x01,
  kW2hJis = 0x02,
  kW2hEbcdic = 0x03,
  kW2hEbcdicKana = 0x04,
  kW2hEbcdicSmall = 0x05,
  kW2hUserA = 0x06,
  kW2hUserB = 0x07,
  kW2hKanji = 0x08,
  kW2hKanjiMix = 0x09,
  kW2hNumeric = 0x0A,
  kW2hDispZone = 0x0B,
  kW2hDispPack = 0x0C,
  kW2hShiftIn = 0x0D,
  kW2hShiftOut = 0x0E,
  kW2hComma = 0x0F,
  kW2hQuote = 0x10,
  kW2hSetPositions = 0x11,
  kW2hSkipInput = 0x12,
  kW2hSkipOutput = 0x13,
  kW2hZoneZone = 0x14,
  kW2hPackPack = 0x15,
  kW2hZonePack = 0x16,
  kW2hPackZone = 0x17,
  kW2hYear = 0x18,
  kW2hDateDelim = 0x19,
  kW2hDate = 0x1A,
  kW2hBy = 0x1B,
  kW2hZoneDisp = 0x1C,
  kW2hPackDisp = 0x1D,
  kW2hDelimitedLineEnd = 0x1E,
  kW2hNewLine = 0x1F,
  kW2hSelectField = 0x20,
  kW2hBinaryX = 0x21,
  kW2hDispBin = 0x22,
  kW2hBinDisp = 0x23,
  kW2hZoneBin = 0x24,
  kW2hPackBin = 0x25,
  kW2hBinZone = 0x26,
  kW2hBinPack = 0x27,
  kW2hBinBin = 0x28,
};

// Item classes: which parameters an item takes (see MapClassKinds).
enum MapItemClass : uint8_t {
  kClassCharacters = 0,
  kClassHostPicture = 1,
  kClassMark = 2,
  kClassPositions = 3,
  kClassWidth = 4,
  kClassPictures = 5,
  kClassYear = 6,
  kClassDateDelim = 7,
  kClassDate = 8,
  kClassWinPicture = 9,
  kClassDispBin = 10,
  kClassBinDisp = 11,
  kClassPictureBin = 12,
  kClassBinPicture = 13,
  kClassBinBin = 14,
};

// Picture flags ('p' parameters).
inline constexpr uint8_t kPicSigned = 0x80;       // "S" or "-"
inline constexpr uint8_t kPicKeepZeros = 0x40;    // "0"
inline constexpr uint8_t kPicNoSignNibble = 0x20; // "B"
// Binary picture flags ('i' parameters).
inline constexpr uint8_t kBinSizeMask = 0x07;     // byte size - 1
inline constexpr uint8_t kBinLittleEndian = 0x10; // "X"
inline constexpr uint8_t kBinBigEndian = 0x20;    // "N"
inline constexpr uint8_t kBinKeepZeros = 0x40;    // "0"
inline constexpr uint8_t kBinSigned = 0x80;       // "S" or "-"

// A row that does not exist in a direction carries this opcode.
inline constexpr uint8_t kNoOpcode = 0x00;
// Opcodes from 0x80 are statements.
inline constexpr uint8_t kFirstStatementOpcode = 0x80;
inline constexpr bool IsMapItemOpcode(uint8_t op) { return op < kFirstStatementOpcode; }

}  // namespace zq


// Item keywords in keyword-table order (the first match wins, so a longer
// keyword stands before its prefixes). One row serves both directions:
//   X(HostToWin keyword, opcode, class,  WinToHost keyword, opcode, class,  meaning)
// A keyword nullptr means the row does not exist in that direction (its opcode
// is then kNoOpcode).
// Parameter kinds by class: see kMapClassKinds in map/map_program.h.
// clang-format off
#define ZQ_MAP_ITEMS(X) \
  X("BinaryX", kH2wBinaryX, kClassWidth, "BinaryX", kW2hBinaryX, kClassWidth, "W: bytes copied in reverse order (byte order swap)") \
  X("DispBin", kH2wDispBin, kClassDispBin, "DispBin", kW2hDispBin, kClassDispBin, "W in, B out: display text to binary") \
  X("BinDisp", kH2wBinDisp, kClassBinDisp, "BinDisp", kW2hBinDisp, kClassBinDisp, "B in, W out: binary to display text") \
  X("ZoneBin", kH2wZoneBin, kClassPictureBin, "ZoneBin", kW2hZoneBin, kClassPictureBin, "P in, B out: zoned to binary") \
  X("PackBin", kH2wPackBin, kClassPictureBin, "PackBin", kW2hPackBin, kClassPictureBin, "P in, B out: packed to binary") \
  X("BinZone", kH2wBinZone, kClassBinPicture, "BinZone", kW2hBinZone, kClassBinPicture, "B in, P out: binary to zoned") \
  X("BinPack", kH2wBinPack, kClassBinPicture, "BinPack", kW2hBinPack, kClassBinPicture, "B in, P out: binary to packed") \
  X("BinBin", kH2wBinBin, kClassBinBin, "BinBin", kW2hBinBin, kClassBinBin, "B in, B out: binary to binary") \
  X("BY", kH2wBy, kClassWidth, "BY", kW2hBy, kClassWidth, "W: Select selector by value") \
  X("Ank", kH2wAnk, kClassCharacters, "Ank", kW2hAnk, kClassCharacters, "W in, W out: single-byte characters through the ANK table") \
  X("Jis", kH2wJis, kClassCharacters, "Jis", kW2hJis, kClassCharacters, "W in, W out: JIS8 characters, no conversion") \
  X("EbcdicKana", kH2wEbcdicKana, kClassCharacters, "EbcdicKana", kW2hEbcdicKana, kClassCharacters, "W in, W out: EBCDIC with katakana") \
  X("EbcdicSmall", kH2wEbcdicSmall, kClassCharacters, "EbcdicSmall", kW2hEbcdicSmall, kClassCharacters, "W in, W out: EBCDIC with lower-case letters") \
  X("Ebcdic", kH2wEbcdic, kClassCharacters, "Ebcdic", kW2hEbcdic, kClassCharacters, "W in, W out: EBCDIC characters") \
  X("UserA", kH2wUserA, kClassCharacters, "UserA", kW2hUserA, kClassCharacters, "W in, W out: user table A") \
  X("UserB", kH2wUserB, kClassCharacters, "UserB", kW2hUserB, kClassCharacters, "W in, W out: user table B") \
  X("KanjiMix", kH2wKanjiMix, kClassCharacters, "KanjiMix", kW2hKanjiMix, kClassCharacters, "W in, W out: mixed single/double-byte field with shift codes") \
  X("Kanji", kH2wKanji, kClassCharacters, "Kanji", kW2hKanji, kClassCharacters, "W in, W out: double-byte (kanji) field") \
  X("Numeric", kH2wNumeric, kClassCharacters, "Numeric", kW2hNumeric, kClassCharacters, "W in, W out: numeric text (default input width 15)") \
  X(nullptr, kNoOpcode, kClassCharacters, "!I", kW2hShiftIn, kClassWidth, "W: kanji shift-in code into the host record, optional length byte") \
  X(nullptr, kNoOpcode, kClassCharacters, "!O", kW2hShiftOut, kClassMark, "kanji shift-out code into the host record") \
  X(",", kH2wComma, kClassMark, ",", kW2hComma, kClassMark, "field separator into a delimited output") \
  X("\"", kH2wQuote, kClassMark, "\"", kW2hQuote, kClassMark, "quotation mark into a delimited output") \
  X("!R", kH2wDelimitedLineEnd, kClassMark, "!R", kW2hDelimitedLineEnd, kClassMark, "line end in a delimited output") \
  X("!N", kH2wNewLine, kClassMark, "!N", kW2hNewLine, kClassMark, "line end (always)") \
  X("@@", kH2wSelectField, kClassWidth, "@@", kW2hSelectField, kClassWidth, "W: a numbered field of the delimited input line becomes the input record") \
  X("@", kH2wSetPositions, kClassPositions, "@", kW2hSetPositions, kClassPositions, "W in, W out: set the input and output positions") \
  X("^", kH2wSkipInput, kClassWidth, "^", kW2hSkipInput, kClassWidth, "W: skip input bytes (default 1)") \
  X("_", kH2wSkipOutput, kClassWidth, "_", kW2hSkipOutput, kClassWidth, "W: skip output bytes (default 1)") \
  X("ZoneZone", kH2wZoneZone, kClassPictures, "ZoneZone", kW2hZoneZone, kClassPictures, "P in, P out: zoned to zoned") \
  X("PackPack", kH2wPackPack, kClassPictures, "PackPack", kW2hPackPack, kClassPictures, "P in, P out: packed to packed") \
  X("ZonePack", kH2wZonePack, kClassPictures, "ZonePack", kW2hZonePack, kClassPictures, "P in, P out: zoned to packed") \
  X("PackZone", kH2wPackZone, kClassPictures, "PackZone", kW2hPackZone, kClassPictures, "P in, P out: packed to zoned") \
  X("ZoneDisp", kH2wZoneDisp, kClassHostPicture, "DispZone", kW2hDispZone, kClassHostPicture, "host zoned <-> Windows display text (H2W: P, W; W2H: W, P)") \
  X("PackDisp", kH2wPackDisp, kClassHostPicture, "DispPack", kW2hDispPack, kClassHostPicture, "host packed <-> Windows display text (H2W: P, W; W2H: W, P)") \
  X("DispZone", kH2wDispZone, kClassWinPicture, "ZoneDisp", kW2hZoneDisp, kClassWinPicture, "host display text <-> Windows zoned (H2W: W, P; W2H: P, W)") \
  X("DispPack", kH2wDispPack, kClassWinPicture, "PackDisp", kW2hPackDisp, kClassWinPicture, "host display text <-> Windows packed (H2W: W, P; W2H: P, W)") \
  X("Zone", kH2wZoneDisp, kClassHostPicture, "Zone", kW2hDispZone, kClassHostPicture, "short for ZoneDisp / DispZone") \
  X("Pack", kH2wPackDisp, kClassHostPicture, "Pack", kW2hDispPack, kClassHostPicture, "short for PackDisp / DispPack") \
  X("Year", kH2wYear, kClassYear, "Year", kW2hYear, kClassYear, "Y in, Y out: year rules of later Date items") \
  X("DateDelim", kH2wDateDelim, kClassDateDelim, "DateDelim", kW2hDateDelim, kClassDateDelim, "D: date separator of later Date items") \
  X("Date", kH2wDate, kClassDate, "Date", kW2hDate, kClassDate, "M in, M out: date conversion") \
  X("Binary", kH2wBinary, kClassCharacters, "Binary", kW2hBinary, kClassCharacters, "W in, W out: bytes copied without code conversion")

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

// Break A0: bit 31 set when the code in A1 names a system variable.
inline constexpr uint32_t kBreakSysVarFlag = 0x80000000u;
inline constexpr uint32_t kBreakLevelMask = 0x7FFFFFFFu;

}  // namespace zq
