// The conversion driver: the one frame of the six file conversion commands.
// It reads the two file operands, resolves drive letters and folders, expands
// wildcards of the input name, derives each output name, asks the user when
// told to, opens and closes the files, reports progress and results, and calls
// the command's per-file routine for the conversion itself.
//
// Per-file routine contract (GetText, PutText, GetData, GetRand, PutData,
// PutRand all follow it):
//  - The driver calls `job.routine(job)` once per file pair, with
//      job.input   open at the start of the input file (FileReader),
//      job.output  created empty (FileWriter),
//      job.inputSize the input's size in bytes (0 for an empty file),
//      job.bytesConsumed = job.recordsDone = 0, job.lastPercent = -1,
//      job.nextProgressAt = 0,
//      job.inputName / job.outputName / job.titleLine of this pair,
//    the line reader of the direction reset (ResetLineReader) and the
//    unconverted-kanji log of the direction emptied.
//  - Per record or line the routine: stops when job.limitOn and
//    job.recordsDone >= job.limit; reads; adds the bytes it used to
//    job.bytesConsumed; polls ConversionCancelled() (true: return -1, the
//    cancel is already recorded); converts and writes; counts
//    job.recordsDone; calls ReportConversionProgress(job).
//  - At the end of the input (or the limit) it calls ReportConversionDone(job)
//    and returns 0. After a failure it reports it once (SetHxError +
//    ReportError; a failed write of the output with WriteFailureReport) and
//    returns -1.
//  - It neither closes the files nor writes the 0x1A end mark; the driver
//    does both. It allocates nothing and makes no system call per record
//    beyond what the 256 KiB buffered reader and writer do.
//  - A failed routine leaves its output as far as it was written (the lines
//    already converted stay, the file is closed); the input is never written.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "command/direction.h"
#include "command/options.h"
#include "command/run_state.h"
#include "convert/variable_records.h"
#include "platform/file_io.h"

namespace zq {

inline constexpr size_t kOperandMax = 254;         // longest file operand (bytes)
inline constexpr size_t kPathLimit = 255;          // folder + name must be shorter
inline constexpr size_t kNameListBytes = 65536;    // names + their NULs of one expansion
inline constexpr int kRecordLengthMax = 32768;
inline constexpr int kDefaultRecordLength = 80;
inline constexpr size_t kDisplayLimit = 70;        // display names are shortened past this

// The query dialog (several input files): template number and end codes.
// The front end shows the text ("%s → %s" '\n' "変換しますか？") with the buttons
// "はい(&Y)", "すべて変換(&A)", "いいえ(&N)", "ｷｬﾝｾﾙ" and returns the code of the
// button pressed; kIdOk (a front end that takes the first button) counts as
// "はい".
inline constexpr int kQueryDialogTemplate = 131;
enum QueryDialogCode : int {
  kQueryYes = 6,     // はい(&Y)      (IDYES)
  kQueryNo = 7,      // いいえ(&N)    (IDNO)
  kQueryCancel = 2,  // ｷｬﾝｾﾙ         (IDCANCEL)
  kQueryAll = 12,    // すべて変換(&A)
};

// How a conversion reads its input, so that the input can be split at the
// boundaries of its records (convert/split_conversion.h): the Windows input of
// a Put command, or the lines of a PC-style host for a Get command.
enum class InputUnits : uint8_t {
  kNone,            // not known to split: the conversion runs whole
  kLines,           // lines ended by LF (the line readers)
  kDelimitedLines,  // delimited lines, ended by LF or form feed (ReadDelimitedLine)
  kFixed,           // fixed-length records of ConversionJob::winRecordSize bytes
};

struct ConversionJob;
using PerFileRoutine = int (*)(ConversionJob& job);
// Starts the map trace with the title line (set by the data commands when
// their trace is on).
using TraceStarter = void (*)(const std::string& titleLine);

struct ConversionJob {
  Direction direction = Direction::HostToWin;
  char kind = 'T';                 // 'T' text, 'D' data, 'R' random
  PerFileRoutine routine = nullptr;

  // Operands as typed (CP932, at most 254 bytes each). outputEmptyAtEnd: the
  // Get command text ended right after the host name (the output then takes
  // the input's name; an empty Windows name anywhere else counts as "*").
  std::string inputOperand;
  std::string outputOperand;
  bool outputEmptyAtEnd = false;
  bool operandsRead = false;       // set once ReadFileOperands has read them

  // Resolution: folders in Windows form ending in '\' (or "X:", or empty for
  // the current directory), the input names found, the current pair.
  std::string inputFolder;
  std::string outputFolder;
  std::string outputPattern;       // the output operand's file name part
  std::vector<std::string> inputNames;
  std::string inputName;
  std::string outputName;

  // Common options.
  int recordLength = kDefaultRecordLength;  // ISize / HostSize
  bool query = false;
  bool limitOn = false;
  long limit = 0;
  bool eof = false;           // Get: 0x1A after the output; Put: 0x1A ends the input
  int hostTab = 0;            // Get: HostTabExpand width; Put: HostTabCompress width; 0 = off
  bool hostEof = false;       // Get: 0x1A ends a Shift-JIS host file; Put: 0x1A after it
  VariableFormat variable;    // HostVariable: records behind descriptor words

