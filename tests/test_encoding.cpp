// The CP932 edge: texts shown in UTF-8 and words taken in from the program's
// arguments, checked against glibc iconv and for the bytes iconv refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/encoding.h"
#include "tests/support.h"

namespace zq {
namespace {

TEST(EncodingTest, RoundTripsAgreeWithIconv) {
  // Kanji with a 0x5C trail byte, half-width katakana, ASCII with '\' and '~'
  // (CP932 keeps them as ASCII), a NEC row 13 and an IBM extension character.
  const char* texts[] = {"", "ABC xyz \\ ~", "表示", "ｺｰﾄﾞ変換表ﾌｧｲﾙ", "①Ⅱ㈱", "髙﨑", "処理を中止しました．"};
  for (const char* utf8 : texts) {
    std::string want;
    ASSERT_TRUE(test::Iconv("CP932", "UTF-8", utf8, &want)) << utf8;
    EXPECT_EQ(Utf8ToCp932(utf8), want) << utf8;
    EXPECT_EQ(Cp932ToUtf8(want), utf8) << utf8;
  }
}

TEST(EncodingTest, BytesIconvRefusesAreReplacedAndTheRestKept) {
  struct Case {
    std::string in;
    const char* want;
  };
  const Case toUtf8[] = {
      {"A\x81 B", "A\xEF\xBF\xBD B"},                 // a lead byte with a bad trail
      {"A\x81", "A\xEF\xBF\xBD"},                     // a lead byte cut off at the end
      {std::string("x\xFF", 2) + test::Sj("表"), "x\xEF\xBF\xBD表"},
  };
  for (const Case& c : toUtf8) EXPECT_EQ(Cp932ToUtf8(c.in), c.want) << test::HexOf(c.in);
  const Case toCp932[] = {
      {"A\xF0\x9F\x98\x80" "B", "A?B"},  // no CP932 form
      {"A\xC3" "B", "A?B"},               // not UTF-8
      {"A\xE3\x81", "A?"},                // cut off at the end
  };
  for (const Case& c : toCp932) EXPECT_EQ(Utf8ToCp932(c.in), c.want) << test::HexOf(c.in);
}

TEST(EncodingTest, StrictConversionFailsInsteadOfAStandIn) {
  for (const char* utf8 : {"", "ABC \\ ~", "ソース 表.txt", "ｺｰﾄﾞ①Ⅱ㈱"}) {
    std::string want, got = "old";
    ASSERT_TRUE(test::Iconv("CP932", "UTF-8", utf8, &want)) << utf8;
    ASSERT_TRUE(Utf8ToCp932Strict(utf8, &got)) << utf8;
    EXPECT_EQ(got, want) << utf8;
  }
  for (const std::string& in : {std::string("A\xF0\x9F\x98\x80" "B"), std::string("A\xC3" "B"),
                               std::string("A\xE3\x81"), std::string("\xED\xA0\x80"),
                               std::string("C:\xC2\xA5" "dir"),  // U+00A5 would come back as '\'
                               std::string("\xE3\x80\x9C")}) {   // U+301C would come back as U+FF5E
    std::string got = "untouched";
    EXPECT_FALSE(Utf8ToCp932Strict(in, &got)) << test::HexOf(in);
    EXPECT_EQ(got, "untouched");
  }
}

TEST(EncodingTest, EntryLimitsCountCp932Bytes) {
  // Full-width characters are two bytes, half-width katakana one.
  EXPECT_TRUE(FitsCp932Limit("表示ABｺｰﾄﾞ", 10));
  EXPECT_FALSE(FitsCp932Limit("表示ABｺｰﾄﾞ", 9));
  EXPECT_TRUE(FitsCp932Limit("", 0));
  EXPECT_FALSE(FitsCp932Limit("A\xF0\x9F\x98\x80", 64));  // no CP932 form
}

TEST(EncodingTest, ProgramWordsInUtf8OrCp932) {
  EXPECT_TRUE(IsValidUtf8("表示 ascii"));
  EXPECT_FALSE(IsValidUtf8(test::Sj("表示")));
  EXPECT_FALSE(IsValidUtf8("\xC0\x80"));  // over-long form
  // The tests run under a UTF-8 or C locale: UTF-8 words are converted,
  // CP932 words pass as they are.
  std::string word;
  ASSERT_TRUE(LocaleToCp932("表示", &word));
  EXPECT_EQ(word, test::Sj("表示"));
  ASSERT_TRUE(LocaleToCp932(test::Sj("表示"), &word));
  EXPECT_EQ(word, test::Sj("表示"));
  ASSERT_TRUE(LocaleToCp932("iList", &word));
  EXPECT_EQ(word, "iList");
}

// Names with characters CP932 cannot hold, or holds only as another
// character (U+00A5 would come back as '\\', U+301C as U+FF5E): each gets a
// stand-in of its own, never '?', and comes back as exactly its bytes.
TEST(EncodingTest, NamesCp932CannotHoldTravelAsStandIns) {
  const std::string chars[] = {"é", "ß", "\u2126" /* OHM SIGN */, "😀", "¥", "\u301C"};
  std::vector<std::string> standIns;
  for (const std::string& c : chars) {
    const std::string name = "a" + c + "\\b" + c;
    std::string cp;
    ASSERT_TRUE(WordToCp932(name, &cp)) << name;
    ASSERT_EQ(cp.size(), 7u) << test::HexOf(cp);
    EXPECT_EQ(cp.find('?'), std::string::npos) << name;
    EXPECT_TRUE(IsStandIn(cp.data() + 1)) << test::HexOf(cp);
    EXPECT_EQ(cp.substr(1, 2), cp.substr(5, 2)) << "the same character, the same stand-in";
    EXPECT_EQ(cp.substr(3, 2), "\\b") << "the separator stays";
    std::string back;
    EXPECT_FALSE(test::Iconv("UTF-8", "CP932", cp.substr(1, 2), &back)) << "a stand-in is no CP932 character";
    EXPECT_EQ(Cp932ToOs(cp), name);
    EXPECT_EQ(Cp932ToUtf8(cp), name);
    standIns.push_back(cp.substr(1, 2));
  }
  std::sort(standIns.begin(), standIns.end());
  EXPECT_EQ(std::unique(standIns.begin(), standIns.end()), standIns.end()) << "one stand-in each";
  // Characters CP932 holds keep their CP932 form, 0x5C trail bytes included.
  for (const char* held : {"日本語", "表ソ能", "Ω" /* GREEK CAPITAL OMEGA */, "\uE000"}) {
    std::string cp, want;
    ASSERT_TRUE(test::Iconv("CP932", "UTF-8", held, &want)) << held;
    ASSERT_TRUE(WordToCp932(held, &cp));
    EXPECT_EQ(cp, want) << held;
  }
  std::string cp;
  EXPECT_FALSE(WordToCp932("caf\xE9", &cp)) << "a word must be UTF-8";
}

TEST(EncodingTest, OsNamesKeepEveryByte) {
  // A byte that is not UTF-8 and a '\\' of a Linux name get stand-ins too, so
  // that no separator appears where the OS name had none.
  const std::string os = "/srv/caf\xE9/a\\b/表é";
  std::string cp;
  ASSERT_TRUE(OsNameToCp932(os, &cp));
  for (size_t i = 0; i < cp.size(); i += IsCp932Lead(static_cast<unsigned char>(cp[i])) ? 2 : 1)
    EXPECT_NE(cp[i], '\\') << test::HexOf(cp);
  EXPECT_EQ(Cp932ToOs(cp), os);
  EXPECT_EQ(Cp932ToUtf8(cp), "/srv/caf\xEF\xBF\xBD/a\\b/表é") << "shown with U+FFFD for the byte";
  // Program words: UTF-8, else CP932 when they are CP932, else OS bytes.
  ASSERT_TRUE(LocaleToCp932("/srv/caf\xE9", &cp));
  EXPECT_EQ(Cp932ToOs(cp), "/srv/caf\xE9");
  EXPECT_TRUE(IsStandIn(cp.data() + 8));
}

TEST(EncodingTest, StandInsRunOutWithARefusalNotAQuestionMark) {
  // In a fresh child process (the stand-ins are given out for good): 625 of
  // them, then a refusal; the ones given out still come back.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::vector<std::string> given;
        std::string cp;
        uint32_t c = 0x0100;  // Latin Extended-A onwards: few of them are in CP932
        size_t refusedAt = 0;
        for (; c < 0x2000 && refusedAt == 0; ++c) {
          std::string utf8;
          utf8 += static_cast<char>(0xC0 | (c >> 6));
          utf8 += static_cast<char>(0x80 | (c & 0x3F));
          if (!WordToCp932(utf8, &cp)) refusedAt = given.size();
          else if (cp.size() == 2 && IsStandIn(cp.data())) given.push_back(utf8);
        }
        bool ok = refusedAt == 625;
        for (const std::string& g : given) {
          ok = ok && WordToCp932(g, &cp) && Cp932ToOs(cp) == g;  // the given ones stay
        }
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace zq
