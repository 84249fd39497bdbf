/*
 * Puts a run's progress on a terminal: log and error lines become UTF-8 lines on the output
 * descriptor, status texts become a bar redrawn in place or sparse lines, and boxes become prompts
 * read from the input descriptor. Install copies what the SIGINT handler needs into file-level
 * globals, creates the wake pipe and installs the handler. The handler requests a cancel, or keeps
 * the press pending while CurrentRun.busy is set until kPmStepDone applies it. ReadAnswer polls
 * the input together with the wake pipe, so a press also ends a waiting question. statusShown_
 * lets each written line first erase an unfinished status line.
 */
#include "app/terminal_view.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "app/executor.h"
#include "command/messages.h"
#include "command/run_state.h"
#include "convert/driver.h"
#include "platform/encoding.h"

namespace zq {
namespace {

// A carriage return followed by erase-to-end-of-line, so the next text starts at column 0 on a
// cleared line.
constexpr char kClearLine[] = "\r\x1b[K";
constexpr int kBarWidth = 20;

// State the Ctrl-C handler reads: plain values set once by Install, so the
// handler itself only reads memory and calls write, signal and raise.
int gSignalFd = 2;
bool gSignalStatusInPlace = false;
// Install converts and copies the cancelling text here because the handler can neither convert nor
// allocate. A text longer than 256 bytes is cut.
char gCancellingLine[256];
size_t gCancellingLength = 0;
// Set by the handler and cleared by Progress on kPmStepDone, which applies the press then.
volatile sig_atomic_t gPendingPress = 0;  // a press during a critical step
// A press also writes a byte here, so that a question waiting for input
// wakes even when the press came just before it started to wait.
int gWakePipe[2] = {-1, -1};
// Only the installed view polls the wake pipe and applies a pending press.
TerminalView* gInstalled = nullptr;

// Retries when a signal interrupts the write and continues after a short write. On any other error
// the rest of the data is dropped.
void WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
}

// Restoring the default action and raising SIGINT ends the process as Ctrl-C normally would; _exit
// runs only if raise returns.
[[noreturn]] void EndAtOnce() {
  signal(SIGINT, SIG_DFL);
  raise(SIGINT);
  _exit(130);
}

void OnInterrupt(int) {
  // write and the other calls in the handler can change errno under the interrupted code, so it is
  // restored on the way out.
  int saved = errno;
  // The press ends the process when no run is active, when the run is quiet, or when a cancel is
  // already requested, as on a second press.
  if (!RunActive() || (CurrentRun.runFlags & kRunQuiet) || CurrentRun.cancelFlag.load())
    EndAtOnce();
  if (RequestCancel()) {
    // The pipe is non-blocking, so a full pipe drops the byte instead of stalling the handler.
    if (gWakePipe[1] >= 0) {
      char byte = 1;
      (void)!write(gWakePipe[1], &byte, 1);
    }
    if (RunHasWindow()) {
      // An unfinished status line is erased first, so the cancelling line starts at column 0.
      if (gSignalStatusInPlace) WriteAll(gSignalFd, kClearLine, sizeof kClearLine - 1);
      WriteAll(gSignalFd, gCancellingLine, gCancellingLength);
    }
  } else if (CurrentRun.busy) {
    // A step that must not be interrupted: the press takes effect when the
    // step is done; a second press ends the process.
    if (gPendingPress) EndAtOnce();
    gPendingPress = 1;
  }
  errno = saved;
}

// The number before a final '%' of a status text ("%s%d%%"), or -1.
int TrailingPercent(std::string_view text, size_t* head) {
  // "Loading 42%" gives 42 with *head = 8, the index of the '4'. The space before the number stays
  // in the head.
  if (text.empty() || text.back() != '%') return -1;
  size_t end = text.size() - 1;
  size_t start = end;
  while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9') --start;
  // Rejects a text with no digits before the '%' and one with more than three, such as "1000%".
  // The check below rejects 101-999.
  if (start == end || end - start > 3) return -1;
  int value = 0;
  for (size_t i = start; i < end; ++i) value = value * 10 + (text[i] - '0');
  if (value > 100) return -1;
  *head = start;
  return value;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (true) {
    size_t nl = text.find('\n');
    // With no line end left, npos takes the rest of the text. "a\nb\n" splits into {"a", "b", ""}.
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

std::string Label(Msg m) { return Cp932ToUtf8(MsgText(m)); }

std::vector<TerminalView::Button> ButtonsOf(unsigned style) {
  // The low four bits of the style choose the button set; any other value gets the single OK
  // button.
  switch (style & 0xF) {
    case kMbOkCancel:
      return {{kIdOk, Label(Msg::ButtonOk), 'o'}, {kIdCancel, Label(Msg::ButtonCancel), 'c'}};
    case kMbYesNoCancel:
      return {{kIdYes, Label(Msg::ButtonYes), 'y'},
              {kIdNo, Label(Msg::ButtonNo), 'n'},
              {kIdCancel, Label(Msg::ButtonCancel), 'c'}};
    case kMbYesNo:
      return {{kIdYes, Label(Msg::ButtonYes), 'y'}, {kIdNo, Label(Msg::ButtonNo), 'n'}};
    default:
      return {{kIdOk, Label(Msg::ButtonOk), 'o'}};
  }
}

// The answer a question gets when the user cancels it (Ctrl-C, end of input):
// Cancel, else No, else the only button.
int CancelAnswer(const std::vector<TerminalView::Button>& buttons) {
  for (int want : {static_cast<int>(kIdCancel), static_cast<int>(kIdNo)})
    for (const auto& b : buttons)
      if (b.id == want) return want;
  // buttons is never empty here, because ButtonsOf and DialogBox always build at least one button.
  return buttons.front().id;
}

}  // namespace

std::string StatusBar(std::string_view utf8) {
  size_t head = 0;
  int percent = TrailingPercent(utf8, &head);
  if (percent < 0) return std::string(utf8);
  std::string line(utf8.substr(0, head));
  // Integer arithmetic: 42% fills 42*20/100 = 8 cells with '#' and 12 with '.'.
  int filled = percent * kBarWidth / 100;
  line += " [";
  line.append(static_cast<size_t>(filled), '#');
  line.append(static_cast<size_t>(kBarWidth - filled), '.');
  line += "] ";
  line += std::to_string(percent);
  line += '%';
  return line;
}

TerminalView::TerminalView(int inFd, int outFd, bool interactive, bool statusInPlace)
    : inFd_(inFd), outFd_(outFd), interactive_(interactive), statusInPlace_(statusInPlace) {}

// Questions are asked only when both stdin and stderr are terminals.
TerminalView::TerminalView()
    : TerminalView(0, 2, isatty(0) && isatty(2), isatty(2)) {}

void TerminalView::Install() {
  // The globals are filled before sigaction, so the first press already finds them set.
  gInstalled = this;
  gSignalFd = outFd_;
  gSignalStatusInPlace = statusInPlace_;
  std::string line = Cp932ToUtf8(MsgText(Msg::Cancelling)) + "\n";
  gCancellingLength = std::min(line.size(), sizeof gCancellingLine);
  std::memcpy(gCancellingLine, line.data(), gCancellingLength);
  SetFrontend(this);
  // The pipe is created once per process. If pipe2 fails, both ends stay -1: the handler skips the
  // write and poll ignores the negative descriptor.
  if (gWakePipe[0] < 0 && pipe2(gWakePipe, O_CLOEXEC | O_NONBLOCK) != 0) gWakePipe[0] = gWakePipe[1] = -1;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a question waiting for input hears the press
  sigaction(SIGINT, &action, nullptr);
}

void TerminalView::ClearStatus() {
  // A no-op unless a status line stands without its line end.
  if (!statusShown_) return;
  WriteAll(outFd_, kClearLine, sizeof kClearLine - 1);
  statusShown_ = false;
}

void TerminalView::WriteLine(std::string_view cp932) {
  ClearStatus();
  std::string line = Cp932ToUtf8(cp932);
  line += '\n';
  WriteAll(outFd_, line.data(), line.size());
}

void TerminalView::ShowStatus(std::string_view cp932) {
  std::string text = Cp932ToUtf8(cp932);
  if (statusInPlace_) {
    // Each status is drawn over the previous one on the same terminal line.
    std::string line = kClearLine + StatusBar(text);
    WriteAll(outFd_, line.data(), line.size());
    statusShown_ = true;
    return;
  }
  // Not a terminal: a percentage only at its start and its end, any other
  // status once.
  size_t head = 0;
  int percent = TrailingPercent(text, &head);
  // Only 0% and 100% are printed. Texts without a percentage give -1 and pass on to the duplicate
  // check below.
  if (percent > 0 && percent < 100) return;
  if (text == lastStatus_) return;
  lastStatus_ = text;
  text += '\n';
  WriteAll(outFd_, text.data(), text.size());
}

// Reset so that the first status of a new progress window is printed even when it equals the last
// one of the previous window.
void TerminalView::OpenProgress(std::string_view) { lastStatus_.clear(); }

void TerminalView::Progress(int message, std::string_view text, std::string_view second) {
  // Nothing is printed when the run has no window.
  if (!RunHasWindow()) return;
  switch (message) {
    case kPmSummary:
      for (std::string_view line : SplitLines(text)) WriteLine(line);
      for (std::string_view line : SplitLines(second)) WriteLine(line);
      break;
    case kPmStepBusy:
      // Set before the line is written. While it is set, the handler keeps a first press pending
      // instead of cancelling.
      CurrentRun.busy = true;
      WriteLine(text);
      break;
    case kPmStepDone:
      CurrentRun.busy = false;
      WriteLine(text);
      // The check on gInstalled ensures that only the view whose handler kept the press pending
      // applies it.
      if (gPendingPress && gInstalled == this) {
        gPendingPress = 0;
        if (RequestCancel()) WriteLine(MsgText(Msg::Cancelling));
      }
      break;
    case kPmErrorLine:
    case kPmLogLine:
      WriteLine(text);
      break;
    case kPmLogLines: {
      std::vector<std::string_view> lines = SplitLines(text);
      // A text ending in a line end leaves an empty last element, which is dropped so that no
      // blank indented line is printed.
      if (!lines.empty() && lines.back().empty()) lines.pop_back();
      for (std::string_view line : lines) {
        std::string indented(1, ' ');  // built by append: GCC 12 -O2 warns falsely (-Wrestrict) on " " + line
        indented.append(line);
        WriteLine(indented);
      }
      break;
    }
    case kPmStatus:
    case kPmStatus2:
    case kPmStatus3:
      ShowStatus(text);
      break;
    case kPmRunEnd:
      ClearStatus();
      break;
    default:
      break;
  }
}

void TerminalView::CloseProgress() { ClearStatus(); }

int TerminalView::MessageBox(int, std::string_view text, std::string_view, unsigned style) {
  std::vector<Button> buttons = ButtonsOf(style);
  // A single button never waits for input, even on a terminal.
  if (buttons.size() == 1) {
    // A box with nothing to choose is a report: its lines on stderr.
    for (std::string_view line : SplitLines(text)) WriteLine(line);
    return buttons.front().id;
  }
  return Ask(text, buttons);
}

int TerminalView::DialogBox(int, std::string_view text, std::string_view, unsigned style,
                            int dialogTemplate) {
  // Any template other than the query dialog is shown as a message box with the same text and
  // style.
  if (dialogTemplate != kQueryDialogTemplate) return MessageBox(6, text, {}, style);
  std::vector<Button> buttons = {{kQueryYes, Label(Msg::ButtonYes), 'y'},
                                 {kQueryAll, Label(Msg::ButtonConvertAll), 'a'},
                                 {kQueryNo, Label(Msg::ButtonNo), 'n'},
                                 {kQueryCancel, Label(Msg::ButtonCancel), 'c'}};
  return Ask(text, buttons);
}

int TerminalView::Ask(std::string_view text, const std::vector<Button>& buttons) {
  ClearStatus();
  std::vector<std::string_view> lines = SplitLines(text);
  std::string shown;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) shown += '\n';
    shown += Cp932ToUtf8(lines[i]);
  }
  // Without a terminal the first button's id is returned, and its label follows an arrow on the
  // printed line.
  if (!interactive_) {
    // Nobody to ask: the first button is taken, and the log says so.
    shown += " \xE2\x86\x92 " + buttons.front().label + "\n";
    WriteAll(outFd_, shown.data(), shown.size());
    return buttons.front().id;
  }
  shown += '\n';
  WriteAll(outFd_, shown.data(), shown.size());
  return ReadAnswer(buttons);
}

