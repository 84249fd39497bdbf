// The map runtime: control flow, Select, system variables and the NestGuard.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "command/frontend.h"
#include "command/run_state.h"
#include "map/map_program.h"
#include "map/map_runtime.h"
#include "tests/support.h"

namespace zq {
namespace {

using test::Sj;
using test::U8;

// Copies what a run left in the globals MapOutput, MapInput and MapRun, so each test can compare
// one record's results.
struct Result {
  std::string output;      // bytes up to the furthest position reached
  uint32_t consumed;       // input position after the run
  MapPending pending;
  uint8_t quitMode;
};

// The fixture installs a recording frontend so that message boxes land in frontend_.boxBytes.
// TearDown removes it so later tests do not write to a destroyed object.
class MapRuntime : public ::testing::Test {
 protected:
  void SetUp() override { SetFrontend(&frontend_); }
  void TearDown() override { SetFrontend(nullptr); }
  MapProgram program_;

  // Compiles the map, loads the input into the global record, resets a 100-byte output filled with
  // blanks, runs one record, and reads the globals back. A compile error is reported, but the run
  // still goes ahead.
  Result Run(const std::string& map, const std::string& input,
             MapDirection direction = HostToWin) {
    program_ = CompileMap(map.c_str(), 0, direction);
    EXPECT_EQ(program_.error, 0) << U8(map);
    LoadInputRecord(reinterpret_cast<const uint8_t*>(input.data()), static_cast<uint32_t>(input.size()));
    ResetOutputRecord(100, ' ');
    RunMapRecord(program_);
    return {std::string(reinterpret_cast<const char*>(MapOutput.bytes), MapOutput.used),
            MapInput.position, MapRun.pending, MapRun.quitMode};
  }

  // Wraps a body in the header "{Didoz 98}" and a procedure named Main. The text in more adds
  // further procedures after Main's EndProc.
  static std::string Proc(const std::string& body, const std::string& more = "") {
    return "{Didoz\t98}{Main:Proc}" + body + "{EndProc}" + more;
  }

