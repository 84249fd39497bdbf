// GnuCOBOL as the reference for whole maps: the records that
// tests/cobol/fields.cob writes (COMP-3, COMP-6, big-endian BINARY, COMP-5,
// trailing-overpunch DISPLAY and SIGN LEADING SEPARATE fields) are read by a
// GetRand map of Pack, BinDisp, Zone and Numeric items on a PC-style host
// whose COBOL convention is GnuCOBOL's ASCII one, and every column of the
// Windows record must give the number COBOL printed for that field.
#include <algorithm>
#include <map>
#include <sstream>

#include "tests/test_items_setup.h"

namespace zq {
namespace {

// A number text as "-123.45": sign, integer digits without leading zeros,
// the fraction without trailing zeros; zero is "+0" whatever its sign.
std::string Canonical(std::string_view text) {
  char sign = '+';
  std::string ints, frac;
  bool inFrac = false;
  for (char c : text) {
    if (c == '-') {
      sign = '-';
    } else if (c == '.') {
      inFrac = true;
    } else if (c >= '0' && c <= '9') {
      (inFrac ? frac : ints) += c;
    }
  }
  ints.erase(0, std::min(ints.find_first_not_of('0'), ints.empty() ? 0 : ints.size() - 1));
  if (ints.empty()) ints = "0";
  frac.erase(frac.find_last_not_of('0') + 1);
  if (ints == "0" && frac.empty()) return "+0";
  return std::string(1, sign) + ints + (frac.empty() ? "" : "." + frac);
}

struct Column {
  const char* field;  // the name fields.cob prints
  const char* item;   // the map item that reads it into a 24-character column
};
// In the order and sizes of OUT-REC (104 bytes); Z5 and Z6 are forms the
// system does not read and are stepped over.
const Column kColumns[] = {
    {"P1", "Pack\ts5.2:24"},    {"P2", "Pack\t4:24"},      {"P3", "Pack\ts18:24"},
    {"P4", "Pack\ts3.4:24"},    {"Q1", "Pack\tB5:24"},     {"Q2", "Pack\tB4:24"},
    {"B1", "BinDisp\ti2s:24"},  {"B2", "BinDisp\ti2u:24"}, {"B3", "BinDisp\ti4s7.2:24"},
    {"B4", "BinDisp\ti8s:24"},  {"B5", "BinDisp\ti4u:24"}, {"B6", "BinDisp\ti1s:24"},
    {"C1", "BinDisp\ti2Xs:24"}, {"C2", "BinDisp\ti8Xs:24"}, {"Z1", "Zone\ts5.2:24"},
    {"Z2", "Zone\t5:24"},       {"Z3", "Zone\ts18:24"},    {"Z4", "Numeric\t6:24"},
};
constexpr int kColumnWidth = 24;
constexpr size_t kRecordLength = 104;

class CobolItems : public test::ItemsTest {};

TEST_F(CobolItems, GetRandReadsWhatCobolWrote) {
  test::TempDir dir;
  const std::string source = std::string(ZQ_SOURCE_DIR) + "/tests/cobol/fields.cob";
  std::string printed;
  ASSERT_EQ(test::RunShell("cd '" + dir.path() + "' && cobc -x -o fields '" + source + "' 2>&1 && ./fields", &printed), 0)
      << printed;
  const std::string data = test::ReadFile(dir / "fields.dat");
  std::vector<std::map<std::string, std::string>> values;
  std::istringstream lines(printed);
  for (std::string line; std::getline(lines, line);) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (line.compare(0, eq, "P1") == 0) values.emplace_back();
    if (!values.empty()) values.back()[line.substr(0, eq)] = line.substr(eq + 1);
  }
  ASSERT_EQ(data.size(), values.size() * kRecordLength);
  ASSERT_GE(values.size(), 10u);

  // GnuCOBOL's ASCII convention is vendor row 0 ("pqrstuvwxy" for negative
  // digits); BINARY is big-endian, COMP-5 the machine's little-endian order.
  UsePcHost();
  Tweak([](CodeTables& c) {
    c.hostCobolVendor = 0;
    c.hostByteOrder = 0;
  });
  MapRun.settings.randomFile = true;
  std::string map;
  for (const Column& c : kColumns) map += std::string(map.empty() ? "" : "\t") + c.item;
  map += "\t^\t11";  // Z5 and Z6
  Compile(map, zq::HostToWin);
  const uint32_t capacity = kColumnWidth * static_cast<uint32_t>(std::size(kColumns));
  for (size_t r = 0; r < values.size(); ++r) {
    const std::string out = RunRecord(data.substr(r * kRecordLength, kRecordLength), zq::HostToWin, capacity);
    ASSERT_EQ(out.size(), capacity) << "record " << r;
    EXPECT_EQ(MapInput.position, kRecordLength) << "record " << r;
    for (size_t k = 0; k < std::size(kColumns); ++k) {
      const std::string column = out.substr(k * kColumnWidth, kColumnWidth);
      EXPECT_EQ(Canonical(column), Canonical(values[r][kColumns[k].field]))
          << "record " << r << " field " << kColumns[k].field << ": \"" << column << "\"";
    }
  }
}

}  // namespace
}  // namespace zq
