// Buffered file reading and writing for conversions to stream through: one
// 256 KiB buffer per file, so that a record costs a memcpy (or nothing) and
// never a system call. Every operation returns an explicit result: 0, or the
// errno value of the failure (short writes are completed or end in an error;
// ENOSPC surfaces at Write, Flush or Close). Paths are OS paths (ToOsPath).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zq {

inline constexpr size_t kFileBufferSize = 256 * 1024;

// Reads a file from its start. Records of a fixed length come out of
// ReadRecord, raw chunks out of ReadSpan, and a line reader can Peek at what
// is buffered and Consume what it used. Spans stay valid until the next call
// on the reader.
class FileReader {
 public:
  FileReader() = default;
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // Opens for reading; a directory is refused with EISDIR. 0 or errno.
  int Open(const std::string& osPath);
  // Closes (nothing is lost by closing a reader). 0 or errno.
  int Close();
  bool IsOpen() const { return fd_ >= 0; }

  // Reads only bytes [begin, end) of the file from now on, as if the file
  // held nothing else (a part of a large input converted on its own).
  // Consumed() then counts from `begin`. 0 or errno.
  int Restrict(uint64_t begin, uint64_t end);
  // Size of the file at Open (0 for pipes and devices), for progress.
  uint64_t Size() const { return size_; }
  // Bytes handed out (consumed) so far, for progress.
  uint64_t Consumed() const { return consumed_; }
  // True when everything has been consumed and the file has no more bytes.
  bool AtEnd();

  // The next `length` bytes (1 to kFileBufferSize) as one record: `out` is
  // `length` bytes, fewer for a short last record, empty at the end.
  int ReadRecord(size_t length, std::span<const uint8_t>& out);
  // Whatever is buffered next (refilled when empty), consumed at once;
  // empty at the end.
  int ReadSpan(std::span<const uint8_t>& out);
  // At least `want` bytes (at most kFileBufferSize) without consuming them:
  // fewer only at the end of the file, empty at the end. The span may hold
  // more than `want` bytes.
  int Peek(size_t want, std::span<const uint8_t>& out);
  // Marks `n` bytes of the last Peek as used (n at most what it returned).
  void Consume(size_t n);
  // Reads ahead until `size` bytes are buffered (fewer only at the end),
  // growing the buffer to hold them, and hands them out as Peek does: a
  // worker looks over its whole chunk before it converts it, and the
  // conversion then reads the same bytes from memory. 0 or errno.
  int Preload(size_t size, std::span<const uint8_t>& out);

 private:
  int Fill(size_t want);

  int fd_ = -1;
  uint8_t* buffer_ = nullptr;
  size_t capacity_ = kFileBufferSize;  // of buffer_ (grown by Preload)
  size_t begin_ = 0;  // first unconsumed byte in buffer_
  size_t end_ = 0;    // end of the loaded bytes in buffer_
  bool eof_ = false;
  uint64_t size_ = 0;
  uint64_t consumed_ = 0;
  uint64_t left_ = UINT64_MAX;  // bytes Fill may still read (Restrict)
};

