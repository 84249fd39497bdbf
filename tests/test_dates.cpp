// Date items: the 28 masks, window and shift year rules, the four eras, the
// delimiter, missing and non-digit parts, and bounds on garbage.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "map/dates.h"

namespace zq {
namespace {

using Bytes = std::vector<uint8_t>;

// Copies the characters byte for byte with no terminator, so inputs made of blanks keep their full
// length.
Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// A failed lookup is reported together with the mask text, but -1 is still returned; the date
// functions treat it as an unknown mask.
int Mask(const char* text) {
  const int m = DateMaskIndex(text);
  EXPECT_GE(m, 0) << text;
  return m;
}

// The year, month and day arrays are not terminated, so each is copied at its fixed length. The
// result is an eight-character text such as "19991231", or eight blanks for a date that was not
// read.
std::string Normal(const NormalDate& d) { return std::string(d.year, 4) + std::string(d.month, 2) + std::string(d.day, 2); }

// The value is cast to uint8_t, so only 0 to 255 survive; these tests use 0 to 99.
YearRule Window(int v) { return YearRule{kYearWindow, static_cast<uint8_t>(v)}; }
YearRule Shift(int v) { return YearRule{kYearShift, static_cast<uint8_t>(v)}; }

// One Date item: read in `inMask` with `inRule`, write in `outMask`.
std::string Convert(const char* inMask, const char* outMask, std::string_view input, YearRule inRule = {},
                    YearRule outRule = {}, char delim = '/') {
  const int in = Mask(inMask), out = Mask(outMask);
  const Bytes bytes = Text(input);
  // The input is cut to the input mask's width, so the reader never sees more bytes than its mask
  // spans. Shorter input passes as it is, which is how the missing-part cases reach the reader.
  const size_t n = std::min(bytes.size(), static_cast<size_t>(DateMaskWidth(in)));
  const NormalDate d = ReadDate(in, inRule, std::span<const uint8_t>(bytes.data(), n), nullptr);
  // 16 bytes hold the widest mask, whose text is ten characters.
  uint8_t buf[16];
  const int w = WriteDate(d, out, outRule, delim, buf, nullptr);
  // Given enough room, the writer must fill exactly the output mask's width, even when parts are
  // blank.
  EXPECT_EQ(w, DateMaskWidth(out));
  return std::string(reinterpret_cast<char*>(buf), static_cast<size_t>(w));
}

TEST(Dates, MaskTable) {
  // A text's position in this table is its mask index. DateMaskIndex, DateMaskText and
  // DateMaskWidth must all follow this order, and each mask's width equals the length of its text.
  const char* texts[kDateMaskCount] = {
      "yyyy-mm-dd", "yy-mm-dd", "yyyymmdd", "yymmdd", "mm-dd-yyyy", "mm-dd-yy", "mmddyyyy",
      "mmddyy",     "dd-mm-yyyy", "dd-mm-yy", "ddmmyyyy", "ddmmyy",  "yyyy-mm",  "yy-mm",
      "yyyymm",     "yymm",       "mm-yyyy",  "mm-yy",    "mmyyyy",  "mmyy",     "yyyy",
      "yy",         "nyy-mm-dd",  "nyy-mm",   "nyy",      "gyymmdd", "gyymm",    "gyy"};
  for (int i = 0; i < kDateMaskCount; ++i) {
    EXPECT_EQ(DateMaskIndex(texts[i]), i) << texts[i];
    EXPECT_EQ(DateMaskText(i), texts[i]);
    EXPECT_EQ(DateMaskWidth(i), static_cast<int>(std::string_view(texts[i]).size()));
  }
  // Lookup ignores letter case. "-" is the only separator a mask text accepts, so "yyyy/mm/dd" is
  // unknown; the separator that is written comes from the delimiter argument.
  EXPECT_EQ(DateMaskIndex("YYYY-MM-DD"), 0);
  EXPECT_EQ(DateMaskIndex("NYY-mm"), 23);
  EXPECT_EQ(DateMaskIndex("yyyy-mm-d"), -1);
  EXPECT_EQ(DateMaskIndex("yyyy/mm/dd"), -1);
  EXPECT_EQ(DateMaskIndex(""), -1);
  // 28 is one past the last mask: out-of-range indices give width 0 and an empty text.
  EXPECT_EQ(DateMaskWidth(28), 0);
  EXPECT_EQ(DateMaskText(-1), "");
  // Delimiter codes 0, 1 and 2 select "/", "-" and ".".
  EXPECT_EQ(DateDelimChar(0), '/');
  EXPECT_EQ(DateDelimChar(1), '-');
  EXPECT_EQ(DateDelimChar(2), '.');
}

struct DateCase {
  const char* inMask;
  const char* outMask;
  const char* input;
  const char* want;
};

// Every case uses the default rules and "/" as the delimiter. Here a two-digit year below 30 lands
// in the 2000s and 30 or above in the 1900s. A year that is not digits keeps its characters
// right-aligned in the four-character year with leading blanks: "X9" becomes "  X9".
TEST(Dates, ConversionsWithDefaults) {
  const DateCase cases[] = {
      {"yymmdd", "yyyy-mm-dd", "991231", "1999/12/31"},
      {"yymmdd", "yyyy-mm-dd", "291231", "2029/12/31"},  // below the window 30
      {"yymmdd", "yyyy-mm-dd", "301231", "1930/12/31"},
      {"yyyymmdd", "nyy-mm-dd", "19890108", "H01/01/08"},
      {"yyyymmdd", "gyymmdd", "19890108", "4010108"},
      {"yyyymmdd", "yymmdd", "20291231", "291231"},
      {"yyyymmdd", "mm-dd-yyyy", "19991231", "12/31/1999"},
      {"yyyymmdd", "dd-mm-yy", "19991231", "31/12/99"},
      {"ddmmyyyy", "yyyymmdd", "31121999", "19991231"},
      {"mmddyy", "yyyymmdd", "123199", "19991231"},
      {"yyyy-mm-dd", "yyyymmdd", "1999/1/5", "19990105"},  // one-digit parts get a "0"
      {"yyyy-mm-dd", "yyyymmdd", "1999-12-31", "19991231"},
      {"yyyy-mm-dd", "yyyymmdd", "19991231", "19991231"},  // full parts need no separator
      {"yy-mm-dd", "yyyymmdd", "99.1.5", "19990105"},
      {"mm-dd-yy", "yyyymmdd", "1/5/99", "19990105"},
      // Masks without a day or month part stand for the first day or month.
      {"yyyy-mm", "yyyymmdd", "1999-12", "19991201"},
      {"yymm", "yyyy-mm-dd", "9912", "1999/12/01"},
      {"yyyy", "yyyymmdd", "1999", "19990101"},
      {"yy", "yyyy-mm-dd", "05", "2005/01/01"},
      {"nyy", "yyyymmdd", "S64", "19890101"},
      {"yyyymmdd", "yyyy-mm", "19991231", "1999/12"},
      {"yyyymmdd", "mmyy", "19991231", "1299"},
      {"yyyymmdd", "yyyy", "19991231", "1999"},
      // Parts missing from the input are blanks.
      {"yyyymmdd", "yyyy-mm-dd", "199912", "1999/12/  "},
      {"yyyy-mm-dd", "yyyy-mm-dd", "1999-12", "1999/12/  "},
      {"yyyy-mm-dd", "yyyy-mm-dd", "1999--31", "1999/  /31"},
      {"yyyymmdd", "yyyymmdd", "        ", "        "},
      // Parts that are not digits travel as they stand.
      {"yyyymmdd", "yyyy-mm-dd", "1999AB31", "1999/AB/31"},
      {"yymmdd", "yyyy-mm-dd", "X91231", "  X9/12/31"},
      {"yymmdd", "yymmdd", "X91231", "X91231"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Convert(c.inMask, c.outMask, c.input), c.want) << c.inMask << ":" << c.outMask << " on " << c.input;
  }
}

TEST(Dates, Delimiters) {
  // The delimiter replaces each "-" of the output mask, era masks included.
  EXPECT_EQ(Convert("yymmdd", "yyyy-mm-dd", "991231", {}, {}, DateDelimChar(1)), "1999-12-31");
  EXPECT_EQ(Convert("yymmdd", "yyyy-mm-dd", "991231", {}, {}, DateDelimChar(2)), "1999.12.31");
  EXPECT_EQ(Convert("yymmdd", "nyy-mm", "991231", {}, {}, DateDelimChar(1)), "H11-12");
  EXPECT_EQ(Convert("yymmdd", "yymmdd", "991231", {}, {}, DateDelimChar(1)), "991231");  // no "-" in the mask
}

// Window v on reading: a yy below v becomes 20yy, otherwise 19yy. So Window(0) sends 00 to 1900,
// and Window(99) sends only 99 to the 1900s. Shift v adds v to yy: 64+25 and 01+88 both give 89,
// written as 1989. On writing, the shift is taken from the full year and the result kept mod 100:
// 1989-88=1901 gives 01, and 0010-25=-15 gives 85.
TEST(Dates, YearRules) {
  struct Case { const char* inMask; const char* outMask; const char* input; YearRule in, out; const char* want; };
  const Case cases[] = {
      {"yymmdd", "yyyymmdd", "000101", Window(0), {}, "19000101"},
      {"yymmdd", "yyyymmdd", "980101", Window(99), {}, "20980101"},
      {"yymmdd", "yyyymmdd", "990101", Window(99), {}, "19990101"},
      {"yymmdd", "yyyymmdd", "490101", Window(50), {}, "20490101"},
      {"yymmdd", "yyyymmdd", "640107", Shift(25), {}, "19890107"},  // Showa 64
      {"yymmdd", "yyyymmdd", "010108", Shift(88), {}, "19890108"},  // Heisei 1
      {"yymmdd", "yyyymmdd", "990101", Shift(0), {}, "19990101"},
      {"yyyymmdd", "yymmdd", "19890108", {}, Shift(88), "010108"},
      {"yyyymmdd", "yymmdd", "19890108", {}, Shift(25), "640108"},
      {"yyyymmdd", "yymmdd", "19100101", {}, Shift(25), "850101"},  // (1910 - 25) mod 100
      {"yyyymmdd", "yymmdd", "00100101", {}, Shift(25), "850101"},  // never negative
      {"yyyymmdd", "yymmdd", "20291231", {}, Window(10), "291231"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Convert(c.inMask, c.outMask, c.input, c.in, c.out), c.want) << c.inMask << " on " << c.input;
  }
}

// Each era counts from 01 in its first year: 1868 is M01 and 1911 is M44. "n" masks write the era
// letter, and "g" masks write a digit from 1 to 4 in its place. Years outside the eras, 1867 and
// 2088, write the last three digits of the year.
TEST(Dates, Eras) {
  struct Case { const char* year; const char* n; const char* g; };
  const Case cases[] = {
      {"1867", "867", "867"},  // before Meiji: the year's digits as they stand
      {"1868", "M01", "101"}, {"1911", "M44", "144"}, {"1912", "T01", "201"}, {"1925", "T14", "214"},
      {"1926", "S01", "301"}, {"1988", "S63", "363"}, {"1989", "H01", "401"}, {"2087", "H99", "499"},
      {"2088", "088", "088"},
  };
  for (const auto& c : cases) {
    // Each year is given month 06 and day 15, which the full-date masks must carry through
    // unchanged.
    const std::string in = std::string(c.year) + "0615";
    EXPECT_EQ(Convert("yyyymmdd", "nyy", in), c.n) << c.year;
    EXPECT_EQ(Convert("yyyymmdd", "gyy", in), c.g) << c.year;
    EXPECT_EQ(Convert("yyyymmdd", "nyy-mm-dd", in), std::string(c.n) + "/06/15") << c.year;
    EXPECT_EQ(Convert("yyyymmdd", "gyymmdd", in), std::string(c.g) + "0615") << c.year;
  }
  // Reading eras: letters in either case; "g" masks also take the digit.
  const DateCase reads[] = {
      {"nyy-mm-dd", "yyyymmdd", "H01-01-08", "19890108"},
      {"nyy-mm-dd", "yyyymmdd", "h1.1.8", "19890108"},
      {"nyy-mm-dd", "yyyymmdd", "S64/01/07", "19890107"},
      {"nyy-mm-dd", "yyyymmdd", "m45/07/29", "19120729"},
      {"nyy-mm-dd", "yyyymmdd", "T15/12/24", "19261224"},
      {"gyymmdd", "yyyymmdd", "4010108", "19890108"},
      {"gyymmdd", "yyyymmdd", "H010108", "19890108"},
      {"gyymm", "yyyy-mm-dd", "36401", "1989/01/01"},
      {"gyy", "yyyy", "145", "1912"},
      {"nyy-mm", "yyyymmdd", "H11-12", "19991201"},
      // Unknown eras keep the characters read.
      {"nyy-mm-dd", "yyyymmdd", "X01-01-08", " X010108"},
      {"gyymmdd", "yyyymmdd", "5010108", " 5010108"},
      {"nyy", "yyyymmdd", "401", " 4010101"},  // "n" takes no digit
      {"gyymmdd", "gyymmdd", "X010108", "X010108"},  // and they write back unchanged
  };
  for (const auto& c : reads) {
    EXPECT_EQ(Convert(c.inMask, c.outMask, c.input), c.want) << c.inMask << " on " << c.input;
  }
}

// The read table is applied before digits are checked, and the write table after the text is
// formed. Both the digits and the delimiter therefore leave as host bytes.
TEST(Dates, TranslationOnBothSides) {
  // EBCDIC digits 0xF0-0xF9 and "/" 0x61: read through a host-to-Windows
  // table, write through the reverse one.
  uint8_t toWin[256], toHost[256];
  // Every byte starts mapped to itself, so only the ten digits and "/" are changed.
  for (int i = 0; i < 256; ++i) toWin[i] = toHost[i] = static_cast<uint8_t>(i);
  for (int d = 0; d < 10; ++d) {
    toWin[0xF0 + d] = static_cast<uint8_t>('0' + d);
    toHost['0' + d] = static_cast<uint8_t>(0xF0 + d);
  }
  toHost['/'] = 0x61;
  const uint8_t host[] = {0xF9, 0xF9, 0xF1, 0xF2, 0xF3, 0xF1};
  const NormalDate d = ReadDate(Mask("yymmdd"), YearRule{}, host, toWin);
  EXPECT_EQ(Normal(d), "19991231");
  uint8_t out[10];
  ASSERT_EQ(WriteDate(d, Mask("yyyy-mm-dd"), YearRule{}, '/', out, toHost), 10);
  const uint8_t want[] = {0xF1, 0xF9, 0xF9, 0xF9, 0x61, 0xF1, 0xF2, 0x61, 0xF3, 0xF1};
  EXPECT_EQ(std::vector<uint8_t>(out, out + 10), std::vector<uint8_t>(want, want + 10));
}

TEST(Dates, WriterStopsAtTheRoomLeft) {
  const NormalDate d = ReadDate(Mask("yyyymmdd"), YearRule{}, Text("19991231"), nullptr);
  uint8_t buf[12];
  std::fill(buf, buf + 12, 0xEE);
  // Four bytes of room hold only the year: the writer stops there and returns 4, and the guard
  // byte just past the room stays 0xEE.
  EXPECT_EQ(WriteDate(d, Mask("yyyy-mm-dd"), YearRule{}, '/', std::span<uint8_t>(buf, 4), nullptr), 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 4), "1999");
  EXPECT_EQ(buf[4], 0xEE);
  // Writing under an unknown mask index puts nothing into the buffer and returns 0.
  EXPECT_EQ(WriteDate(d, 99, YearRule{}, '/', buf, nullptr), 0);
  // Reading under an unknown mask index leaves every part blank.
  EXPECT_EQ(Normal(ReadDate(-1, YearRule{}, Text("19991231"), nullptr)), "        ");
}

TEST(Dates, GarbageStaysInBounds) {
  // The fixed seed makes all 5000 rounds repeatable.
  std::mt19937 rng(11);
  for (int round = 0; round < 5000; ++round) {
    uint8_t in[12];
    for (auto& b : in) {
      // About one byte in four is arbitrary, one in four is a separator or an era letter, and half
      // are digits.
      const int r = rng() % 4;  // mostly digits and separators, some anything
      b = static_cast<uint8_t>(r == 0 ? rng() : r == 1 ? "-/. HSMT"[rng() % 8] : '0' + rng() % 10);
    }
    const int inMask = static_cast<int>(rng() % kDateMaskCount), outMask = static_cast<int>(rng() % kDateMaskCount);
    // The rule's kind byte is 0 or 1, and its value is 0 to 99.
    const YearRule rule{static_cast<uint8_t>(rng() % 2), static_cast<uint8_t>(rng() % 100)};
    // Lengths run from 0 to 12: some spans are empty, and some are longer than the widest mask.
    const NormalDate d = ReadDate(inMask, rule, std::span<const uint8_t>(in, rng() % 13), nullptr);
    uint8_t out[16];
    std::fill(out, out + 16, 0xEE);
    // The room, 0 to 11 bytes, can be smaller than the output width. Every byte from the room to
    // the end of the buffer must keep its 0xEE guard.
    const size_t room = rng() % 12;
    const int w = WriteDate(d, outMask, rule, '-', std::span<uint8_t>(out, room), nullptr);
    EXPECT_LE(static_cast<size_t>(w), room);
    for (size_t i = room; i < 16; ++i) ASSERT_EQ(out[i], 0xEE);
    // A date made only of digits reads back through its own mask unchanged.
    const std::string n = Normal(d);
    // The round trip is checked only for an all-digit date written in full through "yyyymmdd", a
    // mask with no delimiter. Its first eight output bytes then hold the whole date, which is read
    // back under the same rule.
    if (n.find_first_not_of("0123456789") == std::string::npos && outMask == Mask("yyyymmdd") && room >= 8) {
      const NormalDate again = ReadDate(outMask, rule, std::span<const uint8_t>(out, 8), nullptr);
      EXPECT_EQ(Normal(again), n);
    }
  }
}

}  // namespace
}  // namespace zq

