#include "map/cobol_sign.h"

#include <array>

namespace zq {
namespace {

// Reverse lookup per vendor row, built at compile time so that reading a
// field costs one index: 0 = not in the row, 1-10 positive digit + 1,
// 11-20 negative digit + 11. The positive characters win where a row has a
// character twice (none does today).
using ReverseRow = std::array<uint8_t, 256>;

constexpr std::array<ReverseRow, kCobolVendorCount> BuildReverse() {
  std::array<ReverseRow, kCobolVendorCount> rows{};
  for (int v = 0; v < kCobolVendorCount; ++v) {
    for (int d = 9; d >= 0; --d) {
      rows[v][static_cast<uint8_t>(CobolSignTable[v].negative[d])] = static_cast<uint8_t>(11 + d);
    }
    for (int d = 9; d >= 0; --d) {
      rows[v][static_cast<uint8_t>(CobolSignTable[v].positive[d])] = static_cast<uint8_t>(1 + d);
    }
  }
  return rows;
}

constexpr std::array<ReverseRow, kCobolVendorCount> kReverse = BuildReverse();

}  // namespace

bool CobolSignLookup(int vendor, uint8_t byte, int* digit, bool* negative) {
  const uint8_t code = kReverse[CobolSignRowOf(vendor)][byte];
  if (code == 0) return false;
  *negative = code > 10;
  *digit = code > 10 ? code - 11 : code - 1;
  return true;
}

}  // namespace zq
