// zq: the conversion system's program. Runs its arguments as a command list,
// runs a script document, or serves automation clients; see app/startup.h.
#include "app/startup.h"
#include "app/terminal_view.h"
#ifdef ZQ_WITH_AUTOMATION
#include "app/automation/automation_server.h"
#endif

int main(int argc, char** argv) {
  zq::TerminalView view;
  view.Install();
#ifdef ZQ_WITH_AUTOMATION
  zq::SetAutomationEntry(zq::RunAutomationServer);
#endif
  return zq::RunProgram(argc, argv);
}
