#include "convert/driver.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "codes/code_tables.h"
#include "codes/unconverted_log.h"
#include "command/errors.h"
#include "command/frontend.h"
#include "command/options.h"
#include "command/run_state.h"
#include "convert/kanji_log_files.h"
#include "convert/line_services.h"
#include "convert/split_conversion.h"
#include "platform/drive_names.h"
#include "platform/paths.h"

namespace zq {

namespace {

ConversionJob gJobs[2];
std::atomic<bool> gBusy[2];


bool IsGet(const ConversionJob& job) { return job.direction == Direction::HostToWin; }

// printf into a string; the formats are the system's CP932 texts, whose
// double-byte characters never hold a '%' (trail bytes start at 0x40).
// The format is a plain pointer: va_start on a reference parameter is undefined.
std::string Format(const char* format, ...) {
  char small[512];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) return {};
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  std::string out(static_cast<size_t>(n) + 1, '\0');
  va_start(args, format);
  std::vsnprintf(out.data(), out.size(), format, args);
  va_end(args);
  out.resize(static_cast<size_t>(n));
  return out;
}

void LogLine(Msg message) {
  if (ProgressWindowOpen()) CurrentFrontend().Progress(kPmLogLine, MsgText(message), {});
}


// Reads a file operand at the cursor: up to TAB, '/', ';' or the end. None of
// these bytes can be the second byte of a double-byte character.
std::string ReadOperand(const char* buffer) {
  size_t start = ParseCursor;
  size_t at = start;
  while (buffer[at] != '\0' && buffer[at] != '\t' && buffer[at] != '/' && buffer[at] != ';') ++at;
  ParseCursor = at;
  return std::string(buffer + start, at - start);
}

// Position of the last separator of a folder text, counting '/' as well as
// '\' (folders from the OS and from drive bindings carry '/').
size_t LastAnySeparator(std::string_view text, size_t end) {
  size_t last = std::string_view::npos;
  for (size_t i = 0; i < end; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (IsCp932Lead(c) && i + 1 < end) {
      ++i;
      continue;
    }
    if (c == '\\' || c == '/') last = i;
  }
  return last;
}

// Byte length of the first `chars` characters of a CP932 text.
size_t CharPrefix(std::string_view text, size_t chars) {
  size_t i = 0;
  while (chars-- > 0 && i < text.size())
    i += (IsCp932Lead(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) ? 2 : 1;
  return i;
}

// "abc...\last\name": the first three characters of the folder, "...", the
// folder's last component between separators, then the name. A folder too
// short to lose anything keeps its full form.
std::string ShortDisplay(const std::string& folder, const std::string& name) {
  size_t end = folder.size();
  if (end > 0 && (folder[end - 1] == '\\' || folder[end - 1] == '/')) --end;
  size_t sep = LastAnySeparator(folder, end);
  if (sep == std::string::npos) return folder + name;
  std::string component = folder.substr(sep + 1, end - sep - 1);
  std::string shortened = folder.substr(0, CharPrefix(folder, 3)) + "..." + "\\" + component + "\\" + name;
  if (shortened.size() >= folder.size() + name.size()) return folder + name;
  return shortened;
}

// Expands the input name of the job into its name list. 0 or -1 (reported).
int ExpandInput(ConversionJob& job, const ResolvedName& input) {
  job.inputFolder = input.folder;
  job.inputNames.clear();
  if (!HasWildcard(input.name)) {
    job.inputNames.push_back(input.name);
    return 0;
  }
  size_t bytes = 0;
  for (const std::string& found : ListWildcard(input.folder + input.name)) {
    size_t sep = LastSeparator(found);
    std::string name = found.size() > input.folder.size() && found.compare(0, input.folder.size(), input.folder) == 0
                           ? found.substr(input.folder.size())
                       : sep != std::string::npos ? found.substr(sep + 1)
                                                  : found;
    // The names and their terminating NULs must fit the 65,536-byte list.
    if (bytes + name.size() + 1 > kNameListBytes) break;
    bytes += name.size() + 1;
    job.inputNames.push_back(std::move(name));
  }
  if (job.inputNames.empty()) return ReportFailure(kHxGeneral, 0, IsGet(job) ? Msg::NoHostFile : Msg::NoWinFile);
  return 0;
}

// Resolves both operands and expands the input. 0 or -1 (reported).
int ResolveOperands(ConversionJob& job) {
  ResolvedName input, output;
  if (ResolveFileName(job.inputOperand, IsGet(job), &input) != 0) return -1;
  if (ResolveFileName(job.outputOperand, !IsGet(job), &output) != 0) return -1;
  job.outputFolder = output.folder;
  job.outputPattern = output.name;
  // An empty Windows name counts as "*" unless the command text ended right
  // after the host name (then the output takes the input's own name).
  if (job.outputOperand.empty() && !job.outputEmptyAtEnd) job.outputPattern.assign(1, '*');
  return ExpandInput(job, input);
}

enum class PairOutcome { kConvert, kSkip, kEnd };

// The per-file question. The display names are those of the title line.
PairOutcome AskUser(ConversionJob& job, const std::string& inDisplay, const std::string& outDisplay,
                    bool lastFile) {
  if (job.inputNames.size() == 1) {
    std::string text = Format(MsgText(Msg::QueryBoxFormat).c_str(), inDisplay.c_str(), outDisplay.c_str());
    int answer = AppMessageBox(1, text, CurrentRun.runTitle, kMbYesNo | kMbIconQuestion);
    return answer == kIdNo ? PairOutcome::kSkip : PairOutcome::kConvert;
  }
  std::string text = Format(MsgText(Msg::QueryDialogFormat).c_str(), inDisplay.c_str(), outDisplay.c_str());
  text += '\n';
  text += MsgText(Msg::QueryDialogQuestion);
  int answer = AppDialogBox(6, text, CurrentRun.runTitle, kMbIconQuestion, kQueryDialogTemplate);
  switch (answer) {
    case kQueryAll:
      job.query = false;
      return PairOutcome::kConvert;
    case kQueryNo:
      // Declining the last file of several counts as a cancel of the rest.
      if (lastFile) SetCancelled();
      return PairOutcome::kSkip;
    case kQueryCancel:
      return PairOutcome::kEnd;
    default:  // はい, or a front end that takes the first button
      return PairOutcome::kConvert;
  }
}

// Reports a failed open of the input, by side.
int InputOpenFailure(const ConversionJob& job, int error) {
  return IsGet(job) ? ReportFailure(kHxHostOpen, error, Msg::HostOpenFailed)
                    : ReportFailure(kHxWinOpen, error, Msg::WinOpenFailed);
}

int OutputCreateFailure(const ConversionJob& job, int error) {
  return ReportFailure(kHxCreate, error, IsGet(job) ? Msg::WinCreateFailed : Msg::HostCreateFailed);
}

// Opens, converts and closes one pair. 0 or -1 (reported).
int ConvertPair(ConversionJob& job) {
  const bool get = IsGet(job);
  ClearUnconvertedKanjiLog(get ? kLogHostToWin : kLogWinToHost);

  std::string inPath = job.inputFolder + job.inputName;
  std::string outPath = job.outputFolder + job.outputName;
  if (inPath.size() >= kPathLimit)
    return ReportFailure(kHxGeneral, 0, get ? Msg::HostNameTooLong : Msg::WinNameTooLong);
  if (outPath.size() >= kPathLimit)
    return ReportFailure(kHxGeneral, 0, get ? Msg::WinNameTooLong : Msg::HostNameTooLong);

  // "\\server\share" folders cannot be reached from here.
  if (IsUncName(job.inputFolder)) return InputOpenFailure(job, ENOENT);
  if (IsUncName(job.outputFolder))
    return get ? ReportFailure(kHxWinOpen, ENOENT, Msg::WinOpenFailed) : ReportFailure(kHxHostOpen, ENOENT, Msg::HostOpenFailed);

  std::string inOs = ToOsPath(inPath);
  std::string outOs = ToOsPath(outPath);
  // The same file under two spellings (or through a link) is refused before
  // the output is created, which would truncate the input.
  if (IsSameFile(inOs, outOs)) return ReportFailure(kHxGeneral, 0, Msg::SameInputOutput);

  // Only regular files are converted: a FIFO would block the open and a
  // device would never end.
  struct stat st;
  if (stat(inOs.c_str(), &st) != 0) return InputOpenFailure(job, errno);
  if (S_ISDIR(st.st_mode)) return InputOpenFailure(job, EISDIR);
  if (!S_ISREG(st.st_mode)) return InputOpenFailure(job, EINVAL);

  if (int err = job.input.Open(inOs); err != 0) return InputOpenFailure(job, err);
  // A derived name that still holds '*' or '?' names no single file (it
  // cannot be created on the system these names come from); creating it here
  // would let every input of a wildcard overwrite the same output.
  if (job.outputName.find_first_of("*?") != std::string::npos) {
    job.input.Close();
    return OutputCreateFailure(job, EINVAL);
  }
  const std::string createdOs = SplitOutputPath(outOs);
  if (int err = job.output.Create(createdOs); err != 0) {
    job.input.Close();
    return OutputCreateFailure(job, err);
  }
  job.inputSize = job.input.Size();
  job.bytesConsumed = 0;
  job.recordsDone = 0;
  job.lastPercent = -1;
  job.nextProgressAt = 0;
  LogSite = KanjiLogSite{};

  // Variable-length records have no length for the file size to be a multiple of.
  if (get && !PcStyleHost() && !job.variable.on && job.recordLength > 0 &&
      job.inputSize % static_cast<uint64_t>(job.recordLength) != 0) {
    SetHxError(kHxWarning, 0);
    ReportError(Format(MsgText(Msg::RecordLengthWarning).c_str(), job.inputName.c_str(), job.outputName.c_str()),
                nullptr);
  }

  ResetLineReader(job);
  int result = RunFileRoutine(job, inOs, outOs);

  if (result == 0 && SplitWritesEndMark()) {
    // The end mark: after a Windows output ("EOF"), or after a Shift-JIS host
    // output ("HostEOF").
    bool mark = get ? job.eof : (job.hostEof && CodeValues.hostKanjiCode == kKanjiShiftJis);
    if (mark) {
      if (int err = job.output.Write(&kEofMark, 1); err != 0) result = WriteFailureReport(job, err);
    }
  }
  // Flush before the close, so that a full disk is told as a write error.
  int flushError = job.output.Flush();
  if (result == 0 && flushError != 0) result = WriteFailureReport(job, flushError);
  int closeError = job.output.Close();
  if (closeError != 0 && result == 0) {
    result = get ? ReportFailure(kHxWinClose, closeError, Msg::WinCloseFailed)
                 : ReportFailure(kHxHostClose, closeError, Msg::HostCloseFailed);
  }
  int inCloseError = job.input.Close();
  if (inCloseError != 0 && result == 0) {
    result = get ? ReportFailure(kHxHostClose, inCloseError, Msg::HostCloseFailed)
                 : ReportFailure(kHxWinClose, inCloseError, Msg::WinCloseFailed);
  }
  if (result != 0) return -1;
  WriteSplitKanjiLog(job, createdOs);
  return 0;
}

int RunConversion(ConversionJob& job) {
  if (ResolveOperands(job) != 0) return -1;
  if (ConversionCancelled()) return -1;
  LogLine(Msg::ConvertStart);

  const bool get = IsGet(job);
  for (size_t i = 0; i < job.inputNames.size(); ++i) {
    job.inputName = job.inputNames[i];
    job.outputName = DeriveOutputName(job.outputPattern, job.inputName);
    if (ConversionCancelled()) return -1;

    std::string hostDisplay, winDisplay;
    if (get) {
      DisplayNames(job.inputFolder, job.inputName, job.outputFolder, job.outputName, &hostDisplay, &winDisplay);
    } else {
      DisplayNames(job.outputFolder, job.outputName, job.inputFolder, job.inputName, &hostDisplay, &winDisplay);
    }
    const std::string& inDisplay = get ? hostDisplay : winDisplay;
    const std::string& outDisplay = get ? winDisplay : hostDisplay;

    if (job.query) {
      PairOutcome outcome = AskUser(job, inDisplay, outDisplay, i + 1 == job.inputNames.size());
      if (outcome == PairOutcome::kSkip) continue;
      if (outcome == PairOutcome::kEnd) {
        LogLine(Msg::ConvertAborted);
        // The user stopped the command: the files not asked about stay undone.
        SetCancelled();
        return -1;
      }
    }

    Msg title = job.kind == 'D' ? Msg::TitleDataFormat : job.kind == 'R' ? Msg::TitleRandFormat : Msg::TitleTextFormat;
    job.titleLine = Format(MsgText(title).c_str(), inDisplay.c_str(), outDisplay.c_str());
    // A Get command traces its first file only; a Put command every file.
    if (job.startTrace != nullptr && (!get || i == 0)) job.startTrace(job.titleLine);
    if (ProgressWindowOpen()) {
      CurrentFrontend().Progress(kPmLogLine, job.titleLine, {});
      CurrentFrontend().Progress(
          kPmStatus2, Format(MsgText(Msg::ConvertingFormat).c_str(), job.inputName.c_str(), job.outputName.c_str()), {});
    }
    if (CurrentRun.firstOutputFile.empty()) CurrentRun.firstOutputFile = job.outputFolder + job.outputName;

    if (ConvertPair(job) != 0) return -1;
  }
  LogLine(Msg::ConvertEnd);
  return 0;
}

}  // namespace

ConversionJob& JobOf(Direction direction) { return gJobs[static_cast<int>(direction)]; }

void ResetConversionJob(ConversionJob& job, Direction direction, char kind, PerFileRoutine routine) {
  job.direction = direction;
  job.kind = kind;
  job.routine = routine;
  job.inputOperand.clear();
  job.outputOperand.clear();
  job.outputEmptyAtEnd = false;
  job.operandsRead = false;
  job.variable = VariableFormat{};
  job.inputFolder.clear();
  job.outputFolder.clear();
  job.outputPattern.clear();
  job.inputNames.clear();
  job.inputName.clear();
  job.outputName.clear();
  job.recordLength = kDefaultRecordLength;
  job.query = false;
  job.limitOn = false;
  job.limit = 0;
  job.eof = false;
  job.hostTab = 0;
  job.hostEof = false;
  job.inputSize = 0;
  job.bytesConsumed = 0;
  job.recordsDone = 0;
  job.lastPercent = -1;
  job.nextProgressAt = 0;
  job.titleLine.clear();
  job.startTrace = nullptr;
  job.keepWhole = false;
  job.recordsOnPcHost = false;
  job.winUnits = InputUnits::kNone;
  job.hostLineUnits = InputUnits::kNone;
  job.winRecordSize = 0;
  job.sharedConsumed = nullptr;
}

bool BeginConversion(Direction direction) { return !gBusy[static_cast<int>(direction)].exchange(true); }

void EndConversion(Direction direction) { gBusy[static_cast<int>(direction)].store(false); }

bool RecordCancel() {
  SetCancelled();
  return true;
}

bool PcStyleHost() {
  return CodeValues.hostKanjiCode == kKanjiShiftJis || CodeValues.hostKanjiCode == kKanjiEuc;
}

int ReadFileOperands(ConversionJob& job, const char* buffer) {
  if (buffer[ParseCursor] == '\t') ++ParseCursor;
  const char* firstAt = buffer + ParseCursor;
  std::string first = ReadOperand(buffer);
  if (IsGet(job)) {
    if (first.empty()) return ReportFailure(kHxGeneral, 0, Msg::HostNameRequired);
    if (first.size() > kOperandMax) return ReportFailure(kHxGeneral, 0, Msg::HostFileSpecError, firstAt);
    job.inputOperand = first;
    job.outputOperand.clear();
    char c = buffer[ParseCursor];
    if (c == '\0' || (c == '\t' && buffer[ParseCursor + 1] == '\0')) {
      job.outputEmptyAtEnd = true;
      if (c == '\t') ++ParseCursor;
    } else if (c == '\t') {
      ++ParseCursor;
      const char* secondAt = buffer + ParseCursor;
      std::string second = ReadOperand(buffer);
      if (second.size() > kOperandMax) return ReportFailure(kHxGeneral, 0, Msg::WinFileSpecError, secondAt);
      job.outputOperand = second;
    }
  } else {
    if (first.empty()) return ReportFailure(kHxGeneral, 0, Msg::WinNameRequired);
    if (first.size() > kOperandMax) return ReportFailure(kHxGeneral, 0, Msg::WinFileSpecError, firstAt);
    job.inputOperand = first;
    char c = buffer[ParseCursor];
    if (c == '\0' || (c == '\t' && buffer[ParseCursor + 1] == '\0'))
      return ReportFailure(kHxGeneral, 0, Msg::HostDriveRequired);
    if (c == '\t') ++ParseCursor;
    const char* secondAt = buffer + ParseCursor;
    std::string second = ReadOperand(buffer);
    if (second.size() > kOperandMax) return ReportFailure(kHxGeneral, 0, Msg::HostFileSpecError, secondAt);
    if (second.empty()) return ReportFailure(kHxGeneral, 0, Msg::HostNameRequired);
    job.outputOperand = second;
  }
  job.operandsRead = true;
  return 0;
}

int ResolveFileName(std::string_view text, bool hostSide, ResolvedName* out) {
  out->folder.clear();
  out->name.clear();
  DriveName drive = SplitDriveName(text);
  if (drive.kind != DriveName::kNoDrive) {
    if (drive.kind == DriveName::kBadDrive)
      return ReportFailure(kHxGeneral, 0, hostSide ? Msg::HostDriveBad : Msg::WinDriveBad);
    std::string path = ResolveDriveName(text);
    size_t sep = LastSeparator(path);
    if (sep != std::string::npos) {
      out->folder = path.substr(0, sep + 1);
      out->name = path.substr(sep + 1);
    } else {
      out->folder = path.substr(0, 2);
      out->name = path.substr(2);
    }
    return 0;
  }
  size_t sep = LastSeparator(text);
  if (sep == std::string_view::npos) {
    out->name = std::string(text);
    return 0;
  }
  std::string folder(text.substr(0, sep + 1));
  out->name = std::string(text.substr(sep + 1));
  if (folder[0] != '\\') {
    // A relative folder hangs off the current directory (kept as the OS
    // gives it; ToOsPath turns the '\' separators back into '/').
    std::string cwd = CurrentDirectory();
    if (!cwd.empty()) folder = cwd + (cwd.back() == '/' ? "" : "\\") + folder;
  }
  out->folder = std::move(folder);
  return 0;
}

std::string DeriveOutputName(std::string_view pattern, std::string_view inputName) {
  if (pattern.empty() || pattern == "*.*") return std::string(inputName);
  if (pattern.find('*') == std::string_view::npos) return std::string(pattern);
  auto extensionOf = [](std::string_view name) -> std::string_view {
    size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
  };
  auto baseOf = [](std::string_view name) -> std::string_view {
    size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(0, dot);
  };
  if (pattern[0] == '*') return std::string(baseOf(inputName)) + std::string(extensionOf(pattern));
  return std::string(baseOf(pattern)) + std::string(extensionOf(inputName));
}

std::string ShownPath(std::string name) {
  // A drive bound to a Linux folder keeps that folder with a '\' appended, and
  // the names in it are joined by '\': a person reads such a path with '/'.
  // Walked by characters, so that a trail byte 0x5C of a kanji stays.
  if (name.empty() || name[0] != '/') return name;
  for (size_t i = 0; i < name.size(); ++i) {
    if (IsCp932Lead(static_cast<unsigned char>(name[i])) && i + 1 < name.size()) {
      ++i;
    } else if (name[i] == '\\') {
      name[i] = '/';
    }
  }
  return name;
}

void DisplayNames(const std::string& hostFolder, const std::string& hostName, const std::string& winFolder,
                  const std::string& winName, std::string* hostDisplay, std::string* winDisplay) {
  *hostDisplay = hostFolder + hostName;
  *winDisplay = winFolder + winName;
  size_t h = hostDisplay->size(), w = winDisplay->size();
  if (h + w >= kDisplayLimit) {
    if (h <= kDisplayLimit && w <= kDisplayLimit) {
      if (h >= w)
        *hostDisplay = ShortDisplay(hostFolder, hostName);
      else
        *winDisplay = ShortDisplay(winFolder, winName);
    } else {
      if (h > kDisplayLimit) *hostDisplay = ShortDisplay(hostFolder, hostName);
      if (w > kDisplayLimit) *winDisplay = ShortDisplay(winFolder, winName);
    }
  }
  *hostDisplay = ShownPath(std::move(*hostDisplay));
  *winDisplay = ShownPath(std::move(*winDisplay));
}

void UpdateConversionProgress(ConversionJob& job) {
  int percent = 0;
  if (job.inputSize > 0) {
    uint64_t consumed = job.bytesConsumed < job.inputSize ? job.bytesConsumed : job.inputSize;
    percent = static_cast<int>(consumed * 100 / job.inputSize);
  }
  // The first byte count at which the truncated percentage passes this one.
  job.nextProgressAt = job.inputSize > 0 && percent < 100
                           ? (static_cast<uint64_t>(percent + 1) * job.inputSize + 99) / 100
                           : UINT64_MAX;
  if (job.sharedConsumed != nullptr) job.sharedConsumed->store(job.bytesConsumed, std::memory_order_relaxed);
  if (percent == job.lastPercent) return;
  job.lastPercent = percent;
  ReportPercent(percent);
  if (ProgressWindowOpen()) CurrentFrontend().Progress(kPmStatus2, Format("%s%d%%", job.titleLine.c_str(), percent), {});
}

void ReportConversionDone(ConversionJob& job) {
  if (job.sharedConsumed != nullptr) job.sharedConsumed->store(job.bytesConsumed, std::memory_order_relaxed);
  job.lastPercent = 100;
  ReportPercent(100);
  if (ProgressWindowOpen()) CurrentFrontend().Progress(kPmStatus2, job.titleLine + "100%", {});
}

int WriteFailureReport(const ConversionJob& job, int error) {
  return ReportFailure(kHxWinWrite, error, IsGet(job) ? Msg::WinWriteError : Msg::HostWriteError);
}

int RunHostToWin(ConversionJob& job) {
  job.direction = Direction::HostToWin;
  return RunConversion(job);
}

int RunWinToHost(ConversionJob& job) {
  job.direction = Direction::WinToHost;
  return RunConversion(job);
}

int ResolveFirstInput(ConversionJob& job, std::string& out) {
  ResolvedName input;
  if (ResolveFileName(job.inputOperand, IsGet(job), &input) != 0) return -1;
  if (ExpandInput(job, input) != 0) return -1;
  out += job.inputFolder;
  out += job.inputNames.front();
  return 0;
}

int ResolveFirstInputQuiet(ConversionJob& job, std::string& out, std::string* failure) {
  ReportCapture capture;
  if (ResolveFirstInput(job, out) == 0) return 0;
  *failure = capture.line;
  return -1;
}

}  // namespace zq
