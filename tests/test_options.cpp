// Options and numbers: the keyword rule, the option loop with its slashes and
// reports, the 16-bit expressions (left to right, no precedence) and the
// end-of-command check.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "command/errors.h"
#include "command/options.h"
#include "command/run_state.h"
#include "platform/drive_names.h"
#include "tests/support.h"

namespace zq {
namespace {

using test::U8;

// Each test starts from process state reset to a fresh temporary folder (passed with its trailing
// '/'). TearDown clears the run flags, which CommandEnd sets to string mode, and the system
// variable source, which SystemVariablesComeFromTheMapRuntime installs, so later tests see
// neither.
class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ResetProcessState(dir.path() + "/", false);
  }
  void TearDown() override {
    CurrentRun.runFlags = 0;
    SetSystemVariableSource(nullptr);
  }
  // Copies the text and its terminating NUL into CommandBuffer and rewinds ParseCursor to 0; the
  // parsers under test read CommandBuffer from ParseCursor, so every case must Load first.
  void Load(const std::string& text) {
    std::memcpy(CommandBuffer, text.c_str(), text.size() + 1);
    ParseCursor = 0;
  }
  test::TempDir dir;
};

const OptionEntry kKeywords[] = {
    {"DiskChange", "DC"}, {"NoDiskChange", "ND"}, {"NoLIMit", "NL"}, {"Title", "T+"},
    {"NoTitle", "T-"},    {"X", "XI"},            {"Code", "C "},    {"COMma", "CM"},
    {"", ""},
};

TEST_F(OptionsTest, KeywordRule) {
  struct Case {
    const char* input;
    const char* code;  // nullptr: no row matches
    size_t cursor;     // after the match (unchanged on failure)
  } cases[] = {
      {"DC", "DC", 2},          {"dc", "DC", 2},          {"DiC", "DC", 3},
      {"DiskC", "DC", 5},       {"DCh", "DC", 3},         {"DiskChange", "DC", 10},
      {"DISKCHANGE", "DC", 10}, {"D", nullptr, 0},        {"Disk", nullptr, 0},
      {"DX", nullptr, 0},       {"NDC", "ND", 3},         {"NoDiskC", "ND", 7},
      {"NLIM", "NL", 4},        {"NoLIM", "NL", 5},       {"NoLimit", "NL", 7},
      {"NoLI", nullptr, 0},     {"NLIMt", "NL", 4},       {"NLIMIT", "NL", 6},
      {"X", "XI", 1},           {"x", "XI", 1},           {"T", "T+", 1},
      {"Titl", "T+", 4},        {"NT", "T-", 2},          {"NoT", "T-", 3},
      {"\tDC", "DC", 3},        {"", nullptr, 0},         {"\x95\x5C", nullptr, 0},
      // The matcher does not look at what follows, and the earlier row wins:
      // COM is taken by Code (C, O typed, "de" left out), leaving the M.
      {"COM", "C ", 2},         {"Code", "C ", 4},
  };
  // A failed match must leave ParseCursor at 0, so the cursor is checked for misses as well as
  // hits.
  for (const auto& c : cases) {
    Load(c.input);
    const char* code = MatchKeyword(CommandBuffer, kKeywords);
    if (c.code == nullptr) {
      EXPECT_EQ(code, nullptr) << c.input;
    } else {
      ASSERT_NE(code, nullptr) << c.input;
      // Only the first two bytes form the code, which is why "C " keeps its space.
      EXPECT_EQ(std::string(code, 2), c.code) << c.input;
    }
    EXPECT_EQ(ParseCursor, c.cursor) << c.input;
  }
  // Without the earlier row, COMma takes the same input whole.
  const OptionEntry commaOnly[] = {{"COMma", "CM"}, {"", ""}};
  Load("COM");
  ASSERT_NE(MatchKeyword(CommandBuffer, commaOnly), nullptr);
  EXPECT_EQ(ParseCursor, 3u);
}

// The callback of the tests: "T+", "C " and "XI" take the next field; "DC",
// "ND" take nothing. Records code=parameter.
std::vector<std::string> gSeen;
// Holds the ParseText seen inside the callback, so the defaults test can tell which string
// ParseOptions pointed it at.
const char* gParseTextInCallback = nullptr;

