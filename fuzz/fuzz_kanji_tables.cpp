// Kanji correspondence tables from files: a user KKT file (header with the
// class and code ranges, 8-byte entries, end mark) and the kanji system
// table "Hx.knj" (version byte, records of class and ranges). The first byte
// chooses which file the rest is, and for "Hx.knj" the kanji code in force;
// a KKT file's own class byte chooses the method, so that most inputs get
// past the class check. Whatever loads, fields are then converted with it.
#include "fuzz/fuzz_support.h"

#include <cstdlib>
#include <cstring>
#include <string>

using namespace zq;

namespace {

constexpr uint8_t kKinds[] = {kKanjiJis,        kKanjiToshiba, kKanjiNecJips, kKanjiNecInternal,
                              kKanjiIbmOld,     kKanjiIbm,     kKanjiShiftJis, kKanjiEuc};

// A method whose class has the KKT header's class digit.
void MethodForClass(uint8_t kanjiClass, KanjiMethod& m) {
  m.flags = 0;
  switch (kanjiClass & 0xF0) {
    case 0x20: m.hostKanjiCode = kKanjiJis; m.flags = kMethod8080 | ((kanjiClass & 0x08) ? kMethodUnisys : 0); break;
    case 0x30: m.hostKanjiCode = kKanjiNecJips; break;
    case 0x40: m.hostKanjiCode = kKanjiIbm; m.flags = kMethodEbcdic; break;
    case 0x50: m.hostKanjiCode = kKanjiShiftJis; break;
    case 0x80: m.hostKanjiCode = kKanjiEuc; break;
    default: m.hostKanjiCode = kKanjiJis; break;
  }
}

std::string gDeliveredKnj;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, /*namesFiles=*/false);
  gDeliveredKnj = fuzz::ReadWhole(fuzz::gSandbox.install + "Hx.knj");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t selector = data[0];
  ++data;
  --size;
  fuzz::BeginInput();
  CodeTables& t = CurrentCodeTables;
  KanjiMethod& m = t.kanjiMethodList[0];
  const bool kkt = (selector & 0x80) != 0;
  if (kkt) {
    fuzz::WriteWhole(fuzz::gSandbox.install + "FUZZ.KKT", data, size);
    MethodForClass(size > 7 ? data[7] : 0, m);
    t.kktEnabled = 1;
    std::memset(t.kktFileName, ' ', sizeof t.kktFileName);
    std::memcpy(t.kktFileName, "fuzz.kkt", 8);
  } else {
    fuzz::WriteWhole(fuzz::gSandbox.install + "Hx.knj", data, size);
    m.hostKanjiCode = kKinds[selector % sizeof kKinds];
    m.flags = static_cast<uint8_t>(selector & 0x70) << 1;
  }
  ApplyCodeTables();
  if (kkt && KanjiTables.kktLoaded) {
    // A loaded table's ranges come from its header.
    if (std::memcmp(KanjiTables.ranges.area, data + 8, sizeof KanjiTables.ranges.area) != 0)
      std::abort();
  }
  fuzz::ConvertFieldEveryWay(data, size, 2 * size + 8, false, false);
  fuzz::ConvertFieldEveryWay(data, size, size / 2, true, true);
  if (!kkt) fuzz::WriteWhole(fuzz::gSandbox.install + "Hx.knj", gDeliveredKnj);
  fuzz::EndInput();
  return 0;
}
