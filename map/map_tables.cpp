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

// Parameter kinds by class: [class][direction][slot].
constexpr MapParamKind W = kParamWidth, P = kParamPicture, B = kParamBinary, Y = kParamYear,
                       D = kParamDelim, M = kParamMask, N = kParamNone;
struct ClassRow {
  MapItemClass itemClass;
  MapParamKind kinds[2][3];  // [direction][slot]
};
constexpr ClassRow kClassRows[] = {
    {kClassCharacters, {{W, W, N}, {W, W, N}}},   // character items
    {kClassHostPicture, {{P, W, N}, {W, P, N}}},  // host zoned/packed <-> Windows display
    {kClassMark, {{N, N, N}, {N, N, N}}},         // marks without parameters
    {kClassPositions, {{W, W, N}, {W, W, N}}},    // "@"
    {kClassWidth, {{W, N, N}, {W, N, N}}},        // one width
    {kClassPictures, {{P, P, N}, {P, P, N}}},     // numeric to numeric
    {kClassYear, {{Y, Y, N}, {Y, Y, N}}},
    {kClassDateDelim, {{D, N, N}, {D, N, N}}},
    {kClassDate, {{M, M, N}, {M, M, N}}},
    {kClassWinPicture, {{W, P, N}, {P, W, N}}},   // host display <-> Windows zoned/packed
    {kClassDispBin, {{W, B, N}, {W, B, N}}},
    {kClassBinDisp, {{B, W, N}, {B, W, N}}},
    {kClassPictureBin, {{P, B, N}, {P, B, N}}},   // ZoneBin, PackBin
    {kClassBinPicture, {{B, P, N}, {B, P, N}}},   // BinZone, BinPack
    {kClassBinBin, {{B, B, N}, {B, B, N}}},
};
constexpr int kClassCount = sizeof kClassRows / sizeof kClassRows[0];
constexpr bool RowsInClassOrder() {
  for (int i = 0; i < kClassCount; ++i)
    if (kClassRows[i].itemClass != i) return false;
  return true;
}
static_assert(RowsInClassOrder());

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
  if (itemClass < 0 || itemClass >= kClassCount) return kNone;
  return kClassRows[itemClass].kinds[static_cast<int>(direction)];
}

}  // namespace zq