// For "T+", "C " and "XI" the callback moves ParseCursor over the field up to NUL, TAB or '/'. An
// empty field is handed to ReportOptionError, whose result ParseOptions passes back; "/Title\t/DC"
// fails this way with -1. For "/TitlX" the keyword ends at 5 and the field is the X, giving
// "T+=X".
int Callback(const char* text, const char* code) {
  gParseTextInCallback = ParseText;
  std::string c(code, 2);
  std::string parameter;
  if (c == "T+" || c == "C " || c == "XI") {
    size_t start = ParseCursor;
    while (text[ParseCursor] != '\0' && text[ParseCursor] != '\t' && text[ParseCursor] != '/')
      ++ParseCursor;
    if (ParseCursor == start) return ReportOptionError(text);
    parameter = std::string(text + start, ParseCursor - start);
  }
  gSeen.push_back(c + "=" + parameter);
  return 0;
}

struct OptionCase {
  const char* text;
  int result;
  std::vector<std::string> seen;
  // Checked only for cases that return 0.
  size_t cursor;        // where the loop stopped
  const char* message;  // last report, "" for none
};

// A lone or doubled '/' is skipped. A field without '/' ends the loop with 0 and the cursor at
// that field: "/DC\tA:FILE" stops at 4, and "A:X\t/DC" stops at 0 without calling the callback.
TEST_F(OptionsTest, OptionLoop) {
  const OptionCase cases[] = {
      {"/dc\t/DC\t/DiskChange", 0, {"DC=", "DC=", "DC="}, 19, ""},
      {"/D\tx", -1, {}, 2, "オプションはありません． →  /D"},
      {"/Disk", -1, {}, 5, "オプションはありません． →  /Disk"},
      {"//Title\tabc", 0, {"T+=abc"}, 11, ""},
      {"/\t/Title\tabc", 0, {"T+=abc"}, 12, ""},
      {"/Title\tabc\t/", 0, {"T+=abc"}, 11, ""},
      {"/DC\tA:FILE\t/DC", 0, {"DC="}, 4, ""},
      {"\t/DC;iList", 0, {"DC="}, 4, ""},
      {"/Title\t/DC", -1, {}, 7, "オプションに誤りがあります． →  /DC"},
      {"/DC\t/Bogus\t/DC", -1, {"DC="}, 5, "オプションはありません． →  /Bogus"},
      {"A:X\t/DC", 0, {}, 0, ""},
      {"", 0, {}, 0, ""},
  };
  for (const auto& c : cases) {
    gSeen.clear();
    // Cleared before each case so that lastMessage and lastHxErrorCode reflect only that case.
    Errors = ErrorState{};
    Load(c.text);
    int rc = ParseOptions(CommandBuffer, Callback, kKeywords);
    EXPECT_EQ(rc, c.result) << c.text;
    EXPECT_EQ(gSeen, c.seen) << c.text;
    if (c.result == 0) {
      EXPECT_EQ(ParseCursor, c.cursor) << c.text;
    }
    EXPECT_EQ(U8(Errors.lastMessage), c.message) << c.text;
    EXPECT_EQ(Errors.lastHxErrorCode, c.result == 0 ? 0 : 9001) << c.text;
  }
}

TEST_F(OptionsTest, CallbackSeesTheRestOfAnAbbreviatedKeyword) {
  gSeen.clear();
  Load("/TitlX");  // Titl matches Title; the X is the callback's
  EXPECT_EQ(ParseOptions(CommandBuffer, Callback, kKeywords), 0);
  EXPECT_EQ(gSeen, std::vector<std::string>{"T+=X"});
}

// Options read from a string other than CommandBuffer: ParseText points at that string while the
// callback runs and gets its old value back afterwards.
TEST_F(OptionsTest, DefaultStringsSetParseTextWhileTheyAreRead) {
  static const char kDefaults[] = "/DC\t/Title\tHALVEX\t/Code";
  const char* before = ParseText;
  gSeen.clear();
  // ParseOptions starts reading at ParseCursor, so it is rewound here for the defaults string.
  ParseCursor = 0;
  EXPECT_EQ(ParseOptions(kDefaults, Callback, kKeywords), -1);
  EXPECT_EQ(gParseTextInCallback, kDefaults);
  EXPECT_EQ(ParseText, before);
  EXPECT_EQ((std::vector<std::string>{"DC=", "T+=HALVEX"}), gSeen);
  // The missing parameter of the last option is reported from the default
  // string, not from whatever the CommandBuffer holds.
  EXPECT_EQ(U8(Errors.lastMessage), "オプションのパラメータがありません． →  /Code");
}

// ---- numbers ----

struct NumberCase {
  // want is the parsed value, 77 (the default passed in) when no number starts there, or -1 on
  // error; an error leaves the cursor at 0.
  const char* text;
  long want;
  size_t cursor;
};

