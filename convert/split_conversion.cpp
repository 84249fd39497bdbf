#include "convert/split_conversion.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <poll.h>
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "codes/unconverted_log.h"
#include "command/errors.h"
#include "command/frontend.h"
#include "command/run_state.h"
#include "convert/driver.h"
#include "convert/kanji_log_files.h"
#include "convert/line_services.h"

namespace zq {
namespace {

constexpr char kPartLogMagic[8] = {'Z', 'Q', 'P', 'L', 'O', 'G', '3', '\n'};

// Part mode: the conversion of this pair's part stopped before the end of
// its records (the map's Quit EOF, /LIMit, the 0x1A that ends the data), so
// the whole run ends the output in this part; told to the join by the part's
// log file.
bool PartEndedFile = false;

bool PartMode() { return Process.partCount > 0; }
bool JoinMode() { return Process.joinParts > 0; }

int LogDirection(const ConversionJob& job) {
  return job.direction == Direction::WinToHost ? kLogWinToHost : kLogHostToWin;
}

std::string PartPath(const std::string& outOs, int k, int n) {
  return outOs + ".zqpart-" + std::to_string(k) + "-of-" + std::to_string(n);
}

// A Get command reads lines: the host is a PC-style one and its records are
// not read as fixed-length ones.
bool GetReadsHostLines(const ConversionJob& job) {
  return job.direction == Direction::HostToWin && PcStyleHost() && !job.recordsOnPcHost;
}

// Whether the input splits at all: Get over fixed-length host records or
// over the lines of a PC-style host (job.hostLineUnits), Put over Windows
// lines or fixed-length records (job.winUnits).
bool Splits(const ConversionJob& job) {
  if (job.keepWhole || job.variable.on) return false;
  if (GetReadsHostLines(job)) return job.hostLineUnits != InputUnits::kNone;
  if (job.direction == Direction::HostToWin) return job.recordLength > 0;
  switch (job.winUnits) {
    case InputUnits::kLines:
    case InputUnits::kDelimitedLines: return true;
    case InputUnits::kFixed: return job.winRecordSize > 0;
    case InputUnits::kNone: break;
  }
  return false;
}

RecordRules RulesOf(const ConversionJob& job) {
  RecordRules rules;
  if (GetReadsHostLines(job)) {
    rules.formFeedEnds = job.hostLineUnits == InputUnits::kDelimitedLines;
    rules.stopAtEofMark = HostLinesEndAtEofMark(job);  // "HostEOF": the host reader stops at 0x1A
    return rules;
  }
  if (job.direction == Direction::HostToWin) {
    rules.fixedSize = static_cast<uint32_t>(job.recordLength);
    return rules;
  }
  rules.fixedSize = job.winUnits == InputUnits::kFixed ? job.winRecordSize : 0;
  rules.formFeedEnds = job.winUnits == InputUnits::kDelimitedLines;
  rules.stopAtEofMark = job.eof;  // "EOF": the Windows reader stops at 0x1A
  return rules;
}

// Pieces 1 to `upto` of n of the job's input (n > 0), or with n == 0 the
// pieces ending at the nominal byte ends `ends`. 0 or the errno of reading it.
int PlanPieces(const ConversionJob& job, const std::string& inOs, int n, int upto, const std::vector<uint64_t>& ends,
               std::vector<InputPiece>* pieces, bool boundsOnly = false) {
  const RecordRules rules = RulesOf(job);
  int fd = -1;
  // Fixed records need no byte, but for the 0x1A that ends the data.
  if (rules.fixedSize == 0 || rules.stopAtEofMark) {
    fd = open(inOs.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  }
  const int err = n > 0        ? PlanInputPiecesOfFile(fd, job.inputSize, rules, n, upto, pieces)
                  : boundsOnly ? PlanInputPieceBoundsAtFile(fd, job.inputSize, rules, ends, pieces)
                               : PlanInputPiecesAtFile(fd, job.inputSize, rules, ends, pieces);
  if (fd >= 0) close(fd);
  return err;
}

// Runs the routine over one piece of the open input, into job.output,
// numbered as in the whole file (`restricted`: the input already reads only
// the piece, and what it has read ahead is kept).
int ConvertPiece(ConversionJob& job, const InputPiece& piece, bool restricted = false) {
  if (int err = restricted ? 0 : job.input.Restrict(piece.begin, piece.end); err != 0) {
    return job.direction == Direction::HostToWin ? ReportFailure(kHxHostOpen, err, Msg::HostOpenFailed)
                                                 : ReportFailure(kHxWinOpen, err, Msg::WinOpenFailed);
  }
  job.bytesConsumed = piece.begin;
  job.recordsDone = piece.firstRecord;
  job.lastPercent = -1;
  job.nextProgressAt = 0;
  return job.routine(job);
}

// The records from `piece` to the end of the file.
InputPiece RestFrom(const ConversionJob& job, const InputPiece& piece) {
  return InputPiece{piece.begin, job.inputSize, piece.firstRecord, kRecordsUnknown};
}

// The line ends (LF, and with formFeed the form feeds) in [p, p + n).
uint64_t CountLineEnds(const uint8_t* p, size_t n, bool formFeed) {
  // 16 bytes at a time: a match is -1 in its lane, taken from a lane count
  // that is summed before it can pass 255.
  using Bytes16 = uint8_t __attribute__((vector_size(16)));
  const Bytes16 lf = Bytes16{} + '\n', ff = Bytes16{} + 0x0C;
  uint64_t count = 0;
  size_t i = 0;
  while (i + 16 <= n) {
    Bytes16 lanes{};
    const size_t stop = std::min(n - 15, i + 255 * 16);
    for (; i < stop; i += 16) {
      Bytes16 v;
      std::memcpy(&v, p + i, 16);
      lanes -= reinterpret_cast<Bytes16>(v == lf);
      if (formFeed) lanes -= reinterpret_cast<Bytes16>(v == ff);
    }
    for (int k = 0; k < 16; ++k) count += lanes[k];
  }
  for (; i < n; ++i) count += p[i] == '\n' || (formFeed && p[i] == 0x0C);
  return count;
}
size_t FirstLineEnd(const uint8_t* p, size_t n, bool formFeed) {
  const void* lf = std::memchr(p, '\n', n);
  size_t end = lf != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(lf) - p) : n;
  if (formFeed && end > 0) {
    if (const void* ff = std::memchr(p, 0x0C, end)) end = static_cast<size_t>(static_cast<const uint8_t*>(ff) - p);
  }
  return end;
}

// The bytes of the input the planner reads, block by block in file order.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Hands [from, to) to `visit(block, length, offset)` in blocks, in order,
  // until it returns true. 0 or the errno of reading.
  template <class Visit>
  int Scan(uint64_t from, uint64_t to, Visit visit) {
    while (from < to) {
      const uint8_t* block = nullptr;
      size_t length = 0;
      if (int err = Block(from, to, &block, &length); err != 0) return err;
      if (visit(block, length, from)) return 0;
      from += length;
    }
    return 0;
  }

