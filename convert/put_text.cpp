// PutText: Windows text files into host files. Each Windows line becomes one
// fixed-length record (mainframe kinds), or one host line of a Shift-JIS or
// EUC host.
#include <algorithm>
#include <bit>
#include <cstring>

#include "codes/code_tables.h"
#include "codes/mixed_field.h"
#include "codes/unconverted_log.h"
#include "command/errors.h"
#include "command/handlers.h"
#include "command/options.h"
#include "command/run_state.h"
#include "convert/conversion_options.h"
#include "convert/driver.h"
#include "convert/line_services.h"

namespace zq {
namespace {

constexpr size_t kEucLineMax = 32767;
constexpr size_t kShiftJisLineMax = 32766;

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
    {"HostEOF", "O+"},        {"HostNoEOF", "O-"},       {"HostVariable", "VR"}, {"", ""},
};

const char* const kDefaults[] = {
    "/BoeBoundary\tTrack\t/EoeBoundary\t*\t/MultiVolume\t/ExtraSpace\t0\t/Form\tE\t80\tAuto\tFB\tClip\t"
    "/NoQuery\t/NoLIMit\t/EOF\t/ISize\t80",
    "/Form\tE\t80\tAuto\tFB\t/NEW\t/NoREPlace\t/Code\tAnk\t/TabExpand\t8\t/HostSize\t80\t"
    "/HostNoTabCompress\t/HostNoEOF",
};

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
  } else {
    rc = HostAllocationOption(job, text, code);
    return rc <= 0 ? rc : ReportOptionError(text);
  }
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
  ResetVariableWriter();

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
    // Room for the converted line and its line end; a variable-length record
    // is built aside, since it goes out behind its descriptor (or in a block).
    static uint8_t record[kRecordLengthMax + 2];
    uint8_t* out = job.variable.on ? record : job.output.Reserve(size + 2);
    if (out == nullptr) return WriteFailureReport(job, job.output.Error());
    LogSite.record = static_cast<int64_t>(job.recordsDone);

    size_t n;
    bool nul = true;  // the converted line may hold NUL bytes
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
      uint64_t zero = 0;  // not 0 once a NUL was written
      size_t i = 0;
      // Eight bytes at a time: one load of the line and one store of the
      // record per eight table look-ups (byte k of a word is byte k in memory).
      if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= n; i += 8) {
          uint64_t v;
          std::memcpy(&v, in + i, 8);
          uint64_t w = 0;
          for (int k = 0; k < 8; ++k) w |= static_cast<uint64_t>(table[(v >> (8 * k)) & 0xFF]) << (8 * k);
          std::memcpy(out + i, &w, 8);
          zero |= (w - 0x0101010101010101ULL) & ~w & 0x8080808080808080ULL;
        }
      }
      for (; i < n; ++i) {
        const uint8_t b = table[in[i]];
        out[i] = b;
        zero |= b == 0;
      }
      nul = zero != 0;
    }
    if (pc) n = TrimTrailingBlanks(out, n, euc ? kTrimEuc : kTrimShiftJis);
    if (nul) n -= RemoveNulBytes(out, n);
    if (job.variable.on) {
      // A record of the line's own length: no trailing blanks, no line end.
      if (pc && job.hostTab > 0) n = CompressTabs(out, n, job.hostTab);
      while (n > 0 && out[n - 1] == pad) --n;
      if (WriteVariableRecord(job, out, static_cast<uint32_t>(n)) != 0) return -1;
    } else if (pc) {
      if (job.hostTab > 0) n = CompressTabs(out, n, job.hostTab);
      if (sjis) out[n++] = '\r';
      out[n++] = '\n';
    } else {
      if (n < recordLength) std::memset(out + n, pad, recordLength - n);
      n = recordLength;
    }
    if (!job.variable.on) job.output.Commit(n);
    // A record that cannot be written ends the file, reported (9027,
    // "ホストファイルの書き込みでエラーになりました．") so that a short host
    // file never passes for a converted one.
    ++job.recordsDone;
    ReportConversionProgress(job);
    if (job.output.Error() != 0) return WriteFailureReport(job, job.output.Error());
    if (ConversionCancelled()) return -1;
  }
  if (FinishVariableFile(job) != 0) return -1;
  ReportConversionDone(job);
  return 0;
}

}  // namespace

const OptionEntry* PutTextOptionTable() { return kPutTextOptions; }

int CmdPutText(const char* buffer) {
  if (!BeginConversion(Direction::WinToHost)) return -1;
  ConversionJob& job = JobOf(Direction::WinToHost);
  ResetConversionJob(job, Direction::WinToHost, 'T', PutTextFile);
  gOptions = PutTextOptions{};
  int rc = ParseConversionCommand(job, buffer, kDefaults, 2, PutTextOption, kPutTextOptions);
  job.winUnits = InputUnits::kLines;
  if (rc == 0) rc = RunWinToHost(job);
  EndConversion(Direction::WinToHost);
  return rc;
}

}  // namespace zq
