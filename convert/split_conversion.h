// One input converted in parts: by several worker processes of this run
// (`zq --jobs=N`), or one part per run on the machines of a cluster
// (`zq --part=K/N`, joined afterwards by `zq --join-parts=N`; cluster/zq-dask
// drives both). Every part is converted by the command's own per-file routine,
// started at its first record's number and byte offset, so a part's output,
// unconverted-kanji log and messages are those the whole run has for its
// records.
//
// Which conversions split. Only where a record boundary is known without
// converting what comes before it, and no state crosses records:
//  - Get commands (GetText, GetData, GetRand) over fixed-length host
//    records. A part is a run of whole records: part K of N holds records
//    [R*(K-1)/N, R*K/N) of the R records (a short last record counts as one),
//    so only the last part sees the short record.
//  - Get commands over the lines of a Shift-JIS or EUC host
//    (ConversionJob::hostLineUnits: GetText there, GetData and GetRand with
//    /HostFile Data, delimited with /HostDelimited; /HostFile Random reads
//    fixed records there too). The host line reader is the Windows one, so
//    these lines split as the Windows lines below do, the 0x1A that ends a
//    Shift-JIS host file under "HostEOF" as the one under "EOF".
//  - Put commands over their Windows input (ConversionJob::winUnits): the
//    lines of PutText and of PutData (/NonDelimited), the delimited lines of
//    PutData /Delimited, the fixed-length records of PutRand. A Windows line
//    ends at its LF and nowhere else: a CR anywhere is dropped (CR LF, a lone
//    CR), a form feed is text, TAB expansion counts columns from the line
//    start, the bytes past the line-length limit are dropped within the
//    line. A delimited line ends at LF or form feed whatever the quoting (a
//    quote never runs past its line), so a quoted field never spans a
//    boundary. Part K of N ends after the first line end at or after byte
//    size*K/N (PlanInputPieces), the last part at the end of the file (it
//    holds a last line without line end); a line longer than a part leaves
//    the parts it covers empty. A part learns the number of its first line
//    by counting the line ends before it. Under "EOF" the first 0x1A ends the
//    data: the part holding it runs to the end of the file (its reader stops
//    at the mark), every later part is empty; a part finds a 0x1A before it
//    while it counts. PutRand's records are those of the Get commands,
//    /Size bytes each, the one holding the first 0x1A ending the data.
//    A part plans by reading the bytes up to its end, at the speed of a
//    byte count. Workers start at once instead: the run only finds where the
//    chunks end (reading a little after each nominal end), and each worker
//    counts the lines of a chunk it takes (and looks for the 0x1A) in the
//    bytes it reads ahead for the conversion anyway, takes the number of its
//    first line from the chunk before and publishes where its own lines end
//    (in memory shared with the run and the other workers; the chunk before
//    was taken first and is counted before it is converted, so a worker waits
//    at most for a count). A chunk that runs on through a line longer than
//    the read-ahead counts the rest from the file. The chunk holding the
//    0x1A runs to the end of the file, and the chunks after it are skipped;
//    a chunk that could not be read to count it fails with the read error.
// Not split (converted whole): /HostVariable (the blocks of variable
// records span records), and the map trace (ConversionJob::keepWhole: it
// follows the records of one run in order). The map runtime starts every
// record afresh, and SysRecNum numbers a part's records as the whole file
// does. /LIMit and the records numbered in the unconverted-kanji log
// count from the start of the file (a part past the limit converts nothing);
// the host end mark ("HostEOF") and the 0x1A after a Windows output are
// written only after the last part. Every other conversion runs whole: with
// --jobs in one process, with --part in the last part (the parts before it
// are empty).
//
// Workers (--jobs). The run forks N worker processes, which take the chunks
// of the input one after another in file order (a counter they share). A
// worker converts its chunk into memory (the output writer holding what it is
// given) and tells the run; the run (the ordered writer) gives the turns in
// file order. At its turn the chunk is written to the output the worker
// shares with the run (one open file, so at the end of the chunks before it);
// the worker says so, and the run merges the chunk's unconverted-kanji log
// and gives the next turn at once. A worker does not wait for a turn while it
// can convert: it takes its next chunk while the last waits, and writes a
// held chunk at the first flush that finds its turn come; only with
// kHeldChunksMax chunks held (the one it converts counted) does it wait for
// the oldest's turn. A turn that comes while the worker converts that very
// chunk has it write what it holds and write through from then on, and a
// worker that takes a chunk whose turn has come writes it through from the
// start. Held bytes are gathered in the writer's buffer as ever and copied
// into regions the worker keeps from chunk to chunk (memory already touched,
// not fresh pages for every chunk). Chunks are small, so that a held chunk
// is mostly still in the core's cache when it is written.
// Worker processes rather than threads: the conversion code keeps its
// per-record state in process-wide variables (map runtime, kanji log site,
// error state), which a process gets of its own at no cost on the hot path.
//  - N: --jobs=N; without it (0) the machine's cores when the input holds at
//    least kAutoSplitBytes (below that the fork and the copy cost more than a
//    second core gains). --jobs=1 never splits.
//  - Chunks shrink toward the end of the file (ShrinkingChunkEnds): each
//    takes 1/(2N) of the input still left, at most kChunkBytes (small, so
//    that the memory a worker holds stays small) and at least
//    kChunkBytes / kChunkShrink; a Windows chunk runs on to the end of the
//    line that crosses its nominal end. The workers' last chunks so end
//    close together. A worker holds at most kHeldChunksMax chunks, so at
//    most that many rounds of chunks are alive at once; their shared slots
//    form a ring of kRingRounds rounds, so memory does not grow with the
//    input, however large. An input that cannot be read
//    for planning runs whole (a part reports the read error).
//  - A worker's reports are captured, not shown; when the ordered writer
//    reaches a chunk that failed, the worker writes the part of the chunk's
//    output it had made at its turn, then the run reports its failure (its
//    code, errno and text) and stops: output, "ZQ.ERR", the message and the
//    exit status are those of the one-process run, which fails at the same
//    record. A chunk that ended before its last record (the map's Quit EOF,
//    /LIMit) ends the file there; the chunks after it are thrown away.
//  - Progress is the sum of the bytes the workers have consumed, so it only
//    rises. Cancel (Ctrl-C, 中止): the run polls the flag every 20 ms, kills
//    its workers, cuts a chunk that was being written off again where it
//    began in the output (an output without a position, a pipe, gets that
//    write finished instead) and ends as the one-process run does
//    ("処理を中止しました．", 9003). What is left of the output then is, in
//    both runs, the converted lines of the records before the point of the
//    cancel: a prefix of the complete output ending at a record's end (with
//    workers, the chunks written whole).
//  - Workers ignore SIGINT (the run decides) and die with the run
//    (PR_SET_PDEATHSIG). When no worker can be started at all (fork or
//    socketpair failed), the run converts the file itself, in this process;
//    with fewer workers than asked for, those that started take all chunks.
//  - A worker that dies without handing its outcome back (killed, crashed)
//    fails the pair with "変換プロセスが異常終了しました．" (9001).
//  - Logs: a chunk lists the first 512 distinct unconverted codes it meets,
//    as any run does, and hands the codes it met after those, with their
//    counts, beside its slot (in shared memory its pages are taken from
//    only when a chunk has that many), so that a code an earlier chunk
//    listed is counted in full however many new codes come before it.
//
// Parts (--part=K/N). The output of each pair is written to
// "<output>.zqpart-K-of-N" and its unconverted-kanji log, as the raw log of
// the part, to "<output>.zqpart-K-of-N.log"; no "Zqglog.txt"/"Zqplog.txt" is
// written. When the environment names a file in ZQ_PART_LIST, every part file
// created is appended to it as a line (OS path), so that a driver can remove
// them after a failure. The log file ("ZQPLOG3") holds whether the part
// ended the file, the part's log in this build's in-memory layout (the
// machines of one cluster run the same build) and the codes it met after its
// log was full, with their counts.
//
// Join (--join-parts=N). The same command list run again with --join-parts
// resolves the same names, concatenates the N part files of each pair into
// the output in order, merges their logs into the direction's log file as the
// whole run writes it, and removes the part files once the output is closed.
// A part whose conversion stopped before the end of its records (the map's
// Quit EOF, /LIMit, the 0x1A that ends the data) says so in its log file: the
// join ends the output with that part, as the whole run ends there (the
// parts after it converted records the whole run never reaches).
// A part file that is missing fails the pair (9034 with its path).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zq {

