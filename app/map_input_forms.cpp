/*
 * Converts between the map editor's input-dialog forms and the texts stored in a grid row's input
 * and output cells. Number pictures are built from digit counts and flags, and read back through
 * ReadMapPicture and ReadMapBinaryPicture. MapFormatFormOf fills a dialog form from a row, and
 * ComposeMapFormat turns a form back into cell texts, or into a fault with its message and
 * caption. A table maps the four number forms to row kinds in both directions. Case range lists
 * and Quit words are also split and joined here, and nothing is kept between calls.
 */
#include "app/map_input_forms.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "map/dates.h"
#include "map/map_opcodes.h"
#include "map/map_program.h"

namespace zq {
namespace {

// clang-format off
constexpr int kCrossed[kMapNumberForms][kMapNumberForms] = {
  //              表示          ｿﾞｰﾝ          ﾊﾟｯｸ          2進
  /* 表示 */ {kRowNumeric,  kRowDispZone, kRowDispPack, kRowDispBin},
  /* ｿﾞｰﾝ */ {kRowZoneDisp, kRowZoneZone, kRowZonePack, kRowZoneBin},
  /* ﾊﾟｯｸ */ {kRowPackDisp, kRowPackZone, kRowPackPack, kRowPackBin},
  /* 2進  */ {kRowBinDisp,  kRowBinZone,  kRowBinPack,  kRowBinBin},
};
// clang-format on

std::string Trim(std::string_view text) {
  // Only ASCII blanks are removed from the two ends; tabs stay. For example, "  12 " becomes "12".
  size_t b = 0, e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && text[e - 1] == ' ') --e;
  return std::string(text.substr(b, e - b));
}

// A typed count: decimal digits only, in [min, max]; -1 otherwise.
int Count(const std::string& text, int min, int max) {
  // Texts longer than three characters are refused before atoi runs. "007" passes as 7 when the
  // range allows it.
  if (text.empty() || text.size() > 3) return -1;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
  const int v = std::atoi(text.c_str());
  return v >= min && v <= max ? v : -1;
}

// kNeedBoth requires both sides; any other need requires only the side it names, so kNeedOne gives
// false for each side.
bool Needs(const MapFormat& f, bool input) {
  return f.need == kNeedBoth || f.need == (input ? kNeedInput : kNeedOutput);
}

// A leading S or s picks way 1, and any other first character picks way 0. The rest must be 0-99
// in digits to fill number. "S05" gives way 1 with number "5"; "W123" gives way 0 and no number.
MapYearSide YearOf(std::string_view cell) {
  MapYearSide y;
  if (cell.empty()) return y;
  y.way = cell[0] == 'S' || cell[0] == 's' ? 1 : 0;
  const std::string rest(cell.substr(1));
  if (Count(rest, 0, 99) >= 0) y.number = std::to_string(Count(rest, 0, 99));
  return y;
}

}  // namespace

// The row index is the input form and the column index is the output form; display to display is
// kRowNumeric.
int MapCrossedFormat(MapNumberForm input, MapNumberForm output) {
  return kCrossed[static_cast<int>(input)][static_cast<int>(output)];
}

// Scans the table in row order and stops at the first match. On false the two outputs are left as
// they were.
bool MapFormsOfFormat(int kind, MapNumberForm* input, MapNumberForm* output) {
  for (int i = 0; i < kMapNumberForms; ++i)
    for (int o = 0; o < kMapNumberForms; ++o)
      if (kCrossed[i][o] == kind) {
        *input = static_cast<MapNumberForm>(i);
        *output = static_cast<MapNumberForm>(o);
        return true;
      }
  return false;
}

// Unknown kinds are never offered, and BY is offered only in Didoz mode. refusedInData is a bit
// set: 1 for HostToWin, 2 for the other direction. It is consulted only in a data conversion.
bool MapFormatOffered(int kind, MapDirection direction, bool dataConversion, bool didozMode) {
  const MapFormat* f = MapFormatOf(kind);
  if (f == nullptr) return false;
  if (kind == kRowBy && !didozMode) return false;
  const int bit = direction == HostToWin ? 1 : 2;
  return !(dataConversion && (f->refusedInData & bit) != 0);
}

