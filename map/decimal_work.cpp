#include "map/decimal_work.h"

#include <array>
#include <bit>
#include <cstring>

#include "map/cobol_sign.h"
#include "map/digit_bytes.h"
#include "map/host_text.h"
#include "map/map_bytecode.h"

namespace zq {
namespace {

using host_text::kMaxMagnitude;
using host_text::kPow10;

// Integer digits in front of the 18 binary size defaults of BinDisp.
constexpr int kBinaryDisplayDigits[8] = {3, 5, 8, 10, 13, 15, 17, 18};

inline bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

inline uint8_t Translate(const uint8_t* table, uint8_t c) { return table ? table[c] : c; }

// Digits are copied with fixed-size moves (a call of memcpy would cost more
// than the digits).
using host_text::CopyShort;

// Pictures come from compiled maps, but a handler may build one from a
// binary picture without digits; anything beyond 18 digits is refused so
// that no position can leave the work area.
inline bool PictureOk(const NumericPicture& p) {
  return p.intDigits <= kMaxDigits && p.decDigits <= kMaxDigits &&
         p.intDigits + p.decDigits <= kMaxDigits;
}
inline bool BinaryOk(const BinaryPicture& p) {
  return p.size >= 1 && p.size <= 8 && p.decDigits <= kMaxDigits;
}

inline void Put(DecimalWork& work, int pos, char c) {
  if (pos >= 0 && pos < kWorkDigits) work.digit[pos] = c;
}

// Stores the nibbles of a packed field so that the last digit nibble lands
// at 17 + decDigits; returns the sign nibble (or -1 for a "B" field).
int StorePacked(DecimalWork& work, ByteSpan field, int decDigits, bool withSign, bool* badDigit) {
  const int nibbles = static_cast<int>(field.size()) * 2 - (withSign ? 1 : 0);
  int pos = kWorkUnits + decDigits - (nibbles - 1);
  for (int k = 0; k < nibbles; ++k, ++pos) {
    const uint8_t byte = field[k / 2];
    const int n = (k % 2 == 0) ? byte >> 4 : byte & 0x0F;
    if (n > 9) *badDigit = true;
    Put(work, pos, static_cast<char>(n <= 9 ? '0' + n : 'A' + (n - 10)));
  }
  return withSign ? field.back() & 0x0F : -1;
}

// Binary field -> work area. `reverse` means the field is big-endian.
int ReadBinary(DecimalWork& work, const BinaryPicture& picture, ByteSpan in, bool reverse) {
  if (!BinaryOk(picture)) return -1;
  const int size = picture.size;
  if (in.size() < static_cast<size_t>(size)) return -1;
  ClearDecimalWork(work);
  uint64_t value = 0;
  for (int i = 0; i < size; ++i) {
    const uint8_t byte = reverse ? in[i] : in[size - 1 - i];
    value = (value << 8) | byte;
  }
  const int bits = 8 * size;
  if (picture.isSigned && (value >> (bits - 1)) != 0) {
    work.sign = '-';
    value = bits == 64 ? ~value + 1 : (1ULL << bits) - value;
  }
  if (value > kMaxMagnitude) value = kMaxMagnitude;
  const int dec = picture.decDigits;
  uint64_t whole = value / kPow10[dec];
  uint64_t part = value % kPow10[dec];
  for (int pos = kWorkUnits; pos >= 0 && whole != 0; --pos, whole /= 10) {
    work.digit[pos] = static_cast<char>('0' + whole % 10);
  }
  for (int pos = kWorkUnits + dec; pos > kWorkUnits; --pos, part /= 10) {
    work.digit[pos] = static_cast<char>('0' + part % 10);
  }
  return size;
}

// The value of the eight characters at p when all are digits.
inline bool EightDigits(const char* p, uint64_t* value) {
  if constexpr (std::endian::native == std::endian::little) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    if (NonDigitBytes(w) != 0) return false;
    // Pairs, then fours, then all eight (the first character is the lowest byte).
    w = ((w & 0x0F0F0F0F0F0F0F0FULL) * 2561) >> 8;
    w = ((w & 0x00FF00FF00FF00FFULL) * 6553601) >> 16;
    *value = ((w & 0x0000FFFF0000FFFFULL) * 42949672960001ULL) >> 32;
    return true;
  } else {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) {
      if (!IsDigit(static_cast<uint8_t>(p[i]))) return false;
      v = v * 10 + static_cast<uint64_t>(p[i] - '0');
    }
    *value = v;
    return true;
  }
}

