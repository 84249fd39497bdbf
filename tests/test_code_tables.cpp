// Code table files: loading (with the upgrade of the old layout), refusals,
// saving, operand resolution, working values and the summary.
#include "codes/code_tables.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "command/errors.h"
#include "command/run_state.h"
#include "platform/drive_names.h"
#include "tests/support.h"

namespace zq {
namespace {

using test::ReadFile;
using test::Sj;
using test::TempDir;
using test::WriteFile;

// A current-layout image whose every byte is known: a pattern, then the
// fields a test looks at.
std::string PatternImage(char version = '4') {
  // Fills the whole current-size image with a pattern so that any byte the loader drops, moves or
  // zeroes shows up in a comparison; for example, byte 0 is 3, byte 1 is 10 and byte 37 is
  // (37*7+3)&0xFF = 6.
  std::string image(kCodeTablesSize, '\0');
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>((i * 7 + 3) & 0xFF);
  // The magic, the version byte and the letters at offsets 4 to 6 and from 8 onward overwrite the
  // pattern. The FOREIGN case shows that the loader refuses an image without the magic.
  std::memcpy(image.data(), "CCT", 3);
  image[3] = version;
  image[4] = 'E';
  image[5] = 'S';
  image[6] = 'H';
  std::memcpy(image.data() + 8, "COMMENT", 7);
  image[51] = 1;
  return image;
}

// An old-layout (2,944-byte) image whose every byte is known.
std::string OldImage() {
  std::string image(kOldCodeTablesSize, '\0');
  // A different multiplier from PatternImage keeps old and current images apart, so an old file
  // copied unchanged would not match its expected upgrade.
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>((i * 13 + 5) & 0xFF);
  // Sets the magic and version '3' in one copy; the version byte is what selects the old layout on
  // load.
  std::memcpy(image.data(), "CCT3", 4);
  return image;
}

// The upgrade written out byte by byte from the description of the layouts.
std::string ExpectedUpgrade(const std::string& old) {
  std::string out(kCodeTablesSize, '\0');
  // The first 48 header bytes carry over. Bytes 48 to 127 of the new image stay zero apart from
  // the version byte, which is set at the end.
  out.replace(0, 48, old, 0, 48);
  // Fifteen 64-byte entries move from a 64-byte stride at old offset 64 to a 128-byte stride at
  // new offset 128, so the second half of each entry is left zero. Entry 1, for instance, goes
  // from old 128..191 to new 256..319.
  for (int i = 0; i < 15; ++i) out.replace(128 + 128 * i, 64, old, 64 + 64 * i, 64);
  // The six 320-byte tables fill the old image from 1024 to its end at 2944 (1024 + 6*320), and
  // each moves as one block to 2048 + 320*t.
  for (int t = 0; t < 6; ++t) out.replace(2048 + 320 * t, 320, old, 1024 + 320 * t, 320);
  // Tables 6 and 7 have no source in the old layout. Each gets the identity map 0..255, an 8-byte
  // name and 40 blanks; table 6 starts at 2048 + 1920 = 3968.
  for (int t = 6; t < 8; ++t) {
    size_t at = 2048 + 320 * t;
    for (int i = 0; i < 256; ++i) out[at + i] = static_cast<char>(i);
    out.replace(at + 256, 8, std::string("ANK\0BIBI", 8));
    out.replace(at + 264, 40, std::string(40, ' '));
  }
  // Bytes 4608 to 4863 become blanks; anything after them up to kCodeTablesSize stays zero.
  out.replace(4608, 256, std::string(256, ' '));
  // The copied header still says '3', so the version is raised last.
  out[3] = '4';
  return out;
}

std::string ImageBytes() {
  // The tests compare this raw view of the global tables with file images byte for byte.
  return std::string(reinterpret_cast<const char*>(&CurrentCodeTables), kCodeTablesSize);
}

class CodeTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test starts from fresh process state rooted in its own temporary folder.
    test::ResetProcessState(dir_.path() + "/");
    // The kanji ranges are read at every ApplyCodeTables; with the delivered
    // file in place a successful load reports nothing.
    WriteFile(dir_ / "Hx.knj", ReadFile(std::string(ZQ_SOURCE_DIR) + "/data/Hx.knj"));
    // Gives a known name before any load, distinct from every name a test loads.
    Process.currentCodeTableName = "START.CCT";
    // Quiet runs still record errors in Errors, which the tests read instead of any display.
    CurrentRun.runFlags = kRunQuiet;
    ClearHxError();
    // Set so that a successful load can be seen clearing it.
    TablesModified = true;
    // Zeroed tables let the ApplyCodeTables tests start from known fields; a zero hostKind, for
    // example, is expected to read as 'G'.
    std::memset(&CurrentCodeTables, 0, sizeof CurrentCodeTables);
  }

