// Virtual drives (VirDrive, ResolveDriveName) and the diskette commands,
// whose command lines are checked exactly and otherwise have no effect.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "command/dispatch.h"
#include "command/errors.h"
#include "command/handlers.h"
#include "command/run_state.h"
#include "drives/diskette.h"
#include "platform/drive_names.h"
#include "tests/support.h"

namespace zq {
namespace {

using test::Sj;
using test::U8;

// Fixture for the drive and diskette tests: each test starts from process state reset onto its own
// temporary folder and from default diskette settings, and the drive bindings it made are removed
// afterwards.
class DrivesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ResetProcessState(dir.path() + "/", false);
    // Commands store their parsed options in the process-wide Diskette, so it is reset here to
    // keep one test's options out of the next test's checks.
    Diskette = DisketteSettings{};
  }
  void TearDown() override {
    // VirtualDriveTable is process-wide and the tests bind entries such as 0, 1, 5 and 27, so
    // every entry is emptied to keep bindings from reaching the next test.
    for (auto& entry : VirtualDriveTable) entry.clear();
  }

  // Puts `text` (CP932) into the command buffer as a handler finds it (the
  // command word and its TAB already read) and runs the handler.
  int Run(CommandHandler handler, const std::string& text) {
    // The text and the NUL written after it must both fit in CommandBuffer.
    EXPECT_LT(text.size(), kCommandBufferSize);
    std::memcpy(CommandBuffer, text.data(), text.size());
    CommandBuffer[text.size()] = '\0';
    // The handler parses from ParseCursor in ParseText, so both are pointed at the start of the
    // new text; the cleared error state lets each case see only the message and code of its own
    // run.
    ParseCursor = 0;
    ParseText = CommandBuffer;
    Errors = ErrorState{};
    // The handler's own return value is passed back: 0 on success and -1 on every failure in the
    // cases below.
    return handler(CommandBuffer);
  }

  test::TempDir dir;
};

// ---- VirDrive ----

TEST_F(DrivesTest, VirDriveBindings) {
  // p255 is '/' plus 254 letters, 255 bytes, the longest path accepted; p256 is one byte longer
  // and is refused.
  const std::string p255 = "/" + std::string(254, 'p');
  const std::string p256 = "/" + std::string(255, 'p');
  // The report line holds the path from its '/' and is cut at 259 bytes.
  std::string tooLong = Sj("パス名が長すぎます． →  ") + p256;
  // The expected report is built in CP932 and cut at kReportLineMax bytes, as the handler cuts it.
  // Only then is it converted to UTF-8, because the cut is made on the CP932 bytes.
  tooLong = U8(tooLong.substr(0, kReportLineMax));
  // Each case is one command line, with its return code, the table entry to check and that entry's
  // contents afterwards. message is the whole report line, or empty when none is expected.
  struct Case {
    std::string text;
    int rc;
    int index;          // entry to look at
    std::string entry;  // its contents afterwards (CP932)
    std::string message;
  } cases[] = {
      {"A:\t/data/host", 0, 1, "/data/host\\", ""},
      {"A:\tC:\\DATA", 0, 1, "C:\\DATA\\", ""},
      {"a:\tC:\\DATA\\", 0, 1, "C:\\DATA\\", ""},           // already ends in '\'
      {"z:\t/z;iList", 0, 26, "/z\\", ""},                   // ends at ';'
      {"@:\t/cwd\textra", 0, 0, "/cwd\\", ""},               // ends at TAB
      {"?:\t/q", 0, 27, "/q\\", ""},
      {"A:\t" + p255, 0, 1, p255 + "\\", ""},
      {"A:\t" + Sj("/データ/ソ"), 0, 1, Sj("/データ/ソ") + "\\", ""},  // 0x5C as second byte
      {"", 0, 1, "/old\\", ""},
      {";iList", 0, 1, "/old\\", ""},
      {"A:", 0, 1, "/old\\", ""},                            // cannot clear a binding
      {"A:\t", 0, 1, "/old\\", ""},
      {"A:;", 0, 1, "/old\\", ""},
      {"A:\t;", 0, 1, "/old\\", ""},
      {"A:\t" + p256, -1, 1, "/old\\", tooLong},
      {"AB:", -1, 1, "/old\\", "ドライブ名が正しくありません． →  AB:"},
      {"1:\t/x", -1, 1, "/old\\", "ドライブ名が正しくありません． →  1:"},
      {"A", -1, 1, "/old\\", "ドライブ名が正しくありません． →  A"},
      {"A:x", -1, 1, "/old\\", "第１パラメータはドライブ名だけです． →  A:x"},
      {"A: /x", -1, 1, "/old\\", "第１パラメータはドライブ名だけです． →  A: "},
  };
  // Entry 1 is bound to "/old\\" before every case, so empty, malformed or refused lines can show
  // that they leave an existing binding unchanged.
  for (const auto& c : cases) {
    VirtualDriveTable[1] = "/old\\";
    EXPECT_EQ(Run(CmdVirDrive, c.text), c.rc) << c.text;
    EXPECT_EQ(VirtualDriveTable[c.index], c.entry) << c.text;
    EXPECT_EQ(U8(Errors.lastMessage), c.message) << c.text;
    // Every refused line records hx code 9001; an accepted line leaves the code at 0.
    EXPECT_EQ(Errors.lastHxErrorCode, c.rc == 0 ? 0 : 9001) << c.text;
  }
}

