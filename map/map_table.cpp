// The simple map editor's table: formats, expansion from map text,
// generation of map text and the checks of both.
#include "map/map_table.h"

#include <algorithm>
#include <cstring>

#include "map/dates.h"
#include "map/map_lexer.h"
#include "platform/encoding.h"

namespace zq {


namespace {

// Checks that entry i of kMapFormats has kind i + 1, so the static_assert further down lets
// MapFormatOf find a format by indexing with kind - 1 instead of searching.
constexpr bool FormatsInKindOrder() {
  for (int i = 0; i < kMapFormatCount; ++i)
    if (kMapFormats[i].kind != i + 1) return false;
  return true;
}

// Listed in kind order from kRowDidoz: Statement() turns a matched index into kRowDidoz + index,
// and MapStatementName indexes with kind - kRowDidoz, so the order here must match the row kinds,
// as the static_assert below checks.
constexpr const char* kStatementNames[] = {"Didoz", "Proc",      "EndProc", "Loop",   "EndLoop",
                                           "Select", "Case",     "ElseCase", "EndSelect", "Call",
                                           "Return", "Break",    "Quit"};
constexpr int kStatementCount = sizeof kStatementNames / sizeof kStatementNames[0];
static_assert(kRowDidoz + kStatementCount - 1 == kRowQuit);

// Every item line pads its format keyword to this many characters so the parameter column lines
// up.
constexpr size_t kKeywordWidth = 9;

// A two-byte character only when a valid trail byte follows inside the text; a lead byte at the
// very end or before a bad trail counts as one byte, so no scan steps past the end. Needs i <
// t.size().
bool IsLead(const std::string_view t, size_t i) {
  return IsCp932Lead(static_cast<unsigned char>(t[i])) && i + 1 < t.size() &&
         IsCp932Trail(static_cast<unsigned char>(t[i + 1]));
}

// Different lengths fail at once; otherwise the bytes are compared after AsciiUpper, so "proc"
// matches "Proc".
bool SameWordIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(static_cast<uint8_t>(a[i])) != AsciiUpper(static_cast<uint8_t>(b[i]))) return false;
  return true;
}

// ---- expansion ---------------------------------------------------------------------------

// The map text with comments on lines of their own ("--" ... LF) and every
// other run of blanks as one TAB; `masked` is the same text with each
// comment and its LF turned into TABs, for the compiler's item reader.
// False when it outgrows the work buffer.
struct WorkText {
  // Append grows both strings by the same bytes, and a comment adds as many TABs to masked as
  // bytes to out, so any offset into out is the same offset into masked.
  std::string out, masked;
  void Append(std::string_view bytes) {
    out.append(bytes);
    masked.append(bytes);
  }
};