  // Runs a handler on `operand` as the command text with the cursor at 0.
  int Run(int (*handler)(const char*), const std::string& operand) {
    // The operand is kept in a member so that the pointer handed to the handler stays valid. The
    // shared ParseCursor is reset because handlers read the command text from it.
    operand_ = operand;
    ParseCursor = 0;
    return handler(operand_.c_str());
  }
  int Load(const std::string& operand) { return Run(LoadCodeTableFile, operand); }
  int Save(const std::string& operand) { return Run(SaveCodeTableFile, operand); }

  // Loads a valid image so that later failures have something to keep.
  void LoadKnown() {
    WriteFile(dir_ / "KNOWN.cct", PatternImage());
    ASSERT_EQ(Load("KNOWN"), 0);
    // The flag is raised again after the load has cleared it, so ExpectUnchanged can tell whether
    // a refused operation touched it.
    TablesModified = true;
    before_ = ImageBytes();
  }

  void ExpectUnchanged() {
    // A refused load or save must leave the table bytes, the current name and the modified flag
    // exactly as LoadKnown left them.
    EXPECT_EQ(ImageBytes(), before_);
    EXPECT_EQ(Process.currentCodeTableName, "KNOWN.cct");
    EXPECT_TRUE(TablesModified);
  }

  TempDir dir_;
  std::string operand_;
  std::string before_;
};

TEST_F(CodeTablesTest, CurrentLayoutLoadsAsItIs) {
  std::string image = PatternImage();
  WriteFile(dir_ / "MYTAB.cct", image);
  // A name without an extension gets ".cct", and the current name keeps that spelling.
  ASSERT_EQ(Load("MYTAB"), 0);
  EXPECT_EQ(ImageBytes(), image);
  EXPECT_EQ(Process.currentCodeTableName, "MYTAB.cct");
  // A fresh load clears the modified flag that SetUp raised.
  EXPECT_FALSE(TablesModified);
  EXPECT_EQ(Errors.lastHxErrorCode, 0);
}

TEST_F(CodeTablesTest, OldLayoutIsUpgradedExactly) {
  std::string old = OldImage();
  WriteFile(dir_ / "OLD.cct", old);
  ASSERT_EQ(Load("OLD.cct"), 0);
  EXPECT_EQ(ImageBytes(), ExpectedUpgrade(old));
  // The upgraded image holds zero in the fields that only the new layout has.
  EXPECT_EQ(CurrentCodeTables.winCobolVendor, 0);
  EXPECT_EQ(CurrentCodeTables.hostPlatform, 0);
  EXPECT_EQ(CurrentCodeTables.version, '4');
}

TEST_F(CodeTablesTest, VersionByteDecidesTheLayout) {
  // 4,928 bytes but version '3' (and '0'): only the first 2,944 bytes count.
  for (char version : {'3', '0'}) {
    std::string old = OldImage();
    old[3] = version;
    std::string file = old + std::string(kCodeTablesSize - kOldCodeTablesSize, '\x77');
    WriteFile(dir_ / "V3BIG.cct", file);
    ASSERT_EQ(Load("V3BIG"), 0) << version;
    std::string expected = ExpectedUpgrade(old);
    EXPECT_EQ(ImageBytes(), expected) << version;
  }
}