// '@' maps to 0, letters map case-insensitively from A=1 to Z=26, and '?' maps to 27. Every other
// byte gives -1, including '[' (the byte after 'Z'), digits, ':', '\\' and the CP932 lead byte
// 0x83.
TEST_F(DrivesTest, DriveIndexCoversAllCharacters) {
  struct Case { char letter; int index; } cases[] = {
      {'@', 0}, {'A', 1}, {'a', 1}, {'Z', 26}, {'z', 26}, {'?', 27},
      {'[', -1}, {'0', -1}, {':', -1}, {'\\', -1}, {static_cast<char>(0x83), -1}};
  for (const auto& c : cases) EXPECT_EQ(DriveIndex(c.letter), c.index) << c.letter;
}

// When a name starts with a bound drive character and ':', the binding (which already ends in
// '\\') replaces that prefix. For example, "A:PAY.DAT" becomes "/data/host\\" + "PAY.DAT". Unbound
// drives, names without a drive and non-drive characters come back exactly as written.
TEST_F(DrivesTest, ResolveDriveName) {
  VirtualDriveTable[1] = "/data/host\\";
  VirtualDriveTable[0] = "/start\\";
  struct Case { const char* name; const char* want; } cases[] = {
      {"A:PAY.DAT", "/data/host\\PAY.DAT"},
      {"a:sub\\X", "/data/host\\sub\\X"},
      {"@:x", "/start\\x"},
      {"B:NAME", "B:NAME"},        // unbound: as written
      {"B:\\a\\b", "B:\\a\\b"},
      {"PAY.DAT", "PAY.DAT"},      // no drive
      {"1:X", "1:X"},              // not a drive character
      {"A", "A"},
  };
  for (const auto& c : cases) EXPECT_EQ(ResolveDriveName(c.name), c.want) << c.name;
}

// Start-up binds '@' to the given folder with a '\\' appended and empties letter entry 5, while
// entry 27 ('?') keeps its binding.
TEST_F(DrivesTest, StartUpBindsTheCurrentFolderToAt) {
  VirtualDriveTable[5] = "/e\\";
  VirtualDriveTable[27] = "/q\\";
  EXPECT_TRUE(InitVirtualDrives("/home/user"));
  EXPECT_EQ(VirtualDriveTable[0], "/home/user\\");
  EXPECT_EQ(VirtualDriveTable[5], "");
  EXPECT_EQ(VirtualDriveTable[27], "/q\\");
  EXPECT_EQ(ResolveDriveName("@:PAY"), "/home/user\\PAY");
  // A 256-byte folder is refused with false, and entry 0 keeps the binding from the previous call.
  EXPECT_FALSE(InitVirtualDrives(std::string(256, 'x')));
  EXPECT_EQ(VirtualDriveTable[0], "/home/user\\");
}

