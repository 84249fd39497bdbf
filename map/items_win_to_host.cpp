// Field items of PutData and PutRand: the Windows record is the input, the
// host record the output.
#include <cstring>

#include "codes/code_tables.h"
#include "codes/kanji_convert.h"
#include "codes/mixed_field.h"
#include "codes/unconverted_log.h"
#include "map/decimal_work.h"
#include "map/items_common.h"
#include "map/map_items.h"

namespace zq {

namespace {

// UserA and UserB: host blanks in a Data transfer, the record's 0x00 in a Random one.
uint8_t UserPad(const MapRunState& run) { return run.settings.randomFile ? 0x00 : CodeValues.hostAnkBlank; }

bool IsNumericTextChar(uint8_t c) {
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'D' || c == 'E' ||
         c == 'd' || c == 'e';
}

// The host blank and line end of a PC-style host.
BlankCode HostBlankCode() { return CodeValues.hostKanjiCode == kKanjiEuc ? BlankCode::kEuc : BlankCode::kShiftJis; }
void AppendHostLineEnd(OutputRecord& out) {
  static constexpr uint8_t kCrLf[2] = {0x0D, 0x0A};
  if (CodeValues.hostKanjiCode == kKanjiEuc) {
    AppendWhole(out, kCrLf + 1, 1);
  } else {
    AppendWhole(out, kCrLf, 2);
  }
}
// The host record is a delimited text line: a PC-style host with HostFile Data and HostDelimited.
bool HostDelimited(const MapRunState& run) { return PcTextHost(run) && run.settings.hostDelimited; }

// The host form of a Windows kanji blank (0x81 0x40, or a pair of half-width blanks).
uint32_t HostBlankFor(uint32_t windowsBlank) {
  const CodeWorkingValues& v = CodeValues;
  if (!(v.method.pcOptions & kPcNativeBlankOut)) return static_cast<uint32_t>(v.hostKanjiBlank[0] << 8 | v.hostKanjiBlank[1]);
  if (v.hostKanjiCode == kKanjiEuc) return 0xA1A1;
  if (v.hostKanjiCode == kKanjiShiftJis) return 0x8140;
  return windowsBlank;
}

// Converts a Windows field into pure double-byte host characters at
// dst[0..size); returns the bytes written. A character that does not fit
// whole ends the field.
uint32_t ConvertWinKanjiField(const uint8_t* src, uint32_t count, uint8_t* dst, uint32_t size) {
  const CodeWorkingValues& v = CodeValues;
  // Two half-width blanks are one kanji blank when the method pairs them:
  // its Windows kanji blank is 0x20 0x20, or it economises on shifts.
  const bool pairBlanks = (v.method.flags & (kMethodWinBlankHalf | kMethodEconomyMask)) != 0;
  MixedFieldJob job;
  job.input = src;
  job.inputLength = count;
  uint32_t n = 0;
  uint16_t previous = 0;        // the last Windows character converted, for mark merging
  uint32_t previousLength = 0;  // its host bytes
  for (;;) {
    const uint32_t c = NextWinChar(job, pairBlanks);
    if (c == kCharEnd) break;
    uint32_t host;
    uint16_t sjis = 0;
    uint32_t back = 0;  // bytes of the previous character a merged mark takes back
    if (c & kCharRaw) {
      host = c & 0xFFFFFF;  // a host code typed on Windows stands as it is
    } else {
      if (c & kCharDouble) {
        sjis = static_cast<uint16_t>(c);
      } else {
        const uint8_t b = static_cast<uint8_t>(c);
        if (b < 0x20) continue;  // control characters have no place in a kanji field
        // A single byte is made full-width; a voiced mark joins the kana before it.
        const uint32_t full = HalfKanaToFull(b, previous);
        if ((full & kMergeMark) && previous != 0) back = previousLength;
        sjis = static_cast<uint16_t>(full);
      }
      if (sjis == 0x8140 || ((c & kCharDouble) && sjis == 0x2020)) {
        host = HostBlankFor(sjis);
      } else {
        LogSite.inputPosition = LogSite.inputBase + static_cast<int64_t>(job.inputPosition) - 2;
        LogSite.outputPosition = LogSite.outputBase + (n - back);
        host = JisToHostKanjiFast(sjis);
      }
    }
    const bool ss3 = (host & 0xFF0000) == kSs3Mark;
    const uint32_t width = ss3 ? 3 : 2;
    if (n - back + width > size) break;
    n -= back;
    if (ss3) dst[n++] = 0x8F;
    dst[n++] = static_cast<uint8_t>(host >> 8);
    dst[n++] = static_cast<uint8_t>(host);
    previous = sjis;
    previousLength = width;
  }
  return n;
}

// The numeric items of this direction by opcode: reader of the Windows
// field, writer of the host field, and where the item is not carried out
// (a PutData line holds no packed or binary Windows fields; a PC-style host
// written as text lines holds no packed or binary host fields).
struct NumericOpRow {
  uint8_t opcode;
  NumericItemRow row;
};
constexpr NumericOpRow kWinToHostNumeric[] = {
    {kW2hDispZone, {kReadDisplay, kWriteZoned, false, false}},
    {kW2hDispPack, {kReadDisplay, kWritePacked, false, true}},
    {kW2hZoneZone, {kReadZoned, kWriteZoned, false, false}},
    {kW2hPackPack, {kReadPacked, kWritePacked, true, true}},
    {kW2hZonePack, {kReadZoned, kWritePacked, false, true}},
    {kW2hPackZone, {kReadPacked, kWriteZoned, true, false}},
    {kW2hZoneDisp, {kReadZoned, kWriteDisplay, false, false}},
    {kW2hPackDisp, {kReadPacked, kWriteDisplay, true, false}},
    {kW2hDispBin, {kReadDisplay, kWriteBinary, false, true}},
    {kW2hBinDisp, {kReadBinary, kWriteDisplay, true, false}},
    {kW2hZoneBin, {kReadZoned, kWriteBinary, false, true}},
    {kW2hPackBin, {kReadPacked, kWriteBinary, true, true}},
    {kW2hBinZone, {kReadBinary, kWriteZoned, true, false}},
    {kW2hBinPack, {kReadBinary, kWritePacked, true, true}},
    {kW2hBinBin, {kReadBinary, kWriteBinary, true, true}},
};

// The commonest PutData items, DispZone, DispPack and DispBin outside a
// Select, when their display text has the plain form (blanks, sign, digits,
// ".", digits): the text read by the fast way of the display reader, the
// host field written as NumericItem writes it. False, with nothing done, for
// everything else, which NumericItem then carries out.
bool PlainDisplayItem(MapRunState& run, const MapItem& item) {
  const uint8_t op = item.opcode;
  if (run.selectMode != kSelectOff || (op != kW2hDispZone && op != kW2hDispPack && op != kW2hDispBin)) {
    return false;
  }
  if (op != kW2hDispZone && PcTextHost(run)) return false;  // no packed or binary field in a text line
  NumericPicture picture;
  BinaryPicture binary;
  if (op == kW2hDispBin ? !DecodeBinaryPicture(item.param[1], &binary) : !DecodeNumericPicture(item.param[1], &picture)) {
    return false;
  }
  InputRecord& in = *run.input;
  const long width = EvalWidth(item.param[0], in.position, in.length);
  uint32_t count = width >= 0 ? static_cast<uint32_t>(width) : static_cast<uint32_t>(kDefaultDisplayWidth);
  if (count > in.Left()) count = in.Left();
  DecimalWork work;
  if (!ReadPlainDisplay(work, ByteSpan(in.Data() + in.position, count))) return false;
  in.position += count;
  OutputRecord& out = *run.output;
  const OutSpan room(out.bytes + out.position, out.Room());
  const NumericHost host = CurrentNumericHost();
  const int written = op == kW2hDispBin    ? WriteHostBinary(work, binary, room, host)
                      : op == kW2hDispPack ? WriteHostPacked(work, picture, room, host)
                                           : WriteHostZoned(work, picture, room, host);
  out.position += static_cast<uint32_t>(written);
  NoteOutputEnd(out);
  return true;
}

}  // namespace

// ---- character items ----------------------------------------------------------------

void W2hEbcdic(MapRunState& run, const MapItem& item) {
  CharacterItem(run, item, CodeValues.winToHostAnk, 0x40, true);
}
void W2hEbcdicKana(MapRunState& run, const MapItem& item) {
  CharacterItem(run, item, CodeValues.ankTables[kJis8ToEk], 0x40, true);
}
void W2hEbcdicSmall(MapRunState& run, const MapItem& item) {
  CharacterItem(run, item, CodeValues.ankTables[kAsciiToEs], 0x40, true);
}
void W2hUserA(MapRunState& run, const MapItem& item) {
  CharacterItem(run, item, CodeValues.ankTables[kUserA], UserPad(run), false);
}
void W2hUserB(MapRunState& run, const MapItem& item) {
  CharacterItem(run, item, CodeValues.ankTables[kUserB], UserPad(run), false);
}

void W2hKanji(MapRunState& run, const MapItem& item) {
  InputRecord& in = *run.input;
  const uint32_t inCount = CharacterInputCount(run, item);
  const uint8_t* src = in.Data() + in.position;
  if (run.selectMode == kSelectInt || run.selectMode == kSelectDec) {
    in.position += inCount;
    return;
  }
  SetKanjiLogField(run, item);
  if (run.selectMode == kSelectStr) {
    uint8_t text[kSelectTextMax];
    const uint32_t n = ConvertWinKanjiField(src, inCount, text, kSelectTextMax);
    SetSelectText(run, std::span<const uint8_t>(text, n));
    in.position += inCount;
    return;
  }
  WriteKanjiField(run, item, inCount, ConvertWinKanjiField, CodeValues.hostKanjiBlank, CodeValues.hostAnkBlank);
}

// A mixed field towards the host. In a Select it only consumes its input:
// host shift codes and kanji bytes make no text that a Case value could name.
void W2hKanjiMix(MapRunState& run, const MapItem& item) {
  InputRecord& in = *run.input;
  const uint32_t inCount = CharacterInputCount(run, item);
  if (run.selectMode == kSelectOff) {
    OutputRecord& out = *run.output;
    const uint32_t outCount = CharacterOutputCount(run, item, inCount);
    SetKanjiLogField(run, item);
    MixedFieldJob job;
    job.input = in.Data() + in.position;
    job.inputLength = inCount;
    job.output = out.bytes + out.position;
    job.outputSize = outCount;
    ConvertWinMixed(job);  // pads the field with the method's blank
    out.position += outCount;
    NoteOutputEnd(out);
  }
  in.position += inCount;
}

void W2hNumeric(MapRunState& run, const MapItem& item) {
  InputRecord& in = *run.input;
  const long width = EvalWidth(item.param[0], in.position, in.length);
  const uint32_t given = width >= 0 ? static_cast<uint32_t>(width) : static_cast<uint32_t>(kDefaultDisplayWidth);
  const uint32_t inCount = given < in.Left() ? given : in.Left();
  const uint8_t* src = in.Data() + in.position;
  in.position += inCount;
  if (run.selectMode != kSelectOff) return;
  OutputRecord& out = *run.output;
  uint32_t outCount = given;  // the width as given, before the record's end cut it
  if (!item.param[1].empty()) {
    const long w = EvalWidth(item.param[1], out.position, out.capacity);
    outCount = w >= 0 ? static_cast<uint32_t>(w) : out.Room();
  }
  if (outCount > out.Room()) outCount = out.Room();
  uint8_t* dst = out.bytes + out.position;
  std::memset(dst, CodeValues.hostAnkBlank, outCount);
  const uint8_t* table = CodeValues.ankInWinToHost != nullptr ? CodeValues.ankInWinToHost : kIdentityAnk;
  uint32_t k = outCount;
  for (uint32_t i = inCount; i > 0 && k > 0; --i) {
    const uint8_t c = src[i - 1];
    if (IsNumericTextChar(c)) dst[--k] = table[c];
  }
  out.position += outCount;
  NoteOutputEnd(out);
}

// ---- numeric items ------------------------------------------------------------------

void W2hNumberConversion(MapRunState& run, const MapItem& item) {
  if (PlainDisplayItem(run, item)) return;
  for (const NumericOpRow& r : kWinToHostNumeric) {
    if (r.opcode == item.opcode) {
      NumericItem(run, item, r.row);
      return;
    }
  }
}

// ---- shift codes --------------------------------------------------------------------------

void W2hShiftIn(MapRunState& run, const MapItem& item) {
  if (run.selectMode != kSelectOff) return;
  OutputRecord& out = *run.output;
  const CodeWorkingValues& v = CodeValues;
  if (v.kiLength > 0) {
    if (out.Room() < v.kiLength) return;
    std::memcpy(out.bytes + out.position, v.ki, v.kiLength);
    out.position += v.kiLength;
  }
  if (!item.param[0].empty() && out.Room() >= 1) {
    // A length byte after the shift-in: "." counts the length byte itself.
    const long w = EvalWidth(item.param[0], out.position + 1, out.capacity);
    out.bytes[out.position++] = w < 0 ? 0xFF : static_cast<uint8_t>(w);
  }
  NoteOutputEnd(out);
}

void W2hShiftOut(MapRunState& run, const MapItem& item) {
  if (run.selectMode != kSelectOff) return;
  AppendWhole(*run.output, CodeValues.ko, CodeValues.koLength);
}

// ---- delimited host text ------------------------------------------------------------------

void W2hComma(MapRunState& run, const MapItem& item) {
  NextInputField(run);
  if (run.selectMode != kSelectOff || !HostDelimited(run)) return;
  CloseOutputField(*run.output, 0xFF, run.settings.compress, HostBlankCode());
}

void W2hQuote(MapRunState& run, const MapItem& item) {
  if (run.selectMode != kSelectOff || !HostDelimited(run)) return;
  CloseOutputField(*run.output, 0x22, run.settings.compress, HostBlankCode());
}

void W2hLineEnd(MapRunState& run, const MapItem& item) {
  if (run.selectMode != kSelectOff || !PcStyleHost()) return;
  if (run.settings.hostFileData) {
    if (!run.settings.hostDelimited) return;  // a text line ends by itself
    CloseOutputField(*run.output, 0xFF, run.settings.compress, HostBlankCode());
  }
  AppendHostLineEnd(*run.output);
}

void W2hNewLine(MapRunState& run, const MapItem& item) {
  if (run.selectMode != kSelectOff || !PcStyleHost()) return;
  if (HostDelimited(run)) CloseOutputField(*run.output, 0xFF, run.settings.compress, HostBlankCode());
  AppendHostLineEnd(*run.output);
}

// ---- dates ------------------------------------------------------------------------------

void W2hDate(MapRunState& run, const MapItem& item) {
  DateItem(run, item, nullptr, CodeValues.ankInWinToHost);
}

}  // namespace zq