// The 18 digits that end with the d-th fraction digit, as an integer; false
// when digits in front of them are set or a position is no digit.
bool ScaledValue(const DecimalWork& work, int dec, uint64_t* value) {
  for (int pos = 0; pos < dec; ++pos) {
    if (work.digit[pos] != '0') return false;
  }
  const char* p = work.digit + dec;
  uint64_t high, middle;
  if (!EightDigits(p, &high) || !EightDigits(p + 8, &middle) || !IsDigit(static_cast<uint8_t>(p[16])) ||
      !IsDigit(static_cast<uint8_t>(p[17]))) {
    return false;
  }
  *value = (high * 100000000 + middle) * 100 + static_cast<uint64_t>((p[16] - '0') * 10 + (p[17] - '0'));
  return true;
}

int WriteBinary(const DecimalWork& work, const BinaryPicture& picture, OutSpan out, bool reverse) {
  if (!BinaryOk(picture)) return 0;
  const int size = picture.size;
  const int bits = 8 * size;
  const uint64_t signBit = 1ULL << (bits - 1);
  const uint64_t unsignedMax = size == 8 ? kMaxMagnitude : (1ULL << bits) - 1;
  const bool negative = work.sign == '-';
  uint64_t magnitude = 0;
  uint64_t pattern = signBit;  // the mark of a value that does not fit
  if (ScaledValue(work, picture.decDigits, &magnitude)) {
    if (negative && picture.isSigned) {
      // Two's complement of a magnitude below the sign bit.
      if (magnitude < signBit) pattern = ~magnitude + 1;
    } else if (magnitude <= unsignedMax) {
      // Up to the unsigned maximum a value is written as its bit pattern,
      // in a signed field too (200 in one signed byte is 0xC8).
      pattern = magnitude;
    }
  }
  // Byte j of the field: the j-th lowest of the pattern, or from the top when reversed.
  const int count = size < static_cast<int>(out.size()) ? size : static_cast<int>(out.size());
  for (int j = 0; j < count; ++j) out[j] = static_cast<uint8_t>(pattern >> (8 * (reverse ? size - 1 - j : j)));
  return count;
}

inline int Limit(int count, OutSpan out) {
  return count < static_cast<int>(out.size()) ? count : static_cast<int>(out.size());
}

// Writes a packed field: digit nibbles so that the last lands on position
// 17 + decDigits, then the sign nibble unless `sign` < 0. A field whose
// digit count leaves a spare nibble in front gets 0 there: the excess
// integer digit is lost like every other one, not kept in the pad nibble
// where a COBOL program would read a value its picture cannot hold.
int WritePacked(const DecimalWork& work, const NumericPicture& picture, int bytes, int sign,
                OutSpan out) {
  const int count = Limit(bytes, out);
  const int nibbles = bytes * 2 - (sign >= 0 ? 1 : 0);
  // The picture's digits behind one '0' (the pad nibble in front of them):
  // the field takes at most one nibble more than the picture has digits.
  char d[1 + kMaxDigits];
  const int digits = picture.intDigits + picture.decDigits;
  d[0] = '0';
  CopyShort(d + 1, reinterpret_cast<const uint8_t*>(work.digit) + (kWorkUnits + 1 - picture.intDigits),
                static_cast<size_t>(digits));
  const char* p = d + 1 + digits - nibbles;
  const int pairs = nibbles / 2 < count ? nibbles / 2 : count;
  for (int i = 0; i < pairs; ++i) out[i] = static_cast<uint8_t>((p[2 * i] & 0x0F) << 4 | (p[2 * i + 1] & 0x0F));
  // The last byte of a field with a sign: a digit and the sign nibble.
  if (pairs < count) out[pairs] = static_cast<uint8_t>((p[2 * pairs] & 0x0F) << 4 | sign);
  return count;
}

