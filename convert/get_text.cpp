// GetText: host files into Windows text files. Each fixed-length record (or
// each line of a Shift-JIS or EUC host) becomes one CR LF line without its
// trailing blanks, with optional TAB compression.
#include <algorithm>
#include <cstring>

#include "codes/code_tables.h"
#include "codes/mixed_field.h"
#include "codes/unconverted_log.h"
#include "command/errors.h"
#include "command/handlers.h"
#include "command/options.h"
#include "convert/conversion_options.h"
#include "convert/driver.h"
#include "convert/line_services.h"
#include "convert/record_translate.h"

namespace zq {
namespace {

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
    {"HostEOF", "O+"},       {"HostNoEOF", "O-"},       {"HostVariable", "VR"}, {"", ""},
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

// The line without its trailing blanks, Shift-JIS rules. A single-byte blank
// can never be the second byte of a double-byte character, so these are cut
// from the end at once; only a possible full-width blank (0x81 0x40) left at
// the end needs the walk from the start that tells lead bytes from trail bytes.
size_t TrimLine(const uint8_t* text, size_t n) {
  // Eight blanks at a time first: records often end in long runs of them.
  for (uint64_t w; n >= 8 && (std::memcpy(&w, text + n - 8, 8), w == 0x2020202020202020ULL);) n -= 8;
  while (n > 0 && IsSingleBlank(text[n - 1])) --n;
  if (n >= 2 && text[n - 1] == 0x40 && text[n - 2] == 0x81) return TrimTrailingBlanks(text, n, kTrimShiftJis);
  return n;
}

// Converts one record into a line at `out` (room for kRecordOutRoom bytes);
// returns the line's length with its CR LF.
size_t RecordToLine(const uint8_t* in, size_t length, const RecordTable* table, uint8_t* out) {
  size_t n;
  if (table == nullptr) {
    MixedFieldJob field;
    field.input = in;
    field.inputLength = length;
    field.output = out;
    field.outputSize = kLineRoom;
    field.textMode = true;
    ConvertHostMixed(field);
    n = TrimLine(out, field.outputLength);
    if (std::memchr(out, 0, n) != nullptr) n -= RemoveNulBytes(out, n);
  } else {
    n = TranslateRecord(*table, in, length, out);
  }
  if (gOptions.tabCompress > 0) n = CompressTabs(out, n, gOptions.tabCompress);
  out[n++] = '\r';
  out[n++] = '\n';
  return n;
}


// Host lines of a Shift-JIS or EUC host, one at a time.
int ConvertHostLines(ConversionJob& job) {
  for (;;) {
    if (job.limitOn && job.recordsDone >= static_cast<uint64_t>(job.limit)) break;
    int n = ReadHostLine();
    if (n == -2) break;
    if (n < 0) return -1;
    job.bytesConsumed += HostLineReader.lastConsumed;
    if (ConversionCancelled()) return -1;
    uint8_t* out = job.output.Reserve(kRecordOutRoom);
    if (out == nullptr) return WriteFailureReport(job, job.output.Error());
    LogSite.record = static_cast<int64_t>(job.recordsDone);
    job.output.Commit(RecordToLine(HostLineReader.line, static_cast<size_t>(n), nullptr, out));
    ++job.recordsDone;
    ReportConversionProgress(job);
    if (job.output.Error() != 0) return WriteFailureReport(job, job.output.Error());
    if (ConversionCancelled()) return -1;
  }
  return 0;
}

// Fixed-length records, taken straight from the reader's buffer as many at a
// time as it holds, so that a record costs no call into the reader.
int ConvertRecords(ConversionJob& job, const RecordTable* table) {
  // A short last record is converted with its missing bytes as 0; a mixed
  // field converts only the bytes read, so that the fill never becomes kanji
  // (nor an unconverted code 0 in the log) when the record ends in a run.
  static uint8_t padded[kRecordLengthMax];
  const size_t recordLength = static_cast<size_t>(job.recordLength);
  if (ConversionCancelled()) return -1;
  for (;;) {
    if (job.limitOn && job.recordsDone >= static_cast<uint64_t>(job.limit)) break;
    std::span<const uint8_t> chunk;
    if (int err = job.input.Peek(recordLength, chunk); err != 0) return ReportFailure(kHxWinRead, err, Msg::WinReadError);
    if (chunk.empty()) break;
    size_t count = chunk.size() / recordLength;
    const uint8_t* in = chunk.data();
    size_t inLength = recordLength;
    if (count == 0) {
      if (table == nullptr) inLength = chunk.size();
      std::memcpy(padded, chunk.data(), chunk.size());
      std::memset(padded + chunk.size(), 0, recordLength - chunk.size());
      in = padded;
      count = 1;
    }
    if (job.limitOn) count = std::min<uint64_t>(count, static_cast<uint64_t>(job.limit) - job.recordsDone);
    for (size_t r = 0; r < count;) {
      uint8_t* out = job.output.Reserve(kRecordOutRoom);
      if (out == nullptr) return WriteFailureReport(job, job.output.Error());
      // A single-byte line is never longer than its record plus CR LF, so as
      // many records go in one reservation as leave a whole line's room to
      // the last of them, up to the record that moves the percentage on (the
      // progress and the cancel check come after it, as they would record by
      // record). Mixed fields go one at a time.
      size_t batch = 1;
      if (table != nullptr) {
        const size_t lineMax = std::min(recordLength, kLineRoom) + 2;
        const size_t room = job.output.Room();
        if (room > kRecordOutRoom) batch = std::min(count - r, 1 + (room - kRecordOutRoom) / lineMax);
        const uint64_t toNext = job.nextProgressAt > job.bytesConsumed
                                    ? (job.nextProgressAt - job.bytesConsumed + recordLength - 1) / recordLength
                                    : 1;
        batch = static_cast<size_t>(std::min<uint64_t>(batch, toNext));
      }
      uint8_t* at = out;
      if (table != nullptr && gOptions.tabCompress == 0) {
        // Single-byte records without TAB compression: the whole batch in one call.
        at += TranslateRecordsToLines(*table, in, inLength, batch, at);
        in += batch * recordLength;
      } else {
        for (size_t j = 0; j < batch; ++j, in += recordLength) {
          LogSite.record = static_cast<int64_t>(job.recordsDone + j);
          at += RecordToLine(in, inLength, table, at);
        }
      }
      job.output.Commit(static_cast<size_t>(at - out));
      job.bytesConsumed += std::min(batch * recordLength, chunk.size() - r * recordLength);
      job.recordsDone += batch;
      r += batch;
      ReportConversionProgress(job);
      if (ConversionCancelled()) return -1;
    }
    job.input.Consume(std::min(count * recordLength, chunk.size()));
    if (job.output.Error() != 0) return WriteFailureReport(job, job.output.Error());
  }
  return 0;
}

// Records behind descriptor words, one at a time.
int ConvertVariableRecords(ConversionJob& job, const RecordTable* table) {
  VariableReader state;
  if (ConversionCancelled()) return -1;
  for (;;) {
    if (job.limitOn && job.recordsDone >= static_cast<uint64_t>(job.limit)) break;
    std::span<const uint8_t> record;
    const long got = ReadVariableRecord(job, state, record);
    if (got < 0) return -1;
    if (got == 0) break;
    uint8_t* out = job.output.Reserve(kRecordOutRoom);
    if (out == nullptr) return WriteFailureReport(job, job.output.Error());
    LogSite.record = static_cast<int64_t>(job.recordsDone);
    job.output.Commit(RecordToLine(record.data(), record.size(), table, out));
    job.bytesConsumed += static_cast<uint64_t>(got);
    ++job.recordsDone;
    ReportConversionProgress(job);
    if (job.output.Error() != 0) return WriteFailureReport(job, job.output.Error());
    if (ConversionCancelled()) return -1;
  }
  return 0;
}

int GetTextFile(ConversionJob& job) {
  static RecordTable table;
  const bool pc = PcStyleHost();
  const bool mixed = pc || gOptions.code == kTextKanjimix;
  if (!mixed) {
    const uint8_t* map = HostToWinTable(gOptions.code);
    PrepareRecordTable(table, map != nullptr ? map : kIdentityAnk);
  }
  LogSite = KanjiLogSite{};
  int rc = job.variable.on ? ConvertVariableRecords(job, mixed ? nullptr : &table)
           : pc             ? ConvertHostLines(job)
                            : ConvertRecords(job, mixed ? nullptr : &table);
  if (rc != 0) return rc;
  ReportConversionDone(job);
  return 0;
}

}  // namespace

const OptionEntry* GetTextOptionTable() { return kGetTextOptions; }

int CmdGetText(const char* buffer) {
  if (!BeginConversion(Direction::HostToWin)) return -1;
  ConversionJob& job = JobOf(Direction::HostToWin);
  ResetConversionJob(job, Direction::HostToWin, 'T', GetTextFile);
  job.hostLineUnits = InputUnits::kLines;  // a PC-style host's lines (ConvertHostLines)
  gOptions = GetTextOptions{};
  int rc = ParseConversionCommand(job, buffer, kDefaults, 2, GetTextOption, kGetTextOptions);
  if (rc == 0) rc = RunHostToWin(job);
  EndConversion(Direction::HostToWin);
  return rc;
}

}  // namespace zq
