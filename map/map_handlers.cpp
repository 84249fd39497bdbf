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
    {0x03, H2wEbcdic},  // Ebcdic
    {0x04, H2wEbcdicKana}, // EbcdicKana
    {0x05, H2wEbcdicSmall}, // EbcdicSmall
    {0x06, H2wUserA},   // UserA
    {0x07, H2wUserB},   // UserB
    {0x08, H2wKanji},   // Kanji
    {0x09, H2wKanjiMix}, // KanjiMix
    {0x0a, H2wNumeric}, // Numeric
    {0x0b, H2wNumericItem}, // ZoneDisp (Zone)
    {0x0c, H2wNumericItem}, // PackDisp (Pack)
    {0x0d, H2wComma},   // ","
    {0x0e, H2wQuote},   // the double quote
    {0x0f, H2wLineEnd}, // "!R"
    {0x10, ItemSetPositions}, // "@"
    {0x11, ItemSkipInput}, // "^"
    {0x12, ItemSkipOutput}, // "_"
    {0x13, H2wNumericItem}, // ZoneZone
    {0x14, H2wNumericItem}, // PackPack
    {0x15, H2wNumericItem}, // ZonePack
    {0x16, H2wNumericItem}, // PackZone
    {0x17, ItemYear},   // Year
    {0x18, ItemDateDelim}, // DateDelim
    {0x19, H2wDate},    // Date
    {0x1a, ItemBy},     // BY
    {0x1b, H2wNumericItem}, // DispZone
    {0x1c, H2wNumericItem}, // DispPack
    {0x1d, H2wNewLine}, // "!N"
    {0x1e, ItemSelectField}, // "@@"
    {0x1f, ByteSwapItem}, // BinaryX
    {0x20, H2wNumericItem}, // DispBin
    {0x21, H2wNumericItem}, // BinDisp
    {0x22, H2wNumericItem}, // ZoneBin
    {0x23, H2wNumericItem}, // PackBin
    {0x24, H2wNumericItem}, // BinZone
    {0x25, H2wNumericItem}, // BinPack
    {0x26, H2wNumericItem}, // BinBin
};

constexpr HandlerRow kWinToHostRows[] = {
    {0x00, W2hBinary},  // Binary
    {0x01, W2hAnk},     // Ank
    {0x02, W2hJis},     // Jis
    {0x03, W2hEbcdic},  // Ebcdic
    {0x04, W2hEbcdicKana}, // EbcdicKana
    {0x05, W2hEbcdicSmall}, // EbcdicSmall
    {0x06, W2hUserA},   // UserA
    {0x07, W2hUserB},   // UserB
    {0x08, W2hKanji},   // Kanji
    {0x09, W2hKanjiMix}, // KanjiMix
    {0x0a, W2hNumeric}, // Numeric
    {0x0b, W2hNumericItem}, // DispZone (Zone)
    {0x0c, W2hNumericItem}, // DispPack (Pack)
    {0x0d, W2hShiftIn}, // "!I"
    {0x0e, W2hShiftOut}, // "!O"
    {0x0f, W2hComma},   // ","
    {0x10, W2hQuote},   // the double quote
    {0x11, ItemSetPositions}, // "@"
    {0x12, ItemSkipInput}, // "^"
    {0x13, ItemSkipOutput}, // "_"
    {0x14, W2hNumericItem}, // ZoneZone
    {0x15, W2hNumericItem}, // PackPack
    {0x16, W2hNumericItem}, // ZonePack
    {0x17, W2hNumericItem}, // PackZone
    {0x18, ItemYear},   // Year
    {0x19, ItemDateDelim}, // DateDelim
    {0x1a, W2hDate},    // Date
    {0x1b, ItemBy},     // BY
    {0x1c, W2hNumericItem}, // ZoneDisp
    {0x1d, W2hNumericItem}, // PackDisp
    {0x1e, W2hLineEnd}, // "!R"
    {0x1f, W2hNewLine}, // "!N"
    {0x20, ItemSelectField}, // "@@"
    {0x21, ByteSwapItem}, // BinaryX
    {0x22, W2hNumericItem}, // DispBin
    {0x23, W2hNumericItem}, // BinDisp
    {0x24, W2hNumericItem}, // ZoneBin
    {0x25, W2hNumericItem}, // PackBin
    {0x26, W2hNumericItem}, // BinZone
    {0x27, W2hNumericItem}, // BinPack
    {0x28, W2hNumericItem}, // BinBin
};

}  // namespace

constinit const MapHandlerTable kHostToWinHandlers = BuildTable(kHostToWinRows);
constinit const MapHandlerTable kWinToHostHandlers = BuildTable(kWinToHostRows);

}  // namespace zq