// Size problems return -2 and content problems -5. Every refusal reports the same bad-content code
// and message and keeps the tables loaded earlier.
TEST_F(CodeTablesTest, BadFilesAreRefusedAndChangeNothing) {
  struct Case {
    const char* name;
    std::string bytes;
    int result;
    int code;
  };
  std::string foreign = PatternImage();
  foreign[0] = 'X';
  std::string foreignOld = OldImage();
  foreignOld[2] = 'x';
  // A current-layout file cut to the old size would load half empty.
  std::string truncated = PatternImage().substr(0, kOldCodeTablesSize);
  // TRUNC4 has exactly the old size but version '4', so the size alone is not enough: the version
  // must agree with the length.
  const Case cases[] = {
      {"EMPTY", "", -2, kHxBadContent},
      {"SHORT", PatternImage().substr(0, kCodeTablesSize - 1), -2, kHxBadContent},
      {"LONG", PatternImage() + "x", -2, kHxBadContent},
      {"OLDLONG", OldImage() + "x", -2, kHxBadContent},
      {"MID", PatternImage().substr(0, 3000), -2, kHxBadContent},
      {"FOREIGN", foreign, -5, kHxBadContent},
      {"FOREIGNO", foreignOld, -5, kHxBadContent},
      {"TRUNC4", truncated, -5, kHxBadContent},
  };
  LoadKnown();
  for (const Case& c : cases) {
    WriteFile(dir_ / (std::string(c.name) + ".cct"), c.bytes);
    // Cleared for each case so the error code checked is the one this load set.
    ClearHxError();
    EXPECT_EQ(Load(c.name), c.result) << c.name;
    EXPECT_EQ(Errors.lastHxErrorCode, c.code) << c.name;
    EXPECT_NE(Errors.lastMessage.find(Sj("コード変換表ではありません．")), std::string::npos)
        << c.name;
    ExpectUnchanged();
  }
}

TEST_F(CodeTablesTest, MissingFileAndFolderAreRefused) {
  LoadKnown();
  ClearHxError();
  // A missing file is an open failure, -2, and the message names the full path built from the
  // working folder plus the added ".cct".
  EXPECT_EQ(Load("NOSUCH"), -2);
  EXPECT_EQ(Errors.lastHxErrorCode, kHxOtherOpen);
  EXPECT_NE(Errors.lastMessage.find(Sj("オープンできません．")), std::string::npos);
  // The whole path is shown, its '/' separators included.
  EXPECT_NE(Errors.lastMessage.find(dir_.path() + "/NOSUCH.cct"), std::string::npos);
  ExpectUnchanged();

  // A folder of the right name is not a code table file.
  ASSERT_EQ(mkdir((dir_ / "DIR.cct").c_str(), 0755), 0);
  ClearHxError();
  // Opening a folder is not reported as an open failure, the way a missing file is; it counts as
  // bad content.
  EXPECT_EQ(Load("DIR"), -2);
  EXPECT_EQ(Errors.lastHxErrorCode, kHxBadContent);
  ExpectUnchanged();
}

TEST_F(CodeTablesTest, UnreadableFileIsRefused) {
  // Root ignores the zero permissions set below, so the open would succeed and the case would
  // prove nothing.
  if (geteuid() == 0) GTEST_SKIP() << "root reads any file";
  LoadKnown();
  WriteFile(dir_ / "LOCKED.cct", PatternImage());
  ASSERT_EQ(chmod((dir_ / "LOCKED.cct").c_str(), 0), 0);
  ClearHxError();
  EXPECT_EQ(Load("LOCKED"), -2);
  EXPECT_EQ(Errors.lastHxErrorCode, kHxOtherOpen);
  ExpectUnchanged();
}

TEST_F(CodeTablesTest, OperandsThatAskForNothing) {
  LoadKnown();
  // In each operand the name part before a tab or ';' is empty or a lone '.'. Both commands then
  // do nothing: result 0, no error, and the tables and name are untouched.
  for (const char* operand : {"", ".", ";cLoad\tX", ".\tX", "\tX"}) {
    ClearHxError();
    EXPECT_EQ(Load(operand), 0) << operand;
    EXPECT_EQ(Save(operand), 0) << operand;
    EXPECT_EQ(Errors.lastHxErrorCode, 0);
    ExpectUnchanged();
  }
}

