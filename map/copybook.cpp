/*
 * Turns a COBOL copybook into the text of a map definition for one of two directions. LogicalLines
 * drops the sequence and indicator columns and comments and joins continued lines. Tokenize splits
 * the result into words, literals and entry-ending periods, and ParseEntries makes an Entry for
 * each entry. Run links the entries into trees by level number, Inherit passes group usage and
 * sign down, and Layout with Classify sets each field's kind, size and offset. Emit then writes
 * the first record as live map lines and further records and REDEFINES as comment lines. Emit
 * shares running state through repeat_, lineFields_, leadingComma_ and structured_, so the order
 * of emission determines field numbers and separators.
 */
#include "map/copybook.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "command/errors.h"
#include "command/messages.h"
#include "map/map_runtime.h"

namespace zq {
namespace {

// ---- limits of the layout ----------------------------------------------------------
constexpr int kMaxDigits = 18;           // what the map's pictures hold
// Fixed form: columns 1-6 are the sequence area, column 7 the indicator, and the text runs from
// column 8 to 72.
constexpr int kFixedSequenceColumns = 6;
constexpr int kFixedIndicatorColumn = 6;  // 0-based: column 7
constexpr int kFixedTextEnd = 72;         // the text area ends at column 72
constexpr int kCaseValuesMax = kMapCaseValuesMax;
// Add pads a line's code to this width before " ;; name", so the names line up.
constexpr size_t kItemColumn = 30;        // where the ";;" of a field's name stands

// ---- source text to tokens -------------------------------------------------------------

struct Token {
  // A literal token keeps its quotes and any prefix letter, such as X'0F'.
  std::string text;
  int line = 0;
  bool literal = false;
  bool period = false;  // the separator period that ends an entry
};

std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

struct SourceLine {
  int number;
  std::string text;
};

// One line is enough to make the whole source free form: either a "*>" that starts before column
// 7, or a character other than a digit or blank in the first six columns. "       01 REC." stays
// fixed form, while "01 REC." is free form because of the 'R' in column 4.
bool IsFreeForm(const std::vector<std::string>& lines) {
  for (const std::string& l : lines) {
    const size_t firstText = l.find_first_not_of(" \t");
    if (firstText == std::string::npos) continue;
    if (l.compare(firstText, 2, "*>") == 0 && firstText < kFixedIndicatorColumn) return true;
    for (size_t i = 0; i < l.size() && i < static_cast<size_t>(kFixedSequenceColumns); ++i) {
      const unsigned char c = static_cast<unsigned char>(l[i]);
      if (!std::isdigit(c) && c != ' ' && c != '\t') return true;
    }
  }
  return false;
}

// Cuts a "*>" comment that stands outside a literal.
void CutInlineComment(std::string& text) {
  // Tracking the open quote keeps a "*>" inside 'A*>B' as text. A doubled quote closes and reopens
  // the literal, which gives the same result.
  char quote = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '*' && i + 1 < text.size() && text[i + 1] == '>') {
      text.resize(i);
      return;
    }
  }
}

// True when `text` ends inside an open literal.
bool EndsInLiteral(const std::string& text) {
  char quote = 0;
  for (char c : text) {
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    }
  }
  return quote != 0;
}

