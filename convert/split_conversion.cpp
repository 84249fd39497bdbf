#include "convert/split_conversion.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

constexpr char kPartLogMagic[8] = {'Z', 'Q', 'P', 'L', 'O', 'G', '1', '\n'};
constexpr int kChunksMax = 256;

bool PartMode() { return Process.partCount > 0; }
bool JoinMode() { return Process.joinParts > 0; }

int LogDirection(const ConversionJob& job) {
  return job.direction == Direction::WinToHost ? kLogWinToHost : kLogHostToWin;
}

std::string PartPath(const std::string& outOs, int k, int n) {
  return outOs + ".zqpart-" + std::to_string(k) + "-of-" + std::to_string(n);
}

// Records of fixed length, none of which needs the ones before it.
bool SplitsAtRecords(const ConversionJob& job) {
  return job.direction == Direction::HostToWin && (!PcStyleHost() || job.recordsOnPcHost) && !job.variable.on &&
         job.recordLength > 0 && !job.keepWhole;
}

uint64_t RecordCount(const ConversionJob& job) {
  const uint64_t length = static_cast<uint64_t>(job.recordLength);
  return (job.inputSize + length - 1) / length;
}

uint64_t OffsetOf(const ConversionJob& job, uint64_t record) {
  return std::min(record * static_cast<uint64_t>(job.recordLength), job.inputSize);
}

// Runs the routine over records [first, end) of the open input, into
// job.output, numbered as in the whole file.
int ConvertRecords(ConversionJob& job, uint64_t first, uint64_t end) {
  if (int err = job.input.Restrict(OffsetOf(job, first), OffsetOf(job, end)); err != 0) {
    return job.direction == Direction::HostToWin ? ReportFailure(kHxHostOpen, err, Msg::HostOpenFailed)
                                                 : ReportFailure(kHxWinOpen, err, Msg::WinOpenFailed);
  }
  job.bytesConsumed = OffsetOf(job, first);
  job.recordsDone = first;
  job.lastPercent = -1;
  job.nextProgressAt = 0;
  return job.routine(job);
}

// ---- worker processes ------------------------------------------------------------

// What a worker hands back, in memory shared with the run.
struct ChunkSlot {
  std::atomic<uint64_t> consumed;  // absolute bytes consumed (progress)
  std::atomic<int> converted;      // 1 once the fields below are final
  std::atomic<int> finished;       // 1 once the worker has written its output
  int writeError;                  // errno of that write, or 0
  int result;
  int hxCode;
  int winError;
  unsigned long reports;
  uint32_t lineLength;
  char line[kReportLineMax + 1];
  uint64_t recordsDone;
  uint64_t outputBytes;
  UnconvertedKanjiLog log;
};

struct Chunk {
  uint64_t first = 0;
  uint64_t end = 0;
  pid_t pid = -1;
  int pidfd = -1;          // readable once the worker has ended (-1: none)
  int turn = -1;           // the run writes a byte here: the worker's turn to write
  bool converted = false;  // the worker no longer converts (done or gone)
};

