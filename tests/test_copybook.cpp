// Maps made from COBOL copybooks: the item of every field form in both
// directions, the layout (FILLER, REDEFINES, OCCURS, DEPENDING ON, record
// length), fixed and free source form, and every refusal with its message.
// Every map made here must compile with the map compiler.
#include <gtest/gtest.h>

#include <string>

#include "app/document.h"
#include "command/errors.h"
#include "command/run_state.h"
#include "map/copybook.h"
#include "tests/support.h"

namespace zq {
namespace {

using test::U8;

// The map of `copybook` folded into command text, compiled as the data
// commands compile it; false with the message when it does not compile.
bool Compiles(const CopybookMap& made, MapDirection direction) {
  // The map text is folded into one command line so that it can be parsed the way a data command's
  // /MAP option is.
  const std::string folded = FoldMapText(made.text, false);
  const size_t at = folded.find("/MAP\t");
  if (at == std::string::npos) return false;
  ClearHxError();
  // ParseCursor is shared parser state. Setting it just past "/MAP" and its tab starts the compile
  // at the first item. It goes back to 0 afterwards so that later parses start from the beginning.
  ParseCursor = at + 5;
  const int r = CompileMapOption(folded.c_str(), direction);
  ParseCursor = 0;
  // On failure the compiler's message and the whole made text are printed, so the failing item can
  // be found in the map.
  EXPECT_EQ(r, 0) << U8(Errors.lastMessage) << "\n" << U8(made.text);
  return r == 0;
}

// Made and compiled; the text with its comments and line ends folded away,
// from "/MAP" on, with single blanks between fields.
std::string MapOf(const std::string& copybook, MapDirection direction, CopybookMap* made = nullptr) {
  // The local map is used when the caller does not want the result back.
  CopybookMap local;
  CopybookMap& m = made != nullptr ? *made : local;
  ClearHxError();
  // A nonzero return is a refusal. Returning an empty string also makes the caller's comparison
  // fail, with the message already reported.
  if (MapFromCopybook(copybook, direction, "T.cpy", &m) != 0) {
    ADD_FAILURE() << U8(Errors.lastMessage);
    return "";
  }
  // The compile result is not looked at here, because Compiles records its own test failure.
  Compiles(m, direction);
  std::string folded = FoldMapText(m.text, false);
  // Turning tabs into blanks lets the expected strings be written with plain spaces.
  for (char& c : folded)
    if (c == '\t') c = ' ';
  // Everything before "/MAP " (the header lines) is dropped. Without the marker the whole folded
  // text comes back, so a mismatch shows all of it.
  const size_t at = folded.find("/MAP ");
  return at == std::string::npos ? folded : folded.substr(at + 5);
}

std::string Free(const std::string& fields) { return "01 R.\n" + fields; }

// Each case is one field under a level-01 record; get and put are the expected maps for HostToWin
// and WinToHost, and length is the record length in bytes. For example, S9(7)V99 COMP-3 has 9
// digits plus a sign nibble, so 10 nibbles and 5 bytes, while 9(4) PACKED-DECIMAL has 5 nibbles,
// rounded up to 3 bytes.
TEST(Copybook, FieldFormsInBothDirections) {
  struct Case {
    const char* field;
    const char* get;
    const char* put;
    int length;
  } cases[] = {
      {"05 A PIC X(10).", "\" Ank 10 \" ,", "Ank :10 ,", 10},
      {"05 A PIC A(3).", "\" Ank 3 \" ,", "Ank :3 ,", 3},
      {"05 A PIC ZZ,ZZ9.99-.", "\" Ank 10 \" ,", "Ank :10 ,", 10},
      {"05 A PIC $$9.99CR.", "\" Ank 8 \" ,", "Ank :8 ,", 8},
      {"05 A PIC XXBXX/X0.", "\" Ank 8 \" ,", "Ank :8 ,", 8},
      {"05 A PIC N(4).", "\" Kanji 8 \" ,", "Kanji :8 ,", 8},
      {"05 A PIC G(3) DISPLAY-1.", "\" Kanji 6 \" ,", "Kanji :6 ,", 6},
      {"05 A PIC 9(5).", "Zone 5 ,", "Zone *:5 ,", 5},
      {"05 A PIC S9(5)V99.", "Zone s5.2 ,", "Zone *:s5.2 ,", 7},
      {"05 A PIC S9(3)V9(2) SIGN TRAILING.", "Zone s3.2 ,", "Zone *:s3.2 ,", 5},
      {"05 A PIC S9(7)V99 COMP-3.", "Pack s7.2 ,", "Pack *:s7.2 ,", 5},
      {"05 A PIC 9(4) PACKED-DECIMAL.", "Pack 4 ,", "Pack *:4 ,", 3},
      {"05 A PIC 9(5) COMP-6.", "Pack B5 ,", "Pack *:B5 ,", 3},
      {"05 A PIC S9(4) COMP.", "BinDisp i2Ns4 ,", "DispBin *:i2Ns4 ,", 2},
      {"05 A PIC 9(9) COMP-4.", "BinDisp i4Nu9 ,", "DispBin *:i4Nu9 ,", 4},
      {"05 A PIC S9(7)V99 BINARY.", "BinDisp i4Ns7.2 ,", "DispBin *:i4Ns7.2 ,", 4},
      {"05 A PIC S9(18) COMP-5.", "BinDisp i8Ns18 ,", "DispBin *:i8Ns18 ,", 8},
      {"05 A PIC SV99 COMP.", "BinDisp i2Ns.2 ,", "DispBin *:i2Ns.2 ,", 2},
      {"05 A PIC 9(5) USAGE IS COMPUTATIONAL.", "BinDisp i4Nu5 ,", "DispBin *:i4Nu5 ,", 4},
      {"05 FILLER PIC X(7).", "^ 7", "_ 7", 7},
      {"05 PIC X(2).", "^ 2", "_ 2", 2},
  };
  // Both directions reuse the same made, and the record length is checked after each direction.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    CopybookMap made;
    EXPECT_EQ(MapOf(Free(c.field), HostToWin, &made), c.get);
    EXPECT_EQ(made.recordLength, c.length);
    EXPECT_EQ(MapOf(Free(c.field), WinToHost, &made), c.put);
    EXPECT_EQ(made.recordLength, c.length);
  }
}

// Separate signs and a leading sign have a HostToWin map but are refused for WinToHost. S9(5)
// LEADING SEPARATE is 5 digits plus one sign byte, so 6 bytes.
TEST(Copybook, SignsThatOnlyHostToWinCanFollow) {
  struct Case {
    const char* field;
    const char* get;
    int length;
  } cases[] = {
      {"05 A PIC S9(5) SIGN LEADING SEPARATE.", "Ank 1 Zone 05 ,", 6},
      {"05 A PIC S9(3)V99 SIGN IS TRAILING SEPARATE CHARACTER.", "^ 5 Ank 1 @ .-6 Zone 03.2 ^ 1 ,", 6},
      {"05 A PIC S9(5) LEADING.", "Zone s1 Zone 04 ,", 5},
      {"05 A PIC S9 SIGN LEADING.", "Zone s1 ,", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    CopybookMap made;
    EXPECT_EQ(MapOf(Free(c.field), HostToWin, &made), c.get);
    EXPECT_EQ(made.recordLength, c.length);
    EXPECT_NE(MapFromCopybook(Free(c.field), WinToHost, "T.cpy", &made), 0);
    // rfind at position 0 is a prefix test, since the message goes on with the rest of the sign
    // wording.
    EXPECT_EQ(U8(Errors.lastMessage).rfind("マップで表せない項目です． →  2行目 A SIGN", 0), 0u) << U8(Errors.lastMessage);
  }
}

// Fixed form: columns 1 to 6 hold sequence numbers, '*' and '/' in column 7 mark comment lines,
// and '-' continues a literal or a word such as CUST-AMO + UNT. The 'D' debug line adds no field,
// text past column 72 such as CUST0001 is ignored, and the level-88 condition adds no bytes.
TEST(Copybook, FixedFormWithSequenceNumbersCommentsAndContinuation) {
  const std::string fixed =
      "000100* THE CUSTOMER RECORD\r\n"
      "000200 01  CUST-REC.                                                    CUST0001\r\n"
      "000300     05  CUST-ID         PIC 9(6).                                CUST0002\r\n"
      "000400/    NEW PAGE\r\n"
      "000500     05  CUST-NAME       PIC X(20) VALUE 'A LONG VALUE THAT GOES\r\n"
      "000600-        'ON'.\r\n"
      "000700     05  CUST-AMO\r\n"
      "000800-        UNT     PIC S9(7)V99\r\n"
      "000850                 COMP-3.\r\n"
      "000900D    05  DEBUG-ONLY      PIC X.\r\n"
      "001000     05  CUST-FLAG       PIC X.   *> a comment\r\n"
      "001100        88  FLAG-ON      VALUE 'Y'.\r\n";
  CopybookMap made;
  EXPECT_EQ(MapOf(fixed, HostToWin, &made), "Zone 6 , \" Ank 20 \" , Pack s7.2 , \" Ank 1 \" ,");
  // 6 + 20 + 5 + 1 = 32, with only four fields because the debug line is left out.
  EXPECT_EQ(made.recordLength, 32);
  EXPECT_EQ(made.fields, 4);
  // The names stand beside their items, and the file is CR LF throughout.
  EXPECT_NE(made.text.find("Zone 6 ,                     ;; CUST-ID\r\n"), std::string::npos) << made.text;
  // The first /HostSize line is followed directly by the /MAP line.
  EXPECT_EQ(made.text.find("/HostSize 32\r\n/MAP\r\n"), made.text.find("/HostSize"));
  // Every LF in the made text must have a CR before it.
  for (size_t i = 0; i < made.text.size(); ++i) {
    if (made.text[i] == '\n') {
      EXPECT_EQ(made.text[i - 1], '\r');
    }
  }

  // Free form accepts lower case, "*>" comments after code, and a comma inside a quoted VALUE
  // without splitting the field. It gives the same map as the fixed form.
  const std::string free =
      "*> free form\n"
      "01 cust-rec.\n"
      "  05 cust-id pic 9(6).  *> id\n"
      "  05 cust-name pic x(20) value \"A, B\".\n"
      "  05 cust-amount pic s9(7)v99 comp-3.\n"
      "  05 cust-flag pic x.\n";
  EXPECT_EQ(MapOf(free, HostToWin, &made), "Zone 6 , \" Ank 20 \" , Pack s7.2 , \" Ank 1 \" ,");
}

TEST(Copybook, ControlCharactersNeverReachTheMap) {
  // A CR inside a name would end the comment beside the item and put the
  // rest of the name into the map; it separates words instead.
  CopybookMap made;
  EXPECT_EQ(MapFromCopybook("01 R.\n  05 AB\rCD PIC X.\n", HostToWin, "T.cpy", &made), -1);
  EXPECT_EQ(U8(Errors.lastMessage), "コピー句の記述に誤りがあります． →  2行目 CD");
  // An ordinary copybook still maps after the refusal.
  EXPECT_EQ(MapOf("01 R.\n  05 E PIC X.\n", HostToWin, &made), "\" Ank 1 \" ,");
  // The source name goes into the made text, and each of its control characters comes out as '?'.
  ASSERT_EQ(MapFromCopybook("01 R.\n  05 E PIC X.\n", HostToWin, "T\r\nAnk.cpy", &made), 0);
  EXPECT_EQ(made.text.find("T\r\n"), std::string::npos);
  EXPECT_NE(made.text.find("T??Ank.cpy"), std::string::npos);
}

// One record holds a group, a REDEFINES, a group whose COMP-3 usage passes to its OCCURS item,
// FILLER, and a repeated group. A second 01 record follows.
TEST(Copybook, GroupsRedefinesOccursAndFiller) {
  const std::string copybook =
      "01 R.\n"
      "   05 KEY-PART.\n"
      "      10 K1 PIC X(2).\n"
      "      10 K2 PIC 9(3).\n"
      "   05 K-ALT REDEFINES KEY-PART PIC X(5).\n"
      "   05 AMOUNTS COMP-3.\n"
      "      10 AMT PIC S9(5) OCCURS 3 TIMES.\n"
      "   05 FILLER PIC X(4).\n"
      "   05 LINES OCCURS 2.\n"
      "      10 L-CODE PIC X.\n"
      "      10 L-QTY PIC S9(3) SIGN LEADING SEPARATE.\n"
      "01 R2.\n"
      "   05 WHOLE PIC X(40).\n";
  CopybookMap made;
  EXPECT_EQ(MapOf(copybook, HostToWin, &made),
            "{Didoz 98} {Rec: Proc} \" Ank 2 \" , Zone 3 , {Loop 3} Pack s5 , {EndLoop} ^ 4 {Loop 2} \" Ank 1 \" , "
            "Ank 1 Zone 03 , {EndLoop} {EndProc}");
  // KEY-PART is 5 bytes, 3 × 3-byte packed S9(5) is 9, the filler is 4, and 2 × (1 + 5 digits with
  // a separate sign) is 10, giving 28.
  EXPECT_EQ(made.recordLength, 5 + 9 + 4 + 10);
  // Five named elementary items are counted: K1, K2, AMT, L-CODE and L-QTY. Repeats, FILLER and
  // the redefining item are not counted.
  EXPECT_EQ(made.fields, 5);
  // The other layouts are there for the reader, as comments.
  EXPECT_NE(made.text.find(";;     REDEFINES KEY-PART:"), std::string::npos) << made.text;
  EXPECT_NE(made.text.find(";;     \" Ank 5 \" ,"), std::string::npos) << made.text;
  EXPECT_NE(made.text.find(";;     \" Ank 40 \" ,"), std::string::npos) << made.text;
}

TEST(Copybook, FillerAfterAFieldSkipsBeforeItsSeparator) {
  // GetData drops the separator at the end of a line only after a "," item.
  const std::string copybook = "01 R.\n  05 FILLER PIC X.\n  05 A PIC X(3).\n  05 FILLER PIC X(2).\n";
  // The trailing FILLER's skip goes before A's separator, while the leading one needs no
  // separator.
  EXPECT_EQ(MapOf(copybook, HostToWin), "^ 1 \" Ank 3 \" ^ 2 ,");
  EXPECT_EQ(MapOf(copybook, WinToHost), "_ 1 Ank :3 , _ 2");
}

TEST(Copybook, OccursDependingOnReadsTheCounterAgain) {
  const std::string copybook =
      "01 R.\n"
      "   05 N PIC 9(2).\n"
      "   05 T OCCURS 1 TO 3 DEPENDING ON N.\n"
      "      10 T-A PIC X(2).\n"
      "      10 T-B PIC S9(3) COMP-3.\n";
  CopybookMap made;
  // The counter is mapped once, then read again at offset 0 by @ 0 to choose a Case. Each Case
  // loops that many times over the shared body procedure E1.
  EXPECT_EQ(MapOf(copybook, HostToWin, &made),
            "{Didoz 98} {Rec: Proc} Zone 2 {Select Int} @ 0 Zone 2 {Case 1} {Loop 1} {Call E1} {EndLoop} "
            "{Case 2} {Loop 2} {Call E1} {EndLoop} {Case 3} {Loop 3} {Call E1} {EndLoop} {EndSelect} {EndProc} "
            "{E1: Proc} , \" Ank 2 \" , Pack s3 {EndProc}");
  // The length assumes the largest count: 2 + 3 × (2 + 2-byte packed S9(3)) = 14.
  EXPECT_EQ(made.recordLength, 2 + 3 * 4);
  // WinToHost reads the counter again with @@ 0 instead of @ 0.
  EXPECT_EQ(MapOf(copybook, WinToHost, &made),
            "{Didoz 98} {Rec: Proc} Zone *:2 {Select Int} @@ 0 Zone *:2 {Case 1} {Loop 1} {Call E1} {EndLoop} "
            "{Case 2} {Loop 2} {Call E1} {EndLoop} {Case 3} {Loop 3} {Call E1} {EndLoop} {EndSelect} {EndProc} "
            "{E1: Proc} , Ank :2 , Pack *:s3 {EndProc}");

  // A long table: whole steps first, then the rest, at most 32 values a Case.
  const std::string big =
      "01 R.\n   05 H PIC X.\n   05 N PIC S9(4) COMP.\n   05 T PIC X OCCURS 0 TO 1000 DEPENDING ON N.\n";
  // 1 + 2-byte binary counter + 1000 × 1 = 1003. The counter sits at offset 1, after H.
  const std::string map = MapOf(big, HostToWin, &made);
  EXPECT_EQ(made.recordLength, 1003);
  // The checks pin ranged Cases for whole steps of 32, such as 32..63 with Loop 32 and 992..1000
  // with Loop 992. They also pin a listed Case whose values 31, 63, 95 … 991 share Loop 31.
  EXPECT_NE(map.find("{Select Int} @ 1 BinDisp i2Ns4 {Case 32..63} {Loop 32}"), std::string::npos) << map;
  EXPECT_NE(map.find("{Case 992..1000} {Loop 992}"), std::string::npos) << map;
  EXPECT_NE(map.find("{Case 31,63,95,"), std::string::npos) << map;
  EXPECT_NE(map.find(",991} {Loop 31}"), std::string::npos) << map;
  // Only the compile check inside MapOf applies to this direction.
  MapOf(big, WinToHost, &made);
}

// 10 groups × 4 subgroups × 5 items give 200 fields, each subgroup being 8 + 5 + 4 + 7 + 6 = 30
// bytes, so 1200 in all.
TEST(Copybook, TwoHundredFieldsThreeLevelsDeep) {
  std::string copybook = "01 BIG-REC.\n";
  int expectLength = 0;
  for (int g = 1; g <= 10; ++g) {
    copybook += "   05 G" + std::to_string(g) + ".\n";
    for (int s = 1; s <= 4; ++s) {
      copybook += "      10 S" + std::to_string(g) + "-" + std::to_string(s) + ".\n";
      for (int f = 1; f <= 5; ++f) {
        const std::string name = "F" + std::to_string(g) + "-" + std::to_string(s) + "-" + std::to_string(f);
        switch (f) {
          case 1: copybook += "         15 " + name + " PIC X(8).\n"; expectLength += 8; break;
          case 2: copybook += "         15 " + name + " PIC S9(7)V99 COMP-3.\n"; expectLength += 5; break;
          case 3: copybook += "         15 " + name + " PIC S9(9) COMP.\n"; expectLength += 4; break;
          case 4: copybook += "         15 " + name + " PIC S9(5)V99.\n"; expectLength += 7; break;
          default: copybook += "         15 " + name + " PIC N(3).\n"; expectLength += 6; break;
        }
      }
    }
  }
  for (MapDirection d : {HostToWin, WinToHost}) {
    CopybookMap made;
    MapOf(copybook, d, &made);
    EXPECT_EQ(made.fields, 200);
    EXPECT_EQ(made.recordLength, expectLength);
    // The last field's name still appears as the comment beside its item.
    EXPECT_NE(made.text.find(";; F10-4-5\r\n"), std::string::npos);
  }
}

TEST(Copybook, RefusalsNameTheFieldAndItsLine) {
  struct Case {
    const char* copybook;
    MapDirection direction;
    const char* message;
  } cases[] = {
      {"01 R.\n  05 A PIC X.\n  05 F COMP-1.\n", HostToWin, "マップで表せない項目です． →  3行目 F COMP-1"},
      {"01 R.\n  05 F USAGE COMP-2.\n", WinToHost, "マップで表せない項目です． →  2行目 F COMP-2"},
      {"01 R.\n  05 P USAGE POINTER.\n", HostToWin, "マップで表せない項目です． →  2行目 P POINTER"},
      {"01 R.\n  05 I INDEX.\n", HostToWin, "マップで表せない項目です． →  2行目 I INDEX"},
      {"01 R.\n  05 U PIC N(3) USAGE NATIONAL.\n", HostToWin, "マップで表せない項目です． →  2行目 U NATIONAL"},
      {"01 R.\n  05 A PIC X.\n66 B RENAMES A.\n", HostToWin, "マップで表せない項目です． →  3行目 B RENAMES"},
      {"01 R.\n  05 S PIC 9(3)PP.\n", HostToWin, "マップで表せない項目です． →  2行目 S PIC 9(3)PP (P)"},
      {"01 R.\n  05 S PIC SVPP99.\n", HostToWin, "マップで表せない項目です． →  2行目 S PIC SVPP99 (P)"},
      {"01 R.\n  05 D PIC 9(19).\n", HostToWin, "マップで表せない項目です． →  2行目 D PIC 9(19)"},
      {"01 R.\n  05 D PIC V99.\n", HostToWin, "マップで表せない項目です． →  2行目 D PIC V99"},
      {"01 R.\n  05 B PIC S9(4) COMP SYNC.\n", HostToWin, "マップで表せない項目です． →  2行目 B SYNCHRONIZED"},
      {"01 R.\n  05 A PIC X.\n  05 B REDEFINES A PIC X(2).\n", HostToWin,
       "マップで表せない項目です． →  3行目 B REDEFINES A"},
      {"01 R.\n  05 T PIC X OCCURS 40000.\n", HostToWin, "マップで表せない項目です． →  2行目 T OCCURS 40000"},
      {"01 R.\n  05 N PIC 9.\n  05 T PIC X OCCURS 5 DEPENDING ON N.\n  05 Z PIC X.\n", HostToWin,
       "マップで表せない項目です． →  3行目 T OCCURS DEPENDING ON N"},
      {"01 R.\n  05 N PIC 9.\n  05 L PIC X OCCURS 2.\n  05 T PIC X OCCURS 5 DEPENDING ON N.\n", HostToWin,
       "マップで表せない項目です． →  4行目 T OCCURS DEPENDING ON N"},
      {"01 R.\n  05 T PIC X OCCURS 5 DEPENDING ON N.\n  05 N PIC 9.\n", HostToWin,
       "マップで表せない項目です． →  2行目 T OCCURS DEPENDING ON N"},
      {"01 R.\n  05 N PIC 9.\n  05 T OCCURS 5 DEPENDING ON N.\n    10 U PIC X OCCURS 3 DEPENDING ON N.\n",
       HostToWin, "マップで表せない項目です． →  4行目 U OCCURS DEPENDING ON N"},
      {"01 R.\n  05 A PIC S9(3) SIGN LEADING.\n", WinToHost, "マップで表せない項目です． →  2行目 A SIGN LEADING"},
      {"01 R.\n  05 A PIC S9(3) TRAILING SEPARATE.\n", WinToHost,
       "マップで表せない項目です． →  2行目 A SIGN TRAILING SEPARATE"},
      {"01 R.\n  05 A PIC X(30000).\n  05 B PIC X(3000).\n", HostToWin,
       "レコード長が32768バイトを超えます． →  3行目 33000"},
      {"01 R.\n  05 A PIC X(3)\n", HostToWin, "コピー句の記述に誤りがあります． →  2行目 X(3)"},
      {"01 R.\n  05 A PIC Q(3) FROM.\n", HostToWin, "コピー句の記述に誤りがあります． →  2行目 FROM"},
      {"01 R.\n  05 A.\n", HostToWin, "コピー句の記述に誤りがあります． →  2行目 A"},
      {"01 R.\n  05 A PIC X(0).\n", HostToWin, "コピー句の記述に誤りがあります． →  2行目 X(0)"},
      {"01 R.\n  05 A PIC X OCCURS 0.\n", HostToWin, "コピー句の記述に誤りがあります． →  2行目 OCCURS 0"},
      {"01 R.\n  05 A PIC X(30000)X(30000).\n", HostToWin,
       "レコード長が32768バイトを超えます． →  2行目 X(30000)X(30000)"},
      {"PROCEDURE DIVISION.\n", HostToWin, "コピー句の記述に誤りがあります． →  1行目 PROCEDURE"},
      {"*> nothing\n", HostToWin, "コピー句にレコードの記述がありません． →  1行目"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.copybook);
    // Clearing first means the message and code checked below come from this call alone.
    ClearHxError();
    CopybookMap made;
    EXPECT_EQ(MapFromCopybook(c.copybook, c.direction, "T.cpy", &made), -1);
    EXPECT_EQ(U8(Errors.lastMessage), c.message);
    EXPECT_EQ(Errors.lastHxErrorCode, kHxBadContent);
  }
}

}  // namespace
}  // namespace zq