 protected:
  // At least one byte of [from, to). 0 or errno.
  virtual int Block(uint64_t from, uint64_t to, const uint8_t** block, size_t* length) = 0;
};

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(const uint8_t* data) : data_(data) {}

 protected:
  int Block(uint64_t from, uint64_t to, const uint8_t** block, size_t* length) override {
    *block = data_ + from;
    *length = static_cast<size_t>(to - from);
    return 0;
  }

 private:
  const uint8_t* data_;
};

// A file read with pread in blocks of 1 MiB (not mapped: an input that
// shrinks while it is planned ends the plan with an error, not a SIGBUS).
class FileSource final : public ByteSource {
 public:
  explicit FileSource(int fd) : fd_(fd), buffer_(new (std::nothrow) uint8_t[kBlock]) {}
  // The last Scan failed with EIO because the file ended before `to` (it is
  // shorter than when it was opened).
  bool Shortened() const { return shortened_; }

 protected:
  int Block(uint64_t from, uint64_t to, const uint8_t** block, size_t* length) override {
    if (buffer_ == nullptr) return ENOMEM;
    const size_t want = static_cast<size_t>(std::min<uint64_t>(to - from, kBlock));
    ssize_t got;
    do {
      got = pread(fd_, buffer_.get(), want, static_cast<off_t>(from));
    } while (got < 0 && errno == EINTR);
    if (got < 0) return errno;
    shortened_ = got == 0;
    if (shortened_) return EIO;
    *block = buffer_.get();
    *length = static_cast<size_t>(got);
    return 0;
  }

 private:
  static constexpr size_t kBlock = 1u << 20;
  int fd_;
  std::unique_ptr<uint8_t[]> buffer_;
  bool shortened_ = false;
};

// The first 0x1A in [from, to), or `to`. 0 or errno.
int FindEofMark(ByteSource& source, uint64_t from, uint64_t to, uint64_t* at) {
  *at = to;
  return source.Scan(from, to, [&](const uint8_t* p, size_t n, uint64_t offset) {
    const void* mark = std::memchr(p, kEofMark, n);
    if (mark == nullptr) return false;
    *at = offset + static_cast<uint64_t>(static_cast<const uint8_t*>(mark) - p);
    return true;
  });
}

// ---- worker processes ------------------------------------------------------------

// What a worker hands back for one chunk, in memory shared with the run. The
// slots form a ring; a worker fills the slot of the chunk it takes, and the
// run reads it only while `chunk` names that chunk.
struct ChunkSlot {
  std::atomic<int64_t> chunk;      // the chunk the fields are about (-1: none yet)
  std::atomic<uint64_t> consumed;  // absolute bytes consumed (progress)
  std::atomic<int> finished;       // 1 once the chunk is in the output (the fields below final)
  int worker;                      // the worker that took the chunk
  int writeError;                  // errno of that write, or 0
  int result;
  int hxCode;
  int winError;
  unsigned long reports;
  uint32_t lineLength;
  char line[kReportLineMax + 1];
  uint64_t recordsDone;
  UnconvertedKanjiLog log;
  uint32_t unlistedCount;  // entries in the slot's part of the unlisted area
};

// What the run and all its workers share besides the slots.
struct WorkShared {
  std::atomic<int64_t> next;  // the next chunk a worker takes
  std::atomic<int64_t> turn;  // the chunk whose output goes to the file now
};

struct Chunk {
  InputPiece piece;
  int64_t outputAt = -1;  // where its turn began in the output (-1: no position)
  // Lines: the plan gave only the bounds, and the worker that takes the
  // chunk counts its lines (and looks for the 0x1A) itself.
  bool workerCounts = false;
};

// Where each chunk's records end, in memory shared with the run: filled in
// by the plan, or for a chunk of lines published by its worker once it has
// counted it and learned its first record from the chunk before (kRecordsUnknown
// where the data ends: the last chunk, the one holding the 0x1A that ends
// the data, one whose count failed, and every chunk after those).
struct ChunkRecords {
  std::atomic<uint64_t> end;
  std::atomic<uint32_t> ready;  // 1 once `end` holds the value (a futex word)
};

void PublishRecords(ChunkRecords& records, uint64_t end) {
  records.end.store(end, std::memory_order_relaxed);
  records.ready.store(1, std::memory_order_release);
  // Across processes: the word lies in shared memory, so no private futex.
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&records.ready), FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

// The end published for a chunk, waiting for its worker to publish it (it
// counts the chunk as soon as it takes it, and it took it before this one
// was taken).
uint64_t WaitForRecords(ChunkRecords& records) {
  while (records.ready.load(std::memory_order_acquire) == 0) {
    const timespec limit{0, 100'000'000};
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&records.ready), FUTEX_WAIT, 0, &limit, nullptr, 0);
  }
  return records.end.load(std::memory_order_relaxed);
}

// The most of a chunk of lines a worker reads ahead to count it; the rest of
// a longer one (a long line at its end) is read twice.
uint64_t PreloadBytes() { return 2 * SplitChunkBytes; }

// Where a worker's chunk lies and how its records are numbered, with the
// input restricted to it when `restricted`.
struct PlacedChunk {
  InputPiece piece;
  bool beyondData = false;  // after the end of the data: nothing to convert
  bool restricted = false;
  int countError = 0;       // errno of reading the chunk to count it
};