TEST_F(CodeTablesTest, SaveAndLoadNamesFollowTheirOwnExtensionRules) {
  LoadKnown();
  const std::string image = ImageBytes();
  struct Case {
    const char* saveAs;
    const char* written;
  };
  // Save adds ".cct" unless the name already ends in exactly ".cct" or ".CCT"; a bare "cct"
  // without a dot is not an extension.
  const Case cases[] = {
      {"X.Cct", "X.Cct.cct"},  // cSave's test is case-sensitive
      {"Y", "Y.cct"},
      {"Z.CCT", "Z.CCT"},
      {"W.cct", "W.cct"},
      {"cct", "cct.cct"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Save(c.saveAs), 0) << c.saveAs;
    // Every saved file holds the loaded image unchanged.
    EXPECT_EQ(ReadFile(dir_ / c.written), image) << c.saveAs;
  }
  // cSave leaves the name and the modified flag alone.
  EXPECT_EQ(Process.currentCodeTableName, "KNOWN.cct");
  EXPECT_TRUE(TablesModified);

  // cLoad's test ignores case: X.Cct is read as it is.
  std::string other = PatternImage();
  // The changed byte proves that the bytes checked below come from X.Cct itself and not from the
  // tables already in memory.
  other[4] = 'J';
  WriteFile(dir_ / "X.Cct", other);
  // Load accepts ".Cct" as the extension, so it opens X.Cct, not X.Cct.cct.
  ASSERT_EQ(Load("X.Cct"), 0);
  EXPECT_EQ(ImageBytes(), other);
  EXPECT_EQ(Process.currentCodeTableName, "X.Cct");
}

TEST_F(CodeTablesTest, NamePartAfterTheLastBackslashBecomesTheCurrentName) {
  // Backslashes in the operand reach the subfolder on disk, while the current name keeps only the
  // part after the last one.
  ASSERT_EQ(mkdir((dir_ / "SUB").c_str(), 0755), 0);
  WriteFile(dir_ / "SUB/T.CCT", PatternImage());
  ASSERT_EQ(Load("SUB\\T.CCT"), 0);
  EXPECT_EQ(Process.currentCodeTableName, "T.CCT");

  // A double-byte character whose second byte is 0x5C is not a separator.
  std::string name = Sj("表") + "A";  // 0x95 0x5C 'A'
  ASSERT_EQ(static_cast<uint8_t>(name[1]), 0x5C);
  // The file on disk uses the U8 form of the name, while the operand keeps the Sj bytes.
  WriteFile(dir_ / "SUB/" + test::U8(name) + ".cct", PatternImage());
  ASSERT_EQ(Load("SUB\\" + name), 0);
  // Scanning by characters keeps the 0x5C trail byte inside the name, so the whole name plus
  // ".cct" becomes current.
  EXPECT_EQ(Process.currentCodeTableName, name + ".cct");
}

TEST_F(CodeTablesTest, DriveOperands) {
  TempDir other;
  // Maps drive B onto the other temporary folder; the entry ends in a backslash.
  VirtualDriveTable[DriveIndex('B')] = other.path() + "\\";
  WriteFile(other / "ON-B.cct", PatternImage());
  // A lower-case drive letter resolves through the same table.
  ASSERT_EQ(Load("b:ON-B"), 0);
  EXPECT_EQ(Process.currentCodeTableName, "ON-B.cct");

  // An unbound drive alone: the current folder and the current name.
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  // The working folder is switched only around the load and restored before any assertion, so a
  // failure cannot leave later tests in the wrong folder.
  ASSERT_EQ(chdir(other.path().c_str()), 0);
  WriteFile(other / "CUR.cct", OldImage());
  Process.currentCodeTableName = "CUR";
  // With no file name, the unbound drive A reads the current name from the current folder: "CUR"
  // gains ".cct", and the old image found there is upgraded.
  int result = Load("A:");
  ASSERT_EQ(chdir(saved), 0);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Process.currentCodeTableName, "CUR.cct");

  // Saving through drive B writes the full current-layout size, even though the tables in memory
  // came from an old-layout file.
  ASSERT_EQ(Save("B:SAVED"), 0);
  EXPECT_EQ(ReadFile(other / "SAVED.cct").size(), kCodeTablesSize);
}

