// Eight characters at a time: which of them are no ASCII digit. Used where
// numbers and dates are read from text (map/dates.cpp, map/decimal_work.cpp)
// and where zoned host digits are looked at (map/host_text.h, after turning
// 0xF0-0xF9 into 0x30-0x39).
#pragma once
#include <cstdint>

namespace zq {

// 0x80 in each byte of w that is no digit '0'-'9', 0 in the others. Each
// byte is tested on its own (no carry crosses a byte): a digit has the high
// nibble 3 and a low nibble that stays below 16 when 6 is added.
inline uint64_t NonDigitBytes(uint64_t w) {
  const uint64_t t = ((w & 0xF0F0F0F0F0F0F0F0ULL) ^ 0x3030303030303030ULL) |
                     (((w & 0x0F0F0F0F0F0F0F0FULL) + 0x0606060606060606ULL) & 0xF0F0F0F0F0F0F0F0ULL);
  return (((t & 0x7F7F7F7F7F7F7F7FULL) + 0x7F7F7F7F7F7F7F7FULL) | t) & 0x8080808080808080ULL;
}

}  // namespace zq