// Binary pictures are "i", the size, then n or x for endian 1 or 2, then s when signed. Other
// pictures take b for bcd, else s when signed. Both then append 0 for keepZeros, the integer
// digits and ".places". Integer "5", decimals "2", signed gives "s5.2". Binary size 4, endian 1,
// signed, integer "9" gives "i4ns9".
MapPictureText ComposeMapPicture(const MapDigits& d, bool binary) {
  const std::string integer = Trim(d.integer), decimals = Trim(d.decimals);
  int digits = 0, places = 0;
  if (!integer.empty() && (digits = Count(integer, 1, kMapNumberDigits)) < 0) return {false, {}, Msg::MapNumberError};
  if (!decimals.empty() && (places = Count(decimals, 0, kMapNumberDigits)) < 0)
    return {false, {}, Msg::MapNumberError};
  if (digits + places > kMapNumberDigits) return {false, {}, Msg::MapNumberError};
  std::string text;
  if (binary) {
    if (d.size < 1 || d.size > 8) return {false, {}, Msg::MapNumberError};
    text = "i" + std::to_string(d.size);
    if (d.endian == 1) text += 'n';
    if (d.endian == 2) text += 'x';
    if (d.isSigned) text += 's';
  } else {
    // An empty integer with no other field set returns the default result and leaves the side
    // blank. Setting decimals, sign, zeros or bcd without integer digits is refused.
    if (integer.empty()) {
      if (!decimals.empty() || d.isSigned || d.keepZeros || d.bcd) return {false, {}, Msg::MapIntegerDigitsRequired};
      return {};
    }
    if (d.bcd) text += 'b';
    else if (d.isSigned) text += 's';
  }
  if (d.keepZeros) text += '0';
  if (digits > 0) text += std::to_string(digits);
  if (places > 0) text += "." + std::to_string(places);
  return {true, text, Msg::Count};
}

// An empty or unreadable text gives a default MapDigits. The binary size is the masked flag bits
// plus one.
MapDigits MapDigitsOf(std::string_view text, bool binary) {
  MapDigits d;
  MapPictureData p;
  if (text.empty() || !(binary ? ReadMapBinaryPicture(text, &p) : ReadMapPicture(text, &p))) return d;
  if (p.digits > 0) d.integer = std::to_string(p.digits);
  if (p.hasDecimals && p.decimals > 0) d.decimals = std::to_string(p.decimals);
  d.isSigned = p.isSigned;
  if (binary) {
    d.keepZeros = (p.flags & kBinKeepZeros) != 0;
    d.size = (p.flags & kBinSizeMask) + 1;
    d.endian = (p.flags & kBinBigEndian) != 0 ? 1 : (p.flags & kBinLittleEndian) != 0 ? 2 : 0;
  } else {
    d.keepZeros = (p.flags & kPicKeepZeros) != 0;
    d.bcd = (p.flags & kPicNoSignNibble) != 0;
  }
  return d;
}

// A nonzero kind picks the form's kind; otherwise the row's own kind is used if it is a format
// row, else kRowAnk. The cells are still read by the row's own format.
MapFormatForm MapFormatFormOf(const MapGridRow& row, int kind) {
  MapFormatForm form;
  form.kind = kind != 0 ? kind : IsFormatRow(row.kind) ? row.kind : kRowAnk;
  const MapFormat* own = MapFormatOf(row.kind);
  if (own == nullptr) return form;
  auto side = [&](MapCell cell, const std::string& text, std::string* width, MapDigits* digits,
                  MapYearSide* year, int* mask) {
    switch (cell) {
      case kCellWidth:
      case kCellBy: *width = text; break;
      case kCellPicture: *digits = MapDigitsOf(text, false); break;
      case kCellBinary: *digits = MapDigitsOf(text, true); break;
      case kCellYear: *year = YearOf(text); break;
      // A mask text that is not found reads as index 0.
      case kCellMask: *mask = std::max(DateMaskIndex(text), 0); break;
      case kCellDelim:
        // The last matching delimiter index wins; with no match the form's delimiter is left
        // unchanged.
        for (int i = 0; i < kDateDelimCount; ++i)
          if (text == MapDelimiterCell(i)) form.delimiter = i;
        break;
      default: break;
    }
  };
  side(own->input, row.input, &form.inputWidth, &form.input, &form.inputYear, &form.inputMask);
  side(own->output, row.output, &form.outputWidth, &form.output, &form.outputYear, &form.outputMask);
  return form;
}