// The logical lines of the copybook: comments gone, continuations joined.
std::vector<SourceLine> LogicalLines(std::string_view source) {
  std::vector<std::string> raw;
  size_t start = 0;
  // `<=` lets an empty source give one empty line; a last line with no newline is kept.
  while (start <= source.size()) {
    size_t end = source.find('\n', start);
    if (end == std::string_view::npos) end = source.size();
    std::string line(source.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Control characters separate words, so that none reaches the comment
    // beside an item, where a CR or LF would end it and let text into the map.
    for (char& c : line)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    raw.push_back(std::move(line));
    if (end == source.size()) break;
    start = end + 1;
  }
  const bool freeForm = IsFreeForm(raw);
  std::vector<SourceLine> out;
  for (size_t i = 0; i < raw.size(); ++i) {
    std::string text = raw[i];
    bool continuation = false;
    if (!freeForm) {
      // A fixed-form line of 7 characters or fewer has nothing after the indicator, so it is
      // skipped along with blank lines.
      if (text.size() <= static_cast<size_t>(kFixedIndicatorColumn)) continue;
      const char indicator = text[kFixedIndicatorColumn];
      // '*' and '/' mark comment lines and 'D' or 'd' debugging lines; all of them are dropped.
      if (indicator == '*' || indicator == '/' || indicator == 'D' || indicator == 'd') continue;
      continuation = indicator == '-';
      // At most 65 characters are kept (columns 8 to 72), so anything from column 73 on is cut.
      text = text.substr(kFixedIndicatorColumn + 1, kFixedTextEnd - kFixedIndicatorColumn - 1);
    }
    CutInlineComment(text);
    // A continuation line with no line before it falls through and is kept as a line of its own.
    if (continuation && !out.empty()) {
      const size_t first = text.find_first_not_of(' ');
      std::string rest = first == std::string::npos ? "" : text.substr(first);
      std::string& previous = out.back().text;
      // Example: `VALUE 'AB` continued by `-    'CD'.` joins to `VALUE 'ABCD'.`.
      if (EndsInLiteral(previous)) {
        // The literal goes on after the quote that opens the continued part.
        while (!previous.empty() && previous.back() == ' ') previous.pop_back();
        if (!rest.empty() && (rest[0] == '"' || rest[0] == '\'')) rest.erase(0, 1);
      }
      // Text that is not a literal is appended with no blank, so a word split across two lines
      // becomes one word.
      previous += rest;
      continue;
    }
    // The number of the first physical line of the logical line, counted from 1; it is used in
    // error messages.
    out.push_back({static_cast<int>(i + 1), text});
  }
  return out;
}

std::vector<Token> Tokenize(const std::vector<SourceLine>& lines) {
  std::vector<Token> tokens;
  for (const SourceLine& l : lines) {
    const std::string& s = l.text;
    size_t i = 0;
    while (i < s.size()) {
      const char c = s[i];
      // A comma or semicolon followed by a blank or the line's end is a separator and is skipped;
      // one inside a word, as in "1,5", stays.
      if (c == ' ' || ((c == ',' || c == ';') && (i + 1 == s.size() || s[i + 1] == ' '))) {
        ++i;
        continue;
      }
      // The `c != '\0'` test is needed because strchr also finds the string's terminating null.
      const bool prefixed = std::strchr("XxNnGgZzBb", c) != nullptr && c != '\0' && i + 1 < s.size() &&
                            (s[i + 1] == '"' || s[i + 1] == '\'');
      if (c == '"' || c == '\'' || prefixed) {
        const size_t open = prefixed ? i + 1 : i;
        const char quote = s[open];
        size_t j = open + 1;
        while (j < s.size()) {
          if (s[j] == quote) {
            // Two quotes in a row stand for one quote inside the literal and do not end it.
            if (j + 1 < s.size() && s[j + 1] == quote) {
              j += 2;
              continue;
            }
            break;
          }
          ++j;
        }
        // An unterminated literal runs to the line's end; min keeps the length inside the line.
        tokens.push_back({s.substr(i, std::min(j + 1, s.size()) - i), l.number, true, false});
        i = j + 1;
        continue;
      }
      size_t j = i;
      while (j < s.size() && s[j] != ' ') ++j;
      std::string word = s.substr(i, j - i);
      bool period = false;
      // A period at a word's end ends the entry: "REC." gives "REC" followed by a period token,
      // and a lone "." gives only the period token.
      if (word.size() > 1 && word.back() == '.') {
        word.pop_back();
        period = true;
      } else if (word == ".") {
        word.clear();
        period = true;
      }
      while (!word.empty() && (word.back() == ',' || word.back() == ';')) word.pop_back();
      if (!word.empty()) tokens.push_back({word, l.number, false, false});
      if (period) tokens.push_back({".", l.number, false, true});
      i = j;
    }
  }
  return tokens;
}

// ---- entries ------------------------------------------------------------------------------

enum class Usage { kDisplay, kDisplay1, kBinary, kPacked, kPackedNoSign, kRefused };
enum class Kind { kGroup, kAnk, kKanji, kZoned, kPacked, kPackedNoSign, kBinary };

struct Entry {
  int level = 0;
  int line = 0;
  std::string name;  // as written; empty for FILLER
  std::string redefines;
  std::string picture;
  Usage usage = Usage::kDisplay;
  bool usageGiven = false;
  std::string usageWord;  // the word of a refused usage
  bool signGiven = false, signLeading = false, signSeparate = false;
  int occurs = 0;         // 0: no OCCURS; else the (maximum) count
  std::string dependingOn;
  bool sync = false;
  std::vector<int> children;
  int parent = -1;
  // The layout.
  Kind kind = Kind::kGroup;
  bool isSigned = false;
  int digits = 0, scale = 0;
  int size = 0;    // one occurrence
  int offset = 0;  // of the first occurrence, from the record start
  bool inTable = false;
  // Set by Emit, for named fields that are neither in a table nor one themselves;
  // EmitDependingTable refuses a counter without one.
  int fieldIndex = -1;  // the field number in a delimited line (outside tables)
};

// For example, a size of 5 with OCCURS 3 gives 15.
int Total(const Entry& e) { return e.size * (e.occurs > 0 ? e.occurs : 1); }

class Generator {
 public:
  explicit Generator(MapDirection direction) : direction_(direction) {}

  int Run(std::string_view source, std::string_view title, CopybookMap* out);

 private:
  // Reports and returns -1.
  int Fail(Msg message, int line, const std::string& what) {
    // Builds the place from the CopybookLine message, with its "%d" replaced by the line number
    // and followed by the offending text.
    SetHxError(kHxBadContent, 0);
    std::string place = MsgText(Msg::CopybookLine);
    const size_t at = place.find("%d");
    if (at != std::string::npos) place.replace(at, 2, std::to_string(line));
    if (!what.empty()) place += " " + what;
    ReportError(message, place.c_str());
    return -1;
  }
  int Refuse(const Entry& e, const std::string& why) {
    return Fail(Msg::CopybookUnsupported, e.line, (e.name.empty() ? std::string("FILLER") : e.name) + " " + why);
  }

  int ParseEntries(const std::vector<Token>& tokens);
  int ParseEntry(const std::vector<Token>& tokens, size_t begin, size_t end);
  int Classify(Entry& e);
  int Layout(int index, int offset, bool inTable);
  int Emit(int index, bool comment, int depth, std::vector<std::string>& lines);
  int EmitElementary(const Entry& e, int depth, bool comment, std::vector<std::string>& lines);
  int EmitDependingTable(int index, int depth, std::vector<std::string>& lines);
  const Entry* FindByName(const std::string& name) const;
  std::string CounterItem(const Entry& counter) const;
  void Add(std::vector<std::string>& lines, int depth, const std::string& code, const std::string& name,
           bool comment) const;

  MapDirection direction_;
  std::vector<Entry> entries_;
  std::vector<int> roots_;
  std::vector<std::string> procedures_;  // text of the element procedures
  int procedureCount_ = 0;
  int fields_ = 0;        // items of elementary fields
  int lineFields_ = 0;    // fields of a delimited line so far, repeats counted
  int repeat_ = 1;        // how often the fields being emitted repeat
  bool structured_ = false;
  bool dependingSeen_ = false;
  bool leadingComma_ = false;  // "," before each field (the elements of a DEPENDING ON table)
  int recordLength_ = 0;
};

// Decides whether the word after the level number is a data name. "05 PIC X." has no name, so it
// becomes a FILLER. The same test ends the word lists of VALUE, KEY and INDEXED.
bool IsClauseWord(const std::string& u) {
  static const char* const kWords[] = {
      "REDEFINES", "PIC", "PICTURE", "USAGE", "DISPLAY", "DISPLAY-1", "COMP", "COMPUTATIONAL", "COMP-1",
      "COMPUTATIONAL-1", "COMP-2", "COMPUTATIONAL-2", "COMP-3", "COMPUTATIONAL-3", "COMP-4", "COMPUTATIONAL-4",
      "COMP-5", "COMPUTATIONAL-5", "COMP-6", "COMPUTATIONAL-6", "COMP-X", "COMPUTATIONAL-X", "BINARY",
      "PACKED-DECIMAL", "POINTER", "PROCEDURE-POINTER", "FUNCTION-POINTER", "INDEX", "NATIONAL", "FLOAT-SHORT",
      "FLOAT-LONG", "SIGN", "LEADING", "TRAILING", "OCCURS", "VALUE", "VALUES", "JUSTIFIED", "JUST",
      "SYNCHRONIZED", "SYNC", "BLANK", "GLOBAL", "EXTERNAL", "RENAMES", "IS", "INDEXED", "ASCENDING",
      "DESCENDING", "BASED", "OBJECT", "BINARY-CHAR", "BINARY-SHORT", "BINARY-LONG", "BINARY-DOUBLE",
      "FLOAT-DECIMAL-16", "FLOAT-DECIMAL-34", "ANY"};
  for (const char* w : kWords)
    if (u == w) return true;
  return false;
}

// The usage a word names; false when it names none.
bool UsageOf(const std::string& u, Usage* usage) {
  struct Row {
    const char* word;
    Usage usage;
  };
  static const Row kRows[] = {
      {"DISPLAY", Usage::kDisplay},          {"DISPLAY-1", Usage::kDisplay1},
      {"COMP", Usage::kBinary},              {"COMPUTATIONAL", Usage::kBinary},
      {"COMP-4", Usage::kBinary},            {"COMPUTATIONAL-4", Usage::kBinary},
      {"COMP-5", Usage::kBinary},            {"COMPUTATIONAL-5", Usage::kBinary},
      {"BINARY", Usage::kBinary},            {"COMP-3", Usage::kPacked},
      {"COMPUTATIONAL-3", Usage::kPacked},   {"PACKED-DECIMAL", Usage::kPacked},
      {"COMP-6", Usage::kPackedNoSign},      {"COMPUTATIONAL-6", Usage::kPackedNoSign},
  };
  for (const Row& r : kRows)
    if (u == r.word) {
      *usage = r.usage;
      return true;
    }
  static const char* const kRefused[] = {
      "COMP-1", "COMPUTATIONAL-1", "COMP-2", "COMPUTATIONAL-2", "COMP-X", "COMPUTATIONAL-X", "POINTER",
      "PROCEDURE-POINTER", "FUNCTION-POINTER", "INDEX", "NATIONAL", "FLOAT-SHORT", "FLOAT-LONG", "OBJECT",
      "BINARY-CHAR", "BINARY-SHORT", "BINARY-LONG", "BINARY-DOUBLE", "FLOAT-DECIMAL-16", "FLOAT-DECIMAL-34"};
  for (const char* w : kRefused)
    if (u == w) {
      *usage = Usage::kRefused;
      return true;
    }
  return false;
}

// At most 5 digits, so std::stoi cannot overflow on what passes.
bool IsNumber(const std::string& s) {
  return !s.empty() && s.size() <= 5 && std::all_of(s.begin(), s.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c));
  });
}

