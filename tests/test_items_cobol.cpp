// GnuCOBOL as the reference for whole maps: the records that
// tests/cobol/fields.cob writes (COMP-3, COMP-6, big-endian BINARY, COMP-5,
// trailing-overpunch DISPLAY and SIGN LEADING SEPARATE fields) are read by a
// GetRand map of Pack, BinDisp, Zone and Numeric items on a PC-style host
// whose COBOL convention is GnuCOBOL's ASCII one, and every column of the
// Windows record must give the number COBOL printed for that field; and the
// printed numbers, run back through the matching items of the other
// direction, must give the bytes COBOL wrote.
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

// The other direction: each printed number, right-aligned in a 24-byte
// column of the Windows record, written by the item that makes the field.
struct HostColumn {
  const char* field;
  const char* item;
  size_t size;
};
// In the order and sizes of OUT-REC up to Z3 (87 bytes); Z4 to Z6 are not
// fields this system writes.
const HostColumn kHostColumns[] = {
    {"P1", "Pack\t24:s5.2", 4},      {"P2", "Pack\t24:4", 3},       {"P3", "Pack\t24:s18", 10},
    {"P4", "Pack\t24:s3.4", 4},      {"Q1", "Pack\t24:B5", 3},      {"Q2", "Pack\t24:B4", 2},
    {"B1", "DispBin\t24:i2s", 2},    {"B2", "DispBin\t24:i2u", 2},  {"B3", "DispBin\t24:i4s7.2", 4},
    {"B4", "DispBin\t24:i8s", 8},    {"B5", "DispBin\t24:i4u", 4},  {"B6", "DispBin\t24:i1s", 1},
    {"C1", "DispBin\t24:i2Xs", 2},   {"C2", "DispBin\t24:i8Xs", 8}, {"Z1", "Zone\t24:s5.2", 7},
    {"Z2", "Zone\t24:5", 5},         {"Z3", "Zone\t24:s18", 18},
};

TEST_F(CobolItems, PutRandWritesWhatCobolWrote) {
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

  UsePcHost();
  Tweak([](CodeTables& c) {
    c.hostCobolVendor = 0;
    c.hostByteOrder = 0;
  });
  std::string map;
  size_t hostLength = 0;
  for (const HostColumn& c : kHostColumns) {
    map += std::string(map.empty() ? "" : "\t") + c.item;
    hostLength += c.size;
  }
  ASSERT_EQ(hostLength, 87u);
  Compile(map, zq::WinToHost);
  for (size_t r = 0; r < values.size(); ++r) {
    // GnuCOBOL keeps the sign of a negative source that a MOVE cuts to zero
    // (0D, "p") but prints such a zero as +0; P1 always shows the source's
    // sign, so a zero of a negative source is written "-0".
    const bool negativeSource = values[r]["P1"][0] == '-';
    std::string line;
    for (const HostColumn& c : kHostColumns) {
      std::string v = Canonical(values[r][c.field]);
      if (v == "+0" && negativeSource) v = "-0";
      if (v[0] == '+') v.erase(0, 1);
      ASSERT_LE(v.size(), static_cast<size_t>(kColumnWidth));
      line += std::string(kColumnWidth - v.size(), ' ') + v;
    }
    const std::string out = RunRecord(line, zq::WinToHost, kRecordLength, CodeValues.hostAnkBlank);
    ASSERT_GE(out.size(), hostLength) << "record " << r;
    size_t at = 0;
    for (const HostColumn& c : kHostColumns) {
      EXPECT_EQ(test::HexOf(out.substr(at, c.size)), test::HexOf(data.substr(r * kRecordLength + at, c.size)))
          << "record " << r << " field " << c.field << " = " << values[r][c.field];
      at += c.size;
    }
  }
}

}  // namespace
}  // namespace zq
