/*
 * Buffered POSIX file access. FileReader reads a file, or a byte range set by Restrict, through
 * one owned buffer: Fill tops it up, and Peek and Consume walk it. FileWriter gathers small writes
 * in its buffer and sends them to the descriptor. With Hold, Seal and Release it can instead keep
 * output in anonymous memory runs tagged with a chunk number, writing a run only when a shared
 * atomic turn counter reaches that chunk, so chunks from several producers reach the file in
 * order. Methods return 0 or an errno value; FileWriter keeps an error in error_, and Write, Flush
 * and Hold return it.
 */
#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace zq {
namespace {

// Each file owns one buffer for its life; it is allocated at the first open,
// never per record.
uint8_t* EnsureBuffer(uint8_t*& buffer) {
  // new(std::nothrow) gives nullptr instead of throwing, which Open and Create report as ENOMEM;
  // an existing buffer is kept across reopens.
  if (buffer == nullptr) buffer = new (std::nothrow) uint8_t[kFileBufferSize];
  return buffer;
}

}  // namespace

// ---- reader ----

FileReader::~FileReader() {
  Close();
  delete[] buffer_;
}

int FileReader::Open(const std::string& osPath) {
  Close();
  if (EnsureBuffer(buffer_) == nullptr) return ENOMEM;
  int fd = ::open(osPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    return err;
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return EISDIR;
  }
  fd_ = fd;
  // Pipes and devices have no meaningful st_size, so size_ is 0 for them.
  size_ = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
  begin_ = end_ = 0;
  eof_ = false;
  consumed_ = 0;
  // UINT64_MAX means no range limit: Fill never counts it down.
  left_ = UINT64_MAX;
  return 0;
}

int FileReader::Restrict(uint64_t begin, uint64_t end) {
  if (fd_ < 0) return EBADF;
  // An end below begin gives an empty range rather than an error.
  if (end < begin) end = begin;
  if (::lseek(fd_, static_cast<off_t>(begin), SEEK_SET) < 0) return errno;
  // Buffered bytes belong to the old position and are dropped; consumed_ starts at begin, so it
  // keeps counting file offsets.
  begin_ = end_ = 0;
  eof_ = false;
  consumed_ = begin;
  left_ = end - begin;
  return 0;
}

int FileReader::Close() {
  if (fd_ < 0) return 0;
  int rc = ::close(fd_) == 0 ? 0 : errno;
  fd_ = -1;
  return rc;
}

