// The file content display: dump blocks, rulers, the input limit, the host
// kanji lines (against glibc iconv) and the file output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/test_kanji_setup.h"
#include "tools/file_display.h"

namespace zq {
namespace {

using test::Bytes;
using test::M;
using test::ReadFile;
using test::Sj;
using test::WriteFile;

// Combines the gtest base with test::KanjiFixture; the tests below call Use to pick a kanji method
// and write their files under dir.
class FileDisplayTest : public ::testing::Test, public test::KanjiFixture {};

// Splits on "\r\n" only, so a text ending in one CRLF gives no empty last element, while a doubled
// CRLF does: "a\r\n\r\n" gives {"a", ""}. Text after the last CRLF becomes a final element.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2) {
    lines.push_back(text.substr(start, at - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// Defaults of record length 0 and origin 0 serve the text dumps and character views, which take no
// record length.
std::string Display(const std::string& bytes, DisplayType type, size_t recordLength = 0, int origin = 0) {
  FileDisplaySettings s;
  s.type = type;
  s.recordLength = recordLength;
  s.origin = origin;
  return BuildFileDisplayText(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), s);
}

// Only the first marker is replaced, so a template with two "%s" is filled in order by nesting two
// calls.
std::string ReplaceFirst(std::string text, std::string_view marker, std::string_view with) {
  const size_t at = text.find(marker);
  if (at != std::string::npos) text.replace(at, marker.size(), with);
  return text;
}

// The title line of a host dump block as the layout describes it: the title,
// then "%5d" labels ending in column 100 m - origin + 13.
std::string TitleLine(std::string title, size_t chunkStart, size_t chunkLength, int origin) {
  // One label per full hundred: chunkLength / 100 floors, so the 500-byte third block of a
  // 2500-byte record gets labels 2100 through 2500. Each label is five characters starting at 100
  // m - origin + 9; for m = 1 and origin 0 that is column 109, and resize pads the title with
  // blanks up to it.
  for (size_t m = 1; m <= chunkLength / 100; ++m) {
    const size_t labelStart = 100 * m - origin + 13 - 4;
    title.resize(labelStart, ' ');
    char label[8];
    std::snprintf(label, sizeof label, "%5zu", chunkStart + 100 * m);
    title += label;
  }
  return title;
}

// A JIS code as CP932 through glibc (EUC-JP form), the reference.
std::string JisAsCp932(uint16_t jis) {
  std::string out;
  const std::string euc = Bytes({(jis >> 8) | 0x80, (jis & 0xFF) | 0x80});
  return test::Iconv("CP932", "EUC-JP", euc, &out) ? out : "??";
}

// An IBM double-byte code as CP932 through glibc, ".." when it has none.
std::string IbmAsCp932(uint8_t first, uint8_t second) {
  std::string out;
  // The pair is wrapped in shift-out and shift-in bytes so IBM939 reads it as double-byte; any
  // result other than exactly two bytes counts as no character.
  const std::string host = Bytes({0x0E, first, second, 0x0F});
  return test::Iconv("CP932", "IBM939", host, &out) && out.size() == 2 ? out : "..";
}

TEST_F(FileDisplayTest, LongRecordInThreeBlocksWithOneTitle) {
  // 2500 bytes of 'A' split into blocks of 1000, 1000 and 500; each block is a title line, ruler,
  // high nibble, low nibble, ANK, even-pair and odd-pair kanji lines.
  Use(M(kKanjiJis, 0));
  const std::string record(2500, 'A');
  const std::vector<std::string> lines = Lines(Display(record, DisplayType::kHostRandomDump, 2500));
  // Three blocks of seven lines, then the record's closing empty line.
  ASSERT_EQ(lines.size(), 3u * 7u + 1u);
  EXPECT_EQ(lines.back(), "");
  const std::string title = MsgText(Msg::DumpRecordTitle) + "  0" + MsgText(Msg::DumpAnkTitle) +
                            MsgText(Msg::AnkJis8Ascii) + MsgText(Msg::DumpKanjiTitle) +
                            MsgText(Msg::KanjiNameJis) + " ";
  // Only the first block carries the title text; the later title lines hold just the hundred
  // labels, which the count at the end confirms.
  EXPECT_EQ(lines[0], TitleLine(title, 0, 1000, 0));
  EXPECT_EQ(lines[7], TitleLine("", 1000, 1000, 0));
  EXPECT_EQ(lines[14], TitleLine("", 2000, 500, 0));
  EXPECT_EQ(lines[14].substr(lines[14].size() - 5), " 2500");
  const size_t sizes[] = {1000, 1000, 500};
  const char* rulerHeads[] = {"    0", " 1000", " 2000"};
  const char* rulerTails[] = {"  999 ", " 1999 ", " 2499 "};
  for (int b = 0; b < 3; ++b) {
    // Block b starts at line b * 7; 'A' is 0x41, hence the rows of '4' and '1'.
    const auto& l = lines.begin() + b * 7;
    EXPECT_EQ(l[1].substr(0, 13), rulerHeads[b] + MsgText(Msg::DumpRulerFrom) + rulerTails[b]);
    EXPECT_EQ(l[2], MsgText(Msg::DumpHigh) + std::string(sizes[b], '4'));
    EXPECT_EQ(l[3], MsgText(Msg::DumpLow) + std::string(sizes[b], '1'));
    EXPECT_EQ(l[4], MsgText(Msg::DumpAnk) + std::string(sizes[b], 'A'));
    EXPECT_EQ(l[5].substr(0, 13), MsgText(Msg::DumpKanjiEven));
    EXPECT_EQ(l[6].substr(0, 12), MsgText(Msg::DumpKanjiOdd));
    EXPECT_EQ(l[5].size(), 13 + sizes[b]);
    EXPECT_EQ(l[6].size(), 13 + sizes[b]);
  }
  size_t titles = 0;
  for (const std::string& l : lines) titles += l.find(MsgText(Msg::DumpRecordTitle)) != std::string::npos;
  EXPECT_EQ(titles, 1u);
}

TEST_F(FileDisplayTest, RulersForBothOrigins) {
  Use(M(kKanjiJis, 0));
  const std::string record(25, 'x');
  const std::vector<std::string> zero = Lines(Display(record, DisplayType::kWinRandomDump, 25, 0));
  const std::vector<std::string> one = Lines(Display(record, DisplayType::kWinRandomDump, 25, 1));
  const std::string from = MsgText(Msg::DumpRulerFrom);
  // Origin 0: digits over the 1st, 11th, 21st byte, '+' over the 6th, 16th.
  EXPECT_EQ(zero[1], "    0" + from + "   24 " + "0----+----1----+----2----");
  // Origin 1: digits over the 10th, 20th byte, '+' over the 5th, 15th, 25th.
  EXPECT_EQ(one[1], "    1" + from + "   25 " + "----+----1----+----2----+");
  EXPECT_EQ(zero[0], MsgText(Msg::DumpRecordTitle) + "  0 =");
  EXPECT_EQ(zero[4], MsgText(Msg::DumpCharacters) + record);
  // The button names the other origin: at origin 0 it offers 1, at origin 1 it offers 0.
  EXPECT_EQ(OriginButtonText(0), ReplaceFirst(MsgText(Msg::OriginButton), "%d", "1"));
  EXPECT_EQ(OriginButtonText(1), ReplaceFirst(MsgText(Msg::OriginButton), "%d", "0"));

  // Labels of a full hundred end above the byte they number.
  const std::vector<std::string> hundred = Lines(Display(std::string(250, 'x'), DisplayType::kWinRandomDump, 250, 1));
  EXPECT_EQ(hundred[0].substr(0, 13), MsgText(Msg::DumpRecordTitle) + "  0 =" + "  ");
  EXPECT_EQ(hundred[0].substr(108, 5), "  100");  // ends in column 112: the 100th byte
  EXPECT_EQ(hundred[0].substr(208, 5), "  200");
  EXPECT_EQ(hundred[1][112], '0');  // the counter cycles: the 10th digit is '0' again
  EXPECT_EQ(hundred[1][122], '1');
}

TEST_F(FileDisplayTest, OnlyTheFirst60000BytesAreRead) {
  Use(M(kKanjiJis, 0));
  // The file is larger than the read limit, so only kDisplayInputMax bytes come back.
  WriteFile(dir / "big.txt", std::string(70000, 'A'));
  std::vector<uint8_t> bytes;
  Msg failure = Msg::Count;
  ASSERT_EQ(ReadDisplayBytes(dir / "big.txt", &bytes, &failure), 0);
  EXPECT_EQ(bytes.size(), kDisplayInputMax);
  FileDisplaySettings s;
  s.type = DisplayType::kWinCharacters;
  // The text holds at most 59,999 characters: the last byte read is lost.
  EXPECT_EQ(BuildFileDisplayText(bytes, s), std::string(59999, 'A'));
  s.type = DisplayType::kHostCharacters;
  EXPECT_EQ(BuildFileDisplayText(bytes, s), std::string(59999, 'A'));
  // A dump of that much stops when the text is full.
  s.type = DisplayType::kHostTextDump;
  EXPECT_EQ(BuildFileDisplayText(bytes, s).size(), kDisplayTextMax);

  // Tab, CRLF and the Windows pair pass through; the control byte 0x01 is shown as '.'.
  WriteFile(dir / "small.txt", "ab\r\n\x88\xea\t\x01");
  ASSERT_EQ(ReadDisplayBytes(dir / "small.txt", &bytes, &failure), 0);
  s.type = DisplayType::kWinCharacters;
  EXPECT_EQ(BuildFileDisplayText(bytes, s), "ab\r\n\x88\xea\t.");

  // A missing file fails at open; a directory is expected to open and then fail at read.
  EXPECT_EQ(ReadDisplayBytes(dir / "missing.txt", &bytes, &failure), -1);
  EXPECT_EQ(failure, Msg::FileCannotOpen);
  EXPECT_EQ(ReadDisplayBytes(dir.path(), &bytes, &failure), -1);
  EXPECT_EQ(failure, Msg::FileReadFailed);
}

TEST_F(FileDisplayTest, HostKanjiLinesOfAJisMethod) {
  Use(M(kKanjiJis, 0));
  // 0x4130 and 0x306C as pairs from the first byte, 0x306C from the second.
  const std::string record = Bytes({0x41, 0x30, 0x6C, 0x21, 0x21, 0x0A});
  const std::vector<std::string> lines = Lines(Display(record, DisplayType::kHostTextDump));
  ASSERT_GE(lines.size(), 7u);
  // Even pairs are bytes 0-1, 2-3 and 4-5; the last pair, 0x21 0x0A, is no kanji and shows "..".
  EXPECT_EQ(lines[5], MsgText(Msg::DumpKanjiEven) + JisAsCp932(0x4130) + JisAsCp932(0x6C21) + "..");
  // The odd line starts one byte late, padded with " .", and its lone final byte shows '.'.
  EXPECT_EQ(lines[6], MsgText(Msg::DumpKanjiOdd) + " ." + JisAsCp932(0x306C) + JisAsCp932(0x2121) + ".");
  EXPECT_EQ(lines[4], MsgText(Msg::DumpAnk) + "A0l!!.");
}

TEST_F(FileDisplayTest, HostKanjiLinesOfAnIbmMethod) {
  // ankCode 'E' selects the EBCDIC kana ANK table named in the title line checked below.
  test::MethodSpec ibm = M(kKanjiIbm, 0x80);
  ibm.ankCode = 'E';
  Use(ibm);
  const std::string record = Bytes({0x45, 0x41, 0x40, 0x40, 0x45, 0x41, 0xC1});
  const std::vector<std::string> lines = Lines(Display(record, DisplayType::kHostRandomDump, 7));
  ASSERT_GE(lines.size(), 7u);
  const std::string blank = "\x81\x40";  // the Windows kanji blank of the method
  EXPECT_EQ(lines[0], MsgText(Msg::DumpRecordTitle) + "  0" + MsgText(Msg::DumpAnkTitle) +
                          MsgText(Msg::AnkEbcdicKana) + MsgText(Msg::DumpKanjiTitle) +
                          MsgText(Msg::KanjiNameIbm) + " ");
  // Bytes 2-3 are 0x40 0x40, drawn as the method's kanji blank; the lone final 0xC1 shows '.'.
  EXPECT_EQ(lines[5], MsgText(Msg::DumpKanjiEven) + IbmAsCp932(0x45, 0x41) + blank + IbmAsCp932(0x45, 0x41) + ".");
  EXPECT_EQ(lines[6], MsgText(Msg::DumpKanjiOdd) + " ." + IbmAsCp932(0x41, 0x40) + IbmAsCp932(0x40, 0x45) +
                          IbmAsCp932(0x41, 0xC1));
  EXPECT_EQ(lines[4].substr(13 + 2, 2), "  ");  // EBCDIC blanks through the ANK table
  // 0xC1 is EBCDIC 'A', so the ANK line ends in 'A'.
  EXPECT_EQ(lines[4].back(), 'A');
}

TEST_F(FileDisplayTest, ViewingRecordsNothingInTheUnconvertedLog) {
  Use(M(kKanjiJis, kMethod8080));
  // The dump pairs 41 A1 and B0 A1, while the characters view pairs A1 B0 after the single 'A';
  // stripping the high bits gives JIS 0x3021 and 0x2130.
  const std::string bytes = Bytes({0x41, 0xA1, 0xB0, 0xA1, 0x0A});
  const std::string dump = Display(bytes, DisplayType::kHostTextDump);
  const std::string chars = Display(bytes, DisplayType::kHostCharacters);
  // Building both views leaves the host-to-Windows unconverted log empty, though 0x41A1 has no
  // conversion.
  EXPECT_EQ(UnconvertedLogs[kLogHostToWin].entryCount, 0);
  EXPECT_EQ(Lines(dump)[5], MsgText(Msg::DumpKanjiEven) + ".." + JisAsCp932(0x3021) + ".");
  EXPECT_EQ(chars, "A" + JisAsCp932(0x2130) + "\xA1\r\n");  // 0xA1 alone is half-width
  // The same code through the conversion's lookup is recorded.
  EXPECT_EQ(HostKanjiToJis(0x41A1), kUnconverted);
  EXPECT_EQ(UnconvertedLogs[kLogHostToWin].entryCount, 1);
}

TEST_F(FileDisplayTest, HostCharactersBecomeWindowsCharactersUnderShiftJis) {
  Use(M(kKanjiShiftJis, 0));
  // Under a Shift JIS host method the host characters view is the Windows view, and the bytes come
  // back unchanged.
  EXPECT_EQ(EffectiveDisplayType(DisplayType::kHostCharacters), DisplayType::kWinCharacters);
  EXPECT_EQ(Display("\x88\xea\r\n", DisplayType::kHostCharacters), "\x88\xea\r\n");
  Use(M(kKanjiJis, 0));
  EXPECT_EQ(EffectiveDisplayType(DisplayType::kHostCharacters), DisplayType::kHostCharacters);
}

TEST_F(FileDisplayTest, WindowsPairAcrossTheChunkBorderShiftsLeft) {
  Use(M(kKanjiJis, 0));
  // The pair at bytes 999-1000 straddles the 1000-byte border.
  const std::string record = std::string(999, 'a') + "\x88\xea" + "\x01";
  const std::vector<std::string> lines = Lines(Display(record, DisplayType::kWinRandomDump, record.size()));
  ASSERT_EQ(lines.size(), 2u * 5u + 1u);
  // The first block's characters line holds 998 'a' and then the whole pair, 1000 characters in
  // all.
  EXPECT_EQ(lines[4], MsgText(Msg::DumpCharacters) + std::string(998, 'a') + "\x88\xea");
  EXPECT_EQ(lines[9], MsgText(Msg::DumpCharacters) + "..");  // the trail byte alone is no display byte
}

TEST_F(FileDisplayTest, EucHalfWidthKanaInTheAnkLine) {
  Use(M(kKanjiEuc, 0));
  // 0x8E 0xB1 is a half-width kana, shown as a blank and the kana byte; the trailing lone 0x8E
  // shows '.'.
  const std::vector<std::string> lines = Lines(Display(Bytes({'A', 0x8E, 0xB1, 0x8E}), DisplayType::kHostRandomDump, 4));
  EXPECT_EQ(lines[4], MsgText(Msg::DumpAnk) + "A \xb1.");
  EXPECT_EQ(lines[0].find(MsgText(Msg::KanjiNameEuc)) != std::string::npos, true);
}

TEST_F(FileDisplayTest, ListNamesByHost) {
  // The second argument changes only some names: the host dump is named differently under true,
  // while the Windows characters name is checked just under false.
  EXPECT_EQ(DisplayTypeListName(DisplayType::kHostRandomDump, false), Msg::DisplayHostDump);
  EXPECT_EQ(DisplayTypeListName(DisplayType::kHostRandomDump, true), Msg::DisplayHostRandomDump);
  EXPECT_EQ(DisplayTypeListName(DisplayType::kHostTextDump, true), Msg::DisplayHostTextDumpPc);
  EXPECT_EQ(DisplayTypeListName(DisplayType::kWinCharacters, false), Msg::DisplayWinCharacters);
  EXPECT_EQ(DisplayTypeListName(DisplayType::kWinRandomDump, true), Msg::DisplayWinRandomDump);
}

TEST_F(FileDisplayTest, FileOutputHeaderLines) {
  Use(M(kKanjiJis, 0));
  FileDisplaySettings s;
  s.type = DisplayType::kHostRandomDump;
  s.recordLength = 80;
  const std::string name = Sj("C:\\データ\\in.dat");
  const std::string text = "text\r\n";
  const std::string crlf = "\r\n";
  // A fixed-record display lists the file name, the record length (first "%s" left empty), the
  // type and a blank line before the text.
  const std::string fixed = BuildFileDisplayOutput(name, s, text);
  EXPECT_EQ(fixed, ReplaceFirst(MsgText(Msg::OutputFileName), "%s", name) + crlf +
                       ReplaceFirst(ReplaceFirst(MsgText(Msg::OutputRecordLength), "%s", ""), "%s", "80") +
                       crlf + ReplaceFirst(MsgText(Msg::OutputTypeHostRandomDump), "%s", "") + crlf + crlf +
                       text);
  s.type = DisplayType::kWinCharacters;
  // The Windows characters display has no record length line.
  EXPECT_EQ(BuildFileDisplayOutput(name, s, text),
            ReplaceFirst(MsgText(Msg::OutputFileName), "%s", name) + crlf +
                ReplaceFirst(MsgText(Msg::OutputTypeWinCharacters), "%s", "") + crlf + crlf + text);

  Msg failure = Msg::Count;
  // The file is compared byte for byte with the built text; a path in a folder that does not exist
  // fails with OutputCannotOpen.
  ASSERT_EQ(WriteToolOutputFile(dir / "out.txt", fixed, &failure), 0);
  EXPECT_EQ(ReadFile(dir / "out.txt"), fixed);  // written without line-end translation
  EXPECT_EQ(WriteToolOutputFile(dir / "no/such/out.txt", fixed, &failure), -1);
  EXPECT_EQ(failure, Msg::OutputCannotOpen);
}

}  // namespace
}  // namespace zq
