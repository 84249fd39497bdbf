// Start-up: the system file and its messages, the default code tables, the
// '@' drive, the automation switches; and the terminal view that start-up
// installs (progress lines, status line, questions).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/startup.h"
#include "app/system_file.h"
#include "app/terminal_view.h"
#include "codes/code_tables.h"
#include "command/errors.h"
#include "command/frontend.h"
#include "command/run_state.h"
#include "platform/drive_names.h"
#include "platform/paths.h"
#include "tests/support.h"

namespace zq {
namespace {

using test::Sj;
using test::U8;

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The directory goes in with a trailing slash, which is the form InstallDirectory is later
    // compared against.
    test::ResetProcessState(dir.path() + "/");
    SetFrontend(&frontend);
  }
  // The frontend is detached so that nothing writes into this fixture's recording object after it
  // is destroyed.
  void TearDown() override { SetFrontend(nullptr); }
  test::TempDir dir;
  test::RecordingFrontend frontend;
};

// Each case writes the system file, or leaves it absent, and reads it twice. The loud read must
// report either the host type and table name with no box, or -1 with exactly one box. The quiet
// read must give the same result, show no box, and return the failure's message. The h-line picks
// the table-name line: h1 the first, h2 the second, h3 the third. Text after the digit is
// accepted, and only the lines up to the chosen name must exist.
TEST_F(StartupTest, SystemFileLinesAndMessages) {
  struct Case {
    const char* content;  // nullptr: no file
    int hostType;         // -1: fails
    const char* name;     // default code table file, or the message (%s = path)
  } cases[] = {
      {"HALVEX+ 1.00\nh1\nhost.cct\nunix.cct\nwin.cct\n", 0, "host.cct"},
      {"v\nh2\nhost.cct\nunix.cct\nwin.cct\n", 1, "unix.cct"},
      {"v\nh3xyz\nhost.cct\nunix.cct\nwin.cct", 2, "win.cct"},  // no LF after the last line
      {"v\r\nh2\r\nhost.cct\r\nunix.cct\r\n", 1, "unix.cct"},    // written on Windows
      {"v\nh1\n?:MYHOST.CCT\n", 0, "MYHOST.CCT"},                  // as the host selection writes it
      {"\nh1\nhost.cct\n", 0, "host.cct"},                        // an empty version line is there
      {nullptr, -1, "システムファイルのオープンに失敗しました．(%s)"},
      {"", -1, "システムファイルの読み込みに失敗しました(バージョン番号)．(%s)"},
      {"v\n", -1, "システムファイルの読み込みに失敗しました(ホスト種別)．(%s)"},
      {"v\nh4\na\nb\nc\n", -1, "システムファイル中のホスト種別指定に誤りがあります．(%s)"},
      {"v\nH1\na\n", -1, "システムファイル中のホスト種別指定に誤りがあります．(%s)"},
      {"v\nh\na\n", -1, "システムファイル中のホスト種別指定に誤りがあります．(%s)"},
      {"v\nh3\na\nb\n", -1, "システムファイルの読み込みに失敗しました(CCTファイル名)．(%s)"},
      {"v\nh1\n", -1, "システムファイルの読み込みに失敗しました(CCTファイル名)．(%s)"},
  };
  const std::string path = dir / "zq.sys";
  for (const auto& c : cases) {
    // Unlinking first makes a case with no content really find no file; an unlink that fails
    // because the file is absent does no harm.
    unlink(path.c_str());
    if (c.content != nullptr) test::WriteFile(path, c.content);
    // Clearing the boxes lets the size check count only the boxes of this read.
    frontend.boxes.clear();
    SystemFile file;
    int result = ReadSystemFile(path, &file);
    if (c.hostType >= 0) {
      EXPECT_EQ(result, 0) << c.content;
      EXPECT_EQ(file.hostType, c.hostType) << c.content;
      EXPECT_EQ(DefaultCodeTableFile(file), c.name) << c.content;
      EXPECT_TRUE(frontend.boxes.empty());
    } else {
      EXPECT_EQ(result, -1) << c.name;
      std::string want = c.name;
      // The message template has a single %s, and the read shows it with the file path put in its
      // place.
      want.replace(want.find("%s"), 2, path);
      ASSERT_EQ(frontend.boxes.size(), 1u) << c.name;
      EXPECT_EQ(frontend.boxes[0], want);
    }
    // The quiet reading: the same result, no box, the failure's message.
    frontend.boxes.clear();
    SystemFile quiet;
    // Msg::Count marks "no failure": a successful quiet read must leave it untouched.
    Msg failure = Msg::Count;
    EXPECT_EQ(ReadSystemFileQuiet(path, &quiet, &failure), result);
    EXPECT_TRUE(frontend.boxes.empty());
    if (result == 0) {
      EXPECT_EQ(quiet.hostType, file.hostType);
      EXPECT_EQ(failure, Msg::Count);
    } else {
      std::string want = c.name;
      want.replace(want.find("%s"), 2, path);
      EXPECT_EQ(U8(FormatMsg(failure, Sj(path))), want);
    }
  }
}

