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

 private:
  int Fill(size_t want);

  int fd_ = -1;
  uint8_t* buffer_ = nullptr;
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
  // Worker processes convert their part of a file ahead of their turn this
  // way and write it when the parts before them are in the file. With
  // `turn`, a flush that finds it at `mine` (set by another process, in
  // shared memory) releases by itself, and the writer writes through from
  // then on. 0 or errno.
  int Hold(const std::atomic<int64_t>* turn = nullptr, int64_t mine = 0);
  // Writes what Hold kept, as one Flush would, and goes back to writing
  // through the buffer. The region stays for the next Hold (memory already
  // touched is the cheapest to fill again) until Close or Remove.
  // 0 or errno (sticking as a Write failure does).
  int Release();
  bool Holding() const { return holdBuffer_ != nullptr; }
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
  // Hold: makes room for `size` more held bytes after the held ones and
  // points the buffer at the first free byte. 0 or ENOMEM.
  int GrowHeld(size_t size);
  void DropHeld();

  int fd_ = -1;
  uint8_t* buffer_ = nullptr;
  size_t used_ = 0;
  int error_ = 0;
  uint64_t written_ = 0;
  std::string path_;
  // While holding: the writer's own buffer is kept in holdBuffer_ and
  // buffer_ points into the held region, after its heldBytes_ bytes.
  uint8_t* holdBuffer_ = nullptr;
  const std::atomic<int64_t>* turn_ = nullptr;
  int64_t mine_ = 0;
  uint8_t* held_ = nullptr;
  size_t heldCapacity_ = 0;
  size_t heldBytes_ = 0;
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
