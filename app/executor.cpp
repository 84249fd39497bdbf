#include "app/executor.h"

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <string_view>

#include "codes/code_tables.h"
#include "command/arguments.h"
#include "command/dispatch.h"
#include "command/errors.h"
#include "command/frontend.h"
#include "command/handlers.h"
#include "command/run_state.h"
#include "convert/driver.h"

namespace zq {

const OptionEntry CommonOptions[] = {
    {"Code", "C "},          {"DiskChange", "DC"},   {"NoDiskChange", "ND"},
    {"Title", "T+"},         {"NoTitle", "T-"},      {"Inform", "I+"},
    {"NoInform", "I-"},      {"X", "XI"},            {"NoWindowClose", "W+"},
    {"WindowClose", "W-"},   {"NoWindowDisplay", "D+"}, {"WindowDisplay", "D-"},
    {"AfterWait", "AW"},     {"", ""},
};

namespace {

std::atomic<bool> gRunActive{false};
int gLastExecuteCode = 0;

constexpr long kPollMilliseconds = 50;

// Marks the run active for the lifetime of one ExecuteCommands call.
class ActiveRun {
 public:
  ActiveRun() : outer_(gRunActive.exchange(true)) {}
  ~ActiveRun() { gRunActive = outer_; }
  ActiveRun(const ActiveRun&) = delete;
  ActiveRun& operator=(const ActiveRun&) = delete;

