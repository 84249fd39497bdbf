// GetText and PutText over a fuzzed file: the code table file and kanji
// method, a few options with their numbers, and the file's bytes come from
// the input; the file is converted both ways (host -> Windows lines, Windows
// lines -> host records or lines). Whatever happens, the input file is never
// changed, and a failed command has said why.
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
    {"host.cct", {"IBM", "JIS8080A", "JIS8080B", "JIPS-J", "JIPS-E", "UNISYS", "TOSHIBA", "JIS"}},
    {"unix.cct", {"EUC", "SJIS"}},
    {"windows.cct", {"SJIS", "EUC"}},
};

// Options of each command; "#" takes a number from the input.
const char* const kGetOptions[] = {
    "/Code\tAnk", "/Code\tJis", "/Code\tEbcdicKana", "/Code\tEbcdicSmall", "/Code\tEbcdic",
    "/Code\tKanjimix", "/TabCompress\t#", "/NoTabCompress", "/LIMit\t#", "/EOF", "/ISize\t#",
    "/HostTabExpand\t#", "/HostNoTabExpand", "/HostEOF", "/HostNoEOF", "/Query"};
const char* const kPutOptions[] = {
    "/Code\tAnk", "/Code\tJis", "/Code\tEbcdicKana", "/Code\tEbcdicSmall", "/Code\tEbcdic",
    "/Code\tKanjimix", "/TabExpand\t#", "/NoTabExpand", "/LIMit\t#", "/EOF", "/NoEOF",
    "/ISize\t#", "/HostTabCompress\t#", "/HostNoTabCompress", "/HostEOF", "/HostNoEOF",
    "/Form\tE\t#\tAuto\tFB", "/OLD", "/REPlace", "/ExtraSpace\t#"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, /*namesFiles=*/false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const TableFile& table = kTables[in.ConsumeIntegralInRange<size_t>(0, 2)];
  const char* method = table.methods[in.ConsumeIntegralInRange<size_t>(0, table.methods.size() - 1)];
  const std::string getOptions = PickOptions(in, kGetOptions);
  const std::string putOptions = PickOptions(in, kPutOptions);
  const std::string content = in.ConsumeRemainingBytesAsString();

  fuzz::BeginInput();
  const std::string input = fuzz::gSandbox.work + "/IN";
  fuzz::WriteWhole(input, content);
  Process.currentCodeTableName = table.name;
  for (const std::string& line : {"Kanji\t" + std::string(method) + ";GetText\t@:IN\t@:OUT" + getOptions,
                                  "Kanji\t" + std::string(method) + ";PutText\t@:IN\t@:OUT" + putOptions}) {
    const int code = fuzz::RunAsProgramWords(line);
    if (code != kExecRan) std::abort();
    if (CurrentRun.runResult < 0 && !fuzz::FailureReported()) std::abort();
    if (fuzz::ReadWhole(input) != content) std::abort();
  }
  fuzz::EndInput();
  return 0;
}
