// GetData, GetRand, PutData and PutRand over a fuzzed file: the code table
// file and kanji method, a few options with their numbers, a map (one of a
// table of maps over every item family, or map text from the input) and the
// file's bytes come from the input. This reaches what the map target cannot:
// the record loops of the data commands, the delimited line reader (quotes,
// "@@" field jumps, EOF marks) and the delimited writer. Whatever happens, the
// input file is never changed, and a failed command has said why.
#define ZQ_FUZZ_NO_SLEEP
#include "fuzz/fuzz_support.h"

#include <cstdlib>
#include <string>

#include "fuzz/fuzz_conversions.h"

using namespace zq;

namespace {

using fuzz::PickOptions;
using fuzz::TableFile;

const TableFile kTables[] = {
    {"host.cct", {"IBM", "JIS8080A", "JIPS-J", "UNISYS", "TOSHIBA", "JIS"}},
    {"unix.cct", {"EUC", "SJIS"}},
};

// Options of each direction; "#" takes a number from the input. Options a
// command does not know are refused, which is a path worth taking too.
const char* const kGetOptions[] = {
    "/HostSize\t#", "/Delimited", "/Delimited\tBy\tTAB", "/Delimited\tSPace\tNoCompress",
    "/NonDelimited", "/HostFile\tData", "/HostFile\tRandom", "/HostDelimited",
    "/HostDelimited\tBy\tTAB\tCompress", "/HostTabExpand\t#", "/HostSQueeze", "/HostEOF",
    "/HostNoEOF", "/EOF", "/LIMit\t#", "/Size\t#"};
const char* const kPutOptions[] = {
    "/HostSize\t#", "/Delimited", "/Delimited\tBy\tTAB", "/NonDelimited", "/HostFile\tData",
    "/HostFile\tRandom", "/HostDelimited", "/HostDelimited\tCompress", "/TabExpand\t#",
    "/SQueeze", "/EOF", "/NoEOF", "/HostEOF", "/LIMit\t#", "/Size\t#", "/Form\tE\t#\tAuto\tFB",
    "/REPlace", "/ExtraSpace\t#"};

// Maps of each direction: character, zoned, packed, binary, date and kanji
// items, field jumps and a Didoz procedure.
const char* const kGetMaps[] = {
    "Ank\t5\t,\tZone\ts5.2\t,\tPack\ts7\t,\tBinDisp\ti4s",
    "KanjiMix\t20\t,\tKanji\t10\t,\tJis\t5",
    "Date\tyyyymmdd:yyyy-mm-dd\t,\tBinary\t4\t,\tNumeric\t6",
    "Ebcdic\t3\t,\tEbcdicKana\t3\t,\tZoneZone\ts3:s4\t,\tPackBin\ts5:i4s",
    "@@\t$-1\tAnk\t,\tAnk\t,\t@@\t0\tKanjiMix",
    "{Didoz\t98}{Main:Proc}{Select\tInt}BY\t~SysRecNum{Case\t1}Binary\t4{Quit}",
    // Number and date fields alone: GetData over fixed records by columns.
    "Zone\ts5.2\t,\tPack\ts7\t,\tBinDisp\ti4s\t,\tDate\tyymmdd:yyyy-mm-dd\t,\tZone\t3",
};
const char* const kPutMaps[] = {
    "Ank\t:5\t,\tZone\t*:s5.2\t,\tPack\t*:s7\t,\tDispBin\t*:i4s",
    "KanjiMix\t:20\t,\tKanji\t:10\t,\tJis\t:5",
    "Date\tyyyy-mm-dd:yyyymmdd\t,\tBinary\t4\t,\tNumeric\t6",
    "Ebcdic\t:3\t,\tZoneZone\ts3:s4\t,\tBinPack\ti4s:s5",
    "@@\t$-1\tAnk\t,\tAnk\t,\t@@\t0\tKanjiMix",
    "{Didoz\t98}{Main:Proc}{Select\tInt}BY\t~SysRecNum{Case\t1}Binary\t4{Quit}",
    "Zone\t*:s5.2\t,\tPack\t*:s7\t,\tDispBin\t*:i4s\t,\tDate\tyyyy-mm-dd:yymmdd\t,\tZone\t*:3",
};
constexpr size_t kMapCount = sizeof kGetMaps / sizeof kGetMaps[0];
static_assert(kMapCount == sizeof kPutMaps / sizeof kPutMaps[0]);

// The map: one of the table, or (the last choice) text from the input, whose
// TABs separate its fields as they would on a command line. Such text can
// also end the command (";") and start any other, which may write wherever
// it names: it is used only inside the read-only mount namespace.
std::string PickMap(FuzzedDataProvider& in, const char* const (&table)[kMapCount]) {
  const size_t choice = in.ConsumeIntegralInRange<size_t>(0, kMapCount);
  if (choice < kMapCount) return table[choice];
  if (!fuzz::gSandbox.lockedDown) return table[0];
  std::string text = in.ConsumeRandomLengthString(256);
  return text.find('\0') == std::string::npos ? text : text.substr(0, text.find('\0'));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, /*namesFiles=*/true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const TableFile& table = kTables[in.ConsumeIntegralInRange<size_t>(0, 1)];
  const char* method = table.methods[in.ConsumeIntegralInRange<size_t>(0, table.methods.size() - 1)];
  const bool random = in.ConsumeBool();
  const std::string getLine = std::string(random ? "GetRand" : "GetData") + "\t@:IN\t@:OUT" +
                              PickOptions(in, kGetOptions) + "\t/MAP\t" + PickMap(in, kGetMaps);
  const std::string putLine = std::string(random ? "PutRand" : "PutData") + "\t@:IN\t@:OUT" +
                              PickOptions(in, kPutOptions) + "\t/MAP\t" + PickMap(in, kPutMaps);
  const std::string content = in.ConsumeRemainingBytesAsString();

  fuzz::BeginInput();
  const std::string input = fuzz::gSandbox.work + "/IN";
  fuzz::WriteWhole(input, content);
  Process.currentCodeTableName = table.name;
  for (const std::string& command : {getLine, putLine}) {
    const std::string line = "Kanji\t" + std::string(method) + ";" + command;
    const int code = fuzz::RunAsProgramWords(line);
    // Map text from the input may hold "++NAME", a parameter file that does
    // not exist: the list is then not built, with its message (9034).
    if (code != kExecRan && !(code == kExecBuildFailed && fuzz::FailureReported())) std::abort();
    if (CurrentRun.runResult < 0 && !fuzz::FailureReported()) std::abort();
    if (fuzz::ReadWhole(input) != content) std::abort();
  }
  fuzz::EndInput();
  return 0;
}
