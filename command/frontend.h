// The one interface through which the core shows anything to a person: the
// progress window's messages, message boxes and the query dialog. The terminal
// view, the automation server and the GUI each implement it; the core never
// prints and never includes a GUI header.
#pragma once
#include <string_view>

namespace zq {

// Messages to the progress window (values of the original window messages).
enum ProgressMessage : int {
  kPmSummary = 11024,     // first, second: code table summary lines
  kPmStepBusy = 11025,    // text: log line; cancel button disabled (critical step)
  kPmStepDone = 11026,    // text: log line; cancel button enabled again
  kPmErrorLine = 11027,   // text: a reported error
  kPmLogLines = 11028,    // text with '\n': each line logged as " " + line
  kPmLogLine = 11029,     // text: one log line
  kPmStatus = 11030,      // text: status line
  kPmRunEnd = 11031,      // end of run (a cancel was already logged as kPmLogLine "処理を中止しました．")
  kPmStatus2 = 11032,     // text: status line
  kPmStatus3 = 11033,     // text: status line
};

// Message box styles and results (the values of the Windows originals, which
// automation clients see in the box events).
enum BoxStyle : unsigned {
  kMbOk = 0x0,
  kMbOkCancel = 0x1,
  kMbYesNoCancel = 0x3,
  kMbYesNo = 0x4,
  kMbIconError = 0x10,
  kMbIconQuestion = 0x20,
  kMbIconWarning = 0x30,
  kMbIconInformation = 0x40,
};
enum BoxResult : int { kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7 };

class Frontend {
 public:
  virtual ~Frontend() = default;

  // The progress window of a run: opened by the executor when the run shows one.
  virtual void OpenProgress(std::string_view title) {}
  // One progress message; texts are CP932. `second` is used by kPmSummary only.
  virtual void Progress(int message, std::string_view text, std::string_view second) {}
  // The run is over and its close state asks the user to close the window:
  // returns once the user has closed it. A view that has nothing to wait for
  // (the terminal) returns at once; CloseProgress follows in every case.
  virtual void WaitForClose() {}
  // The window is closed (automatically, or by the user for a first run).
  virtual void CloseProgress() {}

  // A message box; returns the button pressed (BoxResult). Texts are CP932.
  virtual int MessageBox(int kind, std::string_view text, std::string_view caption,
                         unsigned style) = 0;
  // A dialog from a template (the conversion query dialog); returns its end code.
  virtual int DialogBox(int kind, std::string_view text, std::string_view caption,
                        unsigned style, int dialogTemplate) = 0;

  // Progress of a conversion in percent (automation event 3).
  virtual void Percent(int percent) {}
};

// A front end that shows nothing and takes the first button of every question.
class SilentFrontend : public Frontend {
 public:
  int MessageBox(int, std::string_view, std::string_view, unsigned style) override;
  int DialogBox(int, std::string_view, std::string_view, unsigned, int) override;
};

// The front end in force for the process (a SilentFrontend until one is set).
Frontend& CurrentFrontend();
void SetFrontend(Frontend* frontend);

// Message-box and dialog-box gateways: every box of the system goes through these.
int AppMessageBox(int kind, std::string_view text, std::string_view caption, unsigned style);
int AppDialogBox(int kind, std::string_view text, std::string_view caption, unsigned style,
                 int dialogTemplate);
// Progress of a conversion for automation clients; nothing happens outside automation.
void ReportPercent(int percent);

}  // namespace zq
