/*
 * Helpers shared by the non-GUI tests: a scratch folder under /tmp that is removed with its
 * contents, CP932 conversion, file and shell I/O, an iconv conversion, a hex dump, and a reset of
 * the global run state between tests. RecordingFrontend logs each progress line, box and dialog
 * into events and answers boxes and dialogs from queued answers. Loading this file also installs
 * the system command table through a static initializer, before main runs.
 */
#include "tests/support.h"

#include <iconv.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/command_table.h"
#include "app/executor.h"
#include "command/errors.h"
#include "command/options.h"
#include "command/run_state.h"
#include "platform/drive_names.h"
#include "platform/encoding.h"

namespace zq::test {
namespace {

// Every test program runs with the system's command table, as start-up
// installs it for the zq program.
const bool kCommandTableInstalled = (InstallSystemCommandTable(), true);

}  // namespace

TempDir::TempDir() {
  // mkdtemp replaces the XXXXXX in place, so tmpl then holds the created path; on failure it
  // throws.
  char tmpl[] = "/tmp/zqtest.XXXXXX";
  if (mkdtemp(tmpl) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

// Errors go into ec and are ignored, so the destructor never throws.
TempDir::~TempDir() {
  std::error_code ec;
  // Tests may remove permissions to provoke errors; give them back first.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // Permissions are added to each folder as it is reached, before increment descends into it, so
    // a folder left unreadable can still be walked and then removed.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(path_, ec);
}

std::string Sj(std::string_view utf8) { return Utf8ToCp932(utf8); }
std::string U8(std::string_view cp932) { return Cp932ToUtf8(cp932); }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<unsigned char> Bytes(std::string_view s) {
  return std::vector<unsigned char>(s.begin(), s.end());
}

// Collects all of stdout into out, if out is not null; returns the exit code, or -1 when popen
// fails or the process did not exit normally.
int RunShell(const std::string& command, std::string* out) {
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return -1;
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  int status = pclose(p);
  if (out != nullptr) *out = std::move(text);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool Iconv(const char* to, const char* from, const std::string& in, std::string* out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  // Four bytes of output per input byte plus 16; the conversion counts only if all input was taken
  // (il == 0) and the final flush call, which writes any shift state, succeeds. On failure out is
  // left untouched.
  std::string buffer(in.size() * 4 + 16, '\0');
  char* ip = const_cast<char*>(in.data());
  size_t il = in.size();
  char* op = buffer.data();
  size_t ol = buffer.size();
  bool ok = iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && il == 0 &&
            iconv(cd, nullptr, nullptr, &op, &ol) != static_cast<size_t>(-1);
  iconv_close(cd);
  if (ok) out->assign(buffer.data(), buffer.size() - ol);
  return ok;
}

// Upper-case pairs separated by spaces: the bytes 0x01 0xAB give "01 AB"; an empty string gives
// "".
std::string HexOf(const std::string& s) {
  static const char* d = "0123456789ABCDEF";
  std::string h;
  for (unsigned char c : s) {
    if (!h.empty()) h += ' ';
    h += d[c >> 4];
    h += d[c & 15];
  }
  return h;
}

// Copies fields one by one from a default RunState, except showWindow from the argument; fields
// not named here keep their values. Errors, drive names, code table name and the parse cursor are
// also reset.
void ResetProcessState(const std::string& installDirectory, bool showWindow) {
  RunState& run = CurrentRun;
  const RunState fresh;
  run.runFlags = fresh.runFlags;
  run.cancelFlag = false;
  run.runResult = fresh.runResult;
  run.showWindow = showWindow;
  run.closeState = fresh.closeState;
  run.diskPrompts = fresh.diskPrompts;
  run.inform = fresh.inform;
  run.afterWait = fresh.afterWait;
  run.runCodeTableFile = fresh.runCodeTableFile;
  run.runTitle = fresh.runTitle;
  run.optionPhase = fresh.optionPhase;
  run.windowOpen = fresh.windowOpen;
  run.busy = fresh.busy;
  run.done = fresh.done;
  run.automation = fresh.automation;
  run.firstOutputFile.clear();
  Errors = ErrorState{};
  InstallDirectory = installDirectory;
  Process.currentCodeTableName.clear();
  for (std::string& entry : VirtualDriveTable) entry.clear();
  ParseCursor = 0;
  ParseText = CommandBuffer;
}

void RecordingFrontend::OpenProgress(std::string_view title) { events.push_back("open " + U8(title)); }

// With cancelOnSummary, a summary message requests a cancel before the line is recorded.
void RecordingFrontend::Progress(int message, std::string_view text, std::string_view) {
  if (message == kPmSummary && cancelOnSummary) RequestCancel();
  shown.push_back({message, U8(text)});
  events.push_back(std::to_string(message) + " " + U8(text));
  if (onProgress) onProgress(message, U8(text));
}

void RecordingFrontend::WaitForClose() { events.push_back("wait"); }
void RecordingFrontend::CloseProgress() { events.push_back("close"); }

int RecordingFrontend::MessageBox(int, std::string_view text, std::string_view caption, unsigned style) {
  boxes.push_back(U8(text));
  boxBytes.emplace_back(text);
  events.push_back("box " + std::to_string(style) + " " + U8(caption) + " " + U8(text));
  // The low four bits of the style pick the buttons; an OK-only box answers OK without using a
  // queued answer; otherwise the queue is used first, then answer if non-zero, then OK for
  // OK/Cancel and Yes for the rest.
  const unsigned buttons = style & 0xF;
  if (buttons == kMbOk) return kIdOk;
  if (!boxAnswers.empty()) {
    const int a = boxAnswers.front();
    boxAnswers.pop_front();
    return a;
  }
  if (answer != 0) return answer;
  return buttons == kMbOkCancel ? kIdOk : kIdYes;
}

int RecordingFrontend::DialogBox(int, std::string_view text, std::string_view, unsigned, int) {
  dialogs.push_back(U8(text));
  events.push_back("dialog " + U8(text));
  // onDialog gets the number of dialogs so far, this one included; with no queued answer the
  // dialog gets Yes.
  if (onDialog) onDialog(dialogs.size());
  if (dialogAnswers.empty()) return kIdYes;
  const int a = dialogAnswers.front();
  dialogAnswers.pop_front();
  return a;
}

void RecordingFrontend::Percent(int percent) {
  percents.push_back(percent);
  if (onPercent) onPercent(percent);
}

std::vector<std::string> RecordingFrontend::Lines(int message) const {
  std::vector<std::string> out;
  for (const Shown& s : shown)
    if (s.message == message) out.push_back(s.text);
  return out;
}

bool RecordingFrontend::Saw(const std::string& event) const {
  for (const std::string& e : events)
    if (e == event) return true;
  return false;
}

bool RecordingFrontend::SawPrefix(const std::string& prefix) const {
  for (const std::string& e : events)
    if (e.compare(0, prefix.size(), prefix) == 0) return true;
  return false;
}

}  // namespace zq::test
