// Handing the program's arguments on to a sibling program: `zq` itself never
// loads Qt, so the automation server (`zq-automation`) and the main window
// (`zq-gui`) live in programs of their own beside it, and `zq` replaces
// itself by them with the same arguments.
#pragma once

namespace zq {

// True when DISPLAY or WAYLAND_DISPLAY names a display (set and not empty).
bool DisplayNamed();

// Replaces this process by `program` from the folder of the running
// executable, with the same arguments. Returns -1 only when that program
// cannot be started.
int ExecSiblingProgram(const char* program, char** argv);

}  // namespace zq
