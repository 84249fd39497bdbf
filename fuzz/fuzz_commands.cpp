// Command lists in string mode (the main window's and documents' way in):
// the common options, the dispatcher, every handler's options, numbers and
// operands, and whatever the commands then do with the files they name.
#define ZQ_FUZZ_NO_SLEEP
#include "fuzz/fuzz_support.h"

#include <cstdlib>
#include <string>

#include "app/executor.h"

using namespace zq;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, /*namesFiles=*/true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Commands write files wherever a name points: only inside the namespace.
  if (!fuzz::gSandbox.lockedDown) return 0;
  if (size >= kCommandBufferSize) return -1;
  const std::string text(reinterpret_cast<const char*>(data), size);
  fuzz::BeginInput();
  const int code = ExecuteCommands(kRunStringMode, text.c_str(), 0, nullptr);
  // A failure of the list itself is never silent. (A command may fail
  // without a message in string mode: text left over after its fields.)
  if (code != kExecRan && !fuzz::FailureReported()) std::abort();
  if (Errors.lastMessage.size() > kReportLineMax) std::abort();
  if (ParseCursor > kCommandBufferSize) std::abort();
  fuzz::EndInput();
  return 0;
}
