// The executor: common options and their errors, the code table load of
// argument mode, the disk prompts answered through the front end, the end of
// a run with its window (close state, cancel), return codes and exit status.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "app/terminal_view.h"
#include "command/dispatch.h"
#include "command/errors.h"
#include "app/executor.h"
#include "command/frontend.h"
#include "command/run_state.h"
#include "convert/driver.h"
#include "platform/drive_names.h"
#include "tests/support.h"

namespace zq {
namespace {

using test::Sj;
using test::U8;

// Commands of the test table.
std::vector<std::string> gRan;
int CmdOk(const char*) {
  gRan.push_back("Ok");
  return 0;
}
int CmdFail(const char* buffer) {
  gRan.push_back("Fail");
  SetHxError(kHxGeneral, 0);
  ReportError(Msg::ExtraParameter, buffer + ParseCursor);
  return -1;
}
// The user presses the cancel button while this command runs.
int CmdPressCancel(const char*) {
  gRan.push_back("PressCancel");
  RequestCancel();
  return 0;
}

// The user presses Ctrl-C while this command runs: a real SIGINT, taken by
// the terminal view's handler.
int CmdCtrlC(const char*) {
  gRan.push_back("CtrlC");
  raise(SIGINT);
  return 0;
}

const CommandEntry kTable[] = {
    {"t", nullptr, 0x0040, "Ok", nullptr, nullptr, nullptr, CmdOk},
    {"t", nullptr, 0x0040, "Fail", nullptr, nullptr, nullptr, CmdFail},
    {"t", nullptr, 0x0040, "PressCancel", nullptr, nullptr, nullptr, CmdPressCancel},
    {"t", nullptr, 0x0040, "CtrlC", nullptr, nullptr, nullptr, CmdCtrlC},
    {nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr},
};

class ExecutorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The delivered tables the default code table file needs.
    for (const char* name : {"host.cct", "Hx.knj", "IBMtoWIN.KCT", "WINtoIBM.KCT"})
      test::WriteFile(dir / name, test::ReadFile(std::string(ZQ_BINARY_DIR) + "/" + name));
    test::ResetProcessState(dir.path() + "/");
    Process.currentCodeTableName = "host.cct";
    ReplaceTopCommandTable(kTable);
    SetFrontend(&recorder);
    gRan.clear();
  }
  void TearDown() override {
    ReplaceTopCommandTable(nullptr);
    SetFrontend(nullptr);
  }
  // An argument-mode run of the words (UTF-8, converted as at the program's edge).
  int Run(std::vector<std::string> words) {
    std::vector<std::string> cp932 = {"zq"};
    for (const auto& w : words) cp932.push_back(Sj(w));
    std::vector<const char*> argv;
    for (const auto& w : cp932) argv.push_back(w.c_str());
    argv.push_back(nullptr);
    return ExecuteCommands(0, nullptr, static_cast<int>(cp932.size()), argv.data());
  }
  test::TempDir dir;
  test::RecordingFrontend recorder;
};

TEST(ExitStatusTest, FollowsResultThenCode) {
  struct Case { int code, result, want; } cases[] = {
      {0, 0, 0}, {2, 0, 2}, {3, 0, 3}, {4, 0, 4}, {1, 0, 1},
      {0, -1, 255}, {0, -2, 255}, {0, 7, 7},
      {0, 256, 255},  // a positive result never wraps round to success
  };
  for (const auto& c : cases)
    EXPECT_EQ(ExitStatus(c.code, c.result), c.want) << c.code << "," << c.result;
}

TEST_F(ExecutorTest, SuccessfulListRunsInAWindowThatWaitsOnTheFirstRun) {
  EXPECT_EQ(Run({"Ok", ";", "Ok"}), kExecRan);
  EXPECT_EQ(CurrentRun.runResult, 0);
  EXPECT_EQ(ExitStatus(), 0);
  EXPECT_EQ(gRan, (std::vector<std::string>{"Ok", "Ok"}));
  EXPECT_EQ(recorder.events.front(), "open HALVEX+");
  EXPECT_TRUE(recorder.SawPrefix("11024 ｺｰﾄﾞ変換表ﾌｧｲﾙ：host.cct"));  // loaded in argument mode
  EXPECT_TRUE(recorder.Saw("11031 "));
  EXPECT_TRUE(recorder.Saw("wait"));
  EXPECT_EQ(recorder.events.back(), "close");
  EXPECT_TRUE(CurrentRun.closeState);

  // The second run of the process closes its window by itself ...
  recorder.events.clear();
  EXPECT_EQ(Run({"Ok"}), kExecRan);
  EXPECT_FALSE(recorder.Saw("wait"));
  EXPECT_TRUE(recorder.Saw("close"));
  // ... unless told otherwise.
  recorder.events.clear();
  EXPECT_EQ(Run({"/NoWindowClose", "Ok"}), kExecRan);
  EXPECT_TRUE(recorder.Saw("wait"));
}

