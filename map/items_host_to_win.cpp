// Field items of GetData and GetRand: the host record is the input, the
// Windows record the output.
#include <cstring>

#include "codes/code_tables.h"
#include "codes/kanji_convert.h"
#include "codes/mixed_field.h"
#include "codes/unconverted_log.h"
#include "map/items_common.h"
#include "map/map_items.h"

namespace zq {

namespace {

// Binary, UserA and UserB keep the record's own fill in a Random file.
uint8_t WinPad(const MapRunState& run) { return run.settings.randomFile ? 0x00 : 0x20; }

// Accepts digits, both signs, the decimal point and the exponent letters D and E in either case;
// H2wNumeric keeps only these characters of the translated host field.
bool IsNumericTextChar(uint8_t c) {
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'D' || c == 'E' ||
         c == 'd' || c == 'e';
}

// Writes a 16-bit code high byte first and moves `n` on by two; each caller checks that two bytes
// fit before calling.
void Put2(uint8_t* dst, uint32_t& n, uint16_t code) {
  dst[n++] = static_cast<uint8_t>(code >> 8);
  dst[n++] = static_cast<uint8_t>(code);
}

// Converts a pure double-byte host field into Shift-JIS at dst[0..size);
// returns the bytes written. A character that does not fit ends the field.
uint32_t ConvertHostKanjiField(const uint8_t* src, uint32_t count, uint8_t* dst, uint32_t size) {
  // The blanks are built as big-endian 16-bit pairs so they compare directly with the low 16 bits
  // of what NextPcChar returns.
  const CodeWorkingValues& v = CodeValues;
  const bool pc = PcStyleHost();
  const uint16_t hostBlank = static_cast<uint16_t>(v.hostKanjiBlank[0] << 8 | v.hostKanjiBlank[1]);
  const uint16_t winBlank = static_cast<uint16_t>(v.winKanjiBlank[0] << 8 | v.winKanjiBlank[1]);
  // Repeating the ANK blank in both bytes: a blank byte of 0x40 gives the pair 0x4040.
  const uint16_t ankBlankPair = static_cast<uint16_t>(v.methodAnkBlank * 0x101);
  const bool unisys2020 = (v.method.flags & kMethodUnisys) != 0;
  const bool nativeBlankIn = (v.method.pcOptions & kPcNativeBlankIn) != 0;

  MixedFieldJob job;
  job.input = src;
  job.inputLength = count;
  uint32_t n = 0;
  uint16_t previous = 0;  // the last character written, for voiced-mark merging
  for (;;) {
    // Every kind is cut by the pure double-byte rules: the mainframe kinds
    // two bytes a character, Shift-JIS and EUC by their byte ranges.
    const uint32_t c = NextPcChar(job);
    if (c == kCharEnd) break;
    // A single-byte character is written as a half-width blank for a mainframe host; for a
    // PC-style host it is half-width kana, widened to a full-width code.
    if (!(c & kCharDouble)) {
      if (!pc) {
        // A lone blank of a mainframe field stays a half-width blank.
        if (n + 1 > size) break;
        dst[n++] = 0x20;
        previous = 0;
        continue;
      }
      const uint32_t full = HalfKanaToFull(static_cast<uint8_t>(c), previous);
      // When HalfKanaToFull flags a merge mark and a character was written just before, `n` steps
      // back two so the merged code overwrites that kana. `previous` is zero after a blank or
      // substitute, so a mark there stands alone.
      if ((full & kMergeMark) && previous != 0) n -= 2;  // the mark joins the kana before it
      if (n + 2 > size) break;
      previous = static_cast<uint16_t>(full);
      Put2(dst, n, previous);
      continue;
    }
    const uint16_t code = static_cast<uint16_t>(c);
    // An SS3 character carries its mark in the third byte of `c`; it skips both blank checks and
    // goes through the slower HostKanjiToJis with the mark kept.
    const bool ss3 = (c & 0xFF0000) == kSs3Mark;
    previous = 0;
    if (!ss3 && code == hostBlank) {
      if (n + 2 > size) break;
      Put2(dst, n, winBlank);
      continue;
    }
    // A Unisys 0x2020 pair or a doubled ANK blank becomes two half-width blanks, keeping the
    // field's byte width.
    if (!ss3 && ((unisys2020 && code == 0x2020) || code == ankBlankPair)) {
      if (n + 2 > size) break;
      dst[n++] = 0x20;
      dst[n++] = 0x20;
      continue;
    }
    // `job.inputPosition` is already past the two bytes just read, hence the minus two. The site
    // is set before the lookup so an unconverted character is logged at this character's input and
    // output offsets.
    LogSite.inputPosition = LogSite.inputBase + static_cast<int64_t>(job.inputPosition) - 2;
    LogSite.outputPosition = LogSite.outputBase + n;
    const int32_t jis = ss3 ? HostKanjiToJis(kSs3Mark | code) : HostKanjiToJisFast(code);
    if (jis == kUnconverted) {
      // A negative result means the substitute did not fit, which ends the field like every other
      // overflow here.
      const int k = WriteKanjiSubstitute(ss3 ? (kSs3Mark | code) : code, dst + n, size - n);
      if (k < 0) break;
      n += static_cast<uint32_t>(k);
      continue;
    }
    if (n + 2 > size) break;
    // JIS 0x2121 is the full-width space; it becomes the Windows kanji blank unless the
    // native-blank option is set.
    const uint16_t sjis = (jis == 0x2121 && !nativeBlankIn) ? winBlank : JisToShiftJis(static_cast<uint16_t>(jis));
    Put2(dst, n, sjis);
    previous = sjis;
  }
  return n;
}

// The numeric items of this direction by opcode: reader of the host field,
// writer of the Windows field, and where the item is not carried out (a
// Data file is text: no packed or binary Windows fields; a PC-style host
// read as text lines holds no packed or binary host fields).
struct NumericOpRow {
  uint8_t opcode;
  NumericItemRow row;
};
// Both H2wNumberConversion and PrepareHostToWinItem scan this table linearly. An opcode not listed
// is a no-op in the first and leaves the prepared row unchanged in the second.
constexpr NumericOpRow kHostToWinNumeric[] = {
    {kH2wZoneDisp, {kReadZoned, kWritePictureText, false, false}},
    {kH2wPackDisp, {kReadPacked, kWritePictureText, false, true}},
    {kH2wZoneZone, {kReadZoned, kWriteZoned, false, false}},
    {kH2wPackPack, {kReadPacked, kWritePacked, true, true}},
    {kH2wZonePack, {kReadZoned, kWritePacked, true, false}},
    {kH2wPackZone, {kReadPacked, kWriteZoned, false, true}},
    {kH2wDispZone, {kReadDisplay, kWriteZoned, false, false}},
    {kH2wDispPack, {kReadDisplay, kWritePacked, true, false}},
    {kH2wDispBin, {kReadDisplay, kWriteBinary, true, false}},
    {kH2wBinDisp, {kReadBinary, kWriteDisplay, false, true}},
    {kH2wZoneBin, {kReadZoned, kWriteBinary, true, false}},
    {kH2wPackBin, {kReadPacked, kWriteBinary, true, true}},
    {kH2wBinZone, {kReadBinary, kWriteZoned, false, true}},
    {kH2wBinPack, {kReadBinary, kWritePacked, true, true}},
    {kH2wBinBin, {kReadBinary, kWriteBinary, true, true}},
};

}  // namespace

// ---- character items ----------------------------------------------------------------

void H2wEbcdic(MapRunState& run, const MapItem& item) {
  CharacterItem(run, item, CodeValues.hostToWinAnk, 0x20, true);
}
void H2wEbcdicKana(MapRunState& run, const MapItem& item) {
  CharacterItem(run, item, CodeValues.ankTables[kEkToJis8], 0x20, true);
}
void H2wEbcdicSmall(MapRunState& run, const MapItem& item) {
  CharacterItem(run, item, CodeValues.ankTables[kEsToAscii], 0x20, true);
}
// UserA and UserB pad with WinPad: 0x00 for a Random file, else 0x20. The EBCDIC items always pad
// with 0x20.
void H2wUserA(MapRunState& run, const MapItem& item) {
  CharacterItem(run, item, CodeValues.ankTables[kUserA], WinPad(run), false);
}
void H2wUserB(MapRunState& run, const MapItem& item) {
  CharacterItem(run, item, CodeValues.ankTables[kUserB], WinPad(run), false);
}

void H2wKanji(MapRunState& run, const MapItem& item) {
  InputRecord& in = *run.input;
  const uint32_t inCount = CharacterInputCount(run, item);
  const uint8_t* src = in.Data() + in.position;
  // The integer and decimal Select modes only pass over the field; nothing is converted or logged.
  if (run.selectMode == kSelectInt || run.selectMode == kSelectDec) {
    in.position += inCount;
    return;
  }
  SetKanjiLogField(run, item);
  if (run.selectMode == kSelectStr) {
    // The converted characters, padded with blanks to the output count.
    const long width = EvalWidth(item.param[1], run.output->position, OutputDollar(run));
    uint32_t size = width >= 0 ? static_cast<uint32_t>(width) : inCount;
    if (size > kSelectTextMax) size = kSelectTextMax;
    uint8_t text[kSelectTextMax];
    // Only data bytes are converted, but the position still moves on by the whole `inCount`, so
    // the 0x00 fill is passed over.
    const uint32_t n = ConvertHostKanjiField(src, InputDataCount(in, inCount), text, size);
    std::memset(text + n, 0x20, size - n);
    SetSelectText(run, std::span<const uint8_t>(text, size));
    in.position += inCount;
    return;
  }
  WriteKanjiField(run, item, inCount, ConvertHostKanjiField, CodeValues.winKanjiBlank, 0x20);
}

void H2wKanjiMix(MapRunState& run, const MapItem& item) {
  InputRecord& in = *run.input;
  const uint32_t inCount = CharacterInputCount(run, item);
  MixedFieldJob job;
  job.input = in.Data() + in.position;
  job.inputLength = InputDataCount(in, inCount);
  SetKanjiLogField(run, item);
  if (run.selectMode == kSelectStr) {
    uint8_t capture[kCaptureHeader + kCaptureMax];
    job.mode = MixedMode::kCapture;
    job.capture = capture;
    ConvertHostMixed(job);
    // Bytes 1 and 2 of the capture header hold the captured length big-endian; it is clipped to
    // the buffer's data size.
    const size_t length = static_cast<size_t>(capture[1]) << 8 | capture[2];
    SetSelectText(run, std::span<const uint8_t>(capture + kCaptureHeader, length < kCaptureMax ? length : kCaptureMax));
  } else if (run.selectMode != kSelectOff) {
    // Other Select modes run the converter in count mode; no output record is touched.
    job.mode = MixedMode::kCount;
    ConvertHostMixed(job);
  } else {
    OutputRecord& out = *run.output;
    const uint32_t outCount = CharacterOutputCount(run, item, inCount);
    job.output = out.bytes + out.position;
    job.outputSize = outCount;
    ConvertHostMixed(job);  // pads the field with blanks
    out.position += outCount;
    NoteOutputEnd(out);
  }
  in.position += inCount;
}

void H2wNumeric(MapRunState& run, const MapItem& item) {
  InputRecord& in = *run.input;
  const uint32_t left = in.Left();
  const long width = EvalWidth(item.param[0], in.position, in.length);
  // Example: a width of 12 with 8 bytes left is invalid, so the count is the smaller of 8 and
  // kDefaultDisplayWidth.
  uint32_t inCount = (width >= 0 && static_cast<uint32_t>(width) <= left) ? static_cast<uint32_t>(width)
                     : left < static_cast<uint32_t>(kDefaultDisplayWidth) ? left
                                                                          : static_cast<uint32_t>(kDefaultDisplayWidth);
  const uint8_t* src = in.Data() + in.position;
  // The input moves on before the Select check, so Select modes still consume the field.
  in.position += inCount;
  if (run.selectMode != kSelectOff) return;
  OutputRecord& out = *run.output;
  const uint32_t outCount = CharacterOutputCount(run, item, inCount);
  uint8_t* dst = out.bytes + out.position;
  std::memset(dst, 0x20, outCount);
  // Read from the right: the number keeps its last characters when the field is narrower.
  const uint8_t* table = CodeValues.ankInHostToWin != nullptr ? CodeValues.ankInHostToWin : kIdentityAnk;
  uint32_t k = outCount;
  // The copy runs right to left and drops every non-numeric character, right-aligning the number
  // with leading blanks. For example, a translated " 12-" into an output count of 5 gives "  12-".
  // If the digits outnumber the room, the leftmost ones are lost.
  for (uint32_t i = inCount; i > 0 && k > 0; --i) {
    const uint8_t c = table[src[i - 1]];
    if (IsNumericTextChar(c)) dst[--k] = c;
  }
  out.position += outCount;
  NoteOutputEnd(out);
}

// ---- numeric items ------------------------------------------------------------------

void H2wNumberConversion(MapRunState& run, const MapItem& item) {
  for (const NumericOpRow& r : kHostToWinNumeric) {
    if (r.opcode == item.opcode) {
      NumericItem(run, item, r.row);
      return;
    }
  }
}

// ---- a prepared map ---------------------------------------------------------------------

namespace {

// "," into a delimited output without Compress: H2wComma without the trim.
void PreparedComma(MapRunState& run, const PreparedItem& row) {
  // In a Select the general handler runs. Otherwise the next input field is taken only when the
  // line has fields, and nothing is trimmed, so the field ends where writing stopped.
  if (run.selectMode != kSelectOff) return RunGeneralItem(run, row);
  if (run.input->fieldCount > 0) NextInputField(run);
  OutputRecord& out = *run.output;
  // The end is clamped to the capacity before the field is closed with the 0xFF mark.
  const uint32_t was = out.position < out.capacity ? out.position : out.capacity;
  CloseOutputFieldAt(out, was, was, 0xFF);
}

}  // namespace

void FoldHostToWinItems(std::vector<PreparedItem>& items) {
  // When the next row is a fast comma and this row absorbs it, `i` skips that comma so it is not
  // itself tried as a fold target.
  for (size_t i = 0; i + 1 < items.size(); ++i) {
    if (items[i + 1].run == PreparedComma && FoldCommaInto(items[i])) ++i;
  }
}

void PrepareHostToWinItem(const MapRunState& run, PreparedItem* prepared) {
  const uint8_t opcode = prepared->item.opcode;
  // The fast comma applies only without Compress, because PreparedComma never trims trailing
  // blanks.
  if (opcode == kH2wComma && run.settings.delimitedOutput && !run.settings.compress) {
    prepared->run = PreparedComma;
    return;
  }
  if (opcode == kH2wDate) {
    PrepareDateItem(CodeValues.ankInHostToWin, prepared);
    return;
  }
  for (const NumericOpRow& r : kHostToWinNumeric) {
    if (r.opcode == opcode) {
      PrepareNumericItem(run, r.row, prepared);
      return;
    }
  }
}

// ---- delimited output -----------------------------------------------------------------

void H2wComma(MapRunState& run, const MapItem& item) {
  // The next input field is taken even in a Select or for a non-delimited output; only closing the
  // output field depends on them. Compress decides whether trailing blanks are trimmed.
  NextInputField(run);
  if (run.selectMode != kSelectOff || !run.settings.delimitedOutput) return;
  CloseOutputField(*run.output, 0xFF, run.settings.compress, BlankCode::kShiftJis);
}

void H2wQuote(MapRunState& run, const MapItem& item) {
  if (run.selectMode != kSelectOff || !run.settings.delimitedOutput) return;
  // Closes the field with a double-quote mark (0x22) instead of 0xFF.
  CloseOutputField(*run.output, 0x22, run.settings.compress, BlankCode::kShiftJis);
}

namespace {
constexpr uint8_t kCrLf[2] = {0x0D, 0x0A};
}  // namespace

void H2wLineEnd(MapRunState& run, const MapItem& item) {
  if (run.selectMode != kSelectOff) return;
  // A delimited output closes its field and then gets CR LF. A non-delimited Random file gets CR
  // LF alone. Any other output is left untouched.
  if (run.settings.delimitedOutput) {
    CloseOutputField(*run.output, 0xFF, run.settings.compress, BlankCode::kShiftJis);
  } else if (!run.settings.randomFile) {
    return;
  }
  AppendWhole(*run.output, kCrLf, 2);
}

void H2wNewLine(MapRunState& run, const MapItem& item) {
  if (run.selectMode != kSelectOff) return;
  // Unlike H2wLineEnd, CR LF is appended for every output kind outside a Select.
  if (run.settings.delimitedOutput) CloseOutputField(*run.output, 0xFF, run.settings.compress, BlankCode::kShiftJis);
  AppendWhole(*run.output, kCrLf, 2);
}

// ---- dates ------------------------------------------------------------------------------

void H2wDate(MapRunState& run, const MapItem& item) {
  // The host input is read through the ANK table; the output table is nullptr, so the date is
  // written as it is.
  DateItem(run, item, CodeValues.ankInHostToWin, nullptr);
}

}  // namespace zq