// Parses the 32-character picture text back into a number.
NumericValue ParsePictureText(const char* text, int length) {
  int i = 0;
  while (i < length && text[i] == ' ') ++i;
  bool negative = false;
  if (i < length && text[i] == '-') {
    negative = true;
    ++i;
  }
  int64_t whole = 0;
  uint64_t fraction = 0;
  int fractionDigits = 0;
  bool inFraction = false;
  for (; i < length; ++i) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    if (c == '.' && !inFraction) {
      inFraction = true;
    } else if (IsDigit(c) && !inFraction) {
      whole = whole * 10 + (c - '0');
    } else if (IsDigit(c) && fractionDigits < kMaxDigits) {
      fraction = fraction * 10 + (c - '0');
      ++fractionDigits;
    } else {
      return kInvalidNumericValue;
    }
  }
  fraction *= kPow10[kMaxDigits - fractionDigits];
  return NumericValue{negative ? -whole : whole, fraction, negative, true};
}

// Builds the Zone / Pack text right-aligned in `text` (kPictureTextWidth).
void BuildPictureText(const DecimalWork& work, const NumericPicture& picture, char* text) {
  std::memset(text, ' ', kPictureTextWidth);
  const int ints = picture.intDigits;
  const int decs = picture.decDigits;
  const int length = ints + (decs > 0 ? 1 + decs : 0);
  char* p = text + kPictureTextWidth - length;
  std::memcpy(p, work.digit + (kWorkUnits + 1 - ints), static_cast<size_t>(ints));
  if (decs > 0) {
    p[ints] = '.';
    std::memcpy(p + ints + 1, work.digit + kWorkUnits + 1, static_cast<size_t>(decs));
  }
  int first = 0;  // first integer character that stays
  if (!picture.keepZeros) {
    while (first < ints - 1 && p[first] == '0') p[first++] = ' ';
  }
  // At most 18 digits and a "." fill the 32 characters, so there is always
  // room in front for the sign.
  if (picture.isSigned && work.sign == '-') p[first - 1] = '-';
}

}  // namespace

void ClearDecimalWork(DecimalWork& work) {
  std::memset(work.digit, '0', sizeof work.digit);
  work.sign = '+';
  work.invalid = false;
}

bool DecodeNumericPicture(ByteSpan data, NumericPicture* picture) {
  MapPictureData d;
  if (!DecodeMapPicture(data, kPictureMark, &d)) return false;
  NumericPicture p;
  p.isSigned = (d.flags & kPicSigned) != 0 || d.isSigned;
  p.keepZeros = (d.flags & kPicKeepZeros) != 0;
  p.noSignNibble = (d.flags & kPicNoSignNibble) != 0;
  p.intDigits = d.digits;
  p.decDigits = d.hasDecimals ? d.decimals : 0;
  if (p.intDigits < 1 || !PictureOk(p)) return false;
  *picture = p;
  return true;
}

bool DecodeBinaryPicture(ByteSpan data, BinaryPicture* picture) {
  MapPictureData d;
  if (!DecodeMapPicture(data, kBinaryPictureMark, &d)) return false;
  BinaryPicture p;
  p.size = static_cast<uint8_t>((d.flags & kBinSizeMask) + 1);
  p.littleEndian = (d.flags & kBinLittleEndian) != 0;
  p.bigEndian = (d.flags & kBinBigEndian) != 0;
  p.keepZeros = (d.flags & kBinKeepZeros) != 0;
  p.isSigned = (d.flags & kBinSigned) != 0 || d.isSigned;
  p.intDigits = d.digits;
  p.decDigits = d.hasDecimals ? d.decimals : 0;
  if (p.intDigits > kMaxDigits || p.decDigits > kMaxDigits ||
      p.intDigits + p.decDigits > kMaxDigits) {
    return false;
  }
  *picture = p;
  return true;
}

NumericPicture PictureOfBinary(const BinaryPicture& b) {
  NumericPicture p;
  p.isSigned = b.isSigned;
  p.keepZeros = b.keepZeros;
  p.intDigits = b.intDigits;
  p.decDigits = b.decDigits;
  return p;
}

int ZonedSize(const NumericPicture& p) { return p.intDigits + p.decDigits; }

int PackedSize(const NumericPicture& p, bool honourB) {
  const int digits = p.intDigits + p.decDigits;
  return (honourB && p.noSignNibble) ? (digits + 1) / 2 : (digits + 2) / 2;
}

int NaturalWidth(const NumericPicture& p) {
  return (p.isSigned ? 1 : 0) + p.intDigits + (p.decDigits > 0 ? 1 : 0) + p.decDigits;
}

