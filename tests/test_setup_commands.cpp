// The Setup commands: Ank, Ebcdic, BlockMap, cTemp, Kanji, Comment, and
// cLoad / cSave reached through the dispatcher.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "codes/code_tables.h"
#include "command/dispatch.h"
#include "command/errors.h"
#include "command/handlers.h"
#include "command/run_state.h"
#include "platform/drive_names.h"
#include "tests/support.h"

namespace zq {
namespace {

using test::ReadFile;
using test::Sj;
using test::TempDir;
using test::WriteFile;

// Builds a record whose name and comment are padded with spaces like stored ones. The state
// defaults to 'D', and the tests use 'U' to mark a record that ends the lookup.
KanjiMethod Method(const char* name, uint8_t kind = kKanjiJis, char state = 'D') {
  KanjiMethod m{};
  std::memset(m.name, ' ', sizeof m.name);
  std::memcpy(m.name, name, std::strlen(name));
  std::memset(m.comment, ' ', sizeof m.comment);
  m.state = static_cast<uint8_t>(state);
  m.hostKanjiCode = kind;
  return m;
}

std::string Name(const KanjiMethod& m) { return std::string(m.name, sizeof m.name); }

// Takes the whole global image as raw bytes, so tests can compare it byte for byte before and
// after a command.
std::string ImageBytes() {
  return std::string(reinterpret_cast<const char*>(&CurrentCodeTables), kCodeTablesSize);
}

// Each test runs on a fresh, hand-built image in a temporary install folder, with quiet runs and a
// cleared error state.
class SetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallDirectory = dir_.path() + "/";
    Process.currentCodeTableName = "T.cct";
    // Hx.knj is copied in because the ApplyCodeTables call below reads from InstallDirectory.
    WriteFile(dir_ / "Hx.knj", ReadFile(std::string(ZQ_SOURCE_DIR) + "/data/Hx.knj"));
    CurrentRun.runFlags = kRunQuiet;
    ClearHxError();
    // The image is zeroed before the few fields are filled, so no bytes are left over from a
    // previous test.
    std::memset(&CurrentCodeTables, 0, sizeof CurrentCodeTables);
    std::memcpy(CurrentCodeTables.magic, "CCT4", 4);
    CurrentCodeTables.ankCode = 'J';
    CurrentCodeTables.ebcdicVariant = 'S';
    std::memset(CurrentCodeTables.comment, ' ', kCommentSize);
    KanjiMethod* list = CurrentCodeTables.kanjiMethodList;
    list[0] = Method("ALPHA");
    list[1] = Method("BETA", kKanjiShiftJis);
    list[2] = Method("GAMMA");
    list[3] = Method("LONGNAME");
    list[4] = Method("", 0, 'U');
    // Record 4 is unused, so lookups stop there, and HIDDEN at index 5 is never found.
    list[5] = Method("HIDDEN");  // after an unused record: never found
    ApplyCodeTables();
    // Applying first and then clearing the flag leaves CodeValues matching the image, with every
    // test starting unmodified.
    TablesModified = false;
  }

  // Handlers read their operand through the global ParseCursor, so it is reset for every call.
  // text_ keeps the pointer valid during the call.
  int Run(int (*handler)(const char*), const std::string& operand) {
    text_ = operand;
    ParseCursor = 0;
    return handler(text_.c_str());
  }

  // A refused command leaves the tables, the flag and the error code as told.
  void ExpectRefused(int result, int expected, Msg message, const std::string& before) {
    // A refusal sets kHxGeneral and puts the message text into lastMessage, but leaves the image
    // bytes and TablesModified unchanged.
    EXPECT_EQ(result, expected);
    EXPECT_EQ(Errors.lastHxErrorCode, kHxGeneral);
    EXPECT_NE(Errors.lastMessage.find(MsgText(message)), std::string::npos);
    EXPECT_EQ(ImageBytes(), before);
    EXPECT_FALSE(TablesModified);
  }

