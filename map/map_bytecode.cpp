// Lengths of compiled instructions.
#include "map/map_bytecode.h"

namespace zq {

// Yields 0 both for the end byte and for any instruction that would run past `size`, so a caller
// stepping through the code stops at either.
uint32_t MapInstructionLength(const uint8_t* code, uint32_t size, uint32_t pos) {
  if (pos >= size || code[pos] == kOpEnd) return 0;
  const uint8_t op = code[pos];
  if (IsMapItemOpcode(op)) {
    if (pos + kMapItemHeadSize > size) return 0;
    uint32_t p = pos + kMapItemHeadSize;
    for (int i = 0; i < code[pos + 1]; ++i) {
      if (p >= size) return 0;
      p += 1 + code[p];
    }
    return p <= size ? p - pos : 0;
  }
  uint32_t p = pos + kMapStatementSize;
  if (p > size) return 0;
  if (op == kOpCase) {
    // The second argument, read at byte 5, holds the Select type that sizes each entry of the
    // value list, which runs to the end byte.
    const int type = MapArg(code + pos + 5);
    while (p < size && code[p] != kOpEnd) {
      if (type == kSelectTypeStr) {
        if (p + kCaseStrHeadSize > size) return 0;
        p += kCaseStrHeadSize + CaseTextLength(code + p);
      } else {
        p += type == kSelectTypeDec ? kCaseDecEntrySize : kCaseIntEntrySize;
      }
    }
    if (p >= size) return 0;
    ++p;  // the 0xFF after the values
  }
  return p - pos;
}

}  // namespace zq
