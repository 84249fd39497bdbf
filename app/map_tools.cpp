/*
 * Carries out the command-line map switches: RunMapTool matches words[1] by prefix and hands the
 * rest of the switch to the dump, copybook or trace runner. Each runner answers a malformed switch
 * or word count through Usage, with status 255. The dump and copybook runners read the whole file,
 * fold it with FoldMapText and compile it with CompileMapOption, saving the global ParseCursor
 * around the compile. The trace runner switches the map trace on, runs the remaining words as a
 * command list and then writes the trace.
 */
#include "app/map_tools.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>

#include "app/document.h"
#include "command/errors.h"
#include "app/executor.h"
#include "command/frontend.h"
#include "command/run_state.h"
#include "map/copybook.h"
#include "map/map_dump.h"
#include "map/map_program.h"
#include "map/map_trace.h"
#include "platform/paths.h"

namespace zq {
namespace {

constexpr int kFailureStatus = 255;
constexpr std::string_view kDumpSwitch = "--map-dump=";
constexpr std::string_view kTraceSwitch = "--map-trace";
constexpr std::string_view kCopybookSwitch = "--map-from-copybook=";

// Shows the usage text as a warning and yields the failure status, so each runner can simply
// return Usage().
int Usage() {
  AppMessageBox(1, MsgText(Msg::MapToolUsage), CurrentRun.runTitle, kMbOk | kMbIconWarning);
  return kFailureStatus;
}

// Reads a whole map or copybook file; false after the failure was reported.
bool ReadMapFile(const char* nameCp932, std::string& text) {
  std::ifstream in(ToOsPath(nameCp932), std::ios::binary);
  if (!in) {
    ReportPathFailure(kHxOtherOpen, errno, Msg::CannotOpen, nameCp932);
    return false;
  }
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // bad() catches a real read error; reaching the end of the file only sets eof and fail, which
  // are not failures here.
  if (in.bad()) {
    ReportPathFailure(kHxOtherRead, errno, Msg::ReadError, nameCp932);
    return false;
  }
  return true;
}

int RunDump(std::string_view value, const std::vector<const char*>& words) {
  MapDirection direction;
  // The value starts with the direction, then an optional rest: "get,binary" gives HostToWin and a
  // byte-code dump, while "get,text" is refused.
  if (value.substr(0, 3) == "get") {
    direction = HostToWin;
  } else if (value.substr(0, 3) == "put") {
    direction = WinToHost;
  } else {
    return Usage();
  }
  value.remove_prefix(3);
  bool binary = false;
  if (value == ",binary") {
    binary = true;
  } else if (!value.empty()) {
    return Usage();
  }
  if (words.size() < 3 || words.size() > 4) return Usage();

  std::string source;
  if (!ReadMapFile(words[2], source)) return kFailureStatus;
  std::string mapText = FoldMapText(source, true);

  // A mistake is reported with its message and excerpt and fails the run;
  // the dump still shows the part compiled before it, as the menu's does.
  size_t savedCursor = ParseCursor;
  // The compile starts from the text's beginning; the caller's cursor is put back afterwards.
  ParseCursor = 0;
  int compiled = CompileMapOption(mapText.c_str(), direction);
  ParseCursor = savedCursor;

  int side = direction == HostToWin ? 0 : 1;
  const char* output = words.size() == 4 ? words[3]
                       : binary          ? kMapBinaryDumpName[side]
                                         : kMapTextDumpName[side];
  if (DumpMap(mapText.c_str(), direction, binary, ToOsPath(output)) != 0) return kFailureStatus;
  // The dump is written even for a map with an error; only then does the compile result decide the
  // status.
  return compiled == 0 ? 0 : kFailureStatus;
}

// "CUST.cpy", "A:\\COPY\\CUST.CPY" or "lib/cust.cpy" -> "CUST.p", "CUST.p", "cust.p".
std::string DefaultParameterFileName(std::string_view copybook) {
  const size_t slash = copybook.find_last_of("/\\:");
  if (slash != std::string_view::npos) copybook.remove_prefix(slash + 1);
  const size_t dot = copybook.rfind('.');
  // dot > 0 keeps a name that only begins with a dot whole: ".cpy" gives ".cpy.p".
  if (dot != std::string_view::npos && dot > 0) copybook = copybook.substr(0, dot);
  return std::string(copybook) + ".p";
}

int RunFromCopybook(std::string_view value, const std::vector<const char*>& words) {
  MapDirection direction;
  if (value == "get") {
    direction = HostToWin;
  } else if (value == "put") {
    direction = WinToHost;
  } else {
    return Usage();
  }
  if (words.size() < 3 || words.size() > 4) return Usage();
  std::string source;
  if (!ReadMapFile(words[2], source)) return kFailureStatus;
  CopybookMap made;
  std::string_view title = words[2];
  const size_t slash = title.find_last_of("/\\");
  if (slash != std::string_view::npos) title.remove_prefix(slash + 1);
  if (MapFromCopybook(source, direction, title, &made) != 0) return kFailureStatus;

  // A map that does not compile (too large for the code area, say) is
  // reported as the data command would report it, and not written.
  const std::string folded = FoldMapText(made.text, false);
  const size_t map = folded.find("/MAP\t");
  size_t savedCursor = ParseCursor;
  // For a found "/MAP\t", the cursor is set just past its five characters, where the map text
  // begins; without that tag the compile is skipped and the run fails.
  ParseCursor = map + 5;
  int compiled = map == std::string::npos ? -1 : CompileMapOption(folded.c_str(), direction);
  ParseCursor = savedCursor;
  if (compiled != 0) return kFailureStatus;

  // The file written is the unfolded made.text, as MapFromCopybook made it, not the folded form
  // compiled above.
  const std::string output = words.size() == 4 ? std::string(words[3]) : DefaultParameterFileName(words[2]);
  std::ofstream out(ToOsPath(output), std::ios::binary | std::ios::trunc);
  if (!out) {
    SetHxError(kHxOtherCreate, errno);
    ReportPathError(Msg::CannotCreate, output);
    return kFailureStatus;
  }
  out.write(made.text.data(), static_cast<std::streamsize>(made.text.size()));
  out.close();
  if (!out) {
    SetHxError(kHxOtherWrite, errno);
    ReportPathError(Msg::WriteFailed, output);
    return kFailureStatus;
  }
  return 0;
}

int RunTrace(std::string_view rest, const std::vector<const char*>& words) {
  std::string output = kMapTraceFileName;
  if (!rest.empty()) {
    // rest is what follows "--map-trace": empty takes the default name, "=NAME" takes NAME, and a
    // bare "=" or anything else is refused.
    if (rest.front() != '=' || rest.size() == 1) return Usage();
    output = std::string(rest.substr(1));
  }
  if (words.size() < 3) return Usage();

  if (!MapTraceIsOn()) ToggleMapTrace();
  // The run sees the words after the switch as its program arguments.
  std::vector<const char*> runWords;
  runWords.push_back(words[0]);
  // Example: {zq, --map-trace, cList, a} becomes {zq, cList, a, nullptr} with argc 3; the null end
  // is not counted.
  runWords.insert(runWords.end(), words.begin() + 2, words.end());
  int argc = static_cast<int>(runWords.size());
  runWords.push_back(nullptr);
  int code = ExecuteCommands(0, nullptr, argc, runWords.data());
  int status = ExitStatus(code, CurrentRun.runResult);

  // The trace is written whatever the run's outcome; only a failed write replaces the run's status
  // with 255.
  if (WriteMapTrace(ToOsPath(output), CurrentTraceCharset()) != 0) return kFailureStatus;
  return status;
}

}  // namespace

std::string MapTextForDump(const std::string& pageMapText) {
  std::string text = FoldMapText(pageMapText, true);
  if (text.empty()) text = "Ank";
  return text;
}

bool IsMapToolSwitch(const char* arg) {
  // Any "--map-" prefix counts, so an unknown switch still reaches RunMapTool and ends in the
  // usage box.
  return arg != nullptr && std::strncmp(arg, "--map-", 6) == 0;
}

int RunMapTool(const std::vector<const char*>& words) {
  if (words.size() < 2) return Usage();
  std::string_view option = words[1];
  // Each runner gets only the text after its prefix; a longer word such as "--map-tracex" reaches
  // RunTrace and is refused there.
  if (option.substr(0, kDumpSwitch.size()) == kDumpSwitch)
    return RunDump(option.substr(kDumpSwitch.size()), words);
  if (option.substr(0, kCopybookSwitch.size()) == kCopybookSwitch)
    return RunFromCopybook(option.substr(kCopybookSwitch.size()), words);
  if (option.substr(0, kTraceSwitch.size()) == kTraceSwitch)
    return RunTrace(option.substr(kTraceSwitch.size()), words);
  return Usage();
}

}  // namespace zq
