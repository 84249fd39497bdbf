// PutData and PutRand: Windows data (line) or random (fixed-length) files into
// host files, record by record through the compiled map.
#include <algorithm>

#include "codes/code_tables.h"
#include "command/errors.h"
#include "command/handlers.h"
#include "command/options.h"
#include "command/run_state.h"
#include "convert/conversion_options.h"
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
    {"HostNoEOF", "O-"},     {"HostSize", "IS"},      {"HostVariable", "VR"}, {"", ""},
};
const OptionEntry kPutRandOptions[] = {
    {"MultiVolume", "MV"},   {"SingleVolume", "SV"},  {"Size", "S "},          {"MAP", "M "},
    {"Form", "F "},          {"NEW", "NW"},           {"OLD", "OD"},           {"REPlace", "R+"},
    {"NoREPlace", "R-"},     {"BoeBoundary", "BB"},   {"EoeBoundary", "EB"},   {"ExtraSpace", "ES"},
    {"LIMit", "L+"},         {"NoLIMit", "L-"},       {"Query", "Q+"},         {"NoQuery", "Q-"},
    {"EOF", "E+"},           {"NoEOF", "E-"},         {"TabExpand", "T+"},     {"NoTabExpand", "T-"},
    {"ISize", "IS"},         {"HostFile", "IF"},      {"HostDelimited", "I+"}, {"HostNonDelimited", "I-"},
    {"HostEOF", "O+"},       {"HostNoEOF", "O-"},     {"HostSize", "IS"},      {"HostVariable", "VR"}, {"", ""},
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

// The Windows record length of PutRand. A Windows record of 0 bytes would
// never move through the file: /Size 0 counts as out of range, like a size
// above 32768.
uint32_t WinRecordSize(const ConversionJob& job) {
  const uint32_t size = EvaluateSize(gPut.size, job.recordLength);
  return size == 0 ? kMapRecordSize : size;
}

int PutDataFile(ConversionJob& job) {
  DataTraceScope traceScope;
  const bool random = job.kind == 'R';
  const bool hostLines = PcStyleHost() && gPut.hostFileData && !job.variable.on;
  const bool delimitedIn = !random && gPut.delimited;
  DataRecordFormat format;
  format.direction = WinToHost;
  format.variable = job.variable.on;
  // A variable-length record ends where the map stopped writing.
  format.fixed = !hostLines && !format.variable;
  format.capacity = hostLines ? kDataLineRoom : static_cast<uint32_t>(job.recordLength);
  format.fill = random ? 0x00 : CodeValues.hostAnkBlank;
  format.delimited = hostLines && gPut.hostDelimited;
  format.delimiter = gPut.host.delimiter;
  format.compress = format.delimited && gPut.host.compress;
  format.euc = CodeValues.hostKanjiCode == kKanjiEuc;
  format.lineEnd = !hostLines ? 0 : format.euc ? 1 : 2;
  const uint32_t winSize = random ? WinRecordSize(job) : 0;
  WinLineReader.tabWidth = random || delimitedIn ? 0 : gPut.tabExpand;

  MapConversionSettings settings;
  settings.randomFile = random;
  settings.delimitedOutput = format.delimited;
  settings.compress = format.compress;
  settings.hostFileData = gPut.hostFileData && !job.variable.on;
  settings.hostDelimited = format.delimited;
  BeginDataFile(settings, format);
  // A part of the file numbers its records from its first one.
  MapRun.sysRecNum = static_cast<long>(job.recordsDone);
  ResetVariableWriter();
  // The map's items decoded once for the file: a map of items alone then
  // runs without stepping through the byte-code per record.
  PreparedMap prepared;
  PrepareMap(MapRun, ConversionMap(WinToHost), &prepared);

  bool lastRecord = false;
  while (!lastRecord) {
    if (job.limitOn && job.recordsDone >= static_cast<uint64_t>(job.limit)) break;
    long got;
    if (random) {
      got = ReadFixedRecord(job, winSize, job.eof, &lastRecord);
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

    ConvertDataRecord(job, prepared);
    const uint32_t length = OutputRecordLength(format);
    ReportConversionProgress(job);
    int end = FinishDataRecord(job, format, length, !random && gPut.squeeze && inputEmpty);
    if (end < 0) return -1;
    if (end > 0) break;
  }
  if (FinishVariableFile(job) != 0) return -1;
  return EndDataFile(job);
}

int RunPutCommand(const char* buffer, char kind) {
  if (!BeginConversion(Direction::WinToHost)) return -1;
  ConversionJob& job = JobOf(Direction::WinToHost);
  ResetConversionJob(job, Direction::WinToHost, kind, PutDataFile);
  job.startTrace = StartPutTrace;
  gPut = PutOptions{};
  const bool data = kind == 'D';
  int rc = ParseConversionCommand(job, buffer, data ? kPutDataDefaults : kPutRandDefaults, 2, PutOption,
                                  data ? kPutDataOptions : kPutRandOptions);
  if (!data) gPut.delimited = false;
  // How the input splits into parts; the trace follows the records of one run
  // in order.
  job.keepWhole = MapTraceIsOn();
  job.winUnits = !data ? InputUnits::kFixed : gPut.delimited ? InputUnits::kDelimitedLines : InputUnits::kLines;
  job.winRecordSize = data ? 0 : WinRecordSize(job);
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

const OptionEntry* PutDataOptionTable(bool random) { return random ? kPutRandOptions : kPutDataOptions; }

int CmdPutData(const char* buffer) { return RunPutCommand(buffer, 'D'); }
int CmdPutRand(const char* buffer) { return RunPutCommand(buffer, 'R'); }

}  // namespace zq
