// The line readers, blank trimming, NUL removal and TAB compression.
#include <gtest/gtest.h>

#include <string>

#include "convert/line_services.h"
#include "tests/support.h"

namespace zq {
namespace {

using test::Sj;

// Reader owns the file and the scratch directory. It points the global WinLineReader at that file
// with the end-mark, keep-NUL and TAB-width settings. Reader must stay alive while ReadWinLine is
// called, as in the tests that hold it in a local.
struct Reader {
  test::TempDir dir;
  FileReader file;
  explicit Reader(const std::string& content, bool eofMark = false, bool keepNul = false, int tab = 0) {
    test::WriteFile(dir / "in.txt", content);
    EXPECT_EQ(file.Open(dir / "in.txt"), 0);
    ResetLineReader(WinLineReader, &file, eofMark, keepNul, tab);
  }
  // Every result until the end, lines as text and -2 as "<end>".
  std::vector<std::string> All() {
    std::vector<std::string> lines;
    // The guard caps the loop at 100 reads, so a reader that never reports the end fails the
    // comparison instead of hanging.
    for (int guard = 0; guard < 100; ++guard) {
      int n = ReadWinLine();
      if (n < 0) {
        lines.push_back(n == -2 ? "<end>" : "<error>");
        break;
      }
      lines.emplace_back(reinterpret_cast<char*>(WinLineReader.line), n);
    }
    return lines;
  }
};

TEST(LineReader, LinesEndsAndMarks) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Reader("a\r\nbc\n\nlast").All(), (V{"a", "bc", "", "last", "<end>"}));
  EXPECT_EQ(Reader("").All(), (V{"<end>"}));
  EXPECT_EQ(Reader("a\n").All(), (V{"a", "<end>"}));
  // With the end mark on, 0x1A ends the input and everything after it is ignored. With the mark
  // off, 0x1A is an ordinary byte.
  EXPECT_EQ(Reader("AB\x1A" "CD\nEF\n", true).All(), (V{"AB", "<end>"}));
  EXPECT_EQ(Reader("AB\x1A" "CD\n", false).All(), (V{"AB\x1A" "CD", "<end>"}));
  // NUL bytes are removed from the line unless keepNul is set.
  EXPECT_EQ(Reader(std::string("a\0b\n", 4), false, false).All(), (V{"ab", "<end>"}));
  EXPECT_EQ(Reader(std::string("a\0b\n", 4), false, true).All(), (V{std::string("a\0b", 3), "<end>"}));
  // With width 4, a TAB fills to the next multiple of 4. "a" stands in column 0, so the TAB
  // becomes 3 blanks. Width 0 leaves TABs as they are.
  EXPECT_EQ(Reader("a\tb\n\tc\n", false, false, 4).All(), (V{"a   b", "    c", "<end>"}));
  EXPECT_EQ(Reader("a\tb\n").All(), (V{"a\tb", "<end>"}));
}

// The 40000-byte line is cut at 32768 bytes. lastConsumed counts the whole line plus its LF
// (40001), so the next read starts at "next".
TEST(LineReader, LongLinesAreCutAndConsumed) {
  std::string longLine(40000, 'x');
  Reader r(longLine + "\nnext\n");
  EXPECT_EQ(ReadWinLine(), 32768);
  EXPECT_EQ(WinLineReader.lastConsumed, 40001u);
  EXPECT_EQ(ReadWinLine(), 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(WinLineReader.line), 4), "next");
  EXPECT_EQ(ReadWinLine(), -2);
  // A TAB whose blanks would pass the limit is dropped.
  Reader t(std::string(32765, 'y') + "\tz\n", false, false, 8);
  EXPECT_EQ(ReadWinLine(), 32766);
  EXPECT_EQ(WinLineReader.line[32765], 'z');
}

