// A conversion in parts: the pieces the workers and the parts rest on (a
// reader restricted to a byte range, the record ranges of the parts, merged
// unconverted-kanji logs) and a GetText run in worker processes, whose
// output, log and progress must be those of the one-process run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "codes/unconverted_log.h"
#include "convert/line_services.h"
#include "convert/split_conversion.h"
#include "map/data_commands.h"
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

std::vector<InputPiece> Plan(const std::string& bytes, const RecordRules& rules, int n, int upto = -1) {
  return PlanInputPieces(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), rules, n,
                         upto < 0 ? n : upto);
}

constexpr uint64_t kU = kRecordsUnknown;
const RecordRules kLines{};
const RecordRules kLinesEof{0, false, true};
const RecordRules kDelimitedEof{0, true, true};

// Where each of the pieces `got` begins and ends, and its records.
void ExpectPieces(const std::vector<InputPiece>& got, const std::vector<InputPiece>& want, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].begin, want[i].begin) << what << " piece " << i + 1;
    EXPECT_EQ(got[i].end, want[i].end) << what << " piece " << i + 1;
    EXPECT_EQ(got[i].firstRecord, want[i].firstRecord) << what << " piece " << i + 1;
    EXPECT_EQ(got[i].endRecord, want[i].endRecord) << what << " piece " << i + 1;
  }
}

// Where the pieces of a table of Windows inputs begin and end, and the lines
// before them.
TEST(SplitConversionTest, PiecesEndAtLineEnds) {
  struct Case {
    const char* what;
    std::string bytes;
    RecordRules rules;
    int n;
    std::vector<InputPiece> want;
  };
  const std::string longLine = std::string(1000, 'x') + "\n";
  const Case cases[] = {
      {"CR LF", "ab\r\ncd\r\nef\r\n", kLines, 3, {{0, 4, 0, 1}, {4, 8, 1, 2}, {8, 12, 2, kU}}},
      // A lone CR is dropped by the reader, never a line end.
      {"lone CR", "a\rb\nc\rd\n", kLines, 4, {{0, 4, 0, 1}, {4, 4, 1, 1}, {4, 8, 1, kU}, {8, 8, 1, kU}}},
      {"FF is text in lines", "a\fb\nc\fd\n", kLines, 2, {{0, 4, 0, 1}, {4, 8, 1, kU}}},
      {"FF ends a delimited line", "a\fb\nc\fd\n", kDelimitedEof, 4,
       {{0, 2, 0, 1}, {2, 4, 1, 2}, {4, 6, 2, 3}, {6, 8, 3, kU}}},
      {"no final line end", "ab\ncd", kLines, 2, {{0, 3, 0, 1}, {3, 5, 1, kU}}},
      {"empty file", "", kLinesEof, 3, {{0, 0, 0, kU}, {0, 0, 0, kU}, {0, 0, 0, kU}}},
      {"one line longer than a piece", longLine + "y\n", kLines, 4,
       {{0, 1001, 0, 1}, {1001, 1001, 1, 1}, {1001, 1001, 1, 1}, {1001, 1003, 1, kU}}},
      {"one line over every piece", longLine, kLines, 3, {{0, 1001, 0, kU}, {1001, 1001, 0, kU}, {1001, 1001, 0, kU}}},
      // Under EOF the piece holding the first 0x1A runs to the end; the rest
      // are empty. Without EOF the 0x1A is text.
      {"0x1A in the middle", "ab\ncd\n\x1A" "ef\ngh\n", kLinesEof, 3,
       {{0, 6, 0, 2}, {6, 13, 2, kU}, {13, 13, 2, 2}}},
      {"0x1A as text", "ab\ncd\n\x1A" "ef\ngh\n", kLines, 3, {{0, 6, 0, 2}, {6, 10, 2, 3}, {10, 13, 3, kU}}},
      {"0x1A at the end", "ab\ncd\n\x1A", kLinesEof, 2, {{0, 3, 0, 1}, {3, 7, 1, kU}}},
      {"0x1A first", "\x1A" "ab\ncd\n", kLinesEof, 2, {{0, 7, 0, kU}, {7, 7, 0, 0}}},
      // Fixed records of 4 bytes (PutRand): the 0x1A in record 3 ends the data.
      {"fixed, 0x1A", "AAAABBBBC\x1A" "CCDDDDEE", {4, false, true}, 4,
       {{0, 4, 0, 1}, {4, 8, 1, 2}, {8, 18, 2, kU}, {18, 18, 3, 3}}},
      {"fixed, short last", "AAAABBBBCC", {4, false, false}, 2, {{0, 4, 0, 1}, {4, 10, 1, 3}}},
      // Runs of line ends longer than a counter of 255 per 16 bytes holds.
      {"empty lines", std::string(10000, '\n'), kLines, 2, {{0, 5000, 0, 5000}, {5000, 10000, 5000, kU}}},
      {"LF and FF by turns", [] {
         std::string s;
         for (int i = 0; i < 5000; ++i) s += "\n\f";
         return s;
       }(), kDelimitedEof, 2, {{0, 5000, 0, 5000}, {5000, 10000, 5000, kU}}},
  };
  for (const Case& c : cases) {
    const std::vector<InputPiece> got = Plan(c.bytes, c.rules, c.n);
    ExpectPieces(got, c.want, c.what);
    if (got.size() != c.want.size()) continue;
    // A part plans only the pieces up to its own, alike.
    for (int k = 1; k <= c.n; ++k) {
      const std::vector<InputPiece> some = Plan(c.bytes, c.rules, c.n, k);
      ASSERT_EQ(some.size(), static_cast<size_t>(k)) << c.what;
      EXPECT_EQ(some.back().begin, got[k - 1].begin) << c.what << " upto " << k;
      EXPECT_EQ(some.back().end, got[k - 1].end) << c.what << " upto " << k;
    }
  }
}