int Generator::ParseEntries(const std::vector<Token>& tokens) {
  size_t begin = 0;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (!tokens[i].period) continue;
    // An empty entry, such as two periods in a row, is skipped.
    if (i > begin && ParseEntry(tokens, begin, i) != 0) return -1;
    begin = i + 1;
  }
  // Tokens left after the last period mean an entry with no period; the error names the last
  // token.
  if (begin < tokens.size()) return Fail(Msg::CopybookSyntax, tokens.back().line, tokens.back().text);
  return 0;
}

int Generator::ParseEntry(const std::vector<Token>& t, size_t begin, size_t end) {
  const Token& first = t[begin];
  // A level number has one or two digits and is not a literal.
  if (first.literal || !IsNumber(first.text) || first.text.size() > 2)
    return Fail(Msg::CopybookSyntax, first.line, first.text);
  Entry e;
  e.level = std::stoi(first.text);
  e.line = first.line;
  // Level 88 condition names are dropped whole; their clauses are not checked.
  if (e.level == 88) return 0;
  size_t i = begin + 1;
  if (i < end && !t[i].literal && !IsClauseWord(Upper(t[i].text))) {
    e.name = t[i].text;
    if (Upper(e.name) == "FILLER") e.name.clear();
    ++i;
  }
  // Checked after the name is read, so the refusal names the entry.
  if (e.level == 66) return Refuse(e, "RENAMES");
  if (!(e.level >= 1 && e.level <= 49) && e.level != 77) return Fail(Msg::CopybookSyntax, e.line, first.text);

  // Returns an empty word for a literal or past the entry's end, so comparisons with clause words
  // simply fail there.
  auto word = [&](size_t k) { return k < end && !t[k].literal ? Upper(t[k].text) : std::string(); };
  bool occursGiven = false;
  while (i < end) {
    const std::string w = word(i);
    const int line = t[i].line;
    ++i;
    Usage usage;
    if (w == "IS" || w == "GLOBAL" || w == "EXTERNAL") continue;
    if (w == "REDEFINES") {
      if (i >= end) return Fail(Msg::CopybookSyntax, line, w);
      e.redefines = Upper(t[i++].text);
    } else if (w == "PIC" || w == "PICTURE") {
      if (word(i) == "IS") ++i;
      if (i >= end) return Fail(Msg::CopybookSyntax, line, w);
      // The picture is kept as written; ExpandPicture makes it upper case later.
      e.picture = t[i++].text;
    } else if (w == "USAGE") {
      if (word(i) == "IS") ++i;
      const std::string u = word(i);
      // USAGE must be followed by a usage word; the error names that token or, when there is none,
      // USAGE itself.
      if (!UsageOf(u, &usage)) return Fail(Msg::CopybookSyntax, line, i < end ? t[i].text : w);
      ++i;
      e.usage = usage;
      e.usageGiven = true;
      e.usageWord = u;
    } else if (UsageOf(w, &usage)) {
      e.usage = usage;
      e.usageGiven = true;
      e.usageWord = w;
    } else if (w == "SIGN" || w == "LEADING" || w == "TRAILING") {
      std::string side = w;
      if (w == "SIGN") {
        if (word(i) == "IS") ++i;
        side = word(i++);
        if (side != "LEADING" && side != "TRAILING") return Fail(Msg::CopybookSyntax, line, w);
      }
      e.signGiven = true;
      e.signLeading = side == "LEADING";
      if (word(i) == "SEPARATE") {
        e.signSeparate = true;
        ++i;
        if (word(i) == "CHARACTER") ++i;
      }
    } else if (w == "OCCURS") {
      occursGiven = true;
      // In "OCCURS n TO m" only the maximum m is kept.
      if (i >= end || !IsNumber(t[i].text)) return Fail(Msg::CopybookSyntax, line, w);
      e.occurs = std::stoi(t[i++].text);
      if (word(i) == "TO") {
        ++i;
        if (i >= end || !IsNumber(t[i].text)) return Fail(Msg::CopybookSyntax, line, w);
        e.occurs = std::stoi(t[i++].text);
      }
      if (word(i) == "TIMES") ++i;
      if (word(i) == "DEPENDING") {
        ++i;
        if (word(i) == "ON") ++i;
        if (i >= end) return Fail(Msg::CopybookSyntax, line, "DEPENDING");
        e.dependingOn = Upper(t[i++].text);
      }
      // Keys and indexes name other data; nothing of the layout.
      while (i < end && (word(i) == "ASCENDING" || word(i) == "DESCENDING" || word(i) == "INDEXED")) {
        // Skips the key and index names up to the next clause word; IS is skipped as well.
        ++i;
        while (i < end && (t[i].literal || !IsClauseWord(word(i)) || word(i) == "IS")) ++i;
      }
    } else if (w == "VALUE" || w == "VALUES") {
      // A starting value says nothing of the layout.
      while (i < end && (t[i].literal || !IsClauseWord(word(i)) || word(i) == "IS")) ++i;
    } else if (w == "JUSTIFIED" || w == "JUST") {
      if (word(i) == "RIGHT") ++i;
    } else if (w == "SYNCHRONIZED" || w == "SYNC") {
      e.sync = true;
      if (word(i) == "LEFT" || word(i) == "RIGHT") ++i;
    } else if (w == "BLANK") {
      if (word(i) == "WHEN") ++i;
      if (word(i) == "ZERO" || word(i) == "ZEROS" || word(i) == "ZEROES") ++i;
    } else if (w == "RENAMES") {
      return Refuse(e, "RENAMES");
    } else {
      // Any other word is a syntax error naming that word.
      return Fail(Msg::CopybookSyntax, line, t[i - 1].text);
    }
  }
  if (e.occurs > kMapLoopCountMax) return Refuse(e, "OCCURS " + std::to_string(e.occurs));
  // An explicit OCCURS 0, including 0 TO 0, is an error rather than a field with no table.
  if (occursGiven && e.occurs == 0) return Fail(Msg::CopybookSyntax, e.line, "OCCURS 0");
  entries_.push_back(std::move(e));
  return 0;
}

