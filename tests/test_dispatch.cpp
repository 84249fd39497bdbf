// The command tables and the dispatcher: lookup by name, abbreviation, alias
// and menu key, the prefixes, resynchronisation after a handler, failures
// that do not stop the list, cancellation and the silence of string mode.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "app/command_table.h"
#include "command/dispatch.h"
#include "command/errors.h"
#include "command/run_state.h"
#include "platform/drive_names.h"
#include "tests/support.h"

namespace zq {
namespace {

using test::U8;

class DispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ResetProcessState(dir.path() + "/", false);  // no boxes in unit tests
    ReplaceTopCommandTable(nullptr);
    CurrentEntry = nullptr;
  }
  void TearDown() override {
    ReplaceTopCommandTable(nullptr);
    CurrentRun.cancelFlag = false;
    CurrentRun.runFlags = 0;
  }
  // Runs a command list from the start of the CommandBuffer.
  int Run(const std::string& text) {
    std::memcpy(CommandBuffer, text.c_str(), text.size() + 1);
    ParseCursor = 0;
    return DispatchCommands(CommandBuffer);
  }
  test::TempDir dir;
};

// ---- lookup in the built-in table ----

struct FindCase {
  const char* text;
  const char* name;  // nullptr: not found
  size_t cursor;     // cursor after the search
};

void CheckFind(const FindCase& c) {
  std::strcpy(CommandBuffer, c.text);
  ParseCursor = 0;
  CurrentEntry = nullptr;
  bool found = FindCommand(CommandBuffer);
  if (c.name == nullptr) {
    EXPECT_FALSE(found) << c.text << " found " << (CurrentEntry ? CurrentEntry->name : "");
  } else {
    ASSERT_TRUE(found) << c.text;
    EXPECT_STREQ(CurrentEntry->name, c.name) << c.text;
  }
  EXPECT_EQ(ParseCursor, c.cursor) << c.text;
}

TEST_F(DispatchTest, NamesAbbreviationsAndAliasesIgnoreCase) {
  const FindCase cases[] = {
      {"GetText", "GetText", 7},   {"GETTEXT", "GetText", 7},  {"gettext", "GetText", 7},
      {"gt", "GetText", 2},        {"IMTEXT", "GetText", 6},   {"imt", "GetText", 3},
      {"GetTextX", nullptr, 0},    {"GetTex", nullptr, 0},     {"GetText/Code", "GetText", 7},
      {"GetText\tA:X", "GetText", 7}, {"GetText;iList", "GetText", 7},
      {"gd", "GetData", 2},        {"IMDATA", "GetRand", 6},   {"IMD", "GetRand", 3},
      {"MIDATA", "PutRand", 6},    {"mid", "PutRand", 3},      {"MITEXT", "PutText", 6},
      {"pd", "PutData", 2},        {"Convert", "Convert", 7},  {"CV", "Convert", 2},
      {"vd", "VirDrive", 2},       {"il", "iList", 2},         {"idel", "iDelete", 4},
      {"ie", "iEdit", 2},          {"ifo", "iFormat", 3},      {"idc", "iDiskCopy", 3},
      {"sh", "Shell", 2},          {"*", "Shell", 1},          {"#", "dPrompt", 1},
      {"dp", "dPrompt", 2},        {"ChgCode", "Setup", 7},    {"cc", "Setup", 2},
      {"su", "Setup", 2},          {"an", "Ank", 2},           {"Ebcdic", "Ebcdic", 6},
      {"kan", "Kanji", 3},         {"bm", "BlockMap", 2},      {"com", "Comment", 3},
      {"AnkAnk", "AnkAnk", 6},     {"EK-JIS8", "Ek-Jis8", 7},  {"je", "Jis8-Ek", 2},
      {"ea", "Es-Ascii", 2},       {"Ascii-Es", "Ascii-Es", 8}, {"ua", "User-A", 2},
      {"User-B", "User-B", 6},     {"ct", "cTemp", 2},         {"cLoad", "cLoad", 5},
      {"cs", "cSave", 2},
      // The walk over the top table ends at Pause, the first row without a
      // title: Pause, Remark and Exit are never found.
      {"Pause", nullptr, 0},       {"pau", nullptr, 0},        {"***", nullptr, 0},
      {"Remark", nullptr, 0},      {"rem", nullptr, 0},        {"Exit", nullptr, 0},
      {"", nullptr, 0},            {"\tGetText", nullptr, 0},
  };
  for (const auto& c : cases) CheckFind(c);
}