// Pieces at nominal byte ends (the workers' chunks): fixed records end with
// the last record that begins before the end, lines after the first line
// end at or after it, and the last piece runs to the end of the data.
TEST(SplitConversionTest, PiecesAtNominalEnds) {
  struct Case {
    const char* what;
    std::string bytes;
    RecordRules rules;
    std::vector<uint64_t> ends;
    std::vector<InputPiece> want;
  };
  const RecordRules fixed4{4, false, false};
  const Case cases[] = {
      {"fixed", "AAAABBBBCCCCDD", fixed4, {5, 9, 14}, {{0, 4, 0, 1}, {4, 8, 1, 2}, {8, 14, 2, 4}}},
      {"fixed, an end inside the first record", "AAAABBBBCCCCDD", fixed4, {2, 14}, {{0, 0, 0, 0}, {0, 14, 0, 4}}},
      {"fixed, the last end short of the data", "AAAABBBBCCCCDD", fixed4, {4, 8}, {{0, 4, 0, 1}, {4, 14, 1, 4}}},
      {"fixed, 0x1A", "AAAAB\x1A" "BBCCCCDD", {4, false, true}, {4, 12, 14},
       {{0, 4, 0, 1}, {4, 14, 1, kU}, {14, 14, 2, 2}}},
      {"lines", "ab\ncd\nef\n", kLines, {1, 4, 9}, {{0, 3, 0, 1}, {3, 6, 1, 2}, {6, 9, 2, kU}}},
      {"lines, two ends in one line", "abcdef\ngh\n", kLines, {2, 4, 10}, {{0, 7, 0, 1}, {7, 7, 1, 1}, {7, 10, 1, kU}}},
      {"lines, 0x1A", "ab\n\x1A" "cd\nef\n", kLinesEof, {3, 6, 10}, {{0, 3, 0, 1}, {3, 10, 1, kU}, {10, 10, 1, 1}}},
  };
  for (const Case& c : cases) {
    const std::vector<InputPiece> got =
        PlanInputPiecesAt(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), c.rules, c.ends);
    ExpectPieces(got, c.want, c.what);
    if (got.size() != c.want.size()) continue;
  }
}