int TerminalView::ReadAnswer(const std::vector<Button>& buttons) {
  // With the keys y and n, the prompt reads "  [y] <label> [n] <label> : ".
  std::string prompt = " ";
  for (const Button& b : buttons) {
    prompt += " [";
    prompt += b.key;
    prompt += "] " + b.label;
  }
  prompt += " : ";
  while (true) {
    WriteAll(outFd_, prompt.data(), prompt.size());
    std::string answer;
    while (true) {
      // The flag is checked before every poll, so a cancel that came before the wait began is seen
      // at once.
      if (CurrentRun.cancelFlag.load()) {
        WriteAll(outFd_, "\n", 1);
        return CancelAnswer(buttons);
      }
      // poll ignores a negative descriptor, so a view that is not installed, or one without a
      // pipe, waits on the input alone.
      pollfd waits[2] = {{inFd_, POLLIN, 0}, {gInstalled == this ? gWakePipe[0] : -1, POLLIN, 0}};
      // With no SA_RESTART, a press makes poll fail with EINTR, and the loop returns to the flag
      // check.
      if (poll(waits, 2, -1) < 0) continue;  // interrupted: the flag is looked at again
      if (waits[1].revents != 0) {
        char drain[16];
        // The pipe is emptied so that later polls do not wake on old bytes. Being non-blocking,
        // the read stops when the pipe is empty.
        while (read(waits[1].fd, drain, sizeof drain) > 0) {
        }
        continue;
      }
      char c;
      ssize_t n = read(inFd_, &c, 1);
      if (n < 0 && errno == EINTR) continue;
      // End of input or a read error cancels the question.
      if (n <= 0) {
        WriteAll(outFd_, "\n", 1);
        return CancelAnswer(buttons);
      }
      if (c == '\n') break;
      answer += c;
    }
    while (!answer.empty() && (answer.back() == ' ' || answer.back() == '\r')) answer.pop_back();
    while (!answer.empty() && answer.front() == ' ') answer.erase(0, 1);
    // Pressing Enter alone picks the first button.
    if (answer.empty()) return buttons.front().id;
    char first = answer[0];
    if (first >= 'A' && first <= 'Z') first = static_cast<char>(first - 'A' + 'a');
    for (size_t i = 0; i < buttons.size(); ++i) {
      // The letter is matched case-insensitively on the first character, so "Yes" picks 'y'. A
      // digit counts only as a one-character answer, so "2" picks the second button. An answer
      // that matches nothing prints the prompt again.
      if (first == buttons[i].key || (answer.size() == 1 && first == static_cast<char>('1' + i)))
        return buttons[i].id;
    }
  }
}

}  // namespace zq
