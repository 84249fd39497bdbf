// The display types a page offers after its run.
#include <gtest/gtest.h>

#include "tools/result_display.h"

namespace zq {
namespace {

using T = DisplayType;

// Each case builds a default page for a direction and host, then overrides the window type, host
// kind and window size. It checks the ordered display choices and their record lengths. Host size
// is fixed at 64, so a length of 64 comes from the host side. A window size of "120" gives 120,
// while "$" gives 64.
TEST(ResultDisplay, TypesPerPage) {
  struct Case {
    int direction;
    char host;
    int winType;
    int hostKind;
    const char* winSize;
    std::vector<std::pair<T, size_t>> want;
  } cases[] = {
      {kPageHostToWin, '1', kPageText, kPageText, "", {{T::kWinCharacters, 0}, {T::kWinTextDump, 0}}},
      {kPageHostToWin, '1', kPageData, kPageText, "", {{T::kWinTextDump, 0}, {T::kWinCharacters, 0}}},
      {kPageHostToWin, '1', kPageRand, kPageText, "120", {{T::kWinRandomDump, 120}, {T::kWinCharacters, 0}}},
      {kPageHostToWin, '2', kPageRand, kPageRand, "$", {{T::kWinRandomDump, 64}, {T::kWinCharacters, 0}}},
      {kPageWinToHost, '1', kPageText, kPageText, "", {{T::kHostRandomDump, 64}, {T::kHostCharacters, 0}}},
      {kPageWinToHost, '2', kPageData, kPageData, "", {{T::kHostTextDump, 0}, {T::kHostCharacters, 0}}},
      {kPageWinToHost, '3', kPageData, kPageRand, "", {{T::kHostRandomDump, 64}, {T::kHostCharacters, 0}}},
  };
  for (const Case& c : cases) {
    ConversionPage page = DefaultConversionPage(c.direction, c.host);
    page.winType = c.winType;
    page.hostKind = c.hostKind;
    page.hostSize = 64;
    page.winSize = c.winSize;
    const auto got = ResultDisplayChoices(page);
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      // Expected types pass through EffectiveDisplayType before the comparison, so the test
      // follows whatever mapping that function applies. The streamed direction, host and index
      // identify the failing row.
      EXPECT_EQ(got[i].type, EffectiveDisplayType(c.want[i].first)) << c.direction << c.host << i;
      EXPECT_EQ(got[i].recordLength, c.want[i].second) << c.direction << c.host << i;
    }
  }
}

// The second argument of DisplayTypeName changes the result for kHostRandomDump, where false and
// true give two different messages.
TEST(ResultDisplay, ListNames) {
  EXPECT_EQ(DisplayTypeName(T::kHostRandomDump, false), Msg::DisplayHostDump);
  EXPECT_EQ(DisplayTypeName(T::kHostRandomDump, true), Msg::DisplayHostRandomDump);
  EXPECT_EQ(DisplayTypeName(T::kHostTextDump, true), Msg::DisplayHostTextDumpPc);
  EXPECT_EQ(DisplayTypeName(T::kWinRandomDump, false), Msg::DisplayWinRandomDump);
  EXPECT_EQ(DisplayTypeName(T::kWinCharacters, true), Msg::DisplayWinCharacters);
}

}  // namespace
}  // namespace zq
