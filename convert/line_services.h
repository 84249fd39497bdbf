// Text line services shared by the conversions: the two buffered line readers
// (host lines of the PC-style kinds for Get commands, Windows lines for Put
// commands), trailing-blank trimming, NUL removal and TAB compression.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/file_io.h"

namespace zq {

struct ConversionJob;

inline constexpr size_t kLineMax = 32768;  // bytes stored per line; the rest is dropped
inline constexpr uint8_t kEofMark = 0x1A;

// One reader per direction. The driver resets it for each file; the per-file
// routine may change the options afterwards (PutText sets `tabWidth` from
// "TabExpand").
struct LineReader {
  FileReader* file = nullptr;
  bool stopAtEofMark = false;  // a 0x1A byte ends the file
  bool keepNul = false;        // NUL bytes are stored (else dropped)
  int tabWidth = 0;            // TAB expansion width; 0 = TABs stored as they are
  bool atEofMark = false;      // the 0x1A has been met: every later call ends at once
  size_t lastConsumed = 0;     // file bytes used by the last call (for the percentage)
  uint8_t line[kLineMax];      // the last line delivered
};
extern LineReader HostLineReader;
extern LineReader WinLineReader;

// Resets the reader of the job's direction for its current input:
// host reader: 0x1A ends a Shift-JIS host file under "HostEOF", NUL kept for
// GetText only, TABs expanded to job.hostTab ("HostTabExpand");
// Windows reader: 0x1A ends the file under "EOF", NUL kept for PutData only,
// no TAB expansion unless the routine sets it.
void ResetLineReader(ConversionJob& job);
// Whether a 0x1A ends the host lines of the job: a Shift-JIS host file under
// "HostEOF".
bool HostLinesEndAtEofMark(const ConversionJob& job);
void ResetLineReader(LineReader& reader, FileReader* file, bool stopAtEofMark, bool keepNul,
                     int tabWidth);

// The next line (without CR and LF) into reader.line: its length, -2 at the
// end of the file, or -1 after a read error (reported, code 9026).
int ReadHostLine();
int ReadWinLine();
int ReadLine(LineReader& reader);

// The plain bytes at the start of src[0, n): those before the first byte below
// 0x20 (line ends, CR, NUL, TAB, 0x1A), '"' or `delimiter`, at most `room` of
// them. They are copied to dst; returns how many there are. Bytes of dst past
// them may be written too, but none at or past min(n, room). The delimited
// line splitter hands only the other bytes to its byte-by-byte rules.
// Sixteen bytes are looked at in one step (vector compares, portable GNU C++)
// and copied whole while room allows it.
inline size_t CopyPlainBytes(const uint8_t* src, size_t n, uint8_t delimiter, uint8_t* dst, size_t room) {
  const size_t limit = n < room ? n : room;
  size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    typedef uint8_t Bytes16 __attribute__((vector_size(16)));
    const Bytes16 blanks = Bytes16{} + 0x20;
    const Bytes16 quotes = Bytes16{} + '"';
    const Bytes16 delimiters = Bytes16{} + delimiter;
    for (; i + 16 <= limit; i += 16) {
      Bytes16 v;
      std::memcpy(&v, src + i, 16);
      const auto hits = (v < blanks) | (v == quotes) | (v == delimiters);
      std::memcpy(dst + i, &v, 16);
      uint64_t low, high;
      std::memcpy(&low, &hits, 8);
      std::memcpy(&high, reinterpret_cast<const uint8_t*>(&hits) + 8, 8);
      if (low != 0) return i + static_cast<size_t>(std::countr_zero(low) >> 3);
      if (high != 0) return i + 8 + static_cast<size_t>(std::countr_zero(high) >> 3);
    }
  }
  for (; i < limit; ++i) {
    const uint8_t b = src[i];
    if (b < 0x20 || b == '"' || b == delimiter) break;
    dst[i] = b;
  }
  return i;
}

enum TrimCode : int {
  kTrimShiftJis = 0,
  kTrimEuc = 1,
};
// A single-byte blank that trailing-blank trimming removes: 0x20, TAB, NUL,
// CR, LF (none of them can be the second byte of a double-byte character).
inline bool IsSingleBlank(uint8_t b) { return b == ' ' || b == '\t' || b == 0 || b == '\r' || b == '\n'; }

// The length of the text without its trailing blanks (the single-byte ones
// and the code's full-width blank), walked character by character.
size_t TrimTrailingBlanks(const uint8_t* text, size_t length, int code);

// Removes the NUL bytes: the text is compacted and the freed tail set to 0.
// Returns the number removed.
size_t RemoveNulBytes(uint8_t* text, size_t length);

// Replaces runs of two or more blanks ending a tab-width block by a TAB,
// block by block from the start, until a block holds a quote or a TAB.
// Returns the new length.
size_t CompressTabs(uint8_t* text, size_t length, int width);

}  // namespace zq
