// The item handler tables: one row per opcode of each direction, in opcode
// order. A nullptr handler skips its item.
#include <array>

#include "map/map_items.h"

namespace zq {
namespace {

struct HandlerRow {
  uint8_t opcode;
  MapItemHandler handler;
};

template <size_t N>
constexpr MapHandlerTable BuildTable(const HandlerRow (&rows)[N]) {
  MapHandlerTable table{};
  for (const HandlerRow& row : rows) table[row.opcode & 0x7F] = row.handler;
  return table;
}

constexpr HandlerRow kHostToWinRows[] = {
    {0x00, H2wBinary},  // Binary
    {0x01, H2wAnk},     // Ank
    {0x02, H2wJis},     // Jis
    {0x03, nullptr},    // Ebcdic
    {0x04, nullptr},    // EbcdicKana
    {0x05, nullptr},    // EbcdicSmall
    {0x06, nullptr},    // UserA
    {0x07, nullptr},    // UserB
    {0x08, nullptr},    // Kanji
    {0x09, nullptr},    // KanjiMix
    {0x0a, nullptr},    // Numeric
    {0x0b, nullptr},    // ZoneDisp (Zone)
    {0x0c, nullptr},    // PackDisp (Pack)
    {0x0d, nullptr},    // ","
    {0x0e, nullptr},    // the double quote
    {0x0f, nullptr},    // "!R"
    {0x10, nullptr},    // "@"
    {0x11, nullptr},    // "^"
    {0x12, nullptr},    // "_"
    {0x13, nullptr},    // ZoneZone
    {0x14, nullptr},    // PackPack
    {0x15, nullptr},    // ZonePack
    {0x16, nullptr},    // PackZone
    {0x17, nullptr},    // Year
    {0x18, nullptr},    // DateDelim
    {0x19, nullptr},    // Date
    {0x1a, ItemBy},     // BY
    {0x1b, nullptr},    // DispZone
    {0x1c, nullptr},    // DispPack
    {0x1d, nullptr},    // "!N"
    {0x1e, nullptr},    // "@@"
    {0x1f, nullptr},    // BinaryX
    {0x20, nullptr},    // DispBin
    {0x21, nullptr},    // BinDisp
    {0x22, nullptr},    // ZoneBin
    {0x23, nullptr},    // PackBin
    {0x24, nullptr},    // BinZone
    {0x25, nullptr},    // BinPack
    {0x26, nullptr},    // BinBin
};

constexpr HandlerRow kWinToHostRows[] = {
    {0x00, W2hBinary},  // Binary
    {0x01, W2hAnk},     // Ank
    {0x02, W2hJis},     // Jis
    {0x03, nullptr},    // Ebcdic
    {0x04, nullptr},    // EbcdicKana
    {0x05, nullptr},    // EbcdicSmall
    {0x06, nullptr},    // UserA
    {0x07, nullptr},    // UserB
    {0x08, nullptr},    // Kanji
    {0x09, nullptr},    // KanjiMix
    {0x0a, nullptr},    // Numeric
    {0x0b, nullptr},    // DispZone (Zone)
    {0x0c, nullptr},    // DispPack (Pack)
    {0x0d, nullptr},    // "!I"
    {0x0e, nullptr},    // "!O"
    {0x0f, nullptr},    // ","
    {0x10, nullptr},    // the double quote
    {0x11, nullptr},    // "@"
    {0x12, nullptr},    // "^"
    {0x13, nullptr},    // "_"
    {0x14, nullptr},    // ZoneZone
    {0x15, nullptr},    // PackPack
    {0x16, nullptr},    // ZonePack
    {0x17, nullptr},    // PackZone
    {0x18, nullptr},    // Year
    {0x19, nullptr},    // DateDelim
    {0x1a, nullptr},    // Date
    {0x1b, ItemBy},     // BY
    {0x1c, nullptr},    // ZoneDisp
    {0x1d, nullptr},    // PackDisp
    {0x1e, nullptr},    // "!R"
    {0x1f, nullptr},    // "!N"
    {0x20, nullptr},    // "@@"
    {0x21, nullptr},    // BinaryX
    {0x22, nullptr},    // DispBin
    {0x23, nullptr},    // BinDisp
    {0x24, nullptr},    // ZoneBin
    {0x25, nullptr},    // PackBin
    {0x26, nullptr},    // BinZone
    {0x27, nullptr},    // BinPack
    {0x28, nullptr},    // BinBin
};

}  // namespace

constinit const MapHandlerTable kHostToWinHandlers = BuildTable(kHostToWinRows);
constinit const MapHandlerTable kWinToHostHandlers = BuildTable(kWinToHostRows);

}  // namespace zq
