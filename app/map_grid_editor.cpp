// The simple map editor's rows, keys, cell checks, row commands and OK.
#include "app/map_grid_editor.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "app/conversion_page.h"
#include "app/system_file.h"
#include "command/errors.h"
#include "map/dates.h"
#include "map/map_flatten.h"
#include "platform/encoding.h"

namespace zq {
namespace {

// Keys the grid accepts outside the comment column are letters, digits, space and the listed
// marks. Key ignores every other key before checking anything else.
bool Taken(char c) {
  if (std::isalnum(static_cast<unsigned char>(c)) || c == ' ') return true;
  static constexpr std::string_view kMarks = "$%()*+-./:@\\^_~";
  return kMarks.find(c) != std::string_view::npos;
}

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// Literal texts in this source are UTF-8, while cell texts are given in CP932, so every literal
// shown in a cell passes through here.
std::string Cp(std::string_view utf8) { return Utf8ToCp932(utf8); }

// Trims only the ASCII space, at both ends; tabs and other blanks stay. An all-blank text gives an
// empty string.
std::string TrimBlanks(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && text[e - 1] == ' ') --e;
  return std::string(text.substr(b, e - b));
}

// Allows an optional sign, then digits only, at most 7 characters in all, with the value inside
// [min, max]. Example: "+255" passes for 0..255, while "-" alone and "1e3" fail.
bool IsInteger(std::string_view text, long min, long max) {
  if (text.empty() || text.size() > 7) return false;
  size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
  if (i == text.size()) return false;
  for (size_t k = i; k < text.size(); ++k)
    if (!std::isdigit(static_cast<unsigned char>(text[k]))) return false;
  const long v = std::strtol(std::string(text).c_str(), nullptr, 10);
  return v >= min && v <= max;
}

// The position cell as one item of the direction: "@" in front unless it
// begins with a mark of its own.
bool PositionReads(std::string_view position, MapDirection direction) {
  // An empty position cell is allowed.
  if (position.empty()) return true;
  std::string text(position);
  // A bare number such as "12" is read as "@12". A text that already starts with '@', '^' or '_'
  // is read as typed.
  if (text[0] != '@' && text[0] != '^' && text[0] != '_') text.insert(0, "@");
  const MapItemText item = ReadMapItemAt(text.c_str(), 0, direction);
  // The whole text must be a single item. A read error, no matching row, or text left after the
  // item all fail.
  if (item.error != 0 || item.row == nullptr || item.end != text.size()) return false;
  const std::string_view word = item.row->keyword;
  // Only the position keywords pass. Any other valid item, such as a format, is refused.
  return word == "@" || word == "@@" || word == "^" || word == "_";
}

// The year rule cell: upper case, at most 3 characters, "SS" as "S25",
// "SH" as "S88", else W or S with one or two digits. Empty on failure.
std::string YearRule(std::string_view text) {
  std::string t;
  // Only the first three characters count, upper-cased, so "w12x" is read as "W12".
  for (char c : text.substr(0, 3)) t += Upper(c);
  if (t.size() < 2 || (t[0] != 'W' && t[0] != 'S')) return {};
  // After 'S', a second letter 'S' or 'H' gives a fixed rule whatever follows: "sh9" becomes
  // "S88".
  if (t[0] == 'S' && t[1] == 'S') return "S25";
  if (t[0] == 'S' && t[1] == 'H') return "S88";
  // Otherwise every character after the first must be a digit. "W5" and "S12" pass; "WX" and a
  // lone "W" give empty.
  for (size_t i = 1; i < t.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(t[i]))) return {};
  return t;
}

// Picks the failure message for a cell kind and side. Width cells and any kind not listed share
// the width messages.
Msg CellFailure(MapCell what, bool input) {
  switch (what) {
    case kCellYear: return Msg::MapCellBadYear;
    case kCellMask: return input ? Msg::MapCellBadInMask : Msg::MapCellBadOutMask;
    case kCellBinary: return input ? Msg::MapCellBadInBinary : Msg::MapCellBadOutBinary;
    case kCellPicture: return input ? Msg::MapCellBadInPicture : Msg::MapCellBadOutPicture;
    case kCellBy: return Msg::MapCellBadBy;
    default: return input ? Msg::MapCellBadInWidth : Msg::MapCellBadOutWidth;
  }
}

// Checks a parameter cell and gives the text to store; Count when it passes.
Msg CheckParameter(int kind, bool input, std::string_view text, std::string* stored) {
  // The checks depend on the format's cell kind for this side. `f` is used without a null check,
  // so both callers check the row's format first.
  const MapFormat* f = MapFormatOf(kind);
  const MapCell what = input ? f->input : f->output;
  *stored = std::string(text);
  // An empty cell always passes and is stored empty. SetFormatFromDialog checks for required cells
  // before calling this.
  if (text.empty()) return Msg::Count;
  if (what == kCellYear) {
    *stored = YearRule(text);
    return stored->empty() || CheckMapYearRule(*stored) != 0 ? Msg::MapCellBadYear : Msg::Count;
  }
  if (what == kCellMask) {
    // A date mask is stored as the canonical text of its index, not as typed.
    const int mask = DateMaskIndex(text);
    if (mask < 0) return CellFailure(what, input);
    *stored = std::string(DateMaskText(mask));
    return Msg::Count;
  }
  // Every other cell kind goes to CheckMapGridCell. A result of 0 passes, and the typed text is
  // stored unchanged.
  const int check = CheckMapGridCell(kind, input ? MapGridCellId::Input : MapGridCellId::Output, text);
  return check == 0 ? Msg::Count : CellFailure(what, input);
}

