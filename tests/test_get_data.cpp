// GetData and GetRand: records through the map into data lines or random
// records; delimited output, host text and delimited host lines, Quit, limits,
// squeeze, /Size, option errors, progress and malformed input.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "map/data_commands.h"
#include "map/map_dump.h"
#include "map/map_trace.h"
#include "tests/convert_setup.h"

namespace zq {
namespace {

using test::HexOf;
using test::HostRecord;
using test::QuitOnThird;
using test::ReadFile;
using test::Sj;
using test::WriteFile;

class GetDataTest : public test::ConvertTest {
 protected:
  // Runs `handler` on host file IN.DAT holding `records` and returns the output.
  std::string Get(CommandHandler handler, const std::string& records, const std::string& options) {
    WriteFile(host + "/IN.DAT", records);
    std::remove((work + "/out").c_str());
    EXPECT_EQ(Run(handler, "A:IN.DAT\tout\t" + options), 0) << options << " " << LastError();
    return ReadFile(work + "/out");
  }
};

TEST_F(GetDataTest, EbcdicRecordsThroughTheMap) {
  const std::string rec10 = HostRecord("ABCDE  XY ", 10);
  struct Case {
    const char* what;
    std::string records, options, want;
  } cases[] = {
      {"default map: the whole record, untrimmed", HostRecord("AB", 256), "",
       "AB" + std::string(254, ' ') + "\r\n"},
      {"Compress trims both ends of each field", rec10, "/HostSize\t10\t/Delimited\t/MAP\tAnk\t5\t,\tAnk\t5",
       "ABCDE,XY\r\n"},
      {"a map ending in \",\" leaves no trailing comma", rec10,
       "/HostSize\t10\t/Delimited\t/MAP\tAnk\t5\t,\tAnk\t5\t,", "ABCDE,XY\r\n"},
      {"NoCompress keeps the blanks", rec10, "/HostSize\t10\t/Delimited\tNoCompress\t/MAP\tAnk\t5\t,\tAnk\t5",
       "ABCDE,  XY \r\n"},
      {"By TAB", rec10, "/HostSize\t10\t/Delimited\tBy\tTAB\t/MAP\tAnk\t5\t,\tAnk\t5", "ABCDE\tXY\r\n"},
      {"delimiter word without By, then Compress", rec10,
       "/HostSize\t10\t/Delimited\tSPace\tCompress\t/MAP\tAnk\t5\t,\tAnk\t5", "ABCDE XY\r\n"},
      {"without /Delimited a \",\" writes nothing", rec10, "/HostSize\t10\t/MAP\tAnk\t5\t,\tAnk\t5",
       "ABCDE  XY \r\n"},
      {"blank fields stay empty between delimiters", HostRecord("A", 10),
       "/HostSize\t10\t/Delimited\t/MAP\tAnk\t3\t,\tAnk\t3\t,\tAnk\t4", "A,,\r\n"},
      {"LIMit", rec10 + rec10 + rec10, "/HostSize\t10\t/LIMit\t2\t/MAP\tAnk\t2", "AB\r\nAB\r\n"},
      {"LIMit 0 converts nothing", rec10, "/HostSize\t10\t/LIMit\t0", ""},
      {"EOF mark", rec10, "/HostSize\t10\t/EOF\t/MAP\tAnk\t1", "A\r\n\x1A"},
      {"an empty record stays an empty line", rec10, "/HostSize\t10\t/MAP\t^\t10", "\r\n"},
      {"Quit RecSkip,EOF on the third record writes two", rec10 + rec10 + rec10 + rec10,
       "/HostSize\t10\t/MAP\t" + QuitOnThird("{Quit\tRecSkip,EOF}", "Ank\t1"), "A\r\nA\r\n"},
      {"Quit RecDone writes the third and goes on", rec10 + rec10 + rec10 + rec10,
       "/HostSize\t10\t/MAP\t" + QuitOnThird("{Quit\tRecDone}", "Ank\t1"), "A\r\nA\r\n\r\nA\r\n"},
      {"Quit RecSkip drops only the third", rec10 + rec10 + rec10 + rec10,
       "/HostSize\t10\t/MAP\t" + QuitOnThird("{Quit\tRecSkip}", "Ank\t1"), "A\r\nA\r\nA\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HexOf(Get(CmdGetData, c.records, c.options)), HexOf(c.want)) << c.what;
  }
}

TEST_F(GetDataTest, DroppedRecordLeavesNothingBehind) {
  // The third record writes 10 bytes and is dropped; the fourth writes one,
  // and its other nine bytes must be 0x00, not what the dropped one wrote.
  const std::string map = "{Didoz\t98}{Main:Proc}{Select\tInt}BY\t~SysRecNum{Case\t3}Ank\t10{Quit}{EndSelect}"
                          "Ank\t1{EndProc}";
  std::string in = HostRecord("ABCDEFGHIJ", 10) + HostRecord("KLMNOPQRST", 10) + HostRecord("UVWXYZ0123", 10) +
                   HostRecord("456789ABCD", 10);
  const std::string nine(9, '\0');
  EXPECT_EQ(HexOf(Get(CmdGetRand, in, "/HostSize\t10\t/MAP\t" + map)), HexOf("A" + nine + "K" + nine + "4" + nine));
}

// SysRecNum is the number of the current record counted from 1, in all four
// data commands: a map that skips record 1 drops the first record.
TEST_F(GetDataTest, SysRecNumCountsFromOne) {
  const std::string map =
      "/MAP\t{Didoz\t98}{Main:Proc}{Select\tInt}BY\t~SysRecNum{Case\t1}{Quit\tRecSkip}{EndSelect}Binary\t1{EndProc}";
  struct Case {
    CommandHandler handler;
    const char* name;
    std::string input;  // host file for Get, Windows file for Put
    const char* options;
    std::string want;
  } cases[] = {
      {CmdGetData, "GetData", "ABC", "/HostSize\t1\t", "B\r\nC\r\n"},
      {CmdGetRand, "GetRand", "ABC", "/HostSize\t1\t/Size\t1\t", "BC"},
      {CmdPutData, "PutData", "A\r\nB\r\nC\r\n", "/HostSize\t1\t", "BC"},
      {CmdPutRand, "PutRand", "ABC", "/HostSize\t1\t/Size\t1\t", "BC"},
  };
  for (const Case& c : cases) {
    const bool get = c.handler == CmdGetData || c.handler == CmdGetRand;
    const std::string in = get ? host + "/IN.DAT" : work + "/in.txt";
    const std::string out = get ? work + "/out" : host + "/OUT";
    WriteFile(in, c.input);
    std::remove(out.c_str());
    const std::string files = get ? "A:IN.DAT\tout\t" : "in.txt\tA:OUT\t";
    ASSERT_EQ(Run(c.handler, files + c.options + map), 0) << c.name << " " << LastError();
    EXPECT_EQ(HexOf(ReadFile(out)), HexOf(c.want)) << c.name;
  }
}

TEST_F(GetDataTest, RandomRecords) {
  const std::string rec100 = HostRecord("ABCDEFGHIJ", 100);
  struct Case {
    const char* what;
    std::string records, options, want;
  } cases[] = {
      {"Size 80 of HostSize 100: 80 bytes, unwritten ones 0x00", rec100 + rec100,
       "/HostSize\t100\t/Size\t80\t/MAP\tAnk\t3",
       "ABC" + std::string(77, '\0') + "ABC" + std::string(77, '\0')},
      {"default Size is the host record length", HostRecord("AB", 4), "/HostSize\t4", "AB  "},
      {"Size expression with $", HostRecord("AB", 4), "/HostSize\t4\t/Size\t$+2", "AB  " + std::string(2, '\0')},
      {"Size above 32768 means 32768", HostRecord("A", 4), "/HostSize\t4\t/Size\t40000\t/MAP\tAnk\t1",
       "A" + std::string(32767, '\0')},
      {"Size 0 writes nothing", HostRecord("A", 4), "/HostSize\t4\t/Size\t0", ""},
      {"a short last record is padded with 0x00", std::string("\xC1\xC2\xC3", 3), "/HostSize\t5\t/MAP\tBinary",
       std::string("\xC1\xC2\xC3\0\0", 5)},
      {"Quit RecSkip,EOF on the third record writes two", rec100 + rec100 + rec100,
       "/HostSize\t100\t/Size\t2\t/MAP\t" + QuitOnThird("{Quit\tRecSkip,EOF}", "Ank\t2"), "ABAB"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HexOf(Get(CmdGetRand, c.records, c.options)), HexOf(c.want)) << c.what;
  }
  // Binary widens its output in a random file with 0x00 (record of 3).
  EXPECT_EQ(HexOf(Get(CmdGetRand, std::string("\xC1", 1), "/HostSize\t1\t/Size\t3\t/MAP\tBinary\t1:3")),
            HexOf(std::string("\xC1\0\0", 3)));
}

TEST_F(GetDataTest, ShiftJisHostLines) {
  UseTables("windows.cct");
  struct Case {
    const char* what;
    std::string in, options, want;
  } cases[] = {
      {"lines, trailing blanks removed, last line without LF", Sj("漢字 \r\nABC  \nlast"), "",
       Sj("漢字\r\nABC\r\nlast\r\n")},
      {"HostEOF: 0x1A ends the data", "AB\x1A" "CD\n", "", "AB\r\n"},
      {"HostNoEOF", "AB\x1A" "CD\n", "/HostNoEOF\t/MAP\tBinary", "AB\x1A" "CD\r\n"},
      {"empty lines stay", "A\n\nB\n", "", "A\r\n\r\nB\r\n"},
      {"HostSQueeze drops empty input lines", "A\n  \nB\n", "/HostSQueeze", "A\r\nB\r\n"},
      {"its shortest form HSQ is not taken for HostSize", "A\n\nB\n", "/HSQ", "A\r\nB\r\n"},
      {"HostTabExpand", "A\tB\n", "/HostTabExpand\t4", "A   B\r\n"},
      {"HostFile Random reads fixed records", "ABCDEF", "/HostFile\tRandom\t/HostSize\t3", "ABC\r\nDEF\r\n"},
      {"delimited host fields", "AB,CD,EF\n", "/HostDelimited\t/Delimited\tBy\tTAB\t/MAP\tAnk\t,\tAnk\t,\tAnk",
       "AB\tCD\tEF\r\n"},
      {"quotes switch quoting and are not stored", "\"A,B\",C\n",
       "/HostDelimited\t/Delimited\tBy\tTAB\t/MAP\tAnk\t,\tAnk", "A,B\tC\r\n"},
      {"\"@@\" jumps to a numbered field", "F0,F1,F2\n", "/HostDelimited\t/MAP\t@@\t2\tAnk\t@@\t0\tAnk",
       "F2F0\r\n"},
      {"a map with fewer items skips the rest of the line", "A,B,C\nD,E\n", "/HostDelimited\t/MAP\tAnk",
       "A\r\nD\r\n"},
      {"form feed ends a delimited line", "A,B\fC,D\n", "/HostDelimited\t/Delimited\t/MAP\tAnk\t,\tAnk",
       "A,B\r\nC,D\r\n"},
      {"HostDelimited By TAB", "A\tB\n", "/HostDelimited\tBy\tTAB\t/HostNoTabExpand\t/Delimited\t/MAP\tAnk\t,\tAnk",
       "A,B\r\n"},
      {"a 0x1A ends delimited data", "A,B\n\x1A" "C,D\n", "/HostDelimited\t/Delimited\t/MAP\tAnk\t,\tAnk",
       "A,B\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HexOf(Get(CmdGetData, c.in, c.options)), HexOf(c.want)) << c.what;
  }
  EXPECT_EQ(zq::Errors.lastHxErrorCode, 0);
}

TEST_F(GetDataTest, MalformedDelimitedLinesHaveDefinedResults) {
  UseTables("windows.cct");
  const std::string opts = "/HostDelimited\t/Delimited\tBy\tTAB\t/MAP\t@@\t$-1\tAnk\t@@\t0\tAnk";
  // More than 2,000 fields: the 2,000th is the last one kept; "$" is 2000.
  std::string many;
  for (int i = 0; i < 2100; ++i) many += "f" + std::to_string(i) + ",";
  many += "\nnext\n";
  EXPECT_EQ(Get(CmdGetData, many, opts), "f1999f0\r\nnextnext\r\n");

  // An unbalanced quote runs to the end of its line only.
  EXPECT_EQ(Get(CmdGetData, "\"A,B\nC,D\n", "/HostDelimited\t/Delimited\tBy\tTAB\t/MAP\tAnk\t,\tAnk"),
            "A,B\t\r\nC\tD\r\n");

  // An over-long line: the first 32,768 bytes are kept; the output line
  // holds at most 32,766 bytes; the next line is read as usual.
  std::string longLine(40000, 'x');
  std::string out = Get(CmdGetData, longLine + ",y\nz\n", "/HostDelimited\t/MAP\tAnk\t,\tAnk");
  EXPECT_EQ(out, std::string(32766, 'x') + "\r\nz\r\n");

  // Fields past the end of the line are empty; a jump past them too.
  EXPECT_EQ(Get(CmdGetData, "A\n", "/HostDelimited\t/Delimited\t/MAP\tAnk\t,\tAnk\t,\tAnk\t@@\t99\tAnk"), "A,,\r\n");
}

TEST_F(GetDataTest, OverlongTextLineIsCut) {
  UseTables("windows.cct");
  std::string out = Get(CmdGetData, std::string(40000, 'x') + "\nend\n", "");
  EXPECT_EQ(out, std::string(32766, 'x') + "\r\nend\r\n");
}

TEST_F(GetDataTest, OptionErrors) {
  WriteFile(host + "/O.DAT", HostRecord("A"));
  ExpectRefused({
      {CmdGetData, "A:O.DAT\to.txt\t/HostSize\t0", "オプションに誤りがあります． →  0"},
      {CmdGetData, "A:O.DAT\to.txt\t/HostSize\t32769", "オプションに誤りがあります． →  32769"},
      {CmdGetData, "A:O.DAT\to.txt\t/HostFile\tBogus", "オプションに誤りがあります． →  Bogus"},
      {CmdGetData, "A:O.DAT\to.txt\t/Delimited\tBy\tBogus", "オプションに誤りがあります． →  Bogus"},
      {CmdGetData, "A:O.DAT\to.txt\t/Delimited\tjunk", "オプションに誤りがあります． →  junk"},
      {CmdGetData, "A:O.DAT\to.txt\t/HostDelimited\tCompress", "オプションに誤りがあります． →  Compress"},
      {CmdGetData, "A:O.DAT\to.txt\t/Size\t80", "オプションはありません． →  /Size"},
      {CmdGetRand, "A:O.DAT\to.txt\t/Delimited", "オプションはありません． →  /Delimited"},
      {CmdGetRand, "A:O.DAT\to.txt\t/Size\t)", "オプションに誤りがあります． →  )"},
      {CmdGetData, "A:O.DAT\to.txt\t/HostTabExpand\t1", "オプションに誤りがあります． →  1"},
      {CmdGetData, "", "ホストファイル名が必要です．"},
      {CmdGetData, "A:O.DAT\to.txt\textra", "パラメータが余分です． →  extra"},
  });
  // A map error is reported as the compiler reports it, and no file is made.
  zq::Errors = ErrorState{};
  EXPECT_EQ(Run(CmdGetData, "A:O.DAT\tm.txt\t/MAP\t{Bogus}"), -1);
  EXPECT_NE(zq::Errors.lastHxErrorCode, 0);
  EXPECT_FALSE(test::RunShell("test -e '" + work + "/m.txt'") == 0);
}

TEST_F(GetDataTest, FileNamesThatLookLikeDelimiterWords) {
  // "Customer.dat" after /Delimited is the host file, not "Compress".
  WriteFile(work + "/Customer.dat", HostRecord("A  ,B", 5));
  ASSERT_EQ(Run(CmdGetData, "/Delimited\tCustomer.dat\tout.csv\t/HostSize\t5\t/MAP\tAnk\t3\t,\tAnk"), 0)
      << LastError();
  EXPECT_EQ(ReadFile(work + "/out.csv"), "A,,B\r\n");
}

TEST_F(GetDataTest, ProgressLinesAndPercent) {
  std::string in;
  for (int i = 0; i < 200; ++i) in += HostRecord("R", 10);
  Get(CmdGetData, in, "/HostSize\t10\t/MAP\tAnk\t1");
  auto status = frontend.Lines(kPmStatus2);
  ASSERT_FALSE(status.empty());
  EXPECT_NE(status.back().find("ﾃﾞｰﾀﾌｧｲﾙ変換．100%"), std::string::npos) << status.back();
  ASSERT_FALSE(frontend.percents.empty());
  EXPECT_EQ(frontend.percents.back(), 100);
  // Percentages rise from 0, each step reported.
  EXPECT_EQ(frontend.percents.front(), 0);
  EXPECT_GT(frontend.percents.size(), 50u);
  for (size_t i = 1; i < frontend.percents.size(); ++i) EXPECT_GE(frontend.percents[i], frontend.percents[i - 1]);
}

TEST_F(GetDataTest, TraceHoldsTheFirstFilePairOnly) {
  WriteFile(host + "/IN1.DAT", HostRecord("AB", 2) + HostRecord("CD", 2));
  WriteFile(host + "/IN2.DAT", HostRecord("EF", 2) + HostRecord("GH", 2) + HostRecord("IJ", 2));
  ASSERT_TRUE(ToggleMapTrace());
  const int rc = Run(CmdGetData, "A:IN*.DAT	*.OUT	/HostSize	2	/MAP	{Didoz	98}{M:Proc}{Loop	0}Jis{EndLoop}Ank	2{EndProc}");
  const std::string text = MapTraceText(TraceCharset{});
  ResetMapTrace();
  ASSERT_EQ(rc, 0) << LastError();
  EXPECT_EQ(ReadFile(work + "/IN2.OUT"), "EF\r\nGH\r\nIJ\r\n");
  EXPECT_NE(text.find("IN1.DAT"), std::string::npos) << text;
  EXPECT_EQ(text.find("IN2.DAT"), std::string::npos) << text;
  size_t items = 0;
  for (size_t at = text.find("Ank         2"); at != std::string::npos; at = text.find("Ank         2", at + 1)) ++items;
  EXPECT_EQ(items, 2u) << text;  // the two records of IN1.DAT
  // A Loop that runs no time leaves no line, nor does its body.
  EXPECT_EQ(text.find("Loop"), std::string::npos) << text;
  EXPECT_EQ(text.find("Jis"), std::string::npos) << text;
  // Records count from 1 in each file: IN1.DAT's 1 and 2, never IN2.DAT's 3.
  EXPECT_NE(text.find("SysRecNum=1 "), std::string::npos) << text;
  EXPECT_NE(text.find("SysRecNum=2 "), std::string::npos) << text;
  EXPECT_EQ(text.find("SysRecNum=3 "), std::string::npos) << text;
}

TEST_F(GetDataTest, AnotherMapCompiledAndDumpedWhileTheConversionRuns) {
  // A map editor previews its map from the progress callback of a running
  // GetData: the conversion's own program and its output stay as they were.
  std::string in;
  for (int i = 0; i < 100; ++i) in += HostRecord(i % 2 ? "AB" : "CD", 4);
  const std::string options = "/HostSize\t4\t/MAP\t{Didoz\t98}{M:Proc}{Loop\t2}Ank\t1{EndLoop}{EndProc}";
  const std::string alone = Get(CmdGetData, in, options);
  ASSERT_EQ(alone.substr(0, 8), "CD\r\nAB\r\n");

  const std::string other = "{Didoz\t98}{P:Proc}{S:Select\tInt}BY\t1{Case\t1}Zone\ts5.2:9{EndSelect}{EndProc}";
  const std::string otherDump =
      "{Didoz 98}\r\n{P:Proc}\r\n    {S:Select Int}\r\n        BY          1\r\n    {Case 1}\r\n"
      "        ZoneDisp    s5.2:9\r\n    {EndSelect}\r\n{EndProc}\r\n";
  int previews = 0;
  std::string dumps;
  frontend.onPercent = [&](int) {
    const MapProgram preview = CompileMap(other.c_str(), 0, HostToWin);
    EXPECT_EQ(preview.error, 0);
    dumps = MapTextDump(preview);
    EXPECT_EQ(CompileMap("Ank\tXyz", 0, HostToWin).error, static_cast<int>(MapMsg::UnknownItem));
    ++previews;
  };
  const std::string during = Get(CmdGetData, in, options);
  frontend.onPercent = nullptr;
  EXPECT_GT(previews, 10);
  EXPECT_EQ(dumps, otherDump);
  EXPECT_EQ(during, alone);
}

// Fixed records through a map of number and date fields at fixed places go
// row by row over many records at once; the output is that of the run
// record by record (a trace makes a run go so): records a row refuses among
// them, a short last record, a limit inside a batch, another delimiter.
TEST_F(GetDataTest, RecordsConvertedByColumnsGiveTheRecordByRecordOutput) {
  std::mt19937 rng(5);
  auto digits = [&](std::string& r, int n) {
    for (int i = 0; i < n; ++i) r += static_cast<char>(0xF0 + rng() % 10);
  };
  auto zoned = [&](std::string& r, int n) {
    digits(r, n - 1);
    r += static_cast<char>((rng() % 2 ? 0xC0 : 0xD0) + rng() % 10);
  };
  auto packed = [&](std::string& r, int n) {
    for (int i = 0; i < n; ++i) r += static_cast<char>((rng() % 10) << 4 | (i + 1 == n ? 0x0C + rng() % 2 : rng() % 10));
  };
  auto binary = [&](std::string& r, int n) {
    for (int i = 0; i < n; ++i) r += static_cast<char>(rng());
  };
  std::string in;
  for (int n = 0; n < 700; ++n) {
    std::string r;
    zoned(r, 9);
    packed(r, 6);
    binary(r, 4);
    digits(r, 8);
    zoned(r, 5);
    packed(r, 3);
    binary(r, 2);
    packed(r, 8);
    zoned(r, 3);
    digits(r, 6);
    if (n % 23 == 7) r[rng() % r.size()] = static_cast<char>(rng());  // a field a row may refuse
    in += r;
  }
  in += in.substr(0, 20);  // a short last record
  const std::string map =
      "/MAP\tZone\ts7.2\t,\tPack\ts9.2\t,\tBinDisp\ti4s\t,\tDate\tyyyymmdd:yyyy-mm-dd\t,\tZone\t5\t,\tPack\ts5\t,\t"
      "BinDisp\ti2s\t,\tPack\ts13.2\t,\tZone\ts3\t,\tDate\tyymmdd:yyyy-mm-dd";
  const std::string options[] = {
      "/HostSize\t54\t/Delimited\tNoCompress\t" + map,
      "/HostSize\t54\t/Delimited\tBy\tTAB\tNoCompress\t/LIMit\t300\t" + map,
  };
  for (const std::string& o : options) {
    const std::string byColumns = Get(CmdGetData, in, o);
    ASSERT_TRUE(ToggleMapTrace());
    const std::string byRecords = Get(CmdGetData, in, o);
    ResetMapTrace();
    EXPECT_EQ(byColumns.size(), byRecords.size()) << o;
    EXPECT_TRUE(byColumns == byRecords) << o;
    EXPECT_EQ(std::count(byColumns.begin(), byColumns.end(), '\n'), o.find("LIMit") != std::string::npos ? 300 : 701);
  }
}

TEST_F(GetDataTest, CancelFailsTheFile) {
  std::string in;
  for (int i = 0; i < 50; ++i) in += HostRecord("R", 10);
  WriteFile(host + "/IN.DAT", in);
  frontend.onPercent = [](int p) {
    if (p >= 20) CurrentRun.cancelFlag = true;
  };
  EXPECT_EQ(Run(CmdGetData, "A:IN.DAT\tout\t/HostSize\t10\t/MAP\tAnk\t1"), -1);
  EXPECT_EQ(zq::Errors.lastHxErrorCode, kHxCancelled);
  std::string out = ReadFile(work + "/out");
  EXPECT_GT(out.size(), 0u);
  EXPECT_LT(out.size(), 50u * 3);
}

TEST_F(GetDataTest, SharedPiecesTable) {
  // Trailing blanks: half-width, full-width by characters (a 0x40 trail byte
  // after a lead is not a blank).
  struct Trim {
    std::string in;
    bool euc;
    size_t want;
  } trims[] = {
      {"AB  ", false, 2}, {"AB\x81\x40 ", false, 2}, {"\x81\x81\x40", false, 3},
      {"A\xA1\xA1", true, 1}, {"   ", false, 0}, {"", false, 0},
  };
  for (const Trim& t : trims) {
    EXPECT_EQ(TrimDataBlanks(reinterpret_cast<const uint8_t*>(t.in.data()), t.in.size(), t.euc), t.want) << HexOf(t.in);
  }
  struct Finish {
    std::string in;
    bool compress;
    std::string want;
  } finishes[] = {
      {"  A\xFF  B\xFF\x81\x40" "C", true, "A,B,C"},
      {"  A\xFF  B", false, "  A,  B"},
      {"\xFF\xFF", true, ",,"},
      // Without Compress 16 bytes at a time, the last ones over bytes done already.
      {"0123456789ABCDE\xFF", false, "0123456789ABCDE,"},
      {"\xFF" "0123456789ABCDE\xFF", false, ",0123456789ABCDE,"},
      {"A\xFF" "BCDEFGHIJKLMNOP\xFF" "QRSTUVWXYZ0123\xFF", false, "A,BCDEFGHIJKLMNOP,QRSTUVWXYZ0123,"},
  };
  for (const Finish& f : finishes) {
    uint8_t out[64];
    size_t n = FinishDelimited(reinterpret_cast<const uint8_t*>(f.in.data()), f.in.size(), out, ',', f.compress, false);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n), f.want) << HexOf(f.in);
  }
  static_assert(MapSeparatorOpcode(HostToWin) == 0x0d && MapSeparatorOpcode(WinToHost) == 0x0f);
}

}  // namespace
}  // namespace zq
