// The shared parts of the field item handlers (see map/items_common.h).
#include "map/items_common.h"

#include <algorithm>
#include <cstring>

#include "codes/code_tables.h"
#include "codes/kanji_convert.h"
#include "codes/unconverted_log.h"
#include "command/options.h"
#include "map/host_text.h"
#include "map/map_program.h"

namespace zq {

NumericHost CurrentNumericHost() {
  const CodeWorkingValues& v = CodeValues;
  NumericHost host;
  // The ANK tables follow the same switch as the Ank item: EBCDIC only for 'E'.
  host.ebcdic = v.ankConversion;
  host.pcStyle = PcStyleHost();
  host.hostVendor = v.hostCobolVendor;
  host.winVendor = v.winCobolVendor;
  host.hostBigEndian = v.hostByteOrder == 0;
  host.hostToWinAnk = v.hostToWinAnk;
  host.winToHostAnk = v.winToHostAnk;
  return host;
}

uint32_t CharacterInputCount(const MapRunState& run, const MapItem& item) {
  const InputRecord& in = *run.input;
  const uint32_t left = in.Left();
  const long width = EvalWidth(item.param[0], in.position, in.length);
  return (width >= 0 && static_cast<uint32_t>(width) <= left) ? static_cast<uint32_t>(width) : left;
}

unsigned OutputDollar(const MapRunState& run) {
  return run.direction == HostToWin ? run.output->used : run.output->capacity;
}

uint32_t CharacterOutputCount(const MapRunState& run, const MapItem& item, uint32_t inputCount) {
  const OutputRecord& out = *run.output;
  const long width = EvalWidth(item.param[1], out.position, OutputDollar(run));
  uint32_t count = width >= 0 ? static_cast<uint32_t>(width) : inputCount;
  return count < out.Room() ? count : out.Room();
}

uint32_t InputDataCount(const InputRecord& in, uint32_t count) {
  const uint32_t dataEnd = in.size - std::min(in.fill, in.size);
  const uint32_t at = in.begin + in.position;
  if (at >= dataEnd) return 0;
  return std::min(count, dataEnd - at);
}

void WriteKanjiField(MapRunState& run, const MapItem& item, uint32_t inputCount, KanjiFieldConverter convert,
                     const uint8_t blank[2], uint8_t halfBlank) {
  InputRecord& in = *run.input;
  OutputRecord& out = *run.output;
  const uint32_t outCount = CharacterOutputCount(run, item, inputCount);
  uint8_t* dst = out.bytes + out.position;
  uint32_t n = convert(in.Data() + in.position, InputDataCount(in, inputCount), dst, outCount);
  for (; n + 2 <= outCount; n += 2) {
    dst[n] = blank[0];
    dst[n + 1] = blank[1];
  }
  if (n < outCount) dst[n++] = halfBlank;
  in.position += inputCount;
  out.position += outCount;
  NoteOutputEnd(out);
}

int MapItemNumber(const MapProgram& program, uint32_t address) {
  const uint32_t readable = program.size + 1;
  int number = 0;
  for (uint32_t pos = 0; pos < readable;) {
    const uint32_t n = MapInstructionLength(program.Code(), readable, pos);
    if (n == 0) break;
    if (IsMapItemOpcode(program.Code()[pos])) ++number;
    if (pos == address) return number;
    pos += n;
  }
  return 0;
}

void SetKanjiLogField(const MapRunState& run, const MapItem& item) {
  LogSite.item = MapItemNumber(*run.program, item.address);
  LogSite.inputBase = static_cast<int64_t>(run.input->begin) + run.input->position;
  LogSite.outputBase = run.output->position;
}

// ---- numeric items ------------------------------------------------------------------

namespace {

enum SideKind : uint8_t { kSideWidth, kSidePicture, kSideBinary };

SideKind ReaderSide(NumericReader r) {
  return r == kReadDisplay ? kSideWidth : r == kReadBinary ? kSideBinary : kSidePicture;
}
SideKind WriterSide(NumericWriter w) {
  return (w == kWriteDisplay || w == kWritePictureText) ? kSideWidth
         : w == kWriteBinary                            ? kSideBinary
                                                        : kSidePicture;
}

bool HasDigits(const NumericPicture& p) { return p.intDigits + p.decDigits > 0; }

// A width that stands for all the room left in the record.
constexpr long kRoomWidth = 0x7FFFFFFF;

int WithinRoom(long width, size_t room) {
  return static_cast<int>(width > static_cast<long>(room) ? static_cast<long>(room) : width);
}

// The width of the Zone and Pack text: "." is 0 and "$" the natural width;
// no width is the natural width, a failing expression the room left.
long PictureTextWidth(std::span<const uint8_t> param, const NumericPicture& picture) {
  const long natural = NaturalWidth(picture);
  if (param.empty()) return natural;
  const long width = EvalWidth(param, 0, static_cast<unsigned>(natural));
  return width < 0 ? kRoomWidth : width;
}

// A parameter EvalWidth reads as an expression (anything else gives -1).
bool IsWidthForm(std::span<const uint8_t> param) {
  return param.size() >= 2 && param[0] == kWidthMark && param.back() == kWidthEnd;
}

// The pictures of both sides, with the stand-ins of the class rules: a blank
// or missing picture is the other side's (classes 5 and 14), or takes the
// digits and sign of the binary picture (classes 12 and 13).
struct Pictures {
  NumericPicture inPic, outPic;
  BinaryPicture inBin, outBin;
  bool inOk = false, outOk = false;
};

bool ResolvePictures(const MapItem& item, SideKind inSide, SideKind outSide, Pictures& p) {
  if (inSide == kSidePicture) p.inOk = DecodeNumericPicture(item.param[0], &p.inPic);
  if (inSide == kSideBinary) p.inOk = DecodeBinaryPicture(item.param[0], &p.inBin);
  if (outSide == kSidePicture) p.outOk = DecodeNumericPicture(item.param[1], &p.outPic);
  if (outSide == kSideBinary) p.outOk = DecodeBinaryPicture(item.param[1], &p.outBin);
  if (inSide == kSidePicture && outSide == kSidePicture) {
    if (!p.inOk && p.outOk) p.inPic = p.outPic, p.inOk = true;
    if (!p.outOk && p.inOk) p.outPic = p.inPic, p.outOk = true;
  } else if (inSide == kSideBinary && outSide == kSideBinary) {
    if (!p.inOk && p.outOk) p.inBin = p.outBin, p.inOk = true;
    if (!p.outOk && p.inOk) p.outBin = p.inBin, p.outOk = true;
  } else if (inSide == kSidePicture && outSide == kSideBinary && !p.inOk && p.outOk) {
    p.inPic = PictureOfBinary(p.outBin);
    p.inOk = HasDigits(p.inPic);  // a binary picture without digits gives no field
  } else if (inSide == kSideBinary && outSide == kSidePicture && !p.outOk && p.inOk) {
    p.outPic = PictureOfBinary(p.inBin);
    p.outOk = HasDigits(p.outPic);
  }
  return (inSide == kSideWidth || p.inOk) && (outSide == kSideWidth || p.outOk);
}

}  // namespace

void NumericItem(MapRunState& run, const MapItem& item, const NumericItemRow& row) {
  if (row.skipInDataFile && !run.settings.randomFile) return;
  if (row.skipPcText && PcTextHost(run)) return;
  const SideKind inSide = ReaderSide(row.reader);
  const SideKind outSide = WriterSide(row.writer);
  Pictures p;
  if (!ResolvePictures(item, inSide, outSide, p)) return;  // a missing picture: nothing at all

  const bool toWin = run.direction == HostToWin;
  const NumericHost host = CurrentNumericHost();
  InputRecord& in = *run.input;
  const ByteSpan field(in.Data() + in.position, in.Left());
  OutputRecord& out = *run.output;
  // The widths of the display and picture text writers.
  auto displayWidth = [&](const OutSpan& room) {
    const bool binary = row.reader == kReadBinary;
    const long fallback = binary ? BinaryDisplayWidth(p.inBin) : NaturalWidth(p.inPic);
    const long width = EvalWidth(item.param[1], out.position, OutputDollar(run));
    return WithinRoom(width < 0 ? fallback : width, room.size());
  };
  auto pictureTextWidth = [&](const OutSpan& room) {
    return WithinRoom(PictureTextWidth(item.param[1], p.inPic), room.size());
  };

  if (toWin && run.selectMode == kSelectOff) {
    // The commonest items of GetData without the work area (the same bytes).
    const OutSpan room(out.bytes + out.position, out.Room());
    int used = -2;
    int written = 0;
    if (row.writer == kWritePictureText && row.reader == kReadZoned) {
      used = HostZonedToText(p.inPic, field, host, pictureTextWidth(room), room, &written);
    } else if (row.writer == kWritePictureText && row.reader == kReadPacked) {
      used = HostPackedToText(p.inPic, field, host, pictureTextWidth(room), room, &written);
    } else if (row.writer == kWriteDisplay && row.reader == kReadBinary) {
      used = HostBinaryToDisplay(p.inBin, field, host, displayWidth(room), room, &written);
    }
    if (used == -1) return;  // the field is not all in the record: nothing consumed
    if (used >= 0) {
      in.position += static_cast<uint32_t>(used);
      out.position += static_cast<uint32_t>(written);
      NoteOutputEnd(out);
      return;
    }
  }

  DecimalWork work;
  int used = -1;
  switch (row.reader) {
    case kReadZoned:
      used = toWin ? ReadHostZoned(work, p.inPic, field, host) : ReadWinZoned(work, p.inPic, field, host);
      break;
    case kReadPacked:
      used = toWin ? ReadHostPacked(work, p.inPic, field, host) : ReadWinPacked(work, p.inPic, field);
      break;
    case kReadBinary:
      used = toWin ? ReadHostBinary(work, p.inBin, field, host) : ReadWinBinary(work, p.inBin, field);
      break;
    case kReadDisplay: {
      const long width = EvalWidth(item.param[0], in.position, in.length);
      size_t count = width >= 0 ? static_cast<size_t>(width) : static_cast<size_t>(kDefaultDisplayWidth);
      if (count > field.size()) count = field.size();
      // Host display text is translated like every host character; Windows text is JIS8/ASCII.
      used = ReadDisplay(work, field.first(count), toWin ? CodeValues.ankInHostToWin : nullptr);
      break;
    }
  }
  if (used < 0) return;  // the field is not all in the record: nothing consumed
  in.position += static_cast<uint32_t>(used);

  if (run.selectMode == kSelectStr) return;  // numbers give a Str Select nothing
  if (run.selectMode != kSelectOff) {
    SetSelectNumber(run, row.writer == kWritePictureText ? PictureTextValue(work, p.inPic) : WorkValue(work));
    return;
  }

  const OutSpan room(out.bytes + out.position, out.Room());
  int written = 0;
  switch (row.writer) {
    case kWriteZoned:
      written = toWin ? WriteWinZoned(work, p.outPic, room, host) : WriteHostZoned(work, p.outPic, room, host);
      break;
    case kWritePacked:
      written = toWin ? WriteWinPacked(work, p.outPic, room) : WriteHostPacked(work, p.outPic, room, host);
      break;
    case kWriteBinary:
      written = toWin ? WriteWinBinary(work, p.outBin, room) : WriteHostBinary(work, p.outBin, room, host);
      break;
    case kWriteDisplay: {
      const bool binary = row.reader == kReadBinary;
      const NumericPicture picture = binary ? PictureOfBinary(p.inBin) : p.inPic;
      // Host display text carries host characters, the "-" and "." included.
      written = WriteDisplay(work, picture, displayWidth(room), room, toWin ? nullptr : CodeValues.ankInWinToHost);
      break;
    }
    case kWritePictureText:
      written = WritePictureText(work, p.inPic, pictureTextWidth(room), room);
      break;
  }
  out.position += static_cast<uint32_t>(written);
  NoteOutputEnd(out);
}

// ---- numeric items of a prepared map -------------------------------------------

namespace {

// What the fast way of NumericItem does with its result.
inline void FinishFastItem(InputRecord& in, OutputRecord& out, int used, int written) {
  if (used < 0) return;  // the field is not all in the record: nothing consumed
  in.position += static_cast<uint32_t>(used);
  out.position += static_cast<uint32_t>(written);
  NoteOutputEnd(out);
}

void PreparedPictureText(MapRunState& run, const PreparedItem& row) {
  if (run.selectMode != kSelectOff) return RunGeneralItem(run, row);
  InputRecord& in = *run.input;
  OutputRecord& out = *run.output;
  const uint32_t room = out.Room();
  int written = 0;
  const int width = WithinRoom(row.width, room);
  const uint8_t* field = in.Data() + in.position;
  const int used = row.text.fast ? HostTextFast(row.text, field, in.Left(), width, out.bytes + out.position, room, &written)
                                 : HostTextByPlan(row.text, field, in.Left(), width, out.bytes + out.position, room, &written);
  FinishFastItem(in, out, used, written);
}

void PreparedBinaryDisplay(MapRunState& run, const PreparedItem& row) {
  if (run.selectMode != kSelectOff) return RunGeneralItem(run, row);
  InputRecord& in = *run.input;
  OutputRecord& out = *run.output;
  const uint8_t* field = in.Data() + in.position;
  const uint32_t room = out.Room();
  const int width = WithinRoom(row.width, room);
  int written = 0;
  const int used =
      BinaryDisplayFast(row.binary)
          ? HostBinaryDisplayFast(row.binary, row.host.hostBigEndian, field, in.Left(), width, out.bytes + out.position,
                                  room, &written)
          : HostBinaryToDisplay(row.binary, ByteSpan(field, in.Left()), row.host, width,
                                OutSpan(out.bytes + out.position, room), &written);
  FinishFastItem(in, out, used, written);
}

// ---- fields written past all the record holds -----------------------------
// The fastest rows write a field of their full width where nothing has been
// written after it (the record's bytes from there on are all `fill`) and
// there is room for it and `spare` bytes more; with kComma they also do what
// the "," row after them does (folded in by FoldCommaInto).

// The field's input may be read `reach` bytes from its start (past its end
// into the record's room), and its output of `width` goes at the end of the
// record with `spare` bytes after it.
inline bool FieldFitsAtEnd(const MapRunState& run, uint32_t inBytes, uint32_t reach, long width, uint32_t spare) {
  const InputRecord& in = *run.input;
  const OutputRecord& out = *run.output;
  const uint32_t end = out.position + static_cast<uint32_t>(width);
  return run.selectMode == kSelectOff && in.Left() >= inBytes && in.begin + in.position + reach <= kMapRecordSize &&
         end + spare <= out.capacity && end >= out.reached && end >= out.used;
}
inline const uint8_t* FieldAt(const InputRecord& in) { return in.bytes + in.begin + in.position; }

// The positions after a field of `inBytes` in and `width` out, written by
// FieldFitsAtEnd; with kComma then the "," row's work: the next input field
// and the mark closing the field.
template <bool kComma>
inline void EndFieldAtEnd(MapRunState& run, uint32_t inBytes, long width) {
  InputRecord& in = *run.input;
  OutputRecord& out = *run.output;
  in.position += inBytes;
  const uint32_t end = out.position + static_cast<uint32_t>(width);
  if constexpr (kComma) {
    if (in.fieldCount > 0) NextInputField(run);
    out.fieldEnd = static_cast<int32_t>(end);
    out.bytes[end] = 0xFF;  // the field mark a delimited record ends with
    out.position = out.used = out.reached = end + 1;
  } else {
    out.position = out.used = out.reached = end;
  }
}

// The way of a row that cannot take the fast one: its own handler, then
// the "," row's.
template <bool kComma>
inline void RunRowsSlowly(MapRunState& run, const PreparedItem& row, PreparedItemHandler handler) {
  handler(run, row);
  if constexpr (kComma) (&row)[1].run(run, (&row)[1]);
}

// PreparedPictureText for a picture whose text goes straight into the
// record (WordsIntoPictureText at its width), when the field's digits come
// as words. The words spill 16 bytes past the text and set them back.
template <bool kComma>
void PreparedWordText(MapRunState& run, const PreparedItem& row) {
  uint64_t w0, w1;
  bool negative;
  OutputRecord& out = *run.output;
  if (FieldFitsAtEnd(run, row.text.inBytes, 16, row.width, 16) &&
      FieldDigitWords(row.text, FieldAt(*run.input), &w0, &w1, &negative) &&
      host_text::WordsIntoPictureText(w0, w1, negative, row.text.picture, row.text.length, static_cast<int>(row.width),
                                      out.bytes + out.position, out.fill)) {
    EndFieldAtEnd<kComma>(run, row.text.inBytes, row.width);
    return;
  }
  RunRowsSlowly<kComma>(run, row, PreparedPictureText);
}

// PreparedBinaryDisplay straight into the record (BinaryTextInto).
template <bool kComma>
void PreparedBinaryText(MapRunState& run, const PreparedItem& row) {
  OutputRecord& out = *run.output;
  const uint32_t size = static_cast<uint32_t>(row.binary.size);
  if (FieldFitsAtEnd(run, size, 8, row.width, kComma ? 1 : 0)) {
    bool negative = false;
    const uint64_t value =
        host_text::BinaryFieldValue(row.binary, row.host.hostBigEndian, FieldAt(*run.input), 8, &negative);
    if (BinaryTextInto(value, negative, row.binary.decDigits, static_cast<int>(row.width), out.bytes + out.position)) {
      EndFieldAtEnd<kComma>(run, size, row.width);
      return;
    }
  }
  RunRowsSlowly<kComma>(run, row, PreparedBinaryDisplay);
}

}  // namespace

void PrepareNumericItem(const MapRunState& run, const NumericItemRow& row, PreparedItem* prepared) {
  if ((row.skipInDataFile && !run.settings.randomFile) || (row.skipPcText && PcTextHost(run))) return;
  const MapItem& item = prepared->item;
  if (row.writer == kWritePictureText && (row.reader == kReadZoned || row.reader == kReadPacked)) {
    // The width must not depend on the record.
    NumericPicture picture;
    if (!DecodeNumericPicture(item.param[0], &picture)) return;
    if (IsWidthForm(item.param[1]) && ExpressionReadsSystemVariable(item.param[1])) return;
    prepared->width = PictureTextWidth(item.param[1], picture);
    prepared->text = PlanHostText(picture, row.reader == kReadPacked, CurrentNumericHost());
    prepared->run = PreparedPictureText;
    const HostTextPlan& plan = prepared->text;
    if (plan.fast && plan.digits <= 16 && picture.intDigits >= 1 && prepared->width <= kPictureTextWidth &&
        prepared->width >= plan.length + (picture.isSigned ? 1 : 0))
      prepared->run = PreparedWordText<false>;
  } else if (row.writer == kWriteDisplay && row.reader == kReadBinary) {
    // A width expression reads the output position: only the default width is fixed.
    if (!DecodeBinaryPicture(item.param[0], &prepared->binary) || IsWidthForm(item.param[1])) return;
    prepared->width = BinaryDisplayWidth(prepared->binary);
    prepared->host = CurrentNumericHost();
    prepared->run = PreparedBinaryDisplay;
    if (BinaryDisplayFast(prepared->binary) && prepared->width >= 1 && prepared->width <= kPictureTextWidth)
      prepared->run = PreparedBinaryText<false>;
  }
}

void ByteSwapItem(MapRunState& run, const MapItem& item) {
  if (!run.settings.randomFile || PcTextHost(run)) return;  // binary data has no place in text
  InputRecord& in = *run.input;
  const uint32_t inCount = CharacterInputCount(run, item);
  const uint8_t* src = in.Data() + in.position;
  in.position += inCount;
  if (run.selectMode != kSelectOff) return;
  OutputRecord& out = *run.output;
  const uint32_t outCount = inCount < out.Room() ? inCount : out.Room();
  uint8_t* dst = out.bytes + out.position;
  for (uint32_t i = 0; i < outCount; ++i) dst[i] = src[outCount - 1 - i];
  out.position += outCount;
  NoteOutputEnd(out);
}

// ---- positions ---------------------------------------------------------------------

void ItemSetPositions(MapRunState& run, const MapItem& item) {
  InputRecord& in = *run.input;
  if (!item.param[0].empty()) {
    const long v = EvalWidth(item.param[0], in.position, in.length);
    in.position = (v < 0 || static_cast<uint32_t>(v) > in.length) ? in.length : static_cast<uint32_t>(v);
  }
  if (item.param[1].empty() || run.selectMode != kSelectOff) return;
  OutputRecord& out = *run.output;
  const long v = EvalWidth(item.param[1], out.position, OutputDollar(run));
  out.position = (v < 0 || static_cast<uint32_t>(v) > out.capacity) ? out.capacity : static_cast<uint32_t>(v);
  NoteOutputEnd(out);
}

namespace {

// Advances `position` within `limit`: by the width when one is given (an
// invalid value goes to the limit), else by 1 while that stays below the limit.
uint32_t Skip(std::span<const uint8_t> param, uint32_t position, uint32_t limit, unsigned dollar) {
  if (param.empty()) return position + 1 < limit ? position + 1 : position;
  const long v = EvalWidth(param, position, dollar);
  if (v < 0 || static_cast<uint64_t>(position) + static_cast<uint64_t>(v) > limit) return limit > position ? limit : position;
  return position + static_cast<uint32_t>(v);
}

}  // namespace

void ItemSkipInput(MapRunState& run, const MapItem& item) {
  InputRecord& in = *run.input;
  in.position = Skip(item.param[0], in.position, in.length, in.length);
}

void ItemSkipOutput(MapRunState& run, const MapItem& item) {
  if (run.selectMode != kSelectOff) return;
  OutputRecord& out = *run.output;
  out.position = Skip(item.param[0], out.position, out.capacity, OutputDollar(run));
  NoteOutputEnd(out);
}

// ---- years and dates ---------------------------------------------------------------

namespace {

bool DecodeYearRule(std::span<const uint8_t> data, YearRule* rule) {
  if (data.size() != 2 || data[0] > kYearShift || data[1] > 99) return false;
  rule->mode = data[0];
  rule->value = data[1];
  return true;
}

int DecodeMask(std::span<const uint8_t> data) {
  return data.size() == 1 && data[0] < kDateMaskCount ? data[0] : -1;
}

}  // namespace

void ItemYear(MapRunState& run, const MapItem& item) {
  // A rule left empty keeps that side's rule.
  DecodeYearRule(item.param[0], &run.inputYear);
  DecodeYearRule(item.param[1], &run.outputYear);
}

void ItemDateDelim(MapRunState& run, const MapItem& item) {
  if (item.param[0].size() == 1 && item.param[0][0] < kDateDelimCount) run.dateDelimiter = item.param[0][0];
}

namespace {

// A date field of masks known to be valid, `width` bytes of input at most.
void RunDate(MapRunState& run, int inMask, int outMask, uint32_t width, const uint8_t* inTable,
             const uint8_t* outTable) {
  InputRecord& in = *run.input;
  const uint32_t count = width < in.Left() ? width : in.Left();
  const NormalDate date = ReadDate(inMask, run.inputYear, std::span<const uint8_t>(in.Data() + in.position, count), inTable);
  in.position += count;
  if (run.selectMode != kSelectOff) return;
  OutputRecord& out = *run.output;
  const int written = WriteDate(date, outMask, run.outputYear, DateDelimChar(run.dateDelimiter),
                                std::span<uint8_t>(out.bytes + out.position, out.Room()), outTable);
  out.position += static_cast<uint32_t>(written);
  NoteOutputEnd(out);
}

void PreparedDate(MapRunState& run, const PreparedItem& row) {
  RunDate(run, row.inMask, row.outMask, row.inCount, row.table, nullptr);
}

inline void PutTwoDigits(char* d, int v) {
  d[0] = static_cast<char>('0' + v / 10);
  d[1] = static_cast<char>('0' + v % 10);
}

// The characters of a plain date, in this order.
enum PlainDatePlace : uint8_t { kPlaceYear = 0, kPlaceMonth = 4, kPlaceDay = 6, kPlaceShortYear = 8, kPlaceDelim = 10 };

// The characters of the plain date of row at src, in the order of the
// places (PlainDatePlace); false when a byte of it is not a digit.
inline bool PlainDateCharacters(const PreparedItem& row, const uint8_t* src, YearRule inputYear, YearRule outputYear,
                                int delimiter, char (&date)[kPlaceDelim + 1]) {
  // A mask without a month or day stands for the first one.
  const char start[kPlaceDelim + 1] = {'0', '0', '0', '0', '0', '1', '0', '1', '0', '0', DateDelimChar(delimiter)};
  std::memcpy(date, start, sizeof start);
  for (uint32_t i = 0; i < row.inCount; ++i) {
    const uint8_t c = row.table != nullptr ? row.table[src[i]] : src[i];
    if (c < '0' || c > '9') return false;
    date[row.inPlace[i]] = static_cast<char>(c);
  }
  int year = -1;  // the four-digit year as a number, once it is needed
  if (row.inShortYear) {
    const YearRule rule = inputYear;
    const int yy = (date[2] - '0') * 10 + (date[3] - '0');
    if (rule.mode == kYearShift) {
      year = 1900 + yy + rule.value;
      PutTwoDigits(date, year / 100);
      PutTwoDigits(date + 2, year % 100);
    } else {
      date[0] = yy < rule.value ? '2' : '1';
      date[1] = yy < rule.value ? '0' : '9';
    }
  }
  if (row.outShortYear) {
    const YearRule rule = outputYear;
    if (rule.mode == kYearShift) {
      if (year < 0) year = (date[0] - '0') * 1000 + (date[1] - '0') * 100 + (date[2] - '0') * 10 + (date[3] - '0');
      PutTwoDigits(date + kPlaceShortYear, ((year - rule.value) % 100 + 100) % 100);
    } else {
      date[kPlaceShortYear] = date[2];
      date[kPlaceShortYear + 1] = date[3];
    }
  }
  return true;
}

// A date whose input mask is digits alone (no "-") and whose output mask has
// no era: when the whole field is there and every byte of it is a digit, the
// date is read and written here, as ReadDate and WriteDate do it; any other
// field goes to them. With kComma the "," row after it is folded in.
template <bool kComma>
void PreparedPlainDate(MapRunState& run, const PreparedItem& row) {
  InputRecord& in = *run.input;
  if (run.selectMode != kSelectOff || in.Left() < row.inCount) return RunRowsSlowly<kComma>(run, row, PreparedDate);
  char date[kPlaceDelim + 1];
  if (!PlainDateCharacters(row, in.Data() + in.position, run.inputYear, run.outputYear, run.dateDelimiter, date))
    return RunRowsSlowly<kComma>(run, row, PreparedDate);
  OutputRecord& out = *run.output;
  uint8_t* dst = out.bytes + out.position;
  if (kComma && FieldFitsAtEnd(run, row.inCount, row.inCount, row.outWidth, 1)) {
    for (uint32_t i = 0; i < row.outWidth; ++i) dst[i] = static_cast<uint8_t>(date[row.outPlace[i]]);
    EndFieldAtEnd<kComma>(run, row.inCount, row.outWidth);
    return;
  }
  in.position += row.inCount;
  const uint32_t count = row.outWidth < out.Room() ? row.outWidth : out.Room();
  for (uint32_t i = 0; i < count; ++i) dst[i] = static_cast<uint8_t>(date[row.outPlace[i]]);
  out.position += count;
  NoteOutputEnd(out);
  if constexpr (kComma) (&row)[1].run(run, (&row)[1]);
}

// The places of the characters of a mask made of "yyyy" or "yy", "mm", "dd"
// and "-" alone (kPlaceShortYear for "yy" when `output`, else the last two
// digits of the year); false for any other mask (eras) or one longer than
// `places`.
template <size_t kRoom>
bool PlainDatePlaces(int mask, bool output, uint8_t (&places)[kRoom], bool* dashed, bool* shortYear, bool* hasYear) {
  const std::string_view text = DateMaskText(mask);
  *dashed = *shortYear = *hasYear = false;
  if (text.empty() || text.size() > kRoom) return false;
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '-') {
      *dashed = true;
      places[i++] = kPlaceDelim;
      continue;
    }
    if (c != 'y' && c != 'm' && c != 'd') return false;
    size_t run = 1;
    while (i + run < text.size() && text[i + run] == c) ++run;
    if (run != 2 && !(c == 'y' && run == 4)) return false;
    uint8_t first = c == 'm' ? kPlaceMonth : c == 'd' ? kPlaceDay : kPlaceYear;
    if (c == 'y') {
      *hasYear = true;
      if (run == 2) {
        *shortYear = true;
        first = output ? kPlaceShortYear : kPlaceYear + 2;
      }
    }
    for (size_t k = 0; k < run; ++k) places[i + k] = static_cast<uint8_t>(first + k);
    i += run;
  }
  return true;
}

}  // namespace

