/*
 * Works out which display types a page run offers for its first output file, and the list name and
 * record length of each. ResultDisplayChoices reads the page's direction, Windows file type and
 * host kind, and builds each pair through a lambda. The lambda applies EffectiveDisplayType and
 * DisplayTypeName together, so an entry's type and list name always agree after the Shift-JIS
 * switch.
 */
#include "tools/result_display.h"

#include <cctype>
#include <cstdlib>

namespace zq {
namespace {

// Uses winSize only when it is one to five decimal digits with a value above zero. For example,
// "512" gives 512, while "2*$", "", "00000" or "123456" fall back to hostSize.
size_t WinRecordLength(const ConversionPage& page) {
  const std::string& text = page.winSize;
  bool number = !text.empty() && text.size() <= 5;
  for (char c : text) number = number && std::isdigit(static_cast<unsigned char>(c)) != 0;
  if (number) {
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > 0) return static_cast<size_t>(value);
  }
  return static_cast<size_t>(page.hostSize);
}

}  // namespace

// Switches on the effective type, so host characters under a Shift-JIS host kanji code get the
// Windows characters name; pcStyle changes only the two host dump names.
Msg DisplayTypeName(DisplayType type, bool pcStyle) {
  switch (EffectiveDisplayType(type)) {
    case DisplayType::kHostTextDump: return pcStyle ? Msg::DisplayHostTextDumpPc : Msg::DisplayHostTextDump;
    case DisplayType::kHostRandomDump: return pcStyle ? Msg::DisplayHostRandomDump : Msg::DisplayHostDump;
    case DisplayType::kHostCharacters: return Msg::DisplayHostCharacters;
    case DisplayType::kWinTextDump: return Msg::DisplayWinTextDump;
    case DisplayType::kWinRandomDump: return Msg::DisplayWinRandomDump;
    case DisplayType::kWinCharacters: break;
  }
  return Msg::DisplayWinCharacters;
}

std::vector<ResultDisplayChoice> ResultDisplayChoices(const ConversionPage& page) {
  const bool pc = IsPcStyleHost(page.hostType);
  auto choice = [pc](DisplayType type, size_t length) {
    return ResultDisplayChoice{EffectiveDisplayType(type), length, DisplayTypeName(type, pc)};
  };
  const size_t hostLength = static_cast<size_t>(page.hostSize);
  if (page.direction == kPageHostToWin) {
    switch (page.winType) {
      case kPageData:
        return {choice(DisplayType::kWinTextDump, 0), choice(DisplayType::kWinCharacters, 0)};
      case kPageRand:
        return {choice(DisplayType::kWinRandomDump, WinRecordLength(page)),
                choice(DisplayType::kWinCharacters, 0)};
      default:
        return {choice(DisplayType::kWinCharacters, 0), choice(DisplayType::kWinTextDump, 0)};
    }
  }
  // Non-PC-style hosts always get the fixed-length host dump; PC-style hosts get it only for a
  // random host kind.
  if (!pc || page.hostKind == kPageRand)
    return {choice(DisplayType::kHostRandomDump, hostLength), choice(DisplayType::kHostCharacters, 0)};
  return {choice(DisplayType::kHostTextDump, 0), choice(DisplayType::kHostCharacters, 0)};
}

}  // namespace zq
