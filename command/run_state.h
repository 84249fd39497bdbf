// Process-wide state of the command processor: the command text with its one
// shared cursor, the state of the current run, and the few values set at
// start-up. Plain structs, so that a test can reset them.
#pragma once
#include <atomic>
#include <cstddef>
#include <string>

namespace zq {

// The command list of the current run: TAB between fields, ';' between
// commands, NUL-terminated, at most 65,535 characters.
inline constexpr size_t kCommandBufferSize = 65536;
extern char CommandBuffer[kCommandBufferSize];

// The one shared index into the text being parsed. The dispatcher, the option
// parser, the number reader and every handler read at it and advance it.
extern size_t ParseCursor;

// The text ParseCursor currently indexes: CommandBuffer, or a handler's fixed
// default option string while ParseOptions reads it.
extern const char* ParseText;

enum RunFlag : int {
  kRunStringMode = 4,  // command text given as a string (GUI, documents)
  kRunQuiet = 8,       // internal run: no window, no waiting, reports as boxes
};

inline constexpr size_t kRunTitleMax = 64;
inline constexpr size_t kCodeTableFileMax = 254;

struct RunState {
  int runFlags = 0;
  std::atomic<bool> cancelFlag{false};
  int runResult = 0;
  bool showWindow = true;
  bool closeState = false;      // survives runs: true = close the window automatically
  bool diskPrompts = false;
  bool inform = false;
  int afterWait = 0;            // seconds
  std::string runCodeTableFile; // CP932
  std::string runTitle = "HALVEX+";  // survives runs
  bool optionPhase = false;
  bool windowOpen = false;
  bool busy = false;
  bool done = false;
  bool automation = false;      // the process serves automation clients
  // The first output path a conversion of this run wrote (Windows form); the
  // executor empties it when a run starts, the file viewer reads it.
  std::string firstOutputFile;
};
extern RunState CurrentRun;

// The run has a progress window: the user asked for one and the run is not
// an internal quiet one. (The window may not be open yet, or any more.)
inline bool RunHasWindow(const RunState& run = CurrentRun) {
  return run.showWindow && !(run.runFlags & kRunQuiet);
}
// The run's progress window is open now: log and status lines go to it.
inline bool ProgressWindowOpen(const RunState& run = CurrentRun) { return RunHasWindow(run) && run.windowOpen; }

// Values set at start-up and by the code table commands.
struct ProcessState {
  std::string currentCodeTableName;  // CP932
  // How a conversion of a large input is spread (the front-end switches,
  // convert/split_conversion.h): jobs 0 = as many as the machine has cores
  // when the input is large enough to gain, 1 = one process, N = N at most;
  // partIndex/partCount (from 1) convert only that part of each input;
  // joinParts puts the parts of an earlier split run together.
  int jobs = 0;
  int partIndex = 0;
  int partCount = 0;
  int joinParts = 0;
};
extern ProcessState Process;

}  // namespace zq
