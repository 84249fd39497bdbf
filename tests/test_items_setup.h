// Shared set-up of the field item tests: a kanji method and code tables put
// in force (ANK tables from glibc iconv, IBM930 katakana and IBM939 lower
// case), a map compiled with CompileMap, one record run with RunMapRecord,
// and the output record read back.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "codes/code_tables.h"
#include "map/map_program.h"
#include "map/map_runtime.h"
#include "tests/test_kanji_setup.h"

namespace zq::test {

class ItemsTest : public ::testing::Test, public KanjiFixture {
 public:
  void SetUp() override {
    MapRun.settings = MapConversionSettings{};
    MapRun.sysRecNum = 0;
    UseEbcdicHost();
  }
  void TearDown() override { MapRun.settings = MapConversionSettings{}; }

  // A mainframe host: EBCDIC katakana ANK, IBM kanji with SO/SI.
  void UseEbcdicHost() {
    MethodSpec m = M(kKanjiIbm, kMethodEbcdic, "\x0E", "\x0F");
    m.ankCode = 'E';
    Use(m);
  }
  // An office computer writing JIS8 characters, JIS kanji with SO/SI.
  void UseJis8Host() {
    MethodSpec m = M(kKanjiJis, 0, "\x0E", "\x0F");
    m.ankCode = 'J';
    Use(m);
  }
  // A Unix or Windows host writing Shift-JIS (or EUC) text.
  void UsePcHost(uint8_t kind = kKanjiShiftJis) {
    MethodSpec m = M(kind, 0);
    m.ankCode = 'J';
    Use(m);
    Tweak([](CodeTables& t) { t.hostPlatform = 1; });
  }
  // Changes the image in force and derives the working values again.
  void Tweak(const std::function<void(CodeTables&)>& change) {
    change(CurrentCodeTables);
    ApplyCodeTables();
  }

  // Compiles `map` (CP932 text) for `direction`; the test fails on an error.
  void Compile(const std::string& map, MapDirection direction) {
    program_ = CompileMap(map.c_str(), 0, direction);
    ASSERT_EQ(program_.error, 0) << U8(map);
  }
  MapProgram program_;  // the last one compiled

  // Runs one record through the compiled map into an output record of
  // `capacity` bytes filled with `fill`; returns the bytes up to the
  // furthest position reached.
  std::string RunRecord(const std::string& input, MapDirection direction, uint32_t capacity = 100,
                        uint8_t fill = 0x20) {
    LoadInputRecord(reinterpret_cast<const uint8_t*>(input.data()), static_cast<uint32_t>(input.size()));
    ResetOutputRecord(capacity, fill);
    EXPECT_EQ(program_.direction, direction);
    RunMapRecord(program_);
    return Output();
  }
  // Delimited input: `fields` become the fields of one line.
  std::string RunFields(const std::vector<std::string>& fields, MapDirection direction,
                        uint32_t capacity = 100, uint8_t fill = 0x20) {
    std::string line;
    for (const std::string& f : fields) line += f;
    LoadInputRecord(reinterpret_cast<const uint8_t*>(line.data()), static_cast<uint32_t>(line.size()));
    uint32_t at = 0;
    MapInput.fieldCount = static_cast<int>(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
      MapInput.fieldBegin[i] = at;
      MapInput.fieldLength[i] = static_cast<uint32_t>(fields[i].size());
      at += static_cast<uint32_t>(fields[i].size());
    }
    SelectInputField(MapInput, 0);
    ResetOutputRecord(capacity, fill);
    EXPECT_EQ(program_.direction, direction);
    RunMapRecord(program_);
    return Output();
  }
  std::string Output() const {
    return std::string(reinterpret_cast<const char*>(MapOutput.bytes), MapOutput.used);
  }
  std::string WholeRecord() const {
    return std::string(reinterpret_cast<const char*>(MapOutput.bytes), MapOutput.capacity);
  }

  // Host to Windows and Windows to host in one call.
  std::string H2w(const std::string& map, const std::string& input, uint32_t capacity = 100) {
    Compile(map, zq::HostToWin);
    return RunRecord(input, zq::HostToWin, capacity, 0x20);
  }
  std::string W2h(const std::string& map, const std::string& input, uint32_t capacity = 100) {
    Compile(map, zq::WinToHost);
    return RunRecord(input, zq::WinToHost, capacity, CodeValues.hostAnkBlank);
  }

  // A structured map around `body`.
  static std::string Proc(const std::string& body) { return "{Didoz\t98}{Main:Proc}" + body + "{EndProc}"; }
};

// "F1 F2 D3" -> the bytes (blanks between the pairs are optional).
inline std::string H(const char* hex) {
  std::string s;
  for (const char* p = hex; *p;) {
    if (*p == ' ') {
      ++p;
      continue;
    }
    s += static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16));
    p += 2;
  }
  return s;
}

// Text through glibc iconv (the test fails when iconv refuses it).
inline std::string Through(const char* to, const char* from, const std::string& in) {
  std::string out;
  EXPECT_TRUE(Iconv(to, from, in, &out)) << from << " -> " << to;
  return out;
}
// EBCDIC katakana bytes of a CP932 text, through IBM930 (shift codes kept).
inline std::string Ebcdic(const std::string& cp932) { return Through("IBM930", "CP932", cp932); }
// The double-byte host code of one kanji (IBM930 without its SO and SI).
inline std::string IbmKanji(const std::string& utf8) {
  std::string s = Through("IBM930", "UTF-8", utf8);
  EXPECT_EQ(s.size(), 4u);
  return s.size() == 4 ? s.substr(1, 2) : std::string();
}

}  // namespace zq::test