void DateItem(MapRunState& run, const MapItem& item, const uint8_t* inTable, const uint8_t* outTable) {
  const int inMask = DecodeMask(item.param[0]);
  const int outMask = DecodeMask(item.param[1]);
  if (inMask < 0 || outMask < 0) return;
  RunDate(run, inMask, outMask, static_cast<uint32_t>(DateMaskWidth(inMask)), inTable, outTable);
}

void PrepareDateItem(const uint8_t* inTable, PreparedItem* prepared) {
  prepared->inMask = DecodeMask(prepared->item.param[0]);
  prepared->outMask = DecodeMask(prepared->item.param[1]);
  if (prepared->inMask < 0 || prepared->outMask < 0) return;
  prepared->inCount = static_cast<uint32_t>(DateMaskWidth(prepared->inMask));
  // A table that leaves every byte alone is no table (a PC-style host's).
  bool identity = inTable != nullptr;
  for (int b = 0; b < 256 && identity; ++b) identity = inTable[b] == b;
  prepared->table = identity ? nullptr : inTable;
  prepared->run = PreparedDate;
  // Plain masks on both sides: the input's without "-" and with a year.
  bool inDashed = false, outDashed = false, inYear = false, outYear = false;
  if (PlainDatePlaces(prepared->inMask, false, prepared->inPlace, &inDashed, &prepared->inShortYear, &inYear) &&
      !inDashed && inYear &&
      PlainDatePlaces(prepared->outMask, true, prepared->outPlace, &outDashed, &prepared->outShortYear, &outYear)) {
    prepared->outWidth = static_cast<uint8_t>(DateMaskWidth(prepared->outMask));
    prepared->run = PreparedPlainDate<false>;
  }
}

