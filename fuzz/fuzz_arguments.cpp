// The program as a user starts it: program words in argument mode with "++"
// parameter files, document paths and the start-up around them. The input
// gives the words and the contents of a parameter file "@:P" (P.p in the
// work folder) and of a document "D.zq5" there.
#define ZQ_FUZZ_NO_SLEEP
#include "fuzz/fuzz_support.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/document.h"
#include "app/startup.h"
#include "command/arguments.h"
#include "app/executor.h"

using namespace zq;

namespace {
constexpr int kMaxWords = 24;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, /*namesFiles=*/true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const bool wholeProgram = in.ConsumeBool();
  std::vector<std::string> words{"zq"};
  const int count = in.ConsumeIntegralInRange<int>(0, kMaxWords);
  for (int i = 0; i < count; ++i) words.push_back(in.ConsumeRandomLengthString(512));
  const std::string file = in.ConsumeRemainingBytesAsString();

  fuzz::BeginInput();
  fuzz::WriteWhole(fuzz::gSandbox.work + "/P.p", file);
  fuzz::WriteWhole(fuzz::gSandbox.work + "/D.zq5", file);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());

  if (!fuzz::gSandbox.lockedDown) {
    // Building the text writes nothing; running it might.
    if (BuildFromArguments(argc, argv.data()) != 0 && !fuzz::FailureReported()) std::abort();
  } else if (wholeProgram) {
    const int status = RunProgram(argc, argv.data());
    if (status < 0 || status > 255) std::abort();
    // A document's command line runs in string mode, where a word that is no
    // command fails without a message; every other way reports its failure.
    const bool document = ClassifyArguments(argc, argv.data()).isDocument;
    if (status == 255 && !document && !fuzz::FailureReported()) std::abort();
  } else {
    const int code = ExecuteCommands(0, nullptr, argc, argv.data());
    if ((code != kExecRan || CurrentRun.runResult < 0) && !fuzz::FailureReported()) std::abort();
  }
  if (std::string(CommandBuffer).size() >= kCommandBufferSize) std::abort();
  fuzz::EndInput();
  return 0;
}