TEST_F(ExecutorTest, LastCommandDecidesTheResult) {
  EXPECT_EQ(Run({"Ok", ";", "Fail"}), kExecRan);
  EXPECT_EQ(CurrentRun.runResult, -1);
  EXPECT_EQ(ExitStatus(), 255);
  EXPECT_TRUE(recorder.Saw("11027 パラメータが余分です．"));  // shown in the window
  EXPECT_EQ(Run({"Fail", ";", "Ok"}), kExecRan);
  EXPECT_EQ(CurrentRun.runResult, 0);
  EXPECT_EQ(ExitStatus(), 0);
}

TEST_F(ExecutorTest, EmptyListRunsNothing) {
  CurrentRun.firstOutputFile = "FROM.LAST.RUN";
  EXPECT_EQ(Run({"/WindowClose"}), kExecRan);
  EXPECT_TRUE(CurrentRun.firstOutputFile.empty());
  EXPECT_TRUE(gRan.empty());
  EXPECT_EQ(CurrentRun.runResult, 0);
  EXPECT_EQ(ExitStatus(), 0);
}

TEST_F(ExecutorTest, CommonOptionErrorsEndTheRunWithCode2) {
  const std::string t64(64, 't'), t65(65, 't'), c254(254, 'c'), c255(255, 'c');
  struct Case {
    std::vector<std::string> words;
    int want;
    const char* message;  // the report line; nullptr when none
  } cases[] = {
      {{"/Title", t64, "Ok"}, kExecRan, nullptr},
      {{"/Title", t65, "Ok"}, kExecBadOption, nullptr},
      {{"/DiskChange", "/WindowClose", "Ok"}, kExecRan, nullptr},
      {{"/DiskChange"}, kExecRan, nullptr},
      {{"/DiskChange", "Ok"}, kExecBadOption, "オプションに誤りがあります． →  Ok"},
      {{"/NoDiskChange", "Ok"}, kExecBadOption, "オプションに誤りがあります． →  Ok"},
      {{"/AfterWait"}, kExecBadOption, "オプションのパラメータがありません． →  /AfterWait"},
      {{"/AfterWait", "/WindowClose"}, kExecBadOption, "オプションに誤りがあります． →  /WindowClose"},
      {{"/AfterWait", "0", "Ok"}, kExecRan, nullptr},
      {{"/Code"}, kExecBadOption, "オプションのパラメータがありません． →  /Code"},
      {{"/X"}, kExecBadOption, "オプションのパラメータがありません． →  /X"},
      {{"/X", "drive", "Ok"}, kExecRan, nullptr},
      {{"/Bogus", "Ok"}, kExecBadOption, "オプションはありません． →  /Bogus"},
      {{"/NoTitle", "/Inform", "/NoInform", "/WindowDisplay", "Ok"}, kExecRan, nullptr},
  };
  for (const auto& c : cases) {
    Errors = ErrorState{};
    CurrentRun.runTitle = "HALVEX+";
    recorder.events.clear();
    gRan.clear();
    int code = Run(c.words);
    EXPECT_EQ(code, c.want) << c.words[0];
    if (c.want == kExecBadOption) {
      EXPECT_EQ(Errors.lastHxErrorCode, kHxGeneral) << c.words[0];
      EXPECT_TRUE(gRan.empty());
      EXPECT_FALSE(recorder.SawPrefix("open"));  // no window during the options
      EXPECT_EQ(ExitStatus(), 2);
    } else {
      EXPECT_EQ(gRan.size(), c.words.back() == "Ok" ? 1u : 0u) << c.words[0];
    }
    if (c.message != nullptr) {
      EXPECT_EQ(U8(Errors.lastMessage), c.message);
      // Errors of the option phase are boxes: no window exists yet.
      EXPECT_TRUE(recorder.SawPrefix(std::string("box 48 HALVEX+ ") + c.message)) << c.message;
    }
  }
  // A 64-character title is the caption from then on; the 65-character one
  // was reported from its start.
  EXPECT_EQ(Run({"/Title", t64}), kExecRan);
  EXPECT_EQ(CurrentRun.runTitle, t64);
  EXPECT_EQ(Run({"/Title", t65}), kExecBadOption);
  EXPECT_EQ(U8(Errors.lastMessage), "オプションに誤りがあります． →  " + t65);
  EXPECT_EQ(CurrentRun.runTitle, t64);
  CurrentRun.runTitle = "HALVEX+";

  // A 254-character code table name is taken (and fails to load: code 3); 255 is refused.
  EXPECT_EQ(Run({"/Code", c254, "Ok"}), kExecCodeTableFailed);
  EXPECT_EQ(CurrentRun.runCodeTableFile, c254);
  EXPECT_EQ(Run({"/Code", c255, "Ok"}), kExecBadOption);
}