// Random Windows inputs at random nominal ends, planned from memory and from
// a file: the pieces of the plain reading of the rules (each piece after the
// first line end at or after the byte before its nominal end, its lines
// counted; the piece holding the first 0x1A, under EOF, to the end). Lines
// run long and unended, past the search's first windows and a file block.
TEST(SplitConversionTest, PlansMatchThePlainReadingOfTheRules) {
  test::TempDir dir;
  auto plain = [](const std::string& b, const RecordRules& r, const std::vector<uint64_t>& ends) {
    const uint64_t size = b.size();
    auto lineEnd = [&](uint64_t i) { return b[i] == '\n' || (r.formFeedEnds && b[i] == '\f'); };
    std::vector<InputPiece> out;
    uint64_t pos = 0, records = 0;
    bool ended = false;
    for (size_t k = 0; k < ends.size(); ++k) {
      InputPiece p{pos, pos, records, records};
      if (!ended) {
        uint64_t end = pos;
        if (k + 1 == ends.size()) {
          end = size;
        } else if (const uint64_t nominal = std::min(ends[k], size); nominal > pos) {
          end = size;
          for (uint64_t i = nominal - 1; i < size; ++i) {
            if (lineEnd(i)) {
              end = i + 1;
              break;
            }
          }
          if (r.stopAtEofMark && b.substr(pos, end - pos).find('\x1A') != std::string::npos) {
            ended = true;
            end = size;
          }
        }
        p.end = end;
        if (end == size) {
          p.endRecord = kRecordsUnknown;
        } else {
          for (uint64_t i = pos; i < end; ++i) records += lineEnd(i) ? 1 : 0;
          p.endRecord = records;
        }
        pos = end;
      }
      out.push_back(p);
    }
    return out;
  };
  uint64_t seed = 21;
  auto next = [&](uint64_t n) {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    return (seed >> 33) % n;
  };
  const RecordRules rules[] = {kLines, kLinesEof, kDelimitedEof};
  for (int round = 0; round < 60; ++round) {
    std::string bytes;
    const uint64_t size = round % 20 == 19 ? (2u << 20) + next(5000) : next(30000);
    while (bytes.size() < size) {
      switch (next(40)) {
        case 0: bytes.append(next(20000), 'L'); break;  // a long line
        case 1: bytes += '\x1A'; break;
        case 2: bytes += '\f'; break;
        case 3: bytes += "\r\n"; break;
        case 4: case 5: case 6: case 7: case 8: case 9: bytes += '\n'; break;
        default: bytes.append(1 + next(60), 'a'); break;
      }
    }
    bytes.resize(size);
    // Half the ends anywhere, half at or just after a line end.
    std::vector<uint64_t> lineEnds;
    for (uint64_t i = 0; i < size; ++i) {
      if (bytes[i] == '\n' || bytes[i] == '\f') lineEnds.push_back(i);
    }
    std::vector<uint64_t> ends;
    for (uint64_t n = 1 + next(12), k = 1; k < n; ++k) {
      ends.push_back(lineEnds.empty() || next(2) == 0 ? next(size + 1)
                                                        : std::min(size, lineEnds[next(lineEnds.size())] + next(3)));
    }
    std::sort(ends.begin(), ends.end());
    ends.push_back(size);
    test::WriteFile(dir / "in", bytes);
    for (const RecordRules& r : rules) {
      const std::string what = "round " + std::to_string(round) + " size " + std::to_string(size) + " ff " +
                               std::to_string(r.formFeedEnds) + " eof " + std::to_string(r.stopAtEofMark);
      const std::vector<InputPiece> want = plain(bytes, r, ends);
      ExpectPieces(PlanInputPiecesAt(reinterpret_cast<const uint8_t*>(bytes.data()), size, r, ends), want,
                   what.c_str());
      const int fd = open((dir / "in").c_str(), O_RDONLY | O_CLOEXEC);
      std::vector<InputPiece> read;
      EXPECT_EQ(PlanInputPiecesAtFile(fd, size, r, ends, &read), 0) << what;
      std::vector<InputPiece> bounds;
      EXPECT_EQ(PlanInputPieceBoundsAtFile(fd, size, r, ends, &bounds), 0) << what;
      close(fd);
      ExpectPieces(read, want, (what + " (file)").c_str());
      ExpectPieces(bounds, PlanInputPieceBoundsAt(reinterpret_cast<const uint8_t*>(bytes.data()), size, r, ends),
                   (what + " (bounds from a file)").c_str());
      // The workers' way: the plan gives only the bounds; each chunk (a
      // piece that is not empty) is counted in blocks by its worker, takes
      // its first record from the chunk before and publishes its end.
      std::vector<InputPiece> counted;
      uint64_t before = 0;  // the end the chunk before published
      for (size_t k = 0; k < bounds.size(); ++k) {
        InputPiece p = bounds[k];
        if (p.end == p.begin) continue;
        EXPECT_EQ(p.firstRecord, p.begin == 0 ? 0 : kRecordsUnknown) << what;
        PieceCount count;
        for (uint64_t at = p.begin; at < p.end;) {
          const uint64_t block = std::min<uint64_t>(p.end - at, 1 + next(9000));
          CountPieceBytes(reinterpret_cast<const uint8_t*>(bytes.data()) + at, block, r, &count);
          at += block;
        }
        if (before == kRecordsUnknown) break;  // beyond the end of the data
        p.firstRecord = before;
        p.endRecord = !count.marked && p.end < size ? before + count.lines : kRecordsUnknown;
        if (count.marked) p.end = size;
        before = p.endRecord;
        counted.push_back(p);
      }
      std::vector<InputPiece> wanted;
      for (const InputPiece& p : want) {
        if (p.end > p.begin) wanted.push_back(p);
      }
      ExpectPieces(counted, wanted, (what + " (counted by chunk)").c_str());
    }
  }
}

// The workers' chunks: every byte once, none larger than the largest chunk
// (but the last, by less than the smallest), shrinking toward the end, and
// never a crumb smaller than the smallest chunk.
TEST(SplitConversionTest, ChunksShrinkTowardTheEnd) {
  constexpr uint64_t kMiB = 1u << 20;
  struct Case {
    uint64_t size;
    int jobs;
    uint64_t maxChunk, minChunk;
  } cases[] = {
      {1000 * kMiB, 2, 32 * kMiB, kMiB}, {108 * kMiB + 17, 2, 32 * kMiB, kMiB}, {8 * kMiB, 4, 32 * kMiB, kMiB},
      {100000, 3, 2048, 64},           {kMiB / 2, 2, 32 * kMiB, kMiB},       {1, 2, 32 * kMiB, kMiB},
      {uint64_t{1} << 44, 64, 32 * kMiB, kMiB},
  };
  for (const Case& c : cases) {
    const std::vector<uint64_t> ends = ShrinkingChunkEnds(c.size, c.jobs, c.maxChunk, c.minChunk);
    ASSERT_FALSE(ends.empty()) << c.size;
    EXPECT_EQ(ends.back(), c.size);
    uint64_t at = 0, previous = UINT64_MAX;
    for (size_t i = 0; i < ends.size(); ++i) {
      ASSERT_GT(ends[i], at) << c.size << " chunk " << i;
      const uint64_t step = ends[i] - at;
      const bool last = i + 1 == ends.size();
      EXPECT_LE(step, last ? c.maxChunk + c.minChunk : c.maxChunk) << c.size << " chunk " << i;
      if (c.size >= c.minChunk) {
        EXPECT_GE(step, c.minChunk) << c.size << " chunk " << i;
      }
      if (!last) {
        EXPECT_LE(step, previous) << c.size << " chunk " << i;
      }
      previous = step;
      at = ends[i];
    }
    // A few dozen chunks more than the largest ones would make.
    EXPECT_LE(ends.size(), c.size / c.maxChunk + 10 * static_cast<uint64_t>(c.jobs) + 2) << c.size;
  }
  EXPECT_TRUE(ShrinkingChunkEnds(0, 2, 32, 1).empty());
  // The first of 1000 MiB in two workers are the largest; the last ones are
  // small.
  const std::vector<uint64_t> ends = ShrinkingChunkEnds(1000 * kMiB, 2, 32 * kMiB, kMiB);
  EXPECT_EQ(ends[0], 32 * kMiB);
  EXPECT_LE(ends.back() - ends[ends.size() - 2], 2 * kMiB);
}