// Places chunk i for its worker: a chunk of lines is counted from the bytes
// its conversion then reads (preloaded), its first record taken from the
// chunk before and its end published for the chunk after. `countFd` is an
// input descriptor of the worker's own for the rest of a chunk longer than
// the preload, opened when first needed.
PlacedChunk PlaceChunk(ConversionJob& job, bool inputOpen, const std::string& inOs, const std::vector<Chunk>& chunks,
                       size_t i, ChunkRecords* records, int* countFd) {
  PlacedChunk placed;
  placed.piece = chunks[i].piece;
  if (!chunks[i].workerCounts) return placed;
  InputPiece& piece = placed.piece;
  const RecordRules rules = RulesOf(job);
  PieceCount count;
  int err = inputOpen ? job.input.Restrict(piece.begin, piece.end) : EBADF;
  std::span<const uint8_t> loaded;
  const uint64_t size = piece.end - piece.begin;
  if (err == 0) err = job.input.Preload(static_cast<size_t>(std::min(size, PreloadBytes())), loaded);
  bool shortened = false;  // the file ends before the chunk does (it shrank)
  if (err == 0) {
    CountPieceBytes(loaded.data(), loaded.size(), rules, &count);
    if (loaded.size() < size && !count.marked) {
      if (*countFd < 0) *countFd = open(inOs.c_str(), O_RDONLY | O_CLOEXEC);
      if (*countFd < 0) {
        err = errno;
      } else {
        FileSource rest(*countFd);
        err = rest.Scan(piece.begin + loaded.size(), piece.end, [&](const uint8_t* b, size_t length, uint64_t) {
          CountPieceBytes(b, length, rules, &count);
          return count.marked;
        });
        shortened = err == EIO && rest.Shortened();
        if (shortened) err = 0;
      }
    }
  }
  const uint64_t first = i == 0 ? 0 : WaitForRecords(records[i - 1]);
  piece.firstRecord = first;
  if (first == kRecordsUnknown) {
    placed.beyondData = true;
    PublishRecords(records[i], kRecordsUnknown);
    return placed;
  }
  // A file that shrank ends its data in this chunk, as the conversion finds
  // (the one-process run ends where the file ends).
  piece.endRecord =
      err == 0 && !count.marked && !shortened && piece.end < job.inputSize ? first + count.lines : kRecordsUnknown;
  PublishRecords(records[i], piece.endRecord);
  // Its reader stops at the mark: the chunk runs to the end of the file.
  if (count.marked) piece.end = job.inputSize;
  placed.restricted = err == 0 && !count.marked;
  placed.countError = err;
  return placed;
}

struct Worker {
  pid_t pid = -1;  // 0 once collected
  int pidfd = -1;  // readable once the process has ended
  int wake = -1;   // the run sends a byte here when it gives the worker a turn
};

// The slots of the chunks alive at once: kRingRounds rounds of workers. The
// run has merged every chunk before the turn, and the chunks taken from the
// turn on are held by their workers, at most kHeldChunksMax each; so the
// chunks alive lie within a round of kHeldChunksMax chunks per worker, and a
// ring of at least that many rounds is never overrun.
constexpr size_t kRingRounds = 4;

// Waits until a worker ends or one tells `notify` a chunk is written, at
// most `ms` milliseconds.
void WaitForWorkers(const std::vector<Worker>& workers, int notify, int ms) {
  pollfd fds[kJobsMax + 1];
  nfds_t n = 0;
  fds[n++] = pollfd{notify, POLLIN, 0};
  for (const Worker& w : workers) {
    if (w.pid > 0 && w.pidfd >= 0 && n < std::size(fds)) fds[n++] = pollfd{w.pidfd, POLLIN, 0};
  }
  if (poll(fds, n, ms) > 0 && (fds[0].revents & POLLIN) != 0) {
    char drain[64];
    while (read(notify, drain, sizeof drain) > 0) {
    }
  }
}

int CoreCount() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

// Where a worker hands chunks back: the ring of slots and the codes each
// chunk met after its log was full, beside them.
struct SlotRing {
  ChunkSlot* slots = nullptr;
  UnlistedKanjiCount* unlisted = nullptr;
  size_t size = 1;
  ChunkSlot& Of(int64_t i) const { return slots[static_cast<size_t>(i) % size]; }
  UnlistedKanjiCount* UnlistedOf(int64_t i) const {
    return unlisted + (static_cast<size_t>(i) % size) * kUnlistedKanjiMax;
  }
};

// Converts one chunk into the slot: the output held in memory until its
// turn (or written through once the turn has come). True when the worker
// must take no further chunk (the chunk failed or ended the data).
bool ConvertChunk(ConversionJob& job, int openError, const PlacedChunk& placed, int64_t i, const WorkShared& shared,
                  ChunkSlot& slot, UnlistedKanjiCount* unlistedArea) {
  const InputPiece& piece = placed.piece;
  ReportCapture capture;
  ClearHxError();
  ClearUnconvertedKanjiLog(LogDirection(job));
  int rc = 0;
  if (openError != 0) {
    rc = ReportFailure(kHxHostOpen, openError, Msg::HostOpenFailed);
  } else if (int err = shared.turn.load(std::memory_order_acquire) == i ? 0 : job.output.Hold(&shared.turn, i);
             err != 0) {
    rc = ReportFailure(kHxCreate, err, Msg::WinCreateFailed);
  } else {
    ResetLineReader(job);
    job.sharedConsumed = &slot.consumed;
    rc = ConvertPiece(job, piece, placed.restricted);
    int flushError = job.output.Flush();
    if (rc == 0 && flushError != 0) rc = WriteFailureReport(job, flushError);
    // The read that failed for the count failed again for the conversion,
    // which reported it where it met it; one that went through this time
    // still leaves the records after this chunk unnumbered.
    if (rc == 0 && placed.countError != 0) rc = ReportFailure(kHxWinRead, placed.countError, Msg::WinReadError);
  }
  slot.result = rc;
  slot.hxCode = Errors.lastHxErrorCode;
  slot.winError = Errors.lastWinError;
  slot.reports = capture.count;
  slot.lineLength = static_cast<uint32_t>(std::min(capture.line.size(), sizeof slot.line - 1));
  std::memcpy(slot.line, capture.line.data(), slot.lineLength);
  slot.recordsDone = job.recordsDone;
  slot.log = UnconvertedLogs[LogDirection(job) & 1];
  const std::vector<UnlistedKanjiCount> unlisted = UnlistedKanjiCounts(LogDirection(job));
  slot.unlistedCount = static_cast<uint32_t>(std::min(unlisted.size(), kUnlistedKanjiMax));
  std::copy_n(unlisted.begin(), slot.unlistedCount, unlistedArea);
  slot.consumed.store(job.bytesConsumed, std::memory_order_relaxed);
  return rc != 0 || job.recordsDone < piece.endRecord;
}

// A worker's chunks that wait for their turns at once, the one it converts
// included: with as many, it waits for the oldest's turn before it takes
// another. Two let it convert its next chunk while the last waits, so that
// neither worker idles while the other writes.
constexpr size_t kHeldChunksMax = 2;
static_assert(kHeldChunksMax <= kRingRounds);

// What the writer tells a worker about the chunks it held.
struct WorkerWrites {
  const SlotRing* ring;
  int notify;
  bool failed = false;  // a write failed: the worker takes no further chunk
};

// Tells the run that chunk `i` is in the output (or that its write failed).
void ChunkWritten(void* context, int64_t i, int error) {
  WorkerWrites& writes = *static_cast<WorkerWrites*>(context);
  ChunkSlot& slot = writes.ring->Of(i);
  slot.writeError = error;
  if (error != 0) writes.failed = true;
  slot.finished.store(1, std::memory_order_release);
  (void)!write(writes.notify, "f", 1);
}

