// zq: the conversion system's program. Runs its arguments as a command list,
// runs a script document, or serves automation clients; see app/startup.h.
#include "app/startup.h"
#include "app/terminal_view.h"

int main(int argc, char** argv) {
  zq::TerminalView view;
  view.Install();
  return zq::RunProgram(argc, argv);
}
