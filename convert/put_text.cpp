// PutText: Windows text files into host files. Each Windows line becomes one
// fixed-length record (mainframe kinds), or one host line of a Shift-JIS or
// EUC host.
#include <algorithm>
#include <cstring>

#include "codes/code_tables.h"
#include "codes/mixed_field.h"
#include "codes/unconverted_log.h"
#include "command/errors.h"
#include "command/handlers.h"
#include "command/options.h"
#include "command/run_state.h"
#include "convert/driver.h"
#include "convert/line_services.h"

namespace zq {
namespace {

constexpr size_t kEucLineMax = 32767;
constexpr size_t kShiftJisLineMax = 32766;
constexpr long kFormRecordMax = 9999;

struct PutTextOptions {
  TextCode code = kTextAnk;
  int tabExpand = 0;  // width; 0 = off
};
PutTextOptions gOptions;

const OptionEntry kPutTextOptions[] = {
    {"Code", "C "},           {"TabExpand", "T+"},       {"NoTabExpand", "T-"},  {"Form", "F "},
    {"NEW", "NW"},            {"OLD", "OD"},             {"REPlace", "R+"},      {"NoREPlace", "R-"},
    {"BoeBoundary", "BB"},    {"EoeBoundary", "EB"},     {"ExtraSpace", "ES"},   {"MultiVolume", "MV"},
    {"SingleVolume", "SV"},   {"LIMit", "L+"},           {"NoLIMit", "L-"},      {"Query", "Q+"},
    {"NoQuery", "Q-"},        {"EOF", "E+"},             {"NoEOF", "E-"},        {"ISize", "IS"},
    {"HostSize", "IS"},       {"HostTabCompress", "X+"}, {"HostNoTabCompress", "X-"},
    {"HostEOF", "O+"},        {"HostNoEOF", "O-"},       {"", ""},
};

// Diskette allocation parameters: checked, without effect on a file.
const OptionEntry kFormItems[] = {
    {"Primary", "P "}, {"Extended", "X "}, {"HalfExtended", "H "}, {"FBS", "RB"}, {"FB", "RF"},
    {"FS", "RS"},      {"F", "R "},        {"Size", "SZ"},         {"Records", "RC"}, {"Max", "MX"},
    {"Auto", "AU"},    {"Clip", "C+"},     {"NoClip", "C-"},       {"", ""},
};
const OptionEntry kBoeBoundaries[] = {{"Sector", "S "}, {"Track", "T "}, {"Cylinder", "C "}, {"", ""}};
const OptionEntry kEoeBoundaries[] = {
    {"Sector", "S "}, {"Track", "T "}, {"Cylinder", "C "}, {"Volume", "V "}, {"*", "* "}, {"", ""},
};

const char* const kDefaults[] = {
    "/BoeBoundary\tTrack\t/EoeBoundary\t*\t/MultiVolume\t/ExtraSpace\t0\t/Form\tE\t80\tAuto\tFB\tClip\t"
    "/NoQuery\t/NoLIMit\t/EOF\t/ISize\t80",
    "/Form\tE\t80\tAuto\tFB\t/NEW\t/NoREPlace\t/Code\tAnk\t/TabExpand\t8\t/HostSize\t80\t"
    "/HostNoTabCompress\t/HostNoEOF",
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

// "Form" items, each after a TAB, up to ';', '/' or the end.
int ReadFormItems(const char* text) {
  for (;;) {
    size_t at = ParseCursor;
    if (text[at] == '\t') ++at;
    char c = text[at];
    if (c == '\0' || c == ';' || c == '/') return 0;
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
    if (item == nullptr || !AtFieldEnd(text, ParseCursor)) {
      ParseCursor = at;
      return ReportOptionError(text);
    }
    if ((item[0] == 'S' && item[1] == 'Z') || (item[0] == 'R' && item[1] == 'C')) {
      // "Size" n, "Records" n: n is an expression, 1 when none follows.
      size_t keep = ParseCursor;
      if (text[ParseCursor] == '\t') ++ParseCursor;
      long n = ReadNumber(text, -2);
      if (n == -2) {
        ParseCursor = keep;
      } else if (n < 0 || !AfterNumber(text)) {
        return ReportOptionError(text);
      }
    }
  }
}

int PutTextOption(const char* text, const char* code) {
  ConversionJob& job = JobOf(Direction::WinToHost);
  int rc = CommonOption(job, text, code);
  if (rc <= 0) return rc;
  char a = code[0], b = code[1];
  if (a == 'C' && b == ' ') return ReadTextCode(job, text, &gOptions.code);
  if (a == 'T' && b == '+') {
    int width = ReadTabWidth(text);
    if (width < 0) return ReportOptionError(text);
    gOptions.tabExpand = width;
  } else if (a == 'T' && b == '-') {
    gOptions.tabExpand = 0;
  } else if (a == 'F' && b == ' ') {
    if (ReadFormItems(text) != 0) return -1;
  } else if (a == 'B' && b == 'B') {
    if (MatchKeyword(text, kBoeBoundaries) == nullptr) return ReportOptionError(text);
  } else if (a == 'E' && b == 'B') {
    if (MatchKeyword(text, kEoeBoundaries) == nullptr) return ReportOptionError(text);
  } else if (a == 'E' && b == 'S') {
    size_t at = ParseCursor;
    if (ReadNumber(text, -1) < 0) {
      ParseCursor = at;
      return ReportOptionError(text);
    }
  } else if (!((a == 'N' && b == 'W') || (a == 'O' && b == 'D') || (a == 'R' && (b == '+' || b == '-')))) {
    return ReportOptionError(text);
  }
  // NEW, OLD, REPlace, NoREPlace: the host file is always created anew.
  return EndOfOption(job, text);
}

// The byte map of a code keyword, Windows -> host (identity: copy).
const uint8_t* WinToHostTable(TextCode code) {
  switch (code) {
    case kTextAnk: return CodeValues.ankInWinToHost != nullptr ? CodeValues.ankInWinToHost : kIdentityAnk;
    case kTextEbcdicKana: return CodeValues.ankTables[kJis8ToEk];
    case kTextEbcdicSmall: return CodeValues.ankTables[kAsciiToEs];
    case kTextEbcdic: return CodeValues.winToHostAnk;
    default: return kIdentityAnk;
  }
}

// True when the code keyword translates through an EBCDIC table (records are
// then filled with EBCDIC blanks).
bool CodeHasTable(TextCode code) {
  switch (code) {
    case kTextAnk: return CodeValues.ankConversion;
    case kTextJis: return false;
    default: return true;
  }
}

int PutTextFile(ConversionJob& job) {
  const uint8_t hostCode = CodeValues.hostKanjiCode;
  const bool euc = hostCode == kKanjiEuc;
  const bool sjis = hostCode == kKanjiShiftJis;
  const bool pc = euc || sjis;
  const bool mixed = pc || gOptions.code == kTextKanjimix;
  const uint8_t* table = WinToHostTable(gOptions.code);
  if (table == nullptr) table = kIdentityAnk;
  const uint8_t pad = gOptions.code == kTextKanjimix ? CodeValues.methodAnkBlank
                      : CodeHasTable(gOptions.code)  ? 0x40
                                                     : 0x20;
  const size_t recordLength = static_cast<size_t>(job.recordLength);
  WinLineReader.tabWidth = gOptions.tabExpand;
  LogSite = KanjiLogSite{};

  for (;;) {
    if (job.limitOn && job.recordsDone >= static_cast<uint64_t>(job.limit)) break;
    int read = ReadWinLine();
    if (read == -2) break;
    if (read < 0) return -1;
    const size_t length = static_cast<size_t>(read);
    job.bytesConsumed += WinLineReader.lastConsumed;
    if (ConversionCancelled()) return -1;

    size_t size = euc ? std::min(2 * length + 1, kEucLineMax)
                  : sjis ? std::min(length + 2, kShiftJisLineMax)
                         : recordLength;
    // Room for the converted line and its line end.
    uint8_t* out = job.output.Reserve(size + 2);
    if (out == nullptr) return WriteFailureReport(job, job.output.Error());
    LogSite.record = static_cast<int64_t>(job.recordsDone);

    size_t n;
    if (mixed) {
      MixedFieldJob field;
      field.input = WinLineReader.line;
      field.inputLength = length;
      field.output = out;
      field.outputSize = size;
      field.putTextLine = true;
      ConvertWinMixed(field);
      n = field.outputLength;
    } else {
      n = std::min(length, size);
      const uint8_t* in = WinLineReader.line;
      for (size_t i = 0; i < n; ++i) out[i] = table[in[i]];
    }
    if (pc) n = TrimTrailingBlanks(out, n, euc ? kTrimEuc : kTrimShiftJis);
    n -= RemoveNulBytes(out, n);
    if (pc) {
      if (job.hostTab > 0) n = CompressTabs(out, n, job.hostTab);
      if (sjis) out[n++] = '\r';
      out[n++] = '\n';
    } else {
      if (n < recordLength) std::memset(out + n, pad, recordLength - n);
      n = recordLength;
    }
    job.output.Commit(n);
    // A record that cannot be written ends the file, reported (9027,
    // "ホストファイルの書き込みでエラーになりました．") so that a short host
    // file never passes for a converted one.
    ++job.recordsDone;
    ReportConversionProgress(job);
    if (job.output.Error() != 0) return WriteFailureReport(job, job.output.Error());
    if (ConversionCancelled()) return -1;
  }
  ReportConversionDone(job);
  return 0;
}

}  // namespace

int CmdPutText(const char* buffer) {
  if (!BeginConversion(Direction::WinToHost)) return -1;
  ConversionJob& job = JobOf(Direction::WinToHost);
  ResetConversionJob(job, Direction::WinToHost, 'T', PutTextFile);
  gOptions = PutTextOptions{};
  int rc = ParseConversionCommand(job, buffer, kDefaults, 2, PutTextOption, kPutTextOptions);
  if (rc == 0) rc = RunWinToHost(job);
  EndConversion(Direction::WinToHost);
  return rc;
}

}  // namespace zq