TEST_F(DispatchTest, MenuKeys) {
  const FindCase cases[] = {
      {"3", "iList", 1},       {"11", "GetText", 2},   {"1\t1", "GetText", 3},
      {"07", "cLoad", 2},      {"051", "Ek-Jis8", 3},  {"1", "Convert", 1},
      {"0", "Setup", 1},       {"8", "Shell", 1},      {"3\tA:", "iList", 2},
      {"16\tA:X", "PutRand", 3}, {"05", "AnkAnk", 2},
      // The first row whose key matches decides and the cursor stays where
      // the keys led.
      {"09", nullptr, 1},      {"0\t9", nullptr, 2},   {"11\t5", nullptr, 3},
      {"31", nullptr, 1},      {"X", nullptr, 0},      {"n", nullptr, 0},
      {"0n", "Setup", 1},
  };
  for (const auto& c : cases) CheckFind(c);
}

// ---- running lists with the built-in table (only the no-op commands run) ----

struct RunCase {
  const char* text;
  int result;
  int code;             // LastHxErrorCode afterwards
  const char* message;  // last report, "" for none
};

TEST_F(DispatchTest, BuiltInListsAndReports) {
  const RunCase cases[] = {
      {"", 0, 0, ""},
      {"*", 0, 0, ""},
      {"#", 0, 0, ""},
      {"Shell\tdir;#", 0, 0, ""},
      {"Ek-Jis8\tx;User-B;051", 0, 0, ""},
      {"-*", 0, 0, ""},
      {"@#", 0, 0, ""},
      {"!iFormat\tA:\t/X;*", 0, 0, ""},
      {"!Bogus", 0, 0, ""},
      {"Convert", -1, 9001, "未定義コマンドです．"},
      {"cv", -1, 9001, "未定義コマンドです．"},
      {"1", -1, 9001, "未定義コマンドです．"},
      {"0", -1, 9001, "未定義コマンドです．"},
      {"ChgCode", -1, 9001, "未定義コマンドです．"},
      // The field after a group word is taken as the next command; a menu
      // key takes its TAB along, so there the rest up to ';' is discarded.
      {"cc\tfoo", -1, 9001, "コマンドがありません． →  foo"},
      {"cc\tfoo;*", 0, 9001, "コマンドがありません． →  foo"},
      {"Setup\t*", 0, 9001, "未定義コマンドです． →  *"},
      {"1\tfoo", -1, 9001, "未定義コマンドです． →  foo"},
      {"Convert/x", -1, 9001, "未定義コマンドです． →  /x"},
      {"AnkAnk", -1, 9001, "未定義コマンドです．"},
      {"GetTextX\tA:X", -1, 9001, "コマンドがありません． →  GetTextX"},
      {"-Bogus", -1, 9001, "コマンドがありません． →  Bogus"},
      {"Pause", -1, 9001, "コマンドがありません． →  Pause"},
      {"09", -1, 9001, "コマンドがありません． →  09"},
      // Three commands, the second failing: the third still runs and decides.
      {"*;Bogus;#", 0, 9001, "コマンドがありません． →  Bogus"},
      {"*;#;Bogus", -1, 9001, "コマンドがありません． →  Bogus"},
      {"*\t;\t#", 0, 0, ""},
  };
  for (const auto& c : cases) {
    Errors = ErrorState{};
    EXPECT_EQ(Run(c.text), c.result) << c.text;
    EXPECT_EQ(Errors.lastHxErrorCode, c.code) << c.text;
    EXPECT_EQ(U8(Errors.lastMessage), c.message) << c.text;
  }
}