TEST_F(CodeTablesTest, BadNamesAreReportedWithoutAPath) {
  LoadKnown();
  const std::string longName(255, 'N');
  const std::string fitsAlone(250, 'N');  // fits, but not after the install folder
  // Invalid drive characters and over-long names are refused before any file is touched, with
  // result -1, the general error and a message that carries no path.
  for (const std::string& operand : {std::string("1:X"), std::string("#:X"), longName, fitsAlone}) {
    ClearHxError();
    EXPECT_EQ(Load(operand), -1) << operand.size();
    EXPECT_EQ(Save(operand), -1) << operand.size();
    EXPECT_EQ(Errors.lastHxErrorCode, kHxGeneral);
    EXPECT_NE(Errors.lastMessage.find(Sj("Ｗｉｎｄｏｗｓファイルの指定に誤りがあります．")),
              std::string::npos);
    ExpectUnchanged();
  }
}

TEST_F(CodeTablesTest, SaveFailures) {
  LoadKnown();
  ClearHxError();
  // A folder that does not exist makes the create fail, which returns -2.
  EXPECT_EQ(Save("NODIR\\X"), -2);
  EXPECT_EQ(Errors.lastHxErrorCode, kHxOtherCreate);
  EXPECT_NE(Errors.lastMessage.find(Sj("作成できません．")), std::string::npos);

  // A full disk: the write fails, not the close.
  if (access("/dev/full", W_OK) == 0 && symlink("/dev/full", (dir_ / "FULL.cct").c_str()) == 0) {
    ClearHxError();
    EXPECT_EQ(Save("FULL"), -3);
    EXPECT_EQ(Errors.lastHxErrorCode, kHxOtherWrite);
    EXPECT_NE(Errors.lastMessage.find(Sj("書き込みが失敗しました．")), std::string::npos);
  }
  // Neither failed save changes the tables, the name or the flag.
  ExpectUnchanged();
}

// Working values ------------------------------------------------------------

KanjiMethod MakeMethod(const char* name, uint8_t kind, uint8_t flags) {
  // Value-initialised, so every byte not set below, the substitutes included, is zero; the name
  // and comment are blank-padded to their full widths.
  KanjiMethod m{};
  std::memset(m.name, ' ', sizeof m.name);
  std::memcpy(m.name, name, std::strlen(name));
  std::memset(m.comment, ' ', sizeof m.comment);
  m.state = 'D';
  m.hostKanjiCode = kind;
  m.flags = flags;
  return m;
}