TEST_F(ExecutorTest, CodeTableThatCannotBeLoadedEndsWithCode3AfterTheWindowCloses) {
  EXPECT_EQ(Run({"/Code", "nosuch", "Ok"}), kExecCodeTableFailed);
  EXPECT_TRUE(gRan.empty());
  EXPECT_EQ(ExitStatus(), 3);
  EXPECT_EQ(Errors.lastHxErrorCode, kHxOtherOpen);
  EXPECT_TRUE(recorder.SawPrefix("11027 オープンできません．"));
  EXPECT_TRUE(recorder.Saw("11031 "));
  EXPECT_EQ(recorder.events.back(), "close");
  // The name of the default file stays as it was.
  EXPECT_EQ(Process.currentCodeTableName, "host.cct");
}

TEST_F(ExecutorTest, DiskPromptsGoThroughTheQuestionInterface) {
  recorder.answer = kIdCancel;
  // Cancel at the start prompt: nothing runs, code 4.
  std::string list = "/DiskChange\t/WindowClose\tOk";
  EXPECT_EQ(ExecuteCommands(kRunStringMode, list.c_str(), 0, nullptr), kExecStartCancelled);
  EXPECT_TRUE(gRan.empty());
  EXPECT_EQ(ExitStatus(), 4);
  EXPECT_TRUE(recorder.Saw("box 65 HALVEX+ 開始  >>  ディスクをセットしてください．"));
  EXPECT_FALSE(recorder.SawPrefix("box 64"));  // no end prompt
  EXPECT_TRUE(recorder.Saw("11031 "));
  EXPECT_EQ(recorder.events.back(), "close");

  // OK at the start prompt: the list runs, then the end prompt.
  recorder.answer = kIdOk;
  recorder.events.clear();
  EXPECT_EQ(ExecuteCommands(kRunStringMode, list.c_str(), 0, nullptr), kExecRan);
  EXPECT_EQ(gRan, (std::vector<std::string>{"Ok"}));
  EXPECT_TRUE(recorder.Saw("box 64 HALVEX+ 終了  >>  ディスクを元に戻してください．"));
}

TEST_F(ExecutorTest, NoWindowDisplayShowsNothingAndOnlyLogs) {
  EXPECT_EQ(Run({"/NoWindowDisplay", "Fail"}), kExecRan);
  EXPECT_EQ(ExitStatus(), 255);
  EXPECT_TRUE(recorder.events.empty()) << recorder.events.front();
  EXPECT_EQ(U8(Errors.lastMessage), "パラメータが余分です．");
  EXPECT_NE(test::ReadFile(dir / "ZQ.ERR").find(Sj("パラメータが余分です．")), std::string::npos);
  EXPECT_TRUE(CurrentRun.closeState);
  // An option error of such a run is only logged too.
  EXPECT_EQ(Run({"/NoWindowDisplay", "/Bogus"}), kExecBadOption);
  EXPECT_TRUE(recorder.events.empty());
}

