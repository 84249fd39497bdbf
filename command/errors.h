// The error state of the process and the one road every failure is reported by.
#pragma once
#include <string>
#include <string_view>

#include "command/messages.h"

namespace zq {

// Error codes; the values are part of the automation interface.
enum HxErrorCode : int {
  kHxGeneral = 9001,       // syntax, option, parameter or general error
  kHxCancelled = 9003,     // cancelled by the user
  kHxNoMemory = 9004,      // memory exhausted building an automation argument list
  kHxBufferFull = 9006,    // parameter or map buffer full
  kHxWarning = 9008,       // a warning, or an unconverted-kanji log failure
  kHxWinOpen = 9024,       // Windows file cannot be opened
  kHxWinClose = 9025,      // Windows file cannot be closed
  kHxWinRead = 9026,       // Windows file read error
  kHxWinWrite = 9027,      // Windows file write error
  kHxCreate = 9028,        // file cannot be created
  kHxHostOpen = 9029,      // host file cannot be opened
  kHxHostClose = 9030,     // host file cannot be closed
  kHxOtherCreate = 9033,   // cannot create (other files)
  kHxOtherOpen = 9034,     // cannot open (other files: tables, parameter files)
  kHxOtherClose = 9035,    // cannot close (other files)
  kHxOtherRead = 9036,     // read error (other files)
  kHxOtherWrite = 9037,    // write failed (other files)
  kHxBadContent = 9038,    // content of a file or option is wrong
  kHxKktMismatch = 9039,   // KKT file does not match the kanji system
};

inline constexpr size_t kReportLineMax = 259;

struct ErrorState {
  int lastHxErrorCode = 0;
  int lastWinError = 0;      // errno saved with the first error that had one
  std::string lastMessage;   // CP932, at most 259 bytes
  // Reports made so far, so that a caller can tell whether a step that
  // failed has said why (a string-mode run may fail without a word).
  unsigned long reportCount = 0;
};
extern ErrorState Errors;

// Stores `code` unless a code other than 9008 is stored; stores `winError`
// (an errno value) if nonzero and none is stored yet. Returns `code`.
int SetHxError(int code, int winError);
void ClearHxError();
// Records 9003 unconditionally.
void SetCancelled();

// One failure, the way every failure is reported: SetHxError(code, osError),
// then ReportError(message, fragment). Returns -1, the failure result.
int ReportFailure(int code, int osError, Msg message, const char* fragment = nullptr);
// The same with a file path as the fragment (ReportPathError).
int ReportPathFailure(int code, int osError, Msg message, std::string_view path);

// While one is alive, the reports of its thread are neither shown, logged,
// remembered nor counted: the last report's line (CP932) is kept in `line`
// for a screen that shows it its own way. At its end the error state is
// what it was at its start, so a quiet look-up leaves no trace.
class ReportCapture {
 public:
  ReportCapture();
  ~ReportCapture();
  ReportCapture(const ReportCapture&) = delete;
  ReportCapture& operator=(const ReportCapture&) = delete;
  std::string line;
  unsigned long count = 0;

 private:
  ErrorState saved_;
  ReportCapture* outer_;
};

// Builds, shows, remembers and logs one report. `fragment` points into the
// text at the point of the error (nullptr: none); its first field is taken.
// Returns 0, or -1 when the log file cannot be opened.
int ReportError(Msg message, const char* fragment);
int ReportError(std::string_view messageCp932, const char* fragment);
// The same with a file path as the fragment: the whole path is shown, since
// the '/' of an OS path would end an ordinary fragment.
int ReportPathError(Msg message, std::string_view path);

// The same for map compiler errors, logged to "HX.ERR"; `index` selects the
// map error message (any index above 77 reports entry 0).
int ReportMapError(int index, const char* text);

// The map compiler's message table (78 entries, CP932), kept with the compiler.
const std::string& MapErrorText(int index);

// Appends one time-stamped line to a log file of the install directory
// ("ZQ.ERR", "HX.ERR"). Returns false when the file cannot be opened.
bool AppendLogLine(const char* logName, std::string_view line);

}  // namespace zq