// Expands a picture into its characters ("X(3)" -> "XXX"), upper case; false
// when a repetition is malformed.
bool ExpandPicture(const std::string& picture, std::string* out) {
  out->clear();
  for (size_t i = 0; i < picture.size(); ++i) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(picture[i])));
    if (c == '(') {
      const size_t close = picture.find(')', i);
      if (close == std::string::npos || out->empty()) return false;
      const std::string n = picture.substr(i + 1, close - i - 1);
      if (!IsNumber(n) || std::stoi(n) == 0 || std::stoi(n) > static_cast<int>(kMapRecordSize)) return false;
      out->append(static_cast<size_t>(std::stoi(n) - 1), out->back());
      i = close;
    } else {
      out->push_back(c);
    }
  }
  return !out->empty();
}

int Generator::Classify(Entry& e) {
  if (e.usage == Usage::kRefused) return Refuse(e, e.usageWord);
  if (e.sync && e.usage == Usage::kBinary) return Refuse(e, "SYNCHRONIZED");
  if (e.picture.empty()) return Fail(Msg::CopybookSyntax, e.line, e.name.empty() ? "FILLER" : e.name);
  std::string pic;
  if (!ExpandPicture(e.picture, &pic)) return Fail(Msg::CopybookSyntax, e.line, e.picture);
  int alnum = 0, dbcs = 0, nines = 0, edited = 0, scaling = 0, sign = 0;
  bool afterPoint = false;
  for (char c : pic) {
    switch (c) {
      case 'X': case 'A': ++alnum; break;
      case 'N': case 'G': ++dbcs; break;
      case '9':
        ++nines;
        if (afterPoint) ++e.scale;
        break;
      case 'S': ++sign; break;
      case 'V': afterPoint = true; break;
      case 'P': ++scaling; break;
      default: ++edited; break;
    }
  }
  // For "S999V99": 7 characters, minus 1 for S and 1 for V, gives 5.
  const int displayLength = static_cast<int>(pic.size()) - sign - scaling - (afterPoint ? 1 : 0);
  if (displayLength > static_cast<int>(kMapRecordSize)) return Fail(Msg::CopybookTooLong, e.line, e.picture);
  if (dbcs > 0) {
    // A DBCS picture may hold only N or G and edit characters.
    if (alnum + nines + sign + scaling > 0 || afterPoint) return Fail(Msg::CopybookSyntax, e.line, e.picture);
    if (e.usage != Usage::kDisplay && e.usage != Usage::kDisplay1) return Refuse(e, e.usageWord);
    e.kind = Kind::kKanji;
    // Two bytes per character, edit characters included: "N(4)" gives 8.
    e.size = 2 * (dbcs + edited);
    return 0;
  }
  if (e.usage == Usage::kDisplay1) return Refuse(e, e.usageWord + " PIC " + e.picture);
  // Alphanumeric or edited pictures become ANK fields of their display length, and only with
  // DISPLAY usage.
  if (alnum > 0 || edited > 0) {
    if (e.usage != Usage::kDisplay) return Refuse(e, e.usageWord + " PIC " + e.picture);
    e.kind = Kind::kAnk;
    e.size = displayLength;
    return 0;
  }
  // A numeric picture.
  if (scaling > 0) return Refuse(e, "PIC " + e.picture + " (P)");
  if (nines > kMaxDigits) return Refuse(e, "PIC " + e.picture);
  e.digits = nines;
  e.isSigned = sign > 0;
  switch (e.usage) {
    case Usage::kDisplay:
      e.kind = Kind::kZoned;
      // The digits, plus one byte for a separate sign: S9(5) SIGN SEPARATE gives 6.
      e.size = nines + (e.isSigned && e.signSeparate ? 1 : 0);
      break;
    case Usage::kPacked:
      e.kind = Kind::kPacked;
      // Two digits per byte plus the sign nibble: 9(5) gives 3 bytes, and so does 9(4).
      e.size = nines / 2 + 1;
      break;
    case Usage::kPackedNoSign:
      if (e.isSigned) return Refuse(e, e.usageWord + " PIC " + e.picture);
      e.kind = Kind::kPackedNoSign;
      // No sign nibble: 4 digits give 2 bytes, 5 digits give 3.
      e.size = (nines + 1) / 2;
      break;
    default:
      e.kind = Kind::kBinary;
      // 1-4 digits take 2 bytes, 5-9 take 4 and 10-18 take 8.
      e.size = nines <= 4 ? 2 : nines <= 9 ? 4 : 8;
      break;
  }
  // Pictures of zoned and packed fields hold at least one integer digit.
  if (e.kind != Kind::kBinary && e.digits == e.scale) return Refuse(e, "PIC " + e.picture);
  // An unsigned field drops any sign clause, including one inherited from its group.
  if (!e.isSigned) e.signGiven = e.signLeading = e.signSeparate = false;
  if (e.kind != Kind::kZoned && e.signGiven) return Refuse(e, "SIGN");
  // EmitElementary writes a leading overpunch as a one-digit signed field followed by the
  // remaining integer digits and the decimals. This rule refuses S9V99 SIGN LEADING, where no
  // integer digit is left for the second part.
  if (e.kind == Kind::kZoned && e.signLeading && !e.signSeparate && e.digits - e.scale < 2 && e.scale > 0)
    return Refuse(e, "SIGN LEADING PIC " + e.picture);
  // In the put direction a zoned field may only carry its sign as a trailing overpunch.
  if (direction_ == WinToHost && e.kind == Kind::kZoned && (e.signLeading || e.signSeparate))
    return Refuse(e, e.signLeading ? (e.signSeparate ? "SIGN LEADING SEPARATE" : "SIGN LEADING")
                                   : "SIGN TRAILING SEPARATE");
  return 0;
}

