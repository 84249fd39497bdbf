/*
 * Reads the options shared by the conversion commands into a ConversionJob: text codes, limits,
 * record lengths, tab widths and host allocation items. ParseConversionCommand first runs each
 * default option string, then the user's options, the file operands and any options after them,
 * all through the shared ParseCursor. The option handlers return 0 when done, 1 for a code they do
 * not handle, and -1 after a report. Readers that refuse a value move the cursor back to where it
 * began, so that ReportOptionError shows the wrong text.
 */
#include "convert/conversion_options.h"

#include "command/errors.h"
#include "command/run_state.h"
#include "convert/driver.h"
#include "convert/variable_records.h"

namespace zq {

int ReadTabWidth(const char* text) {
  size_t start = ParseCursor;
  // With no expression the width is 8. A malformed one gives -1, which falls outside 2-255 just as
  // 0, 1 or 300 do.
  long width = ReadNumber(text, 8);
  if (width < 2 || width > 255) {
    ParseCursor = start;
    return -1;
  }
  return static_cast<int>(width);
}

namespace {

bool OptionEndsWell(const ConversionJob& job, const char* text) {
  size_t at = ParseCursor;
  if (text[at] == '\t') ++at;
  char c = text[at];
  if (c == ';' || c == '/' || c == '\0') return true;
  // Before the file operands a new field is the first operand: the command
  // form puts options before and after the operands.
  return !job.operandsRead && at > 0 && text[at - 1] == '\t';
}

// Reads a number at the cursor; out of [low, high] (or none) the cursor goes
// back to where the number began, so that the report shows it.
long ReadNumberIn(const char* text, long low, long high) {
  size_t start = ParseCursor;
  long n = ReadNumber(text, -1);
  if (n < low || n > high) {
    ParseCursor = start;
    return -1;
  }
  return n;
}

}  // namespace

int EndOfOption(const ConversionJob& job, const char* text) {
  if (OptionEndsWell(job, text)) return 0;
  if (text[ParseCursor] == '\t') ++ParseCursor;  // report the text that is wrong
  return ReportOptionError(text);
}

namespace {

// Rows are tried in order. "Ebcdic" needs only its "E", so it must stand after "EbcdicKana" and
// "EbcdicSmall". Otherwise "EK" would match it and leave "K" over.
const OptionEntry kTextCodes[] = {
    {"Ank", "A "},        {"Jis", "J "},    {"EbcdicKana", "EK"}, {"EbcdicSmall", "ES"},
    {"Ebcdic", "E "},     {"Kanjimix", "K "}, {"", ""},
};

}  // namespace

int ReadTextCode(const ConversionJob& job, const char* text, TextCode* code) {
  const char* row = MatchKeyword(text, kTextCodes);
  if (row == nullptr) return ReportOptionError(text);
  switch (row[0]) {
    case 'A': *code = kTextAnk; break;
    case 'J': *code = kTextJis; break;
    case 'K': *code = kTextKanjimix; break;
    default: *code = row[1] == 'K' ? kTextEbcdicKana : row[1] == 'S' ? kTextEbcdicSmall : kTextEbcdic; break;
  }
  return EndOfOption(job, text);
}

int ParseConversionCommand(ConversionJob& job, const char* buffer, const char* const* defaults, int defaultCount,
                           OptionCallback callback, const OptionEntry* table) {
  // Each default string is parsed from its own start. The user's cursor is saved around them, so
  // the user's text resumes where the dispatcher left it. Because the defaults run first, a
  // callback can overwrite what they set.
  size_t userStart = ParseCursor;
  for (int i = 0; i < defaultCount; ++i) {
    ParseCursor = 0;
    if (ParseOptions(defaults[i], callback, table) != 0) {
      ParseCursor = userStart;
      return -1;
    }
  }
  ParseCursor = userStart;
  // Options may stand both before and after the file operands; both passes use the same callback
  // and table.
  if (ParseOptions(buffer, callback, table) != 0) return -1;
  if (ReadFileOperands(job, buffer) != 0) return -1;
  if (ParseOptions(buffer, callback, table) != 0) return -1;
  return ExpectCommandEnd(buffer);
}

int CommonOption(ConversionJob& job, const char* text, const char* code) {
  char a = code[0], b = code[1];
  if (a == 'Q' && (b == '+' || b == '-')) {
    job.query = b == '+';
  } else if (a == 'L' && b == '+') {
    // A missing number reads as -1 and fails like an out-of-range one, with the cursor back on it.
    long n = ReadNumberIn(text, 0, 65535);
    if (n < 0) return ReportOptionError(text);
    job.limitOn = true;
    job.limit = n;
  } else if (a == 'L' && b == '-') {
    job.limitOn = false;
  } else if (a == 'E' && (b == '+' || b == '-')) {
    job.eof = b == '+';
  } else if (a == 'I' && b == 'S') {
    long n = ReadNumberIn(text, 1, kRecordLengthMax);
    if (n < 0) return ReportOptionError(text);
    job.recordLength = static_cast<int>(n);
  } else if (a == 'X' && b == '+') {
    int width = ReadTabWidth(text);
    if (width < 0) return ReportOptionError(text);
    job.hostTab = width;
  } else if (a == 'X' && b == '-') {
    job.hostTab = 0;
  } else if (a == 'O' && (b == '+' || b == '-')) {
    job.hostEof = b == '+';
  } else if (a == 'V' && b == 'R') {
    if (ReadVariableOption(job, text) != 0) return -1;
  } else if ((a == 'M' && b == 'V') || (a == 'S' && b == 'V')) {
    // Accepted for old command lines; volumes mean nothing to a file.
  } else {
    // 1 leaves an unknown code to the caller, without a report.
    return 1;
  }
  return EndOfOption(job, text);
}

namespace {

constexpr long kFormRecordMax = 9999;

// Every character of FBS, FB, FS and F must be typed, and the longer forms stand first. "FBS"
// checked against "FB" would match two characters and then fail the field-end check.
const OptionEntry kFormItems[] = {
    {"Primary", "P "}, {"Extended", "X "}, {"HalfExtended", "H "}, {"FBS", "RB"}, {"FB", "RF"},
    {"FS", "RS"},      {"F", "R "},        {"Size", "SZ"},         {"Records", "RC"}, {"Max", "MX"},
    {"Auto", "AU"},    {"Clip", "C+"},     {"NoClip", "C-"},       {"", ""},
};
const OptionEntry kBoeBoundaries[] = {{"Sector", "S "}, {"Track", "T "}, {"Cylinder", "C "}, {"", ""}};
const OptionEntry kEoeBoundaries[] = {
    {"Sector", "S "}, {"Track", "T "}, {"Cylinder", "C "}, {"Volume", "V "}, {"*", "* "}, {"", ""},
};

bool AtFieldEnd(const char* text, size_t at) {
  char c = text[at];
  return c == '\0' || c == '\t' || c == ';' || c == '/';
}

// After a number: ReadNumber has passed over the TAB that ended it, or the
// field ends here.
bool AfterNumber(const char* text) {
  return AtFieldEnd(text, ParseCursor) || (ParseCursor > 0 && text[ParseCursor - 1] == '\t');
}

}  // namespace

int ReadFormItems(const char* text) {
  for (;;) {
    size_t at = ParseCursor;
    // Items follow one another, separated by TABs, until the option's field ends at ';', '/' or
    // the end of the text.
    if (text[at] == '\t') ++at;
    char c = text[at];
    if (c == '\0' || c == ';' || c == '/') return 0;
    // A bare record length from 1 to 9999 may stand among the items, as in "Primary", TAB, "80".
    if (c >= '0' && c <= '9') {
      ParseCursor = at;
      long length = ReadNumber(text, -1);
      if (length < 1 || length > kFormRecordMax || !AfterNumber(text)) {
        ParseCursor = at;
        return ReportOptionError(text);
      }
      continue;
    }
    const char* item = MatchKeyword(text, kFormItems);
    // The keyword must fill its whole field. "Clipper" matches "Clip" but leaves "per", so it is
    // refused.
    if (item == nullptr || !AtFieldEnd(text, ParseCursor)) {
      ParseCursor = at;  // the report shows the whole item, not what follows its known part
      return ReportOptionError(text);
    }
    if ((item[0] == 'S' && item[1] == 'Z') || (item[0] == 'R' && item[1] == 'C')) {
      // "Size" n, "Records" n: n is an expression, 1 when none follows.
      size_t keep = ParseCursor;
      if (text[ParseCursor] == '\t') ++ParseCursor;
      long n = ReadNumber(text, -2);
      if (n == -2) {
        // With no expression, the TAB skipped above is put back, so the loop's own TAB step
        // reaches the next item.
        ParseCursor = keep;
      } else if (n < 0 || !AfterNumber(text)) {
        return ReportOptionError(text);
      }
    }
  }
}

int HostAllocationOption(const ConversionJob& job, const char* text, const char* code) {
  char a = code[0], b = code[1];
  if (a == 'F' && b == ' ') {
    if (ReadFormItems(text) != 0) return -1;
  } else if (a == 'B' && b == 'B') {
    // Boundary keywords are only checked; one that matches no row is reported.
    if (MatchKeyword(text, kBoeBoundaries) == nullptr) return ReportOptionError(text);
  } else if (a == 'E' && b == 'B') {
    if (MatchKeyword(text, kEoeBoundaries) == nullptr) return ReportOptionError(text);
  } else if (a == 'E' && b == 'S') {
    size_t at = ParseCursor;
    // A missing expression fails like a malformed one.
    if (ReadNumber(text, -1) < 0) {
      ParseCursor = at;
      return ReportOptionError(text);
    }
  } else if (!((a == 'N' && b == 'W') || (a == 'O' && b == 'D') || (a == 'R' && (b == '+' || b == '-')))) {
    return 1;
  }
  // NEW, OLD, REPlace, NoREPlace: the host file is always created anew.
  return EndOfOption(job, text);
}

}  // namespace zq