// One pass with three states: kPlain outside braces, kStatement inside "{...}", and kString inside
// a quoted string of a statement. Inside a string, blanks and comment markers are copied as they
// are. Either ";;" or "--" starts a comment, and it is always written as "--".
bool NormaliseMapText(std::string_view in, WorkText* work) {
  std::string& out = work->out;
  enum { kPlain, kStatement, kString } state = kPlain;
  // Adds a TAB only after other content, so a run of blanks becomes one TAB, and no TAB starts the
  // text or follows a comment's LF.
  auto tab = [&] {
    if (!out.empty() && out.back() != '\t' && out.back() != '\n') work->Append("\t");
  };
  size_t i = 0;
  while (i < in.size()) {
    // Checked before each character, so one last comment can overshoot; the check on return
    // catches that.
    if (out.size() > kMapExpandWorkMax) return false;
    const unsigned char c = static_cast<unsigned char>(in[i]);
    const size_t w = IsLead(in, i) ? 2 : 1;
    if (state == kString) {
      // The backslash and the one- or two-byte character after it are copied together, so an
      // escaped quote does not end the string.
      if (w == 1 && c == '\\' && i + 1 < in.size()) {
        const size_t take = 1 + (IsLead(in, i + 1) ? 2 : 1);
        work->Append(in.substr(i, take));
        i += take;
        continue;
      }
      if (w == 1 && c == '\'') state = kStatement;
      work->Append(in.substr(i, w));
      i += w;
      continue;
    }
    if (w == 1 && i + 1 < in.size() && ((c == ';' && in[i + 1] == ';') || (c == '-' && in[i + 1] == '-'))) {
      tab();  // a comment never sticks to the parameter before it
      const size_t start = i;
      i += 2;
      while (i < in.size() && in[i] != '\r' && in[i] != '\n') i += IsLead(in, i) ? 2 : 1;
      out.append("--").append(in.substr(start + 2, i - start - 2)).append("\n");
      // The comment's bytes plus one for the LF: out got "--", the text and "\n", which is the
      // same count.
      work->masked.append(i - start + 1, '\t');
      continue;
    }
    // Bytes up to 0x20 and the full-width space 0x81 0x40 are blanks; w == 2 guarantees the second
    // byte exists.
    if ((w == 1 && c <= 0x20) || (w == 2 && c == 0x81 && static_cast<unsigned char>(in[i + 1]) == 0x40)) {
      tab();
      i += w;
      continue;
    }
    // Braces switch state only outside strings, and a quote starts a string only inside a
    // statement; in plain text it is copied like any other byte.
    if (w == 1) {
      if (c == '{') state = kStatement;
      else if (c == '}') state = kPlain;
      else if (c == '\'' && state == kStatement) state = kString;
    }
    work->Append(in.substr(i, w));
    i += w;
  }
  return out.size() <= kMapExpandWorkMax;
}

// Walks the normalised text with pos_, sends each piece to Comment, Statement or Item, and fills
// rows_ from row 1 on. role_ records what the last row holds, so that marks can share a row with
// the item they belong to or start a new one.
class Expander {
 public:
  Expander(const WorkText& text, MapDirection direction, MapGridRows& rows)
      : t_(text.out), items_(text.masked), direction_(direction), rows_(rows) {}

  // Fills the rows; false when the text could not all be expanded.
  bool Run() {
    // Skips TABs and full-width spaces between pieces.
    for (;;) {
      while (pos_ < t_.size() && (t_[pos_] == '\t' || (static_cast<unsigned char>(t_[pos_]) == 0x81 &&
                                  static_cast<unsigned char>(t_[pos_ + 1]) == 0x40)))
        pos_ += t_[pos_] == '\t' ? 1 : 2;
      // Success only when the whole text has been used.
      if (pos_ >= t_.size()) return true;
      bool ok;
      if (t_[pos_] == '-' && t_[pos_ + 1] == '-') ok = Comment();
      else if (t_[pos_] == '{') ok = Statement();
      else ok = Item();
      if (!ok) return false;
    }
  }
  // The number of rows filled, which ExpandMapText reports as rowsUsed.
  int last() const { return last_; }

 private:
  // kOpen is a row holding marks that wait for an item, kItem a row an item filled, and kMarks a
  // row made for marks that follow an item.
  enum Role { kNone, kOpen, kItem, kMarks, kComment, kStatement };

  const std::string& t_;
  const std::string& items_;  // t_ without its comments
  MapDirection direction_;
  MapGridRows& rows_;
  size_t pos_ = 0;
  int last_ = 0;        // the last filled row, 1-based
  Role role_ = kNone;   // what the last row is
  // Whether an item came since the last comma or statement; a comma without one gets a dummy row.
  bool itemSinceComma_ = false;
  // Flipped by each quote item, so only the opening quote marks a row.
  bool quoteOpen_ = false;

  // Valid only after at least one NewRow.
  MapGridRow& Last() { return rows_[static_cast<size_t>(last_ - 1)]; }
  // Fails once all kMapGridRows rows are used, which ends the expansion as incomplete.
  bool NewRow(Role role) {
    if (last_ >= kMapGridRows) return false;
    ++last_;
    role_ = role;
    return true;
  }
  // The row waiting for its item; `taken` tells whether that row already has
  // the mark about to be set (then a new row waits instead).
  bool OpenRow(bool (*taken)(const MapGridRow&)) {
    if (role_ == kOpen && !taken(Last())) return true;
    return NewRow(kOpen);
  }
  // The row an item fills.
  bool ItemRow() {
    // An item completes the waiting open row, so the marks before an item share its row.
    if (role_ == kOpen) {
      role_ = kItem;
      return true;
    }
    return NewRow(kItem);
  }
  // The item row a following mark belongs to.
  bool MarkRow(bool (*taken)(const MapGridRow&)) {
    // Line-end and shift-out marks go on the last item or marks row while that mark is still free
    // there; otherwise a kMarks row is added.
    if ((role_ == kItem || role_ == kMarks) && !taken(Last())) return true;
    return NewRow(kMarks);
  }