// ---- delimited output ----------------------------------------------------------------

namespace {

// True when the byte at `i` begins a character of `code` (the bytes before it
// are read back to the nearest byte that can only end a character).
bool StartsCharacter(const uint8_t* s, uint32_t i, BlankCode code) {
  uint32_t run = 0;  // bytes before i that may be the first byte of a pair
  if (code == BlankCode::kShiftJis) {
    while (run < i && IsShiftJisLead(s[i - 1 - run])) ++run;
    return run % 2 == 0;
  }
  while (run < i && s[i - 1 - run] >= 0xA1) ++run;
  // A run that follows 0x8E or 0x8F begins with the one or two bytes of that character.
  uint32_t taken = 0;
  if (run < i) {
    const uint8_t before = s[i - 1 - run];
    taken = before == 0x8E ? 1 : before == 0x8F ? 2 : 0;
  }
  if (run < taken) return false;
  return (run - taken) % 2 == 0;
}

}  // namespace

void CloseOutputField(OutputRecord& out, uint8_t mark, bool trim, BlankCode code) {
  const uint32_t was = out.position < out.capacity ? out.position : out.capacity;
  uint32_t end = was;
  if (trim) {
    const uint8_t w0 = code == BlankCode::kEuc ? 0xA1 : 0x81;
    const uint8_t w1 = code == BlankCode::kEuc ? 0xA1 : 0x40;
    for (;;) {
      if (end >= 1 && out.bytes[end - 1] == 0x20) {  // never the second byte of a pair
        --end;
      } else if (end >= 2 && out.bytes[end - 2] == w0 && out.bytes[end - 1] == w1 &&
                 StartsCharacter(out.bytes, end - 2, code)) {
        end -= 2;
      } else {
        break;
      }
    }
  }
  CloseOutputFieldAt(out, was, end, mark);
}

