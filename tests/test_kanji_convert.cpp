// One-character conversions: Shift-JIS/JIS arithmetic, host codes of each
// kind, substitutes, half-width kana, the NEC tables and the logs.
#include <gtest/gtest.h>

#include "tests/test_kanji_setup.h"

namespace zq {
namespace {

using test::Bytes;
using test::HexOf;
using test::MethodSpec;
using test::Sj;

// Tests on this fixture call Use before converting, because each conversion reads the method in
// force and a case can only be checked under the method it was written for.
class KanjiConvertTest : public ::testing::Test, public test::KanjiFixture {};

TEST(KanjiArithmetic, ShiftJisAndJis) {
  // Worked example: JIS 0x3021 has the even row 0x30, so the lead is (0x30+1)/2+0x70 = 0x88 and
  // the trail is 0x21+0x7E = 0x9F, giving 0x889F. The last case has the odd row 0x21 and cell
  // 0x60: 0x60+0x1F = 0x7F is skipped, so the trail is 0x80.
  struct Case { uint16_t jis, sjis; } cases[] = {
      {0x2121, 0x8140}, {0x3021, 0x889F}, {0x2D21, 0x8740}, {0x5E7E, 0x9FFC},
      {0x5F21, 0xE040}, {0x7E7E, 0xEFFC}, {0x7F21, 0xF040}, {0x987E, 0xFCFC}, {0x2160, 0x817F + 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(JisToShiftJis(c.jis), c.sjis) << std::hex << c.jis;
    EXPECT_EQ(ShiftJisToJis(c.sjis), c.jis) << std::hex << c.sjis;
  }
  // Both directions over the whole code space, user-defined rows included.
  for (int row = 0x21; row <= 0x98; ++row) {
    // Rows 0x21 to 0x98 with 94 cells each; rows above 0x7E are the ones whose Shift-JIS leads run
    // from 0xF0 to 0xFC.
    for (int cell = 0x21; cell <= 0x7E; ++cell) {
      uint16_t jis = static_cast<uint16_t>(row << 8 | cell);
      uint16_t s = JisToShiftJis(jis);
      // ASSERT stops at the first bad code, so a broken formula gives one message and not
      // thousands.
      ASSERT_TRUE(IsShiftJisLead(s >> 8) && IsShiftJisTrail(s & 0xFF)) << std::hex << jis;
      ASSERT_EQ(ShiftJisToJis(s), jis);
    }
  }
}

TEST(KanjiArithmetic, ShiftJisMatchesIconvEucJp) {
  // EUC-JP is JIS + 0x8080: glibc's CP932 <-> EUC-JP is an independent
  // reference for the arithmetic of the JIS X 0208 rows.
  for (const std::string& c : test::JisX0208Characters(true)) {
    std::string euc;
    // Characters iconv cannot map, or that do not come back as exactly two bytes, are skipped and
    // only the two-byte JIS X 0208 rows are compared.
    if (!test::Iconv("EUC-JP", "CP932", c, &euc) || euc.size() != 2) continue;
    uint16_t sjis = static_cast<uint16_t>(static_cast<uint8_t>(c[0]) << 8 | static_cast<uint8_t>(c[1]));
    // Clearing the high bit of each EUC byte removes the 0x8080 offset and leaves the JIS code.
    uint16_t jis = static_cast<uint16_t>((static_cast<uint8_t>(euc[0]) & 0x7F) << 8 |
                                         (static_cast<uint8_t>(euc[1]) & 0x7F));
    ASSERT_EQ(ShiftJisToJis(sjis), jis) << HexOf(c);
  }
}

TEST(KanjiTablesFixed, NecEbcdicIsABijectionWithItsInverse) {
  for (int b = 0; b < 256; ++b) {
    // Each byte survives the round trip, so the table is one-to-one over all 256 values and the
    // other table is its inverse.
    EXPECT_EQ(NecJis8ToEbcdic[NecEbcdicTable[b]], b);
  }
  EXPECT_EQ(NecEbcdicTable[0x4F], 0x21);
  EXPECT_EQ(NecEbcdicTable[0x79], 0x60);
  EXPECT_EQ(NecEbcdicTable[0xC1], 0x41);
  EXPECT_EQ(NecEbcdicTable[0xF9], 0x39);
}

// Leads 0x60 to 0x7C give rows 0x21 to 0x3D; 0x7D and 0x7F are skipped; 0x80 to 0x9F give 0x3F to
// 0x5E; 0xA0 to 0xDF give none; 0xE0 to 0xFF give 0x5F to 0x7E.
TEST(KanjiTablesFixed, NecInternalLeads) {
  struct Case { int lead, row; } cases[] = {
      {0x60, 0x21}, {0x7C, 0x3D}, {0x7D, 0}, {0x7E, 0x3E}, {0x7F, 0}, {0x80, 0x3F},
      {0x9F, 0x5E}, {0xA0, 0}, {0xDF, 0}, {0xE0, 0x5F}, {0xFF, 0x7E}, {0x21, 0}, {0x5F, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(NecLeadToRow[c.lead], c.row) << std::hex << c.lead;
    // Row 0 marks a lead with no row, so the inverse is checked only for leads that have one.
    if (c.row) {
      EXPECT_EQ(NecRowToLead[c.row], c.lead);
    }
  }
}

TEST(KanjiTablesFixed, FullWidthTableAndMarks) {
  std::string ascii;
  for (int b = 0x20; b <= 0x7E; ++b) {
    uint16_t s = FullWidthTable[b];
    ascii += Bytes({s >> 8, s & 0xFF});
  }
  EXPECT_EQ(test::U8(ascii),
            "　！”＃＄％＆’（）＊＋，－．／０１２３４５６７８９：；＜＝＞？＠ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺ"
            "［￥］＾＿｀ａｂｃｄｅｆｇｈｉｊｋｌｍｎｏｐｑｒｓｔｕｖｗｘｙｚ｛｜｝￣");
  std::string kana;
  for (int b = 0xA1; b <= 0xDF; ++b) {
    uint16_t s = FullWidthTable[b];
    kana += Bytes({s >> 8, s & 0xFF});
  }
  EXPECT_EQ(test::U8(kana),
            "。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン゛゜");
  // Bytes outside the ASCII and half-width kana ranges, such as 0x80 and 0xE0, all give the same
  // code, 0x81A0.
  EXPECT_EQ(FullWidthTable[0x80], 0x81A0);
  EXPECT_EQ(FullWidthTable[0xE0], 0x81A0);

  // A voicing mark 0xDE or 0xDF after a kana that can take it merges into the voiced kana and sets
  // kMergeMark. After any other kana, or with no previous character, the byte converts alone.
  struct Merge { const char* prev; uint8_t byte; const char* want; bool merged; } merges[] = {
      {"カ", 0xDE, "ガ", true}, {"ウ", 0xDE, "ヴ", true}, {"ハ", 0xDF, "パ", true},
      {"ホ", 0xDE, "ボ", true}, {"ト", 0xDE, "ド", true}, {"カ", 0xDF, "゜", false},
      {"ア", 0xDE, "゛", false}, {"", 0xB6, "カ", false}};
  for (const auto& m : merges) {
    std::string p = Sj(m.prev);
    // With no previous character, prev is 0.
    uint16_t prev = p.empty() ? 0 : static_cast<uint16_t>(static_cast<uint8_t>(p[0]) << 8 | static_cast<uint8_t>(p[1]));
    uint32_t r = HalfKanaToFull(m.byte, prev);
    EXPECT_EQ((r & kMergeMark) != 0, m.merged) << m.prev;
    // The low two bytes of the result hold the Shift-JIS code whether or not the mark bit is set.
    EXPECT_EQ(test::U8(Bytes({static_cast<int>((r >> 8) & 0xFF), static_cast<int>(r & 0xFF)})), m.want);
  }
}

TEST_F(KanjiConvertTest, HostCodesOfEachKind) {
  // Worked examples: JIS+8080 takes 0xB0A1 and subtracts 0x8080 to give 0x3021. NEC internal (J)
  // takes 0x8F21, where lead 0x8F gives row 0x4E, to give 0x4E21. The (E) forms first pass each
  // byte through NecEbcdicTable, so 0x79 becomes 0x60 and 0x4F becomes 0x21.
  struct Case {
    const char* name;
    MethodSpec method;
    uint32_t host;
    int32_t jis;
  } cases[] = {
      {"JIS", test::M(kKanjiJis, 0), 0x3021, 0x3021},
      {"JIS+8080", test::M(kKanjiJis, 0x40), 0xB0A1, 0x3021},
      {"JIS+8080 area 2 needs a KKT", test::M(kKanjiJis, 0x40), 0x41A1, kUnconverted},
      {"NEC internal (J) blank", test::M(kKanjiNecInternal, 0), 0x6021, 0x2121},
      {"NEC internal (J)", test::M(kKanjiNecInternal, 0), 0x8F21, 0x4E21},
      {"NEC internal (E)", test::M(kKanjiNecInternal, 0xC0), 0x794F, 0x2121},
      {"NEC JIPS (E)", test::M(kKanjiNecJips, 0xC0), 0x4F4F, 0x2121},
      {"Shift-JIS", test::M(kKanjiShiftJis, 0), 0x889F, 0x3021},
      {"Shift-JIS bad trail", test::M(kKanjiShiftJis, 0), 0x8820, kUnconverted},
      {"EUC", test::M(kKanjiEuc, 0), 0xB0A1, 0x3021},
      {"EUC SS3 without KKT", test::M(kKanjiEuc, 0), kSs3Mark | 0xB0A1, kUnconverted},
      {"IBM", test::M(kKanjiIbm, 0x80), 0x4541, 0x306C},  // 一
      {"IBM outside the area", test::M(kKanjiIbm, 0x80), 0x4040, kUnconverted},
  };
  for (const auto& c : cases) {
    Use(c.method);
    EXPECT_EQ(HostKanjiToJis(c.host), c.jis) << c.name;
  }
  // An unconvertible code is returned as kUnconverted and sets no error code.
  EXPECT_EQ(Errors.lastHxErrorCode, 0) << test::U8(Errors.lastMessage);

  // The quiet lookup gives the same characters and leaves the log alone.
  ClearUnconvertedKanjiLog(kLogHostToWin);
  int unconverted = 0;
  for (const auto& c : cases) {
    Use(c.method);
    EXPECT_EQ(LookUpHostKanji(c.host), c.jis) << c.name;
    if (c.jis == kUnconverted) ++unconverted;
  }
  // At least one unconvertible case is needed, or the log checks below prove nothing.
  EXPECT_GT(unconverted, 0);
  EXPECT_EQ(UnconvertedLogs[kLogHostToWin].entryCount, 0);
  for (const auto& c : cases) {
    Use(c.method);
    HostKanjiToJis(c.host);
  }
  // The first loop already logged these codes, but the clear above removed them. The four
  // unconvertible host codes are all different, so each one becomes a single entry.
  EXPECT_EQ(UnconvertedLogs[kLogHostToWin].entryCount, unconverted);
}

TEST_F(KanjiConvertTest, MemoisedConversionsFollowTheMethodInForce) {
  // The field loops' memos are cleared when tables are loaded: the same codes
  // under another method give that method's results, not the remembered ones.
  const MethodSpec methods[] = {test::M(kKanjiShiftJis, 0), test::M(kKanjiJis, 0x40), test::M(kKanjiJis, 0),
                                test::M(kKanjiShiftJis, 0)};
  for (const MethodSpec& m : methods) {
    Use(m);
    // The memoised and plain conversions must agree for every code under each method, including a
    // method that is used again after others.
    for (uint16_t host : {0x889F, 0xB0A1, 0x3021}) EXPECT_EQ(HostKanjiToJisFast(host), HostKanjiToJis(host)) << host;
    for (uint16_t sjis : {0x889F, 0x8140}) EXPECT_EQ(JisToHostKanjiFast(sjis), JisToHostKanji(sjis)) << sjis;
  }
  Use(test::M(kKanjiShiftJis, 0));
  EXPECT_EQ(HostKanjiToJisFast(0x889F), 0x3021);
  Use(test::M(kKanjiJis, 0x40));
  EXPECT_EQ(HostKanjiToJisFast(0xB0A1), 0x3021);
  EXPECT_EQ(JisToHostKanjiFast(0x889F), 0xB0A1u);
  // The same Shift-JIS code gave 0xB0A1 under JIS+8080 just before; getting 0x3021 now shows that
  // the memo was cleared when the method changed.
  Use(test::M(kKanjiJis, 0));
  EXPECT_EQ(JisToHostKanjiFast(0x889F), 0x3021u);
}

TEST_F(KanjiConvertTest, WindowsCharactersToHostAndSubstitutes) {
  Use(test::M(kKanjiJis, 0x40));
  EXPECT_EQ(JisToHostKanji(0x889F), 0xB0A1u);
  // A user-defined row has no host code without a KKT table: the substitute
  // "〓" (JIS 0x222E) is written, and the character is logged once.
  EXPECT_EQ(JisToHostKanji(0xF040), 0xA2AEu);
  // Converting the same character again adds nothing to the entry count and raises its count to 2.
  EXPECT_EQ(JisToHostKanji(0xF040), 0xA2AEu);
  const UnconvertedKanjiLog& log = UnconvertedLogs[kLogWinToHost];
  ASSERT_EQ(log.entryCount, 1);
  EXPECT_EQ(log.entries[0].code, 0xF040u);
  EXPECT_EQ(log.entries[0].count, 2);

  MethodSpec blankSub = test::M(kKanjiJis, 0x40);
  blankSub.hostSubstitute = 0x8140;
  Use(blankSub);
  EXPECT_EQ(JisToHostKanji(0xF040), 0xA1A1u);  // HostKanjiBlank
  MethodSpec badSub = test::M(kKanjiJis, 0);
  badSub.hostSubstitute = 0xF041;  // itself unconvertible: the blank
  Use(badSub);
  EXPECT_EQ(JisToHostKanji(0xF040), 0x2121u);

  // Worked example: 0x8140 is JIS 0x2121. Row 0x21 has NEC lead 0x60, giving 0x6021. In the EBCDIC
  // form 0x60 becomes 0x79 and 0x21 becomes 0x4F, giving 0x794F.
  struct Case { MethodSpec method; uint16_t sjis; uint32_t host; } kinds[] = {
      {test::M(kKanjiShiftJis, 0), 0xF040, 0xF040},  // user rows pass for Shift-JIS
      {test::M(kKanjiNecInternal, 0), 0x8140, 0x6021},
      {test::M(kKanjiNecInternal, 0xC0), 0x8140, 0x794F},
      {test::M(kKanjiNecJips, 0xC0), 0x8140, 0x4F4F},
      {test::M(kKanjiIbm, 0x80), 0x88EA, 0x4541},  // 一
      {test::M(kKanjiEuc, 0), 0x889F, 0xB0A1},
  };
  for (const auto& k : kinds) {
    Use(k.method);
    EXPECT_EQ(JisToHostKanji(k.sjis), k.host) << std::hex << k.sjis;
  }
}

TEST_F(KanjiConvertTest, SubstituteTextsByHandling) {
  // Handling 2 writes the prefix 81 48 and then the code as ASCII hex digits, so 0x3021 takes 6
  // bytes and an SS3 code takes 8. Handling 3 writes 0x0E and then the two JIS bytes. Any of these
  // falls back to the two bytes 81 AC when room is short, and room below 2 gives -1.
  struct Case { uint8_t handling; uint32_t code; size_t room; const char* want; int n; } cases[] = {
      {1, 0x3021, 8, "81 AC", 2},
      {2, 0x3021, 8, "81 48 33 30 32 31", 6},
      {2, 0x3021, 5, "81 AC", 2},
      {2, kSs3Mark | 0xB0A1, 8, "81 48 38 46 42 30 41 31", 8},
      {2, kSs3Mark | 0xB0A1, 7, "81 AC", 2},
      {3, 0x3021, 3, "0E 30 21", 3},
      {3, 0x3021, 2, "81 AC", 2},
      {0, 0x3021, 2, "81 AC", 2},
      {1, 0x3021, 1, "", -1},
  };
  for (const auto& c : cases) {
    MethodSpec m = test::M(kKanjiJis, 0);
    m.handling = c.handling;
    Use(m);
    // The buffer is zeroed so that an unwritten result can only show as an empty string.
    uint8_t out[8] = {};
    int n = WriteKanjiSubstitute(c.code, out, c.room);
    EXPECT_EQ(n, c.n) << int(c.handling) << " " << c.room;
    // A negative count is clamped to 0 so that the string built here is empty.
    EXPECT_EQ(HexOf(std::string(reinterpret_cast<char*>(out), n > 0 ? n : 0)), c.want);
    // With no buffer only the length is computed, and it must equal what the write returns.
    EXPECT_EQ(WriteKanjiSubstitute(c.code, nullptr, c.room), c.n);  // counting only
  }
}

TEST_F(KanjiConvertTest, LogKeepsFirstOccurrenceAndStopsAt512) {
  ClearUnconvertedKanjiLog(kLogHostToWin);
  // The log site values in force at the first occurrence are copied into the entry; later
  // occurrences only raise the count.
  LogSite.record = 7;
  LogSite.inputPosition = 10;
  LogSite.outputPosition = 12;
  LogSite.item = 3;
  RecordUnconvertedKanji(kLogHostToWin, 0x7F7F);
  LogSite.record = 9;
  RecordUnconvertedKanji(kLogHostToWin, 0x7F7F);
  RecordUnconvertedKanji(kLogHostToWin, 0x7F7F);
  const UnconvertedKanjiLog& log = UnconvertedLogs[kLogHostToWin];
  ASSERT_EQ(log.entryCount, 1);
  EXPECT_EQ(log.entries[0].count, 3);
  EXPECT_EQ(log.entries[0].firstRecord, 7);
  EXPECT_EQ(log.entries[0].firstWinRecord, 7);
  EXPECT_EQ(log.entries[0].firstInputPosition, 10);
  EXPECT_EQ(log.entries[0].firstOutputPosition, 12);
  EXPECT_EQ(log.entries[0].firstItem, 3);
  // 0x7F7F holds one slot, so codes 1 to 511 fill the log to 512 and codes 512 to 600 are dropped.
  for (uint32_t code = 1; code <= 600; ++code) RecordUnconvertedKanji(kLogHostToWin, kSs3Mark | code);
  EXPECT_EQ(log.entryCount, 512);
  // Code 5 is already listed, so its count rises to 2; code 599 was dropped and stays out of the
  // log.
  RecordUnconvertedKanji(kLogHostToWin, kSs3Mark | 5);
  RecordUnconvertedKanji(kLogHostToWin, kSs3Mark | 599);  // never listed
  int found5 = 0;
  for (int i = 0; i < log.entryCount; ++i) {
    if (log.entries[i].code == (kSs3Mark | 5)) found5 = static_cast<int>(log.entries[i].count);
    EXPECT_NE(log.entries[i].code, kSs3Mark | 599);
  }
  EXPECT_EQ(found5, 2);
  // Each direction has its own log, so the other one stays empty.
  EXPECT_EQ(UnconvertedLogs[kLogWinToHost].entryCount, 0);
}

TEST_F(KanjiConvertTest, CodeToIndexAndBackOverTheAreas) {
  Use(test::M(kKanjiJis, 0x41));  // Unisys: three areas
  // In area 1 the index is (first-0xA1)*94+(second-0xA1), so 0xFE 0xFE gives 93*94+93 = 8835.
  EXPECT_EQ(CodeToIndex(0xA1, 0xA1, kAllAreas), 0);
  EXPECT_EQ(CodeToIndex(0xFE, 0xFE, kAllAreas), 94 * 94 - 1);
  // Area 2 starts after area 1 and carries the extension mark (flag byte 0).
  EXPECT_EQ(CodeToIndex(0x30, 0xA1, kAllAreas), 8836 | kExtensionMark);
  EXPECT_EQ(CodeToIndex(0x30, 0xA1, kAreaOneOnly), kNoIndex);
  EXPECT_EQ(CodeToIndex(0x30, 0xA1, kExtensionAreasOnly), kNoIndex);
  EXPECT_EQ(CodeToIndex(0xA1, 0x21, kAllAreas), (8836 + 79 * 94) | kExtensionMark);
  // Lead 0x20 lies in no area.
  EXPECT_EQ(CodeToIndex(0x20, 0x21, kAllAreas), kNoIndex);
  EXPECT_EQ(IndexToCode(0, false), 0xA1A1u);
  EXPECT_EQ(IndexToCode(8836, false), 0x30A1u);
  // With the flag set, an index beyond area 1 gives 0.
  EXPECT_EQ(IndexToCode(8836, true), 0u);
  EXPECT_EQ(IndexToCode(8836 + 79 * 94, false), 0xA121u);
  // An index past the last area gives 0.
  EXPECT_EQ(IndexToCode(8836 * 2 + 79 * 94, false), 0u);
}

}  // namespace
}  // namespace zq