TEST_F(CodeTablesTest, AnkTablesInForce) {
  CodeTables& t = CurrentCodeTables;
  t.kanjiMethodList[0] = MakeMethod("JIS", kKanjiJis, 0);
  // Each of the six tables gets a different byte at 0x41 (0xA0 plus its index), so the value found
  // in a working table shows which table was picked.
  for (int i = 0; i < 6; ++i) t.ankTables[i].map[0x41] = static_cast<uint8_t>(0xA0 + i);

  struct Case {
    char ank, variant;
    int hostToWin, winToHost;  // table indexes
    bool conversion;
    uint8_t blank;
  };
  // ANK 'E' with variant 'S' picks the ES pair, and any other variant, 'X' included, picks the EK
  // pair. ANK 'J' picks the ES pair but turns conversion off, so the in-force tables are identity
  // (0x41 stays 0x41) and the host blank is 0x20 rather than 0x40.
  const Case cases[] = {
      {'E', 'S', kEsToAscii, kAsciiToEs, true, 0x40},
      {'E', 'K', kEkToJis8, kJis8ToEk, true, 0x40},
      {'E', 'X', kEkToJis8, kJis8ToEk, true, 0x40},
      {'J', 'S', kEsToAscii, kAsciiToEs, false, 0x20},
  };
  for (const Case& c : cases) {
    t.ankCode = c.ank;
    t.ebcdicVariant = c.variant;
    ApplyCodeTables();
    const CodeWorkingValues& v = CodeValues;
    EXPECT_EQ(v.hostToWinAnk[0x41], 0xA0 + c.hostToWin);
    EXPECT_EQ(v.winToHostAnk[0x41], 0xA0 + c.winToHost);
    EXPECT_EQ(v.ankConversion, c.conversion);
    EXPECT_EQ(v.ankInHostToWin[0x41], c.conversion ? 0xA0 + c.hostToWin : 0x41);
    EXPECT_EQ(v.ankInWinToHost[0x41], c.conversion ? 0xA0 + c.winToHost : 0x41);
    EXPECT_EQ(v.hostAnkBlank, c.blank);
    // All six tables are copied into the working values, whichever pair is in force.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(v.ankTables[i][0x41], 0xA0 + i);
  }
  EXPECT_EQ(CodeValues.hostKind, 'G');  // 0 counts as 'G'
  t.hostKind = 'H';
  ApplyCodeTables();
  EXPECT_EQ(CodeValues.hostKind, 'H');
}

TEST_F(CodeTablesTest, KanjiValuesOfTheMethodInForce) {
  struct Case {
    uint8_t kind, flags;
    uint8_t kanjiClass;
    uint16_t hostBlank;
    uint16_t winBlank;
  };
  // The host blank depends on both kind and flags. On JIS, flag 0x40 or 0xC0 gives 0xA1A1, while
  // 0x41 and 0x43 switch to the Unisys class; the cases with bit 0x20 give two single-byte blanks.
  // The Windows blank is 0x8140 except for EUC.
  const Case cases[] = {
      {kKanjiJis, 0x00, kClassJis, 0x2121, 0x8140},
      {kKanjiJis, 0x40, kClassJis8080, 0xA1A1, 0x8140},
      {kKanjiJis, 0x41, kClassUnisys, 0xA1A1, 0x8140},
      {kKanjiJis, 0x43, kClassUnisys, 0x2020, 0x8140},
      {kKanjiJis, 0xC0, kClassJis8080, 0xA1A1, 0x8140},
      {kKanjiToshiba, 0x00, kClassJis, 0x2121, 0x8140},
      {kKanjiNecJips, 0x00, kClassNec, 0x2121, 0x8140},
      {kKanjiNecJips, 0xC0, kClassNec, 0x4F4F, 0x8140},
      {kKanjiNecInternal, 0x00, kClassNec, 0x6021, 0x8140},
      {kKanjiNecInternal, 0xC0, kClassNec, 0x794F, 0x8140},
      {kKanjiIbm, 0x80, kClassIbm, 0x4040, 0x8140},
      {kKanjiIbmOld, 0x80, kClassIbm, 0x4040, 0x8140},
      {kKanjiShiftJis, 0x00, kClassShiftJis, 0x8140, 0x8140},
      {kKanjiEuc, 0x10, kClassEuc, 0xA1A1, 0x2020},
      {kKanjiJis, 0x20, kClassJis, 0x2020, 0x8140},   // two JIS8 blanks
      {kKanjiIbm, 0xA0, kClassIbm, 0x4040, 0x8140},   // two EBCDIC blanks
      {kKanjiNecJips, 0x20, kClassNec, 0x2020, 0x8140},
  };
  for (const Case& c : cases) {
    KanjiMethod m = MakeMethod("M", c.kind, c.flags);
    // A KI length of 9 comes back as 3, while the KO length of 2 and its bytes pass through
    // unchanged.
    m.kiLength = 9;  // damaged lengths are clamped
    m.koLength = 2;
    m.ko[0] = 0x29;
    m.ko[1] = 0x2A;
    CurrentCodeTables.kanjiMethodList[0] = m;
    ApplyCodeTables();
    const CodeWorkingValues& v = CodeValues;
    SCOPED_TRACE(testing::Message() << std::hex << int(c.kind) << "/" << int(c.flags));
    EXPECT_EQ(v.kanjiClass, c.kanjiClass);
    EXPECT_EQ(KanjiClassOf(m), c.kanjiClass);
    EXPECT_EQ(v.hostKanjiBlank[0] * 256 + v.hostKanjiBlank[1], c.hostBlank);
    EXPECT_EQ(v.winKanjiBlank[0] * 256 + v.winKanjiBlank[1], c.winBlank);
    // Bit 0x80 of the flags selects 0x40 as the method's ANK blank; otherwise it is 0x20.
    EXPECT_EQ(v.methodAnkBlank, (c.flags & 0x80) ? 0x40 : 0x20);
    // The old IBM kind is reported as kKanjiIbm, and KanjiClassOf gives the same class for both.
    EXPECT_EQ(v.hostKanjiCode, c.kind == kKanjiIbmOld ? static_cast<uint8_t>(kKanjiIbm) : c.kind);
    EXPECT_EQ(v.kiLength, 3);
    EXPECT_EQ(v.koLength, 2);
    EXPECT_EQ(v.ko[1], 0x2A);
  }
}

