// The delimited line splitter of PutData and the preview (ReadDelimitedLine)
// and the plain-byte copy it runs on (CopyPlainBytes), against a byte-by-byte
// splitter written from the splitter's contract: random lines with quotes,
// CR, NUL, form feeds, 0x1A, kanji bytes and every delimiter, across the
// reader's buffer boundary, past the kept length and past the field limit.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "convert/line_services.h"
#include "map/data_commands.h"
#include "tests/support.h"

namespace zq {
namespace {

// ---- CopyPlainBytes -----------------------------------------------------------

size_t PlainLength(const uint8_t* src, size_t n, uint8_t delimiter, size_t room) {
  size_t i = 0;
  while (i < n && i < room && src[i] >= 0x20 && src[i] != '"' && src[i] != delimiter) ++i;
  return i;
}

TEST(DelimitedLines, CopyPlainBytesStopsAtTheFirstByteThatNeedsALook) {
  std::mt19937 rng(2126);
  const uint8_t specials[] = {'\n', '\r', 0x00, 0x0C, 0x1A, '\t', '"', ',', ' ', 0x1F};
  const uint8_t plains[] = {'a', '0', '-', '.', 0x20, 0x21, 0x7F, 0x80, 0x82, 0xA0, 0xFF, 0x2C ^ 0x80, 0x22 ^ 0x80};
  for (uint8_t delimiter : {uint8_t{','}, uint8_t{'\t'}, uint8_t{' '}}) {
    for (int round = 0; round < 3000; ++round) {
      std::vector<uint8_t> src(rng() % 40);
      for (uint8_t& b : src) b = plains[rng() % std::size(plains)];
      // Up to three bytes that may need a look, anywhere.
      for (int k = static_cast<int>(rng() % 4); k > 0 && !src.empty(); --k) {
        src[rng() % src.size()] = specials[rng() % std::size(specials)];
      }
      const size_t room = round % 5 == 0 ? rng() % 20 : 64;
      std::vector<uint8_t> dst(80, 0xEE);
      const size_t got = CopyPlainBytes(src.data(), src.size(), delimiter, dst.data(), room);
      const size_t want = PlainLength(src.data(), src.size(), delimiter, room);
      ASSERT_EQ(got, want) << "round " << round << " delimiter " << int{delimiter};
      for (size_t i = 0; i < got; ++i) ASSERT_EQ(dst[i], src[i]);
      // Nothing is written past the bytes or the room.
      for (size_t i = std::min(src.size(), room); i < dst.size(); ++i) ASSERT_EQ(dst[i], 0xEE) << i;
    }
  }
}

// ---- ReadDelimitedLine ----------------------------------------------------------

struct Line {
  std::vector<std::string> fields;
  long used = 0;
};

// The splitter's contract, byte by byte.
std::vector<Line> Reference(const std::string& data, uint8_t delimiter, bool stopAtEofMark, bool keepNul) {
  std::vector<Line> lines;
  size_t i = 0;
  while (i < data.size()) {
    Line line;
    std::string stored;
    std::vector<size_t> begins{0};
    bool quoted = false;
    bool atEof = false;
    const size_t start = i;
    for (; i < data.size(); ++i) {
      const uint8_t b = static_cast<uint8_t>(data[i]);
      if (b == '\n' || b == kFormFeed) {
        ++i;
        break;
      }
      if (b == kEofMark && stopAtEofMark) {
        ++i;
        atEof = true;
        break;
      }
      if (b == delimiter && !quoted) {
        begins.push_back(stored.size());
        continue;
      }
      if (b == '"') {
        quoted = !quoted;
        continue;
      }
      if (b == '\r' || (b == 0 && !keepNul)) continue;
      // Bytes of fields past the limit are dropped, and of the line past the kept length.
      if (begins.size() <= static_cast<size_t>(kMapFieldMax) && stored.size() < kMapRecordSize) stored += static_cast<char>(b);
    }
    line.used = static_cast<long>(i - start);
    if (atEof && line.used == 1) break;  // a 0x1A at the start of a line: no record
    if (begins.size() > static_cast<size_t>(kMapFieldMax)) begins.resize(kMapFieldMax);
    for (size_t f = 0; f < begins.size(); ++f) {
      const size_t end = f + 1 < begins.size() ? begins[f + 1] : stored.size();
      line.fields.push_back(stored.substr(begins[f], end - begins[f]));
    }
    lines.push_back(line);
    if (atEof) break;
  }
  return lines;
}

InputRecord gInput;

std::vector<Line> Split(const std::string& data, uint8_t delimiter, bool stopAtEofMark, bool keepNul) {
  test::TempDir dir;
  test::WriteFile(dir / "in.csv", data);
  FileReader file;
  EXPECT_EQ(file.Open(dir / "in.csv"), 0);
  LineReader& reader = WinLineReader;
  ResetLineReader(reader, &file, stopAtEofMark, keepNul, 0);
  std::vector<Line> lines;
  for (;;) {
    const long got = ReadDelimitedLine(reader, delimiter, gInput);
    EXPECT_GE(got, 0);
    if (got <= 0) break;
    Line line;
    line.used = got;
    EXPECT_EQ(static_cast<size_t>(got), reader.lastConsumed);
    for (int f = 0; f < gInput.fieldCount; ++f) {
      line.fields.emplace_back(reinterpret_cast<const char*>(gInput.bytes) + gInput.fieldBegin[f], gInput.fieldLength[f]);
    }
    EXPECT_EQ(gInput.field, 0);
    lines.push_back(line);
  }
  return lines;
}

void ExpectSame(const std::vector<Line>& got, const std::vector<Line>& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) {
    ASSERT_EQ(got[i].used, want[i].used) << what << " line " << i;
    ASSERT_EQ(got[i].fields, want[i].fields) << what << " line " << i;
  }
}

TEST(DelimitedLines, SplitterFollowsItsContract) {
  std::mt19937 rng(1957);
  const std::string alphabet = "abcXYZ0123456789 -.+";
  const char odd[] = {'"', '\r', '\0', '\t', ',', ' ', static_cast<char>(kFormFeed), static_cast<char>(kEofMark),
                      static_cast<char>(0x82), static_cast<char>(0xA0), static_cast<char>(0x81), '\x40'};
  for (uint8_t delimiter : {uint8_t{','}, uint8_t{'\t'}, uint8_t{' '}}) {
    // Past the 256 KiB buffer of the reader, so lines run across refills.
    std::string data;
    while (data.size() < 300 * 1024) {
      const size_t length = rng() % 8 == 0 ? rng() % 400 : rng() % 100;
      for (size_t k = 0; k < length; ++k) {
        const unsigned pick = rng() % 100;
        data += pick < 10 ? static_cast<char>(delimiter) : pick < 14 ? odd[rng() % std::size(odd)] : alphabet[rng() % alphabet.size()];
      }
      data += rng() % 3 == 0 ? "\r\n" : "\n";
    }
    for (bool keepNul : {false, true}) {
      // Without the 0x1A stop (with it the data would end at the first one).
      ExpectSame(Split(data, delimiter, false, keepNul), Reference(data, delimiter, false, keepNul),
                 "delimiter " + std::to_string(delimiter) + (keepNul ? " keeping NUL" : ""));
    }
    // With it: lines up to the first 0x1A, and one at the start of a line.
    const std::string stop = "a,b\n\"c,d\"\x1A" "e\nf\n";
    ExpectSame(Split(stop, ',', true, false), Reference(stop, ',', true, false), "0x1A in a line");
    const std::string first = "a,b\r\n\x1A" "c,d\n";
    ExpectSame(Split(first, ',', true, false), Reference(first, ',', true, false), "0x1A at a line start");
  }
  // A line past the kept length, and one past the field limit.
  std::string longLine;
  for (int k = 0; k < 5000; ++k) longLine += "field" + std::to_string(k) + ",";
  longLine += "\nnext,line\n";
  ExpectSame(Split(longLine, ',', false, false), Reference(longLine, ',', false, false), "long line");
  std::string wide(40000, 'x');
  wide[20] = ',';
  wide += "\"q,\"\nz\n";
  ExpectSame(Split(wide, ',', false, false), Reference(wide, ',', false, false), "wide line");
}

}  // namespace
}  // namespace zq