// Removes the format, both parameters and the quote. Position, comment, statement argument, line
// end and kanji settings stay.
void ClearItem(MapGridRow* row) {
  row->kind = kRowNone;
  row->input.clear();
  row->output.clear();
  row->quote = false;
}


}  // namespace

// Expands the map text into rows and resizes the grid to exactly kMapGridRows, padding or cutting.
// The flow column starts on when any statement row came in, and a copy of the opening rows is
// kept.
MapGridEditor::MapGridEditor(std::string_view mapText, MapDirection direction, bool dataConversion,
                             bool pcStyleHost)
    : original_(mapText), direction_(direction), dataConversion_(dataConversion), pcStyleHost_(pcStyleHost) {
  // expansion_ tells whether the whole text could be expanded. Finish asks before an incomplete
  // expansion is replaced.
  expansion_ = ExpandMapText(mapText, direction, &rows_);
  rows_.resize(kMapGridRows);
  didoz_ = std::any_of(rows_.begin(), rows_.end(), [](const MapGridRow& r) { return IsStatementRow(r.kind); });
  opening_ = rows_;
}

// Runs a change on the rows and keeps the previous rows for Undo only when the rows differ
// afterwards; the return value says which. At most kMapUndoDepth states are kept, and the oldest
// is dropped first.
template <typename F>
bool MapGridEditor::Edit(F&& change) {
  MapGridRows before = rows_;
  change();
  if (rows_ == before) return false;
  undo_.push_back(std::move(before));
  if (undo_.size() > static_cast<size_t>(kMapUndoDepth)) undo_.pop_front();
  return true;
}

// The flow column comes first, and only while didoz_ is on. The other seven columns always follow,
// in this order.
std::vector<MapGridColumn> MapGridEditor::Columns() const {
  std::vector<MapGridColumn> c;
  if (didoz_) c.push_back(MapGridColumn::Flow);
  for (MapGridColumn k : {MapGridColumn::Position, MapGridColumn::Format, MapGridColumn::Input,
                          MapGridColumn::Output, MapGridColumn::Quote, MapGridColumn::Mark,
                          MapGridColumn::Comment})
    c.push_back(k);
  return c;
}

// The mark column's heading follows MarkIsLineEnd, as do its cell texts, guides and keys.
const char* MapGridEditor::Heading(MapGridColumn column) const {
  switch (column) {
    case MapGridColumn::Flow: return "ﾌﾛｰ";
    case MapGridColumn::Position: return "ﾎﾟｼﾞｼｮﾝ";
    case MapGridColumn::Format: return "ﾃﾞｰﾀ形式";
    case MapGridColumn::Input: return "入力幅";
    case MapGridColumn::Output: return "出力幅";
    case MapGridColumn::Quote: return "\"～\"";
    case MapGridColumn::Mark: return MarkIsLineEnd() ? "改行" : "漢字ｲﾝ/ｱｳﾄ";
    case MapGridColumn::Comment: return "ｺﾒﾝﾄ";
  }
  return "";
}

// Computes a statement's nesting depth by walking from the top row. kRowProc sets depth 1 for the
// rows after it, and kRowEndProc resets to 0. Loops and selects open a level after their own row,
// while their ends close it on their own row. Example: kRowProc, kRowSelect, kRowCase, then a
// kRowCall give depths 0, 1, 1, 2.
int MapGridEditor::Depth(int row) const {
  int depth = 0;
  for (int r = 0; r <= row; ++r) {
    const int k = rows_[r].kind;
    // kRowEndProc closes every open level at once, and is itself shown at depth 0.
    if (k == kRowEndProc) depth = 0;
    // Closing before the asked row is checked puts an end row at the level of the statement it
    // closes. The depth never goes below 0.
    if ((k == kRowEndLoop || k == kRowEndSelect) && depth > 0) --depth;
    if (r == row) {
      // A case row is shown one level out, beside its select.
      if ((k == kRowCase || k == kRowElseCase) && depth > 0) return depth - 1;
      return depth;
    }
    // Opening rows raise the depth only for the rows after them.
    if (k == kRowProc) depth = 1;
    if (k == kRowLoop || k == kRowSelect) ++depth;
  }
  return depth;
}

std::string MapGridEditor::CellText(int row, MapGridColumn column) const {
  const MapGridRow& r = rows_[row];
  switch (column) {
    case MapGridColumn::Flow: {
      if (!IsStatementRow(r.kind)) return {};
      // Indents four spaces per depth level, then adds the statement name and its trimmed
      // argument. Depth 2 with argument "A,3" gives eight spaces, the name, one space and "A,3".
      std::string text(static_cast<size_t>(4 * Depth(row)), ' ');
      text += MapStatementName(r.kind);
      const std::string arg = TrimBlanks(r.argument);
      if (!arg.empty()) text += " " + arg;
      return text;
    }
    case MapGridColumn::Position: return r.position;
    case MapGridColumn::Format: {
      const MapFormat* f = MapFormatOf(r.kind);
      return f != nullptr ? Cp(f->shown) : std::string();
    }
    case MapGridColumn::Input: return r.input;
    case MapGridColumn::Output: return r.output;
    case MapGridColumn::Quote: return r.quote ? Cp("あり") : std::string();
    case MapGridColumn::Mark:
      if (MarkIsLineEnd()) {
        static const char* kEnds[3] = {"", "通常", "強制"};
        // The line-end value is clamped to 0..2 here, so an out-of-range value shows as the
        // nearest of the three texts.
        return Cp(kEnds[std::clamp(r.lineEnd, 0, 2)]);
      } else {
        static const char* kMarks[4] = {"", "ｲﾝ", "ｱｳﾄ", "ｲﾝ+ｱｳﾄ"};
        // Bits 0 and 1 of kanjiMark pick one of four texts. The kanji length is appended only when
        // bit 0 is set: mark 3 with length "8" shows the fourth text plus " 8".
        std::string text = Cp(kMarks[r.kanjiMark & 3]);
        if ((r.kanjiMark & 1) != 0 && !r.kanjiLength.empty()) text += " " + r.kanjiLength;
        return text;
      }
    case MapGridColumn::Comment: return r.comment;
  }
  return {};
}