int Generator::Layout(int index, int offset, bool inTable) {
  Entry& e = entries_[index];
  e.offset = offset;
  e.inTable = inTable;
  const bool table = inTable || e.occurs > 0;
  // An elementary item gets its kind and size from its picture; its offset is already set.
  if (e.children.empty()) {
    if (Classify(e) != 0) return -1;
    return 0;
  }
  // A group with a picture is a syntax error.
  if (!e.picture.empty()) return Fail(Msg::CopybookSyntax, e.line, e.picture);
  int at = offset;
  for (int c : e.children) {
    Entry& child = entries_[c];
    // A REDEFINES target is looked up among the earlier siblings, and the last match wins. The
    // redefining item starts at the target's offset, does not move `at` forward, and is refused
    // when it is larger than the target.
    if (!child.redefines.empty()) {
      int target = -1;
      for (int s : e.children) {
        if (s == c) break;
        if (Upper(entries_[s].name) == child.redefines) target = s;
      }
      if (target < 0) return Fail(Msg::CopybookSyntax, child.line, "REDEFINES " + child.redefines);
      if (Layout(c, entries_[target].offset, table) != 0) return -1;
      if (Total(child) > Total(entries_[target])) return Refuse(child, "REDEFINES " + child.redefines);
      continue;
    }
    if (Layout(c, at, table) != 0) return -1;
    // The size of a group is one occurrence of its children: children totalling 10 bytes under
    // OCCURS 3 give a size of 10 and a Total of 30.
    at += Total(child);
    // Checked after each child, so the error names the child that passes the record size.
    if (at > static_cast<int>(kMapRecordSize)) return Fail(Msg::CopybookTooLong, child.line, std::to_string(at));
  }
  e.size = at - offset;
  return 0;
}

