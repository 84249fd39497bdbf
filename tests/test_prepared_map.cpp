// A map prepared for the records of a file (PrepareMap, RunPreparedRecord)
// against the byte-code run record by record (RunMapRecord): for every host
// kind, conversion setting, record length and room, the output record, the
// positions and the run state must come out the same, and the fast rows must
// really be taken where they fit.
#include <algorithm>
#include <cstring>
#include <random>

#include "map/data_commands.h"
#include "tests/test_items_setup.h"

namespace zq {
namespace {

using test::HexOf;
using test::Sj;
using test::U8;

// Everything a record leaves behind that a record loop or the next item reads.
struct RecordState {
  std::string record;  // the whole output record, up to its capacity
  uint32_t position, used, reached;
  int32_t fieldEnd;
  uint32_t inPosition, inBegin;
  int inField;
  uint8_t lastItemOpcode;
  uint32_t codePosition, operandPosition;
  uint8_t inMode, inValue, outMode, outValue;
  int dateDelimiter;
  MapPending pending;

  bool operator==(const RecordState&) const = default;
};

RecordState StateNow() {
  const OutputRecord& out = MapOutput;
  return {std::string(reinterpret_cast<const char*>(out.bytes), out.capacity),
          out.position, out.used, out.reached, out.fieldEnd,
          MapInput.position, MapInput.begin, MapInput.field,
          MapRun.lastItemOpcode, MapRun.codePosition, MapRun.operandPosition,
          MapRun.inputYear.mode, MapRun.inputYear.value, MapRun.outputYear.mode, MapRun.outputYear.value,
          MapRun.dateDelimiter, MapRun.pending};
}

std::string Show(const RecordState& s) {
  std::string text = U8(s.record);
  char tail[200];
  std::snprintf(tail, sizeof tail, " | out %u used %u reached %u end %d | in %u field %d | op %02X code %u/%u | %d",
                s.position, s.used, s.reached, s.fieldEnd, s.inPosition, s.inField, s.lastItemOpcode,
                s.codePosition, s.operandPosition, s.dateDelimiter);
  return text + tail;
}

int FastRows(const PreparedMap& prepared) {
  int n = 0;
  for (const PreparedItem& row : prepared.items) n += row.run != RunGeneralItem ? 1 : 0;
  return n;
}

class PreparedMapTest : public test::ItemsTest {
 protected:
  // Runs `records` through both ways and compares them; returns the fast rows.
  int Compare(const std::string& map, const std::vector<std::string>& records, uint32_t capacity, uint8_t fill) {
    Compile(Sj(map), HostToWin);
    PreparedMap prepared;
    PrepareMap(MapRun, program_, &prepared);
    EXPECT_TRUE(prepared.straight) << map;
    for (const std::string& input : records) {
      const auto* bytes = reinterpret_cast<const uint8_t*>(input.data());
      const auto size = static_cast<uint32_t>(input.size());
      LoadInputRecord(bytes, size);
      ResetOutputRecord(capacity, fill);
      MapOutput.reached = 0;
      RunMapRecord(program_);
      const RecordState general = StateNow();
      LoadInputRecord(bytes, size);
      ResetOutputRecord(capacity, fill);
      MapOutput.reached = 0;
      RunPreparedRecord(MapRun, prepared);
      const RecordState fast = StateNow();
      EXPECT_EQ(fast, general) << map << "\ninput " << test::HexOf(input) << "\nfast    " << Show(fast)
                               << "\ngeneral " << Show(general);
      if (fast != general) break;
    }
    folded_ = 0;
    for (const PreparedItem& row : prepared.items) folded_ += row.skip;
    return FastRows(prepared);
  }
  int folded_ = 0;  // the "," rows folded into the row before them, in the last map compared
};

// Record bytes that reach the fast rows' every branch: host digits (so that
// dates and zoned fields are numbers), packed digit pairs, signs, and any byte.
std::vector<std::string> Records(std::mt19937& rng, const std::string& digits, int count) {
  std::vector<std::string> records;
  for (int r = 0; r < count; ++r) {
    const size_t length = r % 7 == 0 ? rng() % 20 : 40 + rng() % 30;  // some records end early
    std::string s(length, '\0');
    const int mix = r % 4;  // 0: digits alone, else more and more other bytes
    for (char& c : s) {
      const unsigned pick = rng() % 10;
      if (mix == 0 || static_cast<int>(pick) < 6 - mix) {
        c = digits[rng() % digits.size()];
      } else if (pick < 8) {
        c = static_cast<char>((rng() % 10) << 4 | (rng() % 10));
      } else {
        c = static_cast<char>(rng());
      }
    }
    records.push_back(s);
  }
  return records;
}

constexpr const char* kMaps[] = {
    // The benchmark's record.
    "Zone\ts7.2\t,\tPack\ts9.2\t,\tBinDisp\ti4s\t,\tDate\tyyyymmdd:yyyy-mm-dd\t,\tZone\t5\t,\tPack\ts5\t,\t"
    "BinDisp\ti2s\t,\tPack\ts13.2\t,\tZone\ts3\t,\tDate\tyymmdd:yyyy-mm-dd",
    // Widths fixed and failing, keep-zero and "B" pictures, 18 digits, binary orders and decimals.
    "Zone\ts3.1:8\tPack\tB4\tZone\t05:$+2\tPack\ts1.17:40\tZone\ts17.1\tPack\t9.2\tZone\ts3.1:0-1\tPack\t018:3\t,\tBinDisp\ti8s.18\t"
    "BinDisp\ti2Xs\tBinDisp\ti4Ns5.2\tBinDisp\ti3s08.4\tBinDisp\ti8\tBinDisp\ti1s",
    // Widths that the record decides: taken by the general handlers.
    "Zone\ts5:~SysRecNum\tBinDisp\ti2s:.+3\tPack\ts5:*\tBinDisp\ti4s:9\t,\tZone\ts3",
    // Every plain date pair with the year rules and delimiters changing on the way.
    "Date\tyyyymmdd:yymmdd\tYear\tW50:S25\tDate\tyymmdd:yyyy-mm-dd\tDateDelim\tHYPHEN\tDate\tyymmdd:yy-mm\t"
    "Year\tS88:W10\tDate\tyymm:mm-dd-yyyy\tDate\tyyyymm:dd-mm-yy\tDateDelim\tPERIOD\tDate\tmmddyy:yyyy\t"
    "Date\tddmmyyyy:mmyy\tDate\tyyyy:yyyy-mm-dd\tDate\tyy:dd-mm-yyyy\tDate\tmmyyyy:yyyymmdd",
    // Eras and dashed input: ReadDate and WriteDate themselves.
    "Date\tyyyymmdd:nyy-mm-dd\tDate\tyyyy-mm-dd:yymmdd\tDate\tgyymmdd:yyyy-mm-dd\tDate\tyymmdd:gyy",
    // Items without a fast way in between, and the delimited marks.
    "Ank\t3\t\"\tZone\ts3\t\"\t,\tNumeric\t4\tPack\ts5\t!R\tBinDisp\ti2s\t_\t2\tDate\tyymmdd:yyyymmdd\t@\t1:60\tZone\t4",
    // Fields with "," after them written back over what the record holds
    // (not at its end), after a gap, and last.
    "Zone\ts7.2\t,\tPack\ts9.2\t,\t@\t0:4\tBinDisp\ti4s\t,\tZone\t5\t,\tDate\tyyyymmdd:yyyy-mm-dd\t,\tPack\ts5\t,\t"
    "@\t:70\tZone\ts3\t,\tPack\ts13.2\t,\tBinDisp\ti2s\t,\tDate\tyymmdd:yyyy-mm-dd\t,\tZone\ts3\t,",
};

TEST_F(PreparedMapTest, GivesWhatTheByteCodeGives) {
  std::mt19937 rng(2112);
  struct Host {
    const char* name;
    std::function<void(PreparedMapTest&)> use;
    std::string digits;  // the host's digits and zoned signs
  };
  const std::vector<Host> hosts = {
      {"EBCDIC", [](PreparedMapTest& t) { t.UseEbcdicHost(); }, "\xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xF9\xC5\xD7"},
      {"JIS8", [](PreparedMapTest& t) { t.UseJis8Host(); }, "0123456789\xB5"},
      {"PC little-endian, vendor 4",
       [](PreparedMapTest& t) {
         t.UsePcHost();
         t.Tweak([](CodeTables& c) {
           c.hostCobolVendor = 4;
           c.hostByteOrder = 1;
         });
       },
       "0123456789}JQ{A"},
      {"PC, vendor 0", [](PreparedMapTest& t) { t.UsePcHost(); }, "0123456789pqy"},
  };
  struct Settings {
    bool delimited, compress, random, hostFileData;
  };
  const Settings settings[] = {
      {true, false, false, false}, {true, true, false, false}, {false, false, false, false},
      {false, false, true, false}, {true, false, false, true},
  };
  int fastRows[std::size(kMaps)] = {};
  int folded[std::size(kMaps)] = {};
  for (const Host& host : hosts) {
    host.use(*this);
    for (const Settings& s : settings) {
      MapRun.settings = MapConversionSettings{};
      MapRun.settings.delimitedOutput = s.delimited;
      MapRun.settings.compress = s.compress;
      MapRun.settings.randomFile = s.random;
      MapRun.settings.hostFileData = s.hostFileData;
      for (size_t m = 0; m < std::size(kMaps); ++m) {
        const std::vector<std::string> records = Records(rng, host.digits, 40);
        SCOPED_TRACE(std::string(host.name) + (s.delimited ? " delimited" : "") + (s.compress ? " compress" : "") +
                     (s.random ? " random" : "") + (s.hostFileData ? " text host" : ""));
        for (uint32_t capacity : {200u, 40u, 23u, 5u}) {
          fastRows[m] = std::max(fastRows[m], Compare(kMaps[m], records, capacity, s.random ? 0x00 : 0x20));
          folded[m] = std::max(folded[m], folded_);
          MapRun.sysRecNum = static_cast<long>(rng() % 40);
          if (HasFailure()) return;
        }
      }
    }
  }
  // The fast rows were taken: every item of the benchmark's record, of the
  // record-decided widths' map the Pack (whose "*" is fixed), the "," and the
  // last Zone, and all the dates.
  EXPECT_EQ(fastRows[0], 19);
  // Every "," of the benchmark's record follows a row that takes it in
  // (delimited without Compress); so do all of the gap map's.
  EXPECT_EQ(folded[0], 9);
  EXPECT_EQ(folded[6], 11);
  EXPECT_EQ(fastRows[2], 3);
  EXPECT_EQ(fastRows[3], 10);
}

// Records converted row by row (RunRecordColumns) give, for every record no
// row refuses, the line the prepared map gives record by record; a record a
// row refuses is marked, and the maps that are not all such fields are not
// planned so.
TEST_F(PreparedMapTest, ColumnsGiveTheLinesOfTheRecordByRecordRun) {
  std::mt19937 rng(77);
  struct Host {
    std::function<void(PreparedMapTest&)> use;
    std::string digits;
  };
  const std::vector<Host> hosts = {
      {[](PreparedMapTest& t) { t.UseEbcdicHost(); }, "\xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xF9\xC5\xD7"},
      {[](PreparedMapTest& t) { t.UsePcHost(); }, "0123456789pqy"},
  };
  const char* maps[] = {
      kMaps[0],
      // Without "," between some fields, a "," at the end, decimals and an 8-byte BinDisp.
      "Pack\ts5\tZone\t05\t,\tBinDisp\ti8s\tDate\tyymmdd:yy/mm/dd\t,\tPack\ts3.4\t,\tBinDisp\ti4s.2\t,",
  };
  for (const Host& host : hosts) {
    host.use(*this);
    MapRun.settings = MapConversionSettings{};
    MapRun.settings.delimitedOutput = true;
    DataRecordFormat format;
    format.direction = HostToWin;
    format.delimited = true;
    format.delimiter = ';';
    format.capacity = 1000;
    for (const char* map : maps) {
      Compile(Sj(map), HostToWin);
      PreparedMap prepared;
      PrepareMap(MapRun, program_, &prepared);
      RecordColumns columns;
      ASSERT_TRUE(PlanRecordColumns(prepared, &columns)) << map;
      // Records of the fields' length, each field made as its kind wants it
      // (host digits with a signed last one, packed digits with a sign
      // nibble, any binary bytes, date digits), every fourth record with one
      // byte anywhere made any byte.
      const uint32_t length = columns.inBytes;
      const uint32_t count = 300;
      std::string records;
      for (uint32_t b = 0; b < count; ++b) {
        std::string record;
        for (size_t r = 0; r < columns.rows.size(); ++r) {
          const ColumnRow& c = columns.rows[r];
          const uint32_t end = r + 1 < columns.rows.size() ? columns.rows[r + 1].inAt : length;
          for (uint32_t i = c.inAt; i < end; ++i) {
            const bool last = i + 1 == end;
            if (c.kind == 1) {
              record += static_cast<char>(rng());
            } else if (c.kind == 0 && c.row->text.packed) {
              record += static_cast<char>((rng() % 10) << 4 | (last ? 0x0C + rng() % 2 : rng() % 10));
            } else {
              record += host.digits[rng() % (last && c.kind == 0 ? host.digits.size() : 10)];
            }
          }
        }
        if (b % 4 == 3) record[rng() % length] = static_cast<char>(rng());
        records += record;
      }
      records.append(16, '\0');
      const uint32_t stride = columns.outBytes + 16;
      std::vector<uint8_t> lines(size_t{count} * stride);
      std::vector<uint8_t> bad(count, 0);
      RunRecordColumns(columns, reinterpret_cast<const uint8_t*>(records.data()), length, count, lines.data(), stride,
                       ';', bad.data());
      int good = 0;
      for (uint32_t b = 0; b < count; ++b) {
        if (bad[b] != 0) continue;
        ++good;
        LoadInputRecord(reinterpret_cast<const uint8_t*>(records.data()) + size_t{b} * length, length);
        ResetOutputRecord(format.capacity, ' ');
        MapOutput.reached = 0;
        RunPreparedRecord(MapRun, prepared);
        const uint32_t n = OutputRecordLength(format);
        std::string want(n, '\0');
        want.resize(FinishDelimited(MapOutput.bytes, n, reinterpret_cast<uint8_t*>(want.data()), ';', false, false));
        const std::string got(reinterpret_cast<const char*>(lines.data()) + size_t{b} * stride,
                              columns.outBytes - (columns.lastComma ? 1 : 0));
        ASSERT_EQ(HexOf(got), HexOf(want)) << map << " record " << b;
      }
      // Both ways were seen: records the rows convert, and records one refuses.
      EXPECT_GT(good, 100) << map;
      EXPECT_LT(good, static_cast<int>(count)) << map;
    }
  }
  // Maps with any other row are not planned by columns.
  for (size_t m = 1; m < std::size(kMaps); ++m) {
    Compile(Sj(kMaps[m]), HostToWin);
    PreparedMap prepared;
    PrepareMap(MapRun, program_, &prepared);
    RecordColumns columns;
    EXPECT_FALSE(PlanRecordColumns(prepared, &columns)) << kMaps[m];
  }
}

// A map of the other direction (PutData, PutRand) prepared for a file runs
// its items through their handlers without stepping through the byte-code:
// for Windows lines, delimited or not, of numbers, dates, text and kanji, and
// every room, the output record, positions and run state are those of the
// byte-code.
TEST_F(PreparedMapTest, WindowsToHostMapsGiveWhatTheByteCodeGives) {
  std::mt19937 rng(9);
  const char* maps[] = {
      "Zone\t*:s7.2\t,\tPack\t*:s9.2\t,\tDispBin\t*:i4s\t,\tDate\tyyyy-mm-dd:yyyymmdd\t,\tZone\t*:5\t,\t"
      "Pack\t*:s5\t,\tDispBin\t*:i2s\t,\tPack\t*:s13.2\t,\tZone\t*:s3\t,\tDate\tyyyy-mm-dd:yymmdd",
      "Ank\t:5\t,\tKanjiMix\t:12\t,\tZone\t4:s3\tBinary\t2\t,\tDate\tyy-mm-dd:yymmdd\t@\t:30\tNumeric\t6",
  };
  const std::string parts[] = {"", "0", "-12", "123.45", "  -7.5 ", "2024-02-29", "99-12-31", "abc", "\x8a\xbf\x8e\x9a",
                               "1e5", "9999999999999", " ", "-0.01", "31068118117.65"};
  for (bool delimited : {true, false}) {
    MapRun.settings = MapConversionSettings{};
    MapRun.settings.randomFile = !delimited;
    for (const char* map : maps) {
      Compile(Sj(map), WinToHost);
      PreparedMap prepared;
      PrepareMap(MapRun, program_, &prepared);
      ASSERT_TRUE(prepared.straight) << map;
      for (int r = 0; r < 60; ++r) {
        std::vector<std::string> fields(1 + rng() % 12);
        for (std::string& f : fields) f = parts[rng() % std::size(parts)];
        for (uint32_t capacity : {64u, 20u, 3u}) {
          auto load = [&] {
            if (delimited) {
              // As ReadDelimitedLine leaves a line: the fields one after another.
              std::string bytes;
              for (size_t k = 0; k < fields.size(); ++k) {
                MapInput.fieldBegin[k] = static_cast<uint32_t>(bytes.size());
                MapInput.fieldLength[k] = static_cast<uint32_t>(fields[k].size());
                bytes += fields[k];
              }
              std::memcpy(MapInput.bytes, bytes.data(), bytes.size());
              MapInput.fieldCount = static_cast<int>(fields.size());
              MapInput.size = static_cast<uint32_t>(bytes.size());
              MapInput.fill = 0;
              SelectInputField(MapInput, 0);
            } else {
              std::string line;
              for (const std::string& f : fields) line += f;
              LoadInputRecord(reinterpret_cast<const uint8_t*>(line.data()), static_cast<uint32_t>(line.size()));
            }
            ResetOutputRecord(capacity, 0x40);
            MapOutput.reached = 0;
          };
          load();
          RunMapRecord(program_);
          const RecordState general = StateNow();
          load();
          RunPreparedRecord(MapRun, prepared);
          const RecordState fast = StateNow();
          ASSERT_EQ(fast, general) << map << " record " << r << " room " << capacity << "\nfast    " << Show(fast)
                                   << "\ngeneral " << Show(general);
        }
      }
    }
  }
}

TEST_F(PreparedMapTest, StatementsAndWatchersRunTheByteCode) {
  // A map with statements is not prepared: the byte-code runs it.
  Compile(Sj(Proc("Zone\ts3{Loop\t2}Jis\t1{EndLoop}")), HostToWin);
  PreparedMap prepared;
  PrepareMap(MapRun, program_, &prepared);
  EXPECT_FALSE(prepared.straight);
  EXPECT_TRUE(prepared.items.empty());
  const std::string input = "\xF1\xF2\xC3" "AB";
  LoadInputRecord(reinterpret_cast<const uint8_t*>(input.data()), 5);
  ResetOutputRecord(100, 0x20);
  RunPreparedRecord(MapRun, prepared);
  EXPECT_EQ(Output(), " 123AB");

  // An observer sees every item of a prepared map, as with the byte-code.
  Compile(Sj("Zone\ts3\t,\tJis\t1"), HostToWin);
  PrepareMap(MapRun, program_, &prepared);
  ASSERT_TRUE(prepared.straight);
  int seen = 0;
  MapRun.observer = [](void* context, const MapRunState&, const MapItemStep&) { ++*static_cast<int*>(context); };
  MapRun.observerContext = &seen;
  LoadInputRecord(reinterpret_cast<const uint8_t*>(input.data()), 5);
  ResetOutputRecord(100, 0x20);
  RunPreparedRecord(MapRun, prepared);
  MapRun.observer = nullptr;
  MapRun.observerContext = nullptr;
  EXPECT_EQ(seen, 3);
}

}  // namespace
}  // namespace zq
