// The fast ways of the decimal engine's Zone and Pack text (HostTextByPlan)
// and BinDisp display (HostBinaryToDisplay) inline, for the engine and the
// prepared items of GetData that call them per field (map/decimal_work.cpp
// and map/items_common.cpp include it). Each gives exactly the bytes of the
// engine's reader and writer it stands for (tests/test_decimal.cpp compares).
#pragma once
#include <array>
#include <bit>
#include <cstring>

#include "map/cobol_sign.h"
#include "map/decimal_work.h"
#include "map/digit_bytes.h"

namespace zq::host_text {

// Copies n bytes (n <= 32) with a few fixed-size moves instead of a call.
inline void CopyShort(void* to, const void* from, size_t n) {
  auto* dst = static_cast<uint8_t*>(to);
  const auto* src = static_cast<const uint8_t*>(from);
  if (n >= 16) {
    std::memcpy(dst, src, 16);
    std::memcpy(dst + n - 16, src + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(dst, src, 8);
    std::memcpy(dst + n - 8, src + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(dst, src, 4);
    std::memcpy(dst + n - 4, src + n - 4, 4);
  } else {
    for (size_t i = 0; i < n; ++i) dst[i] = src[i];
  }
}

// Blanks out[0, n) (n <= 32) with a few fixed-size stores inside it.
inline void BlankShort(uint8_t* out, size_t n) {
  constexpr uint64_t kBlanks = 0x2020202020202020ULL;
  if (n >= 16) {
    std::memcpy(out, &kBlanks, 8);
    std::memcpy(out + 8, &kBlanks, 8);
    std::memcpy(out + n - 16, &kBlanks, 8);
    std::memcpy(out + n - 8, &kBlanks, 8);
  } else if (n >= 8) {
    std::memcpy(out, &kBlanks, 8);
    std::memcpy(out + n - 8, &kBlanks, 8);
  } else if (n >= 4) {
    std::memcpy(out, &kBlanks, 4);
    std::memcpy(out + n - 4, &kBlanks, 4);
  } else {
    for (size_t i = 0; i < n; ++i) out[i] = ' ';
  }
}

// The Zone / Pack text of the picture's digits d[0, ints + decs) (characters
// as the readers hold them) into `out`, as BuildPictureText and
// WritePictureText make it.
// The rest of DigitsToPictureText once the digits (and ".") are at p in
// `text`: leading zeros, sign, and the last `width` characters into `out`.
inline int FinishPictureText(char* text, char* p, bool negative, const NumericPicture& picture, int width,
                             OutSpan out) {
  const int ints = picture.intDigits;
  int first = 0;
  if (!picture.keepZeros) {
    while (first < ints - 1 && p[first] == '0') p[first++] = ' ';
  }
  if (picture.isSigned && negative) p[first - 1] = '-';
  uint8_t* o = out.data();
  int written = 0;
  if (width > kPictureTextWidth) {
    written = width - kPictureTextWidth;
    std::memset(o, ' ', static_cast<size_t>(written));
  }
  const int take = width < kPictureTextWidth ? width : kPictureTextWidth;
  CopyShort(o + written, text + kPictureTextWidth - take, static_cast<size_t>(take));
  return written + take;
}

// A picture text being made: 32 blanks and the place of its first digit.
// The text takes the first 32 bytes; the fixed-size copies (cheaper than
// copies of the exact length) may spill into the rest.
struct PictureTextFrame {
  char text[kPictureTextWidth + 2 * kMaxDigits + 2];
  char* p = nullptr;
  int width = 0;  // within the room
};
// False when the text has no room at all (nothing is written).
inline bool StartPictureText(const NumericPicture& picture, int width, OutSpan out, PictureTextFrame& f) {
  f.width = width > static_cast<int>(out.size()) ? static_cast<int>(out.size()) : width;
  if (f.width <= 0) return false;
  std::memset(f.text, ' ', kPictureTextWidth);
  const int length = picture.intDigits + (picture.decDigits > 0 ? 1 + picture.decDigits : 0);
  f.p = f.text + kPictureTextWidth - length;
  return true;
}

inline int DigitsToPictureText(const char* d, bool negative, const NumericPicture& picture, int width,
                               OutSpan out) {
  PictureTextFrame f;
  if (!StartPictureText(picture, width, out, f)) return 0;
  const int ints = picture.intDigits;
  std::memcpy(f.p, d, kMaxDigits);
  if (picture.decDigits > 0) {
    f.p[ints] = '.';
    std::memcpy(f.p + ints + 1, d + ints, kMaxDigits);
  }
  return FinishPictureText(f.text, f.p, negative, picture, f.width, out);
}

// The digits from `ints` on of two digit words (digit i in byte i % 8 of
// word i / 8), moved to the front: the decimals of a picture text.
inline void DecimalWords(uint64_t w0, uint64_t w1, int ints, uint64_t* d0, uint64_t* d1) {
  *d0 = w0;
  *d1 = w1;
  if (ints >= 8) {
    *d0 = w1 >> (8 * (ints - 8));
    *d1 = 0;
  } else if (ints > 0) {
    *d0 = (w0 >> (8 * ints)) | (w1 << (64 - 8 * ints));
    *d1 = w1 >> (8 * ints);
  }
}

// DigitsToPictureText for at most 16 digits held in two words (digit i in
// byte i % 8 of word i / 8, the first in the lowest byte): the digits go into
// the text by whole words. Digits gathered byte by byte in memory and then
// copied in wider pieces make each copy wait for the bytes' stores (the
// processor forwards a load only from one store that holds it all).
inline int WordsToPictureText(uint64_t w0, uint64_t w1, bool negative, const NumericPicture& picture, int width,
                              OutSpan out) {
  PictureTextFrame f;
  if (!StartPictureText(picture, width, out, f)) return 0;
  const int ints = picture.intDigits;
  char* p = f.p;
  std::memcpy(p, &w0, 8);
  std::memcpy(p + 8, &w1, 8);
  if (picture.decDigits > 0) {
    // The decimals: the digits from `ints` on, one place further on.
    uint64_t d0, d1;
    DecimalWords(w0, w1, ints, &d0, &d1);
    std::memcpy(p + ints + 1, &d0, 8);
    std::memcpy(p + ints + 9, &d1, 8);
    p[ints] = '.';
  }
  return FinishPictureText(f.text, p, negative, picture, f.width, out);
}

// WordsToPictureText straight into out[0, width) when the whole text and its
// "-" fit in `width` (at most 32), the picture has integer digits, and the
// 16 bytes after the text may be written so long as they are set back to
// `fill`: the digit words go where they belong and spill past the text.
// Nothing is built elsewhere and copied (a copy's loads would wait for the
// narrower stores that made the text). False, and nothing written, otherwise.
inline bool WordsIntoPictureText(uint64_t w0, uint64_t w1, bool negative, const NumericPicture& picture,
                                 int length, int width, uint8_t* out, uint8_t fill) {
  const int ints = picture.intDigits;
  const bool minus = picture.isSigned && negative;
  if (ints < 1 || width > kPictureTextWidth || width < length + (minus ? 1 : 0)) return false;
  // The leading zeros to blank: all but the last integer digit.
  int first = 0;
  if (!picture.keepZeros && ints > 1) {
    constexpr uint64_t kZeros = 0x3030303030303030ULL;
    const uint64_t z0 = w0 ^ kZeros;
    first = z0 != 0 ? std::countr_zero(z0) >> 3 : 8 + (((w1 ^ kZeros) != 0 ? std::countr_zero(w1 ^ kZeros) : 64) >> 3);
    if (first > ints - 1) first = ints - 1;
  }
  uint64_t d0, d1;  // the decimals: the digits from `ints` on
  DecimalWords(w0, w1, ints, &d0, &d1);
  // '0' ^ ' ' over the blanked digits, and ' ' ^ '-' just before the first shown.
  constexpr uint64_t kFlip = 0x1010101010101010ULL;
  if (first >= 8) {
    w0 ^= kFlip;
    w1 ^= kFlip & ((uint64_t{1} << (8 * (first - 8))) - 1);
  } else {
    w0 ^= kFlip & ((uint64_t{1} << (8 * first)) - 1);
  }
  if (minus && first > 0) {
    const int at = first - 1;
    (at < 8 ? w0 : w1) ^= uint64_t{' ' ^ '-'} << (8 * (at & 7));
  }
  BlankShort(out, static_cast<size_t>(width));
  uint8_t* p = out + width - length;
  std::memcpy(p, &w0, 8);
  std::memcpy(p + 8, &w1, 8);
  if (picture.decDigits > 0) {
    std::memcpy(p + ints + 1, &d0, 8);
    std::memcpy(p + ints + 9, &d1, 8);
    p[ints] = '.';
  }
  if (minus && first == 0) p[-1] = '-';
  std::memset(out + width, fill, 16);
  return true;
}

// The two nibbles of a byte as the work area holds them ('0'-'9', 'A'-'F').
constexpr auto kNibblePairs = [] {
  std::array<std::array<char, 2>, 256> t{};
  for (int b = 0; b < 256; ++b) {
    for (int k = 0; k < 2; ++k) {
      const int v = k == 0 ? b >> 4 : b & 0x0F;
      t[static_cast<size_t>(b)][static_cast<size_t>(k)] = static_cast<char>(v <= 9 ? '0' + v : 'A' + (v - 10));
    }
  }
  return t;
}();

constexpr uint64_t kMaxMagnitude = 999999999999999999ULL;  // 18 nines

constexpr uint64_t kPow10[19] = {1ULL,
                                 10ULL,
                                 100ULL,
                                 1000ULL,
                                 10000ULL,
                                 100000ULL,
                                 1000000ULL,
                                 10000000ULL,
                                 100000000ULL,
                                 1000000000ULL,
                                 10000000000ULL,
                                 100000000000ULL,
                                 1000000000000ULL,
                                 10000000000000ULL,
                                 100000000000000ULL,
                                 1000000000000000ULL,
                                 10000000000000000ULL,
                                 100000000000000000ULL,
                                 1000000000000000000ULL};

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The decimal digits of v (at least one) just before `end`; returns where
// they start.
inline char* PutDigitsBefore(uint64_t v, char* end) {
  while (v >= 100) {
    const uint64_t q = v / 100;
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * (v - q * 100), 2);
    v = q;
  }
  if (v >= 10) {
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * v, 2);
  } else {
    *--end = static_cast<char>('0' + v);
  }
  return end;
}

// The display text of a binary field's number, `whole` and the `decs`
// digits of `fraction`, just before `end`: "-", the integer digits from the
// first that is not a leading zero, "." and the decimals. Returns where it
// starts.
inline char* PutDisplayTextBefore(uint64_t whole, uint64_t fraction, bool negative, int decs, char* end) {
  if (decs > 0) {
    char* f = PutDigitsBefore(fraction, end);
    end -= decs;
    while (f > end) *--f = '0';
    *--end = '.';
  }
  end = PutDigitsBefore(whole, end);
  if (negative) *--end = '-';
  return end;
}

// The number of decimal digits of v (1 for 0), for v below 2^63.
inline int DecimalDigits(uint64_t v) {
  v |= 1;  // as many digits, and 0 has one
  const int t = ((64 - std::countl_zero(v)) * 1233) >> 12;  // about log10 v
  return t + 1 - (v < kPow10[t] ? 1 : 0);
}

// The value of a binary field of `picture.size` bytes at `in` (1 to 8),
// its magnitude at most 18 nines, and whether it is negative.
// `left` bytes can be read at `in`: with 8 or more the field is read as one
// word and cut down (a copy of just its bytes into a word in memory makes
// the word's load wait for those stores).
inline uint64_t BinaryFieldValue(const BinaryPicture& picture, bool hostBigEndian, const uint8_t* in, size_t left,
                                 bool* negative) {
  const int size = picture.size;
  const bool reverse = picture.bigEndian || (!picture.littleEndian && hostBigEndian);
  // The field's bytes as the low bytes of a little-endian word, turned
  // round for a big-endian field.
  uint64_t value = 0;
  if (left >= 8) {
    std::memcpy(&value, in, 8);
    if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap64(value);
    if (size < 8 && !reverse) value &= (uint64_t{1} << (8 * size)) - 1;
  } else {
    std::memcpy(&value, in, static_cast<size_t>(size));
    if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap64(value);
  }
  if (reverse) value = __builtin_bswap64(value) >> (64 - 8 * size);
  const int bits = 8 * size;
  *negative = false;
  if (picture.isSigned && (value >> (bits - 1)) != 0) {
    *negative = true;
    value = bits == 64 ? ~value + 1 : (1ULL << bits) - value;
  }
  return value > kMaxMagnitude ? kMaxMagnitude : value;
}

// The characters of the nibbles of four bytes, the high nibble of each
// first and the first byte's in the lowest byte, as the work area holds them
// ('0'-'9', 'A'-'F').
inline uint64_t NibbleCharacters(uint32_t bytes) {
  uint64_t x = bytes;
  x = (x | x << 16) & 0x0000FFFF0000FFFFULL;
  x = (x | x << 8) & 0x00FF00FF00FF00FFULL;  // byte b in bits 16b to 16b+7
  const uint64_t w = ((x >> 4) & 0x000F000F000F000FULL) | ((x & 0x000F000F000F000FULL) << 8);
  const uint64_t letters = ((w + 0x0606060606060606ULL) & 0x1010101010101010ULL) >> 4;  // 1 for 10-15
  return w + 0x3030303030303030ULL + letters * 7;
}

}  // namespace zq::host_text

