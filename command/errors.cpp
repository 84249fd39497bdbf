/*
 * Records failures and turns them into report lines. SetHxError keeps the first error code, though
 * a stored warning (9008) can still be replaced. Each report is the message text, an arrow and a
 * fragment, cut to kReportLineMax bytes. Finish then either hands the line to this thread's live
 * ReportCapture, or stores it in Errors, shows it and appends it with a time stamp to "ZQ.ERR" or
 * "HX.ERR". A ReportCapture saves the whole ErrorState and restores it when it is destroyed, so
 * nested captures unwind in reverse order.
 */
#include "command/errors.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "command/frontend.h"
#include "command/run_state.h"
#include "platform/drive_names.h"
#include "platform/encoding.h"
#include "platform/local_time.h"

namespace zq {

ErrorState Errors;

namespace {

constexpr char kArrow[] = " \x81\xA8  ";  // " →  " in CP932


// Cuts `line` to at most kReportLineMax bytes without splitting a double-byte character.
void CutReportLine(std::string& line) {
  if (line.size() <= kReportLineMax) return;
  size_t i = 0;
  while (i < line.size()) {
    // A lead byte that is the last byte counts as width 1. Example: if byte 258 is a lead byte,
    // width 2 gives 260 > 259, so the line is cut to 258 bytes.
    size_t width = IsCp932Lead(static_cast<unsigned char>(line[i])) && i + 1 < line.size() ? 2 : 1;
    if (i + width > kReportLineMax) break;
    i += width;
  }
  line.resize(i);
}

// Shows a finished report line where the run shows reports.
void ShowReport(const std::string& line) {
  if (!CurrentRun.showWindow) return;
  // A message box is used while options are being read, in a quiet run, or before the window is
  // open; otherwise the line goes to the progress window.
  if (CurrentRun.optionPhase || (CurrentRun.runFlags & kRunQuiet) || !CurrentRun.windowOpen) {
    AppMessageBox(1, line, CurrentRun.runTitle, kMbOk | kMbIconWarning);
  } else {
    CurrentFrontend().Progress(kPmErrorLine, line, {});
  }
}

// The capture of this thread's reports, when one is alive.
thread_local ReportCapture* gCapture = nullptr;

int Finish(std::string line, const char* logName) {
  CutReportLine(line);
  // A captured line is not remembered, counted, shown or logged, so capturing always returns 0.
  if (gCapture != nullptr) {
    gCapture->line = std::move(line);
    ++gCapture->count;
    return 0;
  }
  Errors.lastMessage = line;
  ++Errors.reportCount;
  ShowReport(line);
  // -1 only means the log append failed; the line has already been shown and remembered.
  return AppendLogLine(logName, line) ? 0 : -1;
}

}  // namespace

// The outer capture is saved here and put back by the destructor, so captures must end in the
// reverse order of their start.
ReportCapture::ReportCapture() : saved_(Errors), outer_(gCapture) { gCapture = this; }

ReportCapture::~ReportCapture() {
  gCapture = outer_;
  // This also undoes any SetHxError calls made while capturing.
  Errors = saved_;
}

int SetHxError(int code, int winError) {
  // Example: a stored 9008 is replaced by 9034, but a later 9001 leaves 9034 in place.
  if (Errors.lastHxErrorCode == 0 || Errors.lastHxErrorCode == kHxWarning)
    Errors.lastHxErrorCode = code;
  if (winError != 0 && Errors.lastWinError == 0) Errors.lastWinError = winError;
  return code;
}

void ClearHxError() {
  Errors.lastHxErrorCode = 0;
  Errors.lastWinError = 0;
}

void SetCancelled() { Errors.lastHxErrorCode = kHxCancelled; }

int ReportFailure(int code, int osError, Msg message, const char* fragment) {
  SetHxError(code, osError);
  ReportError(message, fragment);
  return -1;
}

int ReportPathFailure(int code, int osError, Msg message, std::string_view path) {
  SetHxError(code, osError);
  ReportPathError(message, path);
  return -1;
}

int ReportError(Msg message, const char* fragment) { return ReportError(MsgText(message), fragment); }

int ReportError(std::string_view messageCp932, const char* fragment) {
  std::string line(messageCp932);
  if (fragment != nullptr && *fragment != '\0') {
    const char* p = fragment;
    // The leading '/' is kept in the shown fragment: "/x;y" shows "/x".
    if (*p == '/') ++p;
    while (*p != '\0' && *p != '\t' && *p != ';' && *p != '/') ++p;
    // A fragment that is empty once cut (the text stood on a TAB or ';')
    // adds nothing: no arrow pointing at nothing.
    if (p != fragment) {
      line += kArrow;
      line.append(fragment, p - fragment);
    }
  }
  return Finish(std::move(line), "ZQ.ERR");
}

int ReportPathError(Msg message, std::string_view path) {
  std::string line = MsgText(message);
  if (!path.empty()) {
    line += kArrow;
    line.append(path);
  }
  return Finish(std::move(line), "ZQ.ERR");
}

int ReportMapError(int index, const char* text) {
  if (index < 0 || index > 77) index = 0;
  std::string line = MapErrorText(index);
  if (text != nullptr && *text != '\0') {
    std::string fragment;
    const char* p = text;
    if (index <= 5) {
      if (*p == '/') fragment += *p++;
      while (*p != '\0' && *p != '\t' && *p != ';' && *p != '/') fragment += *p++;
    } else {
      // Statement errors run to ';', '/', '}' or the end; the first TAB reads
      // as one space and a second TAB ends the fragment.
      bool tabSeen = false;
      // Example: "a\tb\tc;" gives the fragment "a b".
      while (*p != '\0' && *p != ';' && *p != '/' && *p != '}') {
        if (*p == '\t') {
          if (tabSeen) break;
          tabSeen = true;
          fragment += ' ';
          ++p;
          continue;
        }
        fragment += *p++;
      }
    }
    if (!fragment.empty()) {
      line += kArrow;
      line += fragment;
    }
  }
  return Finish(std::move(line), "HX.ERR");
}

bool AppendLogLine(const char* logName, std::string_view line) {
  std::string path = Cp932ToOs(InstallPath(logName));
  std::FILE* f = std::fopen(path.c_str(), "ab");
  if (f == nullptr) return false;
  std::string entry = LogTimeStamp();
  entry.append(line);
  entry += "\r\n";
  bool ok = std::fwrite(entry.data(), 1, entry.size(), f) == entry.size();
  // fclose runs even after a short write, so the file is always closed; both steps must succeed.
  ok = (std::fclose(f) == 0) && ok;
  return ok;
}

}  // namespace zq
