// Mixed ANK/kanji fields of every kind of host kanji code, both ways: the
// input sets up the kanji method in force (kind, flags, shift sequences,
// substitutes, options) and then gives the field.
#include "fuzz/fuzz_support.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>

using namespace zq;

namespace {
constexpr uint8_t kKinds[] = {kKanjiJis,        kKanjiToshiba, kKanjiNecJips, kKanjiNecInternal,
                              kKanjiIbmOld,     kKanjiIbm,     kKanjiShiftJis, kKanjiEuc};
constexpr size_t kWidthMax = 1024;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, /*namesFiles=*/false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  fuzz::BeginInput();
  CodeTables& t = CurrentCodeTables;
  KanjiMethod& m = t.kanjiMethodList[0];
  m.hostKanjiCode = kKinds[in.ConsumeIntegralInRange<size_t>(0, sizeof kKinds - 1)];
  m.flags = in.ConsumeIntegral<uint8_t>();
  m.extendedHandling = in.ConsumeIntegral<uint8_t>();
  m.winSubstitute[0] = in.ConsumeIntegral<uint8_t>();
  m.winSubstitute[1] = in.ConsumeIntegral<uint8_t>();
  m.hostSubstitute[0] = in.ConsumeIntegral<uint8_t>();
  m.hostSubstitute[1] = in.ConsumeIntegral<uint8_t>();
  // Lengths beyond 3 are what a damaged file holds; they must be clamped.
  m.kiLength = in.ConsumeIntegralInRange<uint8_t>(0, 4);
  m.koLength = in.ConsumeIntegralInRange<uint8_t>(0, 4);
  for (uint8_t& b : m.ki) b = in.ConsumeIntegral<uint8_t>();
  for (uint8_t& b : m.ko) b = in.ConsumeIntegral<uint8_t>();
  m.pcOptions = in.ConsumeIntegral<uint8_t>();
  m.eucKanaSubstitute = in.ConsumeIntegral<uint8_t>();
  m.eucUndefinedSubstitute = in.ConsumeIntegral<uint8_t>();
  t.ankCode = in.ConsumeBool() ? 'E' : 'J';
  t.ebcdicVariant = in.ConsumeBool() ? 'S' : 'K';
  const size_t width = in.ConsumeIntegralInRange<size_t>(0, kWidthMax);
  const bool textMode = in.ConsumeBool();
  const bool putTextLine = in.ConsumeBool();
  const std::string field = in.ConsumeRemainingBytesAsString();
  ApplyCodeTables();
  fuzz::ConvertFieldEveryWay(reinterpret_cast<const uint8_t*>(field.data()), field.size(), width,
                             textMode, putTextLine);
  fuzz::EndInput();
  return 0;
}
