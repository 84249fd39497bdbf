// The character items that move bytes with or without a table.
#include "codes/code_tables.h"
#include "map/map_items.h"

namespace zq {

void CharacterItem(MapRunState& run, const MapItem& item, const uint8_t* table, uint8_t pad,
                   bool selectText) {
  InputRecord& in = *run.input;
  OutputRecord& out = *run.output;
  uint32_t left = in.Left();
  long width = EvalWidth(item.param[0], in.position, in.length);
  // The input count takes the width only when it fits: with 3 bytes left, a width of 5 and a
  // negative width (blank or failing) both give 3, while a width of 2 gives 2.
  uint32_t inCount = (width >= 0 && static_cast<uint32_t>(width) <= left) ? static_cast<uint32_t>(width) : left;
  const uint8_t* src = in.Data() + in.position;
  // Under any Select the item only advances the input by the whole input count and writes nothing;
  // a Str Select with `selectText` also takes at most kSelectTextMax translated bytes as the
  // Select value.
  if (run.selectMode != kSelectOff) {
    if (run.selectMode == kSelectStr && selectText) {
      uint8_t text[kSelectTextMax];
      uint32_t n = inCount < kSelectTextMax ? inCount : static_cast<uint32_t>(kSelectTextMax);
      for (uint32_t i = 0; i < n; ++i) text[i] = table != nullptr ? table[src[i]] : src[i];
      SetSelectText(run, std::span<const uint8_t>(text, n));
    }
    in.position += inCount;
    return;
  }
  // "$" of an output width: the used length of a Windows record, the length of a host record.
  unsigned dollar = run.direction == HostToWin ? out.used : out.capacity;
  long outWidth = EvalWidth(item.param[1], out.position, dollar);
  // Without an output width the output count is the input count, and either way it is cut to the
  // room left in the output record.
  uint32_t outCount = outWidth >= 0 ? static_cast<uint32_t>(outWidth) : inCount;
  if (outCount > out.Room()) outCount = out.Room();
  uint8_t* dst = out.bytes + out.position;
  // The shorter count sets the copy: inCount 3 and outCount 5 copy 3 bytes and pad 2, while
  // inCount 5 and outCount 3 copy 3 and drop 2, since the input still advances by 5.
  uint32_t copied = inCount < outCount ? inCount : outCount;
  for (uint32_t i = 0; i < copied; ++i) dst[i] = table != nullptr ? table[src[i]] : src[i];
  for (uint32_t i = copied; i < outCount; ++i) dst[i] = pad;
  in.position += inCount;
  out.position += outCount;
  NoteOutputEnd(out);
}

void H2wBinary(MapRunState& run, const MapItem& item) {
  // A random file pads with 0x00, any other with blanks.
  CharacterItem(run, item, nullptr, run.settings.randomFile ? 0x00 : 0x20, false);
}

void H2wAnk(MapRunState& run, const MapItem& item) {
  CharacterItem(run, item, CodeValues.ankInHostToWin, 0x20, true);
}

void H2wJis(MapRunState& run, const MapItem& item) { CharacterItem(run, item, nullptr, 0x20, true); }

void W2hBinary(MapRunState& run, const MapItem& item) {
  // Mainframes and office computers pad with 0x00, Unix and Windows hosts with blanks.
  CharacterItem(run, item, nullptr, CodeValues.hostPlatform == 0 ? 0x00 : 0x20, false);
}

void W2hAnk(MapRunState& run, const MapItem& item) {
  CharacterItem(run, item, CodeValues.ankInWinToHost, CodeValues.hostAnkBlank, true);
}

void W2hJis(MapRunState& run, const MapItem& item) { CharacterItem(run, item, nullptr, 0x20, true); }

void ItemBy(MapRunState& run, const MapItem& item) {
  if (run.selectMode == kSelectOff) return;
  long value = EvalWidth(item.param[0], run.input->position, run.input->length);
  NumericValue v;
  // A negative width value (blank or failing) becomes 0.
  v.integerPart = value < 0 ? 0 : value;
  SetSelectNumber(run, v);
}

}  // namespace zq