// The dispatcher reaches CmdVirDrive through both "vd" and "VirDrive". The ';' ends the first path
// and starts the second command, so b (2) and c (3) are both bound.
TEST_F(DrivesTest, VirDriveThroughTheDispatcher) {
  std::strcpy(CommandBuffer, "vd\tb:\t/data/host;VirDrive\tc:\t/other");
  ParseCursor = 0;
  EXPECT_EQ(DispatchCommands(CommandBuffer), 0);
  EXPECT_EQ(VirtualDriveTable[2], "/data/host\\");
  EXPECT_EQ(VirtualDriveTable[3], "/other\\");
}

// ---- host file specs ----

TEST_F(DrivesTest, ParseHostFileSpec) {
  // Letters A to P give drives 1 to 16 and digits 0 to 3 give 17 to 20. The name is upper-cased
  // and padded with blanks to 17 characters. end is ParseCursor after the operand: a blank, TAB,
  // '/', ';' or a byte of 0x80 or more stops the scan. The characters '|', '{', '}', '~' and 0x7F
  // start the name over, so only the last run is kept. The name is kept as preset when nothing
  // follows the colon. An 18-character name, a second colon, a colon after a split and a bad drive
  // all give EINVAL.
  struct Case {
    const char* text;
    int rc;
    int drive;
    const char* name;  // 17 characters when parsed
    size_t end;        // cursor afterwards
  } cases[] = {
      {"A:PAYROLL", 0, 1, "PAYROLL          ", 9},
      {"p:x", 0, 16, "X                ", 3},
      {"0:a", 0, 17, "A                ", 3},
      {"3:a", 0, 20, "A                ", 3},
      {"  b:name.1", 0, 2, "NAME.1           ", 10},    // leading blanks
      {"A:", 0, 1, "*                ", 2},            // preset kept
      {"NAME", 0, 0, "NAME             ", 4},           // no drive
      {":X", 0, 0, "X                ", 2},             // empty drive field: no drive
      {"A:*?.#@$_-z", 0, 1, "*?.#@$_-Z        ", 11},
      {"A:12345678901234567", 0, 1, "12345678901234567", 19},
      {"A:ABC|DEF", 0, 1, "DEF              ", 9},        // split: last run counts
      {"A:ABC{DE}F~G\x7FH", 0, 1, "H                ", 14},
      {"A:X Y", 0, 1, "X                ", 3},           // blank ends the operand
      {"A:X\tB:", 0, 1, "X                ", 3},
      {"A:X/Long", 0, 1, "X                ", 3},
      {"A:X;", 0, 1, "X                ", 3},
      {"A:\x83\x5C", 0, 1, "*                ", 2},       // bytes >= 0x80 end it
      {"A:123456789012345678", EINVAL, 0, nullptr, 0},  // 18 characters
      {"Q:X", EINVAL, 0, nullptr, 0},                   // drive letter beyond P
      {"4:X", EINVAL, 0, nullptr, 0},
      {"AB:X", EINVAL, 0, nullptr, 0},
      {"A:B:X", EINVAL, 0, nullptr, 0},
      {"X|A:B", EINVAL, 0, nullptr, 0},                  // colon after a split
      {"#:X", EINVAL, 0, nullptr, 0},
  };
  // Each case gets a fresh spec preset to "*", so that the "A:" case can show the preset
  // surviving. On an error only the return code is checked.
  for (const auto& c : cases) {
    std::strcpy(CommandBuffer, c.text);
    ParseCursor = 0;
    HostFileSpec hostSpec;
    ClearHostFileSpec(hostSpec, "*");
    ASSERT_EQ(ParseHostFileSpec(CommandBuffer, hostSpec), c.rc) << c.text;
    if (c.rc != 0) continue;
    EXPECT_EQ(hostSpec.drive, c.drive) << c.text;
    // The name is compared over all kHostNameLength bytes, trailing blanks included.
    EXPECT_EQ(std::string(hostSpec.name, kHostNameLength), c.name) << c.text;
    EXPECT_EQ(ParseCursor, c.end) << c.text;
  }
}

// ---- diskette commands ----

struct CommandCase {
  // A handler and the text it parses after its command word, run through the fixture's Run.
  CommandHandler handler;
  const char* text;
  int rc;
  const char* message;  // the whole report line, "" for none
};

