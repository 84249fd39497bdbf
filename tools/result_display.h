// The file content display opened after a page run with 変換結果表示 on: which
// display types the page offers (first = shown first), each with its list
// name and record length, for the file the run wrote first.
//   host -> Windows  text [5, 3]; data [3, 5]; random [4 (Windows record length), 5]
//   Windows -> host  host '1' [1 (host record length), 2];
//                    hosts '2'/'3' text and data [0, 2]; random [1 (host record length), 2]
// Type 2 is offered as 5 when the host kanji code is Shift-JIS.
// Decision: the Windows record length of a random page is its number when
// the field holds a plain number; an expression ("$", "2*$", ...) or an
// empty field shows the host record length (what "$" stands for).
#pragma once
#include <vector>

#include "app/conversion_page.h"
#include "command/messages.h"
#include "tools/file_display.h"

namespace zq {

struct ResultDisplayChoice {
  DisplayType type;
  size_t recordLength;  // the fixed-length types; else 0
  Msg name;             // the entry of the display type list
};

std::vector<ResultDisplayChoice> ResultDisplayChoices(const ConversionPage& page);

// The list name of a display type (after the Shift-JIS switch); `pcStyle`
// picks the names of the PC-style hosts for the host dumps.
Msg DisplayTypeName(DisplayType type, bool pcStyle);

}  // namespace zq
