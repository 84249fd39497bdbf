#include "map/dates.h"

#include <array>
#include <bit>
#include <cstring>

#include "map/digit_bytes.h"

namespace zq {
namespace {

// Part kinds of a mask: 'Y' four-digit year, 'y' two-digit year, 'n' era
// letter + year in era, 'g' era digit + year in era, 'm' month, 'd' day.
struct DatePart {
  char kind = 0;
  uint8_t width = 0;
  uint8_t at = 0;  // where the part stands in a field of the full width
};

struct DateMaskRow {
  std::string_view text;
  uint8_t width = 0;
  bool dashed = false;  // parts separated by the delimiter; a non-digit ends a part
  bool eraFree = true;  // no era part: the fast way of ReadDate may read it
  uint16_t digitAt = 0;  // bit i: character i of the mask is a digit of a part
  // With 8 characters or more: 0x80 in byte j where character j of the first
  // eight, and of the last eight, is no digit (little-endian words).
  uint64_t otherFirst = 0;
  uint64_t otherLast = 0;
  uint8_t parts = 0;
  DatePart part[3];
};

constexpr std::string_view kMaskTexts[kDateMaskCount] = {
    "yyyy-mm-dd", "yy-mm-dd", "yyyymmdd", "yymmdd", "mm-dd-yyyy", "mm-dd-yy", "mmddyyyy",
    "mmddyy",     "dd-mm-yyyy", "dd-mm-yy", "ddmmyyyy", "ddmmyy",  "yyyy-mm",  "yy-mm",
    "yyyymm",     "yymm",       "mm-yyyy",  "mm-yy",    "mmyyyy",  "mmyy",     "yyyy",
    "yy",         "nyy-mm-dd",  "nyy-mm",   "nyy",      "gyymmdd", "gyymm",    "gyy"};

constexpr DateMaskRow MakeRow(std::string_view text) {
  DateMaskRow row;
  row.text = text;
  row.width = static_cast<uint8_t>(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '-') {
      row.dashed = true;
      ++i;
      continue;
    }
    size_t run = 1;
    if (c == 'n' || c == 'g') {
      run = 3;  // the era character and "yy"
      row.eraFree = false;
    } else {
      while (i + run < text.size() && text[i + run] == c) ++run;
    }
    row.part[row.parts++] = DatePart{c == 'y' && run == 4 ? 'Y' : c, static_cast<uint8_t>(run), static_cast<uint8_t>(i)};
    for (size_t k = 0; k < run; ++k) row.digitAt = static_cast<uint16_t>(row.digitAt | 1u << (i + k));
    i += run;
  }
  for (size_t j = 0; j < 8 && row.width >= 8; ++j) {
    if (!((row.digitAt >> j) & 1)) row.otherFirst |= 0x80ULL << (8 * j);
    if (!((row.digitAt >> (row.width - 8 + j)) & 1)) row.otherLast |= 0x80ULL << (8 * j);
  }
  return row;
}

constexpr std::array<DateMaskRow, kDateMaskCount> BuildRows() {
  std::array<DateMaskRow, kDateMaskCount> rows{};
  for (int i = 0; i < kDateMaskCount; ++i) rows[i] = MakeRow(kMaskTexts[i]);
  return rows;
}

constexpr std::array<DateMaskRow, kDateMaskCount> kMasks = BuildRows();
static_assert(kMasks[22].parts == 3 && kMasks[22].part[0].kind == 'n' && kMasks[22].dashed);
static_assert(kMasks[25].parts == 3 && kMasks[25].part[2].kind == 'd' && !kMasks[25].dashed);

// The four eras: letter, digit, the year before the first year of the era,
// and the last Gregorian year written in it.
struct Era {
  char letter;
  char digit;
  int base;
  int last;
};
constexpr Era kEras[4] = {
    {'M', '1', 1867, 1911}, {'T', '2', 1911, 1925}, {'S', '3', 1925, 1988}, {'H', '4', 1988, 2087}};
constexpr int kFirstEraYear = 1868;

inline bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

bool AllDigits(const uint8_t* p, int n) {
  for (int i = 0; i < n; ++i) {
    if (!IsDigit(p[i])) return false;
  }
  return n > 0;
}

int Number(const uint8_t* p, int n) {
  int v = 0;
  for (int i = 0; i < n; ++i) v = v * 10 + (p[i] - '0');
  return v;
}

// Right-aligns `n` raw characters in `dest` of `width`, blanks in front;
// keeps the last `width` characters of a longer part.
void PutRaw(char* dest, int width, const uint8_t* p, int n) {
  std::memset(dest, ' ', static_cast<size_t>(width));
  const int take = n < width ? n : width;
  std::memcpy(dest + width - take, p + n - take, static_cast<size_t>(take));
}

void PutNumber(char* dest, int width, int value) {
  for (int i = width - 1; i >= 0; --i, value /= 10) dest[i] = static_cast<char>('0' + value % 10);
}

int EraOf(char c, bool digitAllowed) {
  for (int e = 0; e < 4; ++e) {
    if ((c & ~0x20) == kEras[e].letter || (digitAllowed && c == kEras[e].digit)) return e;
  }
  return -1;
}

void AssignYear(NormalDate& date, char kind, YearRule rule, const uint8_t* p, int n) {
  if (n == 0) {
    std::memset(date.year, ' ', 4);
    return;
  }
  if (kind == 'Y') {
    if (AllDigits(p, n)) {
      PutNumber(date.year, 4, Number(p, n));
    } else {
      PutRaw(date.year, 4, p, n);
    }
    return;
  }
  if (kind == 'y') {
    if (!AllDigits(p, n)) {
      PutRaw(date.year, 4, p, n);
      return;
    }
    const int yy = Number(p, n);
    const int year = rule.mode == kYearShift ? 1900 + yy + rule.value
                     : yy < rule.value       ? 2000 + yy
                                             : 1900 + yy;
    PutNumber(date.year, 4, year);
    return;
  }
  // An era year: the era character, then the year within the era.
  const int era = EraOf(static_cast<char>(p[0]), kind == 'g');
  if (era >= 0 && AllDigits(p + 1, n - 1)) {
    PutNumber(date.year, 4, kEras[era].base + Number(p + 1, n - 1));
  } else {
    PutRaw(date.year, 4, p, n);  // an unknown era keeps the characters read
  }
}

void AssignMonthDay(char* dest, const uint8_t* p, int n) {
  if (n == 1 && IsDigit(p[0])) {
    dest[0] = '0';
    dest[1] = static_cast<char>(p[0]);
  } else {
    PutRaw(dest, 2, p, n);  // two digits, characters as read, or blanks when missing
  }
}

bool YearDigits(const NormalDate& date, int* year) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(date.year);
  if (!AllDigits(p, 4)) return false;
  *year = Number(p, 4);
  return true;
}

}  // namespace

