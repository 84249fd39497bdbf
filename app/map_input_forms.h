// The simple map editor's two big input dialogs without their widgets: the
// data format dialog ("ﾃﾞｰﾀ形式等の入力") splits a row's cells into its
// panels (widths, digits, year rules, delimiter, date masks) and composes
// them back into cell texts; the statement dialog ("Didoz 文の入力") keeps
// Case's FROM/TO list and Quit's two choices.
//
//   MapFormatForm form = MapFormatFormOf(row, kind);     // panels of the row
//   form.input.integer = "4"; form.input.isSigned = true;
//   MapFormatTexts t = ComposeMapFormat(form);          // t.input == "s4"
//   if (!t.fault.ok) box(t.fault.message, t.fault.caption)
//   else editor.SetFormatFromDialog(row, form.kind, t.input, t.output, quote)
//
// Texts are CP932 (the composed ones are ASCII).
//
// Decisions:
// - Letters written in a picture: "s" for signed, "b" for BCD (packed
//   without a sign nibble; it wins over the sign, the two being one sign
//   mode), nothing for unsigned; then "0" for kept leading zeros, the
//   integer digits and "." with the decimal digits when there are any (a
//   decimal part of 0 is left out). A binary picture is "i", the byte size,
//   "n" (big-endian) or "x" (little-endian) when chosen, "s" when signed,
//   "0", then its digits as a picture's; its digits may be left out.
// - Typed digit counts are decimal numbers (leading zeros allowed): integer
//   part 1-18, decimal part 0-18, together at most 18; anything else is
//   "数値指定に誤りがあります．" under the side's digits caption.
// - A picture side whose integer part is empty is left out when the format
//   lets it be (the other side's picture stands for it) and nothing else is
//   set on it; otherwise "整数部は省略できません．". Both sides left out
//   where one is needed: "両方の整数部を同時に省略できません．".
// - A year rule side is left out when its number is empty; its number is
//   0-99.
// - Case ranges: rows with both ends empty are passed over; a TO without a
//   FROM is "範囲は省略できません．"; "FROM..TO" or "FROM" joined by ",".
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "app/map_grid_editor.h"

namespace zq {

// ---- data format dialog ------------------------------------------------------------
// The numeric forms of the input form × output form choice.
enum class MapNumberForm { Display, Zoned, Packed, Binary };
inline constexpr int kMapNumberForms = 4;
// The kind of an input and an output form (表示 × 表示 is 数値).
int MapCrossedFormat(MapNumberForm input, MapNumberForm output);
// The forms of a kind; false for a kind that is not a crossed one.
bool MapFormsOfFormat(int kind, MapNumberForm* input, MapNumberForm* output);
// Whether the dialog offers a kind: refused in a data conversion of the
// direction, or BY outside Didoz mode, it does not.
bool MapFormatOffered(int kind, MapDirection direction, bool dataConversion, bool didozMode);

// One side's digits panel: a picture, or with `size` a binary picture.
struct MapDigits {
  std::string integer;    // "整数部" as typed ("" none)
  std::string decimals;   // "小数部" as typed
  bool isSigned = false;  // "入力符号あり" / "出力符号あり"
  bool keepZeros = false; // "前ｾﾞﾛあり"
  bool bcd = false;       // "BCD 形式" (pictures)
  int size = 2;           // binary byte size 1-8
  int endian = 0;         // binary: 0 not given, 1 "n" big-endian, 2 "x" little-endian
  bool operator==(const MapDigits&) const = default;
};
// The picture or binary picture text of a panel, or the fault of its digits.
// The caller adds the side's digits caption. Empty text: nothing given (pictures).
struct MapPictureText {
  bool ok = true;
  std::string text;
  Msg message = Msg::Count;
};
MapPictureText ComposeMapPicture(const MapDigits& digits, bool binary);
// The panel of a picture text as the compiler reads it; an empty panel
// (with size 2) for an empty or unreadable text.
MapDigits MapDigitsOf(std::string_view text, bool binary);

// A year rule side: 0 "ｳｨﾝﾄﾞｳ方式" ("W"), 1 "ｼﾌﾄ方式" ("S"), and its number.
struct MapYearSide {
  int way = 0;
  std::string number;
};

// Every panel of the dialog; the format's cells choose which are used.
struct MapFormatForm {
  int kind = kRowAnk;
  std::string inputWidth, outputWidth;  // width cells (BY's expression in inputWidth)
  MapDigits input, output;              // picture and binary picture cells
  MapYearSide inputYear, outputYear;
  int delimiter = 0;                    // 0 "年/月/日", 1 "年-月-日", 2 "年.月.日"
  int inputMask = 0, outputMask = 0;    // date masks 0-27
};
// The panels of a row shown as format `kind` (the row's own kind when 0):
// the row's cells that fit the format's panels are taken, the rest left empty.
MapFormatForm MapFormatFormOf(const MapGridRow& row, int kind = 0);

struct MapFormatTexts {
  MapDialogFault fault;
  std::string input, output;  // the cell texts
};
// The cell texts of the panels the form's kind uses; the digit checks
// above. The width, mask and parser checks are SetFormatFromDialog's.
MapFormatTexts ComposeMapFormat(const MapFormatForm& form);

// ---- statement dialog --------------------------------------------------------------
struct MapCaseRange {
  std::string from, to;
  bool operator==(const MapCaseRange&) const = default;
};
// The ranges of a Case argument ("1..5,7"; apostrophe strings kept whole).
std::vector<MapCaseRange> MapCaseRangesOf(std::string_view argument);
// The argument of a list of ranges; ok false (MapCaseRangeRequired) for a
// row with a TO and no FROM. An empty list gives "".
bool ComposeMapCaseRanges(const std::vector<MapCaseRange>& ranges, std::string* argument);

// Quit's argument: "RecSkip" or "RecDone", ",", "Continue" or "EOF".
std::string ComposeMapQuit(bool recordDone, bool endOfFile);
void MapQuitOf(std::string_view argument, bool* recordDone, bool* endOfFile);

}  // namespace zq