// In the mark column the editor edits only the kanji length, never the shown mark text. Other
// columns edit what they show.
std::string MapGridEditor::EditText(int row, MapGridColumn column) const {
  if (column == MapGridColumn::Mark) return rows_[row].kanjiLength;
  return CellText(row, column);
}

// Gives the longest text the in-cell editor takes. A result of 0 means there is no free text:
// flow, format and quote cells, unformatted rows, and delimiter or absent parameters.
size_t MapGridEditor::EditLimit(int row, MapGridColumn column) const {
  const MapGridRow& r = rows_[row];
  switch (column) {
    case MapGridColumn::Position: return kMapRowPositionMax;
    case MapGridColumn::Input:
    case MapGridColumn::Output: {
      const MapFormat* f = MapFormatOf(r.kind);
      if (f == nullptr) return 0;
      const MapCell what = column == MapGridColumn::Input ? f->input : f->output;
      if (what == kCellNone || what == kCellDelim) return 0;
      return what == kCellBy ? kMapRowByMax : kMapRowParamMax;
    }
    case MapGridColumn::Mark: return kMapRowKanjiLengthMax;
    case MapGridColumn::Comment: return kMapRowCommentCellMax;
    default: return 0;
  }
}

std::string MapGridEditor::GuideText(int row, MapGridColumn column) const {
  const MapGridRow& r = rows_[row];
  const MapFormat* f = MapFormatOf(r.kind);
  // Joins the non-empty parts with single line breaks, so a missing part leaves no blank line.
  auto lines = [](std::initializer_list<std::string> parts) {
    std::string text;
    for (const std::string& p : parts) {
      if (p.empty()) continue;
      if (!text.empty()) text += '\n';
      text += p;
    }
    return text;
  };
  switch (column) {
    case MapGridColumn::Flow: return MsgText(Msg::MapGuideFlowKeys);
    case MapGridColumn::Position:
      return lines({MsgText(Msg::MapGuidePosition),
                    FormatMsgArgs(Msg::MapGuideHalfWidth, {static_cast<int>(kMapRowPositionMax)})});
    case MapGridColumn::Format: {
      // The key legend of the direction: ｸﾘｱ(0) and every format with its key.
      std::string legend = Cp("ｸﾘｱ(0)");
      // Each format has one key per direction, and index 0 is the host-to-Windows key.
      const int side = direction_ == HostToWin ? 0 : 1;
      for (int i = 0; i < kMapFormatCount; ++i) {
        std::string shown = kMapFormats[i].shown;
        // Replaces each half-width long-vowel mark, three bytes in UTF-8, with '-' before
        // conversion.
        for (size_t p; (p = shown.find("ｰ")) != std::string::npos;) shown.replace(p, 3, "-");
        // A break goes before indexes 6, 13, 20 and so on. The first line holds the clear entry
        // and six formats, and each later line holds seven.
        legend += (i % 7 == 6 ? "\n" : "  ") + Cp(shown) + "(" + kMapFormats[i].key[side] + ")";
      }
      return lines({legend, MsgText(Msg::MapGuideFormatDialog)});
    }
    case MapGridColumn::Input:
    case MapGridColumn::Output: {
      if (f == nullptr) return MsgText(Msg::MapGuideNeedFormat);
      const bool input = column == MapGridColumn::Input;
      const MapCell what = input ? f->input : f->output;
      const std::string limit = FormatMsgArgs(Msg::MapGuideHalfWidth, {static_cast<int>(kMapRowParamMax)});
      switch (what) {
        case kCellPicture: return lines({MsgText(Msg::MapGuidePicture), limit});
        case kCellBinary: return lines({MsgText(Msg::MapGuideBinaryPicture), limit});
        case kCellWidth: return lines({MsgText(Msg::MapGuideWidth), limit});
        case kCellYear:
          return lines({MsgText(Msg::MapGuideYear),
                        MsgText(input ? Msg::MapGuideYearInLimit : Msg::MapGuideYearOutLimit)});
        case kCellDelim: return MsgText(Msg::MapGuideDelimiter);
        case kCellMask: return MsgText(Msg::MapGuideDate);
        case kCellBy: return MsgText(Msg::MapGuideBy);
        case kCellNone:
          return MsgText(r.kind == kRowDateDelim ? Msg::MapGuideNoDelimOutput
                         : r.kind == kRowBy      ? Msg::MapGuideNoByOutput
                                                 : Msg::MapGuideNeedFormat);
      }
      return {};
    }
    case MapGridColumn::Quote:
      return lines({MsgText(direction_ == HostToWin ? Msg::MapGuideQuoteAdd : Msg::MapGuideQuoteRemove),
                    MsgText(Msg::MapGuideQuoteKeys)});
    case MapGridColumn::Mark:
      if (MarkIsLineEnd()) return lines({MsgText(Msg::MapGuideLineEnd), MsgText(Msg::MapGuideLineEndKeys)});
      return lines({MsgText(Msg::MapGuideKanji), MsgText(Msg::MapGuideKanjiKeys)});
    case MapGridColumn::Comment:
      return lines({MsgText(Msg::MapGuideComment),
                    FormatMsgArgs(Msg::MapGuideCommentLimit, {static_cast<int>(kMapRowCommentCellMax),
                                                             static_cast<int>(kMapRowCommentCellMax / 2)})});
  }
  return {};
}

