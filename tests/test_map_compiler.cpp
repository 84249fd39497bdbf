// The map compiler: byte-code, name tables and every message with its excerpt.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command/errors.h"
#include "command/run_state.h"
#include "map/map_program.h"
#include "map/map_runtime.h"
#include "platform/drive_names.h"
#include "tests/support.h"

namespace zq {
namespace {

using test::Sj;
using test::U8;

// result is the error number, with 0 meaning no error. cursor is the offset in the text where
// compilation stopped.
struct Compiled {
  int result;
  size_t cursor;
};

// The program of the last Compile.
MapProgram gProgram;

// Compile keeps the program in gProgram, so the checks that follow read the code of the last
// compile.
Compiled Compile(const std::string& text, MapDirection direction = HostToWin) {
  gProgram = CompileMap(text.c_str(), 0, direction);
  return {gProgram.error, gProgram.errorPosition};
}

std::vector<uint8_t> Program() { return gProgram.code; }

// The header and the Main Proc take 13 bytes each, so the body's first item starts at offset 26 of
// the code.
std::string Proc(const std::string& body) { return "{Didoz\t98}{Main:Proc}" + body + "{EndProc}"; }

TEST(MapCompiler, AnkAloneIsOneEmptySlot) {
  EXPECT_EQ(Compile("Ank").result, 0);
  // The bytes are opcode 0x01, one slot, an empty slot, then the 0xFF that ends the program.
  EXPECT_EQ(Program(), (std::vector<uint8_t>{0x01, 0x01, 0x00, 0xFF}));
}

TEST(MapCompiler, AnkWithTwoWidths) {
  EXPECT_EQ(Compile("Ank\t10:12").result, 0);
  // Each width slot starts with its length (4), which covers 'E', 'b', the value and the 0xFF that
  // closes the slot. The last 0xFF ends the program.
  EXPECT_EQ(Program(), (std::vector<uint8_t>{0x01, 0x02, 0x04, 'E', 'b', 0x0A, 0xFF, 0x04, 'E',
                                             'b', 0x0C, 0xFF, 0xFF}));
}

// A semicolon or a slash ends the item list. The cursor is left on that character, so the caller
// can continue from it.
TEST(MapCompiler, ItemsEndAtSemicolonAndSlash) {
  std::string text = "Ank\tJis\t;rest";
  Compiled c = Compile(text);
  EXPECT_EQ(c.result, 0);
  EXPECT_EQ(text[c.cursor], ';');
  EXPECT_EQ(Program(), (std::vector<uint8_t>{0x01, 0x01, 0x00, 0x02, 0x01, 0x00, 0xFF}));
  text = "Ank\t/NoQuery";
  c = Compile(text);
  EXPECT_EQ(c.result, 0);
  EXPECT_EQ(text[c.cursor], '/');
}

TEST(MapCompiler, LoopAndEndLoopAre26BytesWithA0Patched) {
  // The Loop's first argument is 52, the offset after its EndLoop. The second is the count of 2,
  // and the third is 0. The Didoz argument "98" is stored as 1998, and the whole program takes 65
  // bytes.
  ASSERT_EQ(Compile(Proc("{Loop\t2}{EndLoop}")).result, 0);
  // Didoz at 0, Proc at 13, Loop at 26, EndLoop at 39, EndProc at 52.
  const uint8_t* loop = gProgram.Code() + 26;
  EXPECT_EQ(loop[0], kOpLoop);
  EXPECT_EQ(MapArg(loop + 1), 52);
  EXPECT_EQ(MapArg(loop + 5), 2);
  EXPECT_EQ(MapArg(loop + 9), 0);
  EXPECT_EQ(gProgram.Code()[39], kOpEndLoop);
  EXPECT_EQ(gProgram.Code()[52], kOpEndProc);
  EXPECT_EQ(gProgram.size, 65u);
  EXPECT_EQ(gProgram.Code()[0], kOpDidoz);
  EXPECT_EQ(MapArg(gProgram.Code() + 1), 1998);
}

TEST(MapCompiler, PicturesAndBinaryPictures) {
  ASSERT_EQ(Compile("ZZ\ts4:s5.2").result, 0);
  EXPECT_EQ(Program(), (std::vector<uint8_t>{0x13, 2, 6, 'p', 0x80, 1, 4, 0, 0, 6, 'p', 0x80, 1,
                                             5, 1, 2, 0xFF}));
  ASSERT_EQ(Compile("Zone\ts09v2").result, 0);
  EXPECT_EQ(Program(), (std::vector<uint8_t>{0x0b, 1, 6, 'p', 0xC0, 1, 9, 1, 2, 0xFF}));
  ASSERT_EQ(Compile("Pack\tB4:10").result, 0);
  EXPECT_EQ(Program(), (std::vector<uint8_t>{0x0c, 2, 6, 'p', 0x20, 0, 4, 0, 0, 4, 'E', 'b', 10,
                                             0xFF, 0xFF}));
  ASSERT_EQ(Compile("BinDisp\ti1s4.1").result, 0);
  EXPECT_EQ(Program(), (std::vector<uint8_t>{0x21, 1, 6, 'i', 0x80, 1, 4, 1, 1, 0xFF}));
  ASSERT_EQ(Compile("BinBin\ti2N:i4xu0").result, 0);
  EXPECT_EQ(Program(), (std::vector<uint8_t>{0x26, 2, 6, 'i', 0x21, 0, 0, 0, 0, 6, 'i', 0x53, 0,
                                             0, 0, 0, 0xFF}));
  // Class 5: an empty first picture stands for the second.
  ASSERT_EQ(Compile("PackPack\t:s3").result, 0);
  // For class 5, an empty first picture compiles to a zero-length slot ahead of the second
  // picture.
  EXPECT_EQ(Program(), (std::vector<uint8_t>{0x14, 2, 0, 6, 'p', 0x80, 1, 3, 0, 0, 0xFF}));
}

TEST(MapCompiler, YearDelimiterAndMasks) {
  ASSERT_EQ(Compile("Year\tSShowa:W50\tDateDelim\tHyphen\tDate\tyymmdd:NYY-MM-DD").result, 0);
  EXPECT_EQ(Program(), (std::vector<uint8_t>{0x17, 2, 2, 1, 25, 2, 0, 50, 0x18, 1, 1, 1, 0x19, 2,
                                             1, 3, 1, 22, 0xFF}));
  ASSERT_EQ(Compile("Year\t:sh").result, 0);
  EXPECT_EQ(Program(), (std::vector<uint8_t>{0x17, 2, 0, 2, 1, 88, 0xFF}));
}

TEST(MapCompiler, DirectionsHaveTheirOwnOpcodes) {
  // The two directions have their own tables. ZoneDisp is 0x1c toward the host but 0x0b toward
  // Windows, and "!I" exists only toward the host, so HostToWin reports message 1.
  ASSERT_EQ(Compile("Zone\t10:s5", WinToHost).result, 0);
  EXPECT_EQ(gProgram.Code()[0], 0x0b);
  ASSERT_EQ(Compile("ZoneDisp\ts5:10", WinToHost).result, 0);
  EXPECT_EQ(gProgram.Code()[0], 0x1c);
  ASSERT_EQ(Compile("ZoneDisp\ts5:10", HostToWin).result, 0);
  EXPECT_EQ(gProgram.Code()[0], 0x0b);
  ASSERT_EQ(Compile("!I\t!O\t,", WinToHost).result, 0);
  EXPECT_EQ(Program(), (std::vector<uint8_t>{0x0d, 1, 0, 0x0e, 0, 0x0f, 0, 0xFF}));
  EXPECT_EQ(Compile("!I", HostToWin).result, 1);
}

TEST(MapCompiler, SeparatorOpcodeOfEachDirection) {
  for (MapDirection d : {HostToWin, WinToHost}) {
    const MapItemKeyword* row = MapItemByOpcode(d, MapSeparatorOpcode(d));
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->keyword, ",");
  }
}

// Keywords match without regard to case, and some shortened spellings select a full keyword: "ZZ"
// is ZoneZone and "DD" is DateDelim.
TEST(MapCompiler, KeywordAbbreviations) {
  struct Row {
    const char* text;
    uint8_t opcode;
  } rows[] = {{"ZZ\ts4", 0x13}, {"E", 0x03}, {"EK", 0x04}, {"Bi", 0x00}, {"BX", 0x1f},
              {"zonezone\ts4", 0x13}, {"Zone\ts4", 0x0b}, {"DD\tSLASH", 0x18},
              {"Date\tyy:yy", 0x19}, {"@@", 0x1e}, {"@", 0x10}, {"by", 0x1a}, {"\"", 0x0e}};
  for (const Row& row : rows) {
    ASSERT_EQ(Compile(row.text).result, 0) << row.text;
    EXPECT_EQ(gProgram.Code()[0], row.opcode) << row.text;
  }
  EXPECT_EQ(Compile("Zone").result, 2);  // "Zone" is no cut of ZoneZone and needs its picture
}

TEST(MapCompiler, WidthExpressionsEvaluateLeftToRight) {
  // A width expression is stored in postfix order, with 'b' before each literal. "2+3x4" is
  // evaluated left to right as (2+3)x4, with no precedence.
  ASSERT_EQ(Compile("Ank\t2+3x4").result, 0);
  EXPECT_EQ(Program(), (std::vector<uint8_t>{0x01, 1, 10, 'E', 'b', 2, 'b', 3, '+', 'b', 4, 'x',
                                             0xFF, 0xFF}));
}

// Items of a procedure body, a loop body and a selector compile to exactly the
// bytes of the same items in an item list; each one after the first stands
// behind the TAB that separates it from the previous one.
TEST(MapCompiler, ItemsInABodyCompileAsInAnItemList) {
  const char* lists[] = {
      "Ank\t2\t_\t3\tAnk\t1",
      "Ank\t2\t^\t3\tAnk\t1",
      "Ank\t2\t@\t4:5\tAnk\t1",
      "_\t^\t@\t1",
      "Jis\t1\t,\tAnk\t1\t!N",
      "Ank\t2\tZZ\ts4:s5\tDate\tyymmdd:yyyy-mm-dd",
  };
  for (MapDirection d : {HostToWin, WinToHost}) {
    for (const char* list : lists) {
      // Each list is compiled alone first. Its bytes are then expected, unchanged, at offset 26 of
      // a Proc body and at offset 39 inside a Loop or as the selector, since Loop and Select each
      // add 13 bytes.
      ASSERT_EQ(Compile(list, d).result, 0) << list;
      std::vector<uint8_t> items(gProgram.Code(), gProgram.Code() + gProgram.size);
      // Didoz and Proc take 13 bytes each; EndProc follows the items.
      Compiled c = Compile(Proc(list), d);
      ASSERT_EQ(c.result, 0) << list;
      EXPECT_EQ(std::vector<uint8_t>(gProgram.Code() + 26, gProgram.Code() + 26 + items.size()),
                items) << list;
      EXPECT_EQ(gProgram.Code()[26 + items.size()], kOpEndProc) << list;
      // Inside a loop, and as the selector and Case body of a selection.
      ASSERT_EQ(Compile(Proc(std::string("{Loop\t2}") + list + "{EndLoop}"), d).result, 0) << list;
      EXPECT_EQ(std::vector<uint8_t>(gProgram.Code() + 39, gProgram.Code() + 39 + items.size()),
                items) << list;
      ASSERT_EQ(Compile(Proc(std::string("{Select\tInt}") + list + "{Case\t1}" + list +
                             "{EndSelect}"), d).result, 0) << list;
      EXPECT_EQ(std::vector<uint8_t>(gProgram.Code() + 39, gProgram.Code() + 39 + items.size()),
                items) << list;
    }
  }
  // The map of the fault report, byte for byte: Ank 2, _ 3, Ank 1.
  ASSERT_EQ(Compile("{Didoz\t98}{Main:Proc}Ank\t2\t_\t3\tAnk\t1{EndProc}").result, 0);
  // The 22 bytes are three 7-byte items followed by EndProc.
  EXPECT_EQ(std::vector<uint8_t>(gProgram.Code() + 26, gProgram.Code() + 26 + 22),
            (std::vector<uint8_t>{0x01, 1, 4, 'E', 'b', 2, 0xFF, 0x12, 1, 4, 'E', 'b', 3, 0xFF,
                                  0x01, 1, 4, 'E', 'b', 1, 0xFF, kOpEndProc}));
}

TEST(MapCompiler, CaseInsensitiveStatements) {
  // Statement keywords match in any case, but a Didoz number other than 98 is refused with 7.
  EXPECT_EQ(Compile("{didoz\t98}{main:proc}Ank{endproc}").result, 0);
  EXPECT_EQ(Compile("{Didoz\t97}").result, 7);
}

TEST(MapCompiler, NameLengths) {
  // A name is limited to 16 characters, not 16 bytes. Sixteen kanji (32 bytes in Shift-JIS) pass,
  // while a seventeenth character, ASCII or kanji, gives 11.
  EXPECT_EQ(Compile("{Didoz\t98}{ABCDEFGHIJKLMNOPQ:Proc}{EndProc}").result, 11);
  EXPECT_EQ(Compile("{Didoz\t98}{ABCDEFGHIJKLMNOP:Proc}{EndProc}").result, 0);
  std::string kanji16;
  for (int i = 0; i < 16; ++i) kanji16 += Sj("漢");
  EXPECT_EQ(Compile("{Didoz\t98}{" + kanji16 + ":Proc}{EndProc}").result, 0);
  EXPECT_EQ(gProgram.NameSpelling(1), kanji16);
  EXPECT_EQ(Compile("{Didoz\t98}{" + kanji16 + Sj("字") + ":Proc}{EndProc}").result, 11);
}

TEST(MapCompiler, CallBeforeDefinitionSharesTheProcedureNumber) {
  // The Call comes before Sub is defined, yet it already carries procedure number 2.
  // procAddress[2] is 52, where Sub's Proc lands after Main's Proc (13), the Call (26) and Main's
  // EndProc (39). The Call keeps its own spelling; the Proc keeps "Sub".
  ASSERT_EQ(Compile("{Didoz\t98}{Main:Proc}{Call\tsub}{EndProc}{Sub:Proc}{EndProc}").result, 0);
  const uint8_t* call = gProgram.Code() + 26;
  ASSERT_EQ(call[0], kOpCall);
  int procedure = MapArg(call + 1);
  EXPECT_EQ(procedure, 2);
  EXPECT_EQ(gProgram.procAddress[static_cast<size_t>(procedure)], 52u);
  EXPECT_EQ(gProgram.Code()[52], kOpProc);
  EXPECT_EQ(gProgram.NameSpelling(MapArg(call + 5)), "sub");  // spelling as written
  EXPECT_EQ(gProgram.NameSpelling(MapArg(gProgram.Code() + 53)), "Sub");
}

TEST(MapCompiler, LabelsReusedAfterTheirStructure) {
  // A label may be used again once its Loop has ended. Using it again while the Loop is still open
  // gives 21.
  EXPECT_EQ(Compile(Proc("{L:Loop\t1}{EndLoop}{L:Loop\t1}{EndLoop}")).result, 0);
  EXPECT_EQ(Compile(Proc("{L:Loop\t1}{L:Loop\t1}{EndLoop}{EndLoop}")).result, 21);
  // A label whose structure ended may become a procedure name.
  EXPECT_EQ(Compile(Proc("{L:Loop\t1}{EndLoop}{Call\tL}") + "{L:Proc}{EndProc}").result, 0);
  // Nothing inside a structure can take its live label away (message 23).
  EXPECT_EQ(Compile(Proc("{L:Loop\t1}{Call\tL}{EndLoop}")).result, 57);
  EXPECT_EQ(Compile(Proc("{L:Loop\t1}{L:Proc}{EndProc}{EndLoop}")).result, 28);
  EXPECT_EQ(Compile(Proc("{L:Select\tInt}Ank{Case\t1}{L:Proc}{EndProc}{EndSelect}")).result, 37);
  EXPECT_EQ(Compile(Proc("{L:Select\tInt}Ank{Case\t1}{l:Loop\t1}{EndLoop}{EndSelect}")).result, 21);
}

TEST(MapCompiler, CaseValues) {
  std::string head = Proc("{Select\tInt}Ank{Case\t");
  ASSERT_EQ(Compile(Proc("{Select\tInt}Ank{Case\t1..5,-7,Min..Max}Ank{EndSelect}")).result, 0);
  // The Case sits after Select (13 bytes) and the 3-byte selector, and its values start 13 bytes
  // further on. Each Int value takes 9 bytes: a flag byte, then 8 little-endian bytes. The list
  // ends with 0xFF at v[45].
  const uint8_t* c = gProgram.Code() + 26 + 13 + 3;  // after Select and the selector item
  ASSERT_EQ(c[0], kOpCase);
  const uint8_t* v = c + 13;
  EXPECT_EQ(v[0], kCaseRangeLow | kCaseLiteral);
  EXPECT_EQ(v[1], 1);
  EXPECT_EQ(v[9], kCaseLiteral);
  EXPECT_EQ(v[10], 5);
  EXPECT_EQ(v[18], kCaseLiteral);
  EXPECT_EQ(v[19], 0xF9);  // -7, little-endian two's complement
  EXPECT_EQ(v[27], kCaseRangeLow | kCaseMin);
  EXPECT_EQ(v[28], 0x01);
  EXPECT_EQ(v[35], 0x80);
  EXPECT_EQ(v[36], kCaseMax);
  EXPECT_EQ(v[37], 0xFE);
  EXPECT_EQ(v[44], 0x7F);
  EXPECT_EQ(v[45], 0xFF);
  // 32 values (a range counts once) fit; 33 do not.
  std::string values = "1..5";
  // "1..5" plus 31 more values makes 32, because a range counts once. The 33rd value gives 44.
  for (int i = 0; i < 31; ++i) values += "," + std::to_string(i + 10);
  EXPECT_EQ(Compile(Proc("{Select\tInt}Ank{Case\t" + values + "}{EndSelect}")).result, 0);
  EXPECT_EQ(Compile(Proc("{Select\tInt}Ank{Case\t" + values + ",99}{EndSelect}")).result, 44);
}

TEST(MapCompiler, DecAndStrValues) {
  ASSERT_EQ(Compile(Proc("{Select\tDec}Ank{Case\t1.5}{EndSelect}")).result, 0);
  // A Dec value takes 17 bytes: the flag byte, 8 bytes of integer part, then 8 little-endian bytes
  // of fraction in units of 10^-18. For 1.5, the fraction is 500000000000000000.
  const uint8_t* v = gProgram.Code() + 26 + 13 + 3 + 13;
  EXPECT_EQ(v[0], kCaseLiteral);
  EXPECT_EQ(v[1], 1);
  uint64_t fraction = 0;
  for (int i = 7; i >= 0; --i) fraction = fraction << 8 | v[9 + i];
  EXPECT_EQ(fraction, 500000000000000000ULL);
  EXPECT_EQ(v[17], 0xFF);
  ASSERT_EQ(Compile(Proc("{Select\tStr}Ank{Case\t'a\\*b c',Space}{EndSelect}")).result, 0);
  v = gProgram.Code() + 26 + 13 + 3 + 13;
  // A Str value holds a zero flag, a two-byte length of 5, then the text, in which "\*" became a
  // plain "*". An unescaped "*" or an empty string gives 50.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(v), 8), std::string("\x00\x00\x05" "a*b c", 8));
  EXPECT_EQ(v[8], kCaseSpace);
  EXPECT_EQ(Compile(Proc("{Select\tStr}Ank{Case\t'a*b'}{EndSelect}")).result, 50);
  EXPECT_EQ(Compile(Proc("{Select\tStr}Ank{Case\t''}{EndSelect}")).result, 50);
}

// 229 user names fit beside the 28 predefined ones.
std::string ManyProcedures(int count) {
  std::string text = "{Didoz\t98}";
  for (int i = 1; i <= count; ++i) text += "{P" + std::to_string(i) + ":Proc}{EndProc}";
  return text;
}

// 229 user names plus the 28 predefined ones make 257 entries. The 230th user name gives 15. In
// the second text, Main, the label L and 227 procedures make 229, because an ended label keeps its
// slot.
TEST(MapCompiler, NameTableHolds229UserNames) {
  EXPECT_EQ(Compile(ManyProcedures(229)).result, 0);
  EXPECT_EQ(gProgram.symbolCount, 257);
  EXPECT_EQ(Compile(ManyProcedures(230)).result, 15);
  // A label keeps its slot after its structure: it counts too.
  std::string text = "{Didoz\t98}{Main:Proc}{L:Loop\t1}{EndLoop}{EndProc}";
  for (int i = 1; i <= 227; ++i) text += "{P" + std::to_string(i) + ":Proc}{EndProc}";
  EXPECT_EQ(Compile(text).result, 0);
  EXPECT_EQ(Compile(text + "{Extra:Proc}{EndProc}").result, 15);
}

TEST(MapCompiler, NameListIsNeverWrittenPast) {
  // Spellings that differ only in case each take an entry until the list is full.
  std::string body;
  // Bit b of i upper-cases letter b, so the 2100 calls use 2100 different spellings. Compilation
  // still succeeds once the list is full, and NameCount stops at kMapNameMax.
  for (int i = 0; i < 2100; ++i) {
    // One of the 4,096 case variants of "subroutinexy".
    std::string name = "subroutinexy";
    for (int b = 0; b < 12; ++b)
      if (i & (1 << b)) name[b] = static_cast<char>(name[b] - 32);
    body += "{Call\t" + name + "}";
  }
  std::string text = "{Didoz\t98}{Main:Proc}" + body + "{EndProc}{SubRoutineXY:Proc}{EndProc}";
  ASSERT_LT(text.size(), 65535u);
  EXPECT_EQ(Compile(text).result, 0);
  EXPECT_EQ(gProgram.NameCount(), kMapNameMax);
}

TEST(MapCompiler, CodeAreaFull) {
  std::string text;
  while (text.size() < 60000) text += "Ank\t1:2\t";
  EXPECT_EQ(Compile(text).result, kMapErrorCodeFull);
  EXPECT_LE(gProgram.size, kMapProgramSize - 1);
  EXPECT_EQ(gProgram.Code()[gProgram.size], 0xFF);
}

// ---- every message with its excerpt ---------------------------------------------

struct MessageCase {
  int number;
  std::string text;
  // The excerpt is the part of the text that the message shows after the arrow.
  const char* excerpt;  // UTF-8; "" = no excerpt
  MapDirection direction = HostToWin;
};

// Main and 228 labels fill the 229 user names, so the Call needs a 230th and gives 58.
std::string ManyNamesThenCall() {
  std::string text = "{Didoz\t98}{Main:Proc}";
  for (int i = 1; i <= 228; ++i) text += "{L" + std::to_string(i) + ":Loop\t1}{EndLoop}";
  return text + "{Call\tNewName}{EndProc}";
}

std::string Values(int count, const std::string& value) {
  std::string s;
  for (int i = 0; i < count; ++i) s += (i ? "," : "") + value;
  return s;
}

class MapMessages : public ::testing::Test {
 protected:
  // Process state is reset to the scratch directory before each test, so Errors starts empty.
  void SetUp() override {
    test::ResetProcessState(dir_.path() + "/", false);
  }
  test::TempDir dir_;
};

TEST_F(MapMessages, EveryMessageWithItsExcerpt) {
  const std::string sel = "{Select\tInt}Ank";
  const std::string dec = "{Select\tDec}Ank";
  const std::string str = "{Select\tStr}Ank";
  const std::vector<MessageCase> cases = {
      {1, "Ank\tXyz", "Xyz"},
      {2, "Zone\tq9", "q9"},
      {2, "Zone\t10", "Zone", WinToHost},
      {2, "DispZone\t10", "DispZone"},
      {2, "ZZ\t:", ""},
      {3, "Ank\t123456", "123456"},
      {3, "Ank\t(2+3", "(2+3"},
      {4, "DateDelim\tDash", "Dash"},
      {4, "Year\tW100", "W100"},
      {4, "Date\tyymmddx:yy", "yymmddx:yy"},
      {5, "Date\tyymmdd", "Date"},
      {6, "{Foo\t98}", "Foo 98"},
      {6, "Ank\t{Didoz\t98}", "{Didoz 98"},
      {7, "{Didoz\t97}", "97"},
      {8, "{Didoz\t98}Ank", "Ank"},
      {9, "{Didoz\t98}", ""},
      {10, "{Didoz\t98}{Main:Proc}{Call\tSub}{EndProc}", "Call Sub"},
      {11, "{Didoz\t98}{Proc}{EndProc}", "Proc"},
      {12, "{Didoz\t98}{Loop\t3}", "Loop 3"},
      {13, "{Didoz\t98}{Main:Proc\tx}", "x"},
      {13, Proc("") .substr(0, Proc("").size() - 1) + "\tx}", "x"},
      {14, "{Didoz\t98}{A:Proc}{EndProc}{A:Proc}{EndProc}", "A:Proc"},
      {15, ManyProcedures(230), "P230:Proc"},
      {16, Proc("{EndLoop}"), "EndLoop"},
      {17, "{Didoz\t98}{Main:Proc}Ank", ""},
      {17, "{Didoz\t98}{Main:Proc}Ank;Jis", ""},
      {18, Proc("{1:Loop\t2}{EndLoop}"), "1:Loop 2"},
      {19, Proc("{Foo}"), "Foo"},
      {20, Proc("{Int}"), "Int"},
      {21, Proc("{L:Loop\t1}{L:Loop\t1}{EndLoop}{EndLoop}"), "L:Loop 1"},
      {21, "{Didoz\t98}{Main:Proc}{Main:Loop\t1}{EndLoop}{EndProc}", "Main:Loop 1"},
      {22, Proc("{Int:Loop\t1}{EndLoop}"), "Int:Loop 1"},
      {22, "{Didoz\t98}{EndProc:Proc}{EndProc}", "EndProc:Proc"},
      {24, Proc("{X:Call\tSub}"), "X:Call Sub"},
      {24, Proc("{Loop\t1}{X:EndLoop}"), "X:EndLoop"},
      {25, Proc("{Loop\tx}"), "x"},
      {26, Proc("{Loop\t40000}"), "40000"},
      {26, Proc("{Loop\t-1}"), "-1"},
      {27, Proc("{Loop\t3\t4}"), "4"},
      {28, Proc("{Loop\t1}"), "EndProc"},
      {29, Proc("{Loop\t1}{EndLoop\t2}"), "2"},
      {30, Proc("{Select\tFoo}"), "Foo"},
      {31, Proc("{Select\tInt\t3}"), "3"},
      {32, Proc("{Select\tInt}{Case\t1}"), "{Case 1"},
      {33, "{Didoz\t98}{Main:Proc}{Select\tInt}Ank", ""},
      {34, Proc(sel + "{1}"), "1"},
      {35, Proc(sel + "{EndSelect}"), "EndSelect"},
      {36, Proc(sel + "{Case\t1}{ElseCase\tx}"), "x"},
      {37, Proc(sel + "{Case\t1}{EndLoop}"), "EndLoop"},
      {38, Proc(sel + "{Case\t1}{EndSelect\tx}"), "x"},
      {39, Proc(sel + "{Case\t1\t2}"), "2"},
      {40, Proc(sel + "{Case\t'a'}"), "'a'"},
      {40, Proc(sel + "{Case\t1,}"), ""},
      {41, Proc(sel + "{Case\tFoo}"), "Foo"},
      {42, Proc(sel + "{Case\t1....2}"), "..2"},
      {43, Proc(sel + "{Case}"), ""},
      {44, Proc(sel + "{Case\t" + Values(33, "1") + "}"), "1"},
      {45, Proc(dec + "{Case\t'a'}"), "'a'"},
      {46, Proc(dec + "{Case\tSpace}"), "Space"},
      {47, Proc(dec + "{Case\t1.5..2..3}"), "..3"},
      {48, Proc(dec + "{Case}"), ""},
      {49, Proc(dec + "{Case\t" + Values(33, "1.5") + "}"), "1.5"},
      {50, Proc(str + "{Case\t1}"), "1"},
      {51, Proc(str + "{Case\tMin}"), "Min"},
      {52, Proc(str + "{Case\t'a'....'b'}"), "..'b'"},
      {53, Proc(str + "{Case}"), ""},
      {54, Proc(str + "{Case\t" + Values(33, "'x'") + "}"), "'x'"},
      {55, Proc("{Call\t1}"), "1"},
      {56, Proc("{Call\tSub\tx}"), "x"},
      {57, Proc("{Call\tInt}"), "Int"},
      {57, Proc("{L:Loop\t1}{Call\tL}{EndLoop}"), "L"},
      {58, ManyNamesThenCall(), "NewName"},
      {59, Proc("{Return\t'x'}"), "'x'"},
      {60, Proc("{Return\t5\t6}"), "6"},
      {61, Proc("{Return\t40000}"), "40000"},
      {62, Proc("{Return\tFoo}"), "Foo"},
      {63, Proc("{Break}"), "Break"},
      {64, Proc("{Loop\t1}{Break\t5}{EndLoop}"), "5"},
      {65, Proc("{Loop\t1}{Break\tFoo}{EndLoop}"), "Foo"},
      {66, Proc("{L:Loop\t1}{Break\tL\t5}{EndLoop}"), "5"},
      {67, Proc("{Loop\t1}{Break\t,'x'}{EndLoop}"), "'x'"},
      {68, Proc("{Loop\t1}{Break\t,Foo}{EndLoop}"), "Foo"},
      {69, Proc("{Loop\t1}{Break\t,40000}{EndLoop}"), "40000"},
      {70, Proc("{Loop\t1}{Break\t,5\t6}{EndLoop}"), "6"},
      {71, Proc("{Quit\t5}"), "5"},
      {72, Proc("{Quit\tFoo}"), "Foo"},
      {73, Proc("{Quit\tRecDone\t5}"), "5"},
      {74, Proc("{Quit\t,5}"), "5"},
      {75, Proc("{Quit\t,Foo}"), "Foo"},
      {76, Proc("{Quit\t,EOF\t5}"), "5"},
      {77, "BinDisp\tq", "q"},
      {77, "DispBin\t10", "DispBin 10"},  // 77 shows a statement excerpt
      {77, "BinBin\t:", ""},
  };
  // seen is indexed by message number, so slot 0 is never set.
  std::vector<bool> seen(78, false);
  for (const MessageCase& c : cases) {
    Compiled r = Compile(c.text, c.direction);
    ASSERT_EQ(r.result, c.number) << U8(c.text);
    // The report takes the text from where compilation stopped. The expected message is the
    // message text followed by an arrow and the excerpt.
    ReportMapError(r.result, c.text.c_str() + r.cursor);
    std::string expected = MapErrorText(c.number);
    if (*c.excerpt != '\0') expected += Sj(" →  ") + Sj(c.excerpt);
    EXPECT_EQ(U8(Errors.lastMessage), U8(expected)) << U8(c.text);
    seen[c.number] = true;
  }
  // 23 (a label that cannot be closed) has no map text: a label is always
  // live when its own structure ends. Its slot could change only by a second
  // label of the same name (refused with 21 while it is live), a Proc of
  // that name (a Proc ends the body first: 28, 35 or 37) or a Call of it
  // (refused with 57), so closing it always finds it.
  for (int n = 1; n <= 77; ++n)
    if (n != 23) {
      EXPECT_TRUE(seen[n]) << "message " << n << " not reached";
    }
}

TEST_F(MapMessages, TheNameThatDoesNotFitReadsAsItStands) {
  // The 230th distinct user name, at a Proc and at a Call, in the words a user sees.
  const struct {
    std::string text;
    const char* message;
  } cases[] = {
      {ManyProcedures(230), "名標が多すぎます． →  P230:Proc"},
      {ManyNamesThenCall(), "名標が多すぎます． →  NewName"},
  };
  for (const auto& c : cases) {
    Compiled r = Compile(c.text);
    ReportMapError(r.result, c.text.c_str() + r.cursor);
    EXPECT_EQ(U8(Errors.lastMessage), c.message);
  }
}

// CompileMapOption reads from ParseCursor and moves it forward, so it is reset to 0 before each
// call. A syntax fault carries kHxGeneral; a full code area carries kHxBufferFull with its own
// message and no excerpt.
TEST_F(MapMessages, OptionReportsCarryCodes) {
  ClearHxError();
  std::string text = "Ank\tXyz";
  ParseCursor = 0;
  EXPECT_EQ(CompileMapOption(text.c_str(), HostToWin), -1);
  EXPECT_EQ(Errors.lastHxErrorCode, kHxGeneral);
  EXPECT_EQ(U8(Errors.lastMessage), U8(MapErrorText(1) + Sj(" →  Xyz")));
  ClearHxError();
  std::string big;
  while (big.size() < 60000) big += "Ank\t1:2\t";
  ParseCursor = 0;
  EXPECT_EQ(CompileMapOption(big.c_str(), HostToWin), -1);
  EXPECT_EQ(Errors.lastHxErrorCode, kHxBufferFull);
  EXPECT_EQ(U8(Errors.lastMessage), "ＭＡＰバッファがいっぱいです．");
  ParseCursor = 0;
  EXPECT_EQ(CompileMapOption("Ank", HostToWin), 0);
}

TEST_F(MapMessages, CompileMapLeavesTheCursorAndTheConversionsProgramAlone) {
  const std::string option = "Ank\t3\t/NoQuery";
  Errors = ErrorState{};
  ParseCursor = 0;
  ASSERT_EQ(CompileMapOption(option.c_str(), HostToWin), 0);
  EXPECT_EQ(option[ParseCursor], '/');
  const size_t cursor = ParseCursor;
  const std::vector<uint8_t> conversion = ConversionMap(HostToWin).code;
  // CompileMap, whether it succeeds or fails, leaves ParseCursor, the conversion's program and
  // lastMessage as they were. The failure's errorPosition of 4 is where "Xyz" starts.
  const MapProgram other = CompileMap("{Didoz\t98}{M:Proc}Jis\t5{EndProc}", 0, HostToWin);
  const MapProgram failed = CompileMap("Ank\tXyz", 0, HostToWin);
  EXPECT_EQ(other.error, 0);
  EXPECT_EQ(failed.error, static_cast<int>(MapMsg::UnknownItem));
  EXPECT_EQ(failed.errorPosition, 4u);
  EXPECT_EQ(ParseCursor, cursor);
  EXPECT_EQ(ConversionMap(HostToWin).code, conversion);
  EXPECT_EQ(Errors.lastMessage, "");
}

// ---- pieces for the map editors ---------------------------------------------------

TEST(MapEditorPieces, OneItemAtAPosition) {
  struct Case {
    std::string text;
    size_t start;
    MapDirection direction;
    const char* keyword;  // nullptr: no keyword matched
    int count;
    const char* param0;
    const char* param1;
    size_t end;
    int error;
  } cases[] = {
      {"Ank\t10:12\tJis", 0, HostToWin, "Ank", 2, "10", "12", 9, 0},
      {"Ank\t10:12\tJis", 9, HostToWin, "Jis", 1, "", "", 13, 0},
      {"ZONe\ts4.1:10", 0, HostToWin, "Zone", 2, "s4.1", "10", 12, 0},
      {"Zone\t10:s4.1", 0, WinToHost, "Zone", 2, "10", "s4.1", 12, 0},
      {"DD\tPERIOD", 0, HostToWin, "DateDelim", 1, "PERIOD", "", 9, 0},
      {"!I", 0, HostToWin, nullptr, 0, "", "", 0, 1},
      {"!I\t2", 0, WinToHost, "!I", 1, "2", "", 4, 0},
      {"Zone\t", 0, HostToWin, "Zone", 0, "", "", 5, 2},
      {"BinBin\ti9", 0, HostToWin, "BinBin", 0, "", "", 7, 77},
  };
  for (const Case& c : cases) {
    // ReadMapItemAt reads one item from start. On success, end is the offset after the item; on
    // failure, errorPosition is checked against the same column.
    MapItemText item = ReadMapItemAt(c.text.c_str(), c.start, c.direction);
    EXPECT_EQ(item.error, c.error) << c.text;
    if (c.keyword == nullptr) {
      EXPECT_EQ(item.row, nullptr) << c.text;
    } else {
      ASSERT_NE(item.row, nullptr) << c.text;
      EXPECT_STREQ(item.row->keyword, c.keyword) << c.text;
    }
    EXPECT_EQ(item.count, c.count) << c.text;
    if (c.error == 0) {
      EXPECT_EQ(item.param[0], c.param0) << c.text;
      EXPECT_EQ(item.param[1], c.param1) << c.text;
      EXPECT_EQ(item.end, c.end) << c.text;
    } else {
      EXPECT_EQ(item.errorPosition, c.end) << c.text;
    }
    // As CompileMap reads the same item.
    if (c.start == 0 && c.end == c.text.size()) {
      MapProgram whole = CompileMap(c.text.c_str(), 0, c.direction);
      EXPECT_EQ(whole.error, item.error) << c.text;
      EXPECT_EQ(whole.errorPosition, c.error == 0 ? item.end : item.errorPosition) << c.text;
    }
  }
}

TEST(MapEditorPieces, ParameterChecksAcceptAndRefuseAsTheCompiler) {
  struct Check {
    int (*check)(std::string_view);
    std::string item;  // the item whose first parameter the text becomes
    std::vector<std::string> texts;
  } checks[] = {
      {CheckMapPicture, "Zone\t",
       {"9", "s5.2", "-05v3", "u18", "B4", "S0", "0", "19", "10.9", "s", "", "5.", "U(2+3).1", "0x"}},
      {CheckMapBinaryPicture, "BinDisp\t",
       {"i2", "I4Ns05.2", "i8x", "i9", "i", "i2n-18", "i2s19", "i1.", "i2u9.9", "", "2"}},
      {CheckMapWidth, "^\t", {"3", "10", "$-2", ".+1", "(2+3)x4", "~SysRecNum", "3+", "(2", "", "2)*"}},
      {CheckMapYearRule, "Year\t", {"W30", "S25", "SHowa", "Sh", "SHei", "W100", "S", "W", "", "Sx", "W-1"}},
  };
  for (const Check& c : checks) {
    for (const std::string& text : c.texts) {
      // Each check must accept exactly the texts that CompileMap accepts when the text is the
      // item's first parameter. When both refuse, the numbers must match, except where the
      // compiler reports an unknown item.
      const int got = c.check(text);
      const MapProgram whole = CompileMap((c.item + text).c_str(), 0, HostToWin);
      EXPECT_EQ(got == 0, whole.error == 0) << c.item << text << ": " << got << " / " << whole.error;
      if (got != 0 && whole.error != static_cast<int>(MapMsg::UnknownItem)) {
        EXPECT_EQ(got, whole.error) << c.item << text;
      }
    }
  }
}

}  // namespace
}  // namespace zq