// Waits until a worker ends or tells `notify` it has converted its chunk,
// at most `ms` milliseconds.
void WaitForWorkers(const std::vector<Chunk>& chunks, int notify, int ms) {
  pollfd fds[kChunksMax + 1];
  nfds_t n = 0;
  fds[n++] = pollfd{notify, POLLIN, 0};
  for (const Chunk& c : chunks) {
    if (c.pid > 0 && c.pidfd >= 0) fds[n++] = pollfd{c.pidfd, POLLIN, 0};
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

// The worker's side: converts the chunk into memory, tells the run, waits
// for its turn and writes it to the output it shares with the run (the same
// open file, so at the run's file position), and never returns.
[[noreturn]] void RunWorker(ConversionJob& job, const std::string& inOs, const Chunk& chunk, ChunkSlot& slot,
                            pid_t parent, int turn, int notify) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(0);
  signal(SIGINT, SIG_IGN);
  static SilentFrontend silent;
  SetFrontend(&silent);
  CurrentRun.windowOpen = false;
  ReportCapture capture;
  ClearHxError();
  ClearUnconvertedKanjiLog(LogDirection(job));
  job.input.Close();
  int rc = 0;
  if (int err = job.input.Open(inOs); err != 0) {
    rc = ReportFailure(kHxHostOpen, err, Msg::HostOpenFailed);
  } else if (int err2 = job.output.Hold(); err2 != 0) {
    rc = ReportFailure(kHxCreate, err2, Msg::WinCreateFailed);
  } else {
    ResetLineReader(job);
    job.sharedConsumed = &slot.consumed;
    rc = ConvertRecords(job, chunk.first, chunk.end);
    int flushError = job.output.Flush();
    if (rc == 0 && flushError != 0) rc = WriteFailureReport(job, flushError);
  }
  slot.result = rc;
  slot.hxCode = Errors.lastHxErrorCode;
  slot.winError = Errors.lastWinError;
  slot.reports = capture.count;
  slot.lineLength = static_cast<uint32_t>(std::min(capture.line.size(), sizeof slot.line - 1));
  std::memcpy(slot.line, capture.line.data(), slot.lineLength);
  slot.recordsDone = job.recordsDone;
  slot.outputBytes = job.output.Written();
  slot.log = UnconvertedLogs[LogDirection(job) & 1];
  slot.consumed.store(job.bytesConsumed, std::memory_order_relaxed);
  slot.converted.store(1, std::memory_order_release);
  (void)!write(notify, "c", 1);
  char go = 0;
  ssize_t got;
  while ((got = read(turn, &go, 1)) < 0 && errno == EINTR) {
  }
  if (got != 1) _exit(0);  // the run has stopped: nothing is written
  slot.writeError = job.output.Release();
  slot.finished.store(1, std::memory_order_release);
  _exit(0);
}

class WorkerRun {
 public:
  WorkerRun(ConversionJob& job, const std::string& inOs, int jobs) : job_(job), inOs_(inOs), jobs_(jobs) {}
  ~WorkerRun() {
    StopAll();
    if (slots_ != nullptr) munmap(slots_, mapped_);
  }
  int Run();

 private:
  void Plan();
  bool Start(size_t i);
  void StopAll();
  bool Reap(size_t i, bool wait);
  void StopWriter(size_t i);
  void ShowProgress();

  ConversionJob& job_;
  const std::string& inOs_;
  int jobs_;
  std::vector<Chunk> chunks_;
  ChunkSlot* slots_ = nullptr;
  size_t mapped_ = 0;
  int notify_[2] = {-1, -1};  // workers write a byte when they have converted
};

void WorkerRun::Plan() {
  const uint64_t records = RecordCount(job_);
  // A multiple of the workers, so that the last round keeps every core busy.
  const uint64_t jobs = static_cast<uint64_t>(jobs_);
  uint64_t count = std::max<uint64_t>(jobs, (job_.inputSize + SplitChunkBytes - 1) / SplitChunkBytes);
  count = (count + jobs - 1) / jobs * jobs;
  count = std::min<uint64_t>({count, static_cast<uint64_t>(kChunksMax), records});
  for (uint64_t k = 1; k <= count; ++k) {
    Chunk c;
    PartRecords(records, static_cast<int>(k), static_cast<int>(count), &c.first, &c.end);
    chunks_.push_back(c);
  }
}

bool WorkerRun::Start(size_t i) {
  Chunk& c = chunks_[i];
  int turn[2];
  if (pipe2(turn, O_CLOEXEC) != 0) return false;
  ChunkSlot& slot = slots_[i];
  const pid_t parent = getpid();
  // The worker writes through the output it inherits: the run's buffer must
  // hold nothing of the chunks put out so far.
  if (job_.output.Flush() != 0) {
    close(turn[0]);
    close(turn[1]);
    return false;
  }
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) {
    close(turn[0]);
    close(turn[1]);
    return false;
  }
  if (pid == 0) {
    close(turn[1]);
    close(notify_[0]);
    RunWorker(job_, inOs_, c, slot, parent, turn[0], notify_[1]);
  }
  close(turn[0]);
  c.turn = turn[1];
  c.pid = pid;
  c.pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  return true;
}

// Collects the worker of chunk i once it has ended (waiting for it when
// told to). True when it has ended.
bool WorkerRun::Reap(size_t i, bool wait) {
  Chunk& c = chunks_[i];
  if (c.pid <= 0) return true;
  int status = 0;
  pid_t got = waitpid(c.pid, &status, wait ? 0 : WNOHANG);
  if (got == 0) return false;
  if (got < 0 && errno == EINTR) return false;
  c.pid = 0;
  if (c.pidfd >= 0) close(c.pidfd);
  c.pidfd = -1;
  return true;
}