// Handles one typed character on a cell and reports the outcome: nothing, a beep with an optional
// guide, a change already made, or an editor or statement dialog to open. Out-of-range rows, keys
// not Taken outside comments, and control or non-ASCII bytes give the default outcome.
MapKeyOutcome MapGridEditor::Key(int row, MapGridColumn column, char key) {
  MapKeyOutcome out;
  if (row < 0 || row >= kMapGridRows) return out;
  if (column != MapGridColumn::Comment && !Taken(key)) return out;
  if (static_cast<unsigned char>(key) < 0x20 || static_cast<unsigned char>(key) >= 0x7F) return out;
  MapGridRow& r = rows_[row];
  const bool statement = IsStatementRow(r.kind);
  const MapFormat* f = MapFormatOf(r.kind);
  const char up = Upper(key);
  // Msg::Count stands for "no guide", just as it means "passed" in CheckParameter.
  auto beep = [&](Msg guide = Msg::Count) {
    out.action = MapKeyAction::Beep;
    out.guide = guide;
    return out;
  };
  // The outcome is Changed whether or not Edit found a difference. Only a real difference adds an
  // undo step.
  auto changed = [&](auto&& change) {
    Edit(change);
    out.action = MapKeyAction::Changed;
    return out;
  };
  auto openEditor = [&](const std::string& current) {
    out.action = MapKeyAction::OpenEditor;
    // A space opens the editor on the current text. Any other key starts the editor with that key
    // alone, replacing the text.
    out.editorText = key == ' ' ? current : std::string(1, key);
    return out;
  };
  switch (column) {
    case MapGridColumn::Flow: {
      // Flow keys work only while didoz_ is on.
      if (!didoz_) return beep();
      // '0' removes a statement from the row, and changes nothing on any other row.
      if (key == '0')
        return changed([&] {
          if (statement) {
            r.kind = kRowNone;
            r.argument.clear();
          }
        });
      int choice = -1;
      // Keys 1-9 and A-E, in either case, choose 0 to 13: '1' gives 0, 'A' gives 9, 'E' gives 13.
      if (up >= '1' && up <= '9') choice = up - '1';
      if (up >= 'A' && up <= 'E') choice = up - 'A' + 9;
      if (choice < 0) return beep();
      // Nothing changes yet; the caller opens the statement dialog with this choice.
      out.action = MapKeyAction::OpenStatement;
      out.statementChoice = choice;
      return out;
    }
    case MapGridColumn::Position:
      if (statement) return beep();
      return openEditor(r.position);
    case MapGridColumn::Format: {
      if (statement) return beep();
      // '0' clears the format, its parameters and its quote.
      if (key == '0') return changed([&] { ClearItem(&r); });
      int kind = 0;
      if (key == ' ') {
        // Space steps to the next reachable format after the current one, wrapping past
        // kMapFormatCount to 1. With kind 3 of 10 it tries 4..10, then 1, 2, 3; an empty row
        // starts at 1.
        for (int step = 1; step <= kMapFormatCount && kind == 0; ++step) {
          const int next = (r.kind + step - 1) % kMapFormatCount + 1;
          const int side = direction_ == HostToWin ? 0 : 1;
          // A format is reachable only when its key for this direction maps back to it under the
          // current direction, conversion type and didoz_.
          if (MapFormatForKey(kMapFormats[next - 1].key[side], direction_, dataConversion_, didoz_) == next)
            kind = next;
        }
      } else {
        kind = MapFormatForKey(key, direction_, dataConversion_, didoz_);
      }
      if (kind == 0) return beep();
      return changed([&] {
        if (r.kind != kind) {
          // The parameters of another kind of cell do not carry over.
          const MapFormat* old = MapFormatOf(r.kind);
          const MapFormat* now = MapFormatOf(kind);
          // On a row with no old format, both parameter cells are cleared.
          if (old == nullptr || old->input != now->input) r.input.clear();
          if (old == nullptr || old->output != now->output) r.output.clear();
          // A format without output always drops any output text, even when the old format had
          // none either.
          if (now->output == kCellNone) r.output.clear();
          // A new date-delimiter row is never left without a delimiter; the first one is filled
          // in.
          if (kind == kRowDateDelim && r.input.empty()) r.input = MapDelimiterCell(0);
        }
        r.kind = kind;
      });
    }
    case MapGridColumn::Input:
    case MapGridColumn::Output: {
      if (statement) return beep();
      if (f == nullptr) return beep(Msg::MapGuideNeedFormat);
      const bool input = column == MapGridColumn::Input;
      const MapCell what = input ? f->input : f->output;
      // The delimiter cycles through three choices instead of opening an editor, and is always
      // kept in the input cell.
      if (what == kCellDelim) {
        int index = -1;
        for (int i = 0; i < 3; ++i)
          if (r.input == MapDelimiterCell(i)) index = i;
        // An unrecognised current text counts as -1, so a space gives choice 0; from choice 2 a
        // space wraps to 0.
        if (key == ' ') index = (index + 1) % 3;
        else if (key == '/' || key == '0') index = 0;
        else if (key == '-' || key == '1') index = 1;
        else if (key == '.' || key == '2') index = 2;
        else return beep();
        return changed([&] { r.input = MapDelimiterCell(index); });
      }
      // A side without a parameter beeps, and explains why for delimiter and by rows.
      if (what == kCellNone) {
        return beep(r.kind == kRowDateDelim ? Msg::MapGuideNoDelimOutput
                    : r.kind == kRowBy      ? Msg::MapGuideNoByOutput
                                            : Msg::Count);
      }
      return openEditor(input ? r.input : r.output);
    }
    case MapGridColumn::Quote:
      if (statement) return beep();
      if (f == nullptr) return beep(Msg::MapGuideNeedFormat);
      // Space toggles the quote; '0' and '1' set it.
      if (key == ' ') return changed([&] { r.quote = !r.quote; });
      if (key == '0' || key == '1') return changed([&] { r.quote = key == '1'; });
      return beep();
    case MapGridColumn::Mark:
      if (statement) return beep();
      if (MarkIsLineEnd()) {
        // Space cycles the line end through 0, 1, 2 and back to 0.
        if (key == ' ') return changed([&] { r.lineEnd = (r.lineEnd + 1) % 3; });
        if (key >= '0' && key <= '2') return changed([&] { r.lineEnd = key - '0'; });
        return beep();
      }
      // Space cycles the kanji mark through 0 to 3. Any mark without bit 0 drops its length, so a
      // length exists only while bit 0 is set.
      if (key == ' ')
        return changed([&] {
          r.kanjiMark = (r.kanjiMark + 1) % 4;
          if ((r.kanjiMark & 1) == 0) r.kanjiLength.clear();
        });
      if (key >= '0' && key <= '3')
        return changed([&] {
          r.kanjiMark = key - '0';
          if ((r.kanjiMark & 1) == 0) r.kanjiLength.clear();
        });
      // '_' opens the length editor, but only while bit 0 of the mark is set.
      if (key == '_' && (r.kanjiMark & 1) != 0) {
        out.action = MapKeyAction::OpenEditor;
        out.editorText = r.kanjiLength;
        out.guide = Msg::MapGuideKanjiLength;
        return out;
      }
      return beep();
    case MapGridColumn::Comment:
      return openEditor(r.comment);
  }
  return out;
}