// Writes a file through the buffer. The first failure sticks: later writes
// return the same errno and do nothing, and Close reports it too. A failed
// output is removed with Remove (the caller decides).
class FileWriter {
 public:
  FileWriter() = default;
  // Flushes and closes a writer that was not closed; errors are lost there,
  // so a caller that cares calls Close.
  ~FileWriter();
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  // Creates (or truncates) the file, mode 0666 less the umask; with `append`
  // an existing file is kept and written at its end. 0 or errno.
  int Create(const std::string& osPath, bool append = false);
  int Write(const void* data, size_t size);
  int Write(std::string_view bytes) { return Write(bytes.data(), bytes.size()); }
  int Write(std::span<const uint8_t> bytes) { return Write(bytes.data(), bytes.size()); }
  // Room for `size` bytes (at most kFileBufferSize) straight in the buffer,
  // flushing first when needed; nullptr after a failure (see Error). Fill at
  // most `size` bytes, then Commit how many were used.
  uint8_t* Reserve(size_t size) {
    if (error_ == 0 && fd_ >= 0 && size <= kFileBufferSize - used_) return buffer_ + used_;
    return ReserveAfterFlush(size);
  }
  void Commit(size_t used) {
    if (error_ != 0 || fd_ < 0) return;
    if (used > kFileBufferSize - used_) used = kFileBufferSize - used_;
    used_ += used;
    written_ += used;
  }
  // Hands the buffered bytes to the OS. 0 or errno.
  int Flush();
  // Appends the first `size` bytes of the open file `fd` (after what is
  // buffered), copied by the kernel where it can (sendfile). A failure sticks
  // as one of Write does. 0 or errno.
  int CopyFrom(int fd, uint64_t size);
  // Holds whatever is written from now on in memory (a region that grows
  // as needed, never a system call per buffer) instead of handing it to the
  // OS, until Release writes it all at once at the file's position then.
  // Worker processes convert their chunks of a file ahead of their turn this
  // way and write each when the chunks before it are in the file. With
  // `turn` (set by another process, in shared memory), the held bytes are
  // chunk `mine`'s, and a flush that finds the turn at the oldest held chunk
  // writes that chunk by itself; at the chunk still being written, the
  // writer writes through from then on. Holding again while holding ends
  // the chunk held so far (as Seal) and holds the next after it, in a region
  // of its own: a worker goes on to its next chunk while the last waits for
  // its turn. All holds of one writer share one turn. 0 or errno.
  int Hold(const std::atomic<int64_t>* turn = nullptr, int64_t mine = 0);
  // Ends the chunk being held: its bytes are complete and wait for its turn
  // (written now if it has come). Nothing may be written after Seal until
  // the next Hold while chunks are held (a flush then fails with EINVAL).
  // After a failure the chunk is sealed all the same, and Release then tells
  // OnHeldWritten's function the failure of every sealed chunk. 0 or errno.
  int Seal();
  // Called with a chunk's number and 0 or the errno of its write each time a
  // sealed chunk has been written at its turn (not for a chunk written through
  // while it was being written: its writer knows when that is done).
  using HeldWrittenFn = void (*)(void* context, int64_t chunk, int error);
  void OnHeldWritten(HeldWrittenFn fn, void* context) {
    heldWritten_ = fn;
    heldWrittenContext_ = context;
  }
  // Writes everything held, in order, as Flushes would, and goes back to
  // writing through the buffer. The regions stay for the next Hold (memory
  // already touched is the cheapest to fill again) until Close or Remove.
  // 0 or errno (sticking as a Write failure does).
  int Release();
  bool Holding() const { return !runs_.empty(); }
  // The chunks held (sealed ones and the one being held), the oldest and
  // the newest (-1 when none).
  size_t HeldChunks() const { return runs_.size(); }
  int64_t OldestHeldChunk() const { return runs_.empty() ? -1 : runs_.front().chunk; }
  int64_t NewestHeldChunk() const { return runs_.empty() ? -1 : runs_.back().chunk; }
  // Where the next byte lands in the file (buffered bytes counted), or -1
  // when the file has no position (a pipe).
  int64_t Position() const;
  // Drops everything from byte `at` on (a position Position gave, with
  // nothing buffered since) and writes on from there. 0 or errno.
  int CutBackTo(uint64_t at);
  // Flushes and closes; the first error of the file's life, or 0.
  int Close();
  // Closes (without flushing) and unlinks the file created by Create.
  // 0 or errno of unlink.
  int Remove();

  bool IsOpen() const { return fd_ >= 0; }
  int Error() const { return error_; }
  // Free bytes in the buffer: what a Reserve of that size gets without a
  // flush.
  size_t Room() const { return kFileBufferSize - used_; }
  // Bytes accepted so far (buffered or written).
  uint64_t Written() const { return written_; }
  const std::string& Path() const { return path_; }

 private:
  // Reserve when the buffer lacks the room (or the writer has failed).
  uint8_t* ReserveAfterFlush(size_t size);
  int WriteAll(const uint8_t* data, size_t size);
  // One chunk's held bytes: a region of its own.
  struct HeldRun {
    uint8_t* base = nullptr;
    size_t capacity = 0;
    size_t bytes = 0;
    int64_t chunk = 0;
    bool sealed = false;
  };
  // Hold: makes room for `size` more bytes after the open run's. 0 or ENOMEM.
  int GrowHeld(size_t size);
  // Writes the held chunks whose turn has come, in order. 0 or errno.
  int WriteDue();
  // Writes the oldest held run and keeps its region for a later Hold.
  int WriteOldest();
  // Moves the buffered bytes to the open run. 0 or errno.
  int TakeBuffered();
  bool OpenRun() const { return !runs_.empty() && !runs_.back().sealed; }
  void DropHeld();

  int fd_ = -1;
  uint8_t* buffer_ = nullptr;
  size_t used_ = 0;
  int error_ = 0;
  uint64_t written_ = 0;
  std::string path_;
  // While holding, bytes are gathered in the buffer as ever, and each flush
  // moves them to the open run's region.
  const std::atomic<int64_t>* turn_ = nullptr;
  std::vector<HeldRun> runs_;   // held chunks in file order; the last may be open
  std::vector<HeldRun> spare_;  // regions written out, for the next holds
  HeldWrittenFn heldWritten_ = nullptr;
  void* heldWrittenContext_ = nullptr;
};

// Size of a file by OS path; 0 or errno.
int FileSizeOf(const std::string& osPath, uint64_t* size);

// Where ReplaceFile failed: creating the temporary file, writing it, or
// closing it and giving it the file's name.
enum class ReplaceStage { kCreate, kWrite, kClose };

// Saves `bytes` as the whole new content of the file at `osPath` so that it
// holds either its old content or the new one, never a part (a full disk or
// a size limit leaves the old file as it was): the bytes go to a temporary
// file in the same folder, flushed to the disk, which then takes the file's
// name. A symbolic link is followed (its target is replaced, the link
// stays); an existing file keeps its permission bits, a new one gets 0666
// less the umask. A device (/dev/null, a terminal) is written as it is.
// 0 or errno; `stage` (may be null) tells where it failed.
int ReplaceFile(const std::string& osPath, std::string_view bytes, ReplaceStage* stage = nullptr);

}  // namespace zq