// These handlers only check their lines. A refused line returns -1, sets hx code 9001 and leaves
// the full report line. Where an option word matched only in part, the report shows the characters
// after the matched part: "/Longer" gives "er" and "/Qx" gives "x".
TEST_F(DrivesTest, DisketteCommandLines) {
  const CommandCase cases[] = {
      // iList
      {CmdIList, "A:", 0, ""},
      {CmdIList, "A:*.DAT", 0, ""},
      {CmdIList, "/Short\tA:\t/Pause\t12", 0, ""},
      {CmdIList, "/W\tA:;iList", 0, ""},
      {CmdIList, "/Pause\t0:X", 0, ""},         // a drive after an optional number
      {CmdIList, "A:\t/Pause\t2+3x4", 0, ""},
      {CmdIList, "", -1, "ホストドライブ名は省略できません．"},
      {CmdIList, ":X", -1, "ホストドライブ名は省略できません． →  :X"},
      {CmdIList, "PAY", -1, "ホストドライブ名は省略できません． →  PAY"},
      {CmdIList, "Q:X", -1, "ホストファイルの指定に誤りがあります． →  Q:X"},
      {CmdIList, "AB:X", -1, "ホストファイルの指定に誤りがあります． →  AB:X"},
      {CmdIList, "A:123456789012345678", -1, "ホストファイルの指定に誤りがあります． →  A:123456789012345678"},
      {CmdIList, "A:\tB:", -1, "パラメータが余分です． →  B:"},
      {CmdIList, "/Longer\tA:", -1, "オプションに誤りがあります． →  er"},
      {CmdIList, "/Bogus\tA:", -1, "オプションはありません． →  /Bogus"},
      {CmdIList, "A:\t/Pause\t3-5", -1, "オプションに誤りがあります． →  3-5"},
      // iDelete
      {CmdIDelete, "A:PAYROLL", 0, ""},
      {CmdIDelete, "/Query\tA:PAYROLL\t/NoQuery", 0, ""},
      {CmdIDelete, "A:", -1, "ホストファイル名が必要です． →  A:"},
      {CmdIDelete, "A:|", -1, "ホストファイル名が必要です． →  A:|"},
      {CmdIDelete, "PAYROLL", -1, "ホストドライブ名は省略できません． →  PAYROLL"},
      {CmdIDelete, "A:X\t/Qx", -1, "オプションに誤りがあります． →  x"},
      // iEdit
      {CmdIEdit, "A:X", 0, ""},
      {CmdIEdit, "A:X\t/Code\tJis8", 0, ""},
      {CmdIEdit, "A:X\t/c\tebck", 0, ""},
      {CmdIEdit, "A:X\t/Code", -1, "オプションのパラメータがありません． →  /Code"},
      {CmdIEdit, "A:X\t/Code\tKanji", -1, "オプションに誤りがあります． →  Kanji"},
      {CmdIEdit, "A:X\t/Code\tAnkx", -1, "オプションに誤りがあります． →  Ankx"},
      {CmdIEdit, "A:", -1, "ホストファイル名が必要です． →  A:"},
      // iFormat
      {CmdIFormat, "A:", 0, ""},
      {CmdIFormat, "A:\t/VolumeID\tabc123", 0, ""},
      {CmdIFormat, "A:\t/VolumeID\t?", 0, ""},
      {CmdIFormat, "A:\t/Type\tToshiba\t/Media\t2HD-1024\t/Owner\tTaro_Yamada\t/SUrely\tYes", 0, ""},
      {CmdIFormat, "A:\t/VolumeID\tABC1234", -1, "オプションに誤りがあります． →  ABC1234"},
      {CmdIFormat, "A:\t/VolumeID\tAB!", -1, "オプションに誤りがあります． →  AB!"},
      {CmdIFormat, "A:\t/Owner\t1ABC", -1, "オプションに誤りがあります． →  1ABC"},
      {CmdIFormat, "A:\t/Owner\tABCDEFGHIJKLMNO", -1, "オプションに誤りがあります． →  ABCDEFGHIJKLMNO"},
      {CmdIFormat, "A:\t/Owner\tAB%", -1, "オプションに誤りがあります． →  AB%"},
      {CmdIFormat, "A:\t/Owner", -1, "オプションのパラメータがありません． →  /Owner"},
      {CmdIFormat, "A:\t/Media\t2HD-128", -1, "オプションに誤りがあります． →  2HD-128"},
      {CmdIFormat, "A:\t/Type\tIBM", -1, "オプションに誤りがあります． →  IBM"},
      {CmdIFormat, "A:\t/SUrely\tMaybe", -1, "オプションに誤りがあります． →  Maybe"},
      {CmdIFormat, "A:\t/S", -1, "オプションはありません． →  /S"},
      {CmdIFormat, "A:X\tB:", -1, "パラメータが余分です． →  B:"},
      // iDiskCopy
      {CmdIDiskCopy, "A:\tB:", 0, ""},
      {CmdIDiskCopy, "/NoPause\tA:\tB:\t/Format\t/Type\t1.44mb\t/ALL", 0, ""},
      {CmdIDiskCopy, "A:\tB:\t/Format\t?", 0, ""},
      {CmdIDiskCopy, "A:\tB:\tC:", -1, "パラメータが余分です． →  C:"},
      {CmdIDiskCopy, "A:", -1, "コピー先のホストドライブ名は省略できません．"},
      {CmdIDiskCopy, "A:\tX", -1, "コピー先のホストドライブ名は省略できません． →  X"},
      {CmdIDiskCopy, "A:\tR:", -1, "コピー先ホストファイルの指定に誤りがあります． →  R:"},
      {CmdIDiskCopy, "R:\tB:", -1, "コピー元ホストファイルの指定に誤りがあります． →  R:"},
      {CmdIDiskCopy, "X\tB:", -1, "ホストドライブ名は省略できません． →  X"},
      {CmdIDiskCopy, "A:\tB:\t/Format\tNo", -1, "パラメータが余分です． →  No"},  // not a value: Format alone
      {CmdIDiskCopy, "A:\tB:\t/Type\t2mb", -1, "オプションに誤りがあります． →  2mb"},
  };
  // The code check covers every case: 9001 when refused and 0 when accepted.
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.handler, c.text), c.rc) << c.text;
    EXPECT_EQ(U8(Errors.lastMessage), c.message) << c.text;
    EXPECT_EQ(Errors.lastHxErrorCode, c.rc == 0 ? 0 : 9001) << c.text;
  }
}

