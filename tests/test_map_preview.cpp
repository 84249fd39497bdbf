// The conversion preview of the simple map editor: records of the real source
// file, the map run item by item, the texts of the grid and the guide.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "app/map_preview.h"
#include "map/data_commands.h"
#include "map/map_runtime.h"
#include "tests/convert_setup.h"

namespace zq {
namespace {
using namespace zq::test;

class MapPreviewTest : public test::ConvertTest {
 protected:
  // Sets only the kind, the input cell and the position cell; every other field of the row keeps
  // its default, so the row has no output, comment or marks.
  static MapGridRow Row(int kind, const std::string& input = "", const std::string& position = "") {
    MapGridRow row;
    row.kind = kind;
    row.input = input;
    row.position = position;
    return row;
  }
  // Pads to kMapGridRows so the preview gets a grid as long as the editor's. The given rows fill
  // the grid from index 0, and every later row stays default and empty.
  static MapGridRows Rows(std::initializer_list<MapGridRow> given) {
    MapGridRows rows(kMapGridRows);
    size_t i = 0;
    for (const MapGridRow& r : given) rows[i++] = r;
    return rows;
  }
  // Builds a host-to-Windows subject on a data page. The operand names the host file with its
  // drive prefix; the tests write the file under the fixture's host folder and pass it here as
  // "A:<name>".
  MapPreviewSubject HostSubject(const std::string& operand = "A:IN.DAT") {
    MapPreviewSubject s;
    s.direction = Direction::HostToWin;
    s.page = DefaultConversionPage(kPageHostToWin, '1');
    s.page.winType = kPageData;
    s.page.hostFile = operand;
    return s;
  }
  // Builds a Windows-to-host subject for a PC-style host with data pages on both sides. The
  // operand is a plain file name, and the tests write that file under the work folder.
  MapPreviewSubject WinSubject(const std::string& operand = "in.txt") {
    MapPreviewSubject s;
    s.direction = Direction::WinToHost;
    s.pcStyleHost = true;
    s.page = DefaultConversionPage(kPageWinToHost, '2');
    s.page.winType = kPageData;
    s.page.hostKind = kPageData;
    s.page.winFile = operand;
    return s;
  }
  // The comment cell of a row (UTF-8), "" when the row shows nothing.
  std::string Data(const MapPreview& p, int row) {
    // Takes the first cell of the row. A row that a run passed over has no cell at all, so it also
    // gives "".
    for (const PreviewCell& c : p.Cells())
      if (c.row == row) return U8(c.data);
    return "";
  }
  // Tests use a null result to show that a row got no cell. Only a row whose cell exists may be
  // dereferenced.
  const PreviewCell* Cell(const MapPreview& p, int row) {
    for (const PreviewCell& c : p.Cells())
      if (c.row == row) return &c;
    return nullptr;
  }
  std::string Heading(const MapPreview& p) { return U8(p.Heading()); }
  std::string Status(const MapPreview& p) { return U8(p.GuideLines().at(2)); }
};

// 1000 bytes read with a record length of 256 give 4 records, since 1000 / 256 rounds up to 4. The
// last record holds 1000 − 768 = 232 bytes and is padded to 256, so the two rows of 232 and 24
// bytes cover that record exactly.
TEST_F(MapPreviewTest, HostRecordsCountPaddingAndTheEnd) {
  std::string file;
  // The bytes cycle through nine values, so the bytes at different offsets can be told apart in
  // the hex text.
  for (int i = 0; i < 1000; ++i) file += static_cast<char>(0xC1 + i % 9);
  WriteFile(host + "/IN.DAT", file);
  MapPreview p;
  PreviewBox box;
  MapPreviewSubject s = HostSubject();
  // A host data page is governed by a record length, so the 256 passed to Start is that length.
  ASSERT_EQ(RecordControlOf(s), PreviewRecordControl::RecordLength);
  // On failure Start fills the box with its message, and the stream prints that message with the
  // failed assertion.
  ASSERT_TRUE(p.Start(s, Rows({Row(kRowAnk, "232"), Row(kRowAnk, "24")}), 256, &box)) << U8(box.text);
  EXPECT_EQ(Heading(p), "変換前ﾃﾞｰﾀ  ( 1/4 ﾚｺｰﾄﾞ )");
  EXPECT_EQ(Status(p), "※ 変換データのプレビュー中は編集できません");
  // Key '2' moves to the next record. Three presses go from record 0 to record 3 without a beep
  // and without ending the preview.
  for (int i = 0; i < 3; ++i) {
    PreviewKeyResult r = p.Key('2');
    EXPECT_FALSE(r.beep);
    EXPECT_FALSE(r.ended);
  }
  EXPECT_EQ(p.Record(), 3);
  EXPECT_EQ(Heading(p), "変換前ﾃﾞｰﾀ  ( 4/4 ﾚｺｰﾄﾞ )");
  // 232 bytes of the file, then 24 bytes 0x00.
  std::string zeros;
  // HexText writes each byte as two hex digits and separates the bytes with single blanks, so the
  // 24 zero bytes read "00 00 … 00".
  for (int i = 0; i < 24; ++i) zeros += i == 0 ? "00" : " 00";
  EXPECT_EQ(Data(p, 1), zeros);
  // Record 3 starts at byte 3 × 256 = 768. Its first two bytes make five characters of hex text,
  // "XX YY".
  EXPECT_EQ(Data(p, 0).substr(0, 5), MapPreview::HexText(reinterpret_cast<const uint8_t*>(file.data()) + 768, 2));
  // The two rows use all 256 bytes, so no cell shows input left over after the last item.
  EXPECT_EQ(Data(p, 2), "");  // nothing left over
  // Pressing '2' on the last record beeps and changes the status. The record number and the
  // heading stay where they were.
  PreviewKeyResult r = p.Key('2');
  EXPECT_TRUE(r.beep);
  EXPECT_EQ(Status(p), "※ データの終わりです");
  EXPECT_EQ(p.Record(), 3);
  EXPECT_EQ(Heading(p), "変換前ﾃﾞｰﾀ  ( 4/4 ﾚｺｰﾄﾞ )");
}

// The items read 10 + 5 = 15 of the 20 bytes. The 5 bytes left over go to the row after the last
// item. The input and output cells hold the positions before each item, as decimal text.
TEST_F(MapPreviewTest, PositionsOfTheItemsAndTheInputLeftOver) {
  WriteFile(host + "/IN.DAT", FromHex("C1C2C3C4C5C6C7C8C9D1D2D3D4D5D6F1F2F3F4F5"));
  MapPreview p;
  PreviewBox box;
  ASSERT_TRUE(p.Start(HostSubject(), Rows({Row(kRowAnk, "10"), Row(kRowAnk, "5")}), 20, &box));
  ASSERT_NE(Cell(p, 0), nullptr);
  ASSERT_NE(Cell(p, 1), nullptr);
  EXPECT_EQ(Cell(p, 0)->input, "0");
  EXPECT_EQ(Cell(p, 0)->output, "0");
  EXPECT_EQ(Cell(p, 1)->input, "10");
  EXPECT_EQ(Data(p, 0), "C1 C2 C3 C4 C5 C6 C7 C8 C9 D1");
  EXPECT_EQ(Data(p, 1), "D2 D3 D4 D5 D6");
  EXPECT_EQ(Data(p, 2), "F1 F2 F3 F4 F5");
  // The left-over cell belongs to no item, so it has no input position.
  EXPECT_TRUE(Cell(p, 2)->input.empty());
  // The after view: what each item wrote, as text; the rest stays as it was read.
  EXPECT_FALSE(p.Key('0').beep);
  EXPECT_EQ(Heading(p), "変換後ﾃﾞｰﾀ  ( 1/1 ﾚｺｰﾄﾞ )");
  EXPECT_EQ(Data(p, 0), "ABCDEFGHIJ");
  EXPECT_EQ(Data(p, 1), "KLMNO");
  EXPECT_EQ(Data(p, 2), "F1 F2 F3 F4 F5");
  // In the after view, key 0 goes back to the view before conversion, and keys 1 and 2 move
  // between records.
  EXPECT_EQ(U8(p.GuideLines().at(3)), "変換前(0)    前ﾚｺｰﾄﾞ(1)    次ﾚｺｰﾄﾞ(2)");
}

// A row of kind kRowNone carrying only a position moves the input to byte 10 and gets no cell. Row
// 2 then reads bytes 10 to 12, and bytes 13 and 14 are left over in row 3.
TEST_F(MapPreviewTest, RowsWithoutADataFormatArePassedOver) {
  WriteFile(host + "/IN.DAT", FromHex("C1C2C3C4C5C6C7C8C9D1D2D3D4D5D6"));
  MapPreview p;
  PreviewBox box;
  ASSERT_TRUE(p.Start(HostSubject(), Rows({Row(kRowAnk, "2"), Row(kRowNone, "", "10"), Row(kRowAnk, "3")}), 15,
                      &box))
      << U8(box.text);
  EXPECT_EQ(Data(p, 0), "C1 C2");
  EXPECT_EQ(Cell(p, 1), nullptr);
  ASSERT_NE(Cell(p, 2), nullptr);
  EXPECT_EQ(Cell(p, 2)->input, "10");  // the position row moved the input
  EXPECT_EQ(Data(p, 2), "D2 D3 D4");
  EXPECT_EQ(Data(p, 3), "D5 D6");
  // A BY row's item only steers: the row is passed over as well.
  ASSERT_TRUE(p.Start(HostSubject(), Rows({Row(kRowAnk, "2"), Row(kRowBy, "3"), Row(kRowAnk, "3")}), 15, &box))
      << U8(box.text);
  EXPECT_EQ(Data(p, 0), "C1 C2");
  EXPECT_EQ(Cell(p, 1), nullptr);
  // Row 2 starts at byte 2 right after row 0, so the BY row between them consumed no input.
  EXPECT_EQ(Data(p, 2), "C3 C4 C5");
}

// A 70-byte field is cut at 30 bytes in hex, which is 90 characters followed by "...", and at 60
// characters in text, followed by " ...".
TEST_F(MapPreviewTest, LongFieldsAreCutInBothViews) {
  WriteFile(host + "/IN.DAT", std::string(70, '\xC1'));
  MapPreview p;
  PreviewBox box;
  ASSERT_TRUE(p.Start(HostSubject(), Rows({Row(kRowAnk, "70")}), 70, &box));
  std::string hex;
  for (int i = 0; i < 30; ++i) hex += "C1 ";
  EXPECT_EQ(Data(p, 0), hex + "...");
  p.Key('0');
  EXPECT_EQ(Data(p, 0), std::string(60, 'A') + " ...");
  // Texts: trailing blanks go, a control byte shows as '.'.
  const std::string text = "AB\x01  ";
  EXPECT_EQ(MapPreview::WinText(reinterpret_cast<const uint8_t*>(text.data()), text.size()), "AB.");
  const std::string kanji = Sj("漢字");
  EXPECT_EQ(U8(MapPreview::WinText(reinterpret_cast<const uint8_t*>(kanji.data()), kanji.size())), "漢字");
}

// Key '1' on record 0 beeps and sets the "start of data" status. The next good move puts the usual
// status back. An unknown key beeps but leaves both the status and the record alone.
TEST_F(MapPreviewTest, MovesAtTheEdgesAndOtherKeys) {
  WriteFile(host + "/IN.DAT", std::string(20, '\xC1'));
  MapPreview p;
  PreviewBox box;
  ASSERT_TRUE(p.Start(HostSubject(), Rows({Row(kRowAnk, "10")}), 10, &box));
  PreviewKeyResult r = p.Key('1');
  EXPECT_TRUE(r.beep);
  EXPECT_EQ(Status(p), "※ データの先頭です");
  EXPECT_EQ(p.Record(), 0);
  EXPECT_FALSE(p.Key('2').beep);
  EXPECT_EQ(p.Record(), 1);
  EXPECT_EQ(Status(p), "※ 変換データのプレビュー中は編集できません");
  EXPECT_FALSE(p.Key('1').beep);
  EXPECT_EQ(p.Record(), 0);
  r = p.Key('x');
  EXPECT_TRUE(r.beep);
  EXPECT_EQ(Status(p), "※ 変換データのプレビュー中は編集できません");
  EXPECT_EQ(p.Record(), 0);
  // After Stop the preview is off and holds no cells.
  p.Stop();
  EXPECT_FALSE(p.On());
  EXPECT_TRUE(p.Cells().empty());
}

// Every refusal must reach the caller only through the box. No frontend box may be shown, nothing
// may be counted in the error state, and nothing may be added to the error log in the install
// folder.
TEST_F(MapPreviewTest, StartFailuresGiveThePreviewsOwnMessageOnly) {
  const std::string log = install + "/ZQ.ERR";
  WriteFile(host + "/EMPTY.DAT", "");
  WriteFile(host + "/IN.DAT", "\xC1");
  // A folder named like a host file is one of the operands that must be refused as unreadable.
  RunShell("mkdir -p '" + host + "/DIR'");
  const std::string unreadable =
      "変換元ファイルを読み込めないためデータを表示できません．\nいったんマップ設定を終了し、ホストファイル名を確認してください．";
  // Each case pairs an operand, a record control and the grid rows with the box text, the caption,
  // and whether focus goes to the record control field.
  struct Case {
    std::string operand;
    int control;
    MapGridRows rows;
    std::string text, caption;
    bool focus;
  } cases[] = {
      {"A:MISSING.DAT", 80, Rows({Row(kRowAnk)}), unreadable, "変換プレビュー", false},
      {"A:NONE*.DAT", 80, Rows({Row(kRowAnk)}), unreadable, "変換プレビュー", false},
      {"1:IN.DAT", 80, Rows({Row(kRowAnk)}), unreadable, "変換プレビュー", false},
      {"A:DIR", 80, Rows({Row(kRowAnk)}), unreadable, "変換プレビュー", false},
      {"A:EMPTY.DAT", 80, Rows({Row(kRowAnk)}), "変換元ファイルが空のためデータを表示できません．\n", "変換プレビュー",
       false},
      {"A:IN.DAT", 0, Rows({Row(kRowAnk)}), "１～３２７６７の範囲で指定してください．", "入力レコード長", true},
      {"A:IN.DAT", 32768, Rows({Row(kRowAnk)}), "１～３２７６７の範囲で指定してください．", "入力レコード長", true},
      // A row check of the map: its message, and the row to select.
      {"A:IN.DAT", 80, Rows({Row(kRowAnk), Row(kRowZoneDisp)}), "ピクチャは省略できません．", "入力幅 － No.2", false},
  };
  for (const Case& c : cases) {
    // Takes a snapshot of the log, or "" when there is none, so the check at the end of the loop
    // proves nothing was written to it.
    const std::string before = RunShell("test -e '" + log + "'") == 0 ? ReadFile(log) : "";
    // Resets the error state and the recorded frontend calls, so each case's checks see only that
    // case.
    zq::Errors = ErrorState{};
    frontend.shown.clear();
    frontend.boxes.clear();
    CurrentRun.windowOpen = false;  // a report would be a box
    MapPreview p;
    PreviewBox box;
    // The operand is streamed so a failure names the case.
    EXPECT_FALSE(p.Start(HostSubject(c.operand), c.rows, c.control, &box)) << c.operand;
    EXPECT_FALSE(p.On());
    EXPECT_EQ(U8(box.text), c.text) << c.operand;
    EXPECT_EQ(U8(box.caption), c.caption) << c.operand;
    EXPECT_EQ(box.focusRecordControl, c.focus) << c.operand;
    EXPECT_TRUE(frontend.boxes.empty()) << c.operand;
    EXPECT_TRUE(frontend.shown.empty()) << c.operand;
    EXPECT_EQ(zq::Errors.reportCount, 0u) << c.operand;
    EXPECT_EQ(zq::Errors.lastHxErrorCode, 0) << c.operand;
    EXPECT_EQ(RunShell("test -e '" + log + "'") == 0 ? ReadFile(log) : "", before) << c.operand;
  }
  // A map that does not compile ends the attempt without a message.
  MapPreview p;
  PreviewBox box;
  // "(1" is not a valid width, so compiling the map fails. The box text stays empty, unlike every
  // case above.
  MapGridRows bad = Rows({Row(kRowAnk, "(1")});
  EXPECT_FALSE(p.Start(HostSubject(), bad, 1, &box));
  EXPECT_TRUE(box.text.empty());
}

// A file of 600 bytes is previewed through three formats and a mix of keys. Its contents,
// modification time down to the nanosecond, and size must all come out unchanged.
TEST_F(MapPreviewTest, TheSourceFileIsNeverWritten) {
  const std::string path = host + "/IN.DAT";
  std::string bytes;
  // i * 7 wraps when cast to char, which spreads the bytes over the whole byte range.
  for (int i = 0; i < 600; ++i) bytes += static_cast<char>(i * 7);
  WriteFile(path, bytes);
  // Sets a known modification time in the past, so any write made by the preview would show as a
  // changed time.
  ASSERT_EQ(RunShell("touch -d '2020-01-02 03:04:05' '" + path + "'"), 0);
  struct stat before;
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  {
    MapPreview p;
    PreviewBox box;
    ASSERT_TRUE(p.Start(HostSubject(), Rows({Row(kRowAnk, "100"), Row(kRowKanji, "50"), Row(kRowZoneDisp, "s4.1")}),
                        256, &box))
        << U8(box.text);
    // The keys walk forward and back, switch views, and include an unknown 'x'.
    for (char key : std::string("20221x12"))
      p.Key(key);
    // Stop is called and the preview is destroyed before the file is inspected again.
    p.Stop();
  }
  struct stat after;
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(ReadFile(path), bytes);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_size, before.st_size);
}

TEST_F(MapPreviewTest, TheUnconvertedKanjiLogIsLeftAlone) {
  const std::string record = "\x7F\xFE\x7F\xFE";  // host kanji without a Windows counterpart
  WriteFile(host + "/IN.DAT", record);
  // Empties the log first, so the count below comes only from the run that follows.
  ClearUnconvertedKanjiLog(kLogHostToWin);
  // The conversion's own run records them...
  MapProgram program = CompileMap("Kanji\t4", 0, HostToWin);
  ASSERT_EQ(program.error, 0);
  LoadInputRecord(reinterpret_cast<const uint8_t*>(record.data()), 4);
  ResetOutputRecord(100, 0x20);
  RunMapRecord(program);
  ASSERT_GT(UnconvertedLogs[kLogHostToWin].entryCount, 0);
  ClearUnconvertedKanjiLog(kLogHostToWin);
  // ...the preview's does not.
  MapPreview p;
  PreviewBox box;
  // The same record in the preview, with the log emptied again. The after view still shows text,
  // but the log count stays at zero.
  ASSERT_TRUE(p.Start(HostSubject(), Rows({Row(kRowKanji, "4")}), 4, &box)) << U8(box.text);
  p.Key('0');
  EXPECT_FALSE(Data(p, 0).empty());
  EXPECT_EQ(UnconvertedLogs[kLogHostToWin].entryCount, 0);
}

TEST_F(MapPreviewTest, WindowsLines) {
  // Loads the conversion tables named unix.cct for this test.
  UseTables("unix.cct");
  WriteFile(work + "/in.txt", "ABC\r\nDE\r\n");
  MapPreview p;
  PreviewBox box;
  MapPreviewSubject s = WinSubject();
  // A Windows file read by lines is governed by the input form, and the preset for it is
  // kPreviewPrint.
  ASSERT_EQ(RecordControlOf(s), PreviewRecordControl::InputForm);
  EXPECT_EQ(PresetRecordControl(s), kPreviewPrint);
  ASSERT_TRUE(p.Start(s, Rows({Row(kRowAnk, "2")}), kPreviewPrint, &box)) << U8(box.text);
  // A line file has no total shown in the heading, only the number of the current record.
  EXPECT_EQ(Heading(p), "変換前のﾃﾞｰﾀ  ( 1 ﾚｺｰﾄﾞ )");
  EXPECT_NE(U8(p.GuideLines().at(1)).find("in.txt"), std::string::npos);
  EXPECT_EQ(Data(p, 0), "AB");
  EXPECT_EQ(Data(p, 1), "C");  // left over
  p.Key('0');
  EXPECT_EQ(Heading(p), "変換後のﾃﾞｰﾀ  ( 1 ﾚｺｰﾄﾞ )");
  // After conversion a host field is shown as hex.
  EXPECT_EQ(Data(p, 0), "41 42");  // host bytes of the Shift-JIS host
  EXPECT_FALSE(p.Key('2').beep);
  EXPECT_EQ(Heading(p), "変換後のﾃﾞｰﾀ  ( 2 ﾚｺｰﾄﾞ )");
  EXPECT_EQ(Data(p, 0), "44 45");
  // Trying to move past the last line beeps, and both the record and the data stay on the second
  // line.
  EXPECT_TRUE(p.Key('2').beep);
  EXPECT_EQ(Status(p), "※ データの終わりです");
  EXPECT_EQ(p.Record(), 1);
  EXPECT_EQ(Data(p, 0), "44 45");  // still the second line
}

// The comma format is set by winFormat 1, so the preset becomes kPreviewComma. Each grid row takes
// one field: "AB" as written, and "CD" without its quotes.
TEST_F(MapPreviewTest, DelimitedWindowsLines) {
  UseTables("unix.cct");
  WriteFile(work + "/in.txt", "AB,\"CD\"\r\n1,2\r\n");
  MapPreviewSubject s = WinSubject();
  s.page.winFormat = 1;  // comma
  EXPECT_EQ(PresetRecordControl(s), kPreviewComma);
  MapPreview p;
  PreviewBox box;
  ASSERT_TRUE(p.Start(s, Rows({Row(kRowAnk, "5"), Row(kRowAnk, "5")}), kPreviewComma, &box)) << U8(box.text);
  EXPECT_EQ(Data(p, 0), "AB");
  EXPECT_EQ(Data(p, 1), "CD");
  EXPECT_EQ(Cell(p, 1)->input, "0");  // counted within its field
  // The second line's fields, "1" and "2", are shorter than the 5 bytes each row allows.
  p.Key('2');
  EXPECT_EQ(Data(p, 0), "1");
  EXPECT_EQ(Data(p, 1), "2");
}

// A PC-style host file read under page '3' with hostEof set. With whole lines the first row takes
// the 5 bytes "AB,CD". With comma fields the second field keeps its trailing blanks before
// conversion, while its text after conversion drops them.
TEST_F(MapPreviewTest, HostLinesOfAPcStyleHost) {
  // Loads the conversion tables named windows.cct for this test.
  UseTables("windows.cct");
  WriteFile(host + "/IN.TXT", "AB,CD  \nEF\n\x1AGH\n");
  MapPreviewSubject s = HostSubject("A:IN.TXT");
  s.pcStyleHost = true;
  // The page is replaced entirely, so the host file name is set again below.
  s.page = DefaultConversionPage(kPageHostToWin, '3');
  s.page.hostEof = true;
  s.page.winType = kPageData;
  s.page.hostKind = kPageData;
  s.page.hostFile = "A:IN.TXT";
  ASSERT_EQ(RecordControlOf(s), PreviewRecordControl::InputForm);
  const MapGridRows rows = Rows({Row(kRowAnk, "5"), Row(kRowAnk, "5")});
  {
    // Whole lines: trailing blanks dropped as the conversion drops them.
    MapPreview p;
    PreviewBox box;
    ASSERT_TRUE(p.Start(s, rows, kPreviewPrint, &box)) << U8(box.text);
    EXPECT_EQ(Heading(p), "変換前のﾃﾞｰﾀ  ( 1 ﾚｺｰﾄﾞ )");
    EXPECT_EQ(Data(p, 0), "41 42 2C 43 44");
    EXPECT_EQ(Data(p, 1), "");
  }
  s.page.hostFormat = 1;  // comma
  EXPECT_EQ(PresetRecordControl(s), kPreviewComma);
  MapPreview p;
  PreviewBox box;
  ASSERT_TRUE(p.Start(s, rows, kPreviewComma, &box)) << U8(box.text);
  EXPECT_EQ(Data(p, 0), "41 42");
  // The field "CD  " keeps its two trailing blanks in the view before conversion, shown as 20 20.
  EXPECT_EQ(Data(p, 1), "43 44 20 20");
  p.Key('0');
  // The after view drops trailing blanks, as WinText does.
  EXPECT_EQ(Data(p, 1), "CD");
  EXPECT_FALSE(p.Key('2').beep);
  EXPECT_EQ(Data(p, 0), "EF");
  // The 0x1A ends the data of a Shift-JIS host.
  EXPECT_TRUE(p.Key('2').beep);
  EXPECT_EQ(Status(p), "※ データの終わりです");
  // The heading stays on record 2, so the line after the 0x1A byte never becomes a record.
  EXPECT_EQ(Heading(p), "変換後のﾃﾞｰﾀ  ( 2 ﾚｺｰﾄﾞ )");
}

// A random Windows file with a record size of "4" and winEof set. "ABCDEF" followed by 0x1A and
// "Z" gives only two records.
TEST_F(MapPreviewTest, RandomWindowsRecordsStopAtTheEofMark) {
  WriteFile(work + "/in.dat", std::string("ABCD") + "EF\x1AZ");
  MapPreviewSubject s = WinSubject("in.dat");
  s.pcStyleHost = false;
  s.random = true;
  s.page = DefaultConversionPage(kPageWinToHost, '1');
  s.page.winType = kPageRand;
  s.page.winFile = "in.dat";
  s.page.winEof = true;
  s.page.winSize = "4";
  ASSERT_EQ(RecordControlOf(s), PreviewRecordControl::RecordLength);
  // The preset record control comes from winSize.
  EXPECT_EQ(PresetRecordControl(s), 4);
  MapPreview p;
  PreviewBox box;
  ASSERT_TRUE(p.Start(s, Rows({Row(kRowAnk, "4")}), 4, &box)) << U8(box.text);
  EXPECT_EQ(Heading(p), "変換前ﾃﾞｰﾀ  ( 1 ﾚｺｰﾄﾞ )");
  EXPECT_EQ(Data(p, 0), "ABCD");
  EXPECT_FALSE(p.Key('2').beep);
  // The two bytes shown as '.' are zero bytes, since WinText shows a control byte as '.'.
  EXPECT_EQ(Data(p, 0), "EF..");  // the 0x1A and what follows became 0x00
  EXPECT_TRUE(p.Key('2').beep);
  EXPECT_EQ(Status(p), "※ データの終わりです");
}

// An empty text or "$" gives the default of 80, and "$*2" doubles it. ".+10" gives 10, so "."
// counts as 0 here. A value that is too large, a division by zero, or a text that does not
// evaluate all give kMapRecordSize.
TEST(SizeTextTest, EvaluatesAsTheConversionDoes) {
  EXPECT_EQ(EvaluateSizeText("", 80), 80u);
  EXPECT_EQ(EvaluateSizeText(" $ ", 80), 80u);
  EXPECT_EQ(EvaluateSizeText("$*2", 80), 160u);
  EXPECT_EQ(EvaluateSizeText(".+10", 80), 10u);
  EXPECT_EQ(EvaluateSizeText("40000", 80), kMapRecordSize);
  EXPECT_EQ(EvaluateSizeText("1/0", 80), kMapRecordSize);
  EXPECT_EQ(EvaluateSizeText("$ x", 80), kMapRecordSize);
}

// The observer of a run sees every item, the steering ones included, with its
// positions before it and its bytes.
TEST_F(MapPreviewTest, TheRunsObserverSeesEachItem) {
  // "Ank 3" reads 3 bytes. The ',' and '^2' are the steering items. The last Ank starts at input
  // 5, so '^2' moved the input on by 2 after the first item's 3 bytes.
  MapProgram program = CompileMap("Ank\t3\t,\t^2\tAnk\t2", 0, HostToWin);
  ASSERT_EQ(program.error, 0);
  // The test uses its own input, output and run state instead of the conversion's globals. The
  // final check confirms that MapRun got no observer.
  auto input = std::make_unique<InputRecord>();
  auto output = std::make_unique<OutputRecord>();
  const std::string bytes = "\xC1\xC2\xC3\xC4\xC5\xC6\xC7";
  LoadInputRecord(*input, reinterpret_cast<const uint8_t*>(bytes.data()), 7, 7);
  // The output is reset to 100 bytes filled with blanks (0x20).
  ResetOutputRecord(*output, 100, 0x20);
  auto run = std::make_unique<MapRunState>();
  run->input = input.get();
  run->output = output.get();
  struct Seen {
    uint8_t opcode;
    uint32_t in, out;
    std::string consumed, written;
  };
  std::vector<Seen> seen;
  run->observerContext = &seen;
  // The lambda captures nothing, so it converts to the observer's function pointer. The vector
  // reaches it through observerContext.
  run->observer = [](void* context, const MapRunState&, const MapItemStep& s) {
    static_cast<std::vector<Seen>*>(context)->push_back(
        {s.opcode, s.inputPosition, s.outputPosition, std::string(s.consumed.begin(), s.consumed.end()),
         std::string(s.written.begin(), s.written.end())});
  };
  RunMapRecord(*run, program);
  // Four steps are seen, two for items and two for steering, and each step carries the input
  // position before it.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].opcode, kH2wAnk);
  EXPECT_EQ(seen[0].consumed, "\xC1\xC2\xC3");
  EXPECT_EQ(seen[0].written, "ABC");
  EXPECT_TRUE(IsMapSteeringItem(HostToWin, seen[1].opcode));
  EXPECT_TRUE(IsMapSteeringItem(HostToWin, seen[2].opcode));
  EXPECT_FALSE(IsMapSteeringItem(HostToWin, seen[3].opcode));
  EXPECT_EQ(seen[3].in, 5u);
  EXPECT_EQ(seen[3].consumed, "\xC6\xC7");
  EXPECT_EQ(seen[3].written, "FG");
  // The conversion's own state was not used.
  EXPECT_EQ(MapRun.observer, nullptr);
}

}  // namespace
}  // namespace zq