// Returns the first entry with that upper-case name; FILLERs have empty names and never match.
const Entry* Generator::FindByName(const std::string& name) const {
  for (const Entry& e : entries_)
    if (Upper(e.name) == name) return &e;
  return nullptr;
}

// Indents by two blanks per depth and pads to kItemColumn before the name. A comment line is the
// same line behind ";;   ".
void Generator::Add(std::vector<std::string>& lines, int depth, const std::string& code, const std::string& name,
                    bool comment) const {
  std::string line = std::string(static_cast<size_t>(2 * depth), ' ') + code;
  if (!name.empty()) {
    if (line.size() < kItemColumn) line.resize(kItemColumn, ' ');
    line += " ;; " + name;
  }
  lines.push_back(comment ? ";;   " + line : line);
}

// Signed, scale 2 and 3 integer digits give "s3.2"; with keepZeros the same field gives "03.2",
// with no sign.
std::string NumericPictureText(const Entry& e, bool keepZeros, int integerDigits) {
  std::string p = e.isSigned && !keepZeros ? "s" : "";
  if (keepZeros) p += "0";
  p += std::to_string(integerDigits);
  if (e.scale > 0) (p += '.') += std::to_string(e.scale);
  return p;
}

// PIC S9(5)V99 COMP (4 bytes) gives "i4Ns5.2"; PIC 99 COMP gives "i2Nu2".
std::string BinaryPictureText(const Entry& e) {
  std::string p = "i";
  p += std::to_string(e.size);
  p += e.isSigned ? "Ns" : "Nu";
  if (e.digits > e.scale) p += std::to_string(e.digits - e.scale);
  if (e.scale > 0) (p += '.') += std::to_string(e.scale);
  return p;
}

// The item that reads a table's counter as a Select selector.
std::string Generator::CounterItem(const Entry& c) const {
  const std::string pic = NumericPictureText(c, false, c.digits);
  // In the get direction the counter is read at its byte offset in the record.
  if (direction_ == HostToWin) {
    switch (c.kind) {
      case Kind::kZoned: return "@ " + std::to_string(c.offset) + " Zone " + pic;
      case Kind::kPacked: return "@ " + std::to_string(c.offset) + " Pack " + pic;
      case Kind::kPackedNoSign: return "@ " + std::to_string(c.offset) + " Pack B" + std::to_string(c.digits);
      default: return "@ " + std::to_string(c.offset) + " BinDisp " + BinaryPictureText(c);
    }
  }
  // In the put direction the counter is read from the delimited line by its field number.
  return "@@ " + std::to_string(c.fieldIndex) + " Zone *:" + pic;
}

int Generator::EmitElementary(const Entry& e, int depth, bool comment, std::vector<std::string>& lines) {
  const bool get = direction_ == HostToWin;
  const std::string name = e.name;
  if (name.empty()) {
    // GetData drops a trailing separator only after a "," item, so a skip
    // goes in front of the "," of the field before it where there is one.
    if (get && !comment && !leadingComma_ && !lines.empty()) {
      std::string& last = lines.back();
      const size_t named = last.find(" ;; ");
      const size_t comma = last.rfind(" ,", named);
      const size_t text = last.find_first_not_of(' ');
      // The previous line must name a field, hold " ," and not start with "{" or ";". For example
      // "Zone 5 , ;; A" becomes "Zone 5 ^ 3 , ;; A + FILLER".
      if (named != std::string::npos && comma != std::string::npos && last[text] != '{' && last[text] != ';') {
        last.insert(comma, " ^ " + std::to_string(e.size));
        last += " + FILLER";
        return 0;
      }
    }
    // Otherwise the FILLER gets a line of its own: "^ n" to skip n bytes when getting, "_ n" when
    // putting.
    Add(lines, depth, (get ? "^ " : "_ ") + std::to_string(e.size), "FILLER", comment);
    return 0;
  }
  std::string code;
  const std::string size = std::to_string(e.size);
  const int integerDigits = e.digits - e.scale;
  switch (e.kind) {
    case Kind::kAnk: code = get ? "\" Ank " + size + " \"" : "Ank :" + size; break;
    case Kind::kKanji: code = get ? "\" Kanji " + size + " \"" : "Kanji :" + size; break;
    case Kind::kPacked: code = (get ? "Pack " : "Pack *:") + NumericPictureText(e, false, integerDigits); break;
    case Kind::kPackedNoSign:
      code = (get ? "Pack B" : "Pack *:B") + std::to_string(integerDigits) +
             (e.scale > 0 ? "." + std::to_string(e.scale) : "");
      break;
    case Kind::kBinary: code = (get ? "BinDisp " : "DispBin *:") + BinaryPictureText(e); break;
    case Kind::kZoned:
      // No sign, or a trailing overpunch, as in "Zone s3.2".
      if (!e.isSigned || !(e.signLeading || e.signSeparate)) {
        code = (get ? "Zone " : "Zone *:") + NumericPictureText(e, false, integerDigits);
      } else if (e.signSeparate && e.signLeading) {
        // The sign character, then the digits with their zeros.
        code = "Ank 1 Zone " + NumericPictureText(e, true, integerDigits);
      } else if (e.signSeparate) {
        // The sign stands after the digits: take it first, then go back.
        code = "^ " + std::to_string(e.digits) + " Ank 1 @ .-" + size + " Zone " +
               NumericPictureText(e, true, integerDigits) + " ^ 1";
      } else {
        // The sign is in the zone of the first digit: that digit as a signed
        // field of its own, then the others.
        code = "Zone s1";
        // S9(4) SIGN LEADING gives "Zone s1 Zone 03".
        if (e.digits > 1) code += " Zone " + NumericPictureText(e, true, integerDigits - 1);
      }
      break;
    case Kind::kGroup: break;
  }
  // Inside an element of a DEPENDING ON table the "," goes before the code; anywhere else it goes
  // after.
  Add(lines, depth, leadingComma_ ? ", " + code : code + " ,", name, comment);
  return 0;
}

