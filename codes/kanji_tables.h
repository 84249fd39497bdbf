// The code ranges of the host kanji code in force and the optional tables that
// map host kanji codes to Windows codes one by one: the kanji system table
// "Hx.knj", a user KKT table, and the IBM tables "IBMtoWIN.KCT"/"WINtoIBM.KCT".
// All three are looked for in the install directory.
#pragma once
#include <cstddef>
#include <cstdint>

namespace zq {

// One row of code ranges: the class, then three areas of
// {lowest lead, lowest trail, highest lead, highest trail}; an area of four
// zero bytes does not exist.
struct KanjiRanges {
  uint8_t kanjiClass = 0;
  uint8_t area[3][4] = {};
};
static_assert(sizeof(KanjiRanges) == 13);

// Range flag byte F (byte 6 of a KKT header).
enum KanjiRangeFlag : uint8_t {
  kRangeEucThreeByte = 0x40,  // areas 2 and 3 hold EUC 0x8F three-byte codes
  kRangeDirect = 0x80,        // without 0x40: codes of areas 2 and 3 convert directly
};

inline constexpr int kWinIndexCount = 11280;   // JIS rows 0x21-0x98 x 94 cells
inline constexpr int kHostIndexLimit = 26508;  // entries of a KKT host -> Windows table
inline constexpr int kIbmIndexCount = 11970;   // IBM lead 0x41-0x7F x trail 0x41-0xFE
inline constexpr uint16_t kNoEntry = 0xFFFF;

inline constexpr size_t kKktHeaderSize = 128;
inline constexpr size_t kKktEntrySize = 8;
inline constexpr uint8_t kKktEndMark = 0xFF;

// KKT entry flags (byte 0).
enum KktEntryFlag : uint8_t {
  kKktIgnored = 0x20,
  kKktHostToWin = 0x02,
  kKktWinToHost = 0x01,
};

// The tables of the process. Index tables hold host-order values; 0xFFFF = none.
struct KanjiTableState {
  KanjiRanges ranges;        // the ranges in force
  uint8_t rangeFlags = 0;    // F of the KKT table in force; 0 without one
  bool kktLoaded = false;
  bool ibmLoaded = false;
  uint8_t kktHeader[kKktHeaderSize] = {};
  uint16_t kktHostToWin[kHostIndexLimit];
  uint16_t kktWinToHost[kWinIndexCount];
  uint16_t ibmToWin[kIbmIndexCount];
  uint16_t winToIbm[kWinIndexCount];
};
extern KanjiTableState KanjiTables;

// The built-in row of a class (the JIS row for an unknown class).
const KanjiRanges& BuiltInRanges(uint8_t kanjiClass);

// The loaders; each reports its own errors and returns 0, or -1 after a report.
// ReadKanjiSystemTable puts the built-in row of CodeValues.kanjiClass in force
// first and overrides it with the class's record of "Hx.knj".
int ReadKanjiSystemTable();
// Loads the KKT file named in CodeValues.kktFileName when kktEnabled is 1;
// marks the table not loaded first.
int LoadKktTable();
// Loads the two IBM tables unless they are loaded already.
int LoadIbmTables();

// Forgets the IBM tables and the KKT table (tests start from a clean process).
void ResetKanjiTables();

}  // namespace zq