// Waits for the turn of the worker's oldest held chunk and writes it (and
// any after it whose turn has come). False when the run has stopped.
bool WriteOldestAtItsTurn(FileWriter& output, const WorkShared& shared, int wake) {
  const int64_t oldest = output.OldestHeldChunk();
  // A byte of a turn seen at a flush may still be in the socket: the turn
  // itself decides.
  while (shared.turn.load(std::memory_order_seq_cst) != oldest) {
    char go = 0;
    const ssize_t got = read(wake, &go, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got != 1) return false;  // the run has stopped: nothing is written
  }
  output.Flush();  // a failed write is told to the run for the chunk
  return true;
}

// The worker's side: takes the chunks one after another, in file order with
// the other workers, converts each into memory and writes it at its turn (to
// the output it shares with the run: the same open file, so at the run's file
// position), at the first flush after the turn came or, with kHeldChunksMax
// chunks held, waiting for it, and tells the run each chunk written; never
// returns.
[[noreturn]] void RunWorker(ConversionJob& job, const std::string& inOs, const std::vector<Chunk>& chunks, int self,
                            WorkShared& shared, const SlotRing& ring, ChunkRecords* records, pid_t parent, int wake,
                            int notify) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(0);
  signal(SIGINT, SIG_IGN);
  static SilentFrontend silent;
  SetFrontend(&silent);
  CurrentRun.windowOpen = false;
  job.input.Close();
  const int openError = job.input.Open(inOs);
  WorkerWrites writes{&ring, notify};
  job.output.OnHeldWritten(ChunkWritten, &writes);
  int countFd = -1;
  for (;;) {
    while (job.output.HeldChunks() >= kHeldChunksMax && job.output.Error() == 0) {
      if (!WriteOldestAtItsTurn(job.output, shared, wake)) _exit(0);
    }
    if (writes.failed || job.output.Error() != 0) break;
    const int64_t i = shared.next.fetch_add(1);
    if (i >= static_cast<int64_t>(chunks.size())) break;
    ChunkSlot& slot = ring.Of(i);
    slot.consumed.store(chunks[static_cast<size_t>(i)].piece.begin, std::memory_order_relaxed);
    slot.finished.store(0, std::memory_order_relaxed);
    slot.worker = self;
    slot.writeError = 0;
    // Seen by the run before it looks for this chunk's worker to give it its
    // turn, or to learn whether it died with the chunk.
    slot.chunk.store(i, std::memory_order_seq_cst);
    const PlacedChunk placed = PlaceChunk(job, openError == 0, inOs, chunks, static_cast<size_t>(i), records, &countFd);
    if (placed.beyondData) {
      // Never merged: the run stops at the chunk that ended the data. So is
      // every chunk after it, which the worker therefore does not take (and
      // the ring is never overrun by chunks nobody holds).
      slot.result = 0;
      slot.finished.store(1, std::memory_order_release);
      break;
    }
    const bool last = ConvertChunk(job, openError, placed, i, shared, slot, ring.UnlistedOf(i));
    if (job.output.NewestHeldChunk() == i) {
      // Waits for its turn (written now if it has come: ChunkWritten says so).
      job.output.Seal();
    } else {
      // Written through once its turn came (a failed write is then the
      // conversion's failure, as in the one-process run), or failed before
      // it wrote anything.
      slot.finished.store(1, std::memory_order_release);
      (void)!write(notify, "f", 1);
    }
    if (last) break;
  }
  while (job.output.Holding()) {
    if (job.output.Error() != 0) {
      // Nothing more can be written: the run hears of the failure for each
      // chunk still held, the first of which it stops at.
      job.output.Release();
      break;
    }
    if (!WriteOldestAtItsTurn(job.output, shared, wake)) _exit(0);
  }
  _exit(0);
}

class WorkerRun {
 public:
  WorkerRun(ConversionJob& job, const std::string& inOs, int jobs) : job_(job), inOs_(inOs), jobs_(jobs) {}
  ~WorkerRun() {
    StopAll();
    if (shared_ != nullptr) munmap(shared_, sizeof(WorkShared));
    if (ring_.slots != nullptr) munmap(ring_.slots, mapped_);
    if (ring_.unlisted != nullptr) munmap(ring_.unlisted, unlistedMapped_);
    if (records_ != nullptr) munmap(records_, sizeof(ChunkRecords) * chunks_.size());
  }
  // The chunks; false when the input is not worth splitting.
  bool Plan();
  int Run();

 private:
  bool Start(int w);
  void StopAll();
  bool Reap(Worker& w, bool wait);
  // The worker that took chunk i, or null when none has yet.
  Worker* OwnerOf(size_t i);
  void GiveTurn(size_t i);
  void StopWriter(size_t i);
  void ShowProgress(size_t written);

  ConversionJob& job_;
  const std::string& inOs_;
  int jobs_;
  std::vector<Chunk> chunks_;
  std::vector<Worker> workers_;
  WorkShared* shared_ = nullptr;
  SlotRing ring_;
  ChunkRecords* records_ = nullptr;  // one per chunk
  size_t mapped_ = 0;
  size_t unlistedMapped_ = 0;
  uint64_t writtenBytes_ = 0;  // input bytes of the chunks written
  int notify_[2] = {-1, -1};  // workers write a byte when a chunk is written
};

bool WorkerRun::Plan() {
  // Chunks that shrink toward the end of the file, so that the workers'
  // last chunks end close together and the last one to be written holds
  // little.
  const std::vector<uint64_t> ends =
      ShrinkingChunkEnds(job_.inputSize, jobs_, SplitChunkBytes, SplitChunkBytes / kChunkShrink);
  std::vector<InputPiece> pieces;
  // Lines are counted by the workers, each its own chunks, so that they
  // start at once: the plan reads only around the chunks' ends.
  const bool workersCount = RulesOf(job_).fixedSize == 0;
  // An input that cannot be read to plan is converted whole.
  if (PlanPieces(job_, inOs_, 0, 0, ends, &pieces, workersCount) != 0) return false;
  for (const InputPiece& piece : pieces) {
    // A piece inside a line longer than a piece, or past the 0x1A that ends
    // the data, holds nothing.
    if (piece.end > piece.begin) chunks_.push_back(Chunk{piece, -1, workersCount});
  }
  return chunks_.size() >= 2;
}

