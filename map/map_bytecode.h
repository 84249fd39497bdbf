// The byte format of compiled maps, in one place: how long an instruction is,
// how statement arguments, Case values and pictures are laid out, and the
// reads and writes of their multi-byte numbers. The compiler writes with
// these, the runtime, the dump and the trace read with them; the opcodes and
// the layout on one screen are in map/map_opcodes.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "map/map_opcodes.h"

namespace zq {

// ---- numbers -------------------------------------------------------------------
// A statement argument: 32-bit little-endian signed.
inline int32_t MapArg(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}
inline void PutMapArg(uint8_t* p, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}
// A number of a Case value list: 64-bit little-endian signed.
inline int64_t MapInt64(const uint8_t* p) {
  uint64_t u = 0;
  for (int i = 7; i >= 0; --i) u = u << 8 | p[i];
  return static_cast<int64_t>(u);
}
inline void PutMapInt64(uint8_t* p, int64_t v) {
  const uint64_t u = static_cast<uint64_t>(v);
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

// ---- statements ------------------------------------------------------------------
struct MapStatement {
  uint32_t address = 0;
  uint8_t op = 0;
  int32_t a0 = 0, a1 = 0, a2 = 0;
};
// The statement at `p` (kMapStatementSize bytes readable).
inline MapStatement ReadMapStatement(const uint8_t* p, uint32_t address) {
  return {address, p[0], MapArg(p + 1), MapArg(p + 5), MapArg(p + 9)};
}
inline void WriteMapStatement(uint8_t* p, uint8_t op, int32_t a0, int32_t a1, int32_t a2) {
  p[0] = op;
  PutMapArg(p + 1, a0);
  PutMapArg(p + 5, a1);
  PutMapArg(p + 9, a2);
}

// Case value entries: kind byte, then by Select type
//   Int (0): the value (8 bytes)                       9 bytes
//   Dec (1): integer part, 18-digit fraction (8 each)  17 bytes
//   Str (2): length (16-bit big-endian), the bytes      3 + length
enum MapSelectType : int { kSelectTypeInt = 0, kSelectTypeDec = 1, kSelectTypeStr = 2 };
inline constexpr uint32_t kCaseIntEntrySize = 9;
inline constexpr uint32_t kCaseDecEntrySize = 17;
inline constexpr uint32_t kCaseStrHeadSize = 3;
// The size of the entry at `e` (its head readable).
inline uint32_t CaseEntrySize(int type, const uint8_t* e) {
  if (type == kSelectTypeStr) return kCaseStrHeadSize + (static_cast<uint32_t>(e[1]) << 8 | e[2]);
  return type == kSelectTypeDec ? kCaseDecEntrySize : kCaseIntEntrySize;
}
inline uint32_t CaseTextLength(const uint8_t* e) { return static_cast<uint32_t>(e[1]) << 8 | e[2]; }
// The values that stand for Min and Max in Int and Dec entries.
inline constexpr int64_t kCaseMinValue = static_cast<int64_t>(0x8000000000000001ULL);
inline constexpr int64_t kCaseMaxValue = 0x7FFFFFFFFFFFFFFELL;

// The length of the instruction at `pos` of `code` (`size` bytes readable),
// or 0 when it is the end byte or runs past `size`.
uint32_t MapInstructionLength(const uint8_t* code, uint32_t size, uint32_t pos);

// ---- item parameters -----------------------------------------------------------------
// A field item: opcode, slot count, then per slot a length byte and its data.
inline constexpr uint32_t kMapItemHeadSize = 2;

// Picture data, as the compiler writes it (6 bytes, see map/map_opcodes.h).
inline constexpr uint8_t kPictureMark = 'p';
inline constexpr uint8_t kBinaryPictureMark = 'i';
inline constexpr size_t kPictureDataSize = 6;
// A width parameter: kWidthMark, the postfix code of its expression, kWidthEnd.
inline constexpr uint8_t kWidthMark = 'E';
inline constexpr uint8_t kWidthEnd = 0xFF;

// The fields of a picture ('p') or binary picture ('i') parameter.
struct MapPictureData {
  uint8_t mark = kPictureMark;
  uint8_t flags = 0;        // kPic* or kBin* flags of map/map_opcodes.h
  bool isSigned = false;
  uint8_t digits = 0;       // integer digits
  bool hasDecimals = false;
  uint8_t decimals = 0;
};
inline void EncodeMapPicture(const MapPictureData& p, uint8_t out[kPictureDataSize]) {
  out[0] = p.mark;
  out[1] = p.flags;
  out[2] = p.isSigned ? 1 : 0;
  out[3] = p.digits;
  out[4] = p.hasDecimals ? 1 : 0;
  out[5] = p.decimals;
}
// False unless `data` is 6 bytes of the kind `mark`.
inline bool DecodeMapPicture(std::span<const uint8_t> data, uint8_t mark, MapPictureData* p) {
  if (data.size() != kPictureDataSize || data[0] != mark) return false;
  p->mark = data[0];
  p->flags = data[1];
  p->isSigned = data[2] != 0;
  p->digits = data[3];
  p->hasDecimals = data[4] != 0;
  p->decimals = data[5];
  return true;
}

}  // namespace zq