std::string_view DateMaskText(int mask) {
  return mask >= 0 && mask < kDateMaskCount ? kMasks[mask].text : std::string_view();
}

int DateMaskIndex(std::string_view text) {
  for (int i = 0; i < kDateMaskCount; ++i) {
    const std::string_view m = kMasks[i].text;
    if (m.size() != text.size()) continue;
    bool same = true;
    for (size_t k = 0; k < m.size() && same; ++k) {
      char c = text[k];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      same = c == m[k];
    }
    if (same) return i;
  }
  return -1;
}

int DateMaskWidth(int mask) { return mask >= 0 && mask < kDateMaskCount ? kMasks[mask].width : 0; }

namespace {

// The fast way of ReadDate: a field of the full width without an era whose
// parts are all digits, each at its place in the mask, with a non-digit
// between the parts of a dashed mask. The stepwise reading of such a field
// takes every part whole (the separator is the one byte it skips), so the
// parts are copied as they stand; a two-digit year goes through the rule.
bool ReadWholeDate(const DateMaskRow& row, YearRule rule, const uint8_t* buf, int n, NormalDate& date) {
  if (!row.eraFree || n != row.width) return false;
  // Digits where the parts stand, something else between them.
  if (std::endian::native == std::endian::little && n >= 8) {
    uint64_t first, last;
    std::memcpy(&first, buf, 8);
    std::memcpy(&last, buf + n - 8, 8);
    if (NonDigitBytes(first) != row.otherFirst || NonDigitBytes(last) != row.otherLast) return false;
  } else {
    for (int i = 0; i < n; ++i) {
      if (IsDigit(buf[i]) != (((row.digitAt >> i) & 1) != 0)) return false;
    }
  }
  std::memcpy(date.month, "01", 2);
  std::memcpy(date.day, "01", 2);
  for (int k = 0; k < row.parts; ++k) {
    const DatePart part = row.part[k];
    const uint8_t* p = buf + part.at;
    switch (part.kind) {
      case 'Y':
        std::memcpy(date.year, p, 4);
        break;
      case 'm':
        std::memcpy(date.month, p, 2);
        break;
      case 'd':
        std::memcpy(date.day, p, 2);
        break;
      default:
        AssignYear(date, part.kind, rule, p, part.width);
        break;
    }
  }
  return true;
}

}  // namespace

