// The unconverted-kanji logs: per direction, the distinct characters that had
// no counterpart while one file was converted, in order of first occurrence.
// This file records them; writing "Zqglog.txt"/"Zqplog.txt" lives with the
// conversion driver.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "command/direction.h"

namespace zq {

// The log of each direction, by the direction's number.
inline constexpr int kLogHostToWin = static_cast<int>(Direction::HostToWin);
inline constexpr int kLogWinToHost = static_cast<int>(Direction::WinToHost);

inline constexpr int kUnconvertedLogMax = 512;

struct UnconvertedKanjiEntry {
  uint32_t code = 0;          // host code as read (EUC three-byte: 0x8F0000 + 2 bytes),
                              // or the Windows Shift-JIS character
  int64_t count = 0;
  int64_t firstRecord = 0;    // records done before the first occurrence
  int64_t firstWinRecord = 0; // host -> Windows: the same value
  int64_t firstInputPosition = 0;   // input position after the character minus 2
  int64_t firstOutputPosition = 0;  // output length at that moment
  int firstItem = 0;          // 0 for text conversions, else the map item number
};

// Power of two above twice the entry limit, so that a probe stays short.
inline constexpr int kUnconvertedLogSlots = 1024;

struct UnconvertedKanjiLog {
  int entryCount = 0;
  UnconvertedKanjiEntry entries[kUnconvertedLogMax];
  int16_t slots[kUnconvertedLogSlots];  // entry index + 1, 0 = empty
};
extern UnconvertedKanjiLog UnconvertedLogs[2];

// Where the conversion stands, for the first-occurrence fields. The driver
// sets `record` per record or line, the map runtime `item` and the two bases
// per field (the field's offsets in the input and output record); the field
// conversions fill in `inputPosition`/`outputPosition` (bases included)
// before they convert a double-byte character.
struct KanjiLogSite {
  int64_t record = 0;
  int item = 0;
  int64_t inputBase = 0;
  int64_t outputBase = 0;
  int64_t inputPosition = 0;
  int64_t outputPosition = 0;
};
extern KanjiLogSite LogSite;

// Empties one direction's log (the driver, before each file).
void ClearUnconvertedKanjiLog(int direction);

// Counts one occurrence of `code`: a known code only has its count increased;
// a new one is appended while fewer than 512 are listed, else counted among
// the unlisted codes.
void RecordUnconvertedKanji(int direction, uint32_t code);

// A code met after its log was full (not listed in it), and how often.
struct UnlistedKanjiCount {
  uint32_t code = 0;
  int64_t count = 0;
};
// The most distinct codes there are: the two-byte codes, and EUC's
// three-byte ones (0x8F0000 + two bytes).
inline constexpr size_t kUnlistedKanjiMax = 2 * 65536;

// The codes one direction's log met after it was full, with their counts,
// in no particular order (emptied with the log). They are never written to
// a log file; a part of a file converted on its own hands them to the merge.
std::vector<UnlistedKanjiCount> UnlistedKanjiCounts(int direction);

// Adds the log of a later part of the same file (converted on its own, its
// record numbers already those of the whole file) to one direction's log:
// a code already listed adds its count; a new one is appended while fewer
// than 512 are listed, with its first-occurrence fields, as if the parts had
// been converted one after the other.
void MergeUnconvertedLog(int direction, const UnconvertedKanjiLog& part);

// Then adds that part's unlisted codes: a code the merged log lists has its
// count increased by the part's count, as when the part's characters are
// recorded after the parts before it. No other code can join the log: a part
// lists the first 512 distinct codes it meets, and the part's new codes
// before an unlisted one fill whatever room the log had left.
void MergeUnlistedKanjiCounts(int direction, const UnlistedKanjiCount* counts, size_t n);

}  // namespace zq