// Checks the editor's text, with trailing spaces removed, and stores it as one undo step. On
// failure the rows stay untouched, and the guide gives the message, the 1-based row and the typed
// text. Other columns, and width cells of unformatted rows, return the default outcome.
MapCellCommit MapGridEditor::CommitCell(int row, MapGridColumn column, std::string_view typed,
                                        bool kanjiLength) {
  MapCellCommit out;
  if (row < 0 || row >= kMapGridRows) return out;
  std::string text(typed);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  MapGridRow& r = rows_[row];
  Msg failure = Msg::Count;
  std::string stored = text;
  switch (column) {
    case MapGridColumn::Position:
      // The position must fit kMapRowPositionMax and read as one position item. A single leading
      // '@' is stored without it, so "@12" is kept as "12" and "@@5" as typed.
      if (text.size() > kMapRowPositionMax || !PositionReads(text, direction_)) failure = Msg::MapCellBadPosition;
      else if (!text.empty() && text[0] == '@' && text.size() > 1 && text[1] != '@') stored = text.substr(1);
      break;
    case MapGridColumn::Input:
    case MapGridColumn::Output: {
      if (MapFormatOf(r.kind) == nullptr) return out;
      // CheckParameter may store a normalised form, such as a year rule or a canonical date mask.
      failure = CheckParameter(r.kind, column == MapGridColumn::Input, text, &stored);
      break;
    }
    case MapGridColumn::Mark:
      // A mark-column text is taken only as a kanji length.
      if (!kanjiLength) return out;
      // The length is empty or a whole number 0..255. IsInteger accepts a sign, so "+8" and "-0"
      // are refused separately.
      if (!text.empty() && !IsInteger(text, 0, 255)) failure = Msg::MapCellBadLength;
      else if (!text.empty() && (text[0] == '-' || text[0] == '+')) failure = Msg::MapCellBadLength;
      break;
    case MapGridColumn::Comment:
      // The limit counts bytes. Its message is given the limit and half of it.
      if (text.size() > kMapRowCommentCellMax) failure = Msg::MapGuideCommentLimit;
      break;
    default: return out;
  }
  if (failure != Msg::Count) {
    out.ok = false;
    // Only the comment message takes arguments; every other failure text is plain.
    out.guide = (failure == Msg::MapGuideCommentLimit
                     ? FormatMsgArgs(failure, {static_cast<int>(kMapRowCommentCellMax),
                                               static_cast<int>(kMapRowCommentCellMax / 2)})
                     : MsgText(failure)) +
                "\n" + FormatMsgArgs(Msg::MapCellRowLine, {row + 1}) + text + "\"";
    return out;
  }
  // Only a passing text reaches the rows, and an unchanged value adds no undo step.
  Edit([&] {
    switch (column) {
      case MapGridColumn::Position: r.position = stored; break;
      case MapGridColumn::Input: r.input = stored; break;
      case MapGridColumn::Output: r.output = stored; break;
      case MapGridColumn::Mark: r.kanjiLength = stored; break;
      case MapGridColumn::Comment: r.comment = stored; break;
      default: break;
    }
  });
  return out;
}