// The readers themselves, run over each piece (restricted as a worker's
// input is) from a fresh state, give the lines the whole file gives, and the
// first line of a piece is the line the piece says: nothing crosses a
// boundary the plan chooses (CR, TAB expansion, quotes, NUL, the line-length
// limit, 0x1A).
TEST(SplitConversionTest, ReadersSeeTheSameLinesInPieces) {
  test::TempDir dir;
  std::string mixed;
  for (int i = 0; i < 400; ++i) {
    mixed += "a\tb" + std::to_string(i);
    mixed += i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r\r\n";
    if (i % 17 == 0) mixed += "\"q,\tx\"\f,\"open\n";  // a quote left open at a line end
    if (i % 23 == 0) mixed += std::string(40000, 'L') + "\n";  // past the line limit
    if (i % 31 == 0) mixed += std::string("n\0ul\rcr", 7) + "\n";
  }
  // Past a block of the file planner (1 MiB) too.
  const std::string inputs[] = {mixed,  mixed + "tail", mixed.substr(0, 9000) + "\x1A" + mixed.substr(9000),
                                "",     "\n\n\n",       "\x1A",
                                mixed + mixed + "\x1A"};
  struct Reading {
    RecordRules rules;
    bool delimited;
  } readings[] = {{kLines, false}, {kLinesEof, false}, {kDelimitedEof, true}, {{0, true, false}, true}};
  static InputRecord record;
  for (const std::string& bytes : inputs) {
    test::WriteFile(dir / "in", bytes);
    for (const Reading& reading : readings) {
      // The lines of [begin, end) as the reader gives them.
      auto lines = [&](uint64_t begin, uint64_t end) {
        std::vector<std::string> got;
        FileReader file;
        EXPECT_EQ(file.Open(dir / "in"), 0);
        EXPECT_EQ(file.Restrict(begin, end), 0);
        static LineReader reader;
        ResetLineReader(reader, &file, reading.rules.stopAtEofMark, false, 8);
        for (;;) {
          if (reading.delimited) {
            long used = ReadDelimitedLine(reader, ',', record);
            if (used <= 0) break;
            std::string line(reinterpret_cast<const char*>(record.bytes), record.size);
            got.push_back(line + "|" + std::to_string(record.fieldCount));
          } else {
            int n = ReadLine(reader);
            if (n < 0) break;
            got.emplace_back(reinterpret_cast<const char*>(reader.line), static_cast<size_t>(n));
          }
        }
        return got;
      };
      const std::vector<std::string> whole = lines(0, bytes.size());
      for (int n : {2, 3, 5, 8, 40}) {
        const std::vector<InputPiece> pieces = Plan(bytes, reading.rules, n);
        // The plan read from the file is the plan of the bytes in memory.
        {
          const int fd = open((dir / "in").c_str(), O_RDONLY | O_CLOEXEC);
          std::vector<InputPiece> read;
          EXPECT_EQ(PlanInputPiecesOfFile(fd, bytes.size(), reading.rules, n, n, &read), 0);
          close(fd);
          ASSERT_EQ(read.size(), pieces.size());
          for (size_t i = 0; i < read.size(); ++i) {
            EXPECT_EQ(read[i].end, pieces[i].end) << n << " " << i;
            EXPECT_EQ(read[i].firstRecord, pieces[i].firstRecord) << n << " " << i;
          }
        }
        std::vector<std::string> joined;
        uint64_t next = 0;
        for (const InputPiece& piece : pieces) {
          ASSERT_EQ(piece.begin, next) << n;
          next = piece.end;
          if (piece.end == piece.begin) continue;
          EXPECT_EQ(piece.firstRecord, joined.size()) << n;
          const std::vector<std::string> part = lines(piece.begin, piece.end);
          if (piece.endRecord != kRecordsUnknown) {
            EXPECT_EQ(piece.endRecord - piece.firstRecord, part.size()) << n;
          }
          joined.insert(joined.end(), part.begin(), part.end());
        }
        EXPECT_EQ(next, bytes.size()) << n;
        EXPECT_TRUE(joined == whole) << "n " << n << " delimited " << reading.delimited << " eof "
                                     << reading.rules.stopAtEofMark << ": " << joined.size() << " lines, not "
                                     << whole.size();
      }
    }
  }
  // A file shorter than it was when opened fails the plan.
  test::WriteFile(dir / "in", "abc");
  const int fd = open((dir / "in").c_str(), O_RDONLY | O_CLOEXEC);
  std::vector<InputPiece> read;
  EXPECT_EQ(PlanInputPiecesOfFile(fd, 10, kLinesEof, 2, 2, &read), EIO);
  close(fd);
}

