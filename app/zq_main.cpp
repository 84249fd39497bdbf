// zq: the conversion system's program. Runs its arguments as a command list,
// runs a script document, or serves automation clients; see app/startup.h.
//
// The automation server needs Qt; batch runs must not pay for loading it. So
// the same main is built twice: `zq` without the server, which hands an
// automation switch on to `zq-automation` beside it (same arguments, same
// process), and `zq-automation` with the server built in. Both hand the
// interactive entry (no arguments, or a document with names left open) on
// to `zq-gui` when there is a display.
#include <signal.h>

#include <string>

#include "app/hand_over.h"
#include "app/startup.h"
#include "app/terminal_view.h"
#ifdef ZQ_WITH_AUTOMATION
#include "app/automation/automation_server.h"
#endif

namespace {

#ifndef ZQ_WITH_AUTOMATION
int ExecAutomationProgram(int, char** argv) { return zq::ExecSiblingProgram("zq-automation", argv); }
#endif

// The main window lives in zq-gui; without a display there is none to show.
int ExecGuiProgram(int, char** argv, const std::string&) {
  if (!zq::DisplayNamed()) return -1;
  return zq::ExecSiblingProgram("zq-gui", argv);
}

}  // namespace

#ifndef ZQ_VERSION
#error "ZQ_VERSION (the project version) is set by the build"
#endif

int main(int argc, char** argv) {
  if (int status = zq::ShowProgramInfo(argc, argv, ZQ_VERSION, 1); status >= 0) return status;
  // A write past the file size limit, or into a pipe nobody reads any more,
  // fails with EFBIG or EPIPE, which the conversion reports as a write error,
  // instead of killing the process without a word.
  signal(SIGXFSZ, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
  zq::TerminalView view;
  view.Install();
#ifdef ZQ_WITH_AUTOMATION
  zq::SetAutomationEntry(zq::RunAutomationServer);
#else
  zq::SetAutomationEntry(ExecAutomationProgram);
#endif
  zq::SetInteractiveEntry(ExecGuiProgram);
  return zq::RunProgram(argc, argv);
}