namespace zq {

// The sign of a packed field of the plan, from its last byte.
inline bool PackedNegative(const HostTextPlan& plan, uint8_t last) {
  if (plan.picture.noSignNibble) return false;
  const int sign = last & 0x0F;
  return (plan.host.ebcdic || plan.host.pcStyle) ? sign == 0x0D : (sign & 0x08) != 0;
}

// The character of the last digit of a zoned field of the plan, from its
// last byte, and the field's sign.
inline uint8_t ZonedLastDigit(const HostTextPlan& plan, uint8_t last, bool* negative) {
  *negative = false;
  if (plan.host.pcStyle) {
    int digit;
    if (CobolSignLookup(plan.host.hostVendor, last, &digit, negative)) return static_cast<uint8_t>('0' + digit);
    return last;
  }
  *negative = plan.host.ebcdic ? (last >> 4) == 0x0D : (last & 0x80) != 0;
  return static_cast<uint8_t>('0' + (last & 0x0F));
}

// The digits of a field of the plan in two words (digit i in byte i % 8 of
// word i / 8, as '0'-'9'), and its sign, read where 16 bytes can be read at
// `in`. False when the field is not for this way: more than 16 digits, a
// packed field of more than 8 bytes, or a zoned one whose table is not kept
// to or whose bytes are not digits.
inline bool FieldDigitWords(const HostTextPlan& plan, const uint8_t* in, uint64_t* word0, uint64_t* word1,
                            bool* negative) {
  using namespace host_text;
  if constexpr (std::endian::native != std::endian::little) return false;
  const int n = plan.inBytes;
  if (plan.digits > 16) return false;
  uint64_t w0, w1;
  std::memcpy(&w0, in, 8);
  std::memcpy(&w1, in + 8, 8);
  *negative = false;
  if (plan.packed) {
    if (n > 8) return false;
    const uint64_t v = w0;
    w0 = NibbleCharacters(static_cast<uint32_t>(v));
    w1 = NibbleCharacters(static_cast<uint32_t>(v >> 32));
    if (plan.skip == 1) {
      w0 = (w0 >> 8) | (w1 << 56);
      w1 >>= 8;
    }
    *negative = PackedNegative(plan, in[n - 1]);
  } else {
    if (plan.table != nullptr) {
      // Digits 0xF0-0xF9 only, where the table gives '0'-'9' for them.
      const int body = n - 1;
      const uint64_t m0 = body >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * body)) - 1;
      const uint64_t m1 = body <= 8 ? 0 : (uint64_t{1} << (8 * (body - 8))) - 1;
      // 0xF0-0xF9 become 0x30-0x39, every other byte something else.
      constexpr uint64_t kZoneFlip = 0xC0C0C0C0C0C0C0C0ULL;
      if (!plan.tableDigits || ((NonDigitBytes(w0 ^ kZoneFlip) & m0) | (NonDigitBytes(w1 ^ kZoneFlip) & m1)) != 0)
        return false;
      w0 = (w0 & 0x0F0F0F0F0F0F0F0FULL) | 0x3030303030303030ULL;
      w1 = (w1 & 0x0F0F0F0F0F0F0F0FULL) | 0x3030303030303030ULL;
    }
    // The last byte: its digit and the sign.
    const uint8_t digit = ZonedLastDigit(plan, in[n - 1], negative);
    const int at = n - 1;
    uint64_t& w = at < 8 ? w0 : w1;
    const int shift = 8 * (at & 7);
    w = (w & ~(uint64_t{0xFF} << shift)) | (uint64_t{digit} << shift);
  }
  *word0 = w0;
  *word1 = w1;
  return true;
}