 private:
  bool outer_;
};

// A parameter that must be present: the end of the text or a '/' where it
// should stand means it is missing.
bool ParameterMissing(const char* text) {
  char c = text[ParseCursor];
  return c == '\0' || c == '/';
}

int CommonOptionCallback(const char* text, const char* code) {
  RunState& run = CurrentRun;
  const size_t at = ParseCursor;
  const std::string_view c(code, 2);
  std::string value;
  if (c == "C ") {
    if (!ReadTextParameter(text, kCodeTableFileMax, &value)) return ReportOptionError(text, at);
    run.runCodeTableFile = value;
  } else if (c == "DC" || c == "ND") {
    // Nothing but another option or the end may follow these two.
    if (!ParameterMissing(text)) return ReportOptionError(text, at);
    run.diskPrompts = (c == "DC");
  } else if (c == "T+") {
    if (!ReadTextParameter(text, kRunTitleMax, &value)) return ReportOptionError(text, at);
    run.runTitle = value;
  } else if (c == "T-") {
    // Accepted; the title stays as it is.
  } else if (c == "I+" || c == "I-") {
    run.inform = (c == "I+");
  } else if (c == "XI") {
    // No diskette driver is bound, so its option has nobody to go to: the
    // parameter must be there and is passed over, so that it is not taken
    // for the first command.
    if (!ReadTextParameter(text, kCommandBufferSize, &value)) return ReportOptionError(text, at);
  } else if (c == "W+" || c == "W-") {
    run.closeState = (c == "W-");
  } else if (c == "D+" || c == "D-") {
    run.showWindow = (c == "D-");
  } else if (c == "AW") {
    if (ParameterMissing(text)) return ReportOptionError(text, at);
    long seconds = ReadNumber(text, -1);
    if (seconds < 0) return ReportOptionError(text, at);
    run.afterWait = static_cast<int>(seconds);
  } else {
    return ReportOptionError(text, at);
  }
  if (!run.showWindow) run.closeState = true;
  return 0;
}

// The end of a run: the cancel is recorded, the window learns that the run is
// over and is closed, at once or once the user has closed it.
void FinishRun() {
  RunState& run = CurrentRun;
  if (run.cancelFlag) SetCancelled();
  run.done = true;
  run.busy = false;
  if (!ProgressWindowOpen(run)) return;
  Frontend& frontend = CurrentFrontend();
  if (run.cancelFlag) frontend.Progress(kPmLogLine, MsgText(Msg::Cancelled), {});
  frontend.Progress(kPmRunEnd, {}, {});
  if (!run.closeState) frontend.WaitForClose();
  frontend.CloseProgress();
  run.windowOpen = false;
  run.closeState = true;
}

// After-wait: sleeps in short steps so that a cancel ends the wait.
void AfterWait() {
  RunState& run = CurrentRun;
  long remaining = static_cast<long>(run.afterWait) * 1000;
  while (remaining > 0 && !run.cancelFlag) {
    long step = std::min(remaining, kPollMilliseconds);
    timespec ts{0, step * 1000000L};
    nanosleep(&ts, nullptr);
    remaining -= step;
  }
  if (remaining > 0 && run.cancelFlag) {
    SetCancelled();
    if (RunHasWindow(run)) CurrentFrontend().Progress(kPmLogLine, MsgText(Msg::Cancelled), {});
  }
}

void ResetRun(int runFlags) {
  RunState& run = CurrentRun;
  run.done = false;
  run.windowOpen = false;
  run.cancelFlag = false;
  run.runFlags = runFlags;
  run.runResult = 0;
  run.optionPhase = true;
  run.showWindow = true;
  run.runCodeTableFile = Process.currentCodeTableName;
  run.diskPrompts = false;
  run.inform = false;
  run.afterWait = 0;
  run.busy = false;
  CurrentRun.firstOutputFile.clear();
  std::memset(CommandBuffer, 0, kCommandBufferSize);
  ParseText = CommandBuffer;
  ParseCursor = 0;
}

int Execute(int runFlags, const char* text, int argc, const char* const* argv) {
  RunState& run = CurrentRun;
  ResetRun(runFlags);

  if (runFlags & kRunStringMode) {
    size_t length = text != nullptr ? std::strlen(text) : 0;
    if (length >= kCommandBufferSize) {
      // Callers are to build short lines; a longer one is refused whole
      // rather than cut somewhere inside a command.
      ReportFailure(kHxBufferFull, 0, Msg::ParameterBufferFull);
      return kExecBuildFailed;
    }
    if (length > 0) std::memcpy(CommandBuffer, text, length);
  } else if (BuildFromArguments(argc, argv) != 0) {
    return kExecBuildFailed;
  }

  ParseText = CommandBuffer;
  ParseCursor = 0;
  if (ParseOptions(CommandBuffer, CommonOptionCallback, CommonOptions) != 0) return kExecBadOption;
  run.optionPhase = false;

  if (RunHasWindow(run)) {
    CurrentFrontend().OpenProgress(run.runTitle);
    run.windowOpen = true;
  }

  if (!(runFlags & kRunStringMode)) {
    const size_t commandStart = ParseCursor;
    const std::string name = run.runCodeTableFile;
    ParseText = name.c_str();
    ParseCursor = 0;
    int loaded = CmdCLoad(name.c_str());
    ParseText = CommandBuffer;
    ParseCursor = commandStart;
    if (loaded != 0) {
      FinishRun();
      return kExecCodeTableFailed;
    }
  } else if (!(runFlags & kRunQuiet)) {
    ApplyCodeTables();
  }

  if (run.diskPrompts &&
      AppMessageBox(1, MsgText(Msg::StartPrompt), run.runTitle, kMbOkCancel | kMbIconInformation) !=
          kIdOk) {
    FinishRun();
    return kExecStartCancelled;
  }

  if (CommandBuffer[ParseCursor] != '\0') run.runResult = DispatchCommands(CommandBuffer);

  if (run.diskPrompts)
    AppMessageBox(1, MsgText(Msg::EndPrompt), run.runTitle, kMbOk | kMbIconInformation);

  FinishRun();
  AfterWait();
  return kExecRan;
}

}  // namespace

int ExecuteCommands(int runFlags, const char* text, int argc, const char* const* argv) {
  ActiveRun active;
  gLastExecuteCode = Execute(runFlags, text, argc, argv);
  return gLastExecuteCode;
}

int ExitStatus(int executeCode, int runResult) {
  if (runResult < 0) return 255;
  if (runResult > 0) return std::min(runResult, 255);
  return executeCode;
}

int ExitStatus() { return ExitStatus(gLastExecuteCode, CurrentRun.runResult); }

bool RunActive() { return gRunActive.load(); }

bool RequestCancel() {
  RunState& run = CurrentRun;
  if (!gRunActive.load() || run.busy || run.cancelFlag.load()) return false;
  run.busy = true;
  run.cancelFlag = true;
  return true;
}

}  // namespace zq