  TempDir dir_;
  std::string text_;
};

// Keywords match in any case and by abbreviation. Jis and Ascii keep the variant, the Kana and
// Small forms set 'K' or 'S', and "E" or Ebcdic keep it. A TAB or a following ';' command is
// accepted.
TEST_F(SetupTest, AnkKeywords) {
  struct Case {
    const char* operand;
    char startVariant;
    char ank, variant;
  };
  const Case cases[] = {
      {"Jis", 'S', 'J', 'S'},
      {"ascii", 'K', 'J', 'K'},
      {"EK", 'S', 'E', 'K'},
      {"ebcdickana", 'S', 'E', 'K'},
      {"Kana", 'S', 'E', 'K'},
      {"ES", 'K', 'E', 'S'},
      {"SMALL", 'K', 'E', 'S'},
      // One letter E is "Ebcdic" (E does not satisfy "EbcdicKana"): variant kept.
      {"E", 'K', 'E', 'K'},
      {"E", 'S', 'E', 'S'},
      {"Ebcdic", 'S', 'E', 'S'},
      {"Jis\t", 'S', 'J', 'S'},
      {"Jis;Kanji\tX", 'S', 'J', 'S'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operand);
    // ankCode starts at the opposite value, so each case shows that the command wrote it.
    CurrentCodeTables.ankCode = c.ank == 'J' ? 'E' : 'J';
    CurrentCodeTables.ebcdicVariant = c.startVariant;
    TablesModified = false;
    ASSERT_EQ(Run(CmdAnk, c.operand), 0);
    EXPECT_EQ(CurrentCodeTables.ankCode, c.ank);
    EXPECT_EQ(CurrentCodeTables.ebcdicVariant, c.variant);
    // The command applies at once: CodeValues follows the image, and ankConversion is on only for
    // 'E'.
    EXPECT_EQ(CodeValues.ankCode, c.ank);  // applied
    EXPECT_EQ(CodeValues.ankConversion, c.ank == 'E');
    EXPECT_TRUE(TablesModified);
  }
}

TEST_F(SetupTest, KeywordCommandsSetTheirField) {
  struct Case {
    int (*handler)(const char*);
    const char* operand;
    size_t offset;  // field in the image
    char value;
  };
  const Case cases[] = {
      {CmdEbcdic, "Kana", offsetof(CodeTables, ebcdicVariant), 'K'},
      {CmdEbcdic, "s", offsetof(CodeTables, ebcdicVariant), 'S'},
      {CmdBlockMap, "Hitachi", offsetof(CodeTables, hostKind), 'H'},
      {CmdBlockMap, "g", offsetof(CodeTables, hostKind), 'G'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operand);
    TablesModified = false;
    ASSERT_EQ(Run(c.handler, c.operand), 0);
    // Indexing the raw image by offsetof reads the field directly.
    EXPECT_EQ(ImageBytes()[c.offset], c.value);
    EXPECT_TRUE(TablesModified);
  }
  // The last values written, 'G' and 'S', are the applied ones.
  EXPECT_EQ(CodeValues.hostKind, 'G');
  EXPECT_EQ(CodeValues.ebcdicVariant, 'S');
}

// Every refusal returns -1, except text after a valid cTemp keyword, which returns -2.
TEST_F(SetupTest, KeywordErrorsChangeNothing) {
  struct Case {
    int (*handler)(const char*);
    const char* operand;
    int result;
  };
  const Case cases[] = {
      {CmdAnk, "Jis\tMore", -1},       // another word after the keyword
      {CmdAnk, "Japan", -1},
      {CmdAnk, "\t", -1},
      {CmdEbcdic, "Jis", -1},
      {CmdBlockMap, "Hit\tx", -1},
      {CmdCTemp, "Maybe", -1},
      {CmdCTemp, "Yes\tNo", -2},       // cTemp's trailing-text result
  };
  const std::string before = ImageBytes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operand);
    ClearHxError();
    ExpectRefused(Run(c.handler, c.operand), c.result, Msg::SpecError, before);
  }
}