// The text must be non-empty and read as a position. One extra character is allowed for a leading
// '@', which is dropped, so the stored text must still fit. Example: a kMapRowPositionMax + 1 text
// starting "@1" passes, and one starting "@@" does not.
MapDialogFault MapGridEditor::SetPositionFromDialog(int row, std::string_view position) {
  if (!PositionReads(position, direction_) || position.size() > kMapRowPositionMax + 1 || position.empty())
    return {false, Msg::MapNumberError, Msg::CaptionMapPositionError};
  std::string stored(position);
  if (stored.size() > 1 && stored[0] == '@' && stored[1] != '@') stored.erase(0, 1);
  if (stored.size() > kMapRowPositionMax) return {false, Msg::MapNumberError, Msg::CaptionMapPositionError};
  // A statement on the row is removed, because position cells are refused on statement rows.
  Edit([&] {
    if (IsStatementRow(rows_[row].kind)) {
      rows_[row].kind = kRowNone;
      rows_[row].argument.clear();
    }
    rows_[row].position = stored;
  });
  return {};
}

// Builds a fresh row from the statement dialog and replaces the whole row in one undo step. The
// old position, format and marks are not kept.
MapDialogFault MapGridEditor::SetStatementFromDialog(int row, const MapStatementInput& in) {
  const std::string name = TrimBlanks(in.name), value = TrimBlanks(in.value);
  MapGridRow next;
  // Choice 0 makes a plain comment row from the name. Other choices map to kRowDidoz + choice - 1
  // and keep the old comment.
  if (in.choice == 0) {
    next.comment = name.substr(0, kMapRowCommentCellMax);
  } else {
    next.kind = kRowDidoz + in.choice - 1;
    next.comment = rows_[row].comment;
    switch (next.kind) {
      case kRowDidoz: next.argument = "98"; break;
      case kRowProc:
      case kRowCall:
        // Both kinds need a name; the caption depends on the kind.
        if (name.empty())
          return {false, Msg::MapProcNameRequired,
                  next.kind == kRowProc ? Msg::CaptionMapProcError : Msg::CaptionMapCallError};
        next.argument = name;
        break;
      case kRowLoop:
        // The count must be 0..kMapLoopCountMax and is stored reprinted, so name "A" with "+007"
        // gives "A,7".
        if (!IsInteger(value, 0, kMapLoopCountMax)) return {false, Msg::MapLoopCountRange, Msg::CaptionMapLoopError};
        next.argument = name + "," + std::to_string(std::strtol(value.c_str(), nullptr, 10));
        break;
      // An empty type becomes "Int".
      case kRowSelect: next.argument = name + "," + (value.empty() ? std::string("Int") : value); break;
      case kRowCase:
        if (value.empty()) return {false, Msg::MapCaseRangeRequired, Msg::CaptionMapCaseError};
        next.argument = value;
        break;
      case kRowReturn:
        // A return value is one of three Sys words or an integer in -32768..32767; empty is
        // refused.
        if (value != "SysRecNum" && value != "SysReturn" && value != "SysBreak" && !IsInteger(value, -32768, 32767))
          return {false, Msg::MapReturnRange, Msg::CaptionMapReturnError};
        next.argument = value;
        break;
      case kRowBreak:
        if (!value.empty() && value != "SysRecNum" && value != "SysReturn" && value != "SysBreak" &&
            !IsInteger(value, -32768, 32767))
          return {false, Msg::MapBreakRange, Msg::CaptionMapBreakError};
        // Both empty give a single space, and a name alone gives the name. Otherwise the result is
        // "name,value", which is ",value" when there is no name.
        next.argument = name.empty() && value.empty() ? " " : value.empty() ? name : name + "," + value;
        break;
      // An empty value becomes "RecSkip".
      case kRowQuit: next.argument = value.empty() ? std::string("RecSkip") : value; break;
      default: break;
    }
  }
  Edit([&] { rows_[row] = next; });
  return {};
}

