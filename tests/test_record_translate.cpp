// Record translation for GetText: the AVX-512 VBMI way gives the same lines as
// the portable way on random records through several tables, never reads a
// byte past the record nor writes past the room it was given.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "codes/code_tables.h"
#include "convert/record_translate.h"

namespace zq {
namespace {

// `size` usable bytes that end exactly where an inaccessible page begins.
class GuardedBytes {
 public:
  explicit GuardedBytes(size_t size) : size_(size) {
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    span_ = (size + page_ - 1) / page_ * page_ + page_;
    base_ = static_cast<uint8_t*>(mmap(nullptr, span_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    EXPECT_NE(base_, MAP_FAILED);
    EXPECT_EQ(mprotect(base_ + span_ - page_, page_, PROT_NONE), 0);
  }
  ~GuardedBytes() { munmap(base_, span_); }
  uint8_t* data() { return base_ + span_ - page_ - size_; }

 private:
  size_t size_, page_, span_;
  uint8_t* base_;
};

// The tables the record loop meets: the delivered kind (EBCDIC 0x40 blank),
// identity, and one where many bytes turn into blanks, NULs, 0x81 and 0x40.
std::vector<std::vector<uint8_t>> Tables() {
  std::vector<std::vector<uint8_t>> tables;
  std::vector<uint8_t> ebcdic(256), identity(256), tricky(256);
  for (int b = 0; b < 256; ++b) {
    ebcdic[b] = static_cast<uint8_t>(0x21 + b % 94);
    identity[b] = static_cast<uint8_t>(b);
    static const uint8_t kSpecial[] = {0x20, 0x00, 0x09, 0x0A, 0x0D, 0x81, 0x40, 0x41, 0xE0};
    tricky[b] = kSpecial[(b * 7) % (sizeof kSpecial)];
  }
  ebcdic[0x40] = 0x20;
  ebcdic[0x00] = 0x00;
  ebcdic[0x05] = 0x09;
  ebcdic[0x43] = 0x81;  // so that 0x43 0x44 ends as 81 40
  ebcdic[0x44] = 0x40;
  tables.push_back(ebcdic);
  tables.push_back(identity);
  tables.push_back(tricky);
  return tables;
}

// Records biased to what the kernels decide on: blank runs at the end,
// NULs, 81 40 pairs, bytes with the top bit.
std::string RandomRecord(std::mt19937& rng, size_t length) {
  static const uint8_t kBytes[] = {0x40, 0x40, 0x40, 0x00, 0x05, 0x43, 0x44, 0x20, 0x81, 0xC1, 0xF0, 0xFF, 0x0D, 0x0A};
  std::string r(length, '\0');
  for (auto& c : r) c = static_cast<char>(rng() % 3 == 0 ? rng() % 256 : kBytes[rng() % sizeof kBytes]);
  if (length > 0 && rng() % 2 == 0) {
    size_t tail = rng() % (length + 1);
    for (size_t i = length - tail; i < length; ++i) r[i] = static_cast<char>(rng() % 4 == 0 ? 0x43 + rng() % 2 : 0x40);
  }
  return r;
}

std::string Translate(const RecordTable& t, const std::string& record) {
  GuardedBytes in(record.size() == 0 ? 1 : record.size());
  uint8_t* at = in.data() + (record.size() == 0 ? 1 : 0);
  std::copy(record.begin(), record.end(), at);
  GuardedBytes out(kRecordOutRoom);
  size_t n = TranslateRecord(t, at, record.size(), out.data());
  EXPECT_LE(n, kLineRoom);
  return std::string(reinterpret_cast<const char*>(out.data()), n);
}

TEST(RecordTranslateTest, BothWaysGiveTheSameLines) {
  if (!HasVbmiWay()) GTEST_SKIP() << "this processor has no AVX-512 VBMI; only the portable way runs";
  std::mt19937 rng(20261213);
  static RecordTable portable, vbmi;
  for (const auto& table : Tables()) {
    PrepareRecordTable(portable, table.data(), RecordWay::Portable);
    PrepareRecordTable(vbmi, table.data(), RecordWay::Vbmi);
    ASSERT_NE(portable.kernel, vbmi.kernel);
    std::vector<size_t> lengths = {0, 1, 2, 7, 8, 63, 64, 65, 80, 127, 128, 129, 200, 256};
    for (int i = 0; i < 300; ++i) lengths.push_back(rng() % 400);
    lengths.push_back(kLineRoom - 1);
    lengths.push_back(kLineRoom);
    lengths.push_back(kLineRoom + 2);  // longer records are cut at the line room
    for (size_t length : lengths) {
      std::string record = RandomRecord(rng, length);
      EXPECT_EQ(Translate(vbmi, record), Translate(portable, record)) << "length " << length;
    }
  }
}

TEST(RecordTranslateTest, EveryByteAtSeveralPlaces) {
  // Each of the 256 bytes at four places of a 70-byte record, through a table
  // that maps no two bytes alike: a wrong table quarter or lane shows as a
  // wrong byte.
  std::vector<uint8_t> table(256);
  for (int b = 0; b < 256; ++b) table[b] = static_cast<uint8_t>((b * 167 + 13) & 0xFF);  // a permutation
  for (RecordWay way : {RecordWay::Portable, RecordWay::Vbmi}) {
    if (way == RecordWay::Vbmi && !HasVbmiWay()) continue;
    static RecordTable t;
    PrepareRecordTable(t, table.data(), way);
    for (int b = 0; b < 256; ++b) {
      for (size_t at = 0; at < 70; at += 23) {
        std::string record(70, '\x01');  // 0x01 -> 0xB4, no blank
        record[at] = static_cast<char>(b);
        std::string want;
        for (char c : record) want += static_cast<char>(table[static_cast<uint8_t>(c)]);
        want.erase(want.find_last_not_of(std::string(" \t\r\n\0", 5)) + 1);  // trailing blanks go
        const size_t nul = want.find('\0');
        if (nul != std::string::npos) want.erase(nul, 1);  // an inner NUL is removed
        EXPECT_EQ(Translate(t, record), want) << "way " << static_cast<int>(way) << ", byte " << b << " at " << at;
      }
    }
  }
}

TEST(RecordTranslateTest, LinesLoseTrailingBlanksAndNuls) {
  // Through the first test table: 0xC1 -> '&', 0xC2 -> '\'', 0x40 -> blank,
  // 0x43 0x44 -> 81 40. Each case through every way this processor has.
  const std::vector<uint8_t> ebcdic = Tables()[0];
  struct Case {
    std::string record, line;
  } cases[] = {
      {"\xC1\xC2\x40\x40", "&'"},                                   // single blanks trimmed
      {std::string("\xC1\x00\xC2\x40\x00", 5), "&'"},               // NULs removed, trailing NUL trimmed
      {"\xC1\x43\x44\x40", "&"},                                    // ends in a full-width blank
      {"\x43\x44\x40", ""},                                          // a full-width blank only
      {"\x43\x43\x44", "\x81\x81\x40"},                            // 81 81 is one character, 40 no blank
      {std::string(64, '\x40') + "\xC1", std::string(64, ' ') + "&"},  // leading blanks stay
      {"\xC1" + std::string(130, '\x40'), "&"},
      {std::string(70, '\x40'), ""},
      {"", ""},
  };
  for (RecordWay way : {RecordWay::Portable, RecordWay::Vbmi}) {
    if (way == RecordWay::Vbmi && !HasVbmiWay()) continue;
    static RecordTable t;
    PrepareRecordTable(t, ebcdic.data(), way);
    for (const Case& c : cases)
      EXPECT_EQ(Translate(t, c.record), c.line) << "way " << static_cast<int>(way) << ", record of " << c.record.size();
  }
}

TEST(RecordTranslateTest, WholeRecordsGiveTheLinesOfSingleOnes) {
  // Many records in one call against one record a call plus CR LF, for every
  // way and table, records short and long (cut at the line room), ending in
  // blanks, NULs and full-width blanks.
  std::mt19937 rng(7);
  for (RecordWay way : {RecordWay::Portable, RecordWay::Vbmi}) {
    if (way == RecordWay::Vbmi && !HasVbmiWay()) continue;
    for (const auto& table : Tables()) {
      static RecordTable t;
      PrepareRecordTable(t, table.data(), way);
      for (size_t length : {size_t{1}, size_t{7}, size_t{64}, size_t{80}, size_t{129}, size_t{300}, kLineRoom + 5}) {
        const size_t count = length > 1000 ? 2 : 1 + rng() % 40;
        std::string records;
        for (size_t k = 0; k < count; ++k) records += RandomRecord(rng, length);
        std::string want;
        for (size_t k = 0; k < count; ++k) want += Translate(t, records.substr(k * length, length)) + "\r\n";
        GuardedBytes in(records.size());
        std::copy(records.begin(), records.end(), in.data());
        GuardedBytes out(count * (std::min(length, kLineRoom) + 2) + 64);
        const size_t n = TranslateRecordsToLines(t, in.data(), length, count, out.data());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data()), n), want)
            << "way " << static_cast<int>(way) << ", " << count << " records of " << length;
      }
    }
  }
}

TEST(RecordTranslateTest, IdentityKeepsInnerBlanks) {
  static RecordTable t;
  PrepareRecordTable(t, kIdentityAnk);
  std::string line;
  for (int b = 1; b < 256; ++b) line += static_cast<char>(b);
  EXPECT_EQ(Translate(t, line + "  \t\r\n"), line);
}

}  // namespace
}  // namespace zq
