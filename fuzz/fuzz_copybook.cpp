// Fuzz target: maps made from COBOL copybooks. Whatever the text, the
// generator either refuses it with a report or makes a parameter file whose
// map compiles (or fills the code area, reported as such): a map the
// generator writes must never be one the compiler rejects.
//
// Input: one flag byte (bit 0 WinToHost), then the copybook text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/document.h"
#include "fuzz/fuzz_support.h"
#include "map/copybook.h"
#include "map/map_program.h"

using namespace zq;

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_copybook: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, /*namesFiles=*/false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  fuzz::BeginInput();
  const MapDirection direction = (data[0] & 1) ? WinToHost : HostToWin;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  CopybookMap made;
  if (MapFromCopybook(text, direction, "F.cpy", &made) != 0) {
    Check(fuzz::FailureReported(), "a refusal without a report");
  } else {
    Check(made.recordLength >= 1 && made.recordLength <= 32768, "record length out of range");
    const std::string folded = FoldMapText(made.text, false);
    const size_t map = folded.find("/MAP\t");
    Check(map != std::string::npos, "no /MAP in the parameter file");
    const MapProgram program = CompileMap(folded.c_str(), map + 5, direction);
    Check(program.error == 0 || program.error == kMapErrorCodeFull, "the generated map does not compile");
  }
  fuzz::EndInput();
  return 0;
}
