/*
 * Applies the keyword abbreviation rule, one typed run of the keyword at a time.
 */
#include "command/keywords.h"

namespace zq {
namespace {

bool IsOptional(char c) { return (c >= 'a' && c <= 'z') || c == '-' || c == '_'; }

}  // namespace

size_t KeywordMatchLength(const char* input, const char* keyword) {
  size_t in = 0;
  size_t kw = 0;
  while (keyword[kw] != '\0') {
    size_t matched = 0;
    while (input[in] != '\0' && keyword[kw] != '\0' && FoldAscii(input[in]) == FoldAscii(keyword[kw])) {
      ++in;
      ++kw;
      ++matched;
    }
    // Each run must match at least one character. For example, "CLo" against "CLoad" matches three
    // characters, skips "ad" and returns 3.
    if (matched == 0) return 0;
    while (IsOptional(keyword[kw])) ++kw;
  }
  return in;
}

}  // namespace zq
