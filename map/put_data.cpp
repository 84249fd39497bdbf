// PutData and PutRand: Windows data (line) or random (fixed-length) files into
// host files, record by record through the compiled map.
#include <algorithm>
#include <cstring>

#include "codes/code_tables.h"
#include "codes/unconverted_log.h"
#include "command/errors.h"
#include "command/handlers.h"
#include "command/options.h"
#include "command/run_state.h"
#include "map/data_commands.h"
#include "map/map_program.h"
#include "map/map_trace.h"

namespace zq {
namespace {

struct PutOptions {
  bool delimited = false;          // /Delimited: the Windows lines are delimited (PutData)
  DelimiterChoice windows;         // their delimiter
  bool hostFileData = false;       // /HostFile Data
  bool hostDelimited = false;      // /HostDelimited: host lines written as delimited fields
  DelimiterChoice host;            // the host delimiter and Compress
  bool squeeze = false;            // /SQueeze
  int tabExpand = 0;               // /TabExpand width; 0 = off
  SizeExpression size;             // /Size (PutRand)
  const char* mapText = nullptr;   // where the last /MAP text begins
};
PutOptions gPut;

const OptionEntry kPutDataOptions[] = {
    {"Delimited", "D+"},     {"NonDelimited", "D-"},  {"MAP", "M "},           {"Form", "F "},
    {"NEW", "NW"},           {"OLD", "OD"},           {"REPlace", "R+"},       {"NoREPlace", "R-"},
    {"BoeBoundary", "BB"},   {"EoeBoundary", "EB"},   {"ExtraSpace", "ES"},    {"MultiVolume", "MV"},
    {"SingleVolume", "SV"},  {"LIMit", "L+"},         {"NoLIMit", "L-"},       {"Query", "Q+"},
    {"NoQuery", "Q-"},       {"EOF", "E+"},           {"NoEOF", "E-"},         {"TabExpand", "T+"},
    {"NoTabExpand", "T-"},   {"ISize", "IS"},         {"HostFile", "IF"},      {"HostDelimited", "I+"},
    {"HostNonDelimited", "I-"}, {"SQueeze", "S+"},    {"NoSQueeze", "S-"},     {"HostEOF", "O+"},
    {"HostNoEOF", "O-"},     {"HostSize", "IS"},      {"", ""},
};
const OptionEntry kPutRandOptions[] = {
    {"MultiVolume", "MV"},   {"SingleVolume", "SV"},  {"Size", "S "},          {"MAP", "M "},
    {"Form", "F "},          {"NEW", "NW"},           {"OLD", "OD"},           {"REPlace", "R+"},
    {"NoREPlace", "R-"},     {"BoeBoundary", "BB"},   {"EoeBoundary", "EB"},   {"ExtraSpace", "ES"},
    {"LIMit", "L+"},         {"NoLIMit", "L-"},       {"Query", "Q+"},         {"NoQuery", "Q-"},
    {"EOF", "E+"},           {"NoEOF", "E-"},         {"TabExpand", "T+"},     {"NoTabExpand", "T-"},
    {"ISize", "IS"},         {"HostFile", "IF"},      {"HostDelimited", "I+"}, {"HostNonDelimited", "I-"},
    {"HostEOF", "O+"},       {"HostNoEOF", "O-"},     {"HostSize", "IS"},      {"", ""},
};

const char* const kPutDataDefaults[] = {
    "/BoeBoundary\tTrack\t/EoeBoundary\t*\t/MultiVolume\t/ExtraSpace\t0\t/Form\tE\t128\tAuto\tFB\tClip\t/EOF\t"
    "/NoTabExpand\t/NoSQueeze\t/Delimited\tBy\tCOMma\t/NoQuery\t/NoLIMit\t/ISize\t128",
    "/Form\tE\t128\tAuto\tFB\t/NEW\t/NoREPlace\t/NonDelimited\t/MAP\tAnk\t/HostSize\t256\t/HostFile\tData\t"
    "/HostNonDelimited\t/HostNoEOF",
};
const char* const kPutRandDefaults[] = {
    "/MultiVolume\t/NoLIMit\t/NoEOF\t/NoQuery",
    "/HostSize\t256\t/HostFile\tRandom\t/HostNonDelimited\t/HostNoEOF\t/MAP\tAnk",
};

int PutOption(const char* text, const char* code) {
  ConversionJob& job = JobOf(Direction::WinToHost);
  int rc = CommonOption(job, text, code);
  if (rc <= 0) return rc;
  const char a = code[0], b = code[1];
  if (a == 'M') {
    gPut.mapText = text + ParseCursor;
    if (CompileMapOption(text, WinToHost) != 0) return -1;
    return EndOfOption(job, text);
  }
  if (a == 'D' && b == '+') {
    gPut.delimited = true;
    return ReadDelimiterWords(job, text, false, &gPut.windows);
  }
  if (a == 'I' && b == '+') {
    gPut.hostDelimited = true;
    return ReadDelimiterWords(job, text, true, &gPut.host);
  }
  if (a == 'I' && b == 'F') return ReadHostFileKind(job, text, &gPut.hostFileData);
  if (a == 'S' && b == ' ') return ReadSizeExpression(job, text, &gPut.size);
  if (a == 'D' && b == '-') {
    gPut.delimited = false;
  } else if (a == 'I' && b == '-') {
    gPut.hostDelimited = false;
  } else if (a == 'S' && (b == '+' || b == '-')) {
    gPut.squeeze = b == '+';
  } else if (a == 'T' && b == '+') {
    int width = ReadTabWidth(text);
    if (width < 0) return ReportOptionError(text);
    gPut.tabExpand = width;
  } else if (a == 'T' && b == '-') {
    gPut.tabExpand = 0;
  } else {
    int allocation = HostAllocationOption(job, text, code);
    return allocation <= 0 ? allocation : ReportOptionError(text);
  }
  return EndOfOption(job, text);
}

// A delimited Windows input needs a map whose items are separated by ",":
// a "," somewhere in the map text, up to the first ';', '/' or the end.
bool MapTextHasComma(const char* map) {
  if (map == nullptr) return false;
  for (const char* p = map; *p != '\0' && *p != ';' && *p != '/'; ++p)
    if (*p == ',') return true;
  return false;
}

// Puts the next `size` bytes of the Windows file into MapInput; a short last
// record keeps the length, its missing bytes 0x00. With /EOF a 0x1A ends the
// data (*atEnd is then set). Returns the bytes read (0 at the end) or -1
// after a reported read error.
long ReadRandomRecord(ConversionJob& job, uint32_t size, bool* atEnd) {
  std::span<const uint8_t> record;
  if (int err = job.input.ReadRecord(size, record); err != 0) {
    SetHxError(kHxWinRead, err);
    ReportError(Msg::WinReadError, nullptr);
    return -1;
  }
  size_t n = record.size();
  if (job.eof && n > 0) {
    const void* mark = std::memchr(record.data(), kEofMark, n);
    if (mark != nullptr) {
      n = static_cast<size_t>(static_cast<const uint8_t*>(mark) - record.data());
      *atEnd = true;
    }
  }
  if (n == 0) return 0;
  InputRecord& in = MapInput;
  std::memcpy(in.bytes, record.data(), n);
  if (n < size) std::memset(in.bytes + n, 0, size - n);
  in.size = size;
  in.begin = 0;
  in.length = size;
  in.position = 0;
  in.fieldCount = 0;
  in.field = 0;
  return static_cast<long>(record.size());
}

int PutDataFile(ConversionJob& job) {
  const bool random = job.kind == 'R';
  const bool euc = CodeValues.hostKanjiCode == kKanjiEuc;
  const bool hostLines = PcStyleHost() && gPut.hostFileData;
  const bool delimitedIn = !random && gPut.delimited;
  const bool hostDelimited = hostLines && gPut.hostDelimited;
  const bool compress = hostDelimited && gPut.host.compress;
  const uint32_t recordLength = static_cast<uint32_t>(job.recordLength);
  const uint32_t capacity = hostLines ? kDataLineRoom : recordLength;
  const uint8_t fill = random ? 0x00 : CodeValues.hostAnkBlank;
  // A Windows record of 0 bytes would never move through the file: /Size 0
  // counts as out of range, like a size above 32768.
  uint32_t winSize = random ? EvaluateSize(gPut.size, job.recordLength) : 0;
  if (random && winSize == 0) winSize = kMapRecordSize;
  const uint8_t commaOp = CommaOpcode(WinToHost);
  WinLineReader.tabWidth = random || delimitedIn ? 0 : gPut.tabExpand;

  MapRun.settings = MapConversionSettings{};
  MapRun.settings.randomFile = random;
  MapRun.settings.delimitedOutput = hostDelimited;
  MapRun.settings.compress = compress;
  MapRun.settings.hostFileData = gPut.hostFileData;
  MapRun.settings.hostDelimited = hostDelimited;
  MapRun.sysRecNum = 0;
  BeginOutputRecords(capacity, fill);
  LogSite = KanjiLogSite{};

  bool lastRecord = false;
  while (!lastRecord) {
    if (job.limitOn && job.recordsDone >= static_cast<uint64_t>(job.limit)) break;
    long got;
    if (random) {
      got = ReadRandomRecord(job, winSize, &lastRecord);
    } else if (delimitedIn) {
      got = ReadDelimitedLine(WinLineReader, gPut.windows.delimiter, MapInput);
    } else {
      int n = ReadWinLine();
      if (n == -1) return -1;
      got = 0;
      if (n >= 0) {
        LoadInputRecord(WinLineReader.line, static_cast<uint32_t>(n));
        got = std::max<long>(static_cast<long>(WinLineReader.lastConsumed), 1);
      }
    }
    if (got < 0) return -1;
    if (got == 0) break;
    job.bytesConsumed += random ? static_cast<uint64_t>(got) : WinLineReader.lastConsumed;
    if (ConversionCancelled()) return -1;
    const bool inputEmpty = MapInput.size == 0;

    LogSite.record = static_cast<int64_t>(job.recordsDone);
    RunMapRecord(WinToHost);
    ++job.recordsDone;
    ++MapRun.sysRecNum;

    OutputRecord& out = MapOutput;
    uint32_t length = capacity;
    uint32_t total = capacity;
    if (hostLines) {
      length = std::min(out.used, capacity);
      if (hostDelimited && MapRun.lastItemOpcode == commaOp && length > 0 && out.bytes[length - 1] == kSeparatorMark)
        --length;
      if (compress) length = static_cast<uint32_t>(TrimDataBlanks(out.bytes, length, euc));
      total = length + (euc ? 1 : 2);
    }
    ReportConversionProgress(job);

    const bool dropped = MapRun.pending == kPendingQuit && !(MapRun.quitMode & kQuitRecDone);
    if (!dropped && !(!random && gPut.squeeze && inputEmpty)) {
      uint8_t* dst = job.output.Reserve(total);
      if (dst == nullptr) return WriteFailureReport(job, job.output.Error());
      size_t n = hostDelimited ? FinishDelimited(out.bytes, length, dst, gPut.host.delimiter, compress, euc)
                               : (std::memcpy(dst, out.bytes, length), static_cast<size_t>(length));
      if (hostLines) {
        if (!euc) dst[n++] = '\r';
        dst[n++] = '\n';
      }
      job.output.Commit(n);
      if (job.output.Error() != 0) return WriteFailureReport(job, job.output.Error());
    }
    ClearOutputRecord(fill);
    if (MapRun.pending == kPendingQuit && (MapRun.quitMode & kQuitEof)) break;
  }
  // A long Loop stops its record when the user cancels; that is a cancel of
  // the file, not its end.
  if (ConversionCancelled()) return -1;
  ReportConversionDone(job);
  return 0;
}

void StartTrace(const std::string& titleLine) { BeginMapTraceFile(titleLine); }

int RunPutCommand(const char* buffer, char kind) {
  if (!BeginConversion(Direction::WinToHost)) return -1;
  ConversionJob& job = JobOf(Direction::WinToHost);
  ResetConversionJob(job, Direction::WinToHost, kind, PutDataFile);
  job.startTrace = StartTrace;
  gPut = PutOptions{};
  const bool data = kind == 'D';
  int rc = ParseConversionCommand(job, buffer, data ? kPutDataDefaults : kPutRandDefaults, 2, PutOption,
                                  data ? kPutDataOptions : kPutRandOptions);
  if (!data) gPut.delimited = false;
  // Checked before any file is touched: a delimited input with a map that
  // cannot step from field to field would put every line into one field.
  if (rc == 0 && gPut.delimited && !MapTextHasComma(gPut.mapText)) {
    SetHxError(kHxBadContent, 0);
    ReportError(Msg::MapCommaRequired, gPut.mapText);
    rc = -1;
  }
  if (rc == 0) rc = RunWinToHost(job);
  EndMapTraceFile();
  EndConversion(Direction::WinToHost);
  return rc;
}

}  // namespace

int CmdPutData(const char* buffer) { return RunPutCommand(buffer, 'D'); }
int CmdPutRand(const char* buffer) { return RunPutCommand(buffer, 'R'); }

}  // namespace zq
