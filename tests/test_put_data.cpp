// PutData and PutRand: Windows lines, delimited lines and random records
// through the map into host records or host lines; the 9038 comma check,
// squeeze, end marks, Quit, /Size, option errors and malformed input.
#include <gtest/gtest.h>

#include "tests/convert_setup.h"

namespace zq {
namespace {

using test::HexOf;
using test::HostRecord;
using test::QuitOnThird;
using test::ReadFile;
using test::Sj;
using test::WriteFile;

// Fixture for PutData and PutRand runs; each case writes its own in.txt under `work` and reads
// A:OUT back from the `host` folder.
class PutDataTest : public test::ConvertTest {
 protected:
  // Runs `handler` on Windows file in.txt holding `text`; returns the host file.
  std::string Put(CommandHandler handler, const std::string& text, const std::string& options) {
    WriteFile(work + "/in.txt", text);
    // Removing OUT first means an earlier case's host file is never read back as this run's
    // output, which matters for the cases that expect nothing written.
    std::remove((host + "/OUT").c_str());
    // Options follow the two tab-separated file names; on failure the options and the last error
    // message are printed together.
    EXPECT_EQ(Run(handler, "in.txt\tA:OUT\t" + options), 0) << options << " " << LastError();
    return ReadFile(host + "/OUT");
  }
};

TEST_F(PutDataTest, LinesIntoEbcdicRecords) {
  // The default map turns "ABC" into a 256-byte host record, which the first case describes as ABC
  // and 253 host blanks; several cases reuse it.
  const std::string abc = HostRecord("ABC", 256);
  struct Case {
    const char* what;
    std::string in, options, want;
  } cases[] = {
      {"default map: ABC and 253 host blanks", "ABC\r\n", "", abc},
      {"two delimited fields: zoned and text",
       "12,XYZ\r\n", "/Delimited\t/MAP\tZone\t:5\t,\tAnk\t:10",
       "\xF0\xF0\xF0\xF1\xF2" + HostRecord("XYZ", 251)},
      {"delimited By TAB", "12\tXYZ\n", "/Delimited\tBy\tTAB\t/MAP\tZone\t:5\t,\tAnk\t:10",
       "\xF0\xF0\xF0\xF1\xF2" + HostRecord("XYZ", 251)},
      {"quoted field keeps its comma", "\"A,B\",C\n", "/Delimited\t/HostSize\t4\t/MAP\tAnk\t:3\t,\tAnk",
       HostRecord("A,BC", 4)},
      {"empty lines are records", "ABC\n\nABC\n", "", abc + HostRecord("", 256) + abc},
      {"SQueeze drops empty lines", "ABC\n\nABC\n", "/SQueeze", abc + abc},
      {"EOF (default): 0x1A ends the input", "ABC\n\x1A" "ABC\n", "", abc},
      {"NoEOF reads past it", "ABC\n\x1A" "ABC\n", "/NoEOF\t/HostSize\t1\t/MAP\tBinary\t1", "A\x1A"},
      {"TabExpand", "A\tB\n", "/TabExpand\t4", HostRecord("A   B", 256)},
      {"NUL bytes stay in data lines", std::string("A\0B\n", 4), "/HostSize\t3\t/MAP\tBinary",
       std::string("A\0B", 3)},
      {"LIMit", "ABC\nABC\nABC\n", "/LIMit\t2", abc + abc},
      {"Quit RecSkip,EOF on the third line writes two", "A\nB\nC\nD\n",
       "/HostSize\t1\t/MAP\t" + QuitOnThird("{Quit\tRecSkip,EOF}", "Ank"), HostRecord("AB", 2)},
      {"HostSize 1 cuts", "ABC\n", "/HostSize\t1", HostRecord("A", 1)},
      {"diskette options are accepted", "ABC\n",
       "/Form\tE\t80\tAuto\tFB\t/OLD\t/REPlace\t/BoeBoundary\tSector\t/EoeBoundary\tVolume\t/ExtraSpace\t3", abc},
  };
  // Hex is compared rather than raw bytes so a mismatch in EBCDIC or NUL bytes prints readably,
  // and `what` names the failing case.
  for (const Case& c : cases) {
    EXPECT_EQ(HexOf(Put(CmdPutData, c.in, c.options)), HexOf(c.want)) << c.what;
  }
}

// Each case must fail, and none may leave A:OUT behind; the /Delimited comma check runs before
// either file is opened.
TEST_F(PutDataTest, DelimitedNeedsACommaInTheMapBeforeAnyFileIsOpened) {
  // in.txt does not exist and A:OUT must not be created: the check comes first.
  struct Case {
    const char* text;
    int result;
  } cases[] = {
      {"in.txt\tA:OUT\t/Delimited\t/MAP\tAnk", -1},
      {"/MAP\tAnk\t/Delimited\tin.txt\tA:OUT", -1},
      {"in.txt\tA:OUT\t/Delimited", -1},                  // the default map "Ank"
      {"in.txt\tA:OUT\t/Delimited\t/MAP\tAnk\t,\tAnk", -1},  // passes the check, then no such file
      {"in.txt\tA:OUT\t/MAP\tAnk\t/NonDelimited", -1},      // no check; no such file
  };
  for (const Case& c : cases) {
    // Error state and shown messages are reset so one case's error cannot satisfy the next case's
    // checks.
    zq::Errors = ErrorState{};
    frontend.shown.clear();
    EXPECT_EQ(Run(CmdPutData, c.text), c.result) << c.text;
    // `test -e` returns 0 when the host file exists, so this requires that no case created it.
    EXPECT_FALSE(test::RunShell("test -e '" + host + "/OUT'") == 0) << c.text;
  }
  // A map with no comma is refused as bad content, and the message starts at position 0 of the
  // last error.
  zq::Errors = ErrorState{};
  EXPECT_EQ(Run(CmdPutData, "in.txt\tA:OUT\t/Delimited\t/MAP\tAnk"), -1);
  EXPECT_EQ(zq::Errors.lastHxErrorCode, kHxBadContent);
  EXPECT_EQ(LastError().find("／ＭＡＰオプションの各項目をコンマ(,) で区切ってください．"), 0u) << LastError();
  zq::Errors = ErrorState{};
  // With a comma the map passes the check, and only then does opening the missing in.txt fail with
  // kHxWinOpen, which shows the order of the two steps.
  EXPECT_EQ(Run(CmdPutData, "in.txt\tA:OUT\t/Delimited\t/MAP\tAnk\t,\tAnk"), -1);
  EXPECT_EQ(zq::Errors.lastHxErrorCode, kHxWinOpen);
}

// PutRand cuts the Windows file into pieces of /Size bytes. For example, Size 10 on 25 bytes gives
// pieces of 10, 10 and 5; the last is padded with 5 NULs, so 30 bytes in all.
TEST_F(PutDataTest, RandomRecords) {
  struct Case {
    const char* what;
    std::string in, options, want;
  } cases[] = {
      {"Size 10 on 25 bytes: three records, the last padded with 0x00", std::string(25, 'x'),
       "/HostSize\t10\t/Size\t10\t/MAP\tBinary", std::string(25, 'x') + std::string(5, '\0')},
      {"host record longer than the Windows one: 0x00 after the data", "ABCD",
       "/HostSize\t6\t/Size\t2\t/MAP\tBinary", std::string("AB\0\0\0\0CD\0\0\0\0", 12)},
      {"default Size is the host record length", "ABCDEF", "/HostSize\t3\t/MAP\tJis", "ABCDEF"},
      {"EOF: 0x1A ends the data inside a record", "AB\x1A" "CDEF", "/EOF\t/HostSize\t4\t/Size\t4\t/MAP\tBinary",
       std::string("AB\0\0", 4)},
      {"EOF: 0x1A at a record start ends it", "ABCD\x1A" "EF", "/EOF\t/HostSize\t4\t/Size\t4\t/MAP\tBinary", "ABCD"},
      {"NoEOF (default) converts the 0x1A", "AB\x1A", "/HostSize\t3\t/MAP\tBinary", "AB\x1A"},
      {"Size 0 counts as 32768, never a standstill", "ABC", "/HostSize\t3\t/Size\t0\t/MAP\tBinary", "ABC"},
      {"a record dropped by Quit leaves no trace", "AAAABBBBCCCC",
       "/HostSize\t4\t/Size\t4\t/MAP\t{Didoz\t98}{Main:Proc}{Select\tInt}BY\t~SysRecNum{Case\t2}Binary\t4{Quit}"
       "{EndSelect}Binary\t1{EndProc}",
       std::string("A\0\0\0C\0\0\0", 8)},
  };
  // Same Put helper, but run through CmdPutRand.
  for (const Case& c : cases) {
    EXPECT_EQ(HexOf(Put(CmdPutRand, c.in, c.options)), HexOf(c.want)) << c.what;
  }
}

TEST_F(PutDataTest, PcStyleHostLines) {
  // With windows.cct the host side is text lines ending in CR LF rather than fixed EBCDIC records.
  UseTables("windows.cct");
  struct Case {
    const char* what;
    std::string in, options, want;
  } cases[] = {
      {"a host text line per record, CR LF", Sj("漢字ABC\r\n"), "", Sj("漢字ABC\r\n")},
      {"HostDelimited with Compress", "A  ,  B\n", "/Delimited\t/HostDelimited\tCompress\t/MAP\tAnk\t,\tAnk",
       "A,B\r\n"},
      {"HostDelimited without Compress", "A ,B\n", "/Delimited\t/HostDelimited\tBy\tTAB\t/MAP\tAnk\t,\tAnk",
       "A \tB\r\n"},
      {"a map ending in \",\" leaves no trailing separator", "A,B\n",
       "/Delimited\t/HostDelimited\t/MAP\tAnk\t,\tAnk\t,", "A,B\r\n"},
      {"trailing full-width blanks go with Compress", Sj("A,B　　\n"),
       "/Delimited\t/HostDelimited\tCompress\t/MAP\tAnk\t,\tAnk", "A,B\r\n"},
      {"HostEOF writes the 0x1A after the host file", "A\n", "/HostEOF", "A\r\n\x1A"},
      {"HostFile Random gives fixed records", "AB\n", "/HostFile\tRandom\t/HostSize\t4", "AB  "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HexOf(Put(CmdPutData, c.in, c.options)), HexOf(c.want)) << c.what;
  }
}

TEST_F(PutDataTest, EucHostLinesEndInLf) {
  // With unix.cct host lines end in LF alone, so the Windows CR LF becomes LF.
  UseTables("unix.cct");
  EXPECT_EQ(HexOf(Put(CmdPutData, "AB\r\nC\r\n", "")), HexOf("AB\nC\n"));
  // PutRand with /HostFile Data and /Size 2 turns "ABCD" into two host lines, "AB" and "CD".
  EXPECT_EQ(HexOf(Put(CmdPutRand, "ABCD", "/HostFile\tData\t/Size\t2")), HexOf("AB\nCD\n"));
}

TEST_F(PutDataTest, MalformedInputHasDefinedResults) {
  // More than 2,000 fields: the 2,000th is the last one; "$" is 2000.
  std::string many;
  // 2100 fields of one digit each; field n (counting from 1) holds (n-1)%10, so field 2000 holds
  // 9.
  for (int i = 0; i < 2100; ++i) many += std::to_string(i % 10) + ",";
  many += "\n";
  // Fields beyond the 2000th are lost, so the expected record is "9" followed by one host blank.
  EXPECT_EQ(HexOf(Put(CmdPutData, many, "/Delimited\t/HostSize\t2\t/MAP\t@@\t$-1\tAnk\t1\t,\tAnk\t1")),
            HexOf(HostRecord("9", 2)));
  // An unbalanced quote runs to the end of its line only.
  EXPECT_EQ(HexOf(Put(CmdPutData, "\"A,B\nC,D\n", "/Delimited\t/HostSize\t4\t/MAP\tAnk\t3\t,\tAnk\t1")),
            HexOf(HostRecord("A,B", 4) + HostRecord("CD", 4)));
  // An over-long line keeps its first 32,768 bytes; the next line follows.
  std::string longLine(40000, 'x');
  // The first line is 40000 bytes and is kept to 32768 of them. The remaining 7232 bytes form no
  // record of their own, so the output is exactly two 32768-byte records.
  std::string out = Put(CmdPutData, longLine + "\nAB\n", "/HostSize\t32768\t/MAP\tJis");
  ASSERT_EQ(out.size(), 2u * 32768);
  EXPECT_EQ(out.substr(0, 32768), std::string(32768, 'x'));
  // Only the start of the second record is checked: AB followed by the first 0x40 pad byte.
  EXPECT_EQ(HexOf(out.substr(32768, 3)), HexOf("AB\x40"));
  // A delimited line of only a delimiter; an empty file; a file of 0x1A.
  EXPECT_EQ(HexOf(Put(CmdPutData, ",\n", "/Delimited\t/HostSize\t2\t/MAP\tAnk\t1\t,\tAnk\t1")), HexOf(HostRecord("", 2)));
  EXPECT_EQ(Put(CmdPutData, "", ""), "");
  // Under the default EOF, a lone 0x1A ends the input before any record, so nothing is written;
  // the map holds a comma and passes the delimited check.
  EXPECT_EQ(Put(CmdPutData, "\x1A", "/Delimited\t/MAP\tAnk\t,"), "");
}

TEST_F(PutDataTest, OptionErrors) {
  // o.txt exists so that, where a file name is given, a refusal comes from the options or
  // parameters and not from a missing Windows file.
  WriteFile(work + "/o.txt", "A\n");
  ExpectRefused({
      {CmdPutData, "o.txt\tA:O\t/TabExpand\t1", "オプションに誤りがあります． →  1"},
      {CmdPutData, "o.txt\tA:O\t/HostFile\tText", "オプションに誤りがあります． →  Text"},
      {CmdPutData, "o.txt\tA:O\t/Form\tBogus", "オプションに誤りがあります． →  Bogus"},
      {CmdPutRand, "o.txt\tA:O\t/Form\tFBX", "オプションに誤りがあります． →  FBX"},
      {CmdPutRand, "o.txt\tA:O\t/Form\t10000", "オプションに誤りがあります． →  10000"},
      {CmdPutData, "o.txt\tA:O\t/BoeBoundary\tVolume", "オプションに誤りがあります． →  Volume"},
      {CmdPutData, "o.txt\tA:O\t/Delimited\tCompress", "オプションに誤りがあります． →  Compress"},
      {CmdPutData, "o.txt\tA:O\t/Size\t3", "オプションはありません． →  /Size"},
      {CmdPutRand, "o.txt\tA:O\t/Delimited", "オプションはありません． →  /Delimited"},
      {CmdPutRand, "o.txt\tA:O\t/NonDelimited", "オプションはありません． →  /NonDelimited"},
      {CmdPutRand, "o.txt\tA:O\t/Size\t(", "オプションに誤りがあります． →  ("},
      {CmdPutData, "o.txt", "ホストドライブ名は省略できません．"},
      {CmdPutData, "", "Ｗｉｎｄｏｗｓファイル名が必要です．"},
      {CmdPutData, "o.txt\tA:O\textra", "パラメータが余分です． →  extra"},
  });
}

}  // namespace
}  // namespace zq
