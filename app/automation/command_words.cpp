#include "app/automation/command_words.h"

#include "platform/encoding.h"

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

std::vector<std::string> SplitCommandWordsUtf8(std::string_view utf8) {
  std::vector<std::string> words = SplitWords(utf8);
  for (std::string& w : words) w = Utf8ToCp932(w);
  return words;
}

}  // namespace zq