  test::RecordingFrontend frontend_;
};

TEST_F(MapRuntime, ItemListRunsLeftToRight) {
  // "Ank 2:3" writes "AB" padded with one blank to 3 bytes. "Jis 1" writes "C", and "Binary" with
  // no width takes the rest, "DEF". That makes "AB CDEF", with all 6 input bytes consumed.
  Result r = Run("Ank\t2:3\tJis\t1\tBinary", "ABCDEF");
  EXPECT_EQ(r.output, "AB C" "DEF");
  EXPECT_EQ(r.consumed, 6u);
  EXPECT_EQ(r.pending, kPendingNone);
}

TEST_F(MapRuntime, SeveralItemsInABody) {
  // Trace: Ank 2 gives AB, Jis 1 gives C, Binary 1 gives D, and the single loop pass runs Jis 1
  // twice for E and F. The G is never read.
  EXPECT_EQ(Run(Proc("Ank\t2\tJis\t1\tBinary\t1{Loop\t1}Jis\t1\tJis\t1{EndLoop}"), "ABCDEFG").output,
            "ABCDEF");
}

TEST_F(MapRuntime, LoopOfThreeOverAnkTwoConsumesSixBytes) {
  Result r = Run(Proc("{Loop\t3}Ank\t2{EndLoop}"), "ABCDEFGHIJ");
  EXPECT_EQ(r.output, "ABCDEF");
  EXPECT_EQ(r.consumed, 6u);
  // Loop 0 runs its body no times, so only the Jis 1 that follows writes anything.
  EXPECT_EQ(Run(Proc("{Loop\t0}Ank\t2{EndLoop}Jis\t1"), "ABC").output, "A");
}

TEST_F(MapRuntime, SelectorReadsWithoutConsuming) {
  // The selector "Jis 3" looks at "ABC" without moving the input. The Case body reads those bytes
  // again and the final Jis 1 adds "D". On "XBCDEF", ElseCase writes "X" and the final Jis 1
  // writes "B".
  const std::string map = Proc("{Select\tStr}Jis\t3{Case\t'ABC'}Jis\t3{ElseCase}Jis\t1{EndSelect}Jis\t1");
  Result r = Run(map, "ABCDEF");
  EXPECT_EQ(r.output, "ABCD");  // the Case body reads the selector's three bytes again
  r = Run(map, "XBCDEF");
  EXPECT_EQ(r.output, "XB");    // ElseCase
}

TEST_F(MapRuntime, StrSelectNormalisesBlanks) {
  // Runs of blanks collapse and outer blanks are dropped, so "  AB   C " matches 'AB C' and Jis 1
  // writes the first input byte, a blank. The ideographic space counts as a blank as well, and Jis
  // 1 then copies its first Shift-JIS byte 0x81. "ABC" has no blank between B and C, so it does
  // not match.
  const std::string map = Proc("{Select\tStr}Ank\t9{Case\t'AB C'}Jis\t1{EndSelect}");
  EXPECT_EQ(Run(map, "  AB   C ").output, " ");
  EXPECT_EQ(Run(map, Sj("　AB　 C")).output, "\x81");
  EXPECT_EQ(Run(map, "ABC      ").output, "");
}

TEST_F(MapRuntime, IntSelectByValueAndRanges) {
  // The selector is the record number set in MapRun.sysRecNum. Traced through the cases: 0 falls
  // in Min..0 and writes "AB", 1 to 3 and 7 write "A", 4 matches no case and writes nothing, and 8
  // or 65535 fall in 8..Max and write "ABC".
  const std::string map =
      Proc("{Select\tInt}BY\t~SysRecNum{Case\t1..3,7}Jis\t1{Case\tMin..0}Jis\t2{Case\t8..Max}"
           "Jis\t3{EndSelect}");
  struct Row {
    long recNum;
    const char* output;
  } rows[] = {{0, "AB"}, {1, "A"}, {3, "A"}, {4, ""}, {7, "A"}, {8, "ABC"}, {65535, "ABC"}};
  for (const Row& row : rows) {
    MapRun.sysRecNum = row.recNum;
    EXPECT_EQ(Run(map, "ABCDEF").output, row.output) << row.recNum;
  }
  // Resets the global record number so the tests after this one start from 0.
  MapRun.sysRecNum = 0;
}

TEST_F(MapRuntime, BreakLeavesTheInnermostOrTheNamedStructure) {
  // A plain Break leaves only the loop. The Jis 1 after EndLoop and the one after EndSelect then
  // add "B" and "C".
  const std::string inner =
      Proc("{Outer:Select\tInt}BY\t1{Case\t1}{Loop\t3}Jis\t1{Break}Jis\t9{EndLoop}Jis\t1{EndSelect}Jis\t1");
  EXPECT_EQ(Run(inner, "ABCDEFGHIJ").output, "ABC");
  const std::string outer =
      Proc("{Outer:Select\tInt}BY\t1{Case\t1}{Loop\t3}Jis\t1{Break\tOuter}Jis\t9{EndLoop}Jis\t1{EndSelect}Jis\t1");
  EXPECT_EQ(Run(outer, "ABCDEFGHIJ").output, "AB");
  // Breaks from the second of three iterations.
  const std::string loop = Proc("{L:Loop\t3}Jis\t~SysBreak{Loop\t2}Jis\t1{Break\tL,2}{EndLoop}{EndLoop}");
  EXPECT_EQ(Run(loop, "ABCDEFGHIJ").output, "A");
}

TEST_F(MapRuntime, SysReturnAfterACall) {
  // Return 5 sets SysReturn, so Main's "Jis ~SysReturn" reads 5 bytes. The Jis 9 after Return
  // never runs.
  const std::string more5 = "{Sub:Proc}{Return\t5}Jis\t9{EndProc}";
  EXPECT_EQ(Run(Proc("{Call\tSub}Jis\t~SysReturn", more5), "ABCDEFGH").output, "ABCDE");
  // Without a Return, SysReturn reads 0 here. The only byte written is the "A" from Sub's Jis 1.
  const std::string none = "{Sub:Proc}Jis\t1{EndProc}";
  EXPECT_EQ(Run(Proc("{Call\tSub}Jis\t~SysReturn", none), "ABCDEFGH").output, "A");
  // The Return value can come from a system variable. Here it is the record number 3, so Main
  // writes "ABC".
  const std::string fromVariable = "{Sub:Proc}{Return\tSysRecNum}{EndProc}";
  MapRun.sysRecNum = 3;
  EXPECT_EQ(Run(Proc("{Call\tSub}Jis\t~SysReturn", fromVariable), "ABCDEFGH").output, "ABC");
  MapRun.sysRecNum = 0;
}

TEST_F(MapRuntime, SysBreakIsRestoredAfterACall) {
  const std::string sub = "{Sub:Proc}{Loop\t1}{Break\t,3}{EndLoop}Jis\t~SysBreak{EndProc}";
  // Inside Sub SysBreak is 3; back in Main it is Main's own value again.
  EXPECT_EQ(Run(Proc("{Call\tSub}Jis\t~SysBreak", sub), "ABCDEFGH").output, "ABC");
  // Main's own Break sets SysBreak to 2. Sub writes "ABC" with its value of 3, and back in Main
  // the value 2 writes "DE".
  EXPECT_EQ(Run(Proc("{Loop\t1}{Break\t,2}{EndLoop}{Call\tSub}Jis\t~SysBreak", sub), "ABCDEFGH").output,
            "ABCDE");
}

TEST_F(MapRuntime, QuitEndsTheRecordThroughEveryStructure) {
  // Quit inside a loop inside a called procedure ends the whole record, so Main's Jis 9 never
  // runs. The modes given to Quit come back as combined flags.
  Result r = Run(Proc("{Call\tSub}Jis\t9", "{Sub:Proc}{Loop\t2}Jis\t1{Quit\tRecDone,EOF}{EndLoop}{EndProc}"),
                 "ABCDEF");
  EXPECT_EQ(r.output, "A");
  EXPECT_EQ(r.pending, kPendingQuit);
  EXPECT_EQ(r.quitMode, kQuitRecDone | kQuitEof);
  // A Quit with no argument still sets kPendingQuit, but its mode is 0.
  r = Run(Proc("Jis\t1{Quit}Jis\t1"), "ABC");
  EXPECT_EQ(r.pending, kPendingQuit);
  EXPECT_EQ(r.quitMode, 0);
  EXPECT_EQ(r.output, "A");
}

TEST_F(MapRuntime, EndlessRecursionIsStoppedOnce) {
  // Main calls itself forever. The guard shows exactly one box and ends the record with a pending
  // quit.
  Result r = Run(Proc("Jis\t1{Call\tMain}"), "ABCDEF");
  ASSERT_EQ(frontend_.boxBytes.size(), 1u);
  EXPECT_EQ(U8(frontend_.boxBytes[0]), "ネストが深すぎる為、変換を中断しました．");
  EXPECT_EQ(r.pending, kPendingQuit);
  EXPECT_EQ(r.quitMode, kQuitEof);  // RecSkip: the record is dropped, and the file ends
  // The next record shows the message again only if it recurses again.
  r = Run(Proc("Jis\t1"), "ABCDEF");
  EXPECT_EQ(r.pending, kPendingNone);
  EXPECT_EQ(frontend_.boxBytes.size(), 1u);
}

// 2400 nested loops with no calls. Either outcome is accepted, and in the quit case exactly one
// box must have been shown.
TEST_F(MapRuntime, DeepNestingWithoutCallsIsGuardedToo) {
  std::string open, close;
  for (int i = 0; i < 2400; ++i) {  // about as deep as the code area allows
    open += "{Loop\t1}";
    close += "{EndLoop}";
  }
  Result r = Run(Proc(open + "Jis\t1" + close), "ABC");
  // Either it fits the stack budget and runs, or the guard stops it cleanly.
  if (r.pending == kPendingNone) {
    EXPECT_EQ(r.output, "A");
  } else {
    EXPECT_EQ(r.pending, kPendingQuit);
    EXPECT_EQ(frontend_.boxBytes.size(), 1u);
  }
}

TEST_F(MapRuntime, StepLimitEndsARecordAsQuitEof) {
  // The step limit is a global, so it is put back to 0 right after the run to keep it from
  // affecting later tests.
  MapRun.stepLimit = 1000;
  Result r = Run(Proc("{Loop\t32767}{Loop\t32767}Jis\t1{EndLoop}{EndLoop}"), "ABC");
  MapRun.stepLimit = 0;
  EXPECT_EQ(r.pending, kPendingQuit);
  EXPECT_EQ(r.quitMode, kQuitEof);
  // The three input bytes are written before the step limit ends the record.
  EXPECT_EQ(r.output, "ABC");
}

TEST_F(MapRuntime, WinToHostPadsWithTheHostBlank) {
  Result r = Run("Ank\t2:4", "AB", WinToHost);
  // Only the size and the two copied bytes are checked. The two pad bytes depend on the host blank
  // and are not compared.
  ASSERT_EQ(r.output.size(), 4u);
  EXPECT_EQ(r.output.substr(0, 2), "AB");
}

// ---- Select comparisons ---------------------------------------------------------

std::vector<uint8_t> IntEntry(uint8_t kind, int64_t v) {
  // An integer Case entry is one kind byte followed by the value in 8 bytes, lowest byte first.
  std::vector<uint8_t> e{kind};
  for (int i = 0; i < 8; ++i) e.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i)));
  return e;
}
std::vector<uint8_t> DecEntry(int64_t whole, int64_t fraction) {
  // A decimal entry is kind 0, then the whole part, then the fraction in another 8 bytes, lowest
  // byte first.
  std::vector<uint8_t> e = IntEntry(0, whole);
  for (int i = 0; i < 8; ++i) e.push_back(static_cast<uint8_t>(static_cast<uint64_t>(fraction) >> (8 * i)));
  return e;
}
std::vector<uint8_t> StrEntry(uint8_t kind, const std::string& s) {
  // A text entry is a kind byte, the length in two bytes with the high byte first, and then the
  // bytes themselves.
  std::vector<uint8_t> e{kind, static_cast<uint8_t>(s.size() >> 8), static_cast<uint8_t>(s.size())};
  e.insert(e.end(), s.begin(), s.end());
  return e;
}
// The fraction is given in units of 10^18, so 500000000000000000 is one half.
SelectValue Number(int64_t whole, int64_t fraction) {
  SelectValue v;
  v.present = true;
  v.integer = whole;
  v.fraction = fraction;
  return v;
}
SelectValue Text(const std::string& s) {
  SelectValue v;
  v.present = true;
  v.isText = true;
  // The length is narrowed to 16 bits, and the bytes are copied into the fixed text buffer.
  v.length = static_cast<uint16_t>(s.size());
  std::memcpy(v.text, s.data(), s.size());
  return v;
}

