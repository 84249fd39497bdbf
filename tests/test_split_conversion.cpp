// A conversion in parts: the pieces the workers and the parts rest on (a
// reader restricted to a byte range, the record ranges of the parts, merged
// unconverted-kanji logs) and a GetText run in worker processes, whose
// output, log and progress must be those of the one-process run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "codes/unconverted_log.h"
#include "convert/split_conversion.h"
#include "platform/file_io.h"
#include "tests/convert_setup.h"

namespace zq {
namespace {

using test::ConvertTest;

TEST(SplitConversionTest, RestrictedReaderSeesOnlyItsRange) {
  test::TempDir dir;
  std::string data;
  for (int i = 0; i < 700000; ++i) data += static_cast<char>('a' + i % 26);
  test::WriteFile(dir / "in", data);
  struct Case { uint64_t begin, end; } cases[] = {{0, 10}, {5, 300000}, {299999, 700000}, {700000, 700000}, {100, 50}};
  for (const Case& c : cases) {
    FileReader in;
    ASSERT_EQ(in.Open(dir / "in"), 0);
    ASSERT_EQ(in.Restrict(c.begin, c.end), 0);
    EXPECT_EQ(in.Consumed(), c.begin);
    std::string got;
    for (;;) {
      std::span<const uint8_t> span;
      ASSERT_EQ(in.ReadSpan(span), 0);
      if (span.empty()) break;
      got.append(reinterpret_cast<const char*>(span.data()), span.size());
    }
    const std::string want = c.end > c.begin ? data.substr(c.begin, c.end - c.begin) : std::string();
    EXPECT_EQ(got, want) << c.begin << "-" << c.end;
    EXPECT_TRUE(in.AtEnd());
  }
}

// The ordered writer's copy: after what the writer holds, the first `size`
// bytes of another file, whole.
TEST(SplitConversionTest, CopyFromAppendsAfterTheBufferedBytes) {
  test::TempDir dir;
  std::string chunk;
  for (int i = 0; i < 600000; ++i) chunk += static_cast<char>(i * 7 % 251);
  test::WriteFile(dir / "chunk", chunk);
  int fd = open((dir / "chunk").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  FileWriter out;
  ASSERT_EQ(out.Create(dir / "out"), 0);
  ASSERT_EQ(out.Write(std::string_view("head")), 0);
  ASSERT_EQ(out.CopyFrom(fd, 599999), 0);
  ASSERT_EQ(out.Write(std::string_view("tail")), 0);
  EXPECT_EQ(out.Written(), 4u + 599999u + 4u);
  ASSERT_EQ(out.Close(), 0);
  close(fd);
  EXPECT_EQ(test::ReadFile(dir / "out"), "head" + chunk.substr(0, 599999) + "tail");
}

TEST(SplitConversionTest, PartsCoverEveryRecordOnce) {
  for (uint64_t records : {0ull, 1ull, 2ull, 7ull, 1000ull, 1000003ull}) {
    for (int n : {1, 2, 3, 4, 7, 9999}) {
      uint64_t next = 0;
      for (int k = 1; k <= n; ++k) {
        uint64_t first = 0, end = 0;
        PartRecords(records, k, n, &first, &end);
        ASSERT_EQ(first, next) << records << " " << k << "/" << n;
        ASSERT_LE(end - first, records / static_cast<uint64_t>(n) + 1);
        next = end;
      }
      EXPECT_EQ(next, records) << records << " / " << n;
    }
  }
}

// Codes met in two halves, merged, give the log of meeting them in one go.
TEST(SplitConversionTest, MergedLogsAreTheWholeRunsLog) {
  std::vector<uint32_t> codes;
  for (int i = 0; i < 2000; ++i) codes.push_back(0x4000u + static_cast<uint32_t>((i * 7919) % 300));
  auto record = [&](size_t from, size_t to) {
    ClearUnconvertedKanjiLog(kLogHostToWin);
    for (size_t i = from; i < to; ++i) {
      LogSite.record = static_cast<int64_t>(i);
      LogSite.inputPosition = static_cast<int64_t>(i % 80);
      RecordUnconvertedKanji(kLogHostToWin, codes[i]);
    }
    return UnconvertedLogs[kLogHostToWin];
  };
  const UnconvertedKanjiLog whole = record(0, codes.size());
  const UnconvertedKanjiLog first = record(0, 777);
  const UnconvertedKanjiLog second = record(777, codes.size());
  ClearUnconvertedKanjiLog(kLogHostToWin);
  MergeUnconvertedLog(kLogHostToWin, first);
  MergeUnconvertedLog(kLogHostToWin, second);
  const UnconvertedKanjiLog& merged = UnconvertedLogs[kLogHostToWin];
  ASSERT_EQ(merged.entryCount, whole.entryCount);
  for (int i = 0; i < whole.entryCount; ++i) {
    EXPECT_EQ(merged.entries[i].code, whole.entries[i].code) << i;
    EXPECT_EQ(merged.entries[i].count, whole.entries[i].count) << i;
    EXPECT_EQ(merged.entries[i].firstRecord, whole.entries[i].firstRecord) << i;
    EXPECT_EQ(merged.entries[i].firstInputPosition, whole.entries[i].firstInputPosition) << i;
  }
}

class SplitRunTest : public ConvertTest {
 protected:
  void TearDown() override {
    Process.jobs = 0;
    SplitChunkBytes = kChunkBytes;
    ConvertTest::TearDown();
  }
};

// GetText Kanjimix over 3,001 records (a short last one too) in three
// workers, in chunks of 16 KiB (15 chunks, most of them started after the
// ordered writer has put others out): the output and log of the one-process
// run, and a percentage that only rises and ends at 100.
TEST_F(SplitRunTest, WorkersGiveTheOneProcessRun) {
  std::string in;
  for (int i = 0; i < 3000; ++i) {
    std::string rec = "\xC1\x0E\x45\x41";
    rec += i % 7 == 0 ? "\x7F\x41" : "\x45\x42";
    rec += "\x0F";
    rec.resize(80, '\x40');
    in += rec;
  }
  in += "\xC2\xC3";
  test::WriteFile(host + "/IN.DAT", in);
  std::string outputs[2], logs[2];
  for (int pass = 0; pass < 2; ++pass) {
    Process.jobs = pass == 0 ? 1 : 3;
    SplitChunkBytes = 16 * 1024;
    frontend.shown.clear();
    ASSERT_EQ(Run(CmdGetText, "A:IN.DAT\tout.txt\t/Code\tKanjimix"), 0) << LastError();
    outputs[pass] = test::ReadFile(work + "/out.txt");
    logs[pass] = test::ReadFile(install + "/Zqglog.txt");
    int last = -1;
    for (const std::string& line : frontend.Lines(kPmStatus2)) {
      if (line.empty() || line.back() != '%') continue;
      size_t digits = line.find_last_not_of("0123456789", line.size() - 2) + 1;
      int percent = std::stoi(line.substr(digits, line.size() - 1 - digits));
      EXPECT_GE(percent, last) << "pass " << pass;
      EXPECT_LE(percent, 100) << "pass " << pass;
      last = percent;
    }
    EXPECT_EQ(last, 100) << "pass " << pass;
  }
  EXPECT_EQ(outputs[1], outputs[0]);
  EXPECT_EQ(logs[1], logs[0]);
  EXPECT_NE(logs[0].find("7F41"), std::string::npos);
  EXPECT_EQ(std::count(outputs[0].begin(), outputs[0].end(), '\n'), 3001);
}

}  // namespace
}  // namespace zq