struct ConversionJob;

inline constexpr uint64_t kAutoSplitBytes = 8u << 20;  // 8 MiB
inline constexpr uint64_t kChunkBytes = 1u << 20;      // 1 MiB
// The input bytes a worker's chunk holds at most: kChunkBytes; tests make it
// small, so that a small file has many chunks.
inline uint64_t SplitChunkBytes = kChunkBytes;
// The smallest chunk, toward the end of the file: SplitChunkBytes / kChunkShrink.
inline constexpr uint64_t kChunkShrink = 32;
inline constexpr int kJobsMax = 64;
inline constexpr int kPartsMax = 9999;

// The OS path the driver creates for the output `outOs` of a pair: the
// output itself, or in part mode its part file (listed in ZQ_PART_LIST).
std::string SplitOutputPath(const std::string& outOs);

// Runs the per-file routine of the pair whose input is open in job.input
// and whose output (SplitOutputPath) is open in job.output: whole, one part,
// in worker processes, or the join of the parts. The routine's contract
// (convert/driver.h) holds for the whole call. 0 or -1 (reported).
int RunFileRoutine(ConversionJob& job, const std::string& inOs, const std::string& outOs);

// True when this run writes the output's end mark itself: not in a part
// before the last, not in a join (the last part holds it).
bool SplitWritesEndMark();