  // The comment joins the last row when that row has no comment yet; otherwise it takes a row of
  // its own. An empty comment with no row to join is dropped.
  bool Comment() {
    pos_ += 2;
    const size_t start = pos_;
    while (pos_ < t_.size() && t_[pos_] != '\n') pos_ += IsLead(t_, pos_) ? 2 : 1;
    std::string_view text(t_.data() + start, pos_ - start);
    // Consumes the LF so the next scan starts on the following line.
    if (pos_ < t_.size()) ++pos_;  // the LF
    // Trailing blanks are not written back, so they are not kept.
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // A comment that is too long fails the whole expansion instead of being cut.
    if (text.size() > kMapRowCommentMax) return false;
    if (last_ > 0 && Last().comment.empty()) {
      Last().comment = text;
      return true;
    }
    if (text.empty()) return true;  // nothing to keep
    if (!NewRow(kComment)) return false;
    Last().comment = text;
    return true;
  }

  // A word of a statement: up to a blank, ':', '}', ',' or an end.
  std::string_view Word() {
    const size_t start = pos_;
    for (;;) {
      const unsigned char c = static_cast<unsigned char>(t_[pos_]);
      if (c <= 0x20 || c == ':' || c == '}' || c == '{' || c == ',' || c == '\'' || IsMapEnd(c)) break;
      pos_ += IsLead(t_, pos_) ? 2 : 1;
    }
    return std::string_view(t_.data() + start, pos_ - start);
  }
  void SkipTab() {
    if (t_[pos_] == '\t') ++pos_;
  }

  // Reads "{[label:] Name argument}". The name is matched against kStatementNames ignoring case.
  // Blanks in the argument are dropped except inside quotes. The label and the argument are then
  // checked by kind.
  bool Statement() {
    ++pos_;  // "{"
    SkipTab();
    std::string_view word = Word();
    std::string_view label;
    bool hasLabel = false;
    SkipTab();
    // A ':' after the first word means that word was a label, and the name follows it.
    if (t_[pos_] == ':') {
      ++pos_;
      SkipTab();
      label = word;
      hasLabel = true;
      word = Word();
    }
    int index = -1;
    for (int i = 0; i < kStatementCount; ++i)
      if (SameWordIgnoringCase(word, kStatementNames[i])) index = i;
    if (index < 0) return false;
    const int kind = kRowDidoz + index;
    // The argument: the characters above 0x20 up to "}", quoted strings whole.
    std::string rest;
    for (;;) {
      const unsigned char c = static_cast<unsigned char>(t_[pos_]);
      if (c == '}') break;
      // A NUL, '/', ';' or LF before the closing brace fails the statement.
      if (c == 0 || c == '/' || c == ';' || c == '\n') return false;
      if (c == '-' && t_[pos_ + 1] == '-') return false;  // a comment inside braces
      if (c <= 0x20) {
        ++pos_;
        continue;
      }
      if (c == '\'') {
        const size_t start = pos_++;
        while (t_[pos_] != '\'') {
          if (t_[pos_] == 0) return false;
          // A backslash skips the byte after it, so an escaped quote stays in the string; the
          // quoted text, blanks included, is copied whole.
          if (t_[pos_] == '\\' && t_[pos_ + 1] != 0) ++pos_;
          pos_ += IsLead(t_, pos_) ? 2 : 1;
        }
        ++pos_;
        rest.append(t_, start, pos_ - start);
        continue;
      }
      const size_t w = IsLead(t_, pos_) ? 2 : 1;
      rest.append(t_, pos_, w);
      pos_ += w;
    }
    ++pos_;  // "}"
    std::string argument;
    // Proc needs a non-empty label and no argument, and the label is stored as the argument. Loop
    // and Select store "label,rest": "{L1:Loop 3}" gives "L1,3", and with no label ",3". End rows
    // and ElseCase take neither. The other kinds take no label, and an empty Break argument is
    // stored as one space.
    switch (kind) {
      case kRowProc:
        if (!hasLabel || label.empty() || !rest.empty()) return false;
        argument = label;
        break;
      case kRowLoop:
      case kRowSelect:
        argument = std::string(label) + "," + rest;
        break;
      case kRowEndProc:
      case kRowEndLoop:
      case kRowElseCase:
      case kRowEndSelect:
        if (hasLabel || !rest.empty()) return false;
        break;
      default:
        if (hasLabel) return false;
        argument = rest;
        if (kind == kRowBreak && argument.empty()) argument = " ";
        break;
    }
    if (!NewRow(kStatement)) return false;
    Last().kind = kind;
    Last().argument = std::move(argument);
    // A comma right after a statement has no item before it, so it gets a dummy row.
    itemSinceComma_ = false;
    return true;
  }