int Generator::EmitDependingTable(int index, int depth, std::vector<std::string>& lines) {
  Entry& e = entries_[index];
  const Entry* counter = FindByName(e.dependingOn);
  const std::string why = "OCCURS DEPENDING ON " + e.dependingOn;
  // Only one such table is accepted, and only outside other tables. The counter must be named,
  // outside tables, laid out wholly before the table, numeric with no scale or leading or separate
  // sign, and already numbered as a line field. The table must also end the record.
  if (dependingSeen_ || e.inTable || counter == nullptr || counter->inTable || counter->name.empty() ||
      counter->offset + counter->size > e.offset || (counter->kind != Kind::kZoned && counter->kind != Kind::kPacked &&
                                                     counter->kind != Kind::kPackedNoSign && counter->kind != Kind::kBinary) ||
      counter->scale > 0 || counter->signLeading || counter->signSeparate || counter->fieldIndex < 0 ||
      e.offset + Total(e) != recordLength_)
    return Refuse(e, why);
  dependingSeen_ = true;
  // A record must not end in ",": with no element the selector would be the
  // last item, and the data commands remove a trailing separator only after
  // a "," item. So the field before the table loses its "," and every field
  // of an element has one in front.
  auto last = std::find_if(lines.rbegin(), lines.rend(), [](const std::string& l) {
    const size_t text = l.find_first_not_of(' ');
    return text != std::string::npos && l.compare(text, 2, ";;") != 0;
  });
  const size_t named = last == lines.rend() ? std::string::npos : last->find(" ;; ");
  const size_t comma = last == lines.rend() ? std::string::npos : last->rfind(" ,", named);
  // Refused when that line has no " ," or is a "{" line.
  if (comma == std::string::npos || (*last)[last->find_first_not_of(' ')] == '{') return Refuse(e, why);
  // Two blanks replace " ," so the names stay in their column.
  last->replace(comma, 2, "  ");
  // The elements become a procedure of their own.
  const std::string proc = "E" + std::to_string(++procedureCount_);
  std::vector<std::string> body;
  body.push_back("{" + proc + ": Proc}");
  const int occurs = e.occurs;
  const std::string dependingOn = e.dependingOn;
  // With OCCURS and DEPENDING ON cleared, Emit writes a single element and does not call this
  // method again. Both are restored before its result is checked.
  e.occurs = 0;
  e.dependingOn.clear();
  leadingComma_ = true;
  const int result = Emit(index, false, 1, body);
  leadingComma_ = false;
  e.occurs = occurs;
  e.dependingOn = dependingOn;
  if (result != 0) return -1;
  body.push_back("{EndProc}");
  procedures_.insert(procedures_.end(), body.begin(), body.end());

  const std::string selector = "{Select Int} " + CounterItem(*counter);
  const std::string call = "{Call " + proc + "} ";
  auto loop = [&](int n) { return "{Loop " + std::to_string(n) + "} " + call + "{EndLoop}"; };
  Add(lines, depth, ";; OCCURS " + std::to_string(occurs) + " DEPENDING ON " + counter->name + ": " +
                        (e.name.empty() ? "FILLER" : e.name), "", false);
  // One Case per count: with OCCURS 3, Case 1, 2 and 3 loop 1, 2 and 3 times. A count of 0 matches
  // no Case, and no element is written.
  if (occurs < kCaseValuesMax) {
    Add(lines, depth, selector, "", false);
    for (int k = 1; k <= occurs; ++k) Add(lines, depth + 1, "{Case " + std::to_string(k) + "} " + loop(k), "", false);
    Add(lines, depth, "{EndSelect}", "", false);
    return 0;
  }
  // Two selections: whole steps of `step` elements, then the rest; each
  // Case holds at most 32 values.
  const int step = (occurs + kCaseValuesMax) / kCaseValuesMax;
  Add(lines, depth, selector, "", false);
  for (int q = 1; q * step <= occurs; ++q)
    Add(lines, depth + 1,
        "{Case " + std::to_string(q * step) + ".." + std::to_string(std::min(q * step + step - 1, occurs)) + "} " +
            loop(q * step),
        "", false);
  Add(lines, depth, "{EndSelect}", "", false);
  Add(lines, depth, selector, "", false);
  for (int r = 1; r < step && r <= occurs; ++r) {
    std::string values;
    for (int v = r; v <= occurs; v += step) values += (values.empty() ? "" : ",") + std::to_string(v);
    Add(lines, depth + 1, "{Case " + values + "} " + loop(r), "", false);
  }
  Add(lines, depth, "{EndSelect}", "", false);
  return 0;
}