int BinaryDisplayWidth(const BinaryPicture& b) {
  if (!BinaryOk(b)) return 0;
  const int width = kBinaryDisplayDigits[b.size - 1] + (b.isSigned ? 1 : 0) + (b.decDigits > 0 ? 1 : 0);
  const int natural = NaturalWidth(PictureOfBinary(b));
  return width > natural ? width : natural;
}

// ---- readers -----------------------------------------------------------------

int ReadHostZoned(DecimalWork& work, const NumericPicture& picture, ByteSpan in,
                  const NumericHost& host) {
  if (!PictureOk(picture)) return -1;
  const int n = ZonedSize(picture);
  if (in.size() < static_cast<size_t>(n)) return -1;
  ClearDecimalWork(work);
  if (n == 0) return 0;
  const uint8_t* table = (host.ebcdic && !host.pcStyle) ? host.hostToWinAnk : nullptr;
  char* p = work.digit + (kWorkUnits + 1 - picture.intDigits);
  for (int i = 0; i < n - 1; ++i) p[i] = static_cast<char>(Translate(table, in[i]));
  const uint8_t last = in[n - 1];
  if (host.pcStyle) {
    int digit;
    bool negative;
    if (CobolSignLookup(host.hostVendor, last, &digit, &negative)) {
      p[n - 1] = static_cast<char>('0' + digit);
      work.sign = negative ? '-' : '+';
    } else {
      p[n - 1] = static_cast<char>(last);
    }
  } else {
    p[n - 1] = static_cast<char>('0' + (last & 0x0F));
    const bool negative = host.ebcdic ? (last >> 4) == 0x0D : (last & 0x80) != 0;
    work.sign = negative ? '-' : '+';
  }
  return n;
}

int ReadHostPacked(DecimalWork& work, const NumericPicture& picture, ByteSpan in,
                   const NumericHost& host) {
  if (!PictureOk(picture)) return -1;
  const int count = PackedSize(picture, true);
  if (in.size() < static_cast<size_t>(count)) return -1;
  ClearDecimalWork(work);
  if (count == 0) return 0;
  bool badDigit = false;  // letters travel; WorkValue sees them
  const int sign = StorePacked(work, in.first(count), picture.decDigits, !picture.noSignNibble, &badDigit);
  if (sign >= 0) {
    const bool negative = (host.ebcdic || host.pcStyle) ? sign == 0x0D : (sign & 0x08) != 0;
    work.sign = negative ? '-' : '+';
  }
  return count;
}

int ReadHostBinary(DecimalWork& work, const BinaryPicture& picture, ByteSpan in,
                   const NumericHost& host) {
  const bool reverse = picture.bigEndian || (!picture.littleEndian && host.hostBigEndian);
  return ReadBinary(work, picture, in, reverse);
}

int ReadWinBinary(DecimalWork& work, const BinaryPicture& picture, ByteSpan in) {
  return ReadBinary(work, picture, in, picture.bigEndian);
}

int ReadWinZoned(DecimalWork& work, const NumericPicture& picture, ByteSpan in,
                 const NumericHost& host) {
  if (!PictureOk(picture)) return -1;
  const int n = ZonedSize(picture);
  if (in.size() < static_cast<size_t>(n)) return -1;
  ClearDecimalWork(work);
  if (n == 0) return 0;
  char* p = work.digit + (kWorkUnits + 1 - picture.intDigits);
  for (int i = 0; i < n - 1; ++i) {
    if (IsDigit(in[i])) {
      p[i] = static_cast<char>(in[i]);
    } else {
      work.invalid = true;  // p[i] stays '0'
    }
  }
  const uint8_t last = in[n - 1];
  int digit;
  bool negative;
  if (CobolSignLookup(host.winVendor, last, &digit, &negative)) {
    p[n - 1] = static_cast<char>('0' + digit);
    if (negative && picture.isSigned) work.sign = '-';
  } else if (IsDigit(last) && !picture.isSigned) {
    // An unsigned field ends in a plain digit whatever the vendor writes
    // for signed ones (WriteWinZoned writes it so).
    p[n - 1] = static_cast<char>(last);
  } else {
    work.invalid = true;
    p[n - 1] = IsDigit(last) ? static_cast<char>(last) : '0';
  }
  return n;
}

