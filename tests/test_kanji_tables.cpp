// Loading of "Hx.knj", KKT files and the IBM tables, with every refusal.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/test_kanji_setup.h"

namespace zq {
namespace {

using test::Bytes;
using test::MethodSpec;

// Each test starts with a fresh scratch directory that holds the delivered tables. Each Use call
// writes a new method into CurrentCodeTables and runs ApplyCodeTables, which loads the tables
// again. A test can therefore change a file on disk and then call Use to see how the loader
// reacts.
class KanjiTablesTest : public ::testing::Test, public test::KanjiFixture {
 protected:
  // A KKT file: header of `kanjiClass` and flag byte, areas of the Unisys
  // row, then the entries, then the end mark unless `endMark` is false.
  std::string Kkt(uint8_t kanjiClass, uint8_t flags, const std::vector<std::array<int, 3>>& entries,
                  bool endMark = true) {
    // The header is 128 zero bytes. "KKT" goes in bytes 0-2, the flag byte in byte 6, the class in
    // byte 7 and the twelve area bytes in bytes 8-19. Entries start at offset 128.
    std::string s(128, '\0');
    s.replace(0, 3, "KKT");
    s[6] = static_cast<char>(flags);
    s[7] = static_cast<char>(kanjiClass);
    const uint8_t areas[12] = {0xA1, 0xA1, 0xFE, 0xFE, 0x30, 0xA1, 0x7E, 0xFE, 0xA1, 0x21, 0xFE, 0x7E};
    for (int i = 0; i < 12; ++i) s[8 + i] = static_cast<char>(areas[i]);
    // Each entry is 8 bytes: the entry flags, a zero byte, the Windows index big-endian, the host
    // index big-endian, then two zero bytes. For example, index 8836 (0x2284) is written as 0x22
    // 0x84.
    for (const auto& e : entries) {  // {flags, windows index, host index}
      s += Bytes({e[0], 0, e[1] >> 8, e[1] & 0xFF, e[2] >> 8, e[2] & 0xFF, 0, 0});
    }
    // The 0xFF end mark follows the last entry. The "no end mark" refusal case leaves it out.
    if (endMark) s += '\xFF';
    return s;
  }

  // A JIS-style method whose shift bytes are 0x0E and 0x0F, the same bytes the HostToWin field
  // below places around its kanji pair. The KKT is switched on under the given file name.
  MethodSpec WithKkt(uint8_t kind, uint8_t flags, const std::string& name) {
    MethodSpec m = test::M(kind, flags, "\x0E", "\x0F");
    m.kkt = true;
    m.kktName = name;
    return m;
  }