TEST(LineReader, AgreesWithASplitAtLf) {
  // Random texts of ordinary bytes, control bytes that are not special, and
  // every special byte at every offset of a word: the lines must be the
  // LF-separated pieces without CR and NUL.
  const uint8_t alphabet[] = {'a', 'b', 0x05, 0x1F, 0x20, 0x7F, 0xFF, '\t', '\r', '\n', 0, 0x1A};
  // A fixed seed for this linear congruential step makes every run produce the same 200 texts.
  // pick is in 0..39: values below 12 take a byte from the alphabet, the rest take a letter.
  uint32_t seed = 2024;
  for (int round = 0; round < 200; ++round) {
    std::string text;
    const size_t length = round % 70;
    for (size_t i = 0; i < length; ++i) {
      seed = seed * 1103515245 + 12345;
      const size_t pick = (seed >> 16) % 40;
      text += static_cast<char>(pick < sizeof alphabet ? alphabet[pick] : 'a' + pick % 26);
    }
    std::vector<std::string> want;
    std::string line;
    for (char c : text) {
      if (c == '\n') {
        want.push_back(line);
        line.clear();
      } else if (c != '\r' && c != '\0') {
        line += c;
      }
    }
    // A trailing piece without LF is a line too. An empty text yields only "<end>".
    if (!text.empty() && text.back() != '\n') want.push_back(line);
    want.push_back("<end>");
    EXPECT_EQ(Reader(text).All(), want) << test::HexOf(text);
  }
}

// The result is a byte length. A full-width blank (Shift-JIS) or an A1 A1 pair (EUC) is trimmed
// like a blank, but a trail byte that equals a blank, a lone lead byte, or an SS2 or SS3 character
// is kept whole.
TEST(TextLineServices, TrimTrailingBlanks) {
  struct Case { std::string text; int code; size_t want; } cases[] = {
      {Sj("AB　"), kTrimShiftJis, 2},
      {Sj("AB＠"), kTrimShiftJis, 4},
      {std::string("AB \t\r\n\0", 7), kTrimShiftJis, 2},
      {"   ", kTrimShiftJis, 0},
      {"\x81", kTrimShiftJis, 1},
      {"\x88\x40 ", kTrimShiftJis, 2},  // 0x40 is a trail byte, not a blank
      {"A\xA1\xA1\xA1\xA1 ", kTrimEuc, 1},
      {"A\x8E\x20 ", kTrimEuc, 3},      // SS2 and its byte are one character
      {"A\x8F\xA1\xA1", kTrimEuc, 4},
      {"A\xB0\xA1", kTrimEuc, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TrimTrailingBlanks(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size(), c.code), c.want)
        << test::U8(c.text);
  }
}

// The NULs that were removed reappear at the end, so the length stays the same, and the count of
// removed bytes is returned. An all-NUL or empty text is left as it is.
TEST(TextLineServices, RemoveNulBytes) {
  struct Case { std::string text, want; size_t removed; } cases[] = {
      {std::string("a\0b\0\0c", 6), std::string("abc\0\0\0", 6), 3},
      {"abc", "abc", 0},
      {std::string("\0abc", 4), std::string("abc\0", 4), 1},
      {std::string("abc\0", 4), std::string("abc\0", 4), 1},
      {std::string("\0\0", 2), std::string("\0\0", 2), 2},
      {"", "", 0},
  };
  for (Case& c : cases) {
    std::string s = c.text;
    EXPECT_EQ(RemoveNulBytes(reinterpret_cast<uint8_t*>(s.data()), s.size()), c.removed) << test::HexOf(c.text);
    EXPECT_EQ(s, c.want) << test::HexOf(c.text);
  }
}

// Blanks turn into a TAB only when they run up to a tab stop and number more than one, as in "ABC
// D", which has five blanks to column 8. After a single or double quote, nothing is compressed.
TEST(TextLineServices, CompressTabs) {
  struct Case { std::string text; int width; std::string want; } cases[] = {
      {"ABC     D", 8, "ABC\tD"},
      {"ABC    D", 8, "ABC    D"},
      {"ABCDEFG D", 8, "ABCDEFG D"},               // one blank stays
      {"A'      B       C", 8, "A'      B       C"},  // a quote stops everything
      {"AB      C\"      D       ", 8, "AB\tC\"      D       "},
      {"                ", 8, "\t\t"},
      {"A  ", 8, "A  "},                           // no whole block
      {"A  B  ", 2, "A  B\t"},
  };
  for (const auto& c : cases) {
    std::string s = c.text;
    size_t n = CompressTabs(reinterpret_cast<uint8_t*>(s.data()), s.size(), c.width);
    EXPECT_EQ(s.substr(0, n), c.want) << "[" << c.text << "]";
  }
}

}  // namespace
}  // namespace zq