TEST_F(SetupTest, NothingToDoAtTheEndOfTheCommand) {
  const std::string before = ImageBytes();
  for (auto handler : {CmdAnk, CmdEbcdic, CmdBlockMap, CmdCTemp, CmdKanji, CmdComment}) {
    // An empty operand, or one that is only a following command, does nothing: the result is 0 and
    // the image, flag and error code stay unchanged.
    for (const char* operand : {"", ";Ank\tJis"}) {
      EXPECT_EQ(Run(handler, operand), 0);
      EXPECT_EQ(ImageBytes(), before);
      EXPECT_FALSE(TablesModified);
      EXPECT_EQ(Errors.lastHxErrorCode, 0);
    }
  }
}

// cTemp No leaves the flag as it was, while Yes clears it.
TEST_F(SetupTest, CTemp) {
  TablesModified = true;
  EXPECT_EQ(Run(CmdCTemp, "No"), 0);
  EXPECT_TRUE(TablesModified);
  EXPECT_EQ(Run(CmdCTemp, "y"), 0);
  EXPECT_FALSE(TablesModified);
}

// Kanji moves the found method to index 0 and shifts the records before it down by one, leaving
// later records in place. GAMMA goes from 2 to 0, ALPHA and BETA move to 1 and 2, and LONGNAME
// stays at 3.
TEST_F(SetupTest, KanjiMovesTheMethodToTheFront) {
  ASSERT_EQ(Run(CmdKanji, "gamma"), 0);  // lower case finds the upper-case name
  const KanjiMethod* list = CurrentCodeTables.kanjiMethodList;
  EXPECT_EQ(Name(list[0]), "GAMMA   ");
  EXPECT_EQ(Name(list[1]), "ALPHA   ");
  EXPECT_EQ(Name(list[2]), "BETA    ");
  EXPECT_EQ(Name(list[3]), "LONGNAME");
  EXPECT_EQ(list[4].state, 'U');
  EXPECT_EQ(Name(list[5]), "HIDDEN  ");
  EXPECT_EQ(Name(CodeValues.method), "GAMMA   ");
  EXPECT_TRUE(TablesModified);

  // After this, the list is LONGNAME, GAMMA, ALPHA, BETA.
  ASSERT_EQ(Run(CmdKanji, "longname"), 0);  // exactly eight characters
  EXPECT_EQ(Name(list[0]), "LONGNAME");
  EXPECT_EQ(Name(list[1]), "GAMMA   ");
  EXPECT_EQ(Name(list[3]), "BETA    ");

  // The first method again: nothing moves, but the tables count as modified.
  const std::string before = ImageBytes();
  TablesModified = false;
  ASSERT_EQ(Run(CmdKanji, "LONGNAME"), 0);
  EXPECT_EQ(ImageBytes(), before);
  EXPECT_TRUE(TablesModified);
}

// Upper-casing must skip the trail byte of a double-byte character; otherwise "x" plus the kana
// would match the record at index 3 instead of index 2.
TEST_F(SetupTest, KanjiNameWithADoubleByteCharacter) {
  // "ッ" is 0x83 0x62: its second byte must not be upper-cased to 'B' ("ィ" 0x83 0x42).
  const std::string kana = Sj("ッ");
  ASSERT_EQ(kana, "\x83\x62");
  CurrentCodeTables.kanjiMethodList[2] = Method(("X" + kana).c_str());
  CurrentCodeTables.kanjiMethodList[3] = Method("X\x83\x42");
  ASSERT_EQ(Run(CmdKanji, "x" + kana), 0);
  EXPECT_EQ(Name(CurrentCodeTables.kanjiMethodList[0]), "X" + kana + "     ");
}

