/*
 * Splits the text of an automation Command into words by the quoting rule alone, then converts
 * each word to CP932.
 */
#include "app/automation/command_words.h"

#include "command/arguments.h"

namespace zq {

std::vector<std::string> SplitWords(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;   // a word has begun (even an empty quoted one)
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (!quoted && (c == ' ' || c == '\t')) {
      if (inWord) {
        words.push_back(std::move(word));
        word.clear();
        inWord = false;
      }
      continue;
    }
    inWord = true;
    // A quote only flips quoting, but inWord is already set, so "" still yields one empty word;
    // a\"b gives a"b, a\\b gives a\b and a\x stays a\x.
    if (c == '"') {
      quoted = !quoted;
    } else if (c == '\\' && i + 1 < text.size() && text[i + 1] == '"') {
      word += '"';
      ++i;
    } else if (c == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
      word += '\\';
      ++i;
    } else {
      word += c;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

bool SplitCommandWordsUtf8(std::string_view utf8, std::vector<std::string>* words) {
  *words = SplitWords(utf8);
  // Splitting happens while the text is still UTF-8, and the result is whatever EdgeWordsToCp932
  // reports.
  return EdgeWordsToCp932(words);
}

}  // namespace zq
