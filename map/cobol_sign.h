// How COBOL compilers of the various vendors write the last digit of a signed
// zoned number in ASCII ("overpunch"): one row of characters per vendor code.
#pragma once
#include <array>
#include <cstdint>

namespace zq {

inline constexpr int kCobolVendorCount = 8;

// Row `vendor` holds the characters for the positive digits 0-9, then the
// negative digits 0-9. The vendor codes are those of the code table file.
struct CobolSignRow {
  char positive[11];
  char negative[11];
};
inline constexpr CobolSignRow CobolSignTable[kCobolVendorCount] = {
    {"0123456789", "pqrstuvwxy"},  // 0 none
    {"0123456789", "pqrstuvwxy"},  // 1 ﾒﾗﾝﾄ
    {"@ABCDEFGHI", "PQRSTUVWXY"},  // 2 ｵﾙﾃｨｽ
    {"0123456789", "pqrstuvwxy"},  // 3 日立
    {"{ABCDEFGHI", "}JKLMNOPQR"},  // 4 NEC
    {"0123456789", "}JKLMNOPQR"},  // 5 Acucorp (-Dca)
    {"{ABCDEFGHI", "}JKLMNOPQR"},  // 6 Acucorp (-Dci)
    {"0123456789", "pqrstuvwxy"},  // 7 Acucorp (-Dcm)
};

// A code table file can carry any byte as vendor code; codes above 7 have no
// row of their own and use row 0, which writes the plain ASCII convention.
constexpr int CobolSignRowOf(int vendor) {
  return vendor >= 0 && vendor < kCobolVendorCount ? vendor : 0;
}

// The character that stands for `digit` (0-9) as the last digit of a signed
// zoned number.
constexpr uint8_t CobolSignChar(int vendor, int digit, bool negative) {
  const CobolSignRow& row = CobolSignTable[CobolSignRowOf(vendor)];
  return static_cast<uint8_t>(negative ? row.negative[digit] : row.positive[digit]);
}

// Reverse lookup per vendor row, built at compile time so that reading a
// field costs one index: 0 = not in the row, 1-10 positive digit + 1,
// 11-20 negative digit + 11. The positive characters win where a row has a
// character twice (none does today).
using CobolSignReverseRow = std::array<uint8_t, 256>;
inline constexpr std::array<CobolSignReverseRow, kCobolVendorCount> kCobolSignReverse = [] {
  std::array<CobolSignReverseRow, kCobolVendorCount> rows{};
  for (int v = 0; v < kCobolVendorCount; ++v) {
    for (int d = 9; d >= 0; --d) {
      rows[v][static_cast<uint8_t>(CobolSignTable[v].negative[d])] = static_cast<uint8_t>(11 + d);
    }
    for (int d = 9; d >= 0; --d) {
      rows[v][static_cast<uint8_t>(CobolSignTable[v].positive[d])] = static_cast<uint8_t>(1 + d);
    }
  }
  return rows;
}();

// Looks `byte` up in the vendor's row: found among the positive characters
// it is that digit with a '+' sign, among the negative ones with '-'.
// Returns false (and leaves the outputs alone) when the byte is in neither.
// Inline: the zoned fields of GetData read their last byte with it.
inline bool CobolSignLookup(int vendor, uint8_t byte, int* digit, bool* negative) {
  const uint8_t code = kCobolSignReverse[CobolSignRowOf(vendor)][byte];
  if (code == 0) return false;
  *negative = code > 10;
  *digit = code > 10 ? code - 11 : code - 1;
  return true;
}

}  // namespace zq