  // Reads one item at pos_ from the masked text and maps its opcode to row contents. The opcodes
  // differ by direction, hence the is() helper.
  bool Item() {
    const MapItemText item = ReadMapItemAt(items_.c_str(), pos_, direction_);
    if (item.error != 0 || item.row == nullptr) return false;
    pos_ = item.end;
    const uint8_t op = item.row->opcode;
    const bool h2w = direction_ == HostToWin;
    // Whether the item is the one of these opcodes (host to Windows, Windows to host).
    auto is = [&](uint8_t hostToWin, uint8_t winToHost) { return op == (h2w ? hostToWin : winToHost); };
    const std::string_view p0 = item.count > 0 ? item.param[0] : std::string_view();
    const std::string_view p1 = item.count > 1 ? item.param[1] : std::string_view();

    if (is(kH2wComma, kW2hComma)) {
      quoteOpen_ = false;
      // A comma with no item since the last comma keeps its place as a dummy ANK row with "0" for
      // input and output, and the dummy comment unless the row already has one. A comma also
      // clears an unclosed quote.
      if (!itemSinceComma_) {
        if (!ItemRow()) return false;
        Last().kind = kRowAnk;
        Last().input = "0";
        Last().output = "0";
        if (Last().comment.empty()) Last().comment = MapDummyItemComment();
      }
      itemSinceComma_ = false;
      return true;
    }
    itemSinceComma_ = true;
    if (is(kH2wQuote, kW2hQuote)) {
      quoteOpen_ = !quoteOpen_;
      if (!quoteOpen_) return true;  // the closing one
      if (!OpenRow([](const MapGridRow& r) { return r.quote; })) return false;
      Last().quote = true;
      return true;
    }
    if (is(kH2wSetPositions, kW2hSetPositions) || is(kH2wSelectField, kW2hSelectField) ||
        is(kH2wSkipInput, kW2hSkipInput) || is(kH2wSkipOutput, kW2hSkipOutput)) {
      std::string position;
      // Set-positions keeps its parameters bare; the select-field and skip items are stored with
      // their keyword in front. Parameters "10" and "3" give "10:3", and an empty result becomes
      // "@".
      if (!is(kH2wSetPositions, kW2hSetPositions)) position = item.row->keyword;
      position.append(p0);
      if (item.count > 1) position.append(":").append(p1);
      if (position.empty()) position = "@";
      if (position.size() > kMapRowPositionMax) return false;
      // A row is written position, "!I", quote, format: a position after
      // either mark starts a row of its own, so that the order stays.
      if (!OpenRow([](const MapGridRow& r) { return !r.position.empty() || (r.kanjiMark & 1) != 0 || r.quote; }))
        return false;
      Last().position = std::move(position);
      return true;
    }
    if (is(kH2wDelimitedLineEnd, kW2hDelimitedLineEnd) || is(kH2wNewLine, kW2hNewLine)) {
      if (!MarkRow([](const MapGridRow& r) { return r.lineEnd != 0; })) return false;
      // 1 for a delimited line end, 2 for a new line; GenerateMapText writes them as "!R" and
      // "!N".
      Last().lineEnd = is(kH2wDelimitedLineEnd, kW2hDelimitedLineEnd) ? 1 : 2;
      return true;
    }
    // Shift marks exist only from Windows to host. Bit 1 of kanjiMark is shift-in, which holds a
    // length and waits for its item; bit 2 is shift-out, which follows the item.
    if (!h2w && op == kW2hShiftIn) {
      if (p0.size() > kMapRowKanjiLengthMax) return false;
      if (!OpenRow([](const MapGridRow& r) { return (r.kanjiMark & 1) != 0 || r.quote; })) return false;
      Last().kanjiMark |= 1;
      Last().kanjiLength = p0;
      return true;
    }
    if (!h2w && op == kW2hShiftOut) {
      if (!MarkRow([](const MapGridRow& r) { return (r.kanjiMark & 2) != 0; })) return false;
      Last().kanjiMark |= 2;
      return true;
    }
    // A data format.
    int kind = 0;
    // The format whose opcode for this direction matches. The JIS and EBCDIC opcodes are then all
    // stored as ANK rows.
    for (const MapFormat& f : kMapFormats)
      if (f.opcode[h2w ? 0 : 1] == op) kind = f.kind;
    if (is(kH2wJis, kW2hJis) || is(kH2wEbcdic, kW2hEbcdic) ||
        is(kH2wEbcdicKana, kW2hEbcdicKana) || is(kH2wEbcdicSmall, kW2hEbcdicSmall))
      kind = kRowAnk;
    if (kind == 0) return false;
    std::string input(p0), output(p1);
    if (kind == kRowDateDelim) {
      // The word is compared with the three kMapDelimiters, and any other word counts as the
      // third; the row stores the matching cell text and no output.
      int index = 2;
      for (int i = 0; i < 3; ++i)
        if (SameWordIgnoringCase(p0, kMapDelimiters[i])) index = i;
      input = MapDelimiterCell(index);
      output.clear();
    } else if (kind == kRowDate && (item.count < 2 || p1.empty() || p0.empty())) {
      return false;
    }
    // By rows allow a longer input. Delimiter rows skip the input check because their cell text is
    // fixed.
    const size_t inMax = kind == kRowBy ? kMapRowByMax : kMapRowParamMax;
    if ((kind != kRowDateDelim && input.size() > inMax) || output.size() > kMapRowParamMax) return false;
    if (!ItemRow()) return false;
    Last().kind = kind;
    Last().input = std::move(input);
    Last().output = std::move(output);
    return true;
  }
};

