#include "command/errors.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "command/frontend.h"
#include "command/run_state.h"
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
    size_t width = IsCp932Lead(static_cast<unsigned char>(line[i])) && i + 1 < line.size() ? 2 : 1;
    if (i + width > kReportLineMax) break;
    i += width;
  }
  line.resize(i);
}

// Shows a finished report line where the run shows reports.
void ShowReport(const std::string& line) {
  if (!CurrentRun.showWindow) return;
  if (CurrentRun.optionPhase || (CurrentRun.runFlags & kRunQuiet) || !CurrentRun.windowOpen) {
    AppMessageBox(1, line, CurrentRun.runTitle, kMbOk | kMbIconWarning);
  } else {
    CurrentFrontend().Progress(kPmErrorLine, line, {});
  }
}

int Finish(std::string line, const char* logName) {
  CutReportLine(line);
  Errors.lastMessage = line;
  ++Errors.reportCount;
  ShowReport(line);
  return AppendLogLine(logName, line) ? 0 : -1;
}

}  // namespace

int SetHxError(int code, int winError) {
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

int ReportError(Msg message, const char* fragment) {
  if (message == Msg::BadOption && fragment != nullptr && *fragment == '\0') {
    // The option stood at the very end of the text: its parameter is missing.
    // Report the option as written, from its '/' to the end of the text.
    const char* text = ParseText;
    size_t end = std::strlen(text);
    size_t at = ParseCursor < end ? ParseCursor : end;
    size_t slash = at;
    while (slash > 0 && text[slash] != '/') --slash;
    std::string line = MsgText(Msg::MissingOptionParameter);
    line += kArrow;
    line.append(text + slash, end - slash);
    ParseCursor = end;
    return Finish(std::move(line), "ZQ.ERR");
  }
  return ReportError(MsgText(message), fragment);
}

int ReportError(std::string_view messageCp932, const char* fragment) {
  std::string line(messageCp932);
  if (fragment != nullptr && *fragment != '\0') {
    const char* p = fragment;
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
  std::string path = Cp932ToOs(Process.installDirectory) + logName;
  std::FILE* f = std::fopen(path.c_str(), "ab");
  if (f == nullptr) return false;
  std::string entry = LogTimeStamp();
  entry.append(line);
  entry += "\r\n";
  bool ok = std::fwrite(entry.data(), 1, entry.size(), f) == entry.size();
  ok = (std::fclose(f) == 0) && ok;
  return ok;
}

}  // namespace zq
