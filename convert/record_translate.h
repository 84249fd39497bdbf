// Single-byte record translation for GetText: one fixed-length host record
// through a 256-byte table into a line without its trailing blanks and NULs.
//
// Two ways do the same work: a portable one, eight bytes at a time through a
// table of byte pairs (four lookups per eight bytes), and one
// for processors with AVX-512 VBMI, 64 bytes at a time (the whole table sits in
// four registers and two permutes look up 64 bytes). The table picks the fast
// way when the processor has it; both give byte-identical lines, which the
// tests check on random records. Other processors (and other architectures)
// use the portable way.
#pragma once
#include <cstddef>
#include <cstdint>

namespace zq {

inline constexpr size_t kLineRoom = 32766;  // converted bytes of one line, before CR LF

struct RecordTable;
// Room a record's line needs at `out`: the translated bytes may be written in
// whole 64-byte steps, up to 63 bytes past the line (never read back).
inline constexpr size_t kRecordOutRoom = kLineRoom + 64;

// Translates in[0, n) into out[0, n) (n <= kLineRoom; out has kRecordOutRoom
// bytes) and returns the length without the trailing single-byte blanks
// (0x20, TAB, NUL, CR, LF after translation). `*flags` gets kRecordNul when a
// NUL may stand before that length, and kRecordWideBlank when the kept bytes
// end in 0x81 0x40 (perhaps a full-width blank).
using RecordKernel = size_t (*)(const RecordTable& t, const uint8_t* in, size_t n, uint8_t* out, unsigned* flags);
using LinesKernel = size_t (*)(const RecordTable& t, const uint8_t* in, size_t length, size_t count, uint8_t* out);
inline constexpr unsigned kRecordNul = 1;
inline constexpr unsigned kRecordWideBlank = 2;

struct RecordTable {
  alignas(64) uint8_t map[256] = {};
  uint16_t pairs[65536] = {};  // two input bytes (little-endian) -> their two translations
  bool pairsBuilt = false;     // pairs match map (kept across files of one table)
  bool blank[256] = {};    // input bytes that turn into a single-byte blank
  uint64_t blankWord = 0;  // eight input bytes that all turn into 0x20 (0: none)
  RecordKernel kernel = nullptr;
  LinesKernel lines = nullptr;  // the same way over whole records
};

enum class RecordWay { Best, Portable, Vbmi };

// Whether this processor can take the AVX-512 VBMI way.
bool HasVbmiWay();

// Prepares `t` for `map`. `way` forces one way (tests); a way the processor
// lacks falls back to the portable one.
void PrepareRecordTable(RecordTable& t, const uint8_t* map, RecordWay way = RecordWay::Best);

// Translates one record into the line at `out` (room for kRecordOutRoom
// bytes), without trailing blanks (the Shift-JIS full-width blank included)
// and with NUL bytes removed. Returns the line's length.
size_t TranslateRecord(const RecordTable& t, const uint8_t* in, size_t length, uint8_t* out);

// `count` records of `length` bytes each, back to back at `in`, into lines
// at `out`, each as TranslateRecord makes it followed by CR LF; the table
// stays in registers from one record to the next. `out` needs room for
// count * (min(length, kLineRoom) + 2) + 64 bytes. Returns the bytes written.
size_t TranslateRecordsToLines(const RecordTable& t, const uint8_t* in, size_t length, size_t count, uint8_t* out);

}  // namespace zq