// Codes met in two halves, merged, give the log of meeting them in one go.
// The log of a file recorded in parts and merged is the log of the file
// recorded whole: the entries, their counts and first occurrences, and the
// codes met after the log was full. The second table case has a part meet
// more than 512 new codes before a code an earlier part listed: the part's
// own log is full by then, yet the whole log counts that code.
TEST(SplitConversionTest, MergedLogsAreTheWholeRunsLog) {
  struct Case {
    const char* what;
    std::vector<uint32_t> codes;
    std::vector<size_t> cuts;  // where the parts begin, after the first
  };
  std::vector<uint32_t> repeating, overflowing;
  for (int i = 0; i < 2000; ++i) repeating.push_back(0x4000u + static_cast<uint32_t>((i * 7919) % 300));
  for (uint32_t c = 0; c < 100; ++c) overflowing.push_back(0x4000u + c);
  for (uint32_t c = 0; c < 600; ++c) overflowing.push_back(0x6000u + c);
  for (uint32_t c = 0; c < 100; ++c) overflowing.push_back(0x4000u + c);
  for (uint32_t c = 0; c < 50; ++c) overflowing.push_back(0x6000u + 550 + c);
  const Case cases[] = {
      {"300 codes, 2 parts", repeating, {777}},
      {"more than 512 codes in a part", overflowing, {100}},
      {"more than 512 codes, 3 parts", overflowing, {50, 400}},
  };
  auto record = [](const std::vector<uint32_t>& codes, size_t from, size_t to) {
    ClearUnconvertedKanjiLog(kLogHostToWin);
    for (size_t i = from; i < to; ++i) {
      LogSite.record = static_cast<int64_t>(i);
      LogSite.inputPosition = static_cast<int64_t>(i % 80);
      RecordUnconvertedKanji(kLogHostToWin, codes[i]);
    }
  };
  auto sorted = [](std::vector<UnlistedKanjiCount> v) {
    std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.code < b.code; });
    return v;
  };
  for (const Case& c : cases) {
    record(c.codes, 0, c.codes.size());
    const UnconvertedKanjiLog whole = UnconvertedLogs[kLogHostToWin];
    const std::vector<UnlistedKanjiCount> wholeUnlisted = sorted(UnlistedKanjiCounts(kLogHostToWin));
    std::vector<UnconvertedKanjiLog> parts;
    std::vector<std::vector<UnlistedKanjiCount>> unlisted;
    std::vector<size_t> bounds = c.cuts;
    bounds.insert(bounds.begin(), 0);
    bounds.push_back(c.codes.size());
    for (size_t k = 0; k + 1 < bounds.size(); ++k) {
      record(c.codes, bounds[k], bounds[k + 1]);
      parts.push_back(UnconvertedLogs[kLogHostToWin]);
      unlisted.push_back(UnlistedKanjiCounts(kLogHostToWin));
    }
    ClearUnconvertedKanjiLog(kLogHostToWin);
    for (size_t k = 0; k < parts.size(); ++k) {
      MergeUnconvertedLog(kLogHostToWin, parts[k]);
      MergeUnlistedKanjiCounts(kLogHostToWin, unlisted[k].data(), unlisted[k].size());
    }
    const UnconvertedKanjiLog& merged = UnconvertedLogs[kLogHostToWin];
    ASSERT_EQ(merged.entryCount, whole.entryCount) << c.what;
    for (int i = 0; i < whole.entryCount; ++i) {
      EXPECT_EQ(merged.entries[i].code, whole.entries[i].code) << c.what << " " << i;
      EXPECT_EQ(merged.entries[i].count, whole.entries[i].count) << c.what << " " << i;
      EXPECT_EQ(merged.entries[i].firstRecord, whole.entries[i].firstRecord) << c.what << " " << i;
      EXPECT_EQ(merged.entries[i].firstInputPosition, whole.entries[i].firstInputPosition) << c.what << " " << i;
    }
    const std::vector<UnlistedKanjiCount> mergedUnlisted = sorted(UnlistedKanjiCounts(kLogHostToWin));
    ASSERT_EQ(mergedUnlisted.size(), wholeUnlisted.size()) << c.what;
    for (size_t i = 0; i < wholeUnlisted.size(); ++i) {
      EXPECT_EQ(mergedUnlisted[i].code, wholeUnlisted[i].code) << c.what;
      EXPECT_EQ(mergedUnlisted[i].count, wholeUnlisted[i].count) << c.what;
    }
  }
  // The overflowing file: codes 0x4000-0x4063 are listed twice each.
  EXPECT_EQ(UnconvertedLogs[kLogHostToWin].entries[0].count, 2);
  ClearUnconvertedKanjiLog(kLogHostToWin);
}