TEST(FormatMsgArgsTest, MarkersTakeTheArgumentsInOrder) {
  // "→" is 0x81 0xA8 in CP932: its second byte never starts a marker.
  EXPECT_EQ(U8(FormatMsgArgs(Msg::QueryDialogFormat, {Sj("ソース"), "out%s.txt"})), "ソース → out%s.txt");
  // An integer argument is written in decimal.
  EXPECT_EQ(U8(FormatMsgArgs(Msg::LogCountFormat, {12})), "12 個の未設定の拡張漢字が検出されました．\n\n");
  EXPECT_EQ(U8(FormatMsgArgs(Msg::TitleTextFormat, {"A:IN", Sj("出力.txt")})), "A:IN → 出力.txt ﾃｷｽﾄﾌｧｲﾙ変換．");
  // A missing argument leaves its marker out; an extra one is ignored.
  EXPECT_EQ(U8(FormatMsgArgs(Msg::QueryDialogFormat, {"a"})), "a → ");
  // The second argument has no marker to fill, so the text equals the one-argument FormatMsg.
  EXPECT_EQ(FormatMsgArgs(Msg::DocBadFormat, {"a", 2}), FormatMsg(Msg::DocBadFormat, "a"));
}

// Choosing host type index 1 rewrites the file with CRLF line ends. The h-line becomes h2, the
// chosen name goes into the second name slot upper-cased with a "?:" prefix, and the other lines
// are kept. Reading the file back yields the name without its prefix.
TEST_F(StartupTest, HostSelectionRewritesTheSystemFile) {
  const std::string path = dir / "zq.sys";
  test::WriteFile(path, "HALVEX+ 1.00\nh1\nhost.cct\nunix.cct\nwin.cct\n");
  SystemFile file;
  ASSERT_EQ(ReadSystemFile(path, &file), 0);
  // Only the ASCII letters of the name are upper-cased; the kanji bytes pass through as they are.
  SetDefaultCodeTable(&file, 1, Sj("my表unix.cct"));
  ASSERT_EQ(WriteSystemFile(path, file), 0);
  EXPECT_EQ(test::ReadFile(path),
            Sj("HALVEX+ 1.00\r\nh2\r\nhost.cct\r\n?:MY表UNIX.CCT\r\nwin.cct\r\n"));
  SystemFile again;
  ASSERT_EQ(ReadSystemFile(path, &again), 0);
  EXPECT_EQ(again.hostType, 1);
  EXPECT_EQ(U8(DefaultCodeTableFile(again)), "MY表UNIX.CCT");
}

// A switch is either "-" or "/" followed by exactly Automation or Embedding, in any case. No
// prefix, a double dash, another word, a longer word, an empty string and a bare dash are all
// refused.
TEST(AutomationSwitchTest, AnyCaseEitherPrefix) {
  for (const char* yes : {"-Automation", "/Automation", "-Embedding", "/embedding", "-AUTOMATION"})
    EXPECT_TRUE(IsAutomationSwitch(yes)) << yes;
  for (const char* no : {"Automation", "-Automate", "--Automation", "/AutomationX", "", "-"})
    EXPECT_FALSE(IsAutomationSwitch(no)) << no;
}