// The parser's own error code (EINVAL for "Q:X") is carried into lastWinError. A missing drive is
// found by the handler and is not a parser error, so lastWinError stays 0.
TEST_F(DrivesTest, SyntaxErrorPassesTheParserCode) {
  EXPECT_EQ(Run(CmdIList, "Q:X"), -1);
  EXPECT_EQ(Errors.lastWinError, EINVAL);
  EXPECT_EQ(Run(CmdIList, ""), -1);
  EXPECT_EQ(Errors.lastWinError, 0);
}

// In string mode, the extra-parameter error still fails the command but leaves no report line. The
// flags are set back to 0 afterwards.
TEST_F(DrivesTest, ExtraTextIsSilentInStringMode) {
  CurrentRun.runFlags = kRunStringMode;
  EXPECT_EQ(Run(CmdIDiskCopy, "A:\tB:\tC:"), -1);
  EXPECT_EQ(Errors.lastMessage, "");
  CurrentRun.runFlags = 0;
}

// Each run starts from the command's defaults and then applies the options written, in any order
// around the drive. The first run shows iFormat's defaults: type "G ", media "? ", volume ID
// "HALVX" set, no owner, and '?' for the answer to /SUrely.
TEST_F(DrivesTest, DefaultsThenUserOptionsAreRead) {
  ASSERT_EQ(Run(CmdIFormat, "A:"), 0);
  EXPECT_EQ(Diskette.formatType, "G ");
  EXPECT_EQ(Diskette.formatMedia, "? ");
  EXPECT_TRUE(Diskette.volumeSet);
  EXPECT_EQ(Diskette.volumeId, "HALVX");
  EXPECT_FALSE(Diskette.ownerSet);
  EXPECT_EQ(Diskette.surely, '?');

  // The owner is upper-cased and '_' becomes a blank, so "taro_y.\\#" is stored as "TARO Y.\\#".
  // Media "2d" gives "03", "/t m" gives type "M " and "/su n" gives 'N'.
  ASSERT_EQ(Run(CmdIFormat, "/Owner\ttaro_y.\\#\tb:\t/VolumeID\tv-1.@_\t/Media\t2d\t/t\tm\t/su\tn"), 0);
  EXPECT_EQ(Diskette.first.drive, 2);
  EXPECT_TRUE(Diskette.ownerSet);
  EXPECT_EQ(Diskette.owner, "TARO Y.\\#");
  EXPECT_EQ(Diskette.volumeId, "V-1.@_");
  EXPECT_EQ(Diskette.formatMedia, "03");
  EXPECT_EQ(Diskette.formatType, "M ");
  EXPECT_EQ(Diskette.surely, 'N');

  // /NoVolumeID clears volumeSet, and an owner of "?" is stored as written.
  ASSERT_EQ(Run(CmdIFormat, "A:\t/NoVolumeID\t/Owner\t?"), 0);
  EXPECT_FALSE(Diskette.volumeSet);
  EXPECT_EQ(Diskette.owner, "?");

  // With only a drive, iList lists in long form without pausing, and the name keeps the "*"
  // preset.
  ASSERT_EQ(Run(CmdIList, "A:"), 0);
  EXPECT_TRUE(Diskette.listLong);
  EXPECT_FALSE(Diskette.listPause);
  EXPECT_EQ(std::string(Diskette.first.name, kHostNameLength), "*                ");
  // /S switches to the short form. /P takes 7 as the number of lines per pause, and "c:data*"
  // gives the name "DATA*".
  ASSERT_EQ(Run(CmdIList, "/S\t/P\t7\tc:data*"), 0);
  EXPECT_FALSE(Diskette.listLong);
  EXPECT_TRUE(Diskette.listPause);
  EXPECT_EQ(Diskette.pauseLines, 7);
  EXPECT_EQ(std::string(Diskette.first.name, kHostNameLength), "DATA*            ");

  // The digit drives 1 and 2 give 18 and 19. iDiskCopy's defaults are: pause on, no format ('N'),
  // type "I " and not all.
  ASSERT_EQ(Run(CmdIDiskCopy, "1:\t2:"), 0);
  EXPECT_EQ(Diskette.first.drive, 18);
  EXPECT_EQ(Diskette.second.drive, 19);
  EXPECT_TRUE(Diskette.copyPause);
  EXPECT_EQ(Diskette.copyFormat, 'N');
  EXPECT_EQ(Diskette.copyType, "I ");
  EXPECT_FALSE(Diskette.copyAll);
  // /F takes no value and sets copyFormat to 'Y'; /T 1.2 stores "12".
  ASSERT_EQ(Run(CmdIDiskCopy, "A:\tB:\t/F\t/T\t1.2"), 0);
  EXPECT_EQ(Diskette.copyFormat, 'Y');
  EXPECT_EQ(Diskette.copyType, "12");
}

