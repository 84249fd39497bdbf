// The Qt front end of the core: the progress window, message boxes and the
// query dialog. Callable from the run thread: every call is handed to the
// GUI thread and waits there until it has been handled (OnMainThread), so
// that a question is answered and a text shown before the run goes on.
#pragma once
#include <QtCore/QPointer>

#include "command/frontend.h"
#include "gui/common/progress_window.h"

namespace zq {

class QtFrontend : public Frontend {
 public:
  void OpenProgress(std::string_view title) override;
  void Progress(int message, std::string_view text, std::string_view second) override;
  void WaitForClose() override;
  void CloseProgress() override;
  int MessageBox(int kind, std::string_view text, std::string_view caption,
                 unsigned style) override;
  int DialogBox(int kind, std::string_view text, std::string_view caption, unsigned style,
                int dialogTemplate) override;

  // Whether runs of command text (page runs, documents) get an
  // application-modal progress window (the main window's); the automation
  // server's windows are never modal.
  void SetModalRuns(bool modal) { modalRuns_ = modal; }

  // The progress window open now (GUI thread), else nullptr.
  ProgressWindow* Window() const { return window_; }

 private:
  QPointer<ProgressWindow> window_;
  bool modalRuns_ = true;
};

// The Qt front end of the process (one object; installed by SetFrontend).
QtFrontend& TheQtFrontend();

}  // namespace zq