// In mode 0 the fraction is ignored, so 1.9 equals 1 and −1.9 equals −1.
TEST(SelectCompare, IntegersIgnoreFractions) {
  EXPECT_EQ(CompareSelectEntry(Number(1, 900000000000000000), 0, IntEntry(0, 1).data()), 0);
  EXPECT_EQ(CompareSelectEntry(Number(-1, -900000000000000000), 0, IntEntry(0, -1).data()), 0);
  // An invalid selector (9223372036854775807) lies above Max.
  EXPECT_GT(CompareSelectEntry(Number(INT64_MAX, 0), 0, IntEntry(kCaseMax, 0x7FFFFFFFFFFFFFFE).data()), 0);
}

// In mode 1 a value below one keeps its sign: −0.5 is less than 0.5 and equal only to −0.5.
// Likewise −1.5 is below −1.3, and 1.5 is above 1.0.
TEST(SelectCompare, DecimalsKeepTheirSignBelowOne) {
  const int64_t half = 500000000000000000;
  EXPECT_NE(CompareSelectEntry(Number(0, -half), 1, DecEntry(0, half).data()), 0);
  EXPECT_LT(CompareSelectEntry(Number(0, -half), 1, DecEntry(0, half).data()), 0);
  EXPECT_EQ(CompareSelectEntry(Number(0, -half), 1, DecEntry(0, -half).data()), 0);
  EXPECT_LT(CompareSelectEntry(Number(-1, -half), 1, DecEntry(-1, -300000000000000000).data()), 0);
  EXPECT_GT(CompareSelectEntry(Number(1, half), 1, DecEntry(1, 0).data()), 0);
}