void AppendWhole(OutputRecord& out, const uint8_t* bytes, uint32_t n) {
  if (out.Room() < n) return;
  std::memcpy(out.bytes + out.position, bytes, n);
  out.position += n;
  NoteOutputEnd(out);
}

void NextInputField(MapRunState& run) {
  InputRecord& in = *run.input;
  if (in.fieldCount > 0) SelectInputField(in, in.field + 1);
}

void ItemSelectField(MapRunState& run, const MapItem& item) {
  InputRecord& in = *run.input;
  if (in.fieldCount <= 0) return;
  const long v = EvalWidth(item.param[0], static_cast<unsigned>(in.field), static_cast<unsigned>(in.fieldCount));
  SelectInputField(in, v < 0 || v > in.fieldCount ? in.fieldCount : static_cast<int>(v));
}

bool FoldCommaInto(PreparedItem& row) {
  if (row.run == PreparedWordText<false>) {
    row.run = PreparedWordText<true>;
  } else if (row.run == PreparedBinaryText<false>) {
    row.run = PreparedBinaryText<true>;
  } else if (row.run == PreparedPlainDate<false>) {
    row.run = PreparedPlainDate<true>;
  } else {
    return false;
  }
  row.skip = 1;
  return true;
}

bool PlanRecordColumns(const PreparedMap& prepared, RecordColumns* columns) {
  *columns = RecordColumns{};
  if (!prepared.straight || prepared.items.empty()) return false;
  const PreparedItem* const end = prepared.items.data() + prepared.items.size();
  uint32_t inAt = 0, outAt = 0;
  for (const PreparedItem* row = prepared.items.data(); row < end; row += 1 + row->skip) {
    ColumnRow c;
    c.row = row;
    c.inAt = inAt;
    c.outAt = outAt;
    uint32_t inBytes = 0;
    if (row->run == PreparedWordText<false> || row->run == PreparedWordText<true>) {
      c.kind = 0;
      c.comma = row->run == PreparedWordText<true>;
      inBytes = row->text.inBytes;
      c.width = static_cast<uint32_t>(row->width);
    } else if (row->run == PreparedBinaryText<false> || row->run == PreparedBinaryText<true>) {
      c.kind = 1;
      c.comma = row->run == PreparedBinaryText<true>;
      inBytes = static_cast<uint32_t>(row->binary.size);
      c.width = static_cast<uint32_t>(row->width);
    } else if (row->run == PreparedPlainDate<false> || row->run == PreparedPlainDate<true>) {
      c.kind = 2;
      c.comma = row->run == PreparedPlainDate<true>;
      inBytes = row->inCount;
      c.width = row->outWidth;
    } else {
      return false;
    }
    inAt += inBytes;
    outAt += c.width + (c.comma ? 1 : 0);
    columns->rows.push_back(c);
  }
  columns->inBytes = inAt;
  columns->outBytes = outAt;
  columns->lastComma = columns->rows.back().comma;
  return true;
}

