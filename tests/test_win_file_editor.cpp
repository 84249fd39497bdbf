// The Windows file editor: record windows over a file, write-back of the
// window only, the export text.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/test_kanji_setup.h"
#include "tools/win_file_editor.h"

namespace zq {
namespace {

using test::ReadFile;
using test::WriteFile;

class WinFileEditorTest : public ::testing::Test, public test::KanjiFixture {
 protected:
  // Byte i holds the digit i % 10, so the first bytes of any window show where it lies in the
  // file.
  std::string Numbered(size_t size) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>('0' + i % 10);
    return s;
  }
  int OpenFile(const std::string& path, const std::string& content, WinFileEditor* e, Msg* failure) {
    WriteFile(path, content);
    return OpenWinFileEditor(path, e, failure);
  }
};

// Only the first windowLength bytes of the window buffer belong to the file.
std::string WindowOf(const WinFileEditor& e) {
  return std::string(reinterpret_cast<const char*>(e.window.data()), e.windowLength);
}

// Only the first occurrence of the marker is replaced; text without the marker comes back
// unchanged.
std::string Replace(std::string text, std::string_view marker, std::string_view with) {
  const size_t at = text.find(marker);
  if (at != std::string::npos) text.replace(at, marker.size(), with);
  return text;
}

TEST_F(WinFileEditorTest, RecordWindowsOfAThousandBytesAt300) {
  const std::string path = dir / "data.bin";
  const std::string content = Numbered(1000);
  WinFileEditor e;
  Msg failure = Msg::Count;
  ASSERT_EQ(OpenFile(path, content, &e, &failure), 0);
  // Opening sets the record length to 256, and the first window holds as much of it as the file
  // has.
  EXPECT_EQ(e.recordLength, 256u);
  EXPECT_EQ(e.windowLength, 256u);
  // The size goes into the file-size message with commas every three digits; 999 needs none.
  EXPECT_EQ(EditorSizeText(e.fileSize), Replace(MsgText(Msg::EditorFileSize), "%s", "1,000"));
  EXPECT_EQ(EditorSizeText(1234567), Replace(MsgText(Msg::EditorFileSize), "%s", "1,234,567"));
  EXPECT_EQ(EditorSizeText(999), Replace(MsgText(Msg::EditorFileSize), "%s", "999"));

  // 1000 bytes with 300-byte records make ceil(1000/300) = 4 records. A record is shown in windows
  // of at most 256 bytes, so records 1 to 3 each take two windows (256 + 44) and record 4 takes
  // one, which gives 7 windows.
  ASSERT_EQ(SetEditorRecordLength(&e, 300, &failure), 0);
  EXPECT_EQ(EditorRecordCount(e), 4u);
  EXPECT_EQ(EditorPositionText(e), "1/4");
  // Each record in a window of 256 bytes and one of 44; the last record is 100 bytes.
  EXPECT_EQ(EditorWindowCount(e), 7u);
  const struct {
    uint64_t index, offset;
    size_t length;
    const char* position;
  } windows[] = {{0, 0, 256, "1/4"}, {1, 256, 44, "1/4"}, {2, 300, 256, "2/4"}, {5, 856, 44, "3/4"},
                 {6, 900, 100, "4/4"}};
  for (const auto& w : windows) {
    ASSERT_EQ(MoveEditorWindow(&e, w.index, &failure), 0);
    EXPECT_EQ(e.windowOffset, w.offset) << w.index;
    EXPECT_EQ(WindowOf(e), content.substr(w.offset, w.length)) << w.index;
    EXPECT_EQ(EditorPositionText(e), w.position) << w.index;
    EXPECT_EQ(EditorWindowIndex(e), w.index);
  }
  // Page steps go to record boundaries.
  ASSERT_EQ(MoveEditorWindow(&e, 3, &failure), 0);
  // From window 3, the second window of record 2, paging forward goes to the start of record 3
  // (window 4) and paging back goes to the start of record 2 (window 2). From a record's start,
  // paging back reaches the previous record's start.
  EXPECT_EQ(EditorPageTarget(e, true), 4u);
  EXPECT_EQ(EditorPageTarget(e, false), 2u);
  ASSERT_EQ(MoveEditorWindow(&e, 2, &failure), 0);
  EXPECT_EQ(EditorPageTarget(e, false), 0u);
  // With few windows the scroll maximum is the window count less one.
  EXPECT_EQ(EditorScrollMaximum(e), 6);

  // A short record length: one window per record.
  ASSERT_EQ(SetEditorRecordLength(&e, 3, &failure), 0);
  // The window offset of 300 survives the new record length, which makes it record 300 / 3 + 1 =
  // 101 of ceil(1000 / 3) = 334.
  EXPECT_EQ(e.windowOffset, 300u);
  EXPECT_EQ(EditorRecordCount(e), 334u);
  EXPECT_EQ(EditorPositionText(e), "101/334");
  ASSERT_EQ(SetEditorRecordLength(&e, 40000, &failure), 0);
  // A record length above the limit is clamped to kEditorRecordLengthMax.
  EXPECT_EQ(e.recordLength, kEditorRecordLengthMax);
}

TEST_F(WinFileEditorTest, ScrollRangeIsScaledForManyWindows) {
  const std::string path = dir / "long.bin";
  WriteFile(path, std::string(100000, 'x'));
  WinFileEditor e;
  Msg failure = Msg::Count;
  ASSERT_EQ(OpenWinFileEditor(path, &e, &failure), 0);
  ASSERT_EQ(SetEditorRecordLength(&e, 1, &failure), 0);
  EXPECT_EQ(EditorWindowCount(e), 100000u);
  // With 100000 windows the scroll range is capped, so thumb positions are scaled: the top maps to
  // the last window and 0 maps to the first.
  EXPECT_EQ(EditorScrollMaximum(e), kEditorScrollMax);
  EXPECT_EQ(EditorWindowAtThumb(e, kEditorScrollMax), 99999u);
  EXPECT_EQ(EditorWindowAtThumb(e, 0), 0u);
  ASSERT_EQ(MoveEditorWindow(&e, 99999, &failure), 0);
  EXPECT_EQ(EditorScrollPosition(e), kEditorScrollMax);
}

TEST_F(WinFileEditorTest, WriteBackChangesOnlyTheWindowAndNeverExtends) {
  const std::string path = dir / "data.bin";
  const std::string content = Numbered(1000);
  WinFileEditor e;
  Msg failure = Msg::Count;
  ASSERT_EQ(OpenFile(path, content, &e, &failure), 0);
  ASSERT_EQ(SetEditorRecordLength(&e, 300, &failure), 0);
  ASSERT_EQ(MoveEditorWindow(&e, 6, &failure), 0);  // the last window: 100 bytes
  ASSERT_EQ(e.windowLength, 100u);
  // An edit offset counts from the window's start, and an offset at or past windowLength is
  // refused without marking the window modified.
  EXPECT_FALSE(SetEditorByte(&e, 100, 'Z'));  // beyond the bytes read
  EXPECT_FALSE(e.modified);
  EXPECT_EQ(ReadFile(path), content) << "nothing is written before the write";
  ASSERT_TRUE(SetEditorByte(&e, 0, 'A'));
  ASSERT_TRUE(SetEditorByte(&e, 99, 'B'));
  EXPECT_TRUE(e.modified);
  ASSERT_EQ(WriteEditorWindow(&e, &failure), 0);
  EXPECT_FALSE(e.modified);
  std::string expected = content;
  // The window begins at file offset 900, so window byte 0 lands at 900 and byte 99 at 999.
  expected[900] = 'A';
  expected[999] = 'B';
  EXPECT_EQ(ReadFile(path), expected);

  // The file shrank behind the editor: only what still lies inside is written.
  ASSERT_TRUE(SetEditorByte(&e, 50, 'C'));
  ASSERT_EQ(::truncate(path.c_str(), 960), 0);
  // The window still holds 100 bytes from offset 900, but only bytes below the new end of 960 are
  // written; window byte 50 lands at 950.
  ASSERT_EQ(WriteEditorWindow(&e, &failure), 0);
  expected.resize(960);
  expected[950] = 'C';
  EXPECT_EQ(ReadFile(path), expected);

  // Reading again drops the edits.
  ASSERT_TRUE(SetEditorByte(&e, 1, 'D'));
  // The window is read back from the shortened file, which leaves 60 bytes from offset 900.
  ASSERT_EQ(ReadEditorWindow(&e, &failure), 0);
  EXPECT_FALSE(e.modified);
  EXPECT_EQ(WindowOf(e), expected.substr(900));

  ::chmod(path.c_str(), 0444);
  if (::access(path.c_str(), W_OK) != 0) {  // not when the tests run as root
    ASSERT_TRUE(SetEditorByte(&e, 2, 'E'));
    // A write that cannot open the file leaves modified set, so the edit is kept.
    EXPECT_EQ(WriteEditorWindow(&e, &failure), -1);
    EXPECT_EQ(failure, Msg::FileCannotOpen);
    EXPECT_TRUE(e.modified);
  }
  // The file is unchanged whether or not the failing write was attempted.
  EXPECT_EQ(ReadFile(path), expected);
}

TEST_F(WinFileEditorTest, OpenFailures) {
  WinFileEditor e;
  Msg failure = Msg::Count;
  EXPECT_EQ(OpenWinFileEditor(dir / "missing", &e, &failure), -1);
  EXPECT_EQ(failure, Msg::FileCannotOpen);
  failure = Msg::Count;
  // A directory fails to open the same way a missing file does.
  EXPECT_EQ(OpenWinFileEditor(dir.path(), &e, &failure), -1);
  EXPECT_EQ(failure, Msg::FileCannotOpen);
  WriteFile(dir / "empty", "");
  // An empty file opens with a zero-length window, still counts as one window, and reports
  // position "0/0".
  ASSERT_EQ(OpenWinFileEditor(dir / "empty", &e, &failure), 0);
  EXPECT_EQ(e.windowLength, 0u);
  EXPECT_EQ(EditorWindowCount(e), 1u);
  EXPECT_EQ(EditorPositionText(e), "0/0");
}

TEST_F(WinFileEditorTest, ModesAndCharacters) {
  test::MethodSpec method = test::M(kKanjiIbm, 0x80);
  method.ankCode = 'E';
  Use(method);
  // With ankCode 'E' the default host mode is EBCDIC kana. Without the host side there are two
  // modes, and with it there are three.
  EXPECT_EQ(DefaultHostEditorMode(), EditorMode::kEbcdicKana);
  EXPECT_EQ(EditorModes(false), (std::vector<EditorMode>{EditorMode::kStandard, EditorMode::kAscii}));
  EXPECT_EQ(EditorModes(true).size(), 3u);
  const uint8_t win[] = {'A', 0x88, 0xEA, 0x01, 0xB1};
  // Standard mode shows CP932: 0x88 0xEA stay together as one two-byte character, the control byte
  // 0x01 becomes '.', and half-width katakana 0xB1 is kept. ASCII mode turns 0x88, 0xEA and 0x01
  // into '.', yet it still shows 0xB1.
  EXPECT_EQ(EditorCharacterText(win, 5, EditorMode::kStandard), "A\x88\xea.\xb1");
  EXPECT_EQ(EditorCharacterText(win, 5, EditorMode::kAscii), "A...\xb1");
  // A lead and trail byte that CP932 leaves unassigned are two bytes, not a character.
  const uint8_t unassigned[] = {0x98, 0x7E, 0x88, 0xEA};
  EXPECT_EQ(EditorCharacterText(unassigned, 4, EditorMode::kStandard), ".~\x88\xea");
  // EBCDIC: 0x40 is the blank, 0xC1 'A'; a byte the table makes a blank is '.'.
  CurrentCodeTables.ankTables[kEkToJis8].map[0x00] = ' ';
  // This checks that the display reads through CodeValues, which points at the very table just
  // changed.
  ASSERT_EQ(CodeValues.ankTables[kEkToJis8], CurrentCodeTables.ankTables[kEkToJis8].map);
  const uint8_t host[] = {0x40, 0xC1, 0x00};
  EXPECT_EQ(EditorCharacterText(host, 3, EditorMode::kEbcdicKana), " A.");
  EXPECT_EQ(EditorModeName(EditorMode::kEbcdicKana), MsgText(Msg::AnkEbcdicKana));
  const uint8_t hex[] = {0x00, 0x1F, 0xA0, 0xFF, 0x10};
  // Hex bytes are separated by single spaces, with a double space after the fourth byte. An
  // address is eight lower-case hex digits, so 0x12c becomes "0000012c".
  EXPECT_EQ(EditorHexText(hex, 5), "00 1F A0 FF  10");
  EXPECT_EQ(EditorAddressText(0x12c), "0000012c");
}

TEST_F(WinFileEditorTest, ExportTextWithSeparators) {
  Use(test::M(kKanjiJis, 0));
  const std::string path = dir / "data.bin";
  WriteFile(path, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");  // 36 bytes
  WinFileEditor e;
  Msg failure = Msg::Count;
  ASSERT_EQ(OpenWinFileEditor(path, &e, &failure), 0);
  // With 18-byte records, window 1 is record 2 at offset 18 (0x12), and its first byte 'S' is
  // edited to 'a' (0x61).
  ASSERT_EQ(SetEditorRecordLength(&e, 18, &failure), 0);
  ASSERT_EQ(MoveEditorWindow(&e, 1, &failure), 0);  // the second record
  ASSERT_TRUE(SetEditorByte(&e, 0, 'a'));             // an unsaved edit is exported
  std::string text;
  ASSERT_EQ(BuildEditorExport(e, "data.bin", EditorMode::kAscii, 5, true, &text, &failure), 0);
  const std::string rule = MsgText(Msg::EditorExportRule);
  const std::string expected = MsgText(Msg::EditorExportFileName) + "data.bin\r\n" + MsgText(Msg::AnkAscii) +
                               "\r\n" + MsgText(Msg::EditorExportHeader) + "\r\n" + rule + "\r\n" +
                               "00000012  61 54 55 56 57 58 59 5A 30 31 32 33 34 35 36 37  aTUVWXYZ01234567\r\n" +
                               "00000022  38 39" + std::string(14 * 3, ' ') + "  89\r\n" + rule + "\r\n";
  EXPECT_EQ(text, expected);
  // The rule is exactly as wide as a full 16-byte dump line.
  EXPECT_EQ(rule.size(), std::string("00000012  61 54 55 56 57 58 59 5A 30 31 32 33 34 35 36 37  aTUVWXYZ01234567").size());
  // Exporting leaves the unsaved edit out of the file itself.
  EXPECT_EQ(ReadFile(path), "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
}

TEST_F(WinFileEditorTest, FilesThatShrinkOrVanishBehindTheEditor) {
  const std::string path = dir / "data.bin";
  const std::string content = Numbered(1000);
  WinFileEditor e;
  Msg failure = Msg::Count;
  ASSERT_EQ(OpenFile(path, content, &e, &failure), 0);
  ASSERT_EQ(SetEditorRecordLength(&e, 300, &failure), 0);
  ASSERT_EQ(MoveEditorWindow(&e, 6, &failure), 0);  // offset 900
  // Shrunk below the window: reading again shows the last window there is.
  ASSERT_EQ(::truncate(path.c_str(), 450), 0);
  // After truncation to 450 bytes, offset 900 no longer exists, so reading moves to the last
  // window there is. With 300-byte records that is record 2 of 2, at offset 300, holding 150
  // bytes.
  ASSERT_EQ(ReadEditorWindow(&e, &failure), 0);
  EXPECT_EQ(e.fileSize, 450u);
  EXPECT_EQ(EditorPositionText(e), "2/2");
  EXPECT_EQ(e.windowOffset, 300u);
  EXPECT_EQ(WindowOf(e), content.substr(300, 150));
  // Gone: every way to it tells so, and nothing is made again.
  ASSERT_EQ(MoveEditorWindow(&e, 0, &failure), 0);
  ASSERT_TRUE(SetEditorByte(&e, 0, 'X'));
  ASSERT_EQ(::unlink(path.c_str()), 0);
  failure = Msg::Count;
  // With the file deleted, the write, the read and the export all fail with FileCannotOpen. The
  // edit stays marked as modified, and none of the three creates the file again.
  EXPECT_EQ(WriteEditorWindow(&e, &failure), -1);
  EXPECT_EQ(failure, Msg::FileCannotOpen);
  EXPECT_TRUE(e.modified);
  failure = Msg::Count;
  EXPECT_EQ(ReadEditorWindow(&e, &failure), -1);
  EXPECT_EQ(failure, Msg::FileCannotOpen);
  std::string text;
  failure = Msg::Count;
  EXPECT_EQ(BuildEditorExport(e, "data.bin", EditorMode::kAscii, 1, false, &text, &failure), -1);
  EXPECT_EQ(failure, Msg::FileCannotOpen);
  struct stat st;
  EXPECT_NE(::stat(path.c_str(), &st), 0);
}

TEST_F(WinFileEditorTest, TypedDigitsAndCharacters) {
  test::MethodSpec method = test::M(kKanjiIbm, 0x80);
  method.ankCode = 'E';
  Use(method);
  const std::string path = dir / "data.bin";
  WinFileEditor e;
  Msg failure = Msg::Count;
  ASSERT_EQ(OpenFile(path, "\x12\x34", &e, &failure), 0);
  // The flag picks the high or low half of the byte: 0x12 with A in its high half becomes 0xA2,
  // and 0x34 with F in its low half becomes 0x3F. A value above 15 is refused.
  ASSERT_TRUE(SetEditorNibble(&e, 0, true, 0xA));
  ASSERT_TRUE(SetEditorNibble(&e, 1, false, 0xF));
  EXPECT_FALSE(SetEditorNibble(&e, 2, true, 1));  // beyond the bytes read
  EXPECT_FALSE(SetEditorNibble(&e, 0, true, 16));
  EXPECT_EQ(WindowOf(e), "\xA2\x3F");
  EXPECT_TRUE(e.modified);

  uint8_t byte = 0;
  ASSERT_TRUE(EditorByteOfCharacter('A', EditorMode::kAscii, &byte));
  EXPECT_EQ(byte, 'A');
  ASSERT_TRUE(EditorByteOfCharacter(0xB1, EditorMode::kStandard, &byte));  // half-width katakana
  EXPECT_EQ(byte, 0xB1);
  // ASCII mode refuses control bytes, and standard mode refuses a lead byte on its own.
  EXPECT_FALSE(EditorByteOfCharacter(0x01, EditorMode::kAscii, &byte));
  EXPECT_FALSE(EditorByteOfCharacter(0x88, EditorMode::kStandard, &byte));  // a lead byte alone
  // Through the host table: the byte that shows as the character typed.
  ASSERT_TRUE(EditorByteOfCharacter('A', EditorMode::kEbcdicKana, &byte));
  EXPECT_EQ(byte, 0xC1);
  ASSERT_TRUE(EditorByteOfCharacter(' ', EditorMode::kEbcdicKana, &byte));
  EXPECT_EQ(byte, 0x40);
  // A character whose host byte would show as something else has no host form.
  CurrentCodeTables.ankTables[kJis8ToEk].map['Z'] = 0x00;
  ASSERT_EQ(CodeValues.ankTables[kJis8ToEk], CurrentCodeTables.ankTables[kJis8ToEk].map);
  EXPECT_FALSE(EditorByteOfCharacter('Z', EditorMode::kEbcdicKana, &byte));
}

TEST_F(WinFileEditorTest, ContentDisplayChoicesFollowTheSide) {
  Use(test::M(kKanjiJis, 0));
  const std::string path = dir / "data.bin";
  WinFileEditor e;
  Msg failure = Msg::Count;
  ASSERT_EQ(OpenFile(path, Numbered(100), &e, &failure), 0);
  ASSERT_EQ(SetEditorRecordLength(&e, 30, &failure), 0);
  // The Windows side offers three displays: first the random dump with the current record length
  // of 30, last the characters. The host side offers two, the second being whatever
  // EffectiveDisplayType makes of host characters.
  std::vector<ResultDisplayChoice> win = EditorDisplayChoices(e, false);
  ASSERT_EQ(win.size(), 3u);
  EXPECT_EQ(win[0].type, DisplayType::kWinRandomDump);
  EXPECT_EQ(win[0].recordLength, 30u);
  EXPECT_EQ(win[0].name, Msg::DisplayWinRandomDump);
  EXPECT_EQ(win[2].type, DisplayType::kWinCharacters);
  std::vector<ResultDisplayChoice> host = EditorDisplayChoices(e, true);
  ASSERT_EQ(host.size(), 2u);
  EXPECT_EQ(host[0].type, DisplayType::kHostRandomDump);
  EXPECT_EQ(host[0].recordLength, 30u);
  EXPECT_EQ(host[1].type, EffectiveDisplayType(DisplayType::kHostCharacters));
}

TEST_F(WinFileEditorTest, ExportWrittenToAFileMatchesTheText) {
  Use(test::M(kKanjiJis, 0));
  const std::string path = dir / "data.bin";
  WinFileEditor e;
  Msg failure = Msg::Count;
  ASSERT_EQ(OpenFile(path, Numbered(1000), &e, &failure), 0);
  ASSERT_EQ(SetEditorRecordLength(&e, 300, &failure), 0);
  ASSERT_EQ(MoveEditorWindow(&e, 2, &failure), 0);  // record 2
  ASSERT_TRUE(SetEditorByte(&e, 3, 'x'));
  std::string text;
  ASSERT_EQ(BuildEditorExport(e, "data.bin", EditorMode::kStandard, 9, true, &text, &failure), 0);
  // The file written holds exactly the text that BuildEditorExport builds.
  ASSERT_EQ(WriteEditorExport(e, "data.bin", EditorMode::kStandard, 9, true, dir / "out.txt", &failure), 0);
  EXPECT_EQ(ReadFile(dir / "out.txt"), text);
  // Records 2 to 4: 300 + 300 + 100 bytes, 19 + 19 + 7 lines, a rule after each.
  size_t lines = 0;
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
  // 300 bytes make 19 dump lines (18 full lines of 16 plus one of 12) and 100 bytes make 7. Four
  // header lines come first, and a rule follows each record.
  EXPECT_EQ(lines, 4u + 19 + 1 + 19 + 1 + 7 + 1);
  // Record 2 starts at 0x12c = 300, and its fourth byte shows the edited 'x' as 78.
  EXPECT_NE(text.find("0000012c  30 31 32 78 "), std::string::npos) << "the unsaved edit";
  failure = Msg::Count;
  EXPECT_EQ(WriteEditorExport(e, "data.bin", EditorMode::kStandard, 1, false, dir / "no/such/out.txt", &failure), -1);
  // An output path whose directory does not exist fails with OutputCannotOpen.
  EXPECT_EQ(failure, Msg::OutputCannotOpen);
}

}  // namespace
}  // namespace zq