int Generator::Emit(int index, bool comment, int depth, std::vector<std::string>& lines) {
  Entry& e = entries_[index];
  if (!e.dependingOn.empty()) {
    // A DEPENDING ON table inside a comment part (a REDEFINES or a later record) is refused.
    if (comment) return Refuse(e, "OCCURS DEPENDING ON " + e.dependingOn);
    structured_ = true;
    return EmitDependingTable(index, depth, lines);
  }
  int inner = depth;
  if (e.occurs > 0) {
    if (!comment) structured_ = true;
    Add(lines, depth, "{Loop " + std::to_string(e.occurs) + "}", e.name.empty() ? "FILLER" : e.name, comment);
    ++inner;
    // repeat_ multiplies through nested tables, so each field counts once per repetition in
    // lineFields_; it is divided again at the end of the loop.
    if (!comment) repeat_ *= e.occurs;
  }
  if (e.children.empty()) {
    if (EmitElementary(e, inner, comment, lines) != 0) return -1;
    if (!comment && !e.name.empty()) {
      // The field's position in the delimited line, counting repeats: after a table of OCCURS 3
      // with 2 named fields, the next field's number is 6 higher.
      if (e.occurs == 0 && !e.inTable) e.fieldIndex = lineFields_;
      ++fields_;
      lineFields_ += repeat_;
    }
  } else {
    for (int c : e.children) {
      Entry& child = entries_[c];
      if (!child.redefines.empty()) {
        Add(lines, inner, "REDEFINES " + child.redefines + ":", child.name, true);
        if (Emit(c, true, inner, lines) != 0) return -1;
        continue;
      }
      if (Emit(c, comment, inner, lines) != 0) return -1;
    }
  }
  if (e.occurs > 0) {
    Add(lines, depth, "{EndLoop}", "", comment);
    if (!comment) repeat_ /= e.occurs;
  }
  return 0;
}

// The usage and sign of a group hold for the fields under it.
void Inherit(std::vector<Entry>& entries, int index) {
  const Entry& e = entries[index];
  for (int c : e.children) {
    Entry& child = entries[c];
    if (!child.usageGiven && e.usageGiven) {
      child.usage = e.usage;
      child.usageGiven = true;
      child.usageWord = e.usageWord;
    }
    if (!child.signGiven && e.signGiven) {
      child.signGiven = true;
      child.signLeading = e.signLeading;
      child.signSeparate = e.signSeparate;
    }
    Inherit(entries, c);
  }
}

int Generator::Run(std::string_view source, std::string_view title, CopybookMap* out) {
  if (ParseEntries(Tokenize(LogicalLines(source))) != 0) return -1;
  if (entries_.empty()) return Fail(Msg::CopybookNoRecord, 1, "");
  // Levels to a tree.
  std::vector<int> open;
  for (int i = 0; i < static_cast<int>(entries_.size()); ++i) {
    Entry& e = entries_[i];
    // Level 01 or 77 starts a new record and clears the stack of open entries.
    if (e.level == 1 || e.level == 77) {
      open.clear();
      roots_.push_back(i);
      open.push_back(i);
      continue;
    }
    while (!open.empty() && entries_[open.back()].level >= e.level) open.pop_back();
    // An entry under a 77, or with no 01 before it, is a syntax error.
    if (open.empty() || entries_[open.back()].level == 77) return Fail(Msg::CopybookSyntax, e.line, std::to_string(e.level));
    e.parent = open.back();
    entries_[open.back()].children.push_back(i);
    open.push_back(i);
  }
  // Every record is laid out from offset 0, though only the first is emitted as live lines.
  for (int r : roots_) {
    Inherit(entries_, r);
    if (Layout(r, 0, false) != 0) return -1;
  }
  const Entry& record = entries_[roots_.front()];
  // The first record alone sets the record length.
  recordLength_ = Total(record);
  if (recordLength_ > static_cast<int>(kMapRecordSize))
    return Fail(Msg::CopybookTooLong, record.line, std::to_string(recordLength_));

  std::vector<std::string> body;
  if (Emit(roots_.front(), false, 1, body) != 0) return -1;
  for (size_t k = 1; k < roots_.size(); ++k) {
    const Entry& other = entries_[roots_[k]];
    Add(body, 1, std::to_string(other.level) + ":", other.name, true);
    if (Emit(roots_[k], true, 1, body) != 0) return -1;
  }

  std::vector<std::string> lines;
  std::string header = MsgText(direction_ == HostToWin ? Msg::CopybookHeaderGet : Msg::CopybookHeaderPut);
  const size_t at = header.find("%s");
  std::string safeTitle(title);
  for (char& c : safeTitle)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  if (at != std::string::npos) header.replace(at, 2, safeTitle);
  lines.push_back(";; " + header);
  lines.push_back("/HostSize " + std::to_string(recordLength_));
  lines.push_back("/MAP");
  // Once any loop or table was written, the body is wrapped in a Rec procedure with the element
  // procedures after it.
  if (structured_) {
    lines.push_back("{Didoz 98}");
    lines.push_back("{Rec: Proc}");
  }
  lines.insert(lines.end(), body.begin(), body.end());
  if (structured_) {
    lines.push_back("{EndProc}");
    lines.insert(lines.end(), procedures_.begin(), procedures_.end());
  }
  out->text.clear();
  // Each line ends with CR LF.
  for (const std::string& l : lines) out->text += l + "\r\n";
  out->recordLength = recordLength_;
  out->fields = fields_;
  return 0;
}

}  // namespace

int MapFromCopybook(std::string_view source, MapDirection direction, std::string_view title, CopybookMap* out) {
  // A new Generator for each call, because its members build up while it runs.
  Generator generator(direction);
  return generator.Run(source, title, out);
}

}  // namespace zq
