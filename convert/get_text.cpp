// GetText: host files into Windows text files. Each fixed-length record (or
// each line of a Shift-JIS or EUC host) becomes one CR LF line without its
// trailing blanks, with optional TAB compression.
#include <cstring>

#include "codes/code_tables.h"
#include "codes/mixed_field.h"
#include "codes/unconverted_log.h"
#include "command/errors.h"
#include "command/handlers.h"
#include "command/options.h"
#include "convert/driver.h"
#include "convert/line_services.h"

namespace zq {
namespace {

constexpr size_t kLineRoom = 32766;  // converted bytes of one line, before CR LF

struct GetTextOptions {
  TextCode code = kTextAnk;
  int tabCompress = 0;  // width; 0 = off
};
GetTextOptions gOptions;

const OptionEntry kGetTextOptions[] = {
    {"Code", "C "},          {"TabCompress", "T+"},     {"NoTabCompress", "T-"}, {"Query", "Q+"},
    {"NoQuery", "Q-"},       {"MultiVolume", "MV"},     {"SingleVolume", "SV"},  {"LIMit", "L+"},
    {"NoLIMit", "L-"},       {"EOF", "E+"},             {"NoEOF", "E-"},         {"ISize", "IS"},
    {"HostSize", "IS"},      {"HostTabExpand", "X+"},   {"HostNoTabExpand", "X-"},
    {"HostEOF", "O+"},       {"HostNoEOF", "O-"},       {"", ""},
};

const char* const kDefaults[] = {
    "/MultiVolume\t/NoLIMit\t/NoEOF\t/NoQuery",
    "/Code\tAnk\t/NoTabCompress\t/HostSize\t80\t/HostTabExpand\t8\t/HostEOF",
};

int GetTextOption(const char* text, const char* code) {
  ConversionJob& job = JobOf(Direction::HostToWin);
  int rc = CommonOption(job, text, code);
  if (rc <= 0) return rc;
  if (code[0] == 'C') return ReadTextCode(job, text, &gOptions.code);
  if (code[0] == 'T' && code[1] == '+') {
    int width = ReadTabWidth(text);
    if (width < 0) return ReportOptionError(text);
    gOptions.tabCompress = width;
  } else if (code[0] == 'T' && code[1] == '-') {
    gOptions.tabCompress = 0;
  } else {
    return ReportOptionError(text);
  }
  return EndOfOption(job, text);
}

// The byte map of a code keyword, host -> Windows (identity: copy).
const uint8_t* HostToWinTable(TextCode code) {
  switch (code) {
    case kTextAnk: return CodeValues.ankInHostToWin != nullptr ? CodeValues.ankInHostToWin : kIdentityAnk;
    case kTextEbcdicKana: return CodeValues.ankTables[kEkToJis8];
    case kTextEbcdicSmall: return CodeValues.ankTables[kEsToAscii];
    case kTextEbcdic: return CodeValues.hostToWinAnk;
    default: return kIdentityAnk;
  }
}

bool IsSingleBlank(uint8_t b) { return b == ' ' || b == '\t' || b == 0 || b == '\r' || b == '\n'; }

// The line without its trailing blanks, Shift-JIS rules. A single-byte blank
// can never be the second byte of a double-byte character, so these are cut
// from the end at once; only a possible full-width blank (0x81 0x40) left at
// the end needs the walk from the start that tells lead bytes from trail bytes.
size_t TrimLine(const uint8_t* text, size_t n) {
  while (n > 0 && IsSingleBlank(text[n - 1])) --n;
  if (n >= 2 && text[n - 1] == 0x40 && text[n - 2] == 0x81) return TrimTrailingBlanks(text, n, kTrimShiftJis);
  return n;
}

// Converts one record into a line at `out` (room for kLineRoom + 2 bytes);
// returns the line's length with its CR LF.
size_t RecordToLine(const uint8_t* in, size_t length, bool mixed, const uint8_t* table, uint8_t* out) {
  size_t n;
  if (mixed) {
    MixedFieldJob field;
    field.input = in;
    field.inputLength = length;
    field.output = out;
    field.outputSize = kLineRoom;
    field.textMode = true;
    ConvertHostMixed(field);
    n = field.outputLength;
  } else {
    n = length < kLineRoom ? length : kLineRoom;
    for (size_t i = 0; i < n; ++i) out[i] = table[in[i]];
  }
  n = TrimLine(out, n);
  if (std::memchr(out, 0, n) != nullptr) n -= RemoveNulBytes(out, n);
  if (gOptions.tabCompress > 0) n = CompressTabs(out, n, gOptions.tabCompress);
  out[n++] = '\r';
  out[n++] = '\n';
  return n;
}

int GetTextFile(ConversionJob& job) {
  // A short last record is converted with its missing bytes as 0.
  static uint8_t padded[kRecordLengthMax];
  const bool pc = PcStyleHost();
  const bool mixed = pc || gOptions.code == kTextKanjimix;
  const uint8_t* table = HostToWinTable(gOptions.code);
  if (table == nullptr) table = kIdentityAnk;
  const size_t recordLength = static_cast<size_t>(job.recordLength);
  LogSite = KanjiLogSite{};

  for (;;) {
    if (job.limitOn && job.recordsDone >= static_cast<uint64_t>(job.limit)) break;
    const uint8_t* in;
    size_t length;
    if (pc) {
      int n = ReadHostLine();
      if (n == -2) break;
      if (n < 0) return -1;
      in = HostLineReader.line;
      length = static_cast<size_t>(n);
      job.bytesConsumed += HostLineReader.lastConsumed;
    } else {
      std::span<const uint8_t> record;
      if (int err = job.input.ReadRecord(recordLength, record); err != 0) {
        SetHxError(kHxWinRead, err);
        ReportError(Msg::WinReadError, nullptr);
        return -1;
      }
      if (record.empty()) break;
      job.bytesConsumed += record.size();
      in = record.data();
      if (record.size() < recordLength) {
        std::memcpy(padded, record.data(), record.size());
        std::memset(padded + record.size(), 0, recordLength - record.size());
        in = padded;
      }
      length = recordLength;
    }
    if (ConversionCancelled()) return -1;

    uint8_t* out = job.output.Reserve(kLineRoom + 2);
    if (out == nullptr) return WriteFailureReport(job, job.output.Error());
    LogSite.record = static_cast<int64_t>(job.recordsDone);
    job.output.Commit(RecordToLine(in, length, mixed, table, out));
    ++job.recordsDone;
    ReportConversionProgress(job);
    if (job.output.Error() != 0) return WriteFailureReport(job, job.output.Error());
    if (ConversionCancelled()) return -1;
  }
  ReportConversionDone(job);
  return 0;
}

}  // namespace

int CmdGetText(const char* buffer) {
  if (!BeginConversion(Direction::HostToWin)) return -1;
  ConversionJob& job = JobOf(Direction::HostToWin);
  ResetConversionJob(job, Direction::HostToWin, 'T', GetTextFile);
  gOptions = GetTextOptions{};
  int rc = ParseConversionCommand(job, buffer, kDefaults, 2, GetTextOption, kGetTextOptions);
  if (rc == 0) rc = RunHostToWin(job);
  EndConversion(Direction::HostToWin);
  return rc;
}

}  // namespace zq