bool WorkerRun::Start(int self) {
  // A socket rather than a pipe: the run's word to a worker that has died
  // fails with EPIPE and no SIGPIPE (send with MSG_NOSIGNAL), whatever the
  // program does with that signal.
  int wake[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, wake) != 0) return false;
  // The run's end never blocks: a worker that has not waited for a while
  // leaves the words of turns it saw at a flush in the socket, and a full
  // socket holds words enough to wake it.
  const int flags = fcntl(wake[1], F_GETFL);
  if (flags < 0 || fcntl(wake[1], F_SETFL, flags | O_NONBLOCK) != 0) {
    close(wake[0]);
    close(wake[1]);
    return false;
  }
  const pid_t parent = getpid();
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) {
    close(wake[0]);
    close(wake[1]);
    return false;
  }
  if (pid == 0) {
    close(wake[1]);
    close(notify_[0]);
    RunWorker(job_, inOs_, chunks_, self, *shared_, ring_, records_, parent, wake[0], notify_[1]);
  }
  close(wake[0]);
  Worker& w = workers_[static_cast<size_t>(self)];
  w.wake = wake[1];
  w.pid = pid;
  w.pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  return true;
}

// Collects a worker once it has ended (waiting for it when told to). True
// when it has ended.
bool WorkerRun::Reap(Worker& w, bool wait) {
  if (w.pid <= 0) return true;
  int status = 0;
  pid_t got = waitpid(w.pid, &status, wait ? 0 : WNOHANG);
  if (got == 0) return false;
  if (got < 0 && errno == EINTR) return false;
  w.pid = 0;
  if (w.pidfd >= 0) close(w.pidfd);
  w.pidfd = -1;
  return true;
}

