// Script documents (".zq5"): opening with every check (its "cLoad" line runs
// as a command list), saving and opening again (a saved document reads back
// to what was saved), and running it as the automation method does, with the
// placeholders filled in.
#define ZQ_FUZZ_NO_SLEEP
#include "fuzz/fuzz_support.h"

#include <cstdlib>
#include <string>

#include "app/document.h"

using namespace zq;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, /*namesFiles=*/true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The "cLoad" line and the command line name files: only in the namespace.
  if (!fuzz::gSandbox.lockedDown) return 0;
  fuzz::BeginInput();
  const std::string& work = fuzz::gSandbox.work;
  const std::string path = work + "/D.zq5";
  fuzz::WriteWhole(path, data, size);
  fuzz::WriteWhole(work + "/HOST.DAT", data, size);
  fuzz::WriteWhole(work + "/WIN.TXT", data, size);

  ZurezDocument doc;
  NewDocument(&doc);
  if (OpenDocument(path, &doc) != 0) {
    if (!fuzz::FailureReported()) std::abort();
  } else {
    // A saved document opens to what was saved. The first save may still
    // differ: reading drops one CR before each LF, so a line that ended in
    // two keeps one, which the next save and read drop too. Hence the check
    // one round later.
    std::string saved[3];
    ZurezDocument current = doc;
    for (int round = 0; round < 3; ++round) {
      const std::string file = work + "/S" + std::to_string(round) + ".zq5";
      if (SaveDocument(file, current) != 0) std::abort();
      saved[round] = fuzz::ReadWhole(file);
      ZurezDocument reopened;
      NewDocument(&reopened);
      if (OpenDocument(file, &reopened) != 0) std::abort();
      current = reopened;
    }
    if (saved[1] != saved[2]) std::abort();
  }

  const std::string host = "@:HOST.DAT";
  const std::string win = "@:WIN.TXT";
  fuzz::gFrontend.shown = 0;
  Errors = ErrorState{};
  const int run = RunDocument(path, &host, &win, DocumentCaller::Automation);
  if (run != 0 && run != -1) std::abort();
  fuzz::EndInput();
  return 0;
}
