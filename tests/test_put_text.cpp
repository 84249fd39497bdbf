// PutText: Windows lines into fixed records or host lines, code keywords,
// padding, cutting, end marks, TABs, diskette options; checked against glibc
// iconv.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/convert_setup.h"

namespace zq {
namespace {

using test::HexOf;
using test::ReadFile;
using test::Sj;
using test::WriteFile;

class PutTextTest : public test::ConvertTest {
 protected:
  // Runs PutText on `lines` and returns the host file's bytes.
  std::string Put(const std::string& lines, const std::string& options = "") {
    WriteFile(work + "/in.txt", lines);
    EXPECT_EQ(Run(CmdPutText, "in.txt\tA:OUT\t" + options), 0) << options << " " << LastError();
    return ReadFile(host + "/OUT");
  }
};

TEST_F(PutTextTest, DefaultsGiveEbcdicRecords) {
  // AnkCode 'E', katakana: Jis8-Ek of A, B, C, then 77 EBCDIC blanks.
  std::string want = "\xC1\xC2\xC3" + std::string(77, '\x40');
  EXPECT_EQ(HexOf(Put("ABC\r\n")), HexOf(want));
  EXPECT_EQ(CodeValues.ankTables[kJis8ToEk]['A'], 0xC1);
  // With Jis the bytes are copied and the record filled with ASCII blanks.
  EXPECT_EQ(HexOf(Put("ABC\r\n", "/Code\tJis")), HexOf("ABC" + std::string(77, ' ')));
}

TEST_F(PutTextTest, AnkMatchesIconv) {
  // Every JIS8 byte iconv maps to one EBCDIC katakana byte.
  std::string lines, want;
  for (int b = 0x21; b < 0xE0; ++b) {
    if (b == 0x7F || (b >= 0x80 && b < 0xA1)) continue;
    if (b == '\\' || b == '~') continue;  // ¥ and ‾ on the JIS8 side
    std::string host;
    if (!test::Iconv("IBM930", "CP932", std::string(1, static_cast<char>(b)), &host) || host.size() != 1)
      continue;
    lines += std::string(1, static_cast<char>(b)) + "\n";
    want += host + std::string(79, '\x40');
  }
  ASSERT_GT(want.size(), 100u * 80);
  EXPECT_EQ(Put(lines), want);
}

TEST_F(PutTextTest, KanjimixMatchesIconv) {
  const char* lines[] = {"ABC漢字テスト", "ｱｲｳ 123 商品名", "住所東京都"};
  std::string text, want;
  for (const char* line : lines) {
    text += Sj(line) + "\r\n";
    std::string host;
    ASSERT_TRUE(test::Iconv("IBM930", "UTF-8", line, &host));
    host.resize(80, '\x40');
    want += host;
  }
  EXPECT_EQ(HexOf(Put(text, "/Code\tKanjimix")), HexOf(want));
}

TEST_F(PutTextTest, CutsPadsAndStops) {
  struct Case {
    std::string in, options, want;
  } cases[] = {
      // A line longer than the record is cut.
      {std::string(100, 'x') + "\n", "/Code\tJis", std::string(80, 'x')},
      {"A\n", "/Code\tJis\t/HostSize\t3", "A  "},
      // An empty line is a record of blanks; LF alone or CR LF.
      {"\n\r\nB", "/Code\tJis\t/HostSize\t2", "    B "},
      // 0x1A ends the Windows file (EOF is the default), unless NoEOF.
      {"A\nB\x1A" "C\n", "/Code\tJis\t/HostSize\t2", "A B "},
      {"A\nB\x1A" "C\n", "/Code\tJis\t/HostSize\t2\t/NoEOF", "A B\x1A"},
      // TABs expanded to 8 by default.
      {"A\tB\n", "/Code\tJis\t/HostSize\t10", "A       B "},
      {"A\tB\n", "/Code\tJis\t/HostSize\t10\t/TabExpand\t4", "A   B     "},
      {"A\tB\n", "/Code\tJis\t/HostSize\t10\t/NoTabExpand", "A\tB       "},
      {"A\nB\nC\n", "/Code\tJis\t/HostSize\t2\t/LIMit\t2", "A B "},
      // A line through the table in words and a tail, then padded.
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\n", "/HostSize\t40",
       "\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9\xD1\xD2\xD3\xD4\xD5\xD6\xD7\xD8\xD9\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9"
       "\xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xF9\x40\x40\x40\x40"},
      // EbcdicSmall: Ascii-Es; lower-case letters exist there.
      {"ab\n", "/Code\tEbcdicSmall\t/HostSize\t3", "\x81\x82\x40"},
  };
  for (const Case& c : cases) EXPECT_EQ(HexOf(Put(c.in, c.options)), HexOf(c.want)) << c.options;
}

TEST_F(PutTextTest, ShiftJisHostLines) {
  UseTables("windows.cct");
  struct Case {
    std::string in, options, want;
  } cases[] = {
      {Sj("ｱｲｳ   ") + "\r\n", "", "\xB1\xB2\xB3\r\n"},
      {Sj("漢字　") + "\n", "", Sj("漢字") + "\r\n"},
      {"A       B\n", "/HostTabCompress\t8", "A\tB\r\n"},
      {"A\n", "/HostEOF", "A\r\n\x1A"},
      {"\n", "", "\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(HexOf(Put(c.in, c.options)), HexOf(c.want)) << c.options;
}

TEST_F(PutTextTest, EucHostLines) {
  UseTables("unix.cct");
  // The delivered EUC method writes half-width katakana as SS2 + byte.
  EXPECT_EQ(CodeValues.method.pcOptions & 0x30, 0);
  EXPECT_EQ(HexOf(Put(Sj("ｱｲｳ  ") + "\r\n")), HexOf("\x8E\xB1\x8E\xB2\x8E\xB3\n"));
  std::string euc;
  ASSERT_TRUE(test::Iconv("EUC-JP", "UTF-8", "漢字テスト ABC\n", &euc));
  EXPECT_EQ(HexOf(Put(Sj("漢字テスト ABC  　") + "\n")), HexOf(euc));
  // No end mark for an EUC host even with HostEOF.
  EXPECT_EQ(HexOf(Put("A\n", "/HostEOF")), HexOf("A\n"));
}

TEST_F(PutTextTest, DisketteOptionsAreCheckedOnly) {
  std::string want = "\xC1" + std::string(79, '\x40');
  const char* accepted[] = {
      "/Form\tPrimary\tFBS\tSize\t3\tRecords\tMax\tNoClip\t120",
      "/Form\tHE\tF\tRecords\t(2+3)x4\tClip",
      "/Form\tFS",
      "/NEW\t/OLD\t/REPlace\t/NoREPlace",
      "/BoeBoundary\tSector\t/BoeBoundary\tCylinder\t/EoeBoundary\tVolume\t/EoeBoundary\t*",
      "/ExtraSpace\t3+4\t/SingleVolume\t/MultiVolume",
  };
  for (const char* options : accepted) EXPECT_EQ(Put("A\n", options), want) << options;
  WriteFile(work + "/in.txt", "A\n");
  ExpectRefused({
      {CmdPutText, "in.txt\tA:OUT\t/Form\tBogus", "オプションに誤りがあります． →  Bogus"},
      {CmdPutText, "in.txt\tA:OUT\t/Form\t10000", "オプションに誤りがあります． →  10000"},
      {CmdPutText, "in.txt\tA:OUT\t/Form\t0", "オプションに誤りがあります． →  0"},
      {CmdPutText, "in.txt\tA:OUT\t/Form\tFBX", "オプションに誤りがあります． →  FBX"},
      {CmdPutText, "in.txt\tA:OUT\t/BoeBoundary\tVolume", "オプションに誤りがあります． →  Volume"},
      {CmdPutText, "in.txt\tA:OUT\t/EoeBoundary\tX", "オプションに誤りがあります． →  X"},
      {CmdPutText, "in.txt\tA:OUT\t/ExtraSpace\tx", "オプションに誤りがあります． →  x"},
      {CmdPutText, "in.txt\tA:OUT\t/NEW\tjunk", "オプションに誤りがあります． →  junk"},
      {CmdPutText, "in.txt\tA:OUT\t/Code\tNone", "オプションに誤りがあります． →  None"},
      {CmdPutText, "in.txt\tA:OUT\t/TabExpand\t1", "オプションに誤りがあります． →  1"},
      {CmdPutText, "in.txt\tA:OUT\t/HostTabCompress\t300", "オプションに誤りがあります． →  300"},
  });
}

TEST_F(PutTextTest, ReplacesAnExistingHostFile) {
  WriteFile(host + "/OUT", std::string(1000, 'z'));
  EXPECT_EQ(Put("A\n", "/Code\tJis\t/HostSize\t2"), "A ");
}

TEST_F(PutTextTest, BusyDirectionRefusesSilently) {
  // While a Windows-to-host conversion runs, another one is refused without a
  // message and touches no file; the host-to-Windows direction stays free.
  WriteFile(work + "/in.txt", "ABC\r\n");
  ASSERT_TRUE(BeginConversion(Direction::WinToHost));
  EXPECT_EQ(Run(CmdPutText, "in.txt\tA:BUSY"), -1);
  EXPECT_TRUE(frontend.Errors().empty());
  EXPECT_FALSE(std::filesystem::exists(host + "/BUSY"));
  EXPECT_TRUE(BeginConversion(Direction::HostToWin));
  EndConversion(Direction::HostToWin);
  EndConversion(Direction::WinToHost);
  EXPECT_EQ(Run(CmdPutText, "in.txt\tA:BUSY"), 0) << LastError();
  EXPECT_TRUE(std::filesystem::exists(host + "/BUSY"));
}

}  // namespace
}  // namespace zq