int ReadWinPacked(DecimalWork& work, const NumericPicture& picture, ByteSpan in) {
  if (!PictureOk(picture)) return -1;
  const int count = PackedSize(picture, false);
  if (in.size() < static_cast<size_t>(count)) return -1;
  ClearDecimalWork(work);
  bool badDigit = false;
  const int sign = StorePacked(work, in.first(count), picture.decDigits, true, &badDigit);
  // A sign nibble is always 0xA-0xF; a digit there means the bytes are no
  // packed field at all.
  work.invalid = badDigit || sign < 0x0A;
  if (sign == 0x0D && picture.isSigned) work.sign = '-';
  return count;
}

namespace {


// The first byte of [s, end) that is no digit, or end; eight bytes at a time.
inline const uint8_t* SkipDigits(const uint8_t* s, const uint8_t* end) {
  if constexpr (std::endian::native == std::endian::little) {
    while (end - s >= 8) {
      uint64_t w;
      std::memcpy(&w, s, 8);
      const uint64_t marks = NonDigitBytes(w);
      if (marks != 0) return s + (std::countr_zero(marks) >> 3);
      s += 8;
    }
  }
  while (s < end && IsDigit(*s)) ++s;
  return s;
}

}  // namespace

// The plain form of display text (blanks, sign, digits, ".", digits, then the
// end or a blank, where the stepwise reader stops) is all ReadDisplay reads
// without a table in a data conversion.
bool ReadPlainDisplay(DecimalWork& work, ByteSpan in) {
  const uint8_t* s = in.data();
  const uint8_t* const end = s + in.size();
  while (s < end && *s == ' ') ++s;
  ClearDecimalWork(work);
  if (s == end) return true;
  if (*s == '+' || *s == '-') work.sign = static_cast<char>(*s++);
  const uint8_t* const ints = s;
  s = SkipDigits(s, end);
  const size_t intCount = static_cast<size_t>(s - ints);
  if (intCount == 0 || intCount > kMaxDigits) return false;
  CopyShort(work.digit + (kWorkUnits + 1) - intCount, ints, intCount);
  if (s < end && *s == '.') {
    const uint8_t* const fraction = ++s;
    s = SkipDigits(s, end);
    const size_t fracCount = static_cast<size_t>(s - fraction);
    if (fracCount > kMaxDigits) return false;
    CopyShort(work.digit + kWorkUnits + 1, fraction, fracCount);
  }
  return s == end || *s == ' ';
}

int ReadDisplay(DecimalWork& work, ByteSpan in, const uint8_t* table) {
  if (table == nullptr && ReadPlainDisplay(work, in)) return static_cast<int>(in.size());
  return ReadDisplayStepwise(work, in, table);
}

int ReadDisplayStepwise(DecimalWork& work, ByteSpan in, const uint8_t* table) {
  ClearDecimalWork(work);
  char ints[kMaxDigits];
  int intCount = 0;
  int fracCount = 0;
  enum { kLead, kInteger, kFraction, kDone } state = kLead;
  for (size_t i = 0; i < in.size() && state != kDone; ++i) {
    const uint8_t c = Translate(table, in[i]);
    switch (state) {
      case kLead:
        if (c == ' ') break;
        state = kInteger;
        if (c == '+' || c == '-') {
          work.sign = static_cast<char>(c);
          break;
        }
        if (!IsDigit(c) && c != ',' && c != '.') {
          work.invalid = true;
          state = kDone;
          break;
        }
        [[fallthrough]];
      case kInteger:
        if (IsDigit(c)) {
          if (intCount == kMaxDigits) {
            // Too many digits for any field: keep the low 18 (as a writer
            // loses excess digits on the left) and say the value is wrong.
            std::memmove(ints, ints + 1, kMaxDigits - 1);
            intCount = kMaxDigits - 1;
            work.invalid = true;
          }
          ints[intCount++] = static_cast<char>(c);
        } else if (c == '.') {
          state = kFraction;
        } else if (c != ',') {
          if (c != ' ') work.invalid = true;
          state = kDone;
        }
        break;
      case kFraction:
        if (IsDigit(c)) {
          if (fracCount < kMaxDigits) work.digit[kWorkUnits + 1 + fracCount++] = static_cast<char>(c);
        } else if (c != ',') {
          if (c != ' ' && c != '.') work.invalid = true;
          state = kDone;
        }
        break;
      case kDone:
        break;
    }
  }
  std::memcpy(work.digit + (kWorkUnits + 1 - intCount), ints, static_cast<size_t>(intCount));
  return static_cast<int>(in.size());
}

