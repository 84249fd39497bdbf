// Conversion of one double-byte character between the host kanji code of the
// method in force and Windows Shift-JIS. Every conversion pivots on the JIS
// row/cell code. Codes travel as plain integers; the marks sit above bit 15.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/encoding.h"

namespace zq {

// An EUC three-byte code: 0x8F0000 plus its two bytes (the form the logs use).
inline constexpr uint32_t kSs3Mark = 0x8F0000;
// A host index from area 2 or 3 that converts only through a KKT table.
inline constexpr int32_t kExtensionMark = 0x10000;
inline constexpr int32_t kNoIndex = -1;
// HostKanjiToJis: the code has no Windows counterpart (it has been recorded).
inline constexpr int32_t kUnconverted = -1;
// HalfKanaToFull: the result replaces the previous character.
inline constexpr uint32_t kMergeMark = 0x10000;

// Area selectors of CodeToIndex.
enum AreaSelector : int {
  kAllAreas = 0,
  kAreaOneOnly = 1,
  kExtensionAreasOnly = 2,  // areas 2 and 3: EUC three-byte codes
};

// Shift-JIS <-> JIS, user-defined rows 0x7F-0x98 <-> lead bytes 0xF0-0xFC.
// Pure arithmetic; nothing is validated.
uint16_t ShiftJisToJis(uint16_t sjis);
uint16_t JisToShiftJis(uint16_t jis);

// Host code -> host index in the ranges in force, possibly with
// kExtensionMark; kNoIndex when the code lies in no allowed area.
int32_t CodeToIndex(uint8_t lead, uint8_t trail, int selector);
// Host index -> host code (kSs3Mark for areas 2 and 3 under range flag
// 0x40), or 0 when the index lies beyond the allowed areas.
uint32_t IndexToCode(int32_t index, bool areaOneOnly);

// Host double-byte code (kSs3Mark for EUC 0x8F codes) -> JIS code, or
// kUnconverted after recording the code in the host -> Windows log.
int32_t HostKanjiToJis(uint32_t code);
// The same lookup without the recording: a JIS code, or kUnconverted with
// nothing written to the log. For displays of host bytes (the map trace, the
// file content view), which must not report what no conversion converted.
int32_t LookUpHostKanji(uint32_t code);

// Windows Shift-JIS character -> host code (kSs3Mark: write 0x8F first).
// Never fails: an unconvertible character is recorded in the Windows -> host
// log and becomes the host form of HostSubstitute, or HostKanjiBlank.
uint32_t JisToHostKanji(uint16_t sjis);

// Writes the stand-in for an unconverted host code into out[0..room):
// handling 3 0x0E + the two code bytes, handling 2 "？" + hex digits, else
// WinSubstitute. Returns the bytes written (counted, not stored, when `out`
// is null), or -1 when fewer than 2 bytes of room are left.
int WriteKanjiSubstitute(uint32_t code, uint8_t* out, size_t room);

// A JIS8 byte made full-width, given the Shift-JIS character produced just
// before it (0 = none): the result, with kMergeMark when it replaces that
// previous character (voiced and semi-voiced kana marks).
uint32_t HalfKanaToFull(uint8_t byte, uint16_t previous);

// Fixed byte tables.
extern const uint8_t NecEbcdicTable[256];   // EBCDIC -> JIS8 (NEC EBCDIC-form kanji bytes)
extern const uint8_t NecJis8ToEbcdic[256];  // its inverse
extern const uint8_t NecLeadToRow[256];     // NEC internal lead byte -> JIS row, 0 = not a lead
extern const uint8_t NecRowToLead[256];     // JIS row -> NEC internal lead byte, 0 = none
extern const uint16_t FullWidthTable[256];  // JIS8 byte -> Shift-JIS full-width character

inline bool IsShiftJisLead(uint8_t b) { return IsCp932Lead(b); }
inline bool IsShiftJisTrail(uint8_t b) { return IsCp932Trail(b); }

// Forgets the per-code results memoised for the method and tables in force;
// LoadKanjiTables calls it, and so must anything else that changes them.
void ResetKanjiCaches();

// The memoised conversions the field loops use: the same results as
// HostKanjiToJis (for codes without kSs3Mark) and JisToHostKanji, with the
// log positions taken from LogSite only when a character is recorded.
int32_t HostKanjiToJisFast(uint16_t code);
uint32_t JisToHostKanjiFast(uint16_t sjis);

// The flat table of host double-byte codes (lead << 8 | trail, without
// kSs3Mark) for the kanji runs of mixed fields, 65536 entries: kHostPairPlain
// | the Shift-JIS code when the code converts, kHostPairBlank when it converts
// to the full-width blank (JIS 0x2121, which the method may write otherwise),
// 0 when it is not known yet or does not convert. FillHostPair looks a code
// up, stores its entry and returns it (0: unconverted, nothing recorded; the
// caller then goes through HostKanjiToJisFast, which records). Cleared with
// the other memos by ResetKanjiCaches.
inline constexpr uint32_t kHostPairPlain = 0x10000;
inline constexpr uint32_t kHostPairBlank = 0x20000;
const uint32_t* HostPairMemo();
uint32_t FillHostPair(uint16_t code);

}  // namespace zq