class SplitRunTest : public ConvertTest {
 protected:
  // The percentages the run showed only rise, and end at 100.
  void ExpectRisingPercentages(const std::string& what) {
    int last = -1;
    for (const std::string& line : frontend.Lines(kPmStatus2)) {
      if (line.empty() || line.back() != '%') continue;
      size_t digits = line.find_last_not_of("0123456789", line.size() - 2) + 1;
      int percent = std::stoi(line.substr(digits, line.size() - 1 - digits));
      EXPECT_GE(percent, last) << what;
      EXPECT_LE(percent, 100) << what;
      last = percent;
    }
    EXPECT_EQ(last, 100) << what;
  }
  // Runs `command` in n parts (`afterPart(k)` after part k) and, with join,
  // joins them.
  void RunInParts(CommandHandler handler, const std::string& command, int n, bool join,
                  const std::function<void(int)>& afterPart = nullptr) {
    Process.jobs = 0;
    for (int k = 1; k <= n; ++k) {
      Process.partIndex = k;
      Process.partCount = n;
      ASSERT_EQ(Run(handler, command), 0) << command << " part " << k << " " << LastError();
      if (afterPart) afterPart(k);
    }
    Process.partIndex = Process.partCount = 0;
    if (!join) return;
    Process.joinParts = n;
    ASSERT_EQ(Run(handler, command), 0) << command << " join " << LastError();
    Process.joinParts = 0;
  }
  void TearDown() override {
    Process.jobs = 0;
    Process.partIndex = Process.partCount = Process.joinParts = 0;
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
    ExpectRisingPercentages("pass " + std::to_string(pass));
  }
  EXPECT_EQ(outputs[1], outputs[0]);
  EXPECT_EQ(logs[1], logs[0]);
  EXPECT_NE(logs[0].find("7F41"), std::string::npos);
  EXPECT_EQ(std::count(outputs[0].begin(), outputs[0].end(), '\n'), 3001);
}

// A chunk that meets more than 512 new unconverted codes before one an
// earlier chunk listed: the workers' log and the parts' joined log still
// count that code as the one-process run does (20 times).
TEST_F(SplitRunTest, LogsCountCodesAChunkMeetsAfterItsOwnLogIsFull) {
  auto records = [](int n, const std::string& kanji) {
    std::string out;
    for (int i = 0; i < n; ++i) {
      std::string rec = "\xC1\x0E" + kanji + "\x0F";
      rec.resize(80, '\x40');
      out += rec;
    }
    return out;
  };
  std::string distinct;  // 600 codes the tables lack, 30 to a record
  for (int i = 0; i < 600; ++i) {
    distinct += static_cast<char>(0x76 + i / 190);
    distinct += static_cast<char>(0x41 + i % 190);
  }
  std::string in = records(10, "\x7F\x41") + records(250, "\x45\x41");
  for (int r = 0; r < 20; ++r) in += records(1, distinct.substr(static_cast<size_t>(r) * 60, 60));
  in += records(10, "\x7F\x41") + records(250, "\x45\x42");
  test::WriteFile(host + "/IN.DAT", in);
  const std::string command = "A:IN.DAT\tout.txt\t/Code\tKanjimix";
  std::string logs[3], outputs[3];
  for (int pass = 0; pass < 2; ++pass) {
    Process.jobs = pass == 0 ? 1 : 2;
    SplitChunkBytes = 16 * 1024;
    ASSERT_EQ(Run(CmdGetText, command), 0) << LastError();
    outputs[pass] = test::ReadFile(work + "/out.txt");
    logs[pass] = test::ReadFile(install + "/Zqglog.txt");
  }
  RunInParts(CmdGetText, command, 3, true);
  ASSERT_FALSE(HasFatalFailure());
  outputs[2] = test::ReadFile(work + "/out.txt");
  logs[2] = test::ReadFile(install + "/Zqglog.txt");
  const size_t at = logs[0].find("7F41");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(logs[0].substr(at, 14), "7F41        20");
  EXPECT_EQ(logs[1], logs[0]);
  EXPECT_EQ(logs[2], logs[0]);
  EXPECT_TRUE(outputs[1] == outputs[0]);
  EXPECT_TRUE(outputs[2] == outputs[0]);
}

// Windows text for the Put runs: lines of several lengths and line ends,
// TABs, the circled one (0x8740, no host code: the log) now and then, a line
// longer than a chunk, a form feed, and a last line without line end.
std::string PutInput() {
  std::string in;
  for (int i = 0; i < 2500; ++i) {
    in += std::to_string(i) + ",\t\x8A\xBF";  // 漢
    if (i % 97 == 5) in += "\x87\x40";
    in += std::string(static_cast<size_t>(i % 13), 'x');
    in += i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r\r\n";
    if (i == 1200) in += std::string(20000, 'y') + "\n";
    if (i == 1700) in += "a\fb,c\n";
  }
  return in + "9,last";
}

