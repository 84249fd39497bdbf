// The system's command table (the rows of every command and their handlers).
#pragma once
#include "command/dispatch.h"

namespace zq {

// The top-level table of the system's commands (built once, on first use).
const CommandEntry* TopCommandTable();

// Installs it as the table the dispatcher searches (start-up does this).
void InstallSystemCommandTable();

}  // namespace zq