// HostTextByPlan for a plan that is `fast`.
inline int HostTextFast(const HostTextPlan& plan, const uint8_t* in, size_t left, int width, uint8_t* out,
                        size_t room, int* written) {
  using namespace host_text;
  const NumericPicture& picture = plan.picture;
  const int n = plan.inBytes;
  if (left < static_cast<size_t>(n)) return -1;
  // Up to 16 digits where 16 bytes can be read: the digits in two words.
  uint64_t w0, w1;
  bool wordNegative;
  if (left >= 16 && FieldDigitWords(plan, in, &w0, &w1, &wordNegative)) {
    *written = WordsToPictureText(w0, w1, wordNegative, picture, width, OutSpan(out, room));
    return n;
  }
  // The digits as the readers hold them, then room for the fixed-size copies.
  char nibble[2 * kMaxDigits + 2];
  const char* d = nibble;
  bool negative = false;
  if (plan.packed) {
    for (int b = 0; b < n; ++b) std::memcpy(nibble + 2 * b, kNibblePairs[in[b]].data(), 2);
    d = nibble + plan.skip;
    negative = PackedNegative(plan, in[n - 1]);
  } else {
    if (plan.table != nullptr) {
      for (int i = 0; i < n - 1; ++i) nibble[i] = static_cast<char>(plan.table[in[i]]);
    } else {
      CopyShort(nibble, in, static_cast<size_t>(n - 1));
    }
    nibble[n - 1] = static_cast<char>(ZonedLastDigit(plan, in[n - 1], &negative));
  }
  *written = DigitsToPictureText(d, negative, picture, width, OutSpan(out, room));
  return n;
}