TEST_F(DispatchTest, StringModeIsSilentAboutUnknownWords) {
  CurrentRun.runFlags = kRunStringMode;
  EXPECT_EQ(Run("Bogus;*"), 0);
  EXPECT_EQ(Run("*;Bogus"), -1);
  EXPECT_EQ(Errors.lastHxErrorCode, 0);
  EXPECT_EQ(Errors.lastMessage, "");
  EXPECT_EQ(test::ReadFile(dir / "ZQ.ERR"), "");
  // A group word still reports: the word was recognised.
  EXPECT_EQ(Run("Convert"), -1);
  EXPECT_EQ(Errors.lastHxErrorCode, 9001);
  // The same unknown word in argument mode is reported and logged.
  CurrentRun.runFlags = 0;
  Errors = ErrorState{};
  EXPECT_EQ(Run("Bogus"), -1);
  EXPECT_EQ(Errors.lastHxErrorCode, 9001);
  EXPECT_NE(test::ReadFile(dir / "ZQ.ERR").find(test::Sj("コマンドがありません． →  Bogus")),
            std::string::npos);
}

TEST_F(DispatchTest, CancelSeenAfterACommandStopsTheList) {
  CurrentRun.cancelFlag = true;  // as if pressed while the first command ran
  EXPECT_EQ(Run("*;Bogus"), -1);
  EXPECT_EQ(Errors.lastHxErrorCode, 9003);
  EXPECT_EQ(Errors.lastMessage, "");  // Bogus never ran
}

// ---- a table of recording handlers ----

std::vector<std::string> gCalls;
int gFiveCount = 0;

std::string FieldAtCursor(const char* buffer) {
  const char* p = buffer + ParseCursor;
  return std::string(p, std::strcspn(p, "\t;"));
}

int Record(const char* buffer) {
  gCalls.push_back(std::string(CurrentEntry->name) + "|" + FieldAtCursor(buffer));
  return 0;
}
int Fail(const char* buffer) {
  Record(buffer);
  SetHxError(kHxWinOpen, 0);
  return -1;
}
int Cancel(const char* buffer) {
  Record(buffer);
  CurrentRun.cancelFlag = true;
  return 0;
}
// Reads two fields, as a handler with operands does, and stops after them.
int TwoFields(const char* buffer) {
  Record(buffer);
  for (int i = 0; i < 2; ++i) {
    if (i > 0 && buffer[ParseCursor] == '\t') ++ParseCursor;
    while (buffer[ParseCursor] != '\0' && buffer[ParseCursor] != '\t' && buffer[ParseCursor] != ';')
      ++ParseCursor;
  }
  return 0;
}
int Five(const char* buffer) {
  Record(buffer);
  ++gFiveCount;
  return 5;
}

const CommandEntry kMembers[] = {
    {"m", nullptr, ('1' << 8) | kRowOrdinary, "Member", "mem", nullptr, nullptr, Record},
    {"d", nullptr, ('2' << 8) | kRowOrdinary, "Dup", nullptr, nullptr, nullptr, Record},
    {},
};
const CommandEntry kTestTable[] = {
    {"a", nullptr, ('1' << 8) | kRowOrdinary, "Alpha", "al", "A1", "A2", Record},
    {"b", nullptr, ('2' << 8) | kRowOrdinary, "Bad", nullptr, nullptr, nullptr, Fail},
    {"s", nullptr, ('3' << 8) | kRowOrdinary, "Stop", nullptr, nullptr, nullptr, Cancel},
    {"t", nullptr, ('4' << 8) | kRowOrdinary, "Two", nullptr, nullptr, nullptr, TwoFields},
    {"g", kMembers, ('5' << 8) | kRowOrdinary, "Group", "grp", nullptr, nullptr, nullptr},
    // Found only through the group: the group is searched depth first.
    {"d", nullptr, ('6' << 8) | kRowOrdinary, "Dup", nullptr, nullptr, nullptr, Five},
    {"f", nullptr, ('7' << 8) | kRowOrdinary, "Five", nullptr, nullptr, nullptr, Five},
    {"h", nullptr, ('8' << 8) | kRowHidden, "Hide", nullptr, nullptr, nullptr, Record},
    {"x", nullptr, ('X' << 8) | kRowExit, "Quit", nullptr, nullptr, nullptr, Record},
    {nullptr, nullptr, ('9' << 8) | kRowOrdinary, "Untitled", nullptr, nullptr, nullptr, Record},
    {},
};