void WorkerRun::StopAll() {
  for (Worker& w : workers_) {
    if (w.pid > 0) kill(w.pid, SIGKILL);
  }
  for (Worker& w : workers_) {
    while (w.pid > 0 && !Reap(w, true)) {
    }
    if (w.wake >= 0) close(w.wake);
    w.wake = -1;
  }
  for (int& fd : notify_) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

Worker* WorkerRun::OwnerOf(size_t i) {
  const ChunkSlot& slot = ring_.Of(static_cast<int64_t>(i));
  if (slot.chunk.load(std::memory_order_seq_cst) != static_cast<int64_t>(i)) return nullptr;
  return &workers_[static_cast<size_t>(slot.worker)];
}

// Chunk i's turn: the chunks before it are in the output. Its worker, still
// converting, writes what it holds at its next flush and writes through from
// then on; one that has converted it writes it at its next flush, or now if
// it waits for it; one that has not taken it yet sees the turn when it does.
void WorkerRun::GiveTurn(size_t i) {
  chunks_[i].outputAt = job_.output.Position();
  shared_->turn.store(static_cast<int64_t>(i), std::memory_order_seq_cst);
  if (Worker* w = OwnerOf(i); w != nullptr && w->wake >= 0) (void)!send(w->wake, "w", 1, MSG_NOSIGNAL);
}

// Stops the worker writing chunk i, so that the output ends at a record's
// end, as the one-process run's does when it stops: its chunk is cut off
// again where its turn began. An output without a position (a pipe) cannot
// be cut: the run then lets the write finish.
void WorkerRun::StopWriter(size_t i) {
  if (i >= chunks_.size()) return;
  Worker* w = OwnerOf(i);
  if (w == nullptr || w->pid <= 0) return;
  const Chunk& c = chunks_[i];
  if (c.outputAt < 0) {
    // Until the worker says the chunk is written (it takes no other turn) or ends.
    const ChunkSlot& slot = ring_.Of(static_cast<int64_t>(i));
    while (slot.finished.load(std::memory_order_acquire) == 0 && !Reap(*w, false))
      WaitForWorkers(workers_, notify_[0], 20);
  }
  if (w->pid > 0) kill(w->pid, SIGKILL);
  while (!Reap(*w, true)) {
  }
  if (c.outputAt >= 0) job_.output.CutBackTo(static_cast<uint64_t>(c.outputAt));
}

void WorkerRun::ShowProgress(size_t written) {
  uint64_t done = writtenBytes_;
  const size_t end = std::min(chunks_.size(), written + ring_.size);
  for (size_t i = written; i < end; ++i) {
    const ChunkSlot& slot = ring_.Of(static_cast<int64_t>(i));
    if (slot.chunk.load(std::memory_order_acquire) == static_cast<int64_t>(i))
      done += slot.consumed.load(std::memory_order_relaxed) - chunks_[i].piece.begin;
  }
  if (done > job_.bytesConsumed) {
    job_.bytesConsumed = done;
    ReportConversionProgress(job_);
  }
}

int WorkerRun::Run() {
  ring_.size = std::min(chunks_.size(), kRingRounds * static_cast<size_t>(jobs_));
  mapped_ = sizeof(ChunkSlot) * ring_.size;
  void* area = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (area == MAP_FAILED) return job_.routine(job_);
  ring_.slots = static_cast<ChunkSlot*>(area);
  unlistedMapped_ = sizeof(UnlistedKanjiCount) * kUnlistedKanjiMax * ring_.size;
  area = mmap(nullptr, unlistedMapped_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (area == MAP_FAILED) return job_.routine(job_);
  ring_.unlisted = static_cast<UnlistedKanjiCount*>(area);
  area = mmap(nullptr, sizeof(WorkShared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (area == MAP_FAILED) return job_.routine(job_);
  shared_ = new (area) WorkShared();
  area = mmap(nullptr, sizeof(ChunkRecords) * chunks_.size(), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1,
              0);
  if (area == MAP_FAILED) return job_.routine(job_);
  records_ = static_cast<ChunkRecords*>(area);
  for (size_t i = 0; i < chunks_.size(); ++i) {
    ChunkRecords* r = new (&records_[i]) ChunkRecords();
    r->end.store(chunks_[i].piece.endRecord, std::memory_order_relaxed);
    r->ready.store(chunks_[i].workerCounts ? 0 : 1, std::memory_order_relaxed);
  }
  for (size_t s = 0; s < ring_.size; ++s) new (&ring_.slots[s]) ChunkSlot();
  for (size_t s = 0; s < ring_.size; ++s) ring_.slots[s].chunk.store(-1, std::memory_order_relaxed);
  shared_->next.store(0, std::memory_order_relaxed);
  shared_->turn.store(0, std::memory_order_relaxed);
  const int direction = LogDirection(job_);
  if (pipe2(notify_, O_CLOEXEC | O_NONBLOCK) != 0) return job_.routine(job_);
  if (ConversionCancelled()) return -1;
  job_.bytesConsumed = 0;
  ReportConversionProgress(job_);

  // The workers write through the output they inherit: the run's buffer
  // must hold nothing. The first chunk's turn is there from the start.
  if (job_.output.Flush() != 0) return job_.routine(job_);
  chunks_[0].outputAt = job_.output.Position();
  // No more workers than chunks: one without a chunk would only be forked.
  workers_.resize(std::min(static_cast<size_t>(jobs_), chunks_.size()));
  int started = 0;
  for (size_t w = 0; w < workers_.size(); ++w) started += Start(static_cast<int>(w)) ? 1 : 0;
  if (started == 0) {
    // No worker could be started (fork or socketpair failed): the run converts
    // the file itself, in this process.
    job_.sharedConsumed = nullptr;
    return ConvertPiece(job_, RestFrom(job_, chunks_[0].piece));
  }

  size_t written = 0;  // the next chunk to put out
  while (written < chunks_.size()) {
    if (CurrentRun.cancelFlag.load(std::memory_order_relaxed)) {
      StopWriter(written);
      StopAll();
      ConversionCancelled();  // records the cancel
      return -1;
    }
    ShowProgress(written);
    ChunkSlot& slot = ring_.Of(static_cast<int64_t>(written));
    auto finished = [&] {
      return slot.chunk.load(std::memory_order_acquire) == static_cast<int64_t>(written) &&
             slot.finished.load(std::memory_order_acquire) != 0;
    };
    if (!finished()) {
      // The chunk's worker, or with none yet any worker, still alive: wait.
      Worker* owner = OwnerOf(written);
      bool alive = false;
      if (owner != nullptr) {
        alive = !Reap(*owner, false);
      } else {
        for (Worker& w : workers_) alive = !Reap(w, false) || alive;
      }
      if (alive) {
        WaitForWorkers(workers_, notify_[0], 20);  // the cancel flag is looked at every 20 ms
        continue;
      }
      // Ended without saying so (the word was written before the end).
      if (!finished()) {
        StopAll();
        return ReportFailure(kHxGeneral, 0, Msg::SplitWorkerFailed);
      }
    }
    if (slot.writeError != 0) {
      StopAll();
      return WriteFailureReport(job_, slot.writeError);
    }
    MergeUnconvertedLog(direction, slot.log);
    MergeUnlistedKanjiCounts(direction, ring_.UnlistedOf(static_cast<int64_t>(written)),
                             std::min<size_t>(slot.unlistedCount, kUnlistedKanjiMax));
    job_.recordsDone = slot.recordsDone;
    if (slot.result != 0) {
      StopAll();
      // The failure the worker met, reported now that the output holds what
      // the one-process run would have written before it.
      if (slot.hxCode == kHxCancelled && slot.reports == 0) {
        SetCancelled();
        return -1;
      }
      SetHxError(slot.hxCode, slot.winError);
      if (slot.reports > 0) ReportError(std::string_view(slot.line, slot.lineLength), nullptr);
      return -1;
    }
    writtenBytes_ += slot.consumed.load(std::memory_order_relaxed) - chunks_[written].piece.begin;
    ++written;
    // A chunk that stopped before its last record ended the file there (its
    // end was published before it was converted).
    if (slot.recordsDone < records_[written - 1].end.load(std::memory_order_acquire)) break;
    if (written < chunks_.size()) GiveTurn(written);
  }
  StopAll();
  if (ConversionCancelled()) return -1;
  job_.bytesConsumed = job_.inputSize;
  ReportConversionDone(job_);
  return 0;
}

int JobsFor(const ConversionJob& job) {
  if (!Splits(job) || job.inputSize == 0) return 1;
  if (Process.jobs > 0) return Process.jobs;
  if (job.inputSize < kAutoSplitBytes) return 1;
  return std::min(CoreCount(), kJobsMax);
}

// ---- parts and their join ----------------------------------------------------------

void ListPartFile(const std::string& path) {
  const char* list = std::getenv("ZQ_PART_LIST");
  if (list == nullptr || *list == '\0') return;
  if (std::FILE* f = std::fopen(list, "ab")) {
    std::fprintf(f, "%s\n", path.c_str());
    std::fclose(f);
  }
}

int JoinParts(ConversionJob& job, const std::string& outOs) {
  const int n = Process.joinParts;
  const int direction = LogDirection(job);
  // The size of every part first, so that progress runs over all of them.
  uint64_t total = 0;
  for (int k = 1; k <= n; ++k) {
    struct stat st;
    const std::string part = PartPath(outOs, k, n);
    if (stat(part.c_str(), &st) != 0) return ReportPathFailure(kHxOtherOpen, errno, Msg::SplitPartMissing, part);
    total += static_cast<uint64_t>(st.st_size);
  }
  job.inputSize = total;
  job.bytesConsumed = 0;
  for (int k = 1; k <= n; ++k) {
    const std::string part = PartPath(outOs, k, n);
    FileReader reader;
    if (int err = reader.Open(part); err != 0) return ReportPathFailure(kHxOtherOpen, err, Msg::SplitPartMissing, part);
    for (;;) {
      std::span<const uint8_t> bytes;
      if (int err = reader.ReadSpan(bytes); err != 0)
        return ReportPathFailure(kHxOtherRead, err, Msg::SplitPartMissing, part);
      if (bytes.empty()) break;
      if (int err = job.output.Write(bytes); err != 0) return WriteFailureReport(job, err);
      job.bytesConsumed += bytes.size();
      ReportConversionProgress(job);
      if (ConversionCancelled()) return -1;
    }
    const std::string logPath = part + ".log";
    std::FILE* f = std::fopen(logPath.c_str(), "rb");
    if (f == nullptr) return ReportPathFailure(kHxOtherOpen, errno, Msg::SplitPartMissing, logPath);
    static UnconvertedKanjiLog partLog;
    static std::vector<UnlistedKanjiCount> unlisted;
    char magic[sizeof kPartLogMagic];
    uint8_t ended = 0;
    uint32_t unlistedCount = 0;
    bool ok = std::fread(magic, 1, sizeof magic, f) == sizeof magic &&
              std::memcmp(magic, kPartLogMagic, sizeof magic) == 0 && std::fread(&ended, 1, 1, f) == 1 &&
              ended <= 1 && std::fread(&partLog, sizeof partLog, 1, f) == 1 && partLog.entryCount >= 0 &&
              partLog.entryCount <= kUnconvertedLogMax && std::fread(&unlistedCount, sizeof unlistedCount, 1, f) == 1 &&
              unlistedCount <= kUnlistedKanjiMax;
    if (ok && unlistedCount > 0) {
      unlisted.resize(unlistedCount);
      ok = std::fread(unlisted.data(), sizeof(UnlistedKanjiCount), unlistedCount, f) == unlistedCount;
    }
    std::fclose(f);
    if (!ok) return ReportPathFailure(kHxBadContent, 0, Msg::SplitPartMissing, logPath);
    MergeUnconvertedLog(direction, partLog);
    MergeUnlistedKanjiCounts(direction, unlisted.data(), unlistedCount);
    // The parts after one that ended the file hold what the whole run never
    // converts.
    if (ended != 0) break;
  }
  ReportConversionDone(job);
  for (int k = 1; k <= n; ++k) {
    const std::string part = PartPath(outOs, k, n);
    unlink(part.c_str());
    unlink((part + ".log").c_str());
  }
  return 0;
}

}  // namespace

void PartRecords(uint64_t records, int k, int n, uint64_t* first, uint64_t* end) {
  // records * k fits: a file of 2^64 bytes has far fewer records than 2^50.
  *first = records * static_cast<uint64_t>(k - 1) / static_cast<uint64_t>(n);
  *end = records * static_cast<uint64_t>(k) / static_cast<uint64_t>(n);
}

namespace {

// The byte at `size` * k / n, without the product overflowing.
uint64_t NominalBoundary(uint64_t size, int k, int n) {
  const uint64_t kk = static_cast<uint64_t>(k), nn = static_cast<uint64_t>(n);
  return size / nn * kk + size % nn * kk / nn;
}

// The pieces that end at `ends` (ascending; records for fixed records, else
// bytes), at most `upto` of them; the last of `ends` is the end of the data.
// With `boundsOnly` (lines), only where each piece begins and ends: no line
// is counted and no 0x1A looked for (every record number kRecordsUnknown),
// which the workers do for their own chunks (CountPieceBytes).
int PlanPiecesOf(ByteSource& source, uint64_t size, const RecordRules& rules, const std::vector<uint64_t>& ends,
                 size_t upto, std::vector<InputPiece>* out, bool boundsOnly = false) {
  std::vector<InputPiece>& pieces = *out;
  pieces.clear();
  const size_t n = ends.size();
  upto = std::min(upto, n);
  pieces.reserve(upto);
  bool ended = false;  // a piece before held the 0x1A that ends the data
  if (rules.fixedSize > 0) {
    const uint64_t length = rules.fixedSize;
    const uint64_t records = (size + length - 1) / length;
    uint64_t stop = records;  // with the 0x1A: the records up to the one holding it
    uint64_t first = 0;
    for (size_t k = 0; k < upto; ++k) {
      InputPiece p;
      p.firstRecord = first;
      p.endRecord = k + 1 == n ? records : std::clamp(ends[k], first, records);
      first = p.endRecord;
      if (ended) {
        pieces.push_back(InputPiece{size, size, stop, stop});
        continue;
      }
      p.begin = std::min(p.firstRecord * length, size);
      p.end = std::min(p.endRecord * length, size);
      if (rules.stopAtEofMark) {
        uint64_t mark = 0;
        if (int err = FindEofMark(source, p.begin, p.end, &mark); err != 0) return err;
        if (mark < p.end) {
          ended = true;
          stop = mark / length + 1;
          p.end = size;
          p.endRecord = kRecordsUnknown;
        }
      }
      pieces.push_back(p);
    }
    return 0;
  }
  const bool formFeed = rules.formFeedEnds;
  uint64_t pos = 0;      // where the next piece begins
  uint64_t records = 0;  // the lines before it
  for (size_t k = 0; k < upto; ++k) {
    InputPiece p{pos, pos, records, records};
    if (ended) {
      pieces.push_back(p);
      continue;
    }
    uint64_t end = pos;
    uint64_t lines = 0;  // the line ends in [pos, end), when end is not the end of the data
    if (k + 1 == n) {
      end = size;  // the last piece: to the end, whatever it holds
    } else if (const uint64_t nominal = std::min(ends[k], size); nominal > pos) {
      // After the first line end at or after the byte before the nominal
      // boundary: the line ends before that byte are counted, and the one
      // found is one more; a piece that holds the 0x1A ending the data runs
      // to the end. Each byte is read once: the search for the line end
      // reads a small window first (a line is seldom long), growing while it
      // finds none.
      const uint64_t from = nominal - 1;
      bool marked = false;
      auto holdsMark = [&](const uint8_t* b, size_t length) {
        return !boundsOnly && rules.stopAtEofMark && std::memchr(b, kEofMark, length) != nullptr;
      };
      PieceCount before;  // the bytes up to `from`
      int err = boundsOnly ? 0 : source.Scan(pos, from, [&](const uint8_t* b, size_t length, uint64_t) {
        CountPieceBytes(b, length, rules, &before);
        return before.marked;
      });
      if (err != 0) return err;
      lines = before.lines;
      marked = before.marked;
      end = size;
      uint64_t window = 4096;
      for (uint64_t at = from; !marked && at < size && end == size;
           at += window, window = std::min<uint64_t>(window * 2, 1u << 20)) {
        err = source.Scan(at, std::min(size, at + window), [&](const uint8_t* b, size_t length, uint64_t offset) {
          const size_t found = FirstLineEnd(b, length, formFeed);
          if (holdsMark(b, found == length ? length : found + 1)) return marked = true;
          if (found == length) return false;
          end = offset + found + 1;
          return true;
        });
        if (err != 0) return err;
      }
      ++lines;  // used only when the piece ends before the end of the data
      if (marked) {
        ended = true;
        end = size;
      }
    }
    p.end = end;
    if (boundsOnly) {
      p.firstRecord = p.begin == 0 ? 0 : kRecordsUnknown;
      p.endRecord = kRecordsUnknown;
    } else if (end == size) {
      p.endRecord = kRecordsUnknown;
    } else {
      records += lines;
      p.endRecord = records;
    }
    pos = end;
    pieces.push_back(p);
  }
  return 0;
}

// The nominal ends of n equal parts: PartRecords for fixed records, else the
// byte at size * k / n.
std::vector<uint64_t> EqualEnds(uint64_t size, const RecordRules& rules, int n) {
  std::vector<uint64_t> ends;
  if (n < 1) return ends;
  const uint64_t records = rules.fixedSize > 0 ? (size + rules.fixedSize - 1) / rules.fixedSize : 0;
  for (int k = 1; k <= n; ++k) {
    uint64_t first = 0, end = 0;
    if (rules.fixedSize > 0) {
      PartRecords(records, k, n, &first, &end);
    } else {
      end = NominalBoundary(size, k, n);
    }
    ends.push_back(end);
  }
  return ends;
}

// Nominal byte ends as PlanPiecesOf takes them: records for fixed records
// (the records that begin before the byte).
std::vector<uint64_t> EndsInUnits(std::vector<uint64_t> ends, const RecordRules& rules) {
  if (rules.fixedSize > 0) {
    for (uint64_t& end : ends) end /= rules.fixedSize;
  }
  return ends;
}

}  // namespace

std::vector<InputPiece> PlanInputPieces(const uint8_t* data, uint64_t size, const RecordRules& rules, int n,
                                        int upto) {
  MemorySource source(data);
  std::vector<InputPiece> pieces;
  PlanPiecesOf(source, size, rules, EqualEnds(size, rules, n), static_cast<size_t>(std::max(upto, 0)),
               &pieces);  // memory never fails
  return pieces;
}

int PlanInputPiecesOfFile(int fd, uint64_t size, const RecordRules& rules, int n, int upto,
                          std::vector<InputPiece>* pieces) {
  FileSource source(fd);
  return PlanPiecesOf(source, size, rules, EqualEnds(size, rules, n), static_cast<size_t>(std::max(upto, 0)),
                      pieces);
}

std::vector<InputPiece> PlanInputPiecesAt(const uint8_t* data, uint64_t size, const RecordRules& rules,
                                          const std::vector<uint64_t>& ends) {
  MemorySource source(data);
  std::vector<InputPiece> pieces;
  PlanPiecesOf(source, size, rules, EndsInUnits(ends, rules), ends.size(), &pieces);  // memory never fails
  return pieces;
}

int PlanInputPiecesAtFile(int fd, uint64_t size, const RecordRules& rules, const std::vector<uint64_t>& ends,
                          std::vector<InputPiece>* pieces) {
  FileSource source(fd);
  return PlanPiecesOf(source, size, rules, EndsInUnits(ends, rules), ends.size(), pieces);
}

std::vector<InputPiece> PlanInputPieceBoundsAt(const uint8_t* data, uint64_t size, const RecordRules& rules,
                                               const std::vector<uint64_t>& ends) {
  MemorySource source(data);
  std::vector<InputPiece> pieces;
  PlanPiecesOf(source, size, rules, EndsInUnits(ends, rules), ends.size(), &pieces, true);  // memory never fails
  return pieces;
}

int PlanInputPieceBoundsAtFile(int fd, uint64_t size, const RecordRules& rules, const std::vector<uint64_t>& ends,
                               std::vector<InputPiece>* pieces) {
  FileSource source(fd);
  return PlanPiecesOf(source, size, rules, EndsInUnits(ends, rules), ends.size(), pieces, true);
}

void CountPieceBytes(const uint8_t* bytes, size_t size, const RecordRules& rules, PieceCount* count) {
  if (count->marked) return;
  if (rules.stopAtEofMark && std::memchr(bytes, kEofMark, size) != nullptr) {
    count->marked = true;
    return;
  }
  count->lines += CountLineEnds(bytes, size, rules.formFeedEnds);
}

std::vector<uint64_t> ShrinkingChunkEnds(uint64_t size, int jobs, uint64_t maxChunk, uint64_t minChunk) {
  std::vector<uint64_t> ends;
  const uint64_t lo = std::max<uint64_t>(minChunk, 1);
  const uint64_t hi = std::max(maxChunk, lo);
  const uint64_t share = 2 * static_cast<uint64_t>(std::max(jobs, 1));
  uint64_t pos = 0;
  while (pos < size) {
    const uint64_t left = size - pos;
    uint64_t step = std::clamp(left / share, lo, hi);
    // No crumb after the last chunk.
    if (left - std::min(step, left) < lo) step = left;
    pos += step;
    ends.push_back(pos);
  }
  return ends;
}

std::string SplitOutputPath(const std::string& outOs) {
  if (!PartMode()) return outOs;
  std::string part = PartPath(outOs, Process.partIndex, Process.partCount);
  ListPartFile(part);
  ListPartFile(part + ".log");
  return part;
}

int RunFileRoutine(ConversionJob& job, const std::string& inOs, const std::string& outOs) {
  if (JoinMode()) return JoinParts(job, outOs);
  if (PartMode()) {
    const int k = Process.partIndex, n = Process.partCount;
    PartEndedFile = false;
    if (!Splits(job)) {
      // Converted whole by the last part; the parts before it stay empty.
      if (k == n) return job.routine(job);
      ReportConversionDone(job);
      return 0;
    }
    std::vector<InputPiece> pieces;
    // Only lines are read to plan (fixed records need no byte, but for a 0x1A
    // that ends the data).
    if (int err = PlanPieces(job, inOs, n, k, {}, &pieces); err != 0)
      return ReportFailure(kHxWinRead, err, Msg::WinReadError);
    const InputPiece& piece = pieces.back();
    // A piece that holds no record (inside a long line, past the 0x1A that
    // ends the data) converts nothing; the last part runs the routine all
    // the same, as the whole run does at the end of the data.
    if (piece.end == piece.begin && k < n) {
      ReportConversionDone(job);
      return 0;
    }
    const int rc = ConvertPiece(job, piece);
    PartEndedFile = rc == 0 && job.recordsDone < piece.endRecord;
    return rc;
  }
  const int jobs = JobsFor(job);
  if (jobs <= 1) return job.routine(job);
  WorkerRun run(job, inOs, jobs);
  if (!run.Plan()) return job.routine(job);
  return run.Run();
}

bool SplitWritesEndMark() {
  if (JoinMode()) return false;
  return !PartMode() || Process.partIndex == Process.partCount;
}

int WriteSplitKanjiLog(const ConversionJob& job, const std::string& createdOs) {
  if (!PartMode()) return WriteKanjiLog(job);
  const std::string path = createdOs + ".log";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return ReportPathFailure(kHxWarning, errno, Msg::LogCreateFailed, path);
  const UnconvertedKanjiLog& log = UnconvertedLogs[LogDirection(job) & 1];
  const uint8_t ended = PartEndedFile ? 1 : 0;
  const std::vector<UnlistedKanjiCount> unlisted = UnlistedKanjiCounts(LogDirection(job));
  const uint32_t unlistedCount = static_cast<uint32_t>(unlisted.size());
  bool ok = std::fwrite(kPartLogMagic, 1, sizeof kPartLogMagic, f) == sizeof kPartLogMagic &&
            std::fwrite(&ended, 1, 1, f) == 1 && std::fwrite(&log, sizeof log, 1, f) == 1 &&
            std::fwrite(&unlistedCount, sizeof unlistedCount, 1, f) == 1 &&
            (unlisted.empty() ||
             std::fwrite(unlisted.data(), sizeof(UnlistedKanjiCount), unlisted.size(), f) == unlisted.size());
  int err = errno;
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) return ReportPathFailure(kHxWarning, err, Msg::LogWriteFailed, path);
  return 0;
}

}  // namespace zq
