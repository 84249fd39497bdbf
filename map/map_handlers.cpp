// The item handler tables: one row per opcode of each direction, in opcode
// order. A nullptr handler skips its item.
#include <array>

#include "map/map_items.h"

namespace zq {
namespace {

// Pairs an opcode with the handler that BuildTable stores at that opcode's index.
struct HandlerRow {
  uint8_t opcode;
  MapItemHandler handler;
};

template <size_t N>
constexpr MapHandlerTable BuildTable(const HandlerRow (&rows)[N]) {
  // The table is value-initialized, so every opcode without a row holds nullptr and its item is
  // skipped. If an opcode appears in two rows, the later row wins.
  MapHandlerTable table{};
  for (const HandlerRow& row : rows) table[row.opcode] = row.handler;
  return table;
}

// Every zoned, packed, display and binary number conversion shares H2wNumberConversion. The set
// positions, skip, year, date delimiter, By, select field and byte swap handlers are shared with
// the other direction.
constexpr HandlerRow kHostToWinRows[] = {
    {kH2wBinary, H2wBinary},
    {kH2wAnk, H2wAnk},
    {kH2wJis, H2wJis},
    {kH2wEbcdic, H2wEbcdic},
    {kH2wEbcdicKana, H2wEbcdicKana},
    {kH2wEbcdicSmall, H2wEbcdicSmall},
    {kH2wUserA, H2wUserA},
    {kH2wUserB, H2wUserB},
    {kH2wKanji, H2wKanji},
    {kH2wKanjiMix, H2wKanjiMix},
    {kH2wNumeric, H2wNumeric},
    {kH2wZoneDisp, H2wNumberConversion},
    {kH2wPackDisp, H2wNumberConversion},
    {kH2wComma, H2wComma},
    {kH2wQuote, H2wQuote},
    {kH2wDelimitedLineEnd, H2wLineEnd},
    {kH2wSetPositions, ItemSetPositions},
    {kH2wSkipInput, ItemSkipInput},
    {kH2wSkipOutput, ItemSkipOutput},
    {kH2wZoneZone, H2wNumberConversion},
    {kH2wPackPack, H2wNumberConversion},
    {kH2wZonePack, H2wNumberConversion},
    {kH2wPackZone, H2wNumberConversion},
    {kH2wYear, ItemYear},
    {kH2wDateDelim, ItemDateDelim},
    {kH2wDate, H2wDate},
    {kH2wBy, ItemBy},
    {kH2wDispZone, H2wNumberConversion},
    {kH2wDispPack, H2wNumberConversion},
    {kH2wNewLine, H2wNewLine},
    {kH2wSelectField, ItemSelectField},
    {kH2wBinaryX, ByteSwapItem},
    {kH2wDispBin, H2wNumberConversion},
    {kH2wBinDisp, H2wNumberConversion},
    {kH2wZoneBin, H2wNumberConversion},
    {kH2wPackBin, H2wNumberConversion},
    {kH2wBinZone, H2wNumberConversion},
    {kH2wBinPack, H2wNumberConversion},
    {kH2wBinBin, H2wNumberConversion},
};

// Only this direction has rows for ShiftIn and ShiftOut. The number conversions here share
// W2hNumberConversion.
constexpr HandlerRow kWinToHostRows[] = {
    {kW2hBinary, W2hBinary},
    {kW2hAnk, W2hAnk},
    {kW2hJis, W2hJis},
    {kW2hEbcdic, W2hEbcdic},
    {kW2hEbcdicKana, W2hEbcdicKana},
    {kW2hEbcdicSmall, W2hEbcdicSmall},
    {kW2hUserA, W2hUserA},
    {kW2hUserB, W2hUserB},
    {kW2hKanji, W2hKanji},
    {kW2hKanjiMix, W2hKanjiMix},
    {kW2hNumeric, W2hNumeric},
    {kW2hDispZone, W2hNumberConversion},
    {kW2hDispPack, W2hNumberConversion},
    {kW2hShiftIn, W2hShiftIn},
    {kW2hShiftOut, W2hShiftOut},
    {kW2hComma, W2hComma},
    {kW2hQuote, W2hQuote},
    {kW2hSetPositions, ItemSetPositions},
    {kW2hSkipInput, ItemSkipInput},
    {kW2hSkipOutput, ItemSkipOutput},
    {kW2hZoneZone, W2hNumberConversion},
    {kW2hPackPack, W2hNumberConversion},
    {kW2hZonePack, W2hNumberConversion},
    {kW2hPackZone, W2hNumberConversion},
    {kW2hYear, ItemYear},
    {kW2hDateDelim, ItemDateDelim},
    {kW2hDate, W2hDate},
    {kW2hBy, ItemBy},
    {kW2hZoneDisp, W2hNumberConversion},
    {kW2hPackDisp, W2hNumberConversion},
    {kW2hDelimitedLineEnd, W2hLineEnd},
    {kW2hNewLine, W2hNewLine},
    {kW2hSelectField, ItemSelectField},
    {kW2hBinaryX, ByteSwapItem},
    {kW2hDispBin, W2hNumberConversion},
    {kW2hBinDisp, W2hNumberConversion},
    {kW2hZoneBin, W2hNumberConversion},
    {kW2hPackBin, W2hNumberConversion},
    {kW2hBinZone, W2hNumberConversion},
    {kW2hBinPack, W2hNumberConversion},
    {kW2hBinBin, W2hNumberConversion},
};

}  // namespace

// constinit makes BuildTable run at compile time, so both tables are filled before any dynamic
// initialization and do not depend on the initialization order of other files.
constinit const MapHandlerTable kHostToWinHandlers = BuildTable(kHostToWinRows);
constinit const MapHandlerTable kWinToHostHandlers = BuildTable(kWinToHostRows);

}  // namespace zq