void WorkerRun::StopAll() {
  for (Chunk& c : chunks_) {
    if (c.pid > 0) kill(c.pid, SIGKILL);
  }
  for (size_t i = 0; i < chunks_.size(); ++i) {
    while (chunks_[i].pid > 0 && !Reap(i, true)) {
    }
    if (chunks_[i].turn >= 0) close(chunks_[i].turn);
    chunks_[i].turn = -1;
  }
  for (int& fd : notify_) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

// Lets the worker of chunk i finish the write it was given the turn for
// (its chunk then ends at a record's end in the output, as the one-process
// run's output does when it stops), so that StopAll kills none mid-write.
void WorkerRun::StopWriter(size_t i) {
  if (i < chunks_.size() && chunks_[i].turn < 0 && chunks_[i].pid > 0) {
    while (!Reap(i, true)) {
    }
  }
}

void WorkerRun::ShowProgress() {
  uint64_t done = 0;
  for (size_t i = 0; i < chunks_.size(); ++i)
    done += slots_[i].consumed.load(std::memory_order_relaxed) - OffsetOf(job_, chunks_[i].first);
  if (done > job_.bytesConsumed) {
    job_.bytesConsumed = done;
    ReportConversionProgress(job_);
  }
}

int WorkerRun::Run() {
  Plan();
  mapped_ = sizeof(ChunkSlot) * chunks_.size();
  void* shared = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) return ConvertRecords(job_, 0, RecordCount(job_));
  slots_ = static_cast<ChunkSlot*>(shared);
  for (size_t i = 0; i < chunks_.size(); ++i) {
    new (&slots_[i]) ChunkSlot();
    slots_[i].consumed.store(OffsetOf(job_, chunks_[i].first), std::memory_order_relaxed);
  }
  const int direction = LogDirection(job_);
  if (pipe2(notify_, O_CLOEXEC | O_NONBLOCK) != 0) return ConvertRecords(job_, 0, RecordCount(job_));
  if (ConversionCancelled()) return -1;
  job_.bytesConsumed = 0;
  ReportConversionProgress(job_);

  size_t next = 0;     // the next chunk to start
  size_t written = 0;  // the next chunk to put out
  size_t running = 0;   // workers converting
  // Workers are started as others finish converting (before the ordered
  // writer has them write what they made), at most two rounds ahead of it.
  auto startMore = [&] {
    while (running < static_cast<size_t>(jobs_) && next < chunks_.size() &&
           next < written + 2 * static_cast<size_t>(jobs_)) {
      if (!Start(next)) break;
      ++next;
      ++running;
    }
  };
  while (written < chunks_.size()) {
    startMore();
    if (next == written) {
      // No worker could be started for the chunk whose turn it is: the run
      // converts the rest of the file itself, straight into the output.
      job_.sharedConsumed = nullptr;
      int rc = ConvertRecords(job_, chunks_[written].first, RecordCount(job_));
      return rc;
    }
    if (CurrentRun.cancelFlag.load(std::memory_order_relaxed)) {
      StopWriter(written);
      StopAll();
      ConversionCancelled();  // records the cancel
      return -1;
    }
    for (size_t i = written; i < next; ++i) {
      Chunk& c = chunks_[i];
      const bool ended = c.pid > 0 && Reap(i, false);
      if (!c.converted && (ended || c.pid == 0 || slots_[i].converted.load(std::memory_order_acquire) != 0)) {
        c.converted = true;
        --running;
      }
    }
    startMore();
    ShowProgress();
    Chunk& turn = chunks_[written];
    if (turn.pid > 0 && turn.converted && turn.turn >= 0) {
      // Its turn: the chunks before it are in the output.
      (void)!write(turn.turn, "w", 1);
      close(turn.turn);
      turn.turn = -1;
    }
    if (turn.pid != 0) {
      WaitForWorkers(chunks_, notify_[0], 20);  // the cancel flag is looked at every 20 ms
      continue;
    }
    ChunkSlot& slot = slots_[written];
    if (slot.finished.load(std::memory_order_acquire) == 0) {
      StopAll();
      return ReportFailure(kHxGeneral, 0, Msg::SplitWorkerFailed);
    }
    if (slot.writeError != 0) {
      StopAll();
      return WriteFailureReport(job_, slot.writeError);
    }
    MergeUnconvertedLog(direction, slot.log);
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
    ++written;
    // A chunk that stopped before its last record ended the file there.
    if (slot.recordsDone < chunks_[written - 1].end) break;
  }
  StopAll();
  if (ConversionCancelled()) return -1;
  job_.bytesConsumed = job_.inputSize;
  ReportConversionDone(job_);
  return 0;
}

int JobsFor(const ConversionJob& job) {
  if (!SplitsAtRecords(job) || job.inputSize == 0) return 1;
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
    char magic[sizeof kPartLogMagic];
    bool ok = std::fread(magic, 1, sizeof magic, f) == sizeof magic &&
              std::memcmp(magic, kPartLogMagic, sizeof magic) == 0 &&
              std::fread(&partLog, sizeof partLog, 1, f) == 1 && partLog.entryCount >= 0 &&
              partLog.entryCount <= kUnconvertedLogMax;
    std::fclose(f);
    if (!ok) return ReportPathFailure(kHxBadContent, 0, Msg::SplitPartMissing, logPath);
    MergeUnconvertedLog(direction, partLog);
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
    if (!SplitsAtRecords(job)) {
      // Converted whole by the last part; the parts before it stay empty.
      if (k == n) return job.routine(job);
      ReportConversionDone(job);
      return 0;
    }
    uint64_t first = 0, end = 0;
    PartRecords(RecordCount(job), k, n, &first, &end);
    return ConvertRecords(job, first, end);
  }
  const int jobs = JobsFor(job);
  if (jobs <= 1 || RecordCount(job) < 2) return job.routine(job);
  WorkerRun run(job, inOs, jobs);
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
  bool ok = std::fwrite(kPartLogMagic, 1, sizeof kPartLogMagic, f) == sizeof kPartLogMagic &&
            std::fwrite(&log, sizeof log, 1, f) == 1;
  int err = errno;
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) return ReportPathFailure(kHxWarning, err, Msg::LogWriteFailed, path);
  return 0;
}

}  // namespace zq
