// The front end of the automation server: every box becomes the events
// MessageBoxOpening/Closed or DialogBoxOpening/Closed, conversions' progress
// becomes ProgressChanged. Runs on the run thread. With a display the run's
// progress window is shown too (not modal; /NoWindowDisplay shows none).
#pragma once
#include <QtCore/QVariantList>

#include "command/frontend.h"

namespace zq {

class AutomationFrontend : public Frontend {
 public:
  void OpenProgress(std::string_view title) override;
  void WaitForClose() override;
  void CloseProgress() override;
  void Progress(int message, std::string_view text, std::string_view second) override;
  int MessageBox(int kind, std::string_view text, std::string_view caption,
                 unsigned style) override;
  int DialogBox(int kind, std::string_view text, std::string_view caption, unsigned style,
                int dialogTemplate) override;
  void Percent(int percent) override;
};

// Sends an event as a signal of /HxCmd and calls it on every callback object,
// each call waited for. A question waits for its answer without time limit
// but stops waiting when the run is cancelled; other events wait a short
// time. Returns the last nonzero int32 a callback replied with (0: none).
int FireEvent(const char* name, const QVariantList& args, bool question);

// The answer of a box nobody answered: the first button (OK, Yes, "はい").
int FirstButton(unsigned style, int dialogTemplate);

// The answer of a question the run's cancel interrupted: Cancel, else No,
// else the first button.
int CancelButton(unsigned style, int dialogTemplate);

// Quit: the cancel button of the running Command. A cancel during a step
// that must not be interrupted is kept and made when the step is done.
void QuitRunningCommand();

}  // namespace zq
