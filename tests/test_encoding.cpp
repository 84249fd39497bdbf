// The CP932 edge: texts shown in UTF-8 and words taken in from the program's
// arguments, checked against glibc iconv and for the bytes iconv refuses.
#include <gtest/gtest.h>

#include <string>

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
                               std::string("A\xE3\x81"), std::string("\xED\xA0\x80")}) {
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
  EXPECT_EQ(LocaleToCp932("表示"), test::Sj("表示"));
  EXPECT_EQ(LocaleToCp932(test::Sj("表示")), test::Sj("表示"));
  EXPECT_EQ(LocaleToCp932("iList"), "iList");
}

}  // namespace
}  // namespace zq
