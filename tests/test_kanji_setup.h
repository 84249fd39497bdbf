// Shared set-up of the kanji and mixed-field tests: a kanji method put in
// force through ApplyCodeTables, with the delivered tables in a scratch
// install directory, and glibc iconv as the reference converter.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "codes/code_tables.h"
#include "codes/kanji_convert.h"
#include "codes/kanji_tables.h"
#include "codes/mixed_field.h"
#include "codes/unconverted_log.h"
#include "command/errors.h"
#include "command/run_state.h"
#include "platform/drive_names.h"
#include "tests/support.h"

namespace zq::test {

struct MethodSpec {
  uint8_t kind = kKanjiJis;
  uint8_t flags = 0;
  std::string ki;
  std::string ko;
  uint8_t handling = 1;
  uint8_t pcOptions = 0;
  char ankCode = 'J';
  char ebcdicVariant = 'K';
  uint16_t hostSubstitute = 0;  // 0 = "〓"
  uint8_t eucKanaSubstitute = 0;
  uint8_t eucUndefinedSubstitute = 0;
  bool kkt = false;
  std::string kktName;
};

inline MethodSpec M(uint8_t kind, uint8_t flags, std::string ki = "", std::string ko = "") {
  MethodSpec m;
  m.kind = kind;
  m.flags = flags;
  m.ki = std::move(ki);
  m.ko = std::move(ko);
  return m;
}

// The single-byte tables of the two IBM code pages, from iconv.
inline void FillAnkFromIconv(const char* page, uint8_t* hostToWin, uint8_t* winToHost) {
  for (int i = 0; i < 256; ++i) {
    hostToWin[i] = '?';
    winToHost[i] = 0x6F;
  }
  for (int h = 0x40; h < 256; ++h) {
    std::string out;
    if (Iconv("CP932", page, std::string(1, static_cast<char>(h)), &out) && out.size() == 1) {
      hostToWin[h] = static_cast<uint8_t>(out[0]);
    }
  }
  for (int w = 0x20; w < 256; ++w) {
    std::string out;
    if (Iconv(page, "CP932", std::string(1, static_cast<char>(w)), &out) && out.size() == 1) {
      winToHost[w] = static_cast<uint8_t>(out[0]);
    }
  }
}

class KanjiFixture {
 public:
  KanjiFixture() {
    ResetProcessState(dir.path() + "/", false);
    for (const char* name : {"Hx.knj", "IBMtoWIN.KCT", "WINtoIBM.KCT"}) {
      WriteFile(dir / name, ReadFile(std::string(ZQ_BINARY_DIR) + "/" + name));
    }
    ResetKanjiTables();
    ClearUnconvertedKanjiLog(kLogHostToWin);
    ClearUnconvertedKanjiLog(kLogWinToHost);
    LogSite = KanjiLogSite{};
  }

  void Use(const MethodSpec& s) {
    CodeTables& t = CurrentCodeTables;
    std::memset(&t, 0, sizeof t);
    std::memcpy(t.magic, "CCT", 3);
    t.version = '4';
    t.ankCode = s.ankCode;
    t.ebcdicVariant = s.ebcdicVariant;
    t.kktEnabled = s.kkt ? 1 : 0;
    std::memset(t.kktFileName, ' ', sizeof t.kktFileName);
    std::memcpy(t.kktFileName, s.kktName.data(), s.kktName.size());
    for (int i = 0; i < kAnkTableCount; ++i) std::memcpy(t.ankTables[i].map, kIdentityAnk, 256);
    FillAnkFromIconv("IBM930", t.ankTables[kEkToJis8].map, t.ankTables[kJis8ToEk].map);
    FillAnkFromIconv("IBM939", t.ankTables[kEsToAscii].map, t.ankTables[kAsciiToEs].map);
    KanjiMethod& m = t.kanjiMethodList[0];
    std::memcpy(m.name, "TEST    ", 8);
    m.state = 'D';
    m.hostKanjiCode = s.kind;
    m.flags = s.flags;
    m.extendedHandling = s.handling;
    m.hostSubstitute[0] = static_cast<uint8_t>(s.hostSubstitute);
    m.hostSubstitute[1] = static_cast<uint8_t>(s.hostSubstitute >> 8);
    m.kiLength = static_cast<uint8_t>(s.ki.size());
    std::memcpy(m.ki, s.ki.data(), s.ki.size());
    m.koLength = static_cast<uint8_t>(s.ko.size());
    std::memcpy(m.ko, s.ko.data(), s.ko.size());
    m.pcOptions = s.pcOptions;
    m.eucKanaSubstitute = s.eucKanaSubstitute;
    m.eucUndefinedSubstitute = s.eucUndefinedSubstitute;
    ApplyCodeTables();
  }

  TempDir dir;
};

// Host -> Windows of a whole field; `width` 0 = text mode with room for all.
inline std::string HostToWin(const std::string& host, size_t width = 0) {
  std::vector<uint8_t> out(width ? width : host.size() * 4 + 16);
  MixedFieldJob job;
  job.input = reinterpret_cast<const uint8_t*>(host.data());
  job.inputLength = host.size();
  job.output = out.data();
  job.outputSize = out.size();
  job.textMode = width == 0;
  ConvertHostMixed(job);
  return std::string(reinterpret_cast<char*>(out.data()), job.outputLength);
}

// Windows -> host of a whole field; `width` 0 = room for all, unpadded
// (the padding is cut off after the conversion).
inline std::string WinToHost(const std::string& win, size_t width = 0) {
  std::vector<uint8_t> out(width ? width : win.size() * 4 + 16);
  MixedFieldJob job;
  job.input = reinterpret_cast<const uint8_t*>(win.data());
  job.inputLength = win.size();
  job.output = out.data();
  job.outputSize = out.size();
  job.putTextLine = width == 0;
  ConvertWinMixed(job);
  std::string s(reinterpret_cast<char*>(out.data()), job.outputLength);
  if (width == 0) {
    // Cut the padding: the pad byte of the method, only past the last
    // written byte (the conversion reports the padded length).
    const uint8_t pad = CodeValues.methodAnkBlank;
    while (!s.empty() && static_cast<uint8_t>(s.back()) == pad) s.pop_back();
  }
  return s;
}

inline std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

// Every JIS X 0208 character of CP932 (rows 0x21-0x74, NEC row 13 aside),
// as Shift-JIS pairs, the full-width blank left out when `withBlank` is false.
inline std::vector<std::string> JisX0208Characters(bool withBlank) {
  std::vector<std::string> chars;
  for (int row = 0x21; row <= 0x74; ++row) {
    if (row == 0x2D) continue;
    for (int cell = 0x21; cell <= 0x7E; ++cell) {
      if (!withBlank && row == 0x21 && cell == 0x21) continue;
      uint16_t s = JisToShiftJis(static_cast<uint16_t>(row << 8 | cell));
      std::string c = Bytes({s >> 8, s & 0xFF});
      std::string u;
      if (Iconv("UTF-8", "CP932", c, &u)) chars.push_back(c);
    }
  }
  return chars;
}

}  // namespace zq::test
