// Buffered file I/O: records and spans across buffer boundaries, writes of
// every size, and errors that surface with their errno (full device,
// unwritable folders, missing files) instead of vanishing.
#include <gtest/gtest.h>

#include <atomic>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "tests/support.h"

namespace zq {
namespace {

// Bytes that differ from position to position, so a misplaced copy shows.
std::string Pattern(size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
  return s;
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

TEST(FileIoTest, RecordsOfEveryLengthComeBackWhole) {
  test::TempDir dir;
  // Lengths that divide the buffer, straddle it, and fill it exactly.
  struct Case { size_t length, records, tail; } cases[] = {
      {80, 7000, 17}, {3000, 200, 0}, {32768, 20, 5}, {1, 1000, 0}, {kFileBufferSize, 2, 100},
      {kFileBufferSize - 1, 3, 0}};
  for (const auto& c : cases) {
    const std::string path = dir / "in.bin";
    const std::string data = Pattern(c.length * c.records + c.tail);
    test::WriteFile(path, data);
    FileReader in;
    ASSERT_EQ(in.Open(path), 0);
    EXPECT_EQ(in.Size(), data.size());
    std::string back;
    size_t whole = 0, shorter = 0;
    std::span<const uint8_t> rec;
    for (;;) {
      ASSERT_EQ(in.ReadRecord(c.length, rec), 0);
      if (rec.empty()) break;
      (rec.size() == c.length ? whole : shorter)++;
      back.append(reinterpret_cast<const char*>(rec.data()), rec.size());
      EXPECT_EQ(in.Consumed(), back.size());
    }
    EXPECT_EQ(whole, c.records) << c.length;
    EXPECT_EQ(shorter, c.tail ? 1u : 0u) << c.length;
    EXPECT_TRUE(back == data) << c.length;
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(in.Close(), 0);
  }
}

TEST(FileIoTest, SpansAndPeekForLineReaders) {
  test::TempDir dir;
  // Lines of growing length, so that some end right at a buffer boundary.
  std::string data;
  for (size_t i = 0; data.size() < 3 * kFileBufferSize; ++i) data += std::string(i % 700, 'a' + i % 26) + "\r\n";
  test::WriteFile(dir / "lines.txt", data);

  FileReader in;
  ASSERT_EQ(in.Open(dir / "lines.txt"), 0);
  std::string back;
  std::span<const uint8_t> got;
  while (!in.AtEnd()) {
    ASSERT_EQ(in.Peek(702, got), 0);
    size_t n = 0;
    while (n < got.size() && got[n] != '\n') ++n;
    ASSERT_LT(n, got.size());  // a whole line is always in view
    back.append(reinterpret_cast<const char*>(got.data()), n + 1);
    in.Consume(n + 1);
  }
  EXPECT_TRUE(back == data);

  ASSERT_EQ(in.Open(dir / "lines.txt"), 0);  // reopening starts over
  back.clear();
  for (;;) {
    ASSERT_EQ(in.ReadSpan(got), 0);
    if (got.empty()) break;
    EXPECT_LE(got.size(), kFileBufferSize);
    back.append(reinterpret_cast<const char*>(got.data()), got.size());
  }
  EXPECT_TRUE(back == data);
  EXPECT_EQ(in.Consumed(), data.size());
}

// A worker preloads its chunk (larger than the buffer) to count it, then
// converts it from the same bytes: the reader goes on where it stood, reads
// nothing past the restricted range, and the lines come out whole.
TEST(FileIoTest, PreloadedBytesAreReadOnWithoutLoss) {
  test::TempDir dir;
  std::string data;
  for (size_t i = 0; data.size() < 5 * kFileBufferSize; ++i) data += std::string(i % 900, 'a' + i % 26) + "\n";
  test::WriteFile(dir / "lines.txt", data);
  struct Case {
    uint64_t begin, end;  // the restricted range
    size_t consumeFirst;  // bytes consumed before the preload
    size_t preload;
  };
  const Case cases[] = {
      {0, data.size(), 0, 3 * kFileBufferSize},             // grows the buffer
      {1000, 4 * kFileBufferSize + 17, 0, 5 * kFileBufferSize},  // more than the range holds
      {12345, data.size(), 777, 2 * kFileBufferSize + 3},   // after a partial read
      {0, data.size(), 0, 100},                             // smaller than the buffer
      {500, 500, 0, kFileBufferSize},                       // an empty range
  };
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.begin) + ".." + std::to_string(c.end) + " preload " +
                             std::to_string(c.preload);
    const std::string want = data.substr(c.begin, c.end - c.begin);
    FileReader in;
    ASSERT_EQ(in.Open(dir / "lines.txt"), 0);
    ASSERT_EQ(in.Restrict(c.begin, c.end), 0);
    std::string back;
    std::span<const uint8_t> got;
    if (c.consumeFirst > 0) {
      ASSERT_EQ(in.Peek(c.consumeFirst, got), 0);
      back.append(reinterpret_cast<const char*>(got.data()), c.consumeFirst);
      in.Consume(c.consumeFirst);
    }
    ASSERT_EQ(in.Preload(c.preload, got), 0) << what;
    // At least what was asked for (as Peek, it may be more), fewer only at
    // the end of the range.
    EXPECT_GE(got.size(), std::min(c.preload, want.size() - back.size())) << what;
    EXPECT_LE(got.size(), want.size() - back.size()) << what;
    EXPECT_TRUE(std::string(reinterpret_cast<const char*>(got.data()), got.size()) ==
                want.substr(back.size(), got.size()))
        << what;
    // Then read on line by line, as a line reader does.
    while (!in.AtEnd()) {
      ASSERT_EQ(in.Peek(902, got), 0) << what;
      size_t n = 0;
      while (n < got.size() && got[n] != '\n') ++n;
      n = std::min(n + 1, got.size());
      back.append(reinterpret_cast<const char*>(got.data()), n);
      in.Consume(n);
    }
    EXPECT_TRUE(back == want) << what;
    EXPECT_EQ(in.Consumed(), c.end) << what;
    // A record as long as the grown buffer is still refused beyond the
    // buffer size it promises.
    EXPECT_EQ(in.ReadRecord(kFileBufferSize + 1, got), EINVAL) << what;
  }
  FileReader closed;
  std::span<const uint8_t> got;
  EXPECT_EQ(closed.Preload(10, got), EBADF);
}

TEST(FileIoTest, WritesOfEverySizeArriveInOrder) {
  test::TempDir dir;
  const std::string data = Pattern(3 * kFileBufferSize + 12345);
  const size_t sizes[] = {1, 79, 4096, kFileBufferSize - 1, kFileBufferSize, kFileBufferSize + 1, 700000};
  for (size_t size : sizes) {
    FileWriter out;
    ASSERT_EQ(out.Create(dir / "out.bin"), 0);
    for (size_t at = 0; at < data.size(); at += size)
      ASSERT_EQ(out.Write(std::string_view(data).substr(at, size)), 0);
    EXPECT_EQ(out.Written(), data.size());
    EXPECT_EQ(out.Close(), 0);
    EXPECT_TRUE(test::ReadFile(dir / "out.bin") == data) << size;
  }
}

TEST(FileIoTest, ReserveCommitAndAppend) {
  test::TempDir dir;
  FileWriter out;
  ASSERT_EQ(out.Create(dir / "r.bin"), 0);
  std::string want;
  for (int i = 0; i < 5000; ++i) {
    uint8_t* p = out.Reserve(100);
    ASSERT_NE(p, nullptr);
    size_t used = static_cast<size_t>(i % 100);
    for (size_t k = 0; k < used; ++k) p[k] = static_cast<uint8_t>('0' + k % 10);
    out.Commit(used);
    for (size_t k = 0; k < used; ++k) want += static_cast<char>('0' + k % 10);
  }
  ASSERT_EQ(out.Close(), 0);
  EXPECT_TRUE(test::ReadFile(dir / "r.bin") == want);

  ASSERT_EQ(out.Create(dir / "r.bin", /*append=*/true), 0);
  ASSERT_EQ(out.Write(std::string_view("tail")), 0);
  ASSERT_EQ(out.Close(), 0);
  EXPECT_TRUE(test::ReadFile(dir / "r.bin") == want + "tail");
}

// What a worker converts ahead of its turn stays in memory, over many
// buffers and past the region's growth, and reaches the file only at Release,
// in order, after what was written before the hold.
TEST(FileIoTest, HeldWritesReachTheFileAtRelease) {
  test::TempDir dir;
  const std::string data = Pattern(9 * (size_t{1} << 20) + 777);  // past the first region
  const size_t sizes[] = {1, 4096, kFileBufferSize, kFileBufferSize + 1, 3 * kFileBufferSize};
  for (size_t size : sizes) {
    FileWriter out;
    ASSERT_EQ(out.Create(dir / "held.bin"), 0);
    ASSERT_EQ(out.Write(std::string_view("head")), 0);
    ASSERT_EQ(out.Hold(), 0);
    EXPECT_TRUE(out.Holding());
    EXPECT_EQ(test::ReadFile(dir / "held.bin"), "head");  // the hold flushed what came before
    std::string want = "head";
    for (size_t at = 0; at < data.size(); at += size) {
      if ((at / size) % 3 == 2) {  // Reserve/Commit beside Write
        const size_t n = std::min<size_t>({size, data.size() - at, 100});
        uint8_t* p = out.Reserve(n);
        ASSERT_NE(p, nullptr);
        std::memcpy(p, data.data() + at, n);
        out.Commit(n);
        want.append(data, at, n);
      } else {
        ASSERT_EQ(out.Write(std::string_view(data).substr(at, size)), 0);
        want.append(data, at, std::min(size, data.size() - at));
      }
    }
    EXPECT_EQ(out.Flush(), 0);
    EXPECT_EQ(test::ReadFile(dir / "held.bin"), "head") << size;
    EXPECT_EQ(out.Release(), 0);
    EXPECT_FALSE(out.Holding());
    EXPECT_TRUE(test::ReadFile(dir / "held.bin") == want) << size;
    ASSERT_EQ(out.Write(std::string_view("tail")), 0);
    ASSERT_EQ(out.Close(), 0);
    EXPECT_TRUE(test::ReadFile(dir / "held.bin") == want + "tail") << size;
  }

  FileWriter closing;  // Close while holding writes what was held
  ASSERT_EQ(closing.Create(dir / "closed.bin"), 0);
  ASSERT_EQ(closing.Hold(), 0);
  ASSERT_EQ(closing.Write(std::string_view("kept")), 0);
  EXPECT_EQ(closing.Close(), 0);
  EXPECT_EQ(test::ReadFile(dir / "closed.bin"), "kept");

  FileWriter dropped;  // Remove while holding drops it with the file
  ASSERT_EQ(dropped.Create(dir / "dropped.bin"), 0);
  ASSERT_EQ(dropped.Hold(), 0);
  ASSERT_EQ(dropped.Write(std::string_view(data)), 0);
  EXPECT_EQ(dropped.Remove(), 0);
  EXPECT_FALSE(Exists(dir / "dropped.bin"));

  FileWriter full;  // the write's failure surfaces at Release and sticks
  ASSERT_EQ(full.Create("/dev/full"), 0);
  ASSERT_EQ(full.Hold(), 0);
  ASSERT_EQ(full.Write(std::string_view(data)), 0);
  EXPECT_EQ(full.Release(), ENOSPC);
  EXPECT_EQ(full.Write(std::string_view("x")), ENOSPC);
  EXPECT_EQ(full.Close(), ENOSPC);
}

// A worker holds chunk after chunk in one writer: each reaches the file at
// its Release, the region kept from one to the next; and a flush releases
// by itself once the shared turn is the writer's own chunk, not before.
TEST(FileIoTest, HoldAgainAndReleaseAtTheTurn) {
  test::TempDir dir;
  const std::string data = Pattern(3 * kFileBufferSize + 5);
  FileWriter out;
  ASSERT_EQ(out.Create(dir / "turns.bin"), 0);
  std::string want;
  std::atomic<int64_t> turn{0};
  for (int64_t chunk = 1; chunk <= 3; ++chunk) {
    ASSERT_EQ(out.Hold(&turn, chunk), 0);
    ASSERT_EQ(out.Write(std::string_view(data).substr(0, kFileBufferSize)), 0);
    turn.store(chunk - 1);  // another chunk's turn: still held
    ASSERT_EQ(out.Flush(), 0);
    EXPECT_TRUE(out.Holding()) << chunk;
    EXPECT_TRUE(test::ReadFile(dir / "turns.bin") == want) << chunk;
    want.append(data, 0, kFileBufferSize);
    turn.store(chunk);  // its own: the next flush writes what was held, then through
    ASSERT_EQ(out.Flush(), 0);
    EXPECT_FALSE(out.Holding()) << chunk;
    EXPECT_TRUE(test::ReadFile(dir / "turns.bin") == want) << chunk;
    ASSERT_EQ(out.Write(std::string_view(data).substr(kFileBufferSize)), 0);
    want.append(data, kFileBufferSize);
    ASSERT_EQ(out.Flush(), 0);
    EXPECT_TRUE(test::ReadFile(dir / "turns.bin") == want) << chunk;
  }
  // Held and released by hand after the first region was used: in order.
  ASSERT_EQ(out.Hold(), 0);
  ASSERT_EQ(out.Write(std::string_view(data)), 0);
  EXPECT_TRUE(test::ReadFile(dir / "turns.bin") == want);
  ASSERT_EQ(out.Release(), 0);
  want += data;
  ASSERT_EQ(out.Close(), 0);
  EXPECT_TRUE(test::ReadFile(dir / "turns.bin") == want);
}

// A worker converts its next chunk while the last waits for its turn: each
// chunk held in a region of its own reaches the file at its turn and in
// order, sealed ones told to the caller, the one being written going
// through once its turn has come.
TEST(FileIoTest, HeldChunksAreWrittenAtTheirTurnsInOrder) {
  test::TempDir dir;
  const std::string a = Pattern(kFileBufferSize + 333);
  const std::string b = Pattern(2 * kFileBufferSize + 7).substr(11);
  struct Told {
    std::vector<std::pair<int64_t, int>> chunks;
    static void Fn(void* self, int64_t chunk, int error) {
      static_cast<Told*>(self)->chunks.emplace_back(chunk, error);
    }
  } told;
  using Written = std::vector<std::pair<int64_t, int>>;
  FileWriter out;
  ASSERT_EQ(out.Create(dir / "chunks.bin"), 0);
  out.OnHeldWritten(Told::Fn, &told);
  std::atomic<int64_t> turn{0};
  ASSERT_EQ(out.Hold(&turn, 1), 0);
  ASSERT_EQ(out.Write(std::string_view(a)), 0);
  ASSERT_EQ(out.Hold(&turn, 3), 0);  // chunk 1 sealed, 3 held after it
  ASSERT_EQ(out.Write(std::string_view(b).substr(0, 100)), 0);
  ASSERT_EQ(out.Flush(), 0);
  EXPECT_EQ(out.HeldChunks(), 2u);
  EXPECT_EQ(out.OldestHeldChunk(), 1);
  EXPECT_EQ(out.NewestHeldChunk(), 3);
  EXPECT_EQ(test::ReadFile(dir / "chunks.bin"), "");
  turn.store(1);
  ASSERT_EQ(out.Write(std::string_view(b).substr(100)), 0);  // a flush on the way writes chunk 1
  EXPECT_EQ(told.chunks, (Written{{1, 0}}));
  EXPECT_TRUE(test::ReadFile(dir / "chunks.bin") == a);
  EXPECT_EQ(out.HeldChunks(), 1u);
  turn.store(3);  // the chunk being written: held bytes out, then through
  ASSERT_EQ(out.Flush(), 0);
  EXPECT_FALSE(out.Holding());
  ASSERT_EQ(out.Write(std::string_view("3+")), 0);
  ASSERT_EQ(out.Flush(), 0);
  EXPECT_TRUE(test::ReadFile(dir / "chunks.bin") == a + b + "3+");
  EXPECT_EQ(told.chunks, (Written{{1, 0}}));  // not told of a chunk written through

  // Sealed before its turn: written by the flush that finds it; sealed at
  // its turn: written by Seal itself.
  ASSERT_EQ(out.Hold(&turn, 5), 0);
  ASSERT_EQ(out.Write(std::string_view("five")), 0);
  ASSERT_EQ(out.Seal(), 0);
  EXPECT_TRUE(out.Holding());
  ASSERT_EQ(out.Flush(), 0);
  EXPECT_TRUE(test::ReadFile(dir / "chunks.bin") == a + b + "3+");
  turn.store(5);
  ASSERT_EQ(out.Flush(), 0);
  EXPECT_FALSE(out.Holding());
  ASSERT_EQ(out.Hold(&turn, 6), 0);
  ASSERT_EQ(out.Write(std::string_view("six")), 0);
  turn.store(6);
  ASSERT_EQ(out.Seal(), 0);
  EXPECT_FALSE(out.Holding());
  EXPECT_EQ(told.chunks, (Written{{1, 0}, {5, 0}, {6, 0}}));
  // Held by hand after the regions were used and given back: in order.
  ASSERT_EQ(out.Hold(), 0);
  ASSERT_EQ(out.Write(std::string_view(a)), 0);
  ASSERT_EQ(out.Release(), 0);
  ASSERT_EQ(out.Close(), 0);
  EXPECT_TRUE(test::ReadFile(dir / "chunks.bin") == a + b + "3+fivesix" + a);

  // Bytes written between a Seal and the next Hold have no place in the file.
  FileWriter stray;
  ASSERT_EQ(stray.Create(dir / "stray.bin"), 0);
  ASSERT_EQ(stray.Hold(&turn, 9), 0);
  ASSERT_EQ(stray.Seal(), 0);
  ASSERT_EQ(stray.Write(std::string_view("x")), 0);
  EXPECT_EQ(stray.Flush(), EINVAL);

  // A failed write is told for its chunk and sticks; Release then tells
  // every chunk still held of the failure, writing nothing.
  Told failed;
  FileWriter full;
  ASSERT_EQ(full.Create("/dev/full"), 0);
  full.OnHeldWritten(Told::Fn, &failed);
  turn.store(0);
  for (int64_t chunk : {1, 2, 3}) {
    ASSERT_EQ(full.Hold(&turn, chunk), 0);
    ASSERT_EQ(full.Write(std::string_view(a)), 0);
  }
  ASSERT_EQ(full.Seal(), 0);
  turn.store(1);
  EXPECT_EQ(full.Flush(), ENOSPC);
  EXPECT_EQ(failed.chunks, (Written{{1, ENOSPC}}));
  turn.store(2);
  EXPECT_EQ(full.Flush(), ENOSPC);
  EXPECT_EQ(full.Release(), ENOSPC);
  EXPECT_FALSE(full.Holding());
  EXPECT_EQ(failed.chunks, (Written{{1, ENOSPC}, {2, ENOSPC}, {3, ENOSPC}}));
}

// A cancelled worker's chunk is cut off again where its turn began.
TEST(FileIoTest, PositionAndCutBack) {
  test::TempDir dir;
  FileWriter out;
  ASSERT_EQ(out.Create(dir / "cut.bin"), 0);
  ASSERT_EQ(out.Write(std::string_view("kept")), 0);
  EXPECT_EQ(out.Position(), 4);  // buffered bytes count
  ASSERT_EQ(out.Flush(), 0);
  const int64_t at = out.Position();
  ASSERT_EQ(at, 4);
  ASSERT_EQ(out.Write(std::string(kFileBufferSize + 10, 'x')), 0);
  ASSERT_EQ(out.Flush(), 0);
  ASSERT_EQ(out.CutBackTo(static_cast<uint64_t>(at)), 0);
  ASSERT_EQ(out.Write(std::string_view("+more")), 0);
  ASSERT_EQ(out.Close(), 0);
  EXPECT_EQ(test::ReadFile(dir / "cut.bin"), "kept+more");

  FileWriter appending;  // appending: the end of what the file held
  ASSERT_EQ(appending.Create(dir / "cut.bin", /*append=*/true), 0);
  EXPECT_EQ(appending.Position(), 9);
  ASSERT_EQ(appending.Write(std::string_view("!")), 0);
  EXPECT_EQ(appending.Position(), 10);
  ASSERT_EQ(appending.Close(), 0);

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  FileWriter piped;  // a pipe has no position
  ASSERT_EQ(piped.Create("/proc/self/fd/" + std::to_string(fds[1])), 0);
  EXPECT_EQ(piped.Position(), -1);
  piped.Close();
  close(fds[0]);
  close(fds[1]);
}

// Saving a settings or map file: the old content or the new, never a part.
TEST(FileIoTest, ReplaceFileKeepsTheOldContentWhenTheSaveFails) {
  test::TempDir dir;
  const std::string path = dir / "saved.p";
  ASSERT_EQ(ReplaceFile(path, "first"), 0);  // a new file
  EXPECT_EQ(test::ReadFile(path), "first");
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  ASSERT_EQ(ReplaceFile(path, "second, longer"), 0);
  EXPECT_EQ(test::ReadFile(path), "second, longer");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  const std::string link = dir / "link.p";  // a link stays a link; its target changes
  ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
  ASSERT_EQ(ReplaceFile(link, "third"), 0);
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(test::ReadFile(path), "third");

  ReplaceStage stage = ReplaceStage::kClose;
  EXPECT_EQ(ReplaceFile(dir.path(), "x", &stage), EISDIR);
  EXPECT_EQ(stage, ReplaceStage::kCreate);
  EXPECT_EQ(ReplaceFile(dir / "missing/x.p", "x", &stage), ENOENT);

  // A write that fails half way (a file size limit, as a full disk would):
  // in a child process, so that the limit stays there.
  const std::string big(256 * 1024, 'b');
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {64 * 1024, 64 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    ReplaceStage failedAt = ReplaceStage::kCreate;
    const int existing = ReplaceFile(path, big, &failedAt);
    const int fresh = ReplaceFile(dir / "new.p", big);
    _exit(existing == EFBIG && failedAt == ReplaceStage::kWrite && fresh == EFBIG ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(test::ReadFile(path), "third");
  EXPECT_FALSE(Exists(dir / "new.p"));
  size_t entries = 0;  // no temporary file left beside it
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 2u);  // saved.p and link.p
}

TEST(FileIoTest, FullDeviceSurfacesAtWriteOrClose) {
  FileWriter out;
  ASSERT_EQ(out.Create("/dev/full"), 0);
  EXPECT_EQ(out.Write(std::string_view("small")), 0);  // still in the buffer
  EXPECT_EQ(out.Close(), ENOSPC);

  ASSERT_EQ(out.Create("/dev/full"), 0);
  std::string big(kFileBufferSize + 1, 'x');
  EXPECT_EQ(out.Write(big), ENOSPC);
  EXPECT_EQ(out.Write(std::string_view("more")), ENOSPC);  // the first failure sticks
  EXPECT_EQ(out.Reserve(10), nullptr);
  EXPECT_EQ(out.Error(), ENOSPC);
  EXPECT_EQ(out.Close(), ENOSPC);

  ASSERT_EQ(out.Create("/dev/full"), 0);
  ASSERT_EQ(out.Write(std::string_view("x")), 0);
  EXPECT_EQ(out.Flush(), ENOSPC);
}

TEST(FileIoTest, OpenAndCreateFailuresCarryErrno) {
  test::TempDir dir;
  test::WriteFile(dir / "file", "x");
  struct Case { const char* what; std::string path; int create; int open; } cases[] = {
      {"missing folder", dir / "no/such", ENOENT, ENOENT},
      {"file as folder", dir / "file/x", ENOTDIR, ENOTDIR},
      {"folder", dir.path(), EISDIR, EISDIR},
      // sysfs refuses new files even to root, whom permission bits do not stop.
      {"sysfs", "/sys/zq_no_such_file", EACCES, ENOENT},
  };
  for (const auto& c : cases) {
    FileWriter out;
    EXPECT_EQ(out.Create(c.path), c.create) << c.what;
    EXPECT_FALSE(out.IsOpen());
    EXPECT_EQ(out.Write(std::string_view("x")), c.create) << c.what;
    FileReader in;
    EXPECT_EQ(in.Open(c.path), c.open) << c.what;
    std::span<const uint8_t> got;
    EXPECT_EQ(in.ReadSpan(got), EBADF);
  }
}

TEST(FileIoTest, ReadOnlyFolderRefusesEvenRoot) {
  test::TempDir dir;
  // A read-only bind of the folder onto itself: EROFS whoever we are.
  if (test::RunShell("mount -o bind,ro " + dir.path() + " " + dir.path() + " 2>/dev/null") != 0)
    GTEST_SKIP() << "no bind mounts here";
  FileWriter out;
  int err = out.Create(dir / "x.bin");
  test::RunShell("umount " + dir.path());
  EXPECT_EQ(err, EROFS);
}

TEST(FileIoTest, FailedOutputIsRemovable) {
  test::TempDir dir;
  FileWriter out;
  ASSERT_EQ(out.Create(dir / "half.bin"), 0);
  ASSERT_EQ(out.Write(Pattern(kFileBufferSize + 10)), 0);
  EXPECT_TRUE(Exists(dir / "half.bin"));
  EXPECT_EQ(out.Remove(), 0);
  EXPECT_FALSE(Exists(dir / "half.bin"));
  EXPECT_FALSE(out.IsOpen());
  EXPECT_EQ(out.Remove(), ENOENT);  // nothing left to remove

  // Also after Close, as a caller that learns of the failure there does.
  ASSERT_EQ(out.Create(dir / "closed.bin"), 0);
  ASSERT_EQ(out.Close(), 0);
  EXPECT_EQ(out.Remove(), 0);
  EXPECT_FALSE(Exists(dir / "closed.bin"));
}

TEST(FileIoTest, ReaderEdgeCases) {
  test::TempDir dir;
  test::WriteFile(dir / "empty", "");
  FileReader in;
  ASSERT_EQ(in.Open(dir / "empty"), 0);
  EXPECT_EQ(in.Size(), 0u);
  EXPECT_TRUE(in.AtEnd());
  std::span<const uint8_t> got;
  EXPECT_EQ(in.ReadRecord(80, got), 0);
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(in.ReadRecord(0, got), EINVAL);
  EXPECT_EQ(in.ReadRecord(kFileBufferSize + 1, got), EINVAL);

  uint64_t size = 1;
  test::WriteFile(dir / "five", "12345");
  EXPECT_EQ(FileSizeOf(dir / "five", &size), 0);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(FileSizeOf(dir / "none", &size), ENOENT);

  // A device has no size but reads to its end.
  ASSERT_EQ(in.Open("/dev/null"), 0);
  EXPECT_EQ(in.Size(), 0u);
  EXPECT_TRUE(in.AtEnd());
}

}  // namespace
}  // namespace zq