TEST_F(CodeTablesTest, SubstitutesAreStoredSecondByteFirst) {
  KanjiMethod m = MakeMethod("M", kKanjiJis, 0);
  CurrentCodeTables.kanjiMethodList[0] = m;
  // The all-zero substitutes from MakeMethod fall back to 0x81 0xAC on both sides.
  ApplyCodeTables();
  EXPECT_EQ(CodeValues.winSubstitute[0], 0x81);
  EXPECT_EQ(CodeValues.winSubstitute[1], 0xAC);
  EXPECT_EQ(CodeValues.hostSubstitute[0], 0x81);
  EXPECT_EQ(CodeValues.hostSubstitute[1], 0xAC);
  m.winSubstitute[0] = 0x48;  // "？" 0x81 0x48
  m.winSubstitute[1] = 0x81;
  m.hostSubstitute[0] = 0x40;
  m.hostSubstitute[1] = 0x81;
  CurrentCodeTables.kanjiMethodList[0] = m;
  ApplyCodeTables();
  // Bytes stored as 0x48, 0x81 come out as 0x81, 0x48, so the stored pair is swapped into the
  // working values.
  EXPECT_EQ(CodeValues.winSubstitute[0], 0x81);
  EXPECT_EQ(CodeValues.winSubstitute[1], 0x48);
  EXPECT_EQ(CodeValues.hostSubstitute[1], 0x40);
}

TEST_F(CodeTablesTest, KktNameLosesItsPadding) {
  // The blank padding up to kKktFileNameSize is trimmed, so the name compares equal to "TAB.KKT".
  std::memset(CurrentCodeTables.kktFileName, ' ', kKktFileNameSize);
  std::memcpy(CurrentCodeTables.kktFileName, "TAB.KKT", 7);
  ApplyCodeTables();
  EXPECT_EQ(CodeValues.kktFileName, "TAB.KKT");
}

// Summary --------------------------------------------------------------------

