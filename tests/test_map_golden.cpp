// Golden dumps: the binary and text dumps of every map in
// tests/map_golden/dumps.txt stay byte for byte what they were. The maps are
// those the tests and the fuzz seeds compile (up to 400 bytes each), so a
// change to the compiler, the byte format or the dump shows here first.
//
// One line per map: direction (G host to Windows, P Windows to host), then
// in hexadecimal the map text, its binary dump and its text dump. After a
// deliberate change, rewrite the file with ZQ_UPDATE_MAP_GOLDEN=1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "map/map_dump.h"
#include "map/map_program.h"
#include "tests/support.h"

namespace zq {
namespace {

std::string Hex(const std::string& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

struct Golden {
  char side;
  std::string map, binary, text;
};

std::string GoldenPath() { return std::string(ZQ_SOURCE_DIR) + "/tests/map_golden/dumps.txt"; }

TEST(MapGolden, DumpsOfEveryCollectedMapAreUnchanged) {
  std::ifstream in(GoldenPath());
  ASSERT_TRUE(in) << GoldenPath();
  std::vector<Golden> rows;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string side, map, binary, text;
    fields >> side >> map >> binary >> text;
    ASSERT_EQ(side.size(), 1u) << line;
    rows.push_back({side[0], test::FromHex(map), test::FromHex(binary), test::FromHex(text)});
  }
  ASSERT_GT(rows.size(), 500u);
  const bool update = std::getenv("ZQ_UPDATE_MAP_GOLDEN") != nullptr;
  std::string rewritten;
  int differing = 0;
  for (Golden& g : rows) {
    const MapDirection direction = g.side == 'P' ? WinToHost : HostToWin;
    const MapProgram program = CompileMap(g.map.c_str(), 0, direction);
    const std::string binary = MapBinaryDump(program), text = MapTextDump(program);
    if (binary != g.binary || text != g.text) {
      ++differing;
      if (!update) {
        ADD_FAILURE() << "map " << test::U8(g.map) << "\n binary " << Hex(binary) << "\n was    " << Hex(g.binary)
                      << "\n text:\n" << test::U8(text) << "\n was:\n" << test::U8(g.text);
      }
    }
    rewritten += std::string(1, g.side) + " " + Hex(g.map) + " " + Hex(binary) + " " + Hex(text) + "\n";
  }
  if (update) {
    std::ofstream(GoldenPath(), std::ios::binary) << rewritten;
    std::printf("rewrote %zu golden dumps, %d changed\n", rows.size(), differing);
  }
}

}  // namespace
}  // namespace zq