// ---- generation --------------------------------------------------------------------------

struct RowCheck {
  MapGridCellId cell;
  Msg message;
  Msg caption;
};

// The message of a required cell left empty.
Msg RequiredMessage(MapCell cell) {
  switch (cell) {
    case kCellDelim: return Msg::MapRowDelimRequired;
    case kCellMask: return Msg::MapRowMaskRequired;
    default: return Msg::MapRowPictureRequired;
  }
}

// The first check of a row that fails; false when it passes.
bool CheckRow(const MapGridRow& row, RowCheck* fault) {
  const MapFormat* f = MapFormatOf(row.kind);
  if (f == nullptr) return false;
  const bool noInput = row.input.empty(), noOutput = row.output.empty();
  const bool needInput = f->need == kNeedInput || f->need == kNeedBoth;
  const bool needOutput = f->need == kNeedOutput || f->need == kNeedBoth;
  if (needInput && noInput) {
    *fault = {MapGridCellId::Input, RequiredMessage(f->input), Msg::CaptionMapRowInput};
    return true;
  }
  if (needOutput && noOutput) {
    *fault = {MapGridCellId::Output, RequiredMessage(f->output), Msg::CaptionMapRowOutput};
    return true;
  }
  if (f->need == kNeedOne && noInput && noOutput) {
    *fault = f->input == kCellYear
                 ? RowCheck{MapGridCellId::Input, Msg::MapRowYearBothOmitted, Msg::CaptionMapRowYear}
                 : RowCheck{MapGridCellId::Input, Msg::MapRowBothPicturesOmitted, Msg::CaptionMapRowInOut};
    return true;
  }
  return false;
}