// ---- writers -----------------------------------------------------------------

int WriteWinZoned(const DecimalWork& work, const NumericPicture& picture, OutSpan out,
                  const NumericHost& host) {
  if (!PictureOk(picture)) return 0;
  const int n = ZonedSize(picture);
  const int count = Limit(n, out);
  const char* p = work.digit + (kWorkUnits + 1 - picture.intDigits);
  for (int i = 0; i < count; ++i) {
    uint8_t c = static_cast<uint8_t>(p[i]);
    if (i == n - 1 && picture.isSigned && IsDigit(c)) {
      c = CobolSignChar(host.winVendor, c - '0', work.sign == '-');
    }
    out[i] = c;
  }
  return count;
}

int WriteWinPacked(const DecimalWork& work, const NumericPicture& picture, OutSpan out) {
  if (!PictureOk(picture)) return 0;
  const int sign = !picture.isSigned ? 0x0F : work.sign == '-' ? 0x0D : 0x0C;
  return WritePacked(work, picture, PackedSize(picture, false), sign, out);
}

int WriteHostZoned(const DecimalWork& work, const NumericPicture& picture, OutSpan out,
                   const NumericHost& host) {
  if (!PictureOk(picture)) return 0;
  const int n = ZonedSize(picture);
  const int count = Limit(n, out);
  const bool negative = work.sign == '-';
  const uint8_t* table = (host.ebcdic && !host.pcStyle) ? host.winToHostAnk : nullptr;
  const char* p = work.digit + (kWorkUnits + 1 - picture.intDigits);
  // Every byte but the last digit of a signed picture goes through the table.
  const int plain = picture.isSigned && n > 0 && count == n ? n - 1 : count;
  if (table != nullptr) {
    for (int i = 0; i < plain; ++i) out[i] = table[static_cast<uint8_t>(p[i])];
  } else if (plain > 0) {
    CopyShort(reinterpret_cast<char*>(out.data()), reinterpret_cast<const uint8_t*>(p), static_cast<size_t>(plain));
  }
  if (plain == count) return count;
  const uint8_t c = static_cast<uint8_t>(p[n - 1]);
  uint8_t b;
  if (host.pcStyle) {
    b = IsDigit(c) ? CobolSignChar(host.hostVendor, c - '0', negative) : c;
  } else if (host.ebcdic) {
    b = static_cast<uint8_t>((c & 0x0F) | (negative ? 0xD0 : 0xC0));
  } else {
    b = negative ? static_cast<uint8_t>((c | 0x80) & ~0x40) : c;
  }
  out[n - 1] = b;
  return count;
}

int WriteHostPacked(const DecimalWork& work, const NumericPicture& picture, OutSpan out,
                    const NumericHost& host) {
  if (!PictureOk(picture)) return 0;
  int sign;
  if (picture.noSignNibble) {
    sign = -1;
  } else if (host.ebcdic || host.pcStyle) {
    sign = !picture.isSigned ? 0x0F : work.sign == '-' ? 0x0D : 0x0C;
  } else {
    sign = !picture.isSigned ? 0x00 : work.sign == '-' ? 0x0B : 0x03;
  }
  return WritePacked(work, picture, PackedSize(picture, true), sign, out);
}

int WriteHostBinary(const DecimalWork& work, const BinaryPicture& picture, OutSpan out,
                    const NumericHost& host) {
  const bool reverse = picture.bigEndian || (!picture.littleEndian && host.hostBigEndian);
  return WriteBinary(work, picture, out, reverse);
}

int WriteWinBinary(const DecimalWork& work, const BinaryPicture& picture, OutSpan out) {
  return WriteBinary(work, picture, out, picture.bigEndian);
}