// Operators apply left to right: "2+3x4" is (2+3)x4 = 20, and parentheses give "2+(3x4)" = 14.
// "//" divides (7//2 = 3) and "\\\\" takes the remainder (7 mod 2 = 1), while a single '/' or '\'
// ends the number at 7. Any value outside 0..65535 is -1: 300x300 = 90000 fails, and 255x257 =
// 65535 passes.
TEST_F(OptionsTest, ReadNumber) {
  const NumberCase cases[] = {
      {"12abc", 12, 2},       {"abc", 77, 0},          {"", 77, 0},
      {"2+3x4", 20, 5},       {"2+(3x4)", 14, 7},      {"7//2", 3, 4},
      {"7\\\\2", 1, 4},       {"2*3", 6, 3},           {"9%2", 4, 3},
      {"10-(2+3)", 5, 8},     {"2x3+4", 10, 5},        {"3-5", -1, 0},
      {"5//0", -1, 0},        {"5\\\\0", -1, 0},       {"65535+1", -1, 0},
      {"65535", 65535, 5},    {"300x300", -1, 0},      {"255x257", 65535, 7},
      {"123456", -1, 0},      {"99999", -1, 0},        {"00042", 42, 5},
      {"12\tX", 12, 3},       {"7/2", 7, 1},           {"7\\2", 7, 1},
      {"7//", -1, 0},         {"2+", -1, 0},           {"(2+3", -1, 0},
      {"()", -1, 0},          {"(((4)))", 4, 7},       {".", 0, 1},
      {"$+1", 1, 3},          {"*", 0, 1},             {"~SysRecNum", 0, 10},
      {"~sysbreak+2", 2, 11}, {"~Bogus", -1, 0},       {"256", 256, 3},
      {"1+1;x", 2, 3},        {"80/Code", 80, 2},
  };
  for (const auto& c : cases) {
    Load(c.text);
    EXPECT_EQ(ReadNumber(CommandBuffer, 77), c.want) << c.text;
    EXPECT_EQ(ParseCursor, c.cursor) << c.text;
  }
}

// The compiled form is an 'E' header, then operands and operators in postfix, then 0xFF. 'b' marks
// a one-byte literal and 'w' a two-byte one, low byte first: 300 = 0x012C is stored as 0x2C 0x01.
// That gives 12 bytes, with the cursor at 11, past the text.
TEST_F(OptionsTest, CompiledFormIsPostfix) {
  std::strcpy(CommandBuffer, "2+300x(.-$)");
  size_t at = 0;
  uint8_t form[64];
  int n = CompileExpression(CommandBuffer, &at, form, sizeof form);
  const uint8_t want[] = {'E', 'b', 2, 'w', 0x2C, 0x01, '+', '.', '$', '-', 'x', 0xFF};
  ASSERT_EQ(n, static_cast<int>(sizeof want));
  EXPECT_EQ(std::vector<uint8_t>(form, form + n), std::vector<uint8_t>(want, want + sizeof want));
  EXPECT_EQ(at, 11u);
  // Too small an output buffer is an error, not an overrun.
  at = 0;
  EXPECT_EQ(CompileExpression(CommandBuffer, &at, form, 5), -1);
  // No expression: nothing written, cursor unchanged.
  std::strcpy(CommandBuffer, "abc");
  at = 0;
  EXPECT_EQ(CompileExpression(CommandBuffer, &at, form, sizeof form), 0);
  EXPECT_EQ(at, 0u);
}

// Returns -2 when compiling writes nothing or fails, so that value stays distinct from the -1 of a
// failed evaluation.
long Evaluate(const char* text, unsigned a, unsigned b) {
  uint8_t form[1024];
  size_t at = 0;
  if (CompileExpression(text, &at, form, sizeof form) <= 0) return -2;
  return EvaluateExpression(form, a, b);
}

// Nested(3) is "1+(1+(1))" and evaluates to 3; Nested(n) makes the evaluator hold n values on its
// stack at once.
std::string Nested(int ones) {
  std::string s;
  for (int i = 1; i < ones; ++i) s += "1+(";
  s += "1";
  s += std::string(ones - 1, ')');
  return s;
}

