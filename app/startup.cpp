#include "app/startup.h"

#include <unistd.h>

#include <cstring>
#include <vector>

#include "app/command_table.h"
#include "app/document.h"
#include "app/map_tools.h"
#include "app/system_file.h"
#include "codes/code_tables.h"
#include "command/arguments.h"
#include "command/errors.h"
#include "app/executor.h"
#include "command/frontend.h"
#include "command/messages.h"
#include "command/run_state.h"
#include "platform/drive_names.h"
#include "app/split_switches.h"
#include "platform/encoding.h"
#include "platform/paths.h"

namespace zq {
namespace {

AutomationEntry gAutomationEntry = nullptr;
InteractiveEntry gInteractiveEntry = nullptr;

constexpr int kFailureStatus = 255;

void Warn(const std::string& textCp932) {
  AppMessageBox(1, textCp932, CurrentRun.runTitle, kMbOk | kMbIconWarning);
}

bool EqualsIgnoringCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    char x = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a - 'A' + 'a') : *a;
    char y = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b - 'A' + 'a') : *b;
    if (x != y) return false;
  }
  return *a == *b;
}

// The default code tables, loaded by a quiet run of "cLoad": 0 loaded, -1
// the load failed (cLoad has reported it), 1 the name loaded nothing (one
// cLoad passes over, such as ".x") or is no name at all, which would leave
// every later run without tables.
int LoadDefaultCodeTables(const std::string& name) {
  // The name goes into a command list: a TAB, ';' or other control
  // character would end it and run the rest as further operands or commands.
  for (char c : name) {
    if (c == ';' || (static_cast<unsigned char>(c) < 0x20)) return 1;
  }
  Process.currentCodeTableName = name;
  std::string line = "cLoad\t" + name;
  const unsigned long reports = Errors.reportCount;
  int code = ExecuteCommands(kRunStringMode | kRunQuiet, line.c_str(), 0, nullptr);
  // A quiet string-mode run may fail without a report (text left over after
  // the name); the system file's line is then what is wrong, and start-up
  // must say so.
  if (code != kExecRan || CurrentRun.runResult != 0) return Errors.reportCount == reports ? 1 : -1;
  return std::memcmp(CurrentCodeTables.magic, "CCT", 3) == 0 ? 0 : 1;
}

}  // namespace

bool IsAutomationSwitch(const char* arg) {
  if (arg == nullptr || (arg[0] != '-' && arg[0] != '/')) return false;
  return EqualsIgnoringCase(arg + 1, "Automation") || EqualsIgnoringCase(arg + 1, "Embedding");
}

int ShowProgramInfo(int argc, char** argv, const char* version, int outFd) {
  if (argc < 2 || argv[1] == nullptr) return -1;
  const std::string_view word = argv[1];
  std::string text;
  if (word == "--help" || word == "-h") {
    text = Cp932ToUtf8(MsgText(Msg::ProgramUsage)) + "\n" + Cp932ToUtf8(MsgText(Msg::MapToolUsage)) + "\n" +
           Cp932ToUtf8(MsgText(Msg::SplitUsage));
  } else if (word == "--version") {
    text = std::string(kProductTitle) + " " + version;
  } else {
    return -1;
  }
  text += '\n';
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = write(outFd, text.data() + done, text.size() - done);
    if (n <= 0) break;  // a closed output: nothing more to say
    done += static_cast<size_t>(n);
  }
  return 0;
}

void SetAutomationEntry(AutomationEntry entry) { gAutomationEntry = entry; }
void SetInteractiveEntry(InteractiveEntry entry) { gInteractiveEntry = entry; }

int InitializeProcess() {
  InstallSystemCommandTable();
  CurrentRun.runTitle = kProductTitle;
  if (!InitVirtualDrives(CurrentDirectory())) {
    Warn(MsgText(Msg::CurrentDirectoryFailed));
    return kFailureStatus;
  }
  InstallDirectory = FindInstallDirectory();

  SystemFile system;
  if (ReadSystemFile(InstallPath(kSystemFileName), &system) != 0) return kFailureStatus;
  std::string name = DefaultCodeTableFile(system);
  int loaded = name.empty() ? 1 : LoadDefaultCodeTables(name);
  if (loaded > 0) Warn(FormatMsg(Msg::SysFileNoCodeTable, InstallPath(kSystemFileName)));
  if (loaded != 0) return kFailureStatus;
  return 0;
}

int RunProgram(int argc, char** argv) {
  int status = InitializeProcess();
  if (status != 0) return status;

  for (int i = 1; i < argc; ++i) {
    if (!IsAutomationSwitch(argv[i])) continue;
    if (gAutomationEntry != nullptr) {
      int status = gAutomationEntry(argc, argv);
      if (status >= 0) return status;  // negative: the server could not be started
    }
    Warn(MsgText(Msg::AutomationUnavailable));
    return kFailureStatus;
  }

  // Words of the command language are CP932; the program's arguments come
  // in the locale's code.
  std::vector<std::string> words;
  words.reserve(static_cast<size_t>(argc));
  for (int i = 0; i < argc; ++i) words.push_back(argv[i] != nullptr ? argv[i] : "");
  if (!EdgeWordsToCp932(&words)) return kFailureStatus;
  std::vector<const char*> wordPointers;
  for (const std::string& w : words) wordPointers.push_back(w.c_str());
  wordPointers.push_back(nullptr);
  if (ReadSplitSwitches(&wordPointers) != 0) return kFailureStatus;
  argc = static_cast<int>(wordPointers.size()) - 1;

  if (argc >= 2 && IsMapToolSwitch(wordPointers[1]))
    return RunMapTool(std::vector<const char*>(wordPointers.begin(), wordPointers.end() - 1));

  if (argc >= 2) {
    DocumentRequest request = ClassifyArguments(argc, wordPointers.data());
    if (!request.isDocument) {
      int code = ExecuteCommands(0, nullptr, argc, wordPointers.data());
      return ExitStatus(code, CurrentRun.runResult);
    }
    std::string missing;
    int result = RunDocument(request.path, request.hasHostName ? &request.hostName : nullptr,
                             request.hasWinName ? &request.winName : nullptr,
                             DocumentCaller::Startup, &missing);
    if (result == 0) return 0;
    if (result < 0) return kFailureStatus;
    if (gInteractiveEntry != nullptr) {
      int status = gInteractiveEntry(argc, argv, request.path);
      if (status >= 0) return status;
    }
    // Without the main window there is nobody to fill the placeholders in.
    Warn(FormatMsg(Msg::DocNeedsFileNames, request.path) + "\n" + missing);
    return kFailureStatus;
  }
  if (gInteractiveEntry != nullptr) {
    int status = gInteractiveEntry(argc, argv, std::string());
    if (status >= 0) return status;
  }
  Warn(MsgText(Msg::InteractiveUnavailable));
  return kFailureStatus;
}

}  // namespace zq