// The code table and conversion files are copied from the build directory into the temporary
// directory, and ZQ_HOME points there, so that InitializeProcess finds a complete installation.
class InstalledTest : public StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    for (const char* name : {"host.cct", "unix.cct", "Hx.knj", "IBMtoWIN.KCT", "WINtoIBM.KCT"})
      test::WriteFile(dir / name, test::ReadFile(std::string(ZQ_BINARY_DIR) + "/" + name));
    // The final 1 replaces any ZQ_HOME already in the environment.
    setenv("ZQ_HOME", dir.path().c_str(), 1);
  }
  void TearDown() override {
    // Unsetting ZQ_HOME keeps this installation from leaking into later tests.
    unsetenv("ZQ_HOME");
    StartupTest::TearDown();
  }
};

// h2 selects the second name, "?:UNIX.CCT", which loads although the copied file is named
// unix.cct. Start-up also sets drive entry 0 to the current directory plus a backslash, clears
// entry 3, and sets the run title to HALVEX+ even though the version line is only "v".
TEST_F(InstalledTest, StartUpLoadsTheDefaultCodeTableOfTheHostType) {
  test::WriteFile(dir / "zq.sys", "v\nh2\nhost.cct\n?:UNIX.CCT\nwin.cct\n");
  // This stale entry is planted so the test can see that start-up clears it.
  VirtualDriveTable[3] = "/somewhere\\";
  // On failure the first box is printed to show why start-up failed.
  ASSERT_EQ(InitializeProcess(), 0) << (frontend.boxes.empty() ? "" : frontend.boxes[0]);
  EXPECT_EQ(InstallDirectory, dir.path() + "/");
  EXPECT_EQ(Process.currentCodeTableName, "UNIX.CCT");  // found without regard to case
  EXPECT_EQ(VirtualDriveTable[0], CurrentDirectory() + "\\");
  EXPECT_TRUE(VirtualDriveTable[3].empty());
  EXPECT_EQ(CurrentRun.runTitle, "HALVEX+");
  EXPECT_TRUE(frontend.boxes.empty());
}

// Every broken installation must make InitializeProcess return 255. Its first box must begin with
// the given text; the comparison checks only a prefix because more text can follow.
TEST_F(InstalledTest, StartUpFailsWith255) {
  struct Case { const char* sys; const char* message; } cases[] = {
      {nullptr, "システムファイルのオープンに失敗しました．"},
      {"v\nh4\n", "システムファイル中のホスト種別指定に誤りがあります．"},
      {"v\nh1\nnosuch.cct\n", "オープンできません．"},
      {"v\nh1\n\n", "システムファイルの読み込みに失敗しました(CCTファイル名)．"},
      // A name the loader passes over would leave no tables at all.
      {"v\nh1\n.cct\n", "システムファイルの読み込みに失敗しました(CCTファイル名)．"},
  };
  for (const auto& c : cases) {
    unlink((dir / "zq.sys").c_str());
    if (c.sys != nullptr) test::WriteFile(dir / "zq.sys", c.sys);
    frontend.boxes.clear();
    // The tables' magic is cleared so that no case starts with the tables an earlier case left
    // loaded.
    std::memset(CurrentCodeTables.magic, 0, sizeof CurrentCodeTables.magic);
    EXPECT_EQ(InitializeProcess(), 255) << (c.sys ? c.sys : "none");
    if (c.message != nullptr) {
      ASSERT_FALSE(frontend.boxes.empty()) << c.message;
      EXPECT_EQ(frontend.boxes[0].compare(0, std::string(c.message).size(), c.message), 0)
          << frontend.boxes[0];
    }
  }
}

// The result 40 + argc shows that RunProgram passed its arguments to this entry and returned the
// entry's value: two arguments give 42.
int FakeAutomation(int argc, char**) { return 40 + argc; }