// The input side is composed first. Its fault is kept and the output side is not composed.
MapFormatTexts ComposeMapFormat(const MapFormatForm& form) {
  MapFormatTexts t;
  const MapFormat* f = MapFormatOf(form.kind);
  if (f == nullptr) {
    t.fault = {false, Msg::MapNumberError, Msg::CaptionMapInOutWidthError};
    return t;
  }
  auto side = [&](bool input, std::string* out) -> bool {
    const MapCell cell = input ? f->input : f->output;
    const Msg digitsCaption = input ? Msg::CaptionMapInputDigitsError : Msg::CaptionMapOutputDigitsError;
    switch (cell) {
      case kCellWidth:
      case kCellBy: *out = Trim(input ? form.inputWidth : form.outputWidth); return true;
      case kCellPicture:
      case kCellBinary: {
        const MapDigits& d = input ? form.input : form.output;
        MapPictureText p = ComposeMapPicture(d, cell == kCellBinary);
        // A blank picture is an error only on a side that the format requires.
        if (p.ok && p.text.empty() && Needs(*f, input)) p = {false, {}, Msg::MapIntegerDigitsRequired};
        if (!p.ok) {
          t.fault = {false, p.message, digitsCaption};
          return false;
        }
        *out = p.text;
        return true;
      }
      case kCellYear: {
        const MapYearSide& y = input ? form.inputYear : form.outputYear;
        const std::string n = Trim(y.number);
        if (n.empty()) return true;
        const int v = Count(n, 0, 99);
        if (v < 0) {
          t.fault = {false, Msg::MapNumberError,
                     input ? Msg::CaptionMapInputWidthError : Msg::CaptionMapOutputWidthError};
          return false;
        }
        *out = (y.way == 1 ? "S" : "W") + std::string(v < 10 ? "0" : "") + std::to_string(v);
        return true;
      }
      case kCellMask: *out = std::string(DateMaskText(input ? form.inputMask : form.outputMask)); return true;
      // Clamped so that an out-of-range delimiter still picks a table entry.
      case kCellDelim: *out = MapDelimiterCell(std::clamp(form.delimiter, 0, kDateDelimCount - 1)); return true;
      default: return true;
    }
  };
  if (!side(true, &t.input) || !side(false, &t.output)) return t;
  // A kNeedOne format with pictures on both sides needs digits on at least one side.
  if (f->need == kNeedOne && f->input == kCellPicture && f->output == kCellPicture && t.input.empty() &&
      t.output.empty())
    t.fault = {false, Msg::MapBothIntegerDigitsOmitted, Msg::CaptionMapInOutDigitsError};
  return t;
}

// Splits at commas outside apostrophes, then splits each part at its first ".." outside
// apostrophes. "1..5, 'a,b'" gives {1, 5} and {'a,b', empty}.
std::vector<MapCaseRange> MapCaseRangesOf(std::string_view argument) {
  std::vector<MapCaseRange> ranges;
  std::string part;
  bool quoted = false;
  auto flush = [&] {
    const std::string p = Trim(part);
    part.clear();
    if (p.empty()) return;
    // ".." outside apostrophes splits FROM and TO.
    bool q = false;
    for (size_t i = 0; i + 1 < p.size(); ++i) {
      if (p[i] == '\'') q = !q;
      if (!q && p[i] == '.' && p[i + 1] == '.') {
        ranges.push_back({Trim(p.substr(0, i)), Trim(p.substr(i + 2))});
        return;
      }
    }
    ranges.push_back({p, {}});
  };
  for (char c : argument) {
    if (c == '\'') quoted = !quoted;
    if (c == ',' && !quoted) flush();
    else part += c;
  }
  flush();
  return ranges;
}

// Rows with both ends blank are skipped. A to without a from returns false, leaving the ranges
// joined so far in the argument.
bool ComposeMapCaseRanges(const std::vector<MapCaseRange>& ranges, std::string* argument) {
  argument->clear();
  for (const MapCaseRange& r : ranges) {
    const std::string from = Trim(r.from), to = Trim(r.to);
    if (from.empty() && to.empty()) continue;
    if (from.empty()) return false;
    if (!argument->empty()) *argument += ',';
    *argument += to.empty() ? from : from + ".." + to;
  }
  return true;
}

// For example, true and false give "RecDone,Continue".
std::string ComposeMapQuit(bool recordDone, bool endOfFile) {
  return std::string(recordDone ? "RecDone" : "RecSkip") + "," + (endOfFile ? "EOF" : "Continue");
}

// The tests ignore case and match substrings. Text without RECDONE reads as skip, and text without
// EOF reads as continue.
void MapQuitOf(std::string_view argument, bool* recordDone, bool* endOfFile) {
  std::string upper;
  for (char c : argument) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  *recordDone = upper.find("RECDONE") != std::string::npos;
  *endOfFile = upper.find("EOF") != std::string::npos;
}

}  // namespace zq
