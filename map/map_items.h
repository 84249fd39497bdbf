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

}  // namespace zq
