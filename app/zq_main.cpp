// zq: the conversion system's program. Runs its arguments as a command list,
// runs a script document, or serves automation clients; see app/startup.h.
//
// The automation server needs Qt; batch runs must not pay for loading it. So
// the same main is built twice: `zq` without the server, which hands an
// automation switch on to `zq-automation` beside it (same arguments, same
// process), and `zq-automation` with the server built in.
#include <signal.h>

#include "app/startup.h"
#include "app/terminal_view.h"
#ifdef ZQ_WITH_AUTOMATION
#include "app/automation/automation_server.h"
#else
#include <limits.h>
#include <unistd.h>

#include <string>
#endif

namespace {

#ifndef ZQ_WITH_AUTOMATION
// Replaces this process by zq-automation from the folder of this program.
// Returns only when that program cannot be started.
int ExecAutomationProgram(int argc, char** argv) {
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return -1;
  std::string path(self, static_cast<size_t>(n));
  path.resize(path.rfind('/') + 1);
  path += "zq-automation";
  execv(path.c_str(), argv);
  return -1;
}
#endif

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
  return zq::RunProgram(argc, argv);
}
