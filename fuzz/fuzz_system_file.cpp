// The system file "zq.sys": read on its own, written back and read again
// (the same host type and code table lines), and read by the real start-up,
// which then loads the code table file the system file names.
#include "fuzz/fuzz_support.h"

#include <cstdlib>
#include <string>

#include "app/system_file.h"

using namespace zq;

namespace {
std::string gDeliveredSys;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, /*namesFiles=*/false);
  gDeliveredSys = fuzz::ReadWhole(fuzz::gSandbox.install + kSystemFileName);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::BeginInput();
  const std::string path = fuzz::gSandbox.work + "/zq.sys";
  fuzz::WriteWhole(path, data, size);
  SystemFile file;
  const int read = ReadSystemFile(path, &file);
  if (read != 0) {
    if (!fuzz::FailureReported()) std::abort();
  } else {
    if (file.hostType < 0 || file.hostType > 2) std::abort();
    if (file.codeTableLineCount <= file.hostType) std::abort();
    const std::string name = DefaultCodeTableFile(file);
    const std::string again = fuzz::gSandbox.work + "/again.sys";
    if (WriteSystemFile(again, file) != 0) std::abort();
    SystemFile reread;
    if (ReadSystemFile(again, &reread) != 0) std::abort();
    if (reread.hostType != file.hostType || reread.version != file.version) std::abort();
    for (int i = 0; i < file.codeTableLineCount; ++i) {
      if (reread.codeTableLines[i] != file.codeTableLines[i]) std::abort();
    }
    if (DefaultCodeTableFile(reread) != name) std::abort();
  }

  // Start-up with this system file: it succeeds with tables loaded, or ends
  // with 255 after telling why.
  fuzz::WriteWhole(fuzz::gSandbox.install + kSystemFileName, data, size);
  fuzz::gFrontend.shown = 0;
  const int status = InitializeProcess();
  if (status != 0 && (status != 255 || !fuzz::FailureReported())) std::abort();
  if (status == 0 && std::string(CurrentCodeTables.magic, 3) != "CCT") std::abort();
  fuzz::WriteWhole(fuzz::gSandbox.install + kSystemFileName, gDeliveredSys);
  fuzz::EndInput();
  return 0;
}