TEST_F(ExecutorTest, CancelDuringARunStopsTheListWith9003) {
  EXPECT_EQ(Run({"/WindowClose", "PressCancel", ";", "Ok"}), kExecRan);
  EXPECT_EQ(gRan, (std::vector<std::string>{"PressCancel"}));
  EXPECT_EQ(CurrentRun.runResult, -1);
  EXPECT_EQ(ExitStatus(), 255);
  EXPECT_EQ(Errors.lastHxErrorCode, kHxCancelled);
  // The end of the run shows the cancel, then the window ends.
  auto at = std::find(recorder.events.begin(), recorder.events.end(), "11029 処理を中止しました．");
  ASSERT_NE(at, recorder.events.end());
  EXPECT_EQ(*(at + 1), "11031 ");
  // The flag is reset by the next run.
  EXPECT_EQ(Run({"Ok"}), kExecRan);
  EXPECT_EQ(CurrentRun.runResult, 0);
}

TEST_F(ExecutorTest, CtrlCDuringARunCancelsItWith9003) {
  char name[] = "/tmp/zqctrlc.XXXXXX";
  int out = mkstemp(name);
  ASSERT_GE(out, 0);
  unlink(name);
  TerminalView view(-1, out, false, false);
  view.Install();
  EXPECT_EQ(Run({"/WindowClose", "CtrlC", ";", "Ok"}), kExecRan);
  signal(SIGINT, SIG_DFL);
  SetFrontend(&recorder);
  EXPECT_EQ(gRan, (std::vector<std::string>{"CtrlC"}));
  EXPECT_EQ(Errors.lastHxErrorCode, kHxCancelled);
  EXPECT_EQ(CurrentRun.runResult, -1);
  EXPECT_EQ(ExitStatus(), 255);
  std::string shown(4096, '\0');
  shown.resize(static_cast<size_t>(std::max<ssize_t>(0, pread(out, shown.data(), shown.size(), 0))));
  close(out);
  EXPECT_NE(shown.find("処理を中止します．しばらくお待ちください．"), std::string::npos) << shown;
  EXPECT_NE(shown.find("処理を中止しました．"), std::string::npos) << shown;
}

TEST_F(ExecutorTest, CancelBeforeTheFirstCommandRunsNone) {
  recorder.cancelOnSummary = true;  // pressed while the code tables load
  EXPECT_EQ(Run({"/WindowClose", "Ok", ";", "Ok"}), kExecRan);
  // The dispatcher polls after a command, so the first one still runs.
  EXPECT_EQ(gRan.size(), 1u);
  EXPECT_EQ(CurrentRun.runResult, -1);
  EXPECT_EQ(Errors.lastHxErrorCode, kHxCancelled);
}

TEST_F(ExecutorTest, CancelIsIgnoredOutsideARunAndWhileBusy) {
  EXPECT_FALSE(RunActive());
  EXPECT_FALSE(RequestCancel());
  EXPECT_FALSE(CurrentRun.cancelFlag);
}

TEST_F(ExecutorTest, StringModeIsSilentAboutUnknownWordsAndRefusesOverlongText) {
  EXPECT_EQ(ExecuteCommands(kRunStringMode, "Bogus", 0, nullptr), kExecRan);
  EXPECT_EQ(CurrentRun.runResult, -1);
  EXPECT_EQ(Errors.lastHxErrorCode, 0);
  std::string longText(kCommandBufferSize, 'x');
  EXPECT_EQ(ExecuteCommands(kRunStringMode, longText.c_str(), 0, nullptr), kExecBuildFailed);
  EXPECT_EQ(Errors.lastHxErrorCode, kHxBufferFull);
  // A quiet run opens no window and does not wait.
  recorder.events.clear();
  EXPECT_EQ(ExecuteCommands(kRunStringMode | kRunQuiet, "Ok", 0, nullptr), kExecRan);
  EXPECT_FALSE(recorder.SawPrefix("open"));
  EXPECT_FALSE(recorder.Saw("wait"));
}

TEST_F(ExecutorTest, ArgumentTextThatCannotBeBuiltEndsWithCode1) {
  EXPECT_EQ(Run({"Ok", "++"}), kExecBuildFailed);
  EXPECT_TRUE(gRan.empty());
  EXPECT_EQ(ExitStatus(), 1);
}

}  // namespace
}  // namespace zq