// A row with a comment and nothing else, written as a bare "--" line.
bool CommentOnly(const MapGridRow& row) {
  MapGridRow bare = row;
  bare.comment.clear();
  return bare.Empty() && !row.comment.empty();
}

// Positions starting with '@', '^' or '_' are kept; others get "@" in front, so "10" becomes
// "@10".
std::string WrittenPosition(const std::string& position) {
  if (position.empty()) return {};
  const char c = position[0];
  return (c == '@' || c == '^' || c == '_') ? position : "@" + position;
}

// The inverse of MapDelimiterCell, used to write a delimiter row back as its word.
int DelimiterIndex(const std::string& cell) {
  for (int i = 0; i < 3; ++i)
    if (cell == MapDelimiterCell(i)) return i;
  return 2;  // as the expansion reads any other word
}

// The parameter part of an item row: input, ":" and output, closing quote.
std::string ParameterText(const MapGridRow& row) {
  std::string text;
  const MapFormat* f = MapFormatOf(row.kind);
  if (f != nullptr) {
    if (row.kind == kRowDateDelim) {
      text = kMapDelimiters[DelimiterIndex(row.input)];
    } else {
      if (f->input != kCellNone) text = row.input;
      if (f->output != kCellNone && !row.output.empty()) text += ":" + row.output;
    }
  }
  if (row.quote) text += '"';
  return text;
}

// Pads only the part from start on up to width; longer text is left as it is, which keeps the
// columns after it one space apart at least.
void PadTo(std::string& line, size_t start, size_t width) {
  if (line.size() - start < width) line.append(width - (line.size() - start), ' ');
}

void TrimRight(std::string& line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
}

}  // namespace

static_assert(FormatsInKindOrder());

// True only when every field is blank; generation skips such rows, and the last non-empty row sets
// how far it writes.
bool MapGridRow::Empty() const {
  return argument.empty() && position.empty() && kind == kRowNone && input.empty() && output.empty() && !quote &&
         lineEnd == 0 && kanjiMark == 0 && kanjiLength.empty() && comment.empty();
}

const MapFormat* MapFormatOf(int kind) { return IsFormatRow(kind) ? &kMapFormats[kind - 1] : nullptr; }

// The key is folded to upper case and looked up in the key column for the direction, and the first
// match decides. It gives 0 when that side is refused during data conversion (bit 0 host to
// Windows, bit 1 Windows to host), or for By outside didoz mode.
int MapFormatForKey(char key, MapDirection direction, bool dataConversion, bool didozMode) {
  const char upper = static_cast<char>(AsciiUpper(static_cast<uint8_t>(key)));
  const int side = direction == HostToWin ? 0 : 1;
  for (const MapFormat& f : kMapFormats) {
    if (f.key[side] != upper) continue;
    if (dataConversion && (f.refusedInData & (1 << side)) != 0) return 0;
    if (f.kind == kRowBy && !didozMode) return 0;
    return f.kind;
  }
  return 0;
}

const char* MapStatementName(int kind) {
  return IsStatementRow(kind) ? kStatementNames[kind - kRowDidoz] : nullptr;
}

// Converted to CP932 once, on first use; an index out of range gives the third cell, as the
// expansion does.
const std::string& MapDelimiterCell(int index) {
  static const std::string kCells[3] = {Utf8ToCp932("年/月/日"), Utf8ToCp932("年-月-日"), Utf8ToCp932("年.月.日")};
  return kCells[index >= 0 && index < 3 ? index : 2];
}

const std::string& MapDummyItemComment() {
  static const std::string kText = Utf8ToCp932("ﾀﾞﾐｰ項目");
  return kText;
}

