// Item handlers by direction. Each follows the contract at the top of
// map/map_runtime.h; the tables of map/map_handlers.cpp name them by opcode.
#pragma once
#include "map/map_runtime.h"

namespace zq {

// Character items that move bytes (map/map_items_basic.cpp).
void H2wBinary(MapRunState& run, const MapItem& item);
void H2wAnk(MapRunState& run, const MapItem& item);
void H2wJis(MapRunState& run, const MapItem& item);
void W2hBinary(MapRunState& run, const MapItem& item);
void W2hAnk(MapRunState& run, const MapItem& item);
void W2hJis(MapRunState& run, const MapItem& item);
// BY: the value of its width expression as the Select value (both directions).
void ItemBy(MapRunState& run, const MapItem& item);

// The frame of the character items: input count from the first width (what
// is left when blank, failing or too large), output count from the second
// (else the input count; at most the room left); each byte through `table`
// (nullptr: as it is), the rest padded with `pad`, the whole input count
// consumed. In a Str Select with `selectText` the translated input becomes
// the Select value; in any Select nothing is written.
void CharacterItem(MapRunState& run, const MapItem& item, const uint8_t* table, uint8_t pad,
                   bool selectText);

// Host to Windows (map/items_host_to_win.cpp).
void H2wEbcdic(MapRunState& run, const MapItem& item);
void H2wEbcdicKana(MapRunState& run, const MapItem& item);
void H2wEbcdicSmall(MapRunState& run, const MapItem& item);
void H2wUserA(MapRunState& run, const MapItem& item);
void H2wUserB(MapRunState& run, const MapItem& item);
void H2wKanji(MapRunState& run, const MapItem& item);
void H2wKanjiMix(MapRunState& run, const MapItem& item);
void H2wNumeric(MapRunState& run, const MapItem& item);
// Zone, Pack and every zoned/packed/binary/display item, by its opcode.
void H2wNumberConversion(MapRunState& run, const MapItem& item);
void H2wComma(MapRunState& run, const MapItem& item);
void H2wQuote(MapRunState& run, const MapItem& item);
void H2wLineEnd(MapRunState& run, const MapItem& item);  // "!R"
void H2wNewLine(MapRunState& run, const MapItem& item);  // "!N"
void H2wDate(MapRunState& run, const MapItem& item);

// Windows to host (map/items_win_to_host.cpp).
void W2hEbcdic(MapRunState& run, const MapItem& item);
void W2hEbcdicKana(MapRunState& run, const MapItem& item);
void W2hEbcdicSmall(MapRunState& run, const MapItem& item);
void W2hUserA(MapRunState& run, const MapItem& item);
void W2hUserB(MapRunState& run, const MapItem& item);
void W2hKanji(MapRunState& run, const MapItem& item);
void W2hKanjiMix(MapRunState& run, const MapItem& item);
void W2hNumeric(MapRunState& run, const MapItem& item);
void W2hNumberConversion(MapRunState& run, const MapItem& item);
void W2hShiftIn(MapRunState& run, const MapItem& item);   // "!I"
void W2hShiftOut(MapRunState& run, const MapItem& item);  // "!O"
void W2hComma(MapRunState& run, const MapItem& item);
void W2hQuote(MapRunState& run, const MapItem& item);
void W2hLineEnd(MapRunState& run, const MapItem& item);   // "!R"
void W2hNewLine(MapRunState& run, const MapItem& item);   // "!N"
void W2hDate(MapRunState& run, const MapItem& item);

// Both directions (map/items_common.cpp).
void ItemSetPositions(MapRunState& run, const MapItem& item);  // "@"
void ItemSkipInput(MapRunState& run, const MapItem& item);     // "^"
void ItemSkipOutput(MapRunState& run, const MapItem& item);    // "_"
void ItemSelectField(MapRunState& run, const MapItem& item);   // "@@"
void ItemYear(MapRunState& run, const MapItem& item);
void ItemDateDelim(MapRunState& run, const MapItem& item);
void ByteSwapItem(MapRunState& run, const MapItem& item);      // BinaryX

}  // namespace zq
