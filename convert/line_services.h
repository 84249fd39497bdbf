// Text line services shared by the conversions: the two buffered line readers
// (host lines of the PC-style kinds for Get commands, Windows lines for Put
// commands), trailing-blank trimming, NUL removal and TAB compression.
#pragma once
#include <cstddef>
#include <cstdint>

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
void ResetLineReader(LineReader& reader, FileReader* file, bool stopAtEofMark, bool keepNul,
                     int tabWidth);

// The next line (without CR and LF) into reader.line: its length, -2 at the
// end of the file, or -1 after a read error (reported, code 9026).
int ReadHostLine();
int ReadWinLine();
int ReadLine(LineReader& reader);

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