// PutText and PutData in three workers over chunks of 4 KiB, and in four
// parts joined afterwards: the host file and "Zqplog.txt" of the one-process
// run, with SysRecNum and /LIMit counted from the start of the file.
TEST_F(SplitRunTest, PutCommandsSplitAtLines) {
  test::WriteFile(work + "/in.txt", PutInput());
  // The map drops record 501 and ends the file after record 1000 by
  // SysRecNum (in the second of four parts: the join ends there).
  const std::string map =
      "/MAP\t{Didoz\t98}{Main:Proc}{Select\tInt}BY\t~SysRecNum{Case\t501}{Quit\tRecSkip}{Case\t1000}"
      "{Quit\tRecDone,EOF}{EndSelect}Ank\t6\t,\tKanji\t30{EndProc}";
  struct Case {
    CommandHandler handler;
    std::string options;
  } cases[] = {
      {CmdPutText, "/Code\tKanjimix"},
      {CmdPutText, "/Code\tAnk\t/LIMit\t1500"},
      {CmdPutData, "/Delimited\t" + map},
      {CmdPutData, "/NonDelimited\t/TabExpand\t4\t/MAP\tKanji\t40"},
  };
  for (const Case& c : cases) {
    const std::string command = "in.txt\tA:OUT\t" + c.options;
    std::string outputs[3], logs[3];
    for (int pass = 0; pass < 2; ++pass) {
      Process.jobs = pass == 0 ? 1 : 3;
      SplitChunkBytes = 4 * 1024;
      frontend.shown.clear();
      ASSERT_EQ(Run(c.handler, command), 0) << c.options << " " << LastError();
      ExpectRisingPercentages(c.options + " jobs " + std::to_string(Process.jobs));
      outputs[pass] = test::ReadFile(host + "/OUT");
      logs[pass] = test::ReadFile(install + "/Zqplog.txt");
    }
    RunInParts(c.handler, command, 4, true, [&](int k) {
      // The first half of the lines (before /LIMit and Quit EOF) is in
      // two parts.
      const std::string part = test::ReadFile(host + "/OUT.zqpart-" + std::to_string(k) + "-of-4");
      if (k <= 2) {
        EXPECT_FALSE(part.empty()) << c.options << " part " << k;
      }
    });
    ASSERT_FALSE(HasFatalFailure());
    outputs[2] = test::ReadFile(host + "/OUT");
    EXPECT_FALSE(std::filesystem::exists(host + "/OUT.zqpart-1-of-4")) << c.options;
    logs[2] = test::ReadFile(install + "/Zqplog.txt");
    EXPECT_FALSE(outputs[0].empty()) << c.options;
    EXPECT_TRUE(outputs[1] == outputs[0]) << c.options << ": workers give " << outputs[1].size() << " bytes, not "
                                          << outputs[0].size();
    EXPECT_TRUE(outputs[2] == outputs[0]) << c.options << ": parts give " << outputs[2].size() << " bytes, not "
                                          << outputs[0].size();
    EXPECT_EQ(logs[1], logs[0]) << c.options;
    EXPECT_EQ(logs[2], logs[0]) << c.options;
  }
}

// The lines of a Shift-JIS host split as Windows lines do: GetText with
// TAB expansion and with a 0x1A under HostEOF (in the middle of the file),
// GetData of delimited host lines, in three workers over chunks of 4 KiB and
// in four parts joined afterwards: the output and "Zqglog.txt" of the
// one-process run.
TEST_F(SplitRunTest, GetCommandsSplitTheLinesOfAShiftJisHost) {
  UseTables("windows.cct");
  std::string in = PutInput();
  const size_t at = in.size() / 2;
  test::WriteFile(host + "/LINES.TXT", in);
  test::WriteFile(host + "/EOF.TXT", in.substr(0, in.find('\n', at) + 1) + "\x1A" + in.substr(at));
  struct Case {
    CommandHandler handler;
    std::string command;
  } cases[] = {
      {CmdGetText, "A:LINES.TXT\tout.txt\t/HostTabExpand\t4"},
      {CmdGetText, "A:EOF.TXT\tout.txt\t/HostEOF"},
      {CmdGetData, "A:LINES.TXT\tout.txt\t/HostFile\tData\t/HostDelimited\t/Delimited\t/MAP\tAnk\t6\t,\tKanji\t30"},
  };
  std::vector<size_t> lines;  // of each case's output
  for (const Case& c : cases) {
    std::string outputs[3], logs[3];
    for (int pass = 0; pass < 2; ++pass) {
      Process.jobs = pass == 0 ? 1 : 3;
      SplitChunkBytes = 4 * 1024;
      ASSERT_EQ(Run(c.handler, c.command), 0) << c.command << " " << LastError();
      outputs[pass] = test::ReadFile(work + "/out.txt");
      logs[pass] = test::ReadFile(install + "/Zqglog.txt");
    }
    RunInParts(c.handler, c.command, 4, true);
    ASSERT_FALSE(HasFatalFailure());
    outputs[2] = test::ReadFile(work + "/out.txt");
    logs[2] = test::ReadFile(install + "/Zqglog.txt");
    EXPECT_FALSE(outputs[0].empty()) << c.command;
    for (int k = 1; k <= 2; ++k) {
      EXPECT_TRUE(outputs[k] == outputs[0]) << c.command << " (" << k << "): " << outputs[k].size() << " bytes, not "
                                            << outputs[0].size();
      EXPECT_EQ(logs[k], logs[0]) << c.command << " (" << k << ")";
    }
    lines.push_back(static_cast<size_t>(std::count(outputs[0].begin(), outputs[0].end(), '\n')));
  }
  // 2,503 lines; the 0x1A ends the data after about half of them.
  EXPECT_EQ(lines[0], 2503u);
  EXPECT_GT(lines[1], 1000u);
  EXPECT_LT(lines[1], 1500u);
}