// Every value word, written in full and at its shortest, selects its own row
// (the tables list longer words before shorter ones that would catch them).
TEST_F(DrivesTest, EveryValueWordSelectsItsOwnRow) {
  // field points at the Diskette member that the option writes, so every case checks the stored
  // code against the row expected for its word.
  struct Case { CommandHandler handler; const char* prefix; const char* word; const char* code; std::string* field; } cases[] = {
      {CmdIEdit, "A:X\t/Code\t", "Ank", "A ", &Diskette.editCode},
      {CmdIEdit, "A:X\t/Code\t", "A", "A ", &Diskette.editCode},
      {CmdIEdit, "A:X\t/Code\t", "Jis8", "J8", &Diskette.editCode},
      {CmdIEdit, "A:X\t/Code\t", "J8", "J8", &Diskette.editCode},
      {CmdIEdit, "A:X\t/Code\t", "Jis", "J ", &Diskette.editCode},
      {CmdIEdit, "A:X\t/Code\t", "ASCii", "AS", &Diskette.editCode},
      {CmdIEdit, "A:X\t/Code\t", "ASC", "AS", &Diskette.editCode},
      {CmdIEdit, "A:X\t/Code\t", "EbcdicKana", "EK", &Diskette.editCode},
      {CmdIEdit, "A:X\t/Code\t", "EK", "EK", &Diskette.editCode},
      {CmdIEdit, "A:X\t/Code\t", "EbcdicSmall", "ES", &Diskette.editCode},
      {CmdIEdit, "A:X\t/Code\t", "Ebcdic", "E ", &Diskette.editCode},
      {CmdIFormat, "A:\t/Media\t", "1S-128", "A1", &Diskette.formatMedia},
      {CmdIFormat, "A:\t/Media\t", "2S-128", "A2", &Diskette.formatMedia},
      {CmdIFormat, "A:\t/Media\t", "2D-256", "B3", &Diskette.formatMedia},
      {CmdIFormat, "A:\t/Media\t", "2HD-256", "B4", &Diskette.formatMedia},
      {CmdIFormat, "A:\t/Media\t", "1S-256", "B1", &Diskette.formatMedia},
      {CmdIFormat, "A:\t/Media\t", "2S-256", "B2", &Diskette.formatMedia},
      {CmdIFormat, "A:\t/Media\t", "2D-512", "C3", &Diskette.formatMedia},
      {CmdIFormat, "A:\t/Media\t", "2HD-512", "C4", &Diskette.formatMedia},
      {CmdIFormat, "A:\t/Media\t", "1S-512", "C1", &Diskette.formatMedia},
      {CmdIFormat, "A:\t/Media\t", "2S-512", "C2", &Diskette.formatMedia},
      {CmdIFormat, "A:\t/Media\t", "2D-1024", "D3", &Diskette.formatMedia},
      {CmdIFormat, "A:\t/Media\t", "2HD1024", "D4", &Diskette.formatMedia},
      {CmdIFormat, "A:\t/Media\t", "1S", "01", &Diskette.formatMedia},
      {CmdIFormat, "A:\t/Media\t", "2S", "02", &Diskette.formatMedia},
      {CmdIFormat, "A:\t/Media\t", "2D", "03", &Diskette.formatMedia},
      {CmdIFormat, "A:\t/Media\t", "2HD", "04", &Diskette.formatMedia},
      {CmdIFormat, "A:\t/Media\t", "?", "? ", &Diskette.formatMedia},
      {CmdIFormat, "A:\t/Type\t", "General", "G ", &Diskette.formatType},
      {CmdIFormat, "A:\t/Type\t", "T", "T ", &Diskette.formatType},
      {CmdIFormat, "A:\t/Type\t", "Mitsubishi", "M ", &Diskette.formatType},
      {CmdIFormat, "A:\t/Type\t", "?", "? ", &Diskette.formatType},
      {CmdIDiskCopy, "A:\tB:\t/Type\t", "Input", "I ", &Diskette.copyType},
      {CmdIDiskCopy, "A:\tB:\t/Type\t", "1.2mb", "12", &Diskette.copyType},
      {CmdIDiskCopy, "A:\tB:\t/Type\t", "1.44mb", "14", &Diskette.copyType},
      {CmdIDiskCopy, "A:\tB:\t/Type\t", "1.44", "14", &Diskette.copyType},
  };
  // The stored code is written by Run, so a failed run stops the case and prints the report line
  // that explains why.
  for (const auto& c : cases) {
    std::string text = std::string(c.prefix) + c.word;
    ASSERT_EQ(Run(c.handler, text), 0) << text << " " << U8(Errors.lastMessage);
    EXPECT_EQ(*c.field, c.code) << text;
  }
}

// "il" and "idc" reach iList and iDiskCopy. The iDelete in the middle fails for lack of a file
// name. Its report line is still there after the later commands succeed, yet DispatchCommands
// returns 0, the result of idc.
TEST_F(DrivesTest, DisketteCommandsThroughTheDispatcher) {
  std::strcpy(CommandBuffer, "il\tA:;iDelete\tA:;idc\tA:\tB:");
  ParseCursor = 0;
  Errors = ErrorState{};
  EXPECT_EQ(DispatchCommands(CommandBuffer), 0);  // the last command's result
  EXPECT_EQ(U8(Errors.lastMessage), "ホストファイル名が必要です． →  A:");
}

}  // namespace
}  // namespace zq