int FileReader::Fill(size_t want) {
  if (fd_ < 0) return EBADF;
  // A request larger than the buffer could never be met, so it fails instead of looping.
  if (want > capacity_) return EINVAL;
  // An empty buffer is rewound to the front, so the whole capacity is free without a memmove.
  if (begin_ == end_) begin_ = end_ = 0;
  // eof_ sticks: once set, Fill returns 0 with fewer than want bytes, and callers see a short
  // span.
  if (end_ - begin_ >= want || eof_) return 0;
  if (begin_ + want > capacity_) {
    // The rest of the buffer is too short for the request: move the unread
    // tail (shorter than `want`) to the front.
    std::memmove(buffer_, buffer_ + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  while (end_ - begin_ < want) {
    size_t room = capacity_ - end_;
    // The read is clamped to the bytes left in the range. With left_ = 100, at most 100 bytes are
    // read; the next pass finds room 0 and sets eof_.
    if (left_ < room) room = static_cast<size_t>(left_);
    if (room == 0) {
      eof_ = true;
      break;
    }
    ssize_t n = ::read(fd_, buffer_ + end_, room);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) {
      eof_ = true;
      break;
    }
    end_ += static_cast<size_t>(n);
    if (left_ != UINT64_MAX) left_ -= static_cast<uint64_t>(n);
  }
  return 0;
}

// A reader is at its end only when a fill of one byte brings nothing.
bool FileReader::AtEnd() {
  // A read error is not the end: the next read reports it.
  if (Fill(1) != 0) return false;
  return begin_ == end_;
}

int FileReader::Peek(size_t want, std::span<const uint8_t>& out) {
  out = {};
  // Zero is taken as one, so Peek always tries to have some data. The span may be shorter than
  // want at the end, and longer, since it shows every buffered byte.
  if (want == 0) want = 1;
  if (int err = Fill(want)) return err;
  out = std::span<const uint8_t>(buffer_ + begin_, end_ - begin_);
  return 0;
}

int FileReader::Preload(size_t size, std::span<const uint8_t>& out) {
  out = {};
  if (fd_ < 0) return EBADF;
  // To fit a larger request the buffer is replaced by a bigger one, and the unread bytes are
  // copied to its front. A size within capacity_ is just a Peek.
  if (size > capacity_) {
    uint8_t* grown = new (std::nothrow) uint8_t[size];
    if (grown == nullptr) return ENOMEM;
    std::memcpy(grown, buffer_ + begin_, end_ - begin_);
    delete[] buffer_;
    buffer_ = grown;
    capacity_ = size;
    end_ -= begin_;
    begin_ = 0;
  }
  return Peek(size, out);
}

void FileReader::Consume(size_t n) {
  // Consuming more than is buffered is clamped, so consumed_ never runs ahead of the data actually
  // seen.
  if (n > end_ - begin_) n = end_ - begin_;
  begin_ += n;
  consumed_ += n;
}

int FileReader::ReadRecord(size_t length, std::span<const uint8_t>& out) {
  out = {};
  // The limit is kFileBufferSize, not capacity_, so a buffer grown by Preload does not allow
  // longer records. A short span means the end was reached; an empty one means nothing was left.
  if (length == 0 || length > kFileBufferSize) return EINVAL;
  std::span<const uint8_t> got;
  if (int err = Peek(length, got)) return err;
  size_t n = got.size() < length ? got.size() : length;
  out = got.first(n);
  Consume(n);
  return 0;
}

int FileReader::ReadSpan(std::span<const uint8_t>& out) {
  out = {};
  std::span<const uint8_t> got;
  // Everything buffered is handed out at once, at least one byte unless at the end.
  if (int err = Peek(1, got)) return err;
  out = got;
  Consume(got.size());
  return 0;
}

// ---- writer ----

namespace {

// Writes all `size` bytes at fd's position. 0 or errno (ENOSPC for a write
// that takes nothing, which would loop for ever: the device is full).
int WriteFully(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return ENOSPC;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace

FileWriter::~FileWriter() {
  // Close writes any held runs before DropHeld unmaps their memory.
  Close();
  DropHeld();
  delete[] buffer_;
}

int FileWriter::Create(const std::string& osPath, bool append) {
  Close();
  // The error, counters and path are reset, so a writer can be reused after a failure. path_ is
  // set only once the open succeeds, which lets Remove know what to unlink.
  error_ = 0;
  used_ = 0;
  written_ = 0;
  path_.clear();
  if (EnsureBuffer(buffer_) == nullptr) return error_ = ENOMEM;
  // Appending keeps the old content; otherwise the file is truncated.
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
  int fd = ::open(osPath.c_str(), flags, 0666);
  if (fd < 0) return error_ = errno;
  fd_ = fd;
  path_ = osPath;
  return 0;
}

int FileWriter::WriteAll(const uint8_t* data, size_t size) {
  // While holding, bytes are copied into the newest run's memory rather than to the descriptor.
  if (Holding()) {
    if (!OpenRun()) return error_ = EINVAL;  // written between Seal and Hold
    if (int err = GrowHeld(size)) return err;
    HeldRun& run = runs_.back();
    std::memcpy(run.base + run.bytes, data, size);
    run.bytes += size;
    return 0;
  }
  if (int err = WriteFully(fd_, data, size)) return error_ = err;
  return 0;
}

int FileWriter::Flush() {
  if (error_ != 0) return error_;
  if (fd_ < 0) return error_ = EBADF;
  if (Holding()) {
    // The turn is looked at even with nothing new to move.
    if (int err = TakeBuffered()) return err;
    return WriteDue();
  }
  size_t n = used_;
  used_ = 0;
  if (n == 0) return 0;
  return WriteAll(buffer_, n);
}

int FileWriter::TakeBuffered() {
  const size_t n = used_;
  if (n == 0) return 0;
  used_ = 0;
  return WriteAll(buffer_, n);  // EINVAL with no open run
}

int FileWriter::GrowHeld(size_t size) {
  HeldRun& run = runs_.back();
  const size_t need = run.bytes + size;
  if (need > run.capacity) {
    // The first region is 8 MiB and is doubled until it fits. For example, 7 MiB held plus 3 MiB
    // more grows 8 MiB to 16 MiB. mremap may move the region, so base is updated.
    size_t capacity = run.capacity == 0 ? (size_t{8} << 20) : run.capacity;
    while (capacity < need) capacity *= 2;
    void* region = run.capacity == 0
                       ? mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                       : mremap(run.base, run.capacity, capacity, MREMAP_MAYMOVE);
    if (region == MAP_FAILED) return error_ = ENOMEM;
    // Large pages where the system lends them: fewer faults as it fills.
    madvise(region, capacity, MADV_HUGEPAGE);
    run.base = static_cast<uint8_t*>(region);
    run.capacity = capacity;
  }
  return 0;
}

int FileWriter::WriteOldest() {
  HeldRun run = runs_.front();
  runs_.erase(runs_.begin());
  int err = error_;
  // After an earlier error the run is not written but is still recycled. The error still reaches
  // the heldWritten_ callback for a sealed run.
  if (err == 0 && (err = WriteFully(fd_, run.base, run.bytes)) != 0) error_ = err;
  const int64_t chunk = run.chunk;
  const bool sealed = run.sealed;
  run.bytes = 0;
  run.sealed = false;
  spare_.push_back(run);  // the region stays for a later Hold
  if (runs_.empty()) turn_ = nullptr;
  if (sealed && heldWritten_ != nullptr) heldWritten_(heldWrittenContext_, chunk, err);
  return err;
}

int FileWriter::WriteDue() {
  if (turn_ == nullptr) return 0;
  // Runs are written strictly from the front, each only when the turn equals its chunk. With turn
  // 5 and runs for chunks 5 and 6, chunk 5 is written and the loop stops until the counter reaches
  // 6.
  while (!runs_.empty() && turn_->load(std::memory_order_acquire) == runs_.front().chunk) {
    if (int err = WriteOldest()) return err;
  }
  return 0;
}

void FileWriter::DropHeld() {
  turn_ = nullptr;
  // Held data is discarded without being written.
  for (const HeldRun& run : runs_) munmap(run.base, run.capacity);
  for (const HeldRun& run : spare_) munmap(run.base, run.capacity);
  runs_.clear();
  spare_.clear();
}

int64_t FileWriter::Position() const {
  // Held bytes have no file offset yet, so the position is unknown (-1) while holding. Otherwise
  // it includes the bytes still in the buffer.
  if (fd_ < 0 || Holding()) return -1;
  off_t at = ::lseek(fd_, 0, SEEK_CUR);
  // Appending, the next byte lands at the end whatever the offset says.
  const int flags = ::fcntl(fd_, F_GETFL);
  struct stat st;
  if (at >= 0 && flags >= 0 && (flags & O_APPEND) != 0) at = ::fstat(fd_, &st) == 0 ? st.st_size : -1;
  return at < 0 ? -1 : static_cast<int64_t>(at) + static_cast<int64_t>(used_);
}

int FileWriter::CutBackTo(uint64_t at) {
  if (fd_ < 0) return EBADF;
  // Buffered bytes are dropped along with everything in the file past at.
  used_ = 0;
  if (::ftruncate(fd_, static_cast<off_t>(at)) != 0) return errno;
  if (::lseek(fd_, static_cast<off_t>(at), SEEK_SET) < 0) return errno;
  return 0;
}

int FileWriter::Hold(const std::atomic<int64_t>* turn, int64_t mine) {
  if (error_ != 0) return error_;
  if (fd_ < 0) return error_ = EBADF;
  // What came before goes to the file, or ends the chunk held before.
  if (int err = Holding() ? Seal() : Flush()) return err;
  turn_ = turn;
  HeldRun run;
  // A recycled region is reused so that each chunk does not need a fresh mmap.
  if (!spare_.empty()) {
    run = spare_.back();
    spare_.pop_back();
  }
  run.chunk = mine;
  runs_.push_back(run);
  return 0;
}

int FileWriter::Seal() {
  if (OpenRun()) {
    TakeBuffered();
    runs_.back().sealed = true;
  }
  if (error_ != 0) return error_;
  return WriteDue();
}

int FileWriter::Release() {
  if (!Holding()) return Flush();
  int err = TakeBuffered();
  // Remaining runs are written whatever the turn says, and the first error is kept.
  while (!runs_.empty()) {
    if (int e = WriteOldest(); err == 0) err = e;
  }
  return err != 0 ? err : error_;
}

int FileWriter::CopyFrom(int fd, uint64_t size) {
  if (int err = Flush()) return err;
  off_t at = 0;
  // sendfile copies in the kernel only when not holding, since held bytes must pass through a run.
  // Each step is at most 1 GiB, and the copy reads from offset 0 of fd.
  bool kernel = !Holding();
  while (static_cast<uint64_t>(at) < size) {
    const uint64_t left = size - static_cast<uint64_t>(at);
    const size_t step = left < (1u << 30) ? static_cast<size_t>(left) : (1u << 30);
    if (kernel) {
      const off_t before = at;
      ssize_t n = ::sendfile(fd_, fd, &at, step);
      if (n < 0 && errno == EINTR) continue;
      // The buffer path is taken only if sendfile refused this pair of files before moving any
      // byte.
      if (n < 0 && (errno == EINVAL || errno == ENOSYS) && at == before) {
        kernel = false;  // this pair of files: through the buffer
        continue;
      }
      if (n < 0) return error_ = errno;
      if (n == 0) return error_ = ENOSPC;
      written_ += static_cast<uint64_t>(n);
      continue;
    }
    const size_t chunk = step < kFileBufferSize ? step : kFileBufferSize;
    ssize_t n = ::pread(fd, buffer_, chunk, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return error_ = n < 0 ? errno : EIO;
    if (Holding()) {
      // The bytes read become buffered output, which Flush moves into the open run.
      used_ = static_cast<size_t>(n);  // held as any bytes written
      if (int err = Flush()) return err;
    } else if (int err = WriteAll(buffer_, static_cast<size_t>(n))) {
      return err;
    }
    at += n;
    written_ += static_cast<uint64_t>(n);
  }
  return 0;
}

int FileWriter::Write(const void* data, size_t size) {
  if (error_ != 0) return error_;
  if (fd_ < 0) return error_ = EBADF;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  // Data that fits is only copied. Otherwise the buffer is flushed first: a write of
  // kFileBufferSize or more goes straight out, and a smaller one starts the emptied buffer.
  // written_ counts bytes accepted, not bytes on disk.
  if (size <= kFileBufferSize - used_) {
    std::memcpy(buffer_ + used_, bytes, size);
    used_ += size;
  } else {
    if (int err = Flush()) return err;
    if (size >= kFileBufferSize) {
      if (int err = WriteAll(bytes, size)) return err;
    } else {
      std::memcpy(buffer_, bytes, size);
      used_ = size;
    }
  }
  written_ += size;
  return 0;
}

uint8_t* FileWriter::ReserveAfterFlush(size_t size) {
  if (error_ != 0) return nullptr;
  if (fd_ < 0) {
    error_ = EBADF;
    return nullptr;
  }
  if (size > kFileBufferSize) {
    error_ = EINVAL;
    return nullptr;
  }
  // used_ is not advanced here; the pointer only promises room for size bytes.
  if (size > kFileBufferSize - used_ && Flush() != 0) return nullptr;
  return buffer_ + used_;
}

int FileWriter::Close() {
  if (fd_ < 0) return error_;
  if (Holding()) {
    Release();
  } else {
    Flush();
  }
  DropHeld();
  // A close failure is reported only when no earlier error was kept.
  if (::close(fd_) != 0 && error_ == 0) error_ = errno;
  fd_ = -1;
  return error_;
}

int FileWriter::Remove() {
  DropHeld();
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  used_ = 0;
  // Buffered and held bytes are dropped. Without a successful Create there is no path to unlink.
  if (path_.empty()) return ENOENT;
  int rc = ::unlink(path_.c_str()) == 0 ? 0 : errno;
  path_.clear();
  return rc;
}

int FileSizeOf(const std::string& osPath, uint64_t* size) {
  struct stat st;
  // stat follows symbolic links, so the size is that of the target.
  if (stat(osPath.c_str(), &st) != 0) return errno;
  *size = static_cast<uint64_t>(st.st_size);
  return 0;
}

int ReplaceFile(const std::string& osPath, std::string_view bytes, ReplaceStage* stage) {
  ReplaceStage ignored;
  ReplaceStage& at = stage != nullptr ? *stage : ignored;
  at = ReplaceStage::kCreate;
  // The file itself, through any symbolic links: renaming onto a link would
  // put a plain file in the link's place.
  std::string target = osPath;
  char resolved[PATH_MAX];
  // A file that does not exist yet has no real path, so the name is used as given.
  if (::realpath(osPath.c_str(), resolved) != nullptr) target = resolved;
  struct stat old;
  const bool existed = ::stat(target.c_str(), &old) == 0;
  if (existed && S_ISDIR(old.st_mode)) return EISDIR;
  // A new file has no old content to keep: it is written in place (and
  // removed again on a failure). An existing one is replaced by a copy. A
  // device or a pipe has no content to keep either, nor a folder entry to
  // replace: it is written as it is.
  const bool device = existed && !S_ISREG(old.st_mode);
  const bool replace = existed && !device;
  std::string written = target;
  int fd = -1;
  if (device) {
    fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
  } else if (replace) {
    // The copy lives next to the target so that rename can replace it in one step. mkstemp creates
    // it with mode 0600, and fchmod gives it the old permission bits.
    written += ".zqsave-XXXXXX";
    fd = ::mkstemp(written.data());
    if (fd >= 0 && ::fchmod(fd, old.st_mode & 07777) != 0) {
      const int err = errno;
      ::close(fd);
      ::unlink(written.c_str());
      return err;
    }
  } else {
    fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  }
  if (fd < 0) return errno;
  at = ReplaceStage::kWrite;
  int err = WriteFully(fd, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  // An fsync that the file does not support (EINVAL) is not counted as a failure.
  if (err == 0 && !device && ::fsync(fd) != 0 && errno != EINVAL) err = errno;
  if (err == 0) at = ReplaceStage::kClose;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && replace && ::rename(written.c_str(), target.c_str()) != 0) err = errno;
  // For a new file, written is the target itself, so a partly written file is removed as well.
  if (err != 0 && !device) ::unlink(written.c_str());
  return err;
}

}  // namespace zq