// Under "EOF" the 0x1A ends the data in whichever chunk holds it; the
// chunks and parts after it give nothing.
TEST_F(SplitRunTest, PutStopsAtTheEofMarkOfAnyChunk) {
  std::string in = PutInput();
  size_t at = 0;  // the start of line 801
  for (int i = 0; i < 800; ++i) at = in.find('\n', at) + 1;
  in.insert(at, "\x1A");
  test::WriteFile(work + "/in.txt", in);
  const std::string command = "in.txt\tA:OUT\t/Code\tAnk\t/EOF";
  Process.jobs = 1;
  ASSERT_EQ(Run(CmdPutText, command), 0) << LastError();
  const std::string whole = test::ReadFile(host + "/OUT");
  EXPECT_EQ(whole.size(), 80u * 800u);
  Process.jobs = 4;
  SplitChunkBytes = 2 * 1024;
  ASSERT_EQ(Run(CmdPutText, command), 0) << LastError();
  EXPECT_TRUE(test::ReadFile(host + "/OUT") == whole);
  std::string parts;
  RunInParts(CmdPutText, command, 5, false, [&](int k) {
    const std::string part = test::ReadFile(host + "/OUT.zqpart-" + std::to_string(k) + "-of-5");
    if (k > 2) {
      EXPECT_TRUE(part.empty()) << "part " << k;
    }
    parts += part;
  });
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_TRUE(parts == whole);
}

// A worker counts its chunk from the bytes it reads ahead for the
// conversion; a chunk that runs on through a line longer than that (600 KB
// here, past a grown buffer) is counted from the file for the rest, where
// the 0x1A that ends the data may lie too: the host file and "Zqplog.txt"
// (its record numbers counted across the long line) of the one-process run.
TEST_F(SplitRunTest, ChunksWithALineLongerThanTheReadAhead) {
  std::string head, tail;
  for (int i = 0; i < 400; ++i) {
    head += std::to_string(i) + (i % 50 == 7 ? "\x87\x40" : "\x8A\xBF") + "\r\n";
    tail += "t" + std::to_string(i) + (i % 40 == 3 ? "\x87\x41" : "") + "\n";  // first met after the long line
  }
  const std::string longLine = std::string(600000, 'y') + "\n";
  struct Case {
    const char* what;
    std::string in;
    const char* options;
  } cases[] = {
      {"no mark", head + longLine + tail, "/Code\tKanjimix"},
      {"a mark late in the long line", head + longLine.substr(0, 450000) + "\x1A" + longLine.substr(450000) + tail,
       "/Code\tKanjimix\t/EOF"},
      {"a mark after it", head + longLine + tail.substr(0, 900) + "\x1A" + tail.substr(900), "/Code\tKanjimix\t/EOF"},
  };
  for (const Case& c : cases) {
    test::WriteFile(work + "/in.txt", c.in);
    const std::string command = std::string("in.txt\tA:OUT\t") + c.options;
    std::string outputs[3], logs[3];
    for (int pass = 0; pass < 3; ++pass) {
      Process.jobs = pass + 1;
      SplitChunkBytes = 4 * 1024;
      ASSERT_EQ(Run(CmdPutText, command), 0) << c.what << " " << LastError();
      outputs[pass] = test::ReadFile(host + "/OUT");
      logs[pass] = test::ReadFile(install + "/Zqplog.txt");
    }
    EXPECT_NE(logs[0].find("8740"), std::string::npos) << c.what;
    EXPECT_EQ(logs[0].find("8741") != std::string::npos, c.in.find('\x1A') > c.in.size() - tail.size()) << c.what;
    for (int pass = 1; pass < 3; ++pass) {
      EXPECT_TRUE(outputs[pass] == outputs[0]) << c.what << " jobs " << pass + 1 << ": " << outputs[pass].size()
                                               << " bytes, not " << outputs[0].size();
      EXPECT_EQ(logs[pass], logs[0]) << c.what << " jobs " << pass + 1;
    }
  }
}

// The input shrinks after the chunks are planned (at the first progress
// report, before any worker reads): the chunk that holds the new end of the
// file converts what is left and ends the data there, as the one-process run
// of what is left does; the chunks after it are skipped.
TEST_F(SplitRunTest, InputThatShrinksBeforeTheWorkersReadEndsWhereItEnds) {
  std::string in;
  for (int i = 0; i < 3000; ++i) in += "line " + std::to_string(i) + "\n";
  const size_t cuts[] = {0, 1000, 5003, 12000};  // inside a line, at a line end, past several chunks
  for (const size_t cut : cuts) {
    test::WriteFile(work + "/in.txt", in.substr(0, cut));
    Process.jobs = 1;
    ASSERT_EQ(Run(CmdPutText, "in.txt\tA:OUT\t/Code\tAnk"), 0) << cut << " " << LastError();
    const std::string left = test::ReadFile(host + "/OUT");
    EXPECT_EQ(left.size(), 80u * static_cast<size_t>(std::count(in.begin(), in.begin() + static_cast<long>(cut), '\n') +
                                                      (cut > 0 && in[cut - 1] != '\n')))
        << cut;

    test::WriteFile(work + "/in.txt", in);
    Process.jobs = 3;
    SplitChunkBytes = 2 * 1024;
    bool done = false;
    frontend.onProgress = [&](int message, const std::string& text) {
      if (message == kPmStatus2 && !done && !text.empty() && text.back() == '%') {
        done = true;
        ASSERT_EQ(truncate((work + "/in.txt").c_str(), static_cast<off_t>(cut)), 0);
      }
    };
    ASSERT_EQ(Run(CmdPutText, "in.txt\tA:OUT\t/Code\tAnk"), 0) << cut << " " << LastError();
    frontend.onProgress = nullptr;
    ASSERT_TRUE(done);
    const std::string workers = test::ReadFile(host + "/OUT");
    EXPECT_TRUE(workers == left) << cut << ": workers give " << workers.size() << " bytes, not " << left.size();
  }
}

}  // namespace
}  // namespace zq
