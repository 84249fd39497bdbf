// The item keyword tables of both directions, the parameter kinds of each
// item class and the date masks, all derived from map/map_opcodes.h.
#include "map/map_program.h"

namespace zq {
namespace {

#define ZQ_H2W_ROW(hk, hop, hcl, wk, wop, wcl, meaning) {hk, hop, hcl, meaning},
#define ZQ_W2H_ROW(hk, hop, hcl, wk, wop, wcl, meaning) {wk, wop, wcl, meaning},
// Rows whose keyword is nullptr in a direction are squeezed out below.
constexpr MapItemKeyword kH2wAll[] = {ZQ_MAP_ITEMS(ZQ_H2W_ROW)};
constexpr MapItemKeyword kW2hAll[] = {ZQ_MAP_ITEMS(ZQ_W2H_ROW)};
#undef ZQ_H2W_ROW
#undef ZQ_W2H_ROW
constexpr size_t kRowCount = sizeof(kH2wAll) / sizeof(kH2wAll[0]);

struct KeywordTable {
  MapItemKeyword rows[kRowCount + 1];
};

constexpr KeywordTable Squeeze(const MapItemKeyword (&all)[kRowCount]) {
  KeywordTable t{};
  size_t n = 0;
  for (size_t i = 0; i < kRowCount; ++i)
    if (all[i].keyword != nullptr) t.rows[n++] = all[i];
  t.rows[n] = {nullptr, 0, 0, nullptr};
  return t;
}

constexpr KeywordTable kHostToWinItems = Squeeze(kH2wAll);
constexpr KeywordTable kWinToHostItems = Squeeze(kW2hAll);

// Parameter kinds by class: [class][direction - 1][slot].
constexpr MapParamKind W = kParamWidth, P = kParamPicture, B = kParamBinary, Y = kParamYear,
                       D = kParamDelim, M = kParamMask, N = kParamNone;
constexpr MapParamKind kClassKinds[15][2][3] = {
    {{W, W, N}, {W, W, N}},  // 0 character items
    {{P, W, N}, {W, P, N}},  // 1 host zoned/packed <-> Windows display
    {{N, N, N}, {N, N, N}},  // 2 marks without parameters
    {{W, W, N}, {W, W, N}},  // 3 "@"
    {{W, N, N}, {W, N, N}},  // 4 one width
    {{P, P, N}, {P, P, N}},  // 5 numeric to numeric
    {{Y, Y, N}, {Y, Y, N}},  // 6 Year
    {{D, N, N}, {D, N, N}},  // 7 DateDelim
    {{M, M, N}, {M, M, N}},  // 8 Date
    {{W, P, N}, {P, W, N}},  // 9 host display <-> Windows zoned/packed
    {{W, B, N}, {W, B, N}},  // 10 DispBin
    {{B, W, N}, {B, W, N}},  // 11 BinDisp
    {{P, B, N}, {P, B, N}},  // 12 ZoneBin, PackBin
    {{B, P, N}, {B, P, N}},  // 13 BinZone, BinPack
    {{B, B, N}, {B, B, N}},  // 14 BinBin
};

}  // namespace

const MapItemKeyword* MapItemTable(MapDirection direction) {
  return direction == WinToHost ? kWinToHostItems.rows : kHostToWinItems.rows;
}

const MapItemKeyword* MapItemByOpcode(MapDirection direction, uint8_t opcode) {
  for (const MapItemKeyword* row = MapItemTable(direction); row->keyword != nullptr; ++row)
    if (row->opcode == opcode) return row;
  return nullptr;
}

const MapParamKind* MapClassKinds(int itemClass, MapDirection direction) {
  static constexpr MapParamKind kNone[3] = {N, N, N};
  if (itemClass < 0 || itemClass > 14) return kNone;
  return kClassKinds[itemClass][direction == WinToHost ? 1 : 0];
}

}  // namespace zq
