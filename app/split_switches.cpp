/*
 * Consumes the split switches from the front of the word list into Process, one at a time from
 * words[1], and stops at the first word that is not one of them.
 */
#include "app/split_switches.h"

#include <cstring>
#include <string_view>

#include "command/frontend.h"
#include "command/messages.h"
#include "command/run_state.h"
#include "convert/split_conversion.h"

namespace zq {
namespace {

// A decimal number from 1 to `max` filling `text` exactly; -1 otherwise.
int ReadCount(std::string_view text, int max) {
  // At most five digits keeps the value below 100000, so it cannot overflow; leading zeros pass
  // ("007" is 7), while "0" falls below 1.
  if (text.empty() || text.size() > 5) return -1;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value >= 1 && value <= max ? value : -1;
}

int Refuse(Msg message) {
  AppMessageBox(1, MsgText(message), CurrentRun.runTitle, kMbOk | kMbIconWarning);
  return -1;
}

}  // namespace

int ReadSplitSwitches(std::vector<const char*>* words) {
  size_t at = 1;
  // Each accepted switch is erased, so the next word slides into position `at`, which never
  // advances.
  while (at < words->size() && (*words)[at] != nullptr) {
    const std::string_view word = (*words)[at];
    if (word.substr(0, 7) == "--jobs=") {
      int n = ReadCount(word.substr(7), kJobsMax);
      if (n < 0) return Refuse(Msg::SplitJobsBad);
      Process.jobs = n;
    } else if (word.substr(0, 7) == "--part=") {
      std::string_view value = word.substr(7);
      size_t slash = value.find('/');
      // Example: "3/10" gives k 3 and n 10; "5/3", "3/" or a value without a slash is refused.
      int k = slash == std::string_view::npos ? -1 : ReadCount(value.substr(0, slash), kPartsMax);
      int n = slash == std::string_view::npos ? -1 : ReadCount(value.substr(slash + 1), kPartsMax);
      if (k < 0 || n < 0 || k > n) return Refuse(Msg::SplitPartBad);
      Process.partIndex = k;
      Process.partCount = n;
    } else if (word.substr(0, 13) == "--join-parts=") {
      int n = ReadCount(word.substr(13), kPartsMax);
      if (n < 0) return Refuse(Msg::SplitJoinBad);
      Process.joinParts = n;
    } else if (word == "--jobs") {
      return Refuse(Msg::SplitJobsBad);
    } else if (word == "--part") {
      return Refuse(Msg::SplitPartBad);
    } else if (word == "--join-parts") {
      return Refuse(Msg::SplitJoinBad);
    } else {
      break;
    }
    words->erase(words->begin() + static_cast<long>(at));
  }
  // Converting one part and joining parts exclude each other; the check reads Process, so values
  // set before this call count too.
  if (Process.partCount > 0 && Process.joinParts > 0) return Refuse(Msg::SplitJoinBad);
  return 0;
}

}  // namespace zq