int WriteDisplay(const DecimalWork& work, const NumericPicture& picture, int width, OutSpan out,
                 const uint8_t* table) {
  width = Limit(width, out);
  if (!PictureOk(picture) || width <= 0) return 0;
  // text[0] is room for the "-" of a value that fills all 18 integer digits;
  // then the 18 integer digits, "." and the decimals.
  char text[1 + kMaxDigits + 1 + kMaxDigits];
  const int decs = picture.decDigits;
  const int length = 1 + kMaxDigits + (decs > 0 ? 1 + decs : 0);
  const bool negative = picture.isSigned && work.sign == '-';
  const char pad = picture.keepZeros ? '0' : ' ';
  text[0] = pad;
  std::memcpy(text + 1, work.digit, kMaxDigits);
  if (decs > 0) {
    text[1 + kMaxDigits] = '.';
    std::memcpy(text + 2 + kMaxDigits, work.digit + kMaxDigits, static_cast<size_t>(decs));
  }
  int written = 0;
  auto emit = [&](char c) { out[written++] = Translate(table, static_cast<uint8_t>(c)); };
  int room = width;
  if (picture.keepZeros) {
    if (negative) {
      emit('-');
      --room;
    }
  } else {
    int first = 1;
    while (first < kMaxDigits && text[first] == '0') text[first++] = ' ';
    if (negative) text[first - 1] = '-';
  }
  for (int i = length; i < room; ++i) emit(pad);
  const int take = room < length ? room : length;
  for (int i = length - take; i < length; ++i) emit(text[i]);
  return written;
}

int WritePictureText(const DecimalWork& work, const NumericPicture& picture, int width,
                     OutSpan out) {
  width = Limit(width, out);
  if (!PictureOk(picture) || width <= 0) return 0;
  char text[kPictureTextWidth];
  BuildPictureText(work, picture, text);
  int written = 0;
  for (; written < width - kPictureTextWidth; ++written) out[written] = ' ';
  const int take = width < kPictureTextWidth ? width : kPictureTextWidth;
  std::memcpy(out.data() + written, text + kPictureTextWidth - take, static_cast<size_t>(take));
  return written + take;
}

// ---- fast ways -----------------------------------------------------------

namespace {

// The common pictures: 1 to 18 digits in all.
inline bool FastPicture(const NumericPicture& p) { return p.intDigits >= 1 && PictureOk(p); }

using host_text::kDigitPairs;

// The nine decimal digits of v (below 10^9) into d[0, 9).
inline void PutNineDigits(uint32_t v, char* d) {
  d[8] = static_cast<char>('0' + v % 10);
  v /= 10;
  for (int i = 6; i >= 0; i -= 2) {
    const uint32_t two = (v % 100) * 2;
    v /= 100;
    d[i] = kDigitPairs[two];
    d[i + 1] = kDigitPairs[two + 1];
  }
}

// The 18 decimal digits of v (below 10^18) into d[0, 18).
inline void PutEighteenDigits(uint64_t v, char* d) {
  PutNineDigits(static_cast<uint32_t>(v / 1000000000), d);
  PutNineDigits(static_cast<uint32_t>(v % 1000000000), d + 9);
}

}  // namespace

int HostZonedToText(const NumericPicture& picture, ByteSpan in, const NumericHost& host, int width,
                    OutSpan out, int* written) {
  return HostTextByPlan(PlanHostText(picture, false, host), in.data(), in.size(), width, out.data(), out.size(),
                        written);
}

int HostPackedToText(const NumericPicture& picture, ByteSpan in, const NumericHost& host, int width,
                     OutSpan out, int* written) {
  return HostTextByPlan(PlanHostText(picture, true, host), in.data(), in.size(), width, out.data(), out.size(),
                        written);
}