// '.' and '$' take the first and second context values, and '*' gives second minus first (5-3 =
// 2), so a negative result is -1. "$x2" with 40000 gives 80000, which is over 65535. The
// hand-built forms show that a missing 'E', an operator with one operand, no value or an unknown
// byte each yield -1.
TEST_F(OptionsTest, EvaluateWithContextAndStackLimits) {
  EXPECT_EQ(Evaluate(".+$", 3, 5), 8);
  EXPECT_EQ(Evaluate("*", 3, 5), 2);
  EXPECT_EQ(Evaluate("*", 5, 3), -1);
  EXPECT_EQ(Evaluate("$x2", 3, 40000), -1);
  EXPECT_EQ(Evaluate(Nested(16).c_str(), 0, 0), 16);
  EXPECT_EQ(Evaluate(Nested(17).c_str(), 0, 0), -1);  // a 17th value on the stack
  const uint8_t notE[] = {'b', 1, 0xFF};
  EXPECT_EQ(EvaluateExpression(notE, 0, 0), -1);
  const uint8_t oneOperand[] = {'E', 'b', 1, '+', 0xFF};
  EXPECT_EQ(EvaluateExpression(oneOperand, 0, 0), -1);
  const uint8_t empty[] = {'E', 0xFF};
  EXPECT_EQ(EvaluateExpression(empty, 0, 0), -1);
  const uint8_t unknown[] = {'E', 'q', 0xFF};
  EXPECT_EQ(EvaluateExpression(unknown, 0, 0), -1);
}

TEST_F(OptionsTest, SystemVariablesComeFromTheMapRuntime) {
  // Index i yields 10*(i+1), so the three names sum to 10+20+30 = 60 only if each gets its own
  // index among 0, 1 and 2.
  SetSystemVariableSource([](int index) -> long { return 10 * (index + 1); });
  EXPECT_EQ(Evaluate("~SysRecNum+~SYSRETURN+~SysBreak", 0, 0), 60);
  SetSystemVariableSource([](int) -> long { return 70000; });
  EXPECT_EQ(Evaluate("~SysRecNum", 0, 0), -1);
  SetSystemVariableSource(nullptr);
  EXPECT_EQ(Evaluate("~SysReturn+1", 0, 0), 1);
}

// Only TABs before the end or a ';' are accepted; otherwise the result is -1 and the message
// quotes the first extra field. In string mode the -1 comes without a message or error code.
TEST_F(OptionsTest, CommandEnd) {
  struct Case {
    const char* text;
    int result;
    const char* message;
  } cases[] = {
      {"", 0, ""},
      {";iList", 0, ""},
      {"\t;iList", 0, ""},
      {"\t", 0, ""},
      {"junk\tmore", -1, "パラメータが余分です． →  junk"},
      {"\t\tjunk", -1, "パラメータが余分です． →  junk"},
  };
  for (const auto& c : cases) {
    Errors = ErrorState{};
    Load(c.text);
    EXPECT_EQ(ExpectCommandEnd(CommandBuffer), c.result) << c.text;
    EXPECT_EQ(U8(Errors.lastMessage), c.message) << c.text;
    EXPECT_EQ(Errors.lastHxErrorCode, c.result == 0 ? 0 : 9001) << c.text;
  }
  CurrentRun.runFlags = kRunStringMode;
  Errors = ErrorState{};
  Load("junk");
  EXPECT_EQ(ExpectCommandEnd(CommandBuffer), -1);
  EXPECT_EQ(Errors.lastMessage, "");
  EXPECT_EQ(Errors.lastHxErrorCode, 0);
}

TEST_F(OptionsTest, RandomTextNeverCrashes) {
  // The fixed seed makes every failing text reproducible.
  std::mt19937 rng(99);
  const char alphabet[] = "0123456789+-x*%/\\().$~SysRecNum\t;\x81\x95";
  for (int round = 0; round < 5000; ++round) {
    size_t n = rng() % 24;
    std::string text;
    // sizeof alphabet - 1 leaves out the terminating NUL, so none is put into the middle of the
    // text.
    for (size_t i = 0; i < n; ++i) text += alphabet[rng() % (sizeof alphabet - 1)];
    Load(text);
    long v = ReadNumber(CommandBuffer, 777);
    // ReadNumber yields either the default 777 or a value from -1 to 65535, and no text may move
    // ParseCursor past its end.
    ASSERT_TRUE(v == 777 || (v >= -1 && v <= 65535)) << text;
    ASSERT_LE(ParseCursor, text.size()) << text;
    Load("/" + text);
    gSeen.clear();
    Errors = ErrorState{};
    ParseOptions(CommandBuffer, Callback, kKeywords);
    ASSERT_LE(ParseCursor, text.size() + 1) << text;
  }
}

}  // namespace
}  // namespace zq