// Applies the format dialog. It checks the required widths, each side's cell through the grid's
// checks, and the kanji length, then sets the whole item in one undo step. A negative kanjiMark
// leaves the mark and length untouched.
MapDialogFault MapGridEditor::SetFormatFromDialog(int row, int kind, std::string_view input,
                                                  std::string_view output, bool quote, int kanjiMark,
                                                  std::string_view kanjiLength) {
  const MapFormat* f = MapFormatOf(kind);
  if (f == nullptr) return {false, Msg::MapNumberError, Msg::CaptionMapInOutWidthError};
  const std::string in = TrimBlanks(input), out = TrimBlanks(output);
  const bool needIn = f->need == kNeedInput || f->need == kNeedBoth;
  const bool needOut = f->need == kNeedOutput || f->need == kNeedBoth;
  if (needIn && in.empty()) return {false, Msg::MapInputWidthRequired, Msg::CaptionMapInputWidthError};
  if (needOut && out.empty()) return {false, Msg::MapOutputWidthRequired, Msg::CaptionMapOutputWidthError};
  // kNeedOne requires at least one of the two widths.
  if (f->need == kNeedOne && in.empty() && out.empty())
    return {false, Msg::MapBothWidthsOmitted, Msg::CaptionMapInOutWidthError};
  std::string storedIn, storedOut;
  // A delimiter input always goes to CheckMapGridCell, even when empty, and is stored as typed.
  if (f->input == kCellDelim) {
    storedIn = in;
    if (CheckMapGridCell(kind, MapGridCellId::Input, in) != 0)
      return {false, Msg::MapNumberError, Msg::CaptionMapInputWidthError};
  } else if (CheckParameter(kind, true, in, &storedIn) != Msg::Count) {
    return {false, Msg::MapNumberError, Msg::CaptionMapInputWidthError};
  }
  // The output is checked only where the format has one, and is stored empty otherwise.
  if (f->output != kCellNone && CheckParameter(kind, false, out, &storedOut) != Msg::Count)
    return {false, Msg::MapNumberError, Msg::CaptionMapOutputWidthError};
  // The length counts only when bit 0 of the mark is set; otherwise it is emptied.
  const std::string length = (kanjiMark & 1) != 0 ? TrimBlanks(kanjiLength) : std::string();
  if (kanjiMark >= 0 && !length.empty() && (!IsInteger(length, 0, 255) || length[0] == '-' || length[0] == '+'))
    return {false, Msg::MapNumberError, Msg::CaptionMapInOutWidthError};
  Edit([&] {
    MapGridRow& r = rows_[row];
    // Turning a statement row into an item drops its argument.
    if (IsStatementRow(r.kind)) r.argument.clear();
    if (kanjiMark >= 0) {
      r.kanjiMark = kanjiMark & 3;
      r.kanjiLength = length;
    }
    r.kind = kind;
    r.input = storedIn;
    r.output = f->output == kCellNone ? std::string() : storedOut;
    r.quote = quote;
  });
  return {};
}

// Turning the flow column off is refused while any statement row exists; turning it on always
// succeeds. This is not an undo step.
bool MapGridEditor::SetDidoz(bool on) {
  if (!on && std::any_of(rows_.begin(), rows_.end(), [](const MapGridRow& r) { return IsStatementRow(r.kind); }))
    return false;
  didoz_ = on;
  return true;
}

// Restores the rows from before the last change. didoz_ and the clipboard are not part of an undo
// step.
bool MapGridEditor::Undo() {
  if (undo_.empty()) return false;
  rows_ = std::move(undo_.back());
  undo_.pop_back();
  return true;
}

// Clamps the range into the grid and keeps last at or after first, so Copy(5, 2) copies row 5
// alone. Copying adds no undo step.
void MapGridEditor::Copy(int first, int last) {
  first = std::clamp(first, 0, kMapGridRows - 1);
  last = std::clamp(last, first, kMapGridRows - 1);
  clipboard_.assign(rows_.begin() + first, rows_.begin() + last + 1);
}

// Later rows move up, and empty rows refill the end, so the grid keeps kMapGridRows rows.
void MapGridEditor::DeleteRows(int first, int last) {
  first = std::clamp(first, 0, kMapGridRows - 1);
  last = std::clamp(last, first, kMapGridRows - 1);
  Edit([&] {
    rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
    rows_.resize(kMapGridRows);
  });
}

// Clears the chosen columns over the clamped range in one undo step. Each column clears only what
// belongs to it.
void MapGridEditor::ClearCells(int first, int last, const std::vector<MapGridColumn>& columns) {
  first = std::clamp(first, 0, kMapGridRows - 1);
  last = std::clamp(last, first, kMapGridRows - 1);
  Edit([&] {
    for (int i = first; i <= last; ++i) {
      MapGridRow& r = rows_[i];
      for (MapGridColumn c : columns) {
        switch (c) {
          case MapGridColumn::Flow:
            // Flow clears only statement rows, and Format clears only format rows.
            if (IsStatementRow(r.kind)) {
              r.kind = kRowNone;
              r.argument.clear();
            }
            break;
          case MapGridColumn::Position: r.position.clear(); break;
          case MapGridColumn::Format:
            if (IsFormatRow(r.kind)) ClearItem(&r);
            break;
          case MapGridColumn::Input:
            // The input of a date-delimiter row is kept, so the row never loses its delimiter.
            if (r.kind != kRowDateDelim) r.input.clear();
            break;
          case MapGridColumn::Output: r.output.clear(); break;
          case MapGridColumn::Quote: r.quote = false; break;
          // Line end, kanji mark and kanji length are cleared together, whichever the mark column
          // shows.
          case MapGridColumn::Mark:
            r.lineEnd = 0;
            r.kanjiMark = 0;
            r.kanjiLength.clear();
            break;
          case MapGridColumn::Comment: r.comment.clear(); break;
        }
      }
    }
  });
}

// A paste needs a non-empty clipboard and room for all its rows from `row` to the grid's end. It
// is never shortened to fit.
bool MapGridEditor::PasteFits(int row) const {
  return !clipboard_.empty() && row >= 0 && row + static_cast<int>(clipboard_.size()) <= kMapGridRows;
}