TEST_F(InstalledTest, AutomationSwitchGoesToTheAutomationEntry) {
  test::WriteFile(dir / "zq.sys", "v\nh1\nhost.cct\n");
  char zq[] = "zq", sw[] = "/embedding";
  char* argv[] = {zq, sw, nullptr};
  // Without an automation entry, the switch makes RunProgram return 255 and show a box saying the
  // automation server is not built in.
  SetAutomationEntry(nullptr);
  EXPECT_EQ(RunProgram(2, argv), 255);
  ASSERT_FALSE(frontend.boxes.empty());
  EXPECT_EQ(frontend.boxes.back(), "オートメーションサーバはこのプログラムに組み込まれていません．");
  SetAutomationEntry(FakeAutomation);
  EXPECT_EQ(RunProgram(2, argv), 42);
  // The entry is reset so that later tests do not reach FakeAutomation.
  SetAutomationEntry(nullptr);
}

// ---- the terminal view ----

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The output file is unlinked right after mkstemp, so it disappears when closed. The open
    // descriptor still lets Shown read back everything the view wrote.
    char name[] = "/tmp/zqterm.XXXXXX";
    out = mkstemp(name);
    unlink(name);
    // The pipe's write end plays the keyboard, and the view reads its answers from the read end.
    ASSERT_GE(pipe(in), 0);
    // The view consults CurrentRun, so each test starts with a visible window, no run flags and no
    // cancel request.
    CurrentRun.showWindow = true;
    CurrentRun.runFlags = 0;
    CurrentRun.cancelFlag = false;
  }
  void TearDown() override {
    close(out);
    close(in[0]);
    // Type may already have closed the write end and marked it -1.
    if (in[1] >= 0) close(in[1]);
  }
  std::string Shown() {
    std::string text;
    char buffer[4096];
    // The view's writes left the file offset at the end, so Shown rewinds before reading.
    lseek(out, 0, SEEK_SET);
    ssize_t n;
    while ((n = read(out, buffer, sizeof buffer)) > 0) text.append(buffer, n);
    return text;
  }
  // By default the write end is closed after the answer, so the view sees end of input once the
  // answer is used up.
  void Type(const std::string& answer, bool thenClose = true) {
    ASSERT_EQ(write(in[1], answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
    if (thenClose) {
      close(in[1]);
      in[1] = -1;
    }
  }
  int out = -1;
  int in[2] = {-1, -1};
};

TEST_F(TerminalTest, LogLinesErrorsAndSummaryAreUtf8Lines) {
  TerminalView view(in[0], out, false, false);
  // The summary's CRLF inside the first text becomes a plain LF, and the second text gets a line
  // of its own. Each line from kPmLogLines is indented by one space.
  view.Progress(kPmSummary, Sj("ｺｰﾄﾞ変換表ﾌｧｲﾙ：host.cct\r\nｲﾝｽﾄｰﾙﾃﾞｨﾚｸﾄﾘ：/opt"), Sj("ANKｺｰﾄﾞ：EBCDIC"));
  view.Progress(kPmLogLine, Sj("変換開始．"), {});
  view.Progress(kPmErrorLine, Sj("コマンドがありません． →  X"), {});
  view.Progress(kPmLogLines, Sj("一\n二\n"), {});
  EXPECT_EQ(Shown(),
            "ｺｰﾄﾞ変換表ﾌｧｲﾙ：host.cct\nｲﾝｽﾄｰﾙﾃﾞｨﾚｸﾄﾘ：/opt\nANKｺｰﾄﾞ：EBCDIC\n変換開始．\n"
            "コマンドがありません． →  X\n 一\n 二\n");
}

// A run with no window shows nothing, and neither does quiet string mode, even with the window on.
TEST_F(TerminalTest, NothingShowsForARunWithoutWindow) {
  TerminalView view(in[0], out, false, false);
  CurrentRun.showWindow = false;
  view.Progress(kPmLogLine, Sj("変換開始．"), {});
  CurrentRun.showWindow = true;
  CurrentRun.runFlags = kRunStringMode | kRunQuiet;
  view.Progress(kPmErrorLine, Sj("x"), {});
  EXPECT_EQ(Shown(), "");
}

// Without a terminal, a status is printed only at 0% and at the first 100%. The repeated 100% is
// not printed again, while a plain kPmStatus is always printed as a line.
TEST_F(TerminalTest, StatusLineOnlyAtItsEndsWhenNotATerminal) {
  TerminalView view(in[0], out, false, false);
  for (int p : {0, 10, 50, 100, 100})
    view.Progress(kPmStatus2, Sj(" A → B 変換中...") + std::to_string(p) + "%", {});
  view.Progress(kPmStatus, Sj("待機中"), {});
  EXPECT_EQ(Shown(), " A → B 変換中...0%\n A → B 変換中...100%\n待機中\n");
}

// On a terminal every status is drawn at the start of the line after an erase, without a newline,
// and the next log line erases it first. StatusBar puts a 20-cell bar before the trailing percent:
// 50% fills 10 cells with '#', and 100% fills all 20. Text with no percent is returned unchanged,
// and so is a value above 100 such as 1000%.
TEST_F(TerminalTest, StatusLineIsRedrawnInPlaceOnATerminal) {
  TerminalView view(in[0], out, false, true);
  view.Progress(kPmStatus2, "x 50%", {});
  view.Progress(kPmLogLine, "done", {});
  EXPECT_EQ(Shown(), "\r\x1b[Kx  [##########..........] 50%\r\x1b[Kdone\n");
  EXPECT_EQ(StatusBar("copy 100%"), "copy  [####################] 100%");
  EXPECT_EQ(StatusBar("no percent"), "no percent");
  EXPECT_EQ(StatusBar("1000%"), "1000%");
}

TEST_F(TerminalTest, QuestionsWithoutATerminalTakeTheFirstButton) {
  TerminalView view(in[0], out, false, false);
  // Without a terminal, each question is answered with its first button and echoed as the text, "
  // → " and the button's label. A box with only an OK button prints just its text.
  EXPECT_EQ(view.MessageBox(1, Sj("開始  >>  ディスクをセットしてください．"), "HALVEX+",
                            kMbOkCancel | kMbIconInformation),
            kIdOk);
  EXPECT_EQ(view.MessageBox(1, Sj("A → B 変換しますか？"), "HALVEX+", kMbYesNo), kIdYes);
  EXPECT_EQ(view.MessageBox(1, Sj("警告です．"), "HALVEX+", kMbOk | kMbIconWarning), kIdOk);
  EXPECT_EQ(Shown(),
            "開始  >>  ディスクをセットしてください． → OK\nA → B 変換しますか？ → はい\n警告です．\n");
}

TEST_F(TerminalTest, QuestionsOnATerminalTakeTheAnswerTyped) {
  struct Case { const char* typed; unsigned style; int want; } cases[] = {
      {"n\n", kMbYesNo, kIdNo},
      {"Y\n", kMbYesNo, kIdYes},
      {"\n", kMbOkCancel, kIdOk},            // Enter: the first button
      {"q\n2\n", kMbOkCancel, kIdCancel},   // asked again after a wrong answer; 2 = second button
      {"", kMbYesNoCancel, kIdCancel},      // end of input cancels
      {"", kMbYesNo, kIdNo},
  };
  for (const auto& c : cases) {
    // TearDown then SetUp gives each case a fresh pipe and output file, because Type closed the
    // previous write end.
    TearDown();
    SetUp();
    TerminalView view(in[0], out, true, false);
    Type(c.typed);
    EXPECT_EQ(view.MessageBox(1, "?", "HALVEX+", c.style), c.want) << c.typed;
  }
  TearDown();
  SetUp();
  TerminalView view(in[0], out, true, false);
  // Typing the letter shown in brackets beside a choice selects that choice.
  Type("a\n");
  EXPECT_EQ(view.DialogBox(6, Sj("A → B\n変換しますか？"), "HALVEX+", 0, 131), 12);  // すべて変換
  EXPECT_NE(Shown().find("[a] すべて変換"), std::string::npos);
}

}  // namespace
}  // namespace zq