TEST_F(CodeTablesTest, SummaryLines) {
  CodeTables& t = CurrentCodeTables;
  t.kanjiMethodList[0] = MakeMethod("IBM", kKanjiIbm, 0x80);
  Process.currentCodeTableName = "host.cct";
  InstallDirectory = "/opt/zq/";
  std::memset(t.comment, ' ', sizeof t.comment);
  // The comment starts after two blanks, which the summary drops, so the first line shows "(Test)"
  // after the name.
  std::memcpy(t.comment + 2, "Test", 4);
  t.ankCode = 'E';
  t.ebcdicVariant = 'K';
  t.winCobolVendor = 1;
  t.hostCobolVendor = 3;
  ApplyCodeTables();
  std::string first, second;
  CodeTableSummary(first, second);
  // The first line joins the file name and comment to the install folder with CR LF and drops the
  // folder's trailing '/'. The second line lists the ANK code, the kanji method and the Windows
  // COBOL vendor.
  EXPECT_EQ(first, Sj("ｺｰﾄﾞ変換表ﾌｧｲﾙ：host.cct(Test)\r\nｲﾝｽﾄｰﾙﾃﾞｨﾚｸﾄﾘ：/opt/zq"));
  EXPECT_EQ(second, Sj("ANKｺｰﾄﾞ：EBCDIC(ｶﾀｶﾅ)    漢字変換方式：IBM    WinCOBOL：ﾒﾗﾝﾄ"));
  // The main window's fields: its own labels, the same settings.
  std::string mainFirst, mainSecond;
  MainWindowCodeTableSummary(mainFirst, mainSecond);
  // The main window uses different labels and ends lines with a bare LF, but its second line is
  // the same text.
  EXPECT_EQ(mainFirst, Sj("ｺｰﾄﾞ 変換表 ﾌｧｲﾙ ： host.cct (Test)\nｲﾝｽﾄｰﾙﾃﾞｨﾚｸﾄﾘ ： /opt/zq"));
  EXPECT_EQ(mainSecond, second);

  // Variants 'K' and 'S' give different ANK labels, and ANK 'J' gives a third.
  t.ebcdicVariant = 'S';
  ApplyCodeTables();
  CodeTableSummary(first, second);
  EXPECT_EQ(second, Sj("ANKｺｰﾄﾞ：EBCDIC(英小文字)    漢字変換方式：IBM    WinCOBOL：ﾒﾗﾝﾄ"));
  t.ankCode = 'J';
  ApplyCodeTables();
  CodeTableSummary(first, second);
  EXPECT_EQ(second, Sj("ANKｺｰﾄﾞ：JIS8･ASCII    漢字変換方式：IBM    WinCOBOL：ﾒﾗﾝﾄ"));

  // A blank comment adds no parentheses; other platforms show the host vendor;
  // an unknown vendor code shows no name.
  std::memset(t.comment, ' ', sizeof t.comment);
  // A nonzero platform drops the ANK part and shows the host COBOL vendor (3 here). Vendor 9
  // leaves its label empty, and an install folder of "/" stays "/" instead of becoming empty.
  t.hostPlatform = 1;
  t.winCobolVendor = 9;
  t.kanjiMethodList[0] = MakeMethod("EUC", kKanjiEuc, 0);
  InstallDirectory = "/";
  ApplyCodeTables();
  CodeTableSummary(first, second);
  EXPECT_EQ(first, Sj("ｺｰﾄﾞ変換表ﾌｧｲﾙ：host.cct\r\nｲﾝｽﾄｰﾙﾃﾞｨﾚｸﾄﾘ：/"));
  EXPECT_EQ(second, Sj("漢字変換方式：EUC    ﾎｽﾄCOBOL：日立    WinCOBOL："));
}

TEST(CodeTableImage, DecodeRefusesBeforeLookingAtContent) {
  CodeTables out{};
  std::vector<uint8_t> bytes(100, 0);
  // Size is checked first: 100 bytes give -2 without the content being read.
  EXPECT_EQ(DecodeCodeTableImage(bytes.data(), bytes.size(), &out), -2);
  bytes.assign(kCodeTablesSize, 0);
  // A correctly sized image without the magic gives -5.
  EXPECT_EQ(DecodeCodeTableImage(bytes.data(), bytes.size(), &out), -5);
  std::memcpy(bytes.data(), "CCT\xff", 4);  // a version byte above '3', read unsigned
  // 0xFF read unsigned is above '3', so the image is taken as the current layout and its version
  // byte is kept as it stands.
  EXPECT_EQ(DecodeCodeTableImage(bytes.data(), bytes.size(), &out), 0);
  EXPECT_EQ(static_cast<uint8_t>(out.version), 0xFF);
}

}  // namespace
}  // namespace zq