MapExpansion ExpandMapText(std::string_view mapText, MapDirection direction, MapGridRows* rows) {
  // Every row is reset first, so rows after the expanded ones are empty. If normalisation
  // overflows, the expander runs on empty text, so the rows stay empty and complete is false.
  rows->assign(kMapGridRows, MapGridRow{});
  MapExpansion result;
  WorkText work;
  const bool whole = NormaliseMapText(mapText, &work);
  if (!whole) work = WorkText{};
  Expander expander(work, direction, *rows);
  result.complete = expander.Run() && whole;
  result.rowsUsed = expander.last();
  return result;
}

// Finds the last non-empty row, checks rows up to it and stops at the first fault, measures the
// column widths, then writes one CRLF line per non-empty row. lineRows records the row number of
// each line.
MapGeneration GenerateMapText(const MapGridRows& rows, MapDirection direction, bool pcStyleHost) {
  MapGeneration g;
  int last = 0;
  for (size_t i = 0; i < rows.size() && i < static_cast<size_t>(kMapGridRows); ++i)
    if (!rows[i].Empty()) last = static_cast<int>(i) + 1;
  // Checks, in row order.
  for (int r = 1; r <= last; ++r) {
    RowCheck fault{};
    if (CheckRow(rows[static_cast<size_t>(r - 1)], &fault)) {
      g.ok = false;
      g.row = r;
      g.cell = fault.cell;
      g.message = fault.message;
      g.caption = fault.caption;
      return g;
    }
  }
  // Column widths.
  size_t positionColumn = 0, shiftInColumn = 0, parameterColumn = 0;
  bool anyPosition = false, anyKanji = false, anyLineEnd = false;
  int lastKindRow = 0;
  for (int r = 1; r <= last; ++r) {
    const MapGridRow& row = rows[static_cast<size_t>(r - 1)];
    // Includes statement rows; the item row that is the last row with a kind gets no trailing
    // comma.
    if (row.kind != kRowNone) lastKindRow = r;
    if (IsStatementRow(row.kind) || CommentOnly(row)) continue;
    if (!row.position.empty()) {
      anyPosition = true;
      // Each width leaves one blank after its widest entry; shift-in needs "!I", its length and a
      // blank, so 3 plus the length.
      positionColumn = std::max(positionColumn, WrittenPosition(row.position).size() + 1);
    }
    if (row.kanjiMark != 0) anyKanji = true;
    if ((row.kanjiMark & 1) != 0) shiftInColumn = std::max(shiftInColumn, 3 + row.kanjiLength.size());
    if (row.lineEnd != 0) anyLineEnd = true;
    parameterColumn = std::max(parameterColumn, ParameterText(row).size() + 1);
  }
  if (anyKanji) shiftInColumn = std::max<size_t>(shiftInColumn, 3);
  // Kanji columns appear only from Windows to host on a host that is not PC-style; the line-end
  // column appears only from host to Windows or on a PC-style host.
  const bool kanjiColumns = direction == WinToHost && !pcStyleHost && anyKanji;
  const bool lineEndColumn = (direction == HostToWin || pcStyleHost) && anyLineEnd;

  // Indent level in steps of 4 spaces. Proc sets it to 1 and EndProc to 0; Loop and Select add one
  // and their ends take one away. Case and ElseCase sit one level out, so a Case inside a Proc and
  // a Select, at depth 2, is indented 4 spaces.
  int depth = 0;
  for (int r = 1; r <= last; ++r) {
    const MapGridRow& row = rows[static_cast<size_t>(r - 1)];
    if (row.Empty()) continue;
    std::string line;
    if (CommentOnly(row)) {
      line = "--" + row.comment;
    } else if (IsStatementRow(row.kind)) {
      if (row.kind == kRowEndProc) depth = 0;
      if ((row.kind == kRowEndLoop || row.kind == kRowEndSelect) && depth > 0) --depth;
      int indent = depth;
      if ((row.kind == kRowCase || row.kind == kRowElseCase) && indent > 0) --indent;
      line.assign(static_cast<size_t>(indent) * 4, ' ');
      const std::string& a = row.argument;
      switch (row.kind) {
        case kRowProc:
          line += "{" + a + ":Proc}";
          depth = 1;
          break;
        case kRowLoop:
        case kRowSelect: {
          // Splits the stored "label,rest" back apart; with no comma the whole argument is the
          // rest.
          const size_t comma = a.find(',');
          const std::string label = comma == std::string::npos ? std::string() : a.substr(0, comma);
          const std::string rest = comma == std::string::npos ? a : a.substr(comma + 1);
          line += "{";
          if (!label.empty()) line += label + ":";
          line += std::string(MapStatementName(row.kind)) + " " + rest + "}";
          ++depth;
          break;
        }
        case kRowEndProc:
        case kRowEndLoop:
        case kRowElseCase:
        case kRowEndSelect:
          line += "{" + std::string(MapStatementName(row.kind)) + "}";
          break;
        default:
          line += "{" + std::string(MapStatementName(row.kind)) + " " + a + "}";
          break;
      }
      // Added even when the comment is empty, so such a statement line ends in " --".
      line += " --" + row.comment;
    } else {
      // Columns in order: indent, position, shift-in, quote or blank, keyword padded to 9,
      // parameters, shift-out, comma, line end, then the comment.
      line.assign(static_cast<size_t>(depth) * 4, ' ');
      if (anyPosition) {
        const size_t start = line.size();
        line += WrittenPosition(row.position);
        PadTo(line, start, positionColumn);
      }
      if (kanjiColumns) {
        const size_t start = line.size();
        if ((row.kanjiMark & 1) != 0) line += "!I" + row.kanjiLength;
        PadTo(line, start, shiftInColumn);
      }
      line += row.quote ? '"' : ' ';
      const MapFormat* f = MapFormatOf(row.kind);
      const size_t keywordStart = line.size();
      if (f != nullptr) line += f->keyword;
      PadTo(line, keywordStart, kKeywordWidth);
      const size_t paramStart = line.size();
      line += ParameterText(row);
      PadTo(line, paramStart, parameterColumn);
      if (kanjiColumns) line += (row.kanjiMark & 2) != 0 ? "!O " : "   ";
      // Rows with no format, Year and date-delimiter rows, and the last row with a kind get no
      // comma.
      const bool comma = f != nullptr && row.kind != kRowYear && row.kind != kRowDateDelim && r != lastKindRow;
      line += comma ? ", " : "  ";
      if (lineEndColumn) line += row.lineEnd == 1 ? "!R " : row.lineEnd == 2 ? "!N " : "   ";
      line += "--" + row.comment;
    }
    // Removes the padding of empty trailing columns.
    TrimRight(line);
    g.text += line + "\r\n";
    g.lineRows.push_back(r);
  }
  return g;
}