// In a string-mode run the method is still moved and applied, giving kClassShiftJis for BETA, but
// TablesModified stays false.
TEST_F(SetupTest, KanjiInAStringModeRunLeavesTheFlag) {
  CurrentRun.runFlags = kRunStringMode;
  ASSERT_EQ(Run(CmdKanji, "Beta"), 0);
  EXPECT_EQ(Name(CurrentCodeTables.kanjiMethodList[0]), "BETA    ");
  EXPECT_EQ(CodeValues.kanjiClass, kClassShiftJis);
  EXPECT_FALSE(TablesModified);
}

TEST_F(SetupTest, KanjiNamesNotFound) {
  const std::string before = ImageBytes();
  // A name past the unused record, a longer name, a prefix and a name with an extra trailing byte
  // are all refused.
  for (const char* operand : {"NONE", "HIDDEN", "LONGNAMEX", "ALPH", "ALPHA\xe0"}) {
    SCOPED_TRACE(operand);
    ClearHxError();
    ExpectRefused(Run(CmdKanji, operand), -1, Msg::NoSuchKanjiMethod, before);
  }
}

TEST_F(SetupTest, Comment) {
  const std::string forty(40, 'c');
  // Exactly 40 bytes fit; 41 are refused with CommentTooLong.
  ASSERT_EQ(Run(CmdComment, forty), 0);
  EXPECT_EQ(std::string(CurrentCodeTables.comment, 40), forty);
  EXPECT_TRUE(TablesModified);

  // TAB is part of the comment; ';' ends it.
  ASSERT_EQ(Run(CmdComment, Sj("ｱ\tｲ;Ank\tJis")), 0);
  // Only ';' ends the operand, so the TAB stays inside the 3-byte comment, followed by 37 spaces.
  EXPECT_EQ(std::string(CurrentCodeTables.comment, 40), Sj("ｱ\tｲ") + std::string(37, ' '));

  std::string first, second;
  // The first summary line shows the comment in parentheses.
  CodeTableSummary(first, second);
  EXPECT_NE(first.find(Sj("(ｱ\tｲ)")), std::string::npos);

  TablesModified = false;
  const std::string before = ImageBytes();
  ClearHxError();
  ExpectRefused(Run(CmdComment, std::string(41, 'c')), -1, Msg::CommentTooLong, before);
}

TEST_F(SetupTest, LoadAndSaveThroughTheDispatcher) {
  CurrentRun.runFlags = 0;
  // Commands run in order: COPY.cct is saved before Ank E, so the load brings back 'J', takes
  // COPY.cct as the current name and clears TablesModified.
  std::string text = "Comment\tSaved here;cSave\tCOPY;Ank\tE;cLoad\tCOPY";
  ParseCursor = 0;
  EXPECT_EQ(DispatchCommands(text.c_str()), 0);
  EXPECT_EQ(ReadFile(dir_ / "COPY.cct").size(), kCodeTablesSize);
  // The load brought back the saved image: AnkCode 'J', not the later 'E'.
  EXPECT_EQ(CurrentCodeTables.ankCode, 'J');
  EXPECT_EQ(std::string(CurrentCodeTables.comment, 10), "Saved here");
  EXPECT_EQ(Process.currentCodeTableName, "COPY.cct");
  EXPECT_FALSE(TablesModified);

  text = "Kanji\tbeta;cLoad\tMISSING";
  ParseCursor = 0;
  // The failed load returns -2 with kHxOtherOpen, while the Kanji command before it has already
  // moved BETA and set the flag.
  EXPECT_EQ(DispatchCommands(text.c_str()), -2);
  EXPECT_EQ(Errors.lastHxErrorCode, kHxOtherOpen);
  EXPECT_EQ(Name(CurrentCodeTables.kanjiMethodList[0]), "BETA    ");
  EXPECT_TRUE(TablesModified);
}

}  // namespace
}  // namespace zq
