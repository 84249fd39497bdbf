// Fuzz target: the map compiler, the text dump, the runtime and the trace
// over arbitrary map text and records, and a map of items alone prepared
// (PrepareMap) against the byte-code.
//
// Input: one flag byte (bit 0 WinToHost, bit 1 trace the record, bits 2-7
// the output capacity in 512-byte steps), the map text up to the first NUL,
// then the record.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "map/map_dump.h"
#include "map/map_program.h"
#include "map/map_runtime.h"
#include "map/map_trace.h"

namespace {

char gText[zq::kMapProgramSize];

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_map: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zq;
  if (size < 1) return 0;
  uint8_t flags = data[0];
  ++data;
  --size;
  const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  size_t mapLength = nul != nullptr ? static_cast<size_t>(nul - data) : size;
  if (mapLength > sizeof gText - 1) mapLength = sizeof gText - 1;
  std::memcpy(gText, data, mapLength);
  gText[mapLength] = '\0';
  const uint8_t* record = nul != nullptr ? nul + 1 : data + size;
  size_t recordLength = static_cast<size_t>(data + size - record);

  MapDirection direction = (flags & 1) ? WinToHost : HostToWin;
  const MapProgram program = CompileMap(gText, 0, direction);
  const int r = program.error;
  Check(program.errorPosition <= mapLength, "cursor past the map text");
  Check(r == 0 || r == kMapErrorCodeFull || (r >= 1 && r <= 77), "result out of range");
  // A label stays live until its own structure ends, so closing it cannot fail.
  Check(r != static_cast<int>(MapMsg::LabelNotClosed), "a label was lost inside its structure");
  Check(program.size < kMapProgramSize, "code area overrun");
  Check(program.code.size() == program.size + 1u && program.code[program.size] == kOpEnd, "program not closed");
  Check(program.NameCount() <= kMapNameMax, "name list overrun");
  // A dump walks any program, also one left by a failed compilation.
  std::string dump = MapTextDump(program);
  if (r != 0) return 0;

  LoadInputRecord(record, static_cast<uint32_t>(recordLength));
  uint32_t capacity = static_cast<uint32_t>(flags >> 2) * 512 + 1;
  ResetOutputRecord(capacity, ' ');
  MapRun.stepLimit = 100000;
  // An odd record goes to a delimited output (the "," items' fast row).
  MapRun.settings = MapConversionSettings{};
  MapRun.settings.delimitedOutput = (recordLength & 1) != 0;
  bool trace = (flags & 2) != 0;
  if (trace) {
    if (!MapTraceIsOn()) ToggleMapTrace();
    BeginMapTraceFile("fuzz", program);
  }
  RunMapRecord(program);
  if (trace) {
    EndMapTraceFile();
    std::string text = MapTraceText(TraceCharset{});
    Check(text.size() >= 4, "trace text");
  }
  Check(MapInput.position <= MapInput.length, "input position past the record");
  Check(MapOutput.used <= MapOutput.capacity, "output past its capacity");
  Check(MapRun.pending == kPendingNone || MapRun.pending == kPendingQuit, "pending state left");

  // A map of items alone, prepared, gives what the byte-code gave (such a
  // map ends by itself: no step limit).
  PreparedMap prepared;
  PrepareMap(MapRun, program, &prepared);
  if (!trace && prepared.straight) {
    const std::string general(reinterpret_cast<const char*>(MapOutput.bytes), capacity);
    const uint32_t used = MapOutput.used, position = MapOutput.position, inPosition = MapInput.position;
    LoadInputRecord(record, static_cast<uint32_t>(recordLength));
    ResetOutputRecord(capacity, ' ');
    MapRun.stepLimit = 0;
    RunPreparedRecord(MapRun, prepared);
    Check(std::string(reinterpret_cast<const char*>(MapOutput.bytes), capacity) == general,
          "prepared record differs");
    Check(MapOutput.used == used && MapOutput.position == position && MapInput.position == inPosition,
          "prepared positions differ");
  }
  MapRun.settings = MapConversionSettings{};
  return 0;
}
