// The ASCII case fold and the keyword abbreviation rule of the command
// language, shared by options, command words, code keywords and map items.
#pragma once
#include <cstddef>
#include <cstdint>

namespace zq {

// 'a'-'z' become 'A'-'Z'; every other byte, CP932 bytes included, stays.
constexpr char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr uint8_t FoldAscii(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 'a' + 'A') : c; }

// The abbreviation rule. The first character of a keyword and every one that
// is not a lower-case letter, '-' or '_' must be typed; after each typed run
// the optional characters (lower-case letters, '-', '_') that follow may be
// left out, all or from any point on. ASCII case is ignored. Returns the
// number of input characters the keyword uses, 0 when the input does not
// match it. The input ends at its NUL at the latest.
size_t KeywordMatchLength(const char* input, const char* keyword);

}  // namespace zq
