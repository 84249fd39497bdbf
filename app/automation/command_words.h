// The command line of the automation method Command, split into the words
// that a program's own command line would have given.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace zq {

// Words are separated by runs of spaces and TABs outside double quotes; a
// double quote toggles quoting and is not copied; a backslash before a double
// quote makes it a literal quote; two backslashes give one; any other
// backslash is copied. A quoted empty text ("") is an empty word of its own,
// so that no word of the line is lost.
//
// The text is split as UTF-8, where a '\' or '"' byte is always that
// character; each word is then converted to CP932 (a CP932 trail byte may be
// 0x5C and must never be taken for a backslash) through EdgeWordsToCp932, so
// a character CP932 cannot hold travels as a stand-in. False after reporting
// when the stand-ins ran out.
bool SplitCommandWordsUtf8(std::string_view utf8, std::vector<std::string>* words);

// The same, leaving the words in UTF-8 (the splitting rule alone).
std::vector<std::string> SplitWords(std::string_view text);

}  // namespace zq
