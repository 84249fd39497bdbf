/*
 * Reads and writes host files of variable-length records, as the options parsed by
 * ReadVariableOption into job.variable direct. ReadVariableRecord peeks at a descriptor, checks
 * that the whole record or block is in the file, and only then consumes it; the caller's
 * VariableReader carries the record count and the bytes left in the current block across calls.
 * Unblocked writes reserve output space per record, while blocked writes gather records in one
 * process-wide block buffer. That buffer is flushed behind its BDW when a record would overflow it
 * and at FinishVariableFile, and ResetVariableWriter clears it for a new file.
 */
#include "convert/variable_records.h"

#include <cstring>
#include <string>

#include "command/errors.h"
#include "command/messages.h"
#include "command/options.h"
#include "command/run_state.h"
#include "convert/driver.h"

namespace zq {
namespace {

// A parameter counts only as a whole field, so "Blocked" followed by more letters does not match.
bool AtFieldEnd(const char* text, size_t at) {
  const char c = text[at];
  return c == '\0' || c == '\t' || c == ';' || c == '/';
}

// Only the first two bytes hold the length, big-endian: bytes 0x01 0x04 give 260.
uint32_t DescriptorLength(const uint8_t* d) { return static_cast<uint32_t>(d[0]) << 8 | d[1]; }

// Reports a bad descriptor at `offset` of the file, for record `number`.
long BadDescriptor(Msg message, uint64_t number, uint64_t offset) {
  // The two "%s" are replaced in order, the record number first and then the offset.
  std::string place = MsgText(Msg::VariablePlace);
  for (const uint64_t value : {number, offset}) {
    const size_t at = place.find("%s");
    if (at != std::string::npos) place.replace(at, 2, std::to_string(value));
  }
  return ReportFailure(kHxBadContent, 0, message, place.c_str());
}

long ReadFailure(int err) { return ReportFailure(kHxWinRead, err, Msg::WinReadError); }

// The block being built by the writer: its BDW and records.
struct BlockBuffer {
  uint8_t bytes[kVariableLengthMax];
  uint32_t used = 0;  // 0: no block begun
};
// One block at a time for the whole process; it survives between calls until flushed or reset.
BlockBuffer gBlock;

int WriteBytes(ConversionJob& job, const uint8_t* data, size_t n) {
  if (int err = job.output.Write(data, n); err != 0) return WriteFailureReport(job, err);
  return 0;
}

void PutDescriptor(uint8_t* d, uint32_t length) {
  d[0] = static_cast<uint8_t>(length >> 8);
  d[1] = static_cast<uint8_t>(length);
  d[2] = 0;
  d[3] = 0;
}

// The first four bytes were left free by WriteVariableRecord for the BDW, whose length includes
// them; used is cleared even when the write fails.
int FlushBlock(ConversionJob& job) {
  if (gBlock.used == 0) return 0;
  PutDescriptor(gBlock.bytes, gBlock.used);
  const int rc = WriteBytes(job, gBlock.bytes, gBlock.used);
  gBlock.used = 0;
  return rc;
}

}  // namespace

int ReadVariableOption(ConversionJob& job, const char* text) {
  job.variable = VariableFormat{};
  job.variable.on = true;
  static const OptionEntry kWords[] = {{"Blocked", "B "}, {"", ""}};
  // The cursor goes back when the keyword is absent, so the field is read as something else.
  const size_t start = ParseCursor;
  if (MatchKeyword(text, kWords) == nullptr || !AtFieldEnd(text, ParseCursor)) {
    ParseCursor = start;
    return 0;
  }
  job.variable.blocked = true;
  // A size only when the whole next field is one: "Blocked 4096".
  size_t at = ParseCursor;
  if (text[at] == '\t') ++at;
  size_t end = at;
  while (text[end] >= '0' && text[end] <= '9') ++end;
  // A next field that is not all digits is left unread, and the default size 32760 stays.
  if (end == at || !AtFieldEnd(text, end)) return 0;
  ParseCursor = at;
  const long size = ReadNumber(text, -1);
  if (size < static_cast<long>(kVariableBlockMin) || size > static_cast<long>(kVariableLengthMax))
    return ReportOptionError(text, at);
  job.variable.blockSize = static_cast<uint32_t>(size);
  return 0;
}

long ReadVariableRecord(ConversionJob& job, VariableReader& state, std::span<const uint8_t>& record) {
  std::span<const uint8_t> bytes;
  long taken = 0;
  if (job.variable.blocked) {
    // Loops so that a 4-byte block holding no record is passed over; the BDWs taken count in the
    // returned byte total.
    while (state.blockLeft == 0) {
      const uint64_t offset = job.input.Consumed();
      if (int err = job.input.Peek(kDescriptorBytes, bytes); err != 0) return ReadFailure(err);
      // The end of the file is a clean end only between blocks.
      if (bytes.empty()) return 0;
      // A descriptor cut short by the end of the file gets length 0, which fails the check below.
      const uint32_t length = bytes.size() < kDescriptorBytes ? 0 : DescriptorLength(bytes.data());
      if (length < kDescriptorBytes || length > kVariableLengthMax || bytes[2] != 0 || bytes[3] != 0)
        return BadDescriptor(Msg::VariableBlockBad, state.records + 1, offset);
      if (int err = job.input.Peek(length, bytes); err != 0) return ReadFailure(err);
      if (bytes.size() < length) return BadDescriptor(Msg::VariableBlockBad, state.records + 1, offset);
      job.input.Consume(kDescriptorBytes);
      taken += kDescriptorBytes;
      state.blockLeft = length - kDescriptorBytes;
    }
  }
  const uint64_t offset = job.input.Consumed();
  if (int err = job.input.Peek(kDescriptorBytes, bytes); err != 0) return ReadFailure(err);
  // When blocked, blockLeft is above 0 here, so missing bytes are a record short of its block and
  // fail below.
  if (bytes.empty() && !job.variable.blocked) return 0;
  const uint32_t length = bytes.size() < kDescriptorBytes ? 0 : DescriptorLength(bytes.data());
  if (length < kDescriptorBytes || length > kVariableLengthMax || bytes[2] != 0 || bytes[3] != 0 ||
      (job.variable.blocked && length > state.blockLeft))
    return BadDescriptor(Msg::VariableRecordBad, state.records + 1, offset);
  if (int err = job.input.Peek(length, bytes); err != 0) return ReadFailure(err);
  if (bytes.size() < length) return BadDescriptor(Msg::VariableRecordBad, state.records + 1, offset);
  record = bytes.subspan(kDescriptorBytes, length - kDescriptorBytes);
  job.input.Consume(length);
  // A 104-byte block leaves blockLeft 100, and a 60-byte record then leaves 40.
  if (job.variable.blocked) state.blockLeft -= length;
  ++state.records;
  return taken + static_cast<long>(length);
}

int WriteVariableRecord(ConversionJob& job, const uint8_t* data, uint32_t n) {
  const uint32_t length = n + kDescriptorBytes;
  // When blocked, a record must fit in a block beside its BDW: blockSize 4096 allows a length of
  // 4092, that is n = 4088.
  const uint32_t room = job.variable.blocked ? job.variable.blockSize - kDescriptorBytes : kVariableLengthMax;
  if (length > room) return ReportFailure(kHxBadContent, 0, Msg::VariableRecordTooLong, std::to_string(n).c_str());
  uint8_t rdw[kDescriptorBytes];
  PutDescriptor(rdw, length);
  if (!job.variable.blocked) {
    uint8_t* dst = job.output.Reserve(length);
    if (dst == nullptr) return WriteFailureReport(job, job.output.Error());
    std::memcpy(dst, rdw, kDescriptorBytes);
    std::memcpy(dst + kDescriptorBytes, data, n);
    job.output.Commit(length);
    return job.output.Error() != 0 ? WriteFailureReport(job, job.output.Error()) : 0;
  }
  // With blockSize 100, used 70 and length 40, the block is written first and the record starts a
  // new one.
  if (gBlock.used + length > job.variable.blockSize && FlushBlock(job) != 0) return -1;
  // A new block keeps its first four bytes for the BDW.
  if (gBlock.used == 0) gBlock.used = kDescriptorBytes;
  std::memcpy(gBlock.bytes + gBlock.used, rdw, kDescriptorBytes);
  std::memcpy(gBlock.bytes + gBlock.used + kDescriptorBytes, data, n);
  gBlock.used += length;
  return 0;
}

int FinishVariableFile(ConversionJob& job) { return job.variable.blocked ? FlushBlock(job) : 0; }

void ResetVariableWriter() { gBlock.used = 0; }

}  // namespace zq