// After a pair converted without error: the direction's unconverted-kanji
// log file, or in part mode the part's raw log beside its part file. 0 or -1
// (reported; a log failure never changes the conversion's result).
int WriteSplitKanjiLog(const ConversionJob& job, const std::string& createdOs);

// The part K of N (from 1) of `records` records: [*first, *end).
void PartRecords(uint64_t records, int k, int n, uint64_t* first, uint64_t* end);

// How the records of an input are told apart, for the split.
struct RecordRules {
  uint32_t fixedSize = 0;      // records of this many bytes (a short last one); 0: lines
  bool formFeedEnds = false;   // lines: a form feed ends a line as LF does
  bool stopAtEofMark = false;  // the first 0x1A ends the data
};

// A run of whole records of the input: the bytes [begin, end), the records
// before it and the records before its end; kRecordsUnknown for a piece that
// reaches the end of the data (the last one, or the one holding the 0x1A that
// ends the data), where only the conversion tells the count.
inline constexpr uint64_t kRecordsUnknown = UINT64_MAX;
struct InputPiece {
  uint64_t begin = 0;
  uint64_t end = 0;
  uint64_t firstRecord = 0;
  uint64_t endRecord = 0;
};

// Pieces 1 to `upto` of the n pieces of the `size` bytes at `data` (which
// may be null for fixed records without stopAtEofMark: no byte is read).
// Fixed records: the records of PartRecords. Lines: the piece K ends after
// the first line end at or after byte size*K/N (so a line longer than a
// piece leaves the pieces it covers empty), the last piece at the end of the
// file. With stopAtEofMark the piece holding the first 0x1A runs to the end
// of the file and every later piece is empty. Reads no byte past the end of
// piece `upto`.
std::vector<InputPiece> PlanInputPieces(const uint8_t* data, uint64_t size, const RecordRules& rules, int n,
                                        int upto);
// The same over the first `size` bytes of the open file `fd`, read with
// pread. 0 or the errno of reading (EIO when the file is shorter).
int PlanInputPiecesOfFile(int fd, uint64_t size, const RecordRules& rules, int n, int upto,
                          std::vector<InputPiece>* pieces);

// The pieces ending at the nominal byte ends `ends` (ascending, the last one
// taken as the end of the data) in place of n equal parts: fixed records end
// with the last record that begins before the nominal end, lines after the
// first line end at or after it; the rest as PlanInputPieces. `fd` may be -1
// where no byte is read.
std::vector<InputPiece> PlanInputPiecesAt(const uint8_t* data, uint64_t size, const RecordRules& rules,
                                          const std::vector<uint64_t>& ends);
int PlanInputPiecesAtFile(int fd, uint64_t size, const RecordRules& rules, const std::vector<uint64_t>& ends,
                          std::vector<InputPiece>* pieces);

// Lines only: where the pieces ending at `ends` begin and end, as
// PlanInputPiecesAt's before a 0x1A that ends the data, with no line counted
// and no 0x1A looked for (each record number kRecordsUnknown). Workers count
// their own chunks' lines (CountPieceBytes) while the run plans nothing more.
std::vector<InputPiece> PlanInputPieceBoundsAt(const uint8_t* data, uint64_t size, const RecordRules& rules,
                                               const std::vector<uint64_t>& ends);
int PlanInputPieceBoundsAtFile(int fd, uint64_t size, const RecordRules& rules, const std::vector<uint64_t>& ends,
                               std::vector<InputPiece>* pieces);

// What a piece of lines holds: its line ends (LF, and form feeds with
// rules.formFeedEnds) and whether it holds a 0x1A that ends the data (with
// rules.stopAtEofMark; the line ends are then of no use). CountPieceBytes
// adds the piece's next `size` bytes to `count`.
struct PieceCount {
  uint64_t lines = 0;
  bool marked = false;
};
void CountPieceBytes(const uint8_t* bytes, size_t size, const RecordRules& rules, PieceCount* count);

// The nominal byte ends of the chunks `jobs` workers convert `size` bytes
// in: each chunk takes 1/(2*jobs) of the bytes still left, at most maxChunk
// and at least minChunk (a last chunk that would leave less than minChunk
// takes the rest). The chunks shrink toward the end of the file, so that
// the workers' last chunks end close together and the last chunk, written
// after all the others, holds little; the ends are at most a few dozen
// more than size / maxChunk.
std::vector<uint64_t> ShrinkingChunkEnds(uint64_t size, int jobs, uint64_t maxChunk, uint64_t minChunk);

}  // namespace zq