namespace zq {
namespace {

// The fast way of ReadDate (a whole field of digits without a table) against
// the stepwise reader: every mask and both year rules, fields of digits with
// every separator, short fields, and fields with a letter, a blank or an era
// character anywhere.
TEST(Dates, WholeDigitFieldsGiveWhatTheStepwiseReaderGives) {
  std::mt19937 rng(2087);
  const char odd[] = {'/', '-', '.', ' ', 'x', 'H', 'S', '4', '0', '9', ':', '\x82', '\xF9', '\xFA', '\xFF', ')'};
  for (int mask = 0; mask < kDateMaskCount; ++mask) {
    const std::string_view text = DateMaskText(mask);
    for (int round = 0; round < 400; ++round) {
      // The mask's own shape with digits, then perhaps a byte changed.
      std::string field;
      // Each "-" becomes one of four separators, and every other mask character, era positions
      // included, becomes a digit. An untouched field therefore has the mask's exact shape.
      for (char c : text) field += c == '-' ? "/-. "[rng() % 4] : static_cast<char>('0' + rng() % 10);
      // Every third round one byte is replaced from the odd set, which holds separators, letters,
      // digits and high bytes. Every seventh round cuts the field short, possibly to nothing, and
      // every eleventh appends a digit past the mask's width.
      if (round % 3 == 1) field[rng() % field.size()] = odd[rng() % std::size(odd)];
      if (round % 7 == 2) field.resize(rng() % field.size());
      if (round % 11 == 3) field += static_cast<char>('0' + rng() % 10);
      // Odd rounds use a shift rule and even rounds a window rule, each with a value from 0 to 99.
      const YearRule rule = round % 2 ? YearRule{kYearShift, static_cast<uint8_t>(rng() % 100)}
                                      : YearRule{kYearWindow, static_cast<uint8_t>(rng() % 100)};
      const std::span<const uint8_t> in(reinterpret_cast<const uint8_t*>(field.data()), field.size());
      // The whole eight-character dates are compared. The first mismatch stops the test and prints
      // the mask and the field.
      ASSERT_EQ(Normal(ReadDate(mask, rule, in, nullptr)), Normal(ReadDateStepwise(mask, rule, in, nullptr)))
          << text << " '" << field << "'";
    }
  }
  // An unknown mask is a blank date either way.
  const Bytes digits = Text("20230212");
  // An index below the table and one just past it both give eight blanks.
  EXPECT_EQ(Normal(ReadDate(-1, {}, digits, nullptr)), std::string(8, ' '));
  EXPECT_EQ(Normal(ReadDate(kDateMaskCount, {}, digits, nullptr)), std::string(8, ' '));
}

}  // namespace
}  // namespace zq