// In mode 2 an absent selector and a text of blanks both equal Space. Three zero bytes equal
// LowValue, while an empty text lies below it. "\xFF\xFF" equals HighValue, an absent selector
// lies above it, and "ZZZ" lies below it.
TEST(SelectCompare, TextsSpecialValues) {
  SelectValue absent;
  EXPECT_EQ(CompareSelectEntry(absent, 2, StrEntry(kCaseSpace, "").data()), 0);
  EXPECT_EQ(CompareSelectEntry(Text("   "), 2, StrEntry(kCaseSpace, "").data()), 0);
  EXPECT_EQ(CompareSelectEntry(Text(std::string(3, '\0')), 2, StrEntry(kCaseLowValue, "").data()), 0);
  EXPECT_LT(CompareSelectEntry(Text(""), 2, StrEntry(kCaseLowValue, "").data()), 0);
  EXPECT_EQ(CompareSelectEntry(Text("\xFF\xFF"), 2, StrEntry(kCaseHighValue, "").data()), 0);
  EXPECT_GT(CompareSelectEntry(absent, 2, StrEntry(kCaseHighValue, "").data()), 0);
  EXPECT_LT(CompareSelectEntry(Text("ZZZ"), 2, StrEntry(kCaseHighValue, "").data()), 0);
  // A double-byte character is greater than any single-byte one at the same place.
  EXPECT_GT(CompareSelectEntry(Text(Sj("あ")), 2, StrEntry(0, "\xDF\xDF").data()), 0);
  // A text that is a shorter prefix of the entry, such as "AB" against "ABC", compares as less.
  EXPECT_LT(CompareSelectEntry(Text("AB"), 2, StrEntry(0, "ABC").data()), 0);
  // Blanks are normalised on the selector as in Str selects, so " A  B " equals "A B".
  EXPECT_EQ(CompareSelectEntry(Text(" A  B "), 2, StrEntry(0, "A B").data()), 0);
}

}  // namespace
}  // namespace zq
