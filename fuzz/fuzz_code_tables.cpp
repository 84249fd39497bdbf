// Code table files (".cct"): the size and magic checks, the upgrade of the
// old layout, loading through "cLoad" and saving through "cSave", and
// everything an image then decides: the working values, the kanji tables
// the method asks for, the summary lines and a field converted both ways.
#include "fuzz/fuzz_support.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/executor.h"

using namespace zq;

namespace {
// Characters of every kind a method reads: EBCDIC, JIS8, shift bytes and
// escape sequences, IBM, JIS, NEC, Shift-JIS and EUC double bytes.
constexpr uint8_t kSample[] = {
    0xC1, 0x40, 0x0E, 0x45, 0x41, 0x0F, 0x81, 0x40, 0x88, 0x9F, 0x1B, 0x24, 0x42, 0x30, 0x21,
    0x1B, 0x28, 0x4A, 0x28, 0xB0, 0xA1, 0x29, 0x8E, 0xB1, 0x8F, 0xA2, 0xAF, 0x1A, 0x70, 0x3F,
    0x75, 0x93, 0x70, 0xF0, 0x40, 0xEA, 0xA4, 0x20, 0x20, 0xB1, 0xDE, 0xFF, 0x00, 0x0E};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, /*namesFiles=*/false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::BeginInput();
  CodeTables image;
  std::memset(&image, 0xA5, sizeof image);
  const int decoded = DecodeCodeTableImage(data, size, &image);
  const bool sized = size == kCodeTablesSize || size == kOldCodeTablesSize;
  if (!sized && decoded != -2) std::abort();
  if (sized && std::memcmp(data, "CCT", 3) != 0 && decoded != -5) std::abort();

  // The same bytes as a file: loaded exactly when decodable, the tables in
  // memory untouched when refused.
  fuzz::WriteWhole(fuzz::gSandbox.work + "/T.cct", data, size);
  const CodeTables before = CurrentCodeTables;
  const int code = ExecuteCommands(kRunStringMode | kRunQuiet, "cLoad\t@:T.cct", 0, nullptr);
  const bool loaded = code == kExecRan && CurrentRun.runResult == 0;
  if (loaded != (decoded == 0)) std::abort();
  if (!loaded) {
    if (std::memcmp(&before, &CurrentCodeTables, sizeof before) != 0) std::abort();
    if (!fuzz::FailureReported()) std::abort();
    fuzz::EndInput();
    return 0;
  }
  if (std::memcmp(&image, &CurrentCodeTables, sizeof image) != 0) std::abort();

  std::string first;
  std::string second;
  CodeTableSummary(first, second);
  fuzz::ConvertFieldEveryWay(kSample, sizeof kSample, 64, false, false);
  fuzz::ConvertFieldEveryWay(data, size < 256 ? size : 256, 300, true, true);

  // Saved, the image comes back byte for byte (the old layout as upgraded).
  if (ExecuteCommands(kRunStringMode | kRunQuiet, "cSave\t@:S.cct", 0, nullptr) != kExecRan ||
      CurrentRun.runResult != 0)
    std::abort();
  const std::string saved = fuzz::ReadWhole(fuzz::gSandbox.work + "/S.cct");
  if (saved.size() != kCodeTablesSize || std::memcmp(saved.data(), &image, kCodeTablesSize) != 0)
    std::abort();
  fuzz::EndInput();
  return 0;
}