// Asks only when a non-empty row would fall off the end. The first such row is given 1-based, with
// its own message when it is the last row alone.
MapRowQuestion MapGridEditor::PasteQuestion(int row) const {
  MapRowQuestion q;
  if (!PasteFits(row)) return q;
  const int n = static_cast<int>(clipboard_.size());
  // Rows row .. 1999 move down by n: those from 2000 - n on fall off.
  int firstLost = -1;
  // The search starts no earlier than `row`, because rows above it do not move.
  for (int i = std::max(row, kMapGridRows - n); i < kMapGridRows; ++i)
    if (!rows_[i].Empty()) {
      firstLost = i;
      break;
    }
  if (firstLost < 0) return q;
  q.ask = true;
  q.caption = Msg::CaptionMapPaste;
  q.text = firstLost == kMapGridRows - 1 ? FormatMsgArgs(Msg::MapPasteLosesRow, {kMapGridRows})
                                         : FormatMsgArgs(Msg::MapPasteLosesRows, {firstLost + 1});
  return q;
}

// Rows pushed past kMapGridRows are dropped without asking.
void MapGridEditor::Paste(int row) {
  if (!PasteFits(row)) return;
  Edit([&] {
    rows_.insert(rows_.begin() + row, clipboard_.begin(), clipboard_.end());
    rows_.resize(kMapGridRows);
  });
}

// Inserting one row can lose only the last row, so only that row is checked.
MapRowQuestion MapGridEditor::InsertQuestion() const {
  MapRowQuestion q;
  if (rows_[kMapGridRows - 1].Empty()) return q;
  q.ask = true;
  q.caption = Msg::CaptionMapInsertRow;
  q.text = FormatMsgArgs(Msg::MapInsertLosesRow, {kMapGridRows});
  return q;
}

// The empty row goes before `row`, and the last row falls off.
void MapGridEditor::InsertRow(int row) {
  if (row < 0 || row >= kMapGridRows) return;
  Edit([&] {
    rows_.insert(rows_.begin() + row, MapGridRow());
    rows_.resize(kMapGridRows);
  });
}

// The generated text, or the generation check that failed.
MapEditorFinish MapGridEditor::Generate(MapGeneration* generation) const {
  MapEditorFinish out;
  *generation = GenerateMapText(rows_, direction_, pcStyleHost_);
  const MapGeneration& g = *generation;
  if (!g.ok) {
    out.ok = false;
    out.message = MsgText(g.message);
    // The caption is formatted with the failing 1-based row, and out.row turns it 0-based for the
    // grid.
    out.caption = FormatMsgArgs(g.caption, {g.row});
    out.row = g.row - 1;
    return out;
  }
  out.text = g.text;
  return out;
}

// Generates the text, then runs the map source check on it. The after-map error, positive codes
// and anything else get their own messages.
MapEditorFinish MapGridEditor::Check() const {
  MapGeneration g;
  MapEditorFinish out = Generate(&g);
  if (!out.ok) return out;
  const MapSourceCheck check = CheckMapSource(g.text, direction_);
  if (check.error == 0) return out;
  out.ok = false;
  out.caption = MsgText(Msg::CaptionSimpleMapEditor);
  out.message = check.error == kMapTextAfterMap ? MsgText(Msg::ExtraParameter)
                : check.error > 0               ? MapErrorText(check.error)
                                                : MapErrorText(0);
  // Maps the failing text line back to a grid row, giving -1 when no row matches.
  const int row = MapGeneratedRowOfLine(g, check.line);
  out.row = row > 0 ? row - 1 : -1;
  return out;
}

// An unmodified editor returns the original text, even one only partly expanded.
MapEditorFinish MapGridEditor::Finish(bool partialConfirmed) const {
  MapEditorFinish out;
  if (!Modified()) {
    out.text = original_;
    return out;
  }
  MapGeneration g;
  // Only with didoz_ on is the generated text also put through the source check.
  out = didoz_ ? Check() : Generate(&g);
  if (!out.ok) return out;
  // When the original did not expand completely, the result is ok false with question set, until
  // partialConfirmed is true.
  if (out.ok && !expansion_.complete && !partialConfirmed) {
    out.ok = false;
    out.question = true;
    out.message = MsgText(Msg::MapPartialExpansionLost);
    out.caption = MsgText(Msg::CaptionSimpleMapEditor);
  }
  return out;
}

// ---- the record length control -------------------------------------------------------

MapRecordLength MapRecordLengthOf(const ConversionPage& page) {
  MapRecordLength out;
  // A host-to-Windows page uses the host size, but with a PC-style host only for a random host
  // kind.
  if (page.direction == kPageHostToWin) {
    if (!IsPcStyleHost(page.hostType) || page.hostKind == kPageRand) {
      out.used = true;
      out.value = page.hostSize;
    }
  } else if (page.winType == kPageRand) {
    out.used = true;
    out.windowsSide = true;
    // A random Windows type uses the Windows size when it is a whole number in the host size
    // range, and the host size otherwise.
    out.value = IsInteger(page.winSize, kHostSizeMin, kHostSizeMax)
                    ? static_cast<int>(std::strtol(page.winSize.c_str(), nullptr, 10))
                    : page.hostSize;
  }
  return out;
}

// Only a differing Windows-side length asks; a host-side length never does.
bool MapRecordLengthAsks(const ConversionPage& page, int value) {
  const MapRecordLength length = MapRecordLengthOf(page);
  return length.used && length.windowsSide && value != length.value;
}

// Writes the value back to the field it came from. The Windows size is rewritten only when the
// value differs, and an unused length changes nothing.
void ApplyMapRecordLength(ConversionPage* page, int value) {
  const MapRecordLength length = MapRecordLengthOf(*page);
  if (!length.used) return;
  if (length.windowsSide) {
    if (value != length.value) page->winSize = std::to_string(value);
  } else {
    page->hostSize = value;
  }
}

}  // namespace zq
