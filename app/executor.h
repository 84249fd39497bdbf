// The one entry through which a command list runs, whatever its source: the
// common options, the code tables, the disk prompts, the dispatch and the end
// of the run with its progress window (the Frontend), and the exit status.
#pragma once
#include "command/options.h"

namespace zq {

// Return codes of ExecuteCommands.
enum ExecuteCode : int {
  kExecRan = 0,             // the list ran; its outcome is in CurrentRun.runResult
  kExecBuildFailed = 1,     // the command text could not be built
  kExecBadOption = 2,       // a common option is wrong
  kExecCodeTableFailed = 3, // the code table file could not be loaded
  kExecStartCancelled = 4,  // Cancel at the start prompt
};

// Runs one command list. `runFlags` is a combination of kRunStringMode and
// kRunQuiet. String mode runs `text` (CP932, at most 65,535 bytes); argument
// mode builds the list from argv[1] onward (CP932 words, argv[0] the program).
int ExecuteCommands(int runFlags, const char* text, int argc, const char* const* argv);

// The exit status of a run: 255 for a negative command result, the command
// result when positive (255 at most, so that no failure reads as success),
// else the executor's code.
int ExitStatus(int executeCode, int runResult);
// The same for the last ExecuteCommands of the process.
int ExitStatus();

// The common options read at the head of every command list.
extern const OptionEntry CommonOptions[];

// True from the start of ExecuteCommands to its return (also during the
// final wait). Async-signal-safe.
bool RunActive();

// The cancel button of a front end (the terminal's Ctrl-C, the GUI's button,
// the automation cancel object): sets CancelFlag and marks the run busy.
// Ignored (false) while the run is busy (a critical step, or a cancel already
// under way), when it is over, and when no run is active. The error code 9003
// is recorded by the running thread when it sees the flag. Async-signal-safe.
bool RequestCancel();

}  // namespace zq