// The display text of a binary field's value (its magnitude at most 18
// nines) straight into out[0, width) when all of it fits and width is at
// most 32: blanks, then the digits from the right. Nothing is built
// elsewhere and copied (the copy's loads would wait for the narrower stores
// that made the text). False, and nothing written, otherwise.
inline bool BinaryTextInto(uint64_t value, bool negative, int decs, int width, uint8_t* out) {
  using namespace host_text;
  if (width > kPictureTextWidth) return false;
  const uint64_t whole = decs > 0 ? value / kPow10[decs] : value;
  const int length = DecimalDigits(whole) + (decs > 0 ? 1 + decs : 0) + (negative ? 1 : 0);
  if (length > width) return false;
  BlankShort(out, static_cast<size_t>(width));
  PutDisplayTextBefore(whole, value - whole * kPow10[decs], negative, decs,
                       reinterpret_cast<char*>(out) + width);
  return true;
}

// HostBinaryToDisplay for a picture of 1 to 8 bytes and at most 18 digits
// without "0" (leading zeros blanked).
inline bool BinaryDisplayFast(const BinaryPicture& p) {
  return p.size >= 1 && p.size <= 8 && !p.keepZeros && p.intDigits <= kMaxDigits && p.decDigits <= kMaxDigits &&
         p.intDigits + p.decDigits <= kMaxDigits;
}
inline int HostBinaryDisplayFast(const BinaryPicture& picture, bool hostBigEndian, const uint8_t* in, size_t left,
                                 int width, uint8_t* out, size_t room, int* written) {
  using namespace host_text;
  const int size = picture.size;
  if (left < static_cast<size_t>(size)) return -1;
  bool negative = false;
  const uint64_t value = BinaryFieldValue(picture, hostBigEndian, in, left, &negative);
  if (width > static_cast<int>(room)) width = static_cast<int>(room);
  *written = 0;
  if (width <= 0) return size;
  const int decs = picture.decDigits;
  if (BinaryTextInto(value, negative, decs, width, out)) {
    *written = width;
    return size;
  }
  // As WriteDisplay without leading zeros: the number right-aligned in
  // blanks ("-", the integer digits from the first that is not a leading
  // zero, "." and the decimals), of which the last `width` characters.
  char text[64];
  std::memset(text, ' ', sizeof text);
  const uint64_t whole = decs > 0 ? value / kPow10[decs] : value;
  PutDisplayTextBefore(whole, value - whole * kPow10[decs], negative, decs, text + sizeof text);
  uint8_t* o = out;
  int n = 0;
  if (width > static_cast<int>(sizeof text)) {
    n = width - static_cast<int>(sizeof text);
    std::memset(o, ' ', static_cast<size_t>(n));
  }
  const int take = width - n;
  if (take <= kPictureTextWidth) {
    CopyShort(o + n, text + sizeof text - take, static_cast<size_t>(take));
  } else {
    std::memcpy(o + n, text + sizeof text - take, static_cast<size_t>(take));
  }
  *written = width;
  return size;
}

}  // namespace zq