struct ListCase {
  const char* text;
  std::vector<std::string> calls;
  int result;
  int code;
};

TEST_F(DispatchTest, HandlersResynchronisationAndResults) {
  ReplaceTopCommandTable(kTestTable);
  const ListCase cases[] = {
      {"", {}, 0, 0},
      {"Alpha", {"Alpha|"}, 0, 0},
      {"al\tx\ty;A2\tz", {"Alpha|x", "Alpha|z"}, 0, 0},
      // '/' ends the word: the handler starts on it.
      {"Alpha/Opt\tv", {"Alpha|/Opt"}, 0, 0},
      // A handler that reads its fields and stops on a TAB: the next field
      // is the next command.
      {"Two\ta\tb\tFive", {"Two|a", "Five|"}, 5, 0},
      {"Two\ta\tb;Alpha", {"Two|a", "Alpha|"}, 0, 0},
      {"Alpha\t;\tFive", {"Alpha|", "Five|"}, 5, 0},
      {"!Alpha\tx;Alpha\ty", {"Alpha|y"}, 0, 0},
      {"-Alpha;@Alpha\tq", {"Alpha|", "Alpha|q"}, 0, 0},
      {"Alpha;Bad;Alpha", {"Alpha|", "Bad|", "Alpha|"}, 0, 9024},
      {"Alpha;Alpha;Bad", {"Alpha|", "Alpha|", "Bad|"}, -1, 9024},
      {"Five;Alpha", {"Five|", "Alpha|"}, 0, 0},
      {"Alpha;Five", {"Alpha|", "Five|"}, 5, 0},
      {"Stop;Alpha", {"Stop|"}, -1, 9003},
      {"Dup", {"Dup|"}, 0, 0},  // the member, not the later top row
      {"mem\tk", {"Member|k"}, 0, 0},
      {"5\t1\tk", {"Member|k"}, 0, 0},
      {"52", {"Dup|"}, 0, 0},
      {"6", {"Dup|"}, 5, 0},
      {"Hide;Quit;Untitled;8;X;9", {}, -1, 9001},
      {"Group\tz", {}, -1, 9001},
      {";Alpha", {"Alpha|"}, 0, 9001},  // the empty command is not found
  };
  for (const auto& c : cases) {
    gCalls.clear();
    Errors = ErrorState{};
    CurrentRun.cancelFlag = false;
    EXPECT_EQ(Run(c.text), c.result) << c.text;
    EXPECT_EQ(gCalls, c.calls) << c.text;
    EXPECT_EQ(Errors.lastHxErrorCode, c.code) << c.text;
  }
}

TEST_F(DispatchTest, CursorBeyondTheTextIsClamped) {
  static const CommandEntry overrun[] = {
      {"o", nullptr, ('1' << 8) | kRowOrdinary, "Over", nullptr, nullptr, nullptr,
       [](const char*) {
         ParseCursor += 1000;
         return 0;
       }},
      {},
  };
  ReplaceTopCommandTable(overrun);
  EXPECT_EQ(Run("Over;Over"), 0);
  EXPECT_EQ(ParseCursor, std::strlen(CommandBuffer));
}

TEST_F(DispatchTest, RandomTextNeverCrashesTheLookup) {
  // Only the lookup: the built-in handlers belong to other subsystems.
  std::mt19937 rng(1234);
  const char alphabet[] = "0123456789\t;/!-@*#abcgtGTXn\x81\x95\\";
  for (int round = 0; round < 2000; ++round) {
    size_t n = rng() % 12;
    std::string text;
    for (size_t i = 0; i < n; ++i) text += alphabet[rng() % (sizeof alphabet - 1)];
    std::strcpy(CommandBuffer, text.c_str());
    ParseCursor = 0;
    if (FindCommand(CommandBuffer)) {
      ASSERT_NE(CurrentEntry, nullptr);
    }
    ASSERT_LE(ParseCursor, text.size()) << text;
  }
}

}  // namespace
}  // namespace zq
