// Splitting the command line of the automation method Command into words.
#include <gtest/gtest.h>

#include "app/automation/command_words.h"
#include "tests/support.h"

namespace zq {
namespace {

using Words = std::vector<std::string>;

struct Case {
  const char* line;
  Words words;
};

TEST(CommandWords, SplitsLikeAProgramCommandLine) {
  const Case cases[] = {
      {"", {}},
      {"   \t  ", {}},
      {"iList A:", {"iList", "A:"}},
      {"  iList\t\tA:  ", {"iList", "A:"}},
      {"GetText \"A:my file.dat\" out.txt", {"GetText", "A:my file.dat", "out.txt"}},
      {"a\"b c\"d e", {"ab cd", "e"}},
      {"say \\\"hi\\\"", {"say", "\"hi\""}},
      {"\"quoted \\\" inside\"", {"quoted \" inside"}},
      {"a\\\\b", {"a\\b"}},
      {"C:\\dir\\file", {"C:\\dir\\file"}},
      {"\\\\\"x y\"", {"\\x y"}},
      {"a\\", {"a\\"}},
      // An empty quoted word is a word of its own, and nothing after it is lost.
      {"a \"\" b", {"a", "", "b"}},
      {"\"\"", {""}},
      {"a \"\"", {"a", ""}},
      {"a\"\"b", {"ab"}},
      // An unclosed quote runs to the end of the line.
      {"a \"b c", {"a", "b c"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitWords(c.line), c.words) << c.line;
}

TEST(CommandWords, WordsComeOutInCp932WithTrailBytesIntact) {
  // "ソ" is 0x83 0x5C in CP932: its trail byte is a backslash byte and must
  // not be treated as one; "表" (0x95 0x5C) likewise before a quote.
  Words words;
  ASSERT_TRUE(SplitCommandWordsUtf8("ソ\"表 示\" 全角　空白", &words));
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0], test::Sj("ソ表 示"));
  EXPECT_EQ(words[1], test::Sj("全角　空白"));  // the full-width space separates nothing
}

}  // namespace
}  // namespace zq