NormalDate ReadDate(int mask, YearRule rule, std::span<const uint8_t> in, const uint8_t* table) {
  if (mask >= 0 && mask < kDateMaskCount) {
    const DateMaskRow& row = kMasks[mask];
    if (table == nullptr && in.size() >= row.width) {
      NormalDate date;
      if (ReadWholeDate(row, rule, in.data(), row.width, date)) return date;
    }
  }
  return ReadDateStepwise(mask, rule, in, table);
}

NormalDate ReadDateStepwise(int mask, YearRule rule, std::span<const uint8_t> in, const uint8_t* table) {
  NormalDate date;
  std::memset(&date, ' ', sizeof date);
  if (mask < 0 || mask >= kDateMaskCount) return date;
  const DateMaskRow& row = kMasks[mask];
  uint8_t buf[16];
  const int n = in.size() < row.width ? static_cast<int>(in.size()) : row.width;
  for (int i = 0; i < n; ++i) buf[i] = table ? table[in[i]] : in[i];

  // A mask without a month or day part stands for the first month or day.
  std::memcpy(date.month, "01", 2);
  std::memcpy(date.day, "01", 2);
  int pos = 0;
  for (int k = 0; k < row.parts; ++k) {
    const DatePart part = row.part[k];
    if (row.dashed && k > 0 && pos < n && !IsDigit(buf[pos])) ++pos;  // the separator
    const int start = pos;
    if (!row.dashed) {
      pos += part.width < n - pos ? part.width : n - pos;
    } else {
      int digits = part.width;
      if ((part.kind == 'n' || part.kind == 'g') && pos < n) {
        ++pos;  // the era character
        digits = part.width - 1;
      }
      while (pos < n && pos - start < part.width && digits > 0 && IsDigit(buf[pos])) {
        ++pos;
        --digits;
      }
    }
    const uint8_t* p = buf + start;
    const int len = pos - start;
    switch (part.kind) {
      case 'm':
        AssignMonthDay(date.month, p, len);
        break;
      case 'd':
        AssignMonthDay(date.day, p, len);
        break;
      default:
        AssignYear(date, part.kind, rule, p, len);
        break;
    }
  }
  return date;
}

int WriteDate(const NormalDate& date, int mask, YearRule rule, char delim, std::span<uint8_t> out,
              const uint8_t* table) {
  if (mask < 0 || mask >= kDateMaskCount) return 0;
  const DateMaskRow& row = kMasks[mask];
  char buf[16];
  int w = 0;
  // The year's value matters only to eras and to two digits by a shift.
  int year = 0;
  const bool numericYear = (!row.eraFree || rule.mode == kYearShift) && YearDigits(date, &year);
  for (int k = 0; k < row.parts; ++k) {
    const DatePart part = row.part[k];
    if (row.dashed && k > 0) buf[w++] = delim;
    switch (part.kind) {
      case 'Y':
        std::memcpy(buf + w, date.year, 4);
        w += 4;
        break;
      case 'y':
        // A window keeps the last two digits of the year (its value % 100)
        // as it keeps the last two characters of a year that is no number.
        if (numericYear && rule.mode == kYearShift) {
          PutNumber(buf + w, 2, ((year - rule.value) % 100 + 100) % 100);
        } else {
          std::memcpy(buf + w, date.year + 2, 2);
        }
        w += 2;
        break;
      case 'n':
      case 'g': {
        int era = -1;
        if (numericYear && year >= kFirstEraYear && year <= kEras[3].last) {
          era = 0;
          while (year > kEras[era].last) ++era;
        }
        if (era < 0) {
          std::memcpy(buf + w, date.year + 1, 3);  // the year as it stands
        } else {
          buf[w] = part.kind == 'n' ? kEras[era].letter : kEras[era].digit;
          PutNumber(buf + w + 1, 2, year - kEras[era].base);
        }
        w += 3;
        break;
      }
      case 'm':
        std::memcpy(buf + w, date.month, 2);
        w += 2;
        break;
      case 'd':
        std::memcpy(buf + w, date.day, 2);
        w += 2;
        break;
    }
  }
  const int count = w < static_cast<int>(out.size()) ? w : static_cast<int>(out.size());
  for (int i = 0; i < count; ++i) {
    const uint8_t c = static_cast<uint8_t>(buf[i]);
    out[i] = table ? table[c] : c;
  }
  return count;
}

}  // namespace zq