// Lines are counted from 1; a line outside the generated text gives row 0.
int MapGeneratedRowOfLine(const MapGeneration& generation, uint32_t line) {
  if (line < 1 || line > generation.lineRows.size()) return 0;
  return generation.lineRows[line - 1];
}

// Returns 0 when the text is acceptable, kMapCellTooLong, or a MapMsg code as an int. Length is
// checked before emptiness, and delimiter cells skip it. Empty text passes. Text in a cell that
// its format does not use is a bad argument, and a kind with no format always gives 0.
int CheckMapGridCell(int kind, MapGridCellId cell, std::string_view text) {
  const MapFormat* f = MapFormatOf(kind);
  if (f == nullptr) return 0;
  const MapCell what = cell == MapGridCellId::Input ? f->input : f->output;
  const size_t max = what == kCellBy ? kMapRowByMax : kMapRowParamMax;
  if (what != kCellDelim && text.size() > max) return kMapCellTooLong;
  if (text.empty()) return 0;
  switch (what) {
    case kCellNone: return static_cast<int>(MapMsg::BadArgument);
    case kCellWidth:
    case kCellBy: return CheckMapWidth(text);
    case kCellPicture: return CheckMapPicture(text);
    case kCellBinary: return CheckMapBinaryPicture(text);
    case kCellYear: return CheckMapYearRule(text);
    case kCellMask: return DateMaskIndex(text) >= 0 ? 0 : static_cast<int>(MapMsg::BadArgument);
    case kCellDelim:
      for (int i = 0; i < 3; ++i)
        if (text == MapDelimiterCell(i)) return 0;
      return static_cast<int>(MapMsg::BadArgument);
  }
  return 0;
}

}  // namespace zq
