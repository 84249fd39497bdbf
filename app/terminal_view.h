// The terminal view of batch and document runs: the progress window's log,
// error lines and summaries as UTF-8 lines on stderr, the status line as a
// progress bar drawn in place (on a terminal), questions asked on the
// terminal or answered with their first button, and Ctrl-C as the cancel
// button of the run.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "command/frontend.h"

namespace zq {

class TerminalView : public Frontend {
 public:
  // `inFd` answers questions, `outFd` shows everything. `interactive`: ask
  // questions there (stdin and stderr are terminals); `statusInPlace`: redraw
  // the status line in place (stderr is a terminal).
  TerminalView(int inFd, int outFd, bool interactive, bool statusInPlace);
  // The view of the process: stdin and stderr, the modes taken from isatty.
  TerminalView();

  // Makes this view the process front end and Ctrl-C the run's cancel button:
  // the first press cancels the run, a second ends the process at once. A
  // press outside a run (or in a quiet run) ends the process as usual.
  void Install();

  void OpenProgress(std::string_view title) override;
  void Progress(int message, std::string_view text, std::string_view second) override;
  void CloseProgress() override;
  int MessageBox(int kind, std::string_view text, std::string_view caption,
                 unsigned style) override;
  int DialogBox(int kind, std::string_view text, std::string_view caption, unsigned style,
                int dialogTemplate) override;

  struct Button {
    int id;
    std::string label;  // UTF-8
    char key;           // the letter that picks it
  };

 private:
  void WriteLine(std::string_view cp932);
  void ShowStatus(std::string_view cp932);
  void ClearStatus();
  int Ask(std::string_view text, const std::vector<Button>& buttons);
  int ReadAnswer(const std::vector<Button>& buttons);

  int inFd_;
  int outFd_;
  bool interactive_;
  bool statusInPlace_;
  bool statusShown_ = false;     // a status line stands on the terminal without its line end
  std::string lastStatus_;       // the last status printed as a line (not in place)
};

// The status line as drawn on a terminal: "%s%d%%" texts get a bar. UTF-8 in
// and out; exposed for the tests.
std::string StatusBar(std::string_view utf8);

}  // namespace zq