  std::string LastMessage() { return test::U8(Errors.lastMessage); }
};

// The file's class is 0x20. Flags 0x41 (class 0x28) are accepted because only the high digit is
// compared, and the header's flag byte 0x80 becomes rangeFlags. The entry's Windows index
// expression works out to 8836.
TEST_F(KanjiTablesTest, KktClassMatchesOnTheHighDigit) {
  test::WriteFile(dir / "TAB.KKT", Kkt(0x20, 0x80, {{0x03, 0x7F * 0 + 8836, 8836}}));
  Use(WithKkt(kKanjiJis, 0x41, "TAB.KKT"));  // Unisys, class 0x28
  EXPECT_TRUE(KanjiTables.kktLoaded);
  EXPECT_EQ(Errors.lastHxErrorCode, 0) << LastMessage();
  EXPECT_EQ(KanjiTables.rangeFlags, 0x80);

  // Class 0x10 differs in the high digit, so the same file is refused with kHxKktMismatch and its
  // message.
  Use(WithKkt(kKanjiJis, 0x00, "TAB.KKT"));  // JIS, class 0x10
  EXPECT_FALSE(KanjiTables.kktLoaded);
  EXPECT_EQ(Errors.lastHxErrorCode, kHxKktMismatch);
  EXPECT_NE(LastMessage().find("KKTファイルが漢字体系と一致しません．"), std::string::npos);
  // The refused table's flag byte is not left in force.
  EXPECT_EQ(KanjiTables.rangeFlags, 0);
}

// The four entries cover each flag case. 0x03 fills both directions, 0x02 only host to Windows,
// 0x01 only Windows to host, and 0x23 neither, as the expectations below show.
TEST_F(KanjiTablesTest, KktEntriesByFlagAndConversionThroughThem) {
  // Windows index 8836 is JIS 0x7F21 (Shift-JIS 0xF040), host index 8836 the
  // first code of area 2 (0x30 0xA1).
  test::WriteFile(dir / "TAB.KKT", Kkt(0x28, 0x00, {{0x03, 8836, 8836},
                                                     {0x02, 8837, 8837},
                                                     {0x01, 8838, 8838},
                                                     {0x23, 8839, 8839}}));
  // Use pads kktFileName with blanks, so a name typed with trailing blanks finds the same file as
  // the bare name.
  Use(WithKkt(kKanjiJis, 0x41, "TAB.KKT   "));
  ASSERT_TRUE(KanjiTables.kktLoaded) << LastMessage();
  EXPECT_EQ(KanjiTables.kktHostToWin[8836], 8836);
  EXPECT_EQ(KanjiTables.kktWinToHost[8836], 8836);
  EXPECT_EQ(KanjiTables.kktHostToWin[8837], 8837);
  EXPECT_EQ(KanjiTables.kktWinToHost[8837], kNoEntry);
  EXPECT_EQ(KanjiTables.kktHostToWin[8838], kNoEntry);
  EXPECT_EQ(KanjiTables.kktWinToHost[8838], 8838);
  EXPECT_EQ(KanjiTables.kktHostToWin[8839], kNoEntry);
  EXPECT_EQ(KanjiTables.kktWinToHost[8839], kNoEntry);

  // With the table in force, host 0x30A1 converts to JIS 0x7F21, and Shift-JIS 0xF040 converts
  // back to host 0x30A1.
  EXPECT_EQ(HostKanjiToJis(0x30A1), 0x7F21);
  EXPECT_EQ(JisToHostKanji(0xF040), 0x30A1u);
  // In a whole field, the shift bytes around the pair are dropped, and the pair converts through
  // the table after the ANK "A".
  EXPECT_EQ(test::U8(test::HostToWin(Bytes({'A', 0x0E, 0x30, 0xA1, 0x0F}))), "A\xEE\x80\x80");
}

// The header is built by hand because this file needs class 0x80, flag 0x40 and area 3 left at
// zero, which Kkt cannot produce.
TEST_F(KanjiTablesTest, EucThreeByteCodesOnlyThroughAKkt) {
  // Flag 0x40: areas 2 and 3 are EUC three-byte codes.
  std::string kkt(128, '\0');
  kkt.replace(0, 3, "KKT");
  kkt[6] = 0x40;
  kkt[7] = static_cast<char>(0x80);
  const uint8_t areas[12] = {0xA1, 0xA1, 0xFE, 0xFE, 0xA1, 0xA1, 0xFE, 0xFE, 0, 0, 0, 0};
  for (int i = 0; i < 12; ++i) kkt[8 + i] = static_cast<char>(areas[i]);
  kkt += Bytes({0x03, 0, 8836 >> 8, 8836 & 0xFF, 8836 >> 8, 8836 & 0xFF, 0, 0, 0xFF});
  test::WriteFile(dir / "EUC.kkt", kkt);
  MethodSpec euc = WithKkt(kKanjiEuc, 0, "EUC.kkt");
  // An EUC field carries no shift bytes, so ki and ko are emptied.
  euc.ki.clear();
  euc.ko.clear();
  Use(euc);
  ASSERT_TRUE(KanjiTables.kktLoaded) << LastMessage();
  EXPECT_EQ(HostKanjiToJis(kSs3Mark | 0xA1A1), 0x7F21);
  EXPECT_EQ(HostKanjiToJis(kSs3Mark | 0xA1A2), kUnconverted);  // no entry
  EXPECT_EQ(JisToHostKanji(0xF040), kSs3Mark | 0xA1A1);
  EXPECT_EQ(test::HexOf(test::WinToHost("\xF0\x40")), "8F A1 A1");
  EXPECT_EQ(test::HexOf(test::HostToWin(Bytes({0x8F, 0xA1, 0xA1, 'x'}))), "F0 40 78");

  // Without the KKT, the same three-byte code has no conversion.
  Use(test::M(kKanjiEuc, 0));  // the same code without the table
  EXPECT_EQ(HostKanjiToJis(kSs3Mark | 0xA1A1), kUnconverted);
}

// Every case is expected to leave no KKT loaded, to set its error code and message, and to fall
// back to the built-in JIS row. A wrong extension or no extension is refused at open, even though
// the file exists.
TEST_F(KanjiTablesTest, KktRefusals) {
  struct Case {
    const char* name;
    std::string file;
    std::string field;
    int code;
    const char* message;
  } cases[] = {
      {"no end mark", Kkt(0x10, 0, {{0x03, 1, 1}}, false), "T.KKT", kHxBadContent, "KKTファイルにエラーがありました．"},
      {"short entry", Kkt(0x10, 0, {{0x03, 1, 1}}) + "\x03", "T.KKT", kHxBadContent, "KKTファイルにエラーがありました．"},
      {"byte 1 not 0", std::string(Kkt(0x10, 0, {})).insert(128, Bytes({3, 1, 0, 1, 0, 1, 0, 0})), "T.KKT",
       kHxBadContent, "KKTファイルにエラーがありました．"},
      {"windows index too big", Kkt(0x10, 0, {{0x03, 11280, 1}}), "T.KKT", kHxBadContent, "KKTファイルにエラーがありました．"},
      {"host index too big", Kkt(0x10, 0, {{0x03, 1, 26508}}), "T.KKT", kHxBadContent, "KKTファイルにエラーがありました．"},
      {"short header", std::string("KKT\0\0\0", 6), "T.KKT", kHxBadContent, "KKTファイルにエラーがありました．"},
      {"bad magic", "XKT" + Kkt(0x10, 0, {}).substr(3), "T.KKT", kHxBadContent, "KKTファイルにエラーがありました．"},
      {"other extension", Kkt(0x10, 0, {}), "T.TXT", kHxOtherOpen, "KKTファイルがオープンできません．"},
      {"no extension", Kkt(0x10, 0, {}), "T", kHxOtherOpen, "KKTファイルがオープンできません．"},
      {"missing file", "", "NONE.KKT", kHxOtherOpen, "KKTファイルがオープンできません．"},
  };
  for (const auto& c : cases) {
    // The file is written under all three names, so only the field decides which one is opened.
    // "missing file" writes nothing, so NONE.KKT never exists.
    if (!c.file.empty()) test::WriteFile(dir / "T.KKT", c.file);
    if (!c.file.empty()) test::WriteFile(dir / "T.TXT", c.file);
    if (!c.file.empty()) test::WriteFile(dir / "T", c.file);
    // Errors is cleared so that one case's code or message cannot satisfy the next case.
    Errors = ErrorState{};
    Use(WithKkt(kKanjiJis, 0, c.field));
    EXPECT_FALSE(KanjiTables.kktLoaded) << c.name;
    EXPECT_EQ(Errors.lastHxErrorCode, c.code) << c.name;
    EXPECT_NE(LastMessage().find(c.message), std::string::npos) << c.name << ": " << LastMessage();
    // The system table then gives the ranges: the built-in JIS row.
    EXPECT_EQ(KanjiTables.ranges.area[0][0], 0x21) << c.name;
  }
  // Index top bits are ignored.
  test::WriteFile(dir / "T.KKT", Kkt(0x10, 0, {{0x03, 0x8000 | 5, 0x8000 | 6}}));
  // The lower-case field opens T.KKT. The top bits of both indexes are dropped: 0x8005 loads as 5
  // and 0x8006 as 6.
  Use(WithKkt(kKanjiJis, 0, "t.kkt"));
  ASSERT_TRUE(KanjiTables.kktLoaded) << LastMessage();
  EXPECT_EQ(KanjiTables.kktHostToWin[6], 5);
}

// Each record of the table built here is 13 bytes: a class byte, four area bytes and eight zero
// bytes. Use picks the record whose class is 0x10, so area[0][0] comes from its first area byte. A
// faulty file leaves the built-in row, whose value is 0x21.
TEST_F(KanjiTablesTest, KanjiSystemTableVersionsAndFaults) {
  auto v1 = [](uint8_t cls, std::initializer_list<int> area1) {
    std::string r(1, static_cast<char>(cls));
    for (int b : area1) r += static_cast<char>(b);
    r += std::string(8, '\0');
    return r;
  };
  struct Case {
    const char* name;
    std::string file;
    int code;
    uint8_t lowLead;
  } cases[] = {
      {"version 1", "KNJ1" + v1(0x50, {1, 2, 3, 4}) + v1(0x10, {0x30, 0x21, 0x4F, 0x7E}), 0, 0x30},
      {"version 2", "KNJ2" + std::string(1, '\0') + v1(0x10, {0x31, 0x21, 0x4F, 0x7E}) + std::string(4, '\0'), 0, 0x31},
      {"no record for the class", "KNJ1" + v1(0x50, {1, 2, 3, 4}), kHxBadContent, 0x21},
      {"short record", "KNJ1" + v1(0x10, {0x30, 0x21, 0x4F, 0x7E}).substr(0, 7), kHxBadContent, 0x21},
      {"bad version", "KNJ3" + v1(0x10, {0x30, 0x21, 0x4F, 0x7E}), kHxBadContent, 0x21},
      {"bad magic", "KNX1" + v1(0x10, {0x30, 0x21, 0x4F, 0x7E}), kHxBadContent, 0x21},
      {"too short", "KN", kHxBadContent, 0x21},
  };
  for (const auto& c : cases) {
    test::WriteFile(dir / "Hx.knj", c.file);
    Errors = ErrorState{};
    Use(test::M(kKanjiJis, 0));
    EXPECT_EQ(Errors.lastHxErrorCode, c.code) << c.name;
    EXPECT_EQ(KanjiTables.ranges.area[0][0], c.lowLead) << c.name;
    // A refusal names both the fault and the file Hx.knj.
    if (c.code) {
      EXPECT_NE(LastMessage().find("漢字体系基準テーブルが異常です．"), std::string::npos) << LastMessage();
      EXPECT_NE(LastMessage().find("Hx.knj"), std::string::npos) << LastMessage();
    }
  }
  // Without Hx.knj, the open fails, and flags 0x40 fall back to the built-in row of their own
  // class, whose value is 0xA1.
  std::filesystem::remove(dir / "Hx.knj");
  Errors = ErrorState{};
  Use(test::M(kKanjiJis, 0x40));
  EXPECT_EQ(Errors.lastHxErrorCode, kHxOtherOpen);
  EXPECT_EQ(KanjiTables.ranges.area[0][0], 0xA1);  // built-in row of class 0x20
}

// A WINtoIBM.KCT of 100 bytes of 0xFF fails with kHxOtherRead, and nothing converts. Toward the
// host, even the substitute cannot be converted, so the result is 0x4040.
TEST_F(KanjiTablesTest, IbmTablesLoadOnceAndTheirAbsenceIsReported) {
  test::WriteFile(dir / "WINtoIBM.KCT", std::string(100, '\xFF'));
  Use(test::M(kKanjiIbm, 0x80));
  EXPECT_FALSE(KanjiTables.ibmLoaded);
  EXPECT_EQ(Errors.lastHxErrorCode, kHxOtherRead);
  EXPECT_EQ(HostKanjiToJis(0x4541), kUnconverted);  // no tables: unconverted
  EXPECT_EQ(JisToHostKanji(0x88EA), 0x4040u);       // "〓" fails too: the blank

  // With IBMtoWIN.KCT gone, the refusal becomes an open error.
  std::filesystem::remove(dir / "IBMtoWIN.KCT");
  Errors = ErrorState{};
  Use(test::M(kKanjiIbm, 0x80));
  EXPECT_EQ(Errors.lastHxErrorCode, kHxOtherOpen);

  // Once both delivered tables are restored, the next Use loads them, and 0x4541 converts to
  // 0x306C.
  test::WriteFile(dir / "IBMtoWIN.KCT", test::ReadFile(std::string(ZQ_BINARY_DIR) + "/IBMtoWIN.KCT"));
  test::WriteFile(dir / "WINtoIBM.KCT", test::ReadFile(std::string(ZQ_BINARY_DIR) + "/WINtoIBM.KCT"));
  Errors = ErrorState{};
  Use(test::M(kKanjiIbm, 0x80));
  EXPECT_TRUE(KanjiTables.ibmLoaded);
  EXPECT_EQ(Errors.lastHxErrorCode, 0) << LastMessage();
  EXPECT_EQ(HostKanjiToJis(0x4541), 0x306C);
}

}  // namespace
}  // namespace zq