int HostBinaryToDisplay(const BinaryPicture& picture, ByteSpan in, const NumericHost& host, int width,
                        OutSpan out, int* written) {
  const NumericPicture display = PictureOfBinary(picture);
  if (!BinaryOk(picture) || !PictureOk(display)) {
    DecimalWork work;
    const int used = ReadHostBinary(work, picture, in, host);
    if (used >= 0) *written = WriteDisplay(work, display, width, out, nullptr);
    return used;
  }
  if (!display.keepZeros) {
    return HostBinaryDisplayFast(picture, host.hostBigEndian, in.data(), in.size(), width, out.data(), out.size(),
                                 written);
  }
  const int size = picture.size;
  if (in.size() < static_cast<size_t>(size)) return -1;
  bool negative = false;
  const uint64_t value = host_text::BinaryFieldValue(picture, host.hostBigEndian, in.data(), in.size(), &negative);
  width = Limit(width, out);
  *written = 0;
  if (width <= 0) return size;
  const int decs = display.decDigits;
  // With its zeros, as WriteDisplay: text[0] for a "-" in front of 18
  // integer digits, the 18 integer digits, "." and the decimals.
  char text[1 + kMaxDigits + 1 + kMaxDigits];
  const char pad = '0';
  text[0] = pad;
  const uint64_t whole = value / kPow10[decs];
  PutEighteenDigits(whole, text + 1);
  const int length = 1 + kMaxDigits + (decs > 0 ? 1 + decs : 0);
  if (decs > 0) {
    text[1 + kMaxDigits] = '.';
    char fraction[kMaxDigits];
    PutEighteenDigits(value - whole * kPow10[decs], fraction);
    std::memcpy(text + 2 + kMaxDigits, fraction + kMaxDigits - decs, static_cast<size_t>(decs));
  }
  uint8_t* o = out.data();
  int n = 0;
  int room = width;
  if (negative) {
    o[n++] = '-';
    --room;
  }
  if (room > length) {
    std::memset(o + n, pad, static_cast<size_t>(room - length));
    n += room - length;
  }
  const int take = room < length ? room : length;
  std::memcpy(o + n, text + length - take, static_cast<size_t>(take));
  *written = n + take;
  return size;
}

HostTextPlan PlanHostText(const NumericPicture& picture, bool packed, const NumericHost& host) {
  HostTextPlan plan;
  plan.packed = packed;
  plan.picture = picture;
  plan.host = host;
  plan.fast = FastPicture(picture);
  if (!plan.fast) return plan;
  plan.digits = static_cast<uint8_t>(picture.intDigits + picture.decDigits);
  plan.inBytes = static_cast<uint8_t>(packed ? PackedSize(picture, true) : ZonedSize(picture));
  plan.skip = static_cast<uint8_t>(plan.inBytes * 2 - (picture.noSignNibble ? 0 : 1) - plan.digits);
  plan.length = static_cast<uint8_t>(picture.intDigits + (picture.decDigits > 0 ? 1 + picture.decDigits : 0));
  plan.table = (host.ebcdic && !host.pcStyle) ? host.hostToWinAnk : nullptr;
  plan.tableDigits = plan.table != nullptr;
  for (int k = 0; k < 10 && plan.tableDigits; ++k) plan.tableDigits = plan.table[0xF0 + k] == '0' + k;
  return plan;
}

int HostTextByPlan(const HostTextPlan& plan, const uint8_t* in, size_t left, int width, uint8_t* out,
                   size_t room, int* written) {
  const NumericPicture& picture = plan.picture;
  if (!plan.fast) {
    // Through the work area, as the reader and the writer do it.
    DecimalWork work;
    const ByteSpan field(in, left);
    const int used = plan.packed ? ReadHostPacked(work, picture, field, plan.host)
                                 : ReadHostZoned(work, picture, field, plan.host);
    if (used >= 0) *written = WritePictureText(work, picture, width, OutSpan(out, room));
    return used;
  }
  return HostTextFast(plan, in, left, width, out, room, written);
}

// ---- Select values -------------------------------------------------------

NumericValue WorkValue(const DecimalWork& work) {
  if (work.invalid) return kInvalidNumericValue;
  int64_t whole = 0;
  uint64_t fraction = 0;
  for (int pos = 0; pos < kWorkDigits; ++pos) {
    const uint8_t c = static_cast<uint8_t>(work.digit[pos]);
    if (!IsDigit(c)) return kInvalidNumericValue;
    if (pos <= kWorkUnits) {
      whole = whole * 10 + (c - '0');
    } else {
      fraction = fraction * 10 + (c - '0');
    }
  }
  const bool negative = work.sign == '-';
  return NumericValue{negative ? -whole : whole, fraction, negative, true};
}

NumericValue PictureTextValue(const DecimalWork& work, const NumericPicture& picture) {
  if (!PictureOk(picture)) return kInvalidNumericValue;
  char text[kPictureTextWidth];
  BuildPictureText(work, picture, text);
  return ParsePictureText(text, kPictureTextWidth);
}

}  // namespace zq
