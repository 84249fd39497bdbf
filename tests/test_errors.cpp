// The error state and the report line: first code wins (except 9008), the
// fragment rules, the missing-parameter special case, the log file format.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "command/errors.h"
#include "command/options.h"
#include "command/run_state.h"
#include "platform/drive_names.h"
#include "tests/support.h"

namespace zq {
namespace {

using test::Sj;
using test::U8;

// Resets process state onto a temporary folder, where the tests read the ZQ.ERR and HX.ERR logs.
class ErrorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ResetProcessState(dir.path() + "/", false);  // no boxes in unit tests
  }
  test::TempDir dir;
};

// A recorded code stays when another one follows, except 9008, which a later code replaces. For
// example, 9008 then 9024 leaves 9024, while 9024 then 9008 keeps 9024.
TEST_F(ErrorsTest, FirstCodeStaysUnlessWarning) {
  struct Case { int first, second, want; } cases[] = {
      {9001, 9024, 9001}, {9008, 9024, 9024}, {0, 9034, 9034}, {9024, 9008, 9024}};
  for (const auto& c : cases) {
    Errors = ErrorState{};
    if (c.first) SetHxError(c.first, 0);
    SetHxError(c.second, 0);
    EXPECT_EQ(Errors.lastHxErrorCode, c.want) << c.first << " then " << c.second;
  }
}

// The first nonzero Windows error, 2, is kept over 0 and 13. ClearHxError zeroes both codes, and
// SetCancelled replaces 9001 with 9003.
TEST_F(ErrorsTest, FirstWindowsErrorStays) {
  SetHxError(9024, 2);
  SetHxError(9001, 0);
  SetHxError(9001, 13);
  EXPECT_EQ(Errors.lastWinError, 2);
  ClearHxError();
  EXPECT_EQ(Errors.lastHxErrorCode, 0);
  EXPECT_EQ(Errors.lastWinError, 0);
  SetHxError(9001, 0);
  SetCancelled();
  EXPECT_EQ(Errors.lastHxErrorCode, 9003);
}

// The fragment ends at a TAB, ';' or a '/' after its first character, so a leading '/' is kept. A
// null fragment, or one that starts with TAB or ';', leaves only the message without an arrow.
TEST_F(ErrorsTest, FragmentRules) {
  struct Case { const char* fragment; const char* want; } cases[] = {
      {"Bogus\tA:", "コマンドがありません． →  Bogus"},
      {"/Xyz\tfoo", "コマンドがありません． →  /Xyz"},
      {"abc;def", "コマンドがありません． →  abc"},
      {"abc/def", "コマンドがありません． →  abc"},
      {nullptr, "コマンドがありません．"},
      {"\tA:", "コマンドがありません．"},
      {";iList", "コマンドがありません．"},
  };
  for (const auto& c : cases) {
    ReportError(Msg::NoSuchCommand, c.fragment);
    EXPECT_EQ(U8(Errors.lastMessage), c.want);
  }
}

// With the cursor at the end of the text, right after an option that has no parameter, the report
// names the option as written ("/Code"), and the cursor does not move.
TEST_F(ErrorsTest, MissingOptionParameterReportsTheOptionAsWritten) {
  std::strcpy(CommandBuffer, "/Title\tx\t/Code");
  ParseText = CommandBuffer;
  ParseCursor = std::strlen(CommandBuffer);
  ReportOptionError(CommandBuffer, ParseCursor);
  EXPECT_EQ(U8(Errors.lastMessage), "オプションのパラメータがありません． →  /Code");
  EXPECT_EQ(ParseCursor, std::strlen(CommandBuffer));
}

// 300 letters fill the line to exactly kReportLineMax bytes. The head is 27 bytes in CP932, and
// with the 200 letters that makes 227. Whatever follows must be whole two-byte kanji, so no lead
// byte is left alone at the cut.
TEST_F(ErrorsTest, ReportLineIsCutAt259BytesOnACharacterBoundary) {
  std::string fragment(300, 'x');
  ReportError(Msg::NoSuchCommand, fragment.c_str());
  EXPECT_EQ(Errors.lastMessage.size(), kReportLineMax);
  std::string kanji = Sj(std::string(200, 'a') + "亜亜亜亜亜亜亜亜亜亜亜亜亜亜亜亜亜亜亜亜亜亜亜亜亜亜亜亜亜亜亜亜亜");
  ReportError(Msg::NoSuchCommand, kanji.c_str());
  EXPECT_LE(Errors.lastMessage.size(), kReportLineMax);
  // 27-byte head and 200 letters, then only whole two-byte characters.
  EXPECT_EQ((Errors.lastMessage.size() - 227) % 2, 0u);
}

// Each log line is a 21-byte stamp with '[' at 0, '/' at 5, ',' at 11 and ']' at 20, then the
// message in CP932 and CRLF.
TEST_F(ErrorsTest, LogLineHasStampCp932AndCrLf) {
  ReportError(Msg::NoSuchCommand, "Bogus");
  ReportError(Msg::UndefinedCommand, nullptr);
  std::string log = test::ReadFile(dir / "ZQ.ERR");
  std::string first = log.substr(0, log.find("\r\n"));
  ASSERT_EQ(first.size(), 21 + Sj("コマンドがありません． →  Bogus").size());
  EXPECT_EQ(first[0], '[');
  EXPECT_EQ(first[5], '/');
  EXPECT_EQ(first[11], ',');
  EXPECT_EQ(first[20], ']');
  EXPECT_EQ(first.substr(21), Sj("コマンドがありません． →  Bogus"));
  EXPECT_NE(log.find(Sj("未定義コマンドです．") + "\r\n"), std::string::npos);
  // Appended, never truncated.
  ReportError(Msg::NoSuchCommand, "Again");
  EXPECT_EQ(test::ReadFile(dir / "ZQ.ERR").substr(0, log.size()), log);
}

// When the log cannot be written (read-only file, or missing folder for root), ReportError still
// returns -1 and keeps the message.
TEST_F(ErrorsTest, UnwritableLogIsIgnoredButMessageRemembered) {
  test::WriteFile(dir / "ZQ.ERR", "");
  chmod((dir / "ZQ.ERR").c_str(), 0444);
  if (geteuid() == 0) {
    // root writes through permissions: point the log at a folder that does not exist instead.
    InstallDirectory = dir.path() + "/missing/";
  }
  EXPECT_EQ(ReportError(Msg::NoSuchCommand, "Bogus"), -1);
  EXPECT_EQ(U8(Errors.lastMessage), "コマンドがありません． →  Bogus");
}

// Map errors go to HX.ERR only. The TAB between the first two fields of a fragment becomes a
// blank, and the next TAB ends it: "Lop\t3\tx}rest" gives "Lop 3".
TEST_F(ErrorsTest, MapErrorsGoToHxErrWithStatementFragments) {
  ReportMapError(200, nullptr);
  EXPECT_EQ(U8(Errors.lastMessage), "プログラムエラーが発生しました！");
  ReportMapError(19, "Lop\t3\tx}rest");
  EXPECT_EQ(U8(Errors.lastMessage), "Didoz文の記述に誤りがあります． →  Lop 3");
  ReportMapError(1, "Bogus\t3");
  EXPECT_EQ(U8(Errors.lastMessage), "項目に誤りがあります． →  Bogus");
  EXPECT_NE(test::ReadFile(dir / "HX.ERR").find(Sj("項目に誤りがあります．")), std::string::npos);
  EXPECT_EQ(test::ReadFile(dir / "ZQ.ERR"), "");
}

}  // namespace
}  // namespace zq
