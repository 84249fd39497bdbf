// Host files of variable-length records: each record behind a record
// descriptor word (RDW: the record's length including the 4 bytes, big-endian
// in two bytes, then two zero bytes), and with "Blocked" the records grouped
// in blocks behind a block descriptor word of the same form (BDW: the block's
// length including its 4 bytes).
//
//   /HostVariable                    records behind RDWs, no blocks
//   /HostVariable Blocked [SIZE]     blocks; SIZE (8-32760, default 32760)
//                                    is the largest block PutText, PutData
//                                    and PutRand write
//
// An option of all six conversion commands, appended to each option table so
// that every older keyword and abbreviation resolves as before. With it,
// GetText, GetData and GetRand take each record from its descriptor (the
// record length is its own; "/HostSize" does not cut it), and PutText writes
// each line as a record without its trailing host blanks (an empty line as a
// record of no data: the RDW alone, which the readers take back as an empty
// line), PutData and PutRand each record up to the furthest position the map
// wrote (a record the map wrote nothing into is left out, as GetData leaves
// out an empty line). "/HostSize" stays the largest record PutText writes.
//
// Bad input stops the conversion of the file with "レコード記述語に誤りが
// あります．" or "ブロック記述語に誤りがあります．" (9038) and the record number
// and byte offset of the descriptor: a length below 4 (a block below 4), above
// 32,760, past the end of the file or of its block, or the two bytes after it
// not zero. The reader checks the whole record is in the file before it takes
// it, so nothing is read past the file. What was written before stays, as
// with every failed conversion. A block of 4 bytes (no record) is passed over.
#pragma once
#include <cstdint>
#include <span>

namespace zq {

struct ConversionJob;

inline constexpr uint32_t kDescriptorBytes = 4;
inline constexpr uint32_t kVariableLengthMax = 32760;  // an RDW or BDW length
inline constexpr uint32_t kVariableBlockMin = 8;       // a BDW and one empty record

struct VariableFormat {
  bool on = false;
  bool blocked = false;
  uint32_t blockSize = kVariableLengthMax;
};

// The option's parameters at the cursor ("Blocked" and a size, each a whole
// field; neither given: records without blocks). 0, or -1 after the report.
int ReadVariableOption(ConversionJob& job, const char* text);

// ---- reading -----------------------------------------------------------------------------

struct VariableReader {
  uint64_t records = 0;    // records read from this file
  uint32_t blockLeft = 0;  // bytes of the current block after what was read
};

// The next record of job.input: `record` points into the reader's buffer and
// stays valid until the next read. Returns the bytes taken from the file
// (descriptors included, > 0), 0 at the end of the data, or -1 after a
// reported read error or bad descriptor.
long ReadVariableRecord(ConversionJob& job, VariableReader& state, std::span<const uint8_t>& record);

// ---- writing -----------------------------------------------------------------------------

// Writes one record of `n` bytes to job.output, in the block being built when
// blocked. 0, or -1 after the report (write error, or a record longer than
// the largest record or block allows).
int WriteVariableRecord(ConversionJob& job, const uint8_t* data, uint32_t n);
// Writes the last block (blocked) and starts afresh. 0, or -1 after the report.
int FinishVariableFile(ConversionJob& job);
// Forgets a block being built (a file that starts or has failed).
void ResetVariableWriter();

}  // namespace zq