void RunRecordColumns(const RecordColumns& columns, const uint8_t* records, uint32_t recordStride, uint32_t count,
                      uint8_t* lines, uint32_t lineStride, uint8_t delimiter, uint8_t* bad) {
  for (const ColumnRow& c : columns.rows) {
    const PreparedItem& row = *c.row;
    const uint8_t* in = records + c.inAt;
    uint8_t* out = lines + c.outAt;
    switch (c.kind) {
      case 0: {
        const HostTextPlan plan = row.text;
        const int width = static_cast<int>(c.width);
        for (uint32_t b = 0; b < count; ++b, in += recordStride, out += lineStride) {
          uint64_t w0, w1;
          bool negative;
          if (!FieldDigitWords(plan, in, &w0, &w1, &negative) ||
              !host_text::WordsIntoPictureText(w0, w1, negative, plan.picture, plan.length, width, out, ' '))
            bad[b] = 1;
          if (c.comma) out[width] = delimiter;
        }
        break;
      }
      case 1: {
        const BinaryPicture picture = row.binary;
        const bool bigEndian = row.host.hostBigEndian;
        const int width = static_cast<int>(c.width);
        for (uint32_t b = 0; b < count; ++b, in += recordStride, out += lineStride) {
          bool negative = false;
          const uint64_t value = host_text::BinaryFieldValue(picture, bigEndian, in, 8, &negative);
          if (!BinaryTextInto(value, negative, picture.decDigits, width, out)) bad[b] = 1;
          if (c.comma) out[width] = delimiter;
        }
        break;
      }
      default: {
        // The year rules and the delimiter every record starts with: no row
        // of such a map changes them.
        for (uint32_t b = 0; b < count; ++b, in += recordStride, out += lineStride) {
          char date[kPlaceDelim + 1];
          if (!PlainDateCharacters(row, in, YearRule{}, YearRule{}, 0, date)) {
            bad[b] = 1;
            continue;
          }
          for (uint32_t i = 0; i < c.width; ++i) out[i] = static_cast<uint8_t>(date[row.outPlace[i]]);
          if (c.comma) out[c.width] = delimiter;
        }
        break;
      }
    }
  }
}

}  // namespace zq
