// The diskette commands iList, iDelete, iEdit, iFormat and iDiskCopy. No
// diskette stands behind them: they check their options and operands exactly,
// report every error, and otherwise succeed without touching anything, so that
// command lists written for diskette work still run.
#pragma once
#include <cstdint>
#include <string>

namespace zq {

inline constexpr size_t kHostNameLength = 17;

// The operand of a diskette command: drive 0 = none, 1-16 = 'A'-'P',
// 17-20 = '0'-'3'; the name upper-cased and blank-padded.
struct HostFileSpec {
  uint8_t drive = 0;
  char name[kHostNameLength];
};

// Clears a host file name: no drive, the name `preset` blank-padded ("" or "*").
void ClearHostFileSpec(HostFileSpec& hostSpec, const char* preset);

// Reads one operand at ParseCursor of `text` (leading blanks skipped) and
// leaves the cursor on the character that ended it. 0, or EINVAL for a
// syntax error (the code the commands pass on to SetHxError).
int ParseHostFileSpec(const char* text, HostFileSpec& hostSpec);

// What the last diskette command read, kept so that its settings can be
// seen (they have no effect). Codes are the option tables' two characters.
struct DisketteSettings {
  // iList
  bool listLong = true;
  bool listPause = false;
  long pauseLines = 0;  // the optional number after /Pause (0: none given)
  // iDelete
  bool deleteQuery = false;
  // iEdit
  std::string editCode;  // "A ", "J8", "J ", "AS", "EK", "ES", "E "
  // iFormat
  std::string formatType;   // "G ", "T ", "M ", "? "
  std::string formatMedia;  // sector size A-D (128-1024, 0 none) + kind 1-4 (1S 2S 2D 2HD), "? "
  bool volumeSet = true;
  std::string volumeId;     // upper-cased, at most 6, or "?"
  bool ownerSet = false;
  std::string owner;        // upper-cased, '_' as blank, at most 14, or "?"
  char surely = '?';        // 'Y', 'N' or '?'
  // iDiskCopy
  bool copyPause = true;
  char copyFormat = 'N';    // 'N' no, 'Y' yes, '?' ask
  std::string copyType;     // "I ", "12", "14"
  bool copyAll = false;     // /ALL rather than /MIN
  // The operands.
  HostFileSpec first{};
  HostFileSpec second{};
};
extern DisketteSettings Diskette;

}  // namespace zq