  // The current file pair.
  FileReader input;
  FileWriter output;
  uint64_t inputSize = 0;
  uint64_t bytesConsumed = 0;
  uint64_t recordsDone = 0;
  int lastPercent = -1;
  uint64_t nextProgressAt = 0;     // bytes consumed at which the percentage changes
  std::string titleLine;

  TraceStarter startTrace = nullptr;
  // The conversion must see its records in one run (the map trace is on):
  // it is never split into parts (convert/split_conversion.h).
  bool keepWhole = false;
  // The host file holds fixed-length records even though the kanji method is
  // a PC-style one (GetData and GetRand with /HostFile Random).
  bool recordsOnPcHost = false;
  // Put commands: how the routine reads the Windows input (set by the
  // command once its options are read), for the split.
  InputUnits winUnits = InputUnits::kNone;
  // Get commands: how the routine reads the lines of a PC-style host (kLines
  // or kDelimitedLines; set by the command, looked at only for such a host
  // when the records are not fixed-length ones, recordsOnPcHost).
  InputUnits hostLineUnits = InputUnits::kNone;
  uint32_t winRecordSize = 0;
  // A worker converting one part of the input tells its progress here (the
  // bytes consumed, absolute), for the run that waits for it.
  std::atomic<uint64_t>* sharedConsumed = nullptr;
};

// The option tables of the conversion commands (defined beside each
// command), for the checks that keep their keywords and abbreviations apart.
const OptionEntry* GetTextOptionTable();
const OptionEntry* PutTextOptionTable();
const OptionEntry* GetDataOptionTable(bool random);  // GetRand when random
const OptionEntry* PutDataOptionTable(bool random);  // PutRand when random

// One job per direction, so that option callbacks (which get no context) can
// reach the job of their command.
ConversionJob& JobOf(Direction direction);

// Clears a job for a new command of the given kind and routine.
void ResetConversionJob(ConversionJob& job, Direction direction, char kind,
                        PerFileRoutine routine);

// The busy flag of a direction: false when a command of that direction is
// already running (the new command then returns -1 without a message).
bool BeginConversion(Direction direction);
void EndConversion(Direction direction);


// Reads the file operands at ParseCursor of `buffer` into the job (Get: host
// then Windows name; Put: Windows then host name). 0, or -1 after a report.
int ReadFileOperands(ConversionJob& job, const char* buffer);

// Runs the conversion: resolve, expand, loop over the pairs. 0 or -1.
int RunHostToWin(ConversionJob& job);
int RunWinToHost(ConversionJob& job);

// Name-resolution-only mode (map editor preview): resolves and expands the
// input operand of the job's direction and appends the input folder and the
// first input name to `out`. 0, or -1 after a report.
int ResolveFirstInput(ConversionJob& job, std::string& out);

// The same without a trace (for screens): no box, no log line, the error
// state unchanged. 0, or -1 with the line that would have been reported
// (CP932) in *failure.
int ResolveFirstInputQuiet(ConversionJob& job, std::string& out, std::string* failure);

// True (and the cancel recorded) when the user has asked to stop. Inline, so
// that a record loop polls the flag with one load.
bool RecordCancel();
inline bool ConversionCancelled() {
  return CurrentRun.cancelFlag.load(std::memory_order_relaxed) && RecordCancel();
}

// Progress of the current file: ReportPercent and the status line "%s%d%%"
// whenever the percentage changes (and for the first record). The check is
// inline so that a record that changes nothing costs one comparison.
void UpdateConversionProgress(ConversionJob& job);
inline void ReportConversionProgress(ConversionJob& job) {
  if (job.bytesConsumed >= job.nextProgressAt) UpdateConversionProgress(job);
}
// The end of the current file: ReportPercent(100) and "%s100%%".
void ReportConversionDone(ConversionJob& job);

// Reports a failed write of the output of the job (9027 with the errno):
// "Ｗｉｎｄｏｗｓファイルの書き込みでエラーになりました．" for Get commands,
// "ホストファイルの書き込みでエラーになりました．" for Put commands.
int WriteFailureReport(const ConversionJob& job, int error);

// True when the kanji method in force is a PC-style one (Shift-JIS or EUC):
// the host file then holds text lines instead of fixed-length records.
bool PcStyleHost();

// Pieces of the frame, exposed for the tests.
struct ResolvedName {
  std::string folder;  // Windows form: ends in '\', or "X:", or empty
  std::string name;
};
// Resolves a name into folder and file name. 0, or -1 after reporting a bad
// drive ("ホスト側…" when hostSide, else "Ｗｉｎｄｏｗｓ側…").
int ResolveFileName(std::string_view text, bool hostSide, ResolvedName* out);
// The output name from the output operand's name part and an input name.
std::string DeriveOutputName(std::string_view pattern, std::string_view inputName);
// A file name as a person is shown it (title lines, query boxes, the
// unconverted-kanji logs): a POSIX path (starting with '/') with '/' between
// its folders, every other name as it is. The internal form is kept for the OS.
std::string ShownPath(std::string name);
// The display names of a pair, shortened as the title line wants them, in
// their shown form (ShownPath).
void DisplayNames(const std::string& hostFolder, const std::string& hostName,
                  const std::string& winFolder, const std::string& winName,
                  std::string* hostDisplay, std::string* winDisplay);

}  // namespace zq
