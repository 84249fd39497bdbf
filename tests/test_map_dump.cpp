// Dumps of the compiled map and the runtime trace.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command/frontend.h"
#include "command/run_state.h"
#include "map/map_dump.h"
#include "map/map_program.h"
#include "map/map_runtime.h"
#include "map/map_trace.h"
#include "tests/test_kanji_setup.h"
#include "tests/support.h"

namespace zq {
namespace {

using test::ReadFile;
using test::Sj;
using test::U8;

// Compiles the map at offset 0 in the given direction and returns its text dump. A compile error
// fails the test and prints the map source in UTF-8, but the dump is still returned.
std::string TextDump(const std::string& map, MapDirection direction = HostToWin) {
  const MapProgram program = CompileMap(map.c_str(), 0, direction);
  EXPECT_EQ(program.error, 0) << U8(map);
  return MapTextDump(program);
}

// Tabs become single spaces and each statement ends in CRLF. Every nesting level adds four spaces
// of indent. An item's name is padded to 12 columns before its parameter, so "Ank" is followed by
// nine spaces and then "3".
TEST(MapDump, TextDumpLineForLine) {
  EXPECT_EQ(TextDump("{Didoz\t98}{Main:Proc}{Loop\t2}Ank\t3{EndLoop}{EndProc}"),
            "{Didoz 98}\r\n"
            "{Main:Proc}\r\n"
            "    {Loop 2}\r\n"
            "        Ank         3\r\n"
            "    {EndLoop}\r\n"
            "{EndProc}\r\n");
}

TEST(MapDump, StatementsAsTheyAreWrittenBack) {
  EXPECT_EQ(TextDump("{Didoz\t98}{Main:Proc}{Quit\tRecDone,\tEOF}{EndProc}"),
            "{Didoz 98}\r\n{Main:Proc}\r\n    {Quit RecDone,EOF}\r\n{EndProc}\r\n");
  EXPECT_EQ(TextDump("{Didoz\t98}{Main:Proc}{Sel:Select\tDec}BY\t~SysRecNum{Case\t1..2.50,-0.5,Min}"
                     "{Loop\t1}{Break}{Break\tSel,SysBreak}{EndLoop}{ElseCase}{Return\t-3}"
                     "{EndSelect}{Call\tsub}{Quit}{EndProc}{Sub:Proc}{Return\tSysRecNum}{EndProc}"),
            "{Didoz 98}\r\n"
            "{Main:Proc}\r\n"
            "    {Sel:Select Dec}\r\n"
            "        BY          ~SysRecNum\r\n"
            "    {Case 1.0..2.5,-0.5,Min}\r\n"
            "        {Loop 1}\r\n"
            "            {Break ,0}\r\n"
            "            {Break Sel,SysBreak}\r\n"
            "        {EndLoop}\r\n"
            "    {ElseCase}\r\n"
            "        {Return -3}\r\n"
            "    {EndSelect}\r\n"
            "    {Call sub}\r\n"
            "    {Quit RecSkip,Continue}\r\n"
            "{EndProc}\r\n"
            "{Sub:Proc}\r\n"
            "    {Return SysRecNum}\r\n"
            "{EndProc}\r\n");
  // The escaped quote inside the string value survives, and a parameterless item like Jis is still
  // padded to 12 columns.
  EXPECT_EQ(TextDump("{Didoz\t98}{M:Proc}{Select\tStr}Jis{Case\t'a\\'b',Space..HighValue}{EndSelect}{EndProc}"),
            "{Didoz 98}\r\n{M:Proc}\r\n    {Select Str}\r\n        Jis         \r\n"
            "    {Case 'a\\'b',Space..HighValue}\r\n    {EndSelect}\r\n{EndProc}\r\n");
}

// Each item is written under its first keyword: Zone becomes ZoneDisp, DD becomes DateDelim, SH
// becomes SHeisei and N becomes nu. A lone comma item is kept with empty padding.
TEST(MapDump, ItemsShowTheirFirstKeywordAndParameters) {
  EXPECT_EQ(TextDump("Zone\ts4.1:10\tBinBin\ti2N:i4xs05.2\tYear\tSH:W30\tDD\tPERIOD\tDate\tyymmdd:gyy\t,"),
            "ZoneDisp    s4.1:10\r\n"
            "BinBin      i2nu:i4xs05.2\r\n"
            "Year        SHeisei:W30\r\n"
            "DateDelim   PERIOD\r\n"
            "Date        yymmdd:gyy\r\n"
            ",           \r\n");
  // In WinToHost the Zone item is named DispZone and its picture is rewritten with operators after
  // their operands: (2+3)x4 becomes 23+4x, B05 becomes b05 and .+2 becomes .2+.
  EXPECT_EQ(TextDump("Zone\t(2+3)x4:B05\t@\t.+2:$", WinToHost),
            "DispZone    23+4x:b05\r\n"
            "@           .2+:$\r\n");
}

// Routes frontend message boxes into frontend_ for the length of each test. Detaching in TearDown
// keeps later code from writing into a destroyed recorder.
class MapFiles : public ::testing::Test {
 protected:
  void SetUp() override { SetFrontend(&frontend_); }
  void TearDown() override { SetFrontend(nullptr); }
  test::TempDir dir_;
  test::RecordingFrontend frontend_;
};

// The compiled program bytes are followed by a single 0xFF byte, giving four bytes for "Ank".
TEST_F(MapFiles, BinaryDumpOfTheDefaultMap) {
  std::string path = dir_ / kMapBinaryDumpName[0];
  ASSERT_EQ(DumpMap("Ank", HostToWin, true, path), 0);
  EXPECT_EQ(ReadFile(path), std::string("\x01\x01\x00\xFF", 4));
}

// "Foo" makes the compile fail, yet DumpMap still returns 0. It writes only the items compiled
// before the failing one.
TEST_F(MapFiles, DumpOfAFailedMapShowsWhatWasCompiled) {
  std::string path = dir_ / kMapTextDumpName[1];
  ASSERT_EQ(DumpMap("Ank\tJis\tFoo", WinToHost, false, path), 0);
  EXPECT_EQ(ReadFile(path), "Ank         \r\nJis         \r\n");
}

TEST_F(MapFiles, FailedMapsDumpTheirWholeInstructionsOnly) {
  // The instruction at fault is left out, also when some of it was compiled:
  // Zone without its picture, a Case whose values break off.
  struct Case {
    // Map source passed to DumpMap and CompileMap.
    const char* map;
    // Expected text dump, and the expected binary dump or an empty string when only the binary's
    // shape is checked.
    std::string text, binary;
  } cases[] = {
      {"Ank\tZone\t", "Ank         \r\n", std::string("\x01\x01\x00\xFF", 4)},
      {"{Didoz\t98}{M:Proc}{Select\tInt}BY\t1{Case\t1,'x'}{EndSelect}{EndProc}",
       "{Didoz 98}\r\n{M:Proc}\r\n    {Select Int}\r\n        BY          1\r\n", ""},
  };
  // Both cases reuse the same two file names, so each case overwrites the files of the one before.
  for (const Case& c : cases) {
    std::string text = dir_ / "t.txt", bin = dir_ / "t.bin";
    ASSERT_EQ(DumpMap(c.map, HostToWin, false, text), 0);
    EXPECT_EQ(ReadFile(text), c.text) << c.map;
    ASSERT_EQ(DumpMap(c.map, HostToWin, true, bin), 0);
    std::string got = ReadFile(bin);
    // Without exact bytes, the checks are that the file is non-empty, ends in 0xFF and is one byte
    // longer than the size CompileMap reports. For "Ank\tZone\t" that size is 3, which gives the
    // four bytes listed.
    if (!c.binary.empty()) {
      EXPECT_EQ(got, c.binary) << c.map;
    }
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(static_cast<uint8_t>(got.back()), 0xFF) << c.map;
    EXPECT_EQ(got.size(), CompileMap(c.map, 0, HostToWin).size + 1u) << c.map;
  }
}

// An unopenable path returns -1 with exactly one box. /dev/full is used only where it is writable:
// it opens but the write fails, which adds two boxes for a total of three.
TEST_F(MapFiles, DumpToAFolderThatCannotBeOpened) {
  EXPECT_EQ(DumpMap("Ank", HostToWin, true, dir_ / "missing/Zqgmap.bin"), -1);
  ASSERT_EQ(frontend_.boxBytes.size(), 1u);
  EXPECT_EQ(U8(frontend_.boxBytes[0]), "出力ファイルオープンエラー");
  if (test::RunShell("test -w /dev/full") == 0) {
    EXPECT_EQ(DumpMap("Ank", HostToWin, true, "/dev/full"), -1);
    ASSERT_EQ(frontend_.boxBytes.size(), 3u);
    EXPECT_EQ(U8(frontend_.boxBytes[1]), "原因不明のエラー");
    EXPECT_EQ(U8(frontend_.boxBytes[2]), "書き込みに失敗しました");
  }
}

// ---- trace ----------------------------------------------------------------------------

class MapTrace : public MapFiles {
 protected:
  // Clearing the trace before detaching the frontend keeps one test's trace from showing up in the
  // next.
  void TearDown() override {
    ResetMapTrace();
    MapFiles::TearDown();
  }
  // ASSERT inside this void helper only leaves the helper, so callers keep running after a compile
  // error.
  void Compile(const std::string& map, MapDirection direction = HostToWin) {
    program_ = CompileMap(map.c_str(), 0, direction);
    ASSERT_EQ(program_.error, 0);
  }
  MapProgram program_;
  // Loads the input as the current record and fills a kMapRecordSize output record with spaces. It
  // then runs the program once and bumps MapRun.sysRecNum, so consecutive records trace as
  // consecutive numbers.
  void RunRecord(const std::string& input, MapDirection direction = HostToWin) {
    LoadInputRecord(reinterpret_cast<const uint8_t*>(input.data()), static_cast<uint32_t>(input.size()));
    ResetOutputRecord(kMapRecordSize, ' ');
    EXPECT_EQ(program_.direction, direction);
    RunMapRecord(program_);
    ++MapRun.sysRecNum;
  }
};

// With no trace data, WriteMapTrace returns -1 and shows one box.
TEST_F(MapTrace, OutputWithoutTracingEverOn) {
  ResetMapTrace();
  EXPECT_EQ(WriteMapTrace(dir_ / kMapTraceFileName, TraceCharset{}), -1);
  ASSERT_EQ(frontend_.boxBytes.size(), 1u);
  EXPECT_EQ(U8(frontend_.boxBytes[0]), "トレースデータがありません！");
}

// Each entry is a six-digit hex program offset, the nesting depth and the indented statement.
// Statements are followed by a variables line and a 40-dash rule indented 10 + 4 × depth spaces.
// Loop 2 with Jis 2 reads two bytes per pass, "AB" and then "CD", so the trailing double-byte
// space is never read. A repeated pass jumps back to offset 00001A and shows the loop in angle
// brackets with its pass count.
TEST_F(MapTrace, TextOfOneRecord) {
  ASSERT_TRUE(ToggleMapTrace());
  Compile("{Didoz\t98}{Main:Proc}{L:Loop\t2}Jis\t2{EndLoop}{Select\tInt}BY\t1{Case\t1}{EndSelect}{EndProc}");
  // Reset so the first traced record reads SysRecNum=0.
  MapRun.sysRecNum = 0;
  BeginMapTraceFile(Sj("A:IN → OUT ﾃﾞｰﾀﾌｧｲﾙ変換．"), program_);
  RunRecord("ABCD\x81\x40");
  EndMapTraceFile();
  // MapTraceText gives Shift_JIS bytes, so the text is converted to UTF-8 to match the literal.
  std::string text = U8(MapTraceText(TraceCharset{}));
  const std::string vars = "              SysRecNum=0 SysReturn=0 SysBreak=0\r\n";
  const std::string vars0 = "          SysRecNum=0 SysReturn=0 SysBreak=0\r\n";
  const std::string end0 = "          " + std::string(40, '-') + "\r\n";
  const std::string end1 = "              " + std::string(40, '-') + "\r\n";
  const std::string end2 = "                  " + std::string(40, '-') + "\r\n";
  std::string expected =
      "A:IN → OUT ﾃﾞｰﾀﾌｧｲﾙ変換．\r\n" + std::string(10, ' ') + std::string(80, '-') + "\r\n" +
      "000000  0 {Didoz 98}\r\n" + vars0 + end0 +
      "00000D  0 {Main:Proc}\r\n" + vars0 + end0 +
      "00001A  1     {L:Loop 2} (1)\r\n" + vars + end1 +
      "000027  2         Jis         2\r\n" +
      "                  0-\r\n"
      "                  44\r\n"
      "                  12\r\n"
      "                  AB\r\n"
      "                  ..\r\n"
      "                    \r\n" +
      "                  0-\r\n"
      "                  44\r\n"
      "                  12\r\n"
      "                  AB\r\n" +
      end2 +
      "00002E  1     {EndLoop} (継続)\r\n" + vars + end1 +
      "00001A  1     <L:Loop 2> (2)\r\n" + vars + end1 +
      "000027  2         Jis         2\r\n" +
      "                  0-\r\n"
      "                  44\r\n"
      "                  34\r\n"
      "                  CD\r\n"
      "                  ..\r\n"
      "                    \r\n" +
      "                  0-\r\n"
      "                  44\r\n"
      "                  34\r\n"
      "                  CD\r\n" +
      end2 +
      "00002E  1     {EndLoop} (満了)\r\n" + vars + end1 +
      "00003B  1     {Select Int}\r\n" + vars + end1 +
      "000048  2         BY          1\r\n" + end2 +
      "00004F  1     {Case 1} 成立\r\n" + vars + end1 +
      "000066  1     {EndSelect}\r\n" + vars + end1 +
      "000073  0 {EndProc}\r\n" + vars0 + end0 +
      "          <End Of File>\r\n";
  EXPECT_EQ(text, expected);
}

// The first line maps each byte alone through hostToWinAnk. The next two lines pair bytes starting
// at offset 0 and then at offset 1, shifted one column. Pairs the callback rejects show as "..",
// as with (C1,C2) and (C2,42), and a trailing unpaired byte as a space or a column left over.
TEST_F(MapTrace, HostBytesThroughTheCharset) {
  ASSERT_TRUE(ToggleMapTrace());
  Compile("Binary");
  BeginMapTraceFile("H", program_);
  RunRecord("\xC1\xC2\x42\x43\x8E");
  EndMapTraceFile();
  // Identity table except for 0xC1 and 0xC2, so only those two bytes change in the ANK line.
  static uint8_t table[256];
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
  table[0xC1] = 'A';
  table[0xC2] = 'B';
  TraceCharset cs;
  cs.hostToWinAnk = table;
  cs.euc = true;
  // Accepts only the pair 0x42 0x43; every other pair counts as unconvertible.
  cs.hostPairToShiftJis = [](uint8_t a, uint8_t b, uint8_t out[2]) {
    if (a != 0x42 || b != 0x43) return false;
    out[0] = 0x88;  // 亜
    out[1] = 0x9F;
    return true;
  };
  std::string text = MapTraceText(cs);
  EXPECT_NE(text.find("          ABBC \r\n"
                      "          ..\x88\x9F \r\n"
                      "           ....\r\n"),
            std::string::npos)
      << U8(text);
}

// Adds KanjiFixture so that Use can select the kanji method for the trace charset.
class MapTraceKanji : public MapTrace, public test::KanjiFixture {};

// With JIS in force, the even-position pairs (30 21), (20 20) and (30 22) give 亜, ".." and 唖.
TEST_F(MapTraceKanji, DoubleByteLinesThroughTheKanjiMethodInForce) {
  Use(test::M(kKanjiJis, 0));
  ClearUnconvertedKanjiLog(kLogHostToWin);
  ASSERT_TRUE(ToggleMapTrace());
  Compile("Binary");
  BeginMapTraceFile("H", program_);
  RunRecord("\x30\x21\x20\x20\x30\x22");  // 亜, a code without a character, 唖
  EndMapTraceFile();
  const std::string text = MapTraceText(CurrentTraceCharset());
  std::string even = "          " + Sj("亜") + ".." + Sj("唖") + "\r\n";
  // Pairs from the odd positions: 0x21 0x20, 0x20 0x30, then the last byte alone.
  std::string odd = "           .... \r\n";
  EXPECT_NE(text.find(even + odd), std::string::npos) << U8(text);
  // Showing a code without a character reports nothing.
  EXPECT_EQ(UnconvertedLogs[kLogHostToWin].entryCount, 0);
}

// Forty 30000-byte records overflow the trace store. The oldest entries are dropped while the
// header line is kept, and the remaining record numbers stay in increasing order.
TEST_F(MapTrace, RingKeepsTheNewestEntriesAndTheHeader) {
  ASSERT_TRUE(ToggleMapTrace());
  Compile("{Didoz\t98}{Main:Proc}Jis{EndProc}");
  MapRun.sysRecNum = 0;
  BeginMapTraceFile("HEADER", program_);
  std::string record(30000, 'x');
  for (int i = 0; i < 40; ++i) RunRecord(record);  // about 2.4 MB of entries
  EndMapTraceFile();
  std::string text = MapTraceText(TraceCharset{});
  ASSERT_EQ(text.compare(0, 8, "HEADER\r\n"), 0);
  EXPECT_EQ(text.find("SysRecNum=0 "), std::string::npos);  // the oldest records are gone
  EXPECT_NE(text.find("SysRecNum=39 "), std::string::npos);
  size_t first = text.find("SysRecNum=");
  size_t last = text.rfind("SysRecNum=");
  // The offset 10 skips "SysRecNum=" so that stoi reads the number after it.
  EXPECT_LT(std::stoi(text.substr(first + 10)), std::stoi(text.substr(last + 10)));
  // 15 is the length of "<End Of File>\r\n".
  EXPECT_EQ(text.substr(text.size() - 15), "<End Of File>\r\n");
  // Switching off and on again keeps the trace; the next traced file replaces it.
  EXPECT_FALSE(ToggleMapTrace());
  EXPECT_TRUE(ToggleMapTrace());
  EXPECT_EQ(MapTraceText(TraceCharset{}), text);
  std::string path = dir_ / kMapTraceFileName;
  // The written file holds exactly the text MapTraceText returned.
  ASSERT_EQ(WriteMapTrace(path, TraceCharset{}), 0);
  EXPECT_EQ(ReadFile(path), text);
}

// Tracing is never switched on here, since TearDown reset it. BeginMapTraceFile does not start
// recording, and running a record leaves no data.
TEST_F(MapTrace, NothingIsRecordedWhileOff) {
  Compile("Jis");
  BeginMapTraceFile("X", program_);
  EXPECT_FALSE(MapTraceRecording);
  RunRecord("abc");
  EXPECT_FALSE(MapTraceHasData());
}

}  // namespace
}  // namespace zq
