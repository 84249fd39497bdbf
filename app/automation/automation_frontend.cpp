/*
 * Turns the run's boxes and progress into bus events for automation clients. Ask sends an Opening
 * event through FireEvent, which emits a signal and then calls each registered callback in turn,
 * waiting on a local event loop on the run thread. It then picks the answer in a fixed order: a
 * MessageBoxValue or DialogBoxValue stored in the shared slot, a callback's reply, Cancel when the
 * run is cancelled, a box on the display, and last the first button. Callbacks whose calls fail
 * with a gone error are removed from the shared list under its mutex. A Quit refused during a busy
 * step is parked in pendingQuit and applied by Progress when the step ends.
 */
#include "app/automation/automation_frontend.h"

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCall>
#include <QtDBus/QDBusPendingCallWatcher>

#include <algorithm>
#include <climits>

#include "app/automation/automation_display.h"
#include "app/automation/automation_state.h"
#include "command/errors.h"
#include "app/executor.h"
#include "command/run_state.h"
#include "convert/driver.h"
#include "platform/encoding.h"

namespace zq {

// Shared by the bus thread, the run thread and the quit thread: the callback list and the error
// copy are guarded by its mutex, and the answer slots, owner window and busy and quit flags are
// read with atomic loads.
AutomationShared Automation;

namespace {

constexpr char kObjectPath[] = "/HxCmd";
constexpr char kInterface[] = "Vodiva.HxCmd";
// An event that asks nothing may not hold a run up for long: a client whose
// callback does not answer within this time is dropped.
constexpr int kEventTimeoutMs = 10000;
// How often a waiting question looks at the run's cancel flag.
constexpr int kCancelPollMs = 50;

QString U8(std::string_view cp932) { return QString::fromStdString(Cp932ToUtf8(cp932)); }

// Errors of a callback call after which the callback can never answer again.
bool CallbackIsGone(const QDBusMessage& reply) {
  // Only these error names drop a callback; any other error reply keeps it and just gives no
  // answer, because AnswerOf returns 0 for it.
  static const char* const kGone[] = {
      "org.freedesktop.DBus.Error.NoReply",        "org.freedesktop.DBus.Error.ServiceUnknown",
      "org.freedesktop.DBus.Error.NameHasNoOwner", "org.freedesktop.DBus.Error.Disconnected",
      "org.freedesktop.DBus.Error.Timeout",        "org.freedesktop.DBus.Error.TimedOut",
      "org.freedesktop.DBus.Error.UnknownObject",
  };
  if (reply.type() != QDBusMessage::ErrorMessage) return false;
  const QString name = reply.errorName();
  return std::any_of(std::begin(kGone), std::end(kGone),
                     [&](const char* gone) { return name == QLatin1String(gone); });
}

// FireEvent loops over a copy of the list, so removing by cookie here does not disturb the loop
// that is running.
void DropCallback(uint32_t cookie) {
  std::lock_guard<std::mutex> lock(Automation.mutex);
  auto& list = Automation.callbacks;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const AutomationCallback& c) { return c.cookie == cookie; }),
             list.end());
}

// Waits for one callback call on the run thread's own event loop. A question
// ends its wait when the run is cancelled (Quit); false then.
bool WaitForReply(QDBusPendingCall& pending, bool question) {
  // A local QEventLoop is needed because the run thread's own loop is inside the RunCommand call
  // that led here.
  if (pending.isFinished()) return true;
  QDBusPendingCallWatcher watcher(pending);
  QEventLoop loop;
  QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
  QTimer poll;
  bool cancelled = false;
  if (question) {
    // The poll runs only for questions, which wait without a time limit; plain events end through
    // the call's own timeout.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      if (CurrentRun.cancelFlag.load()) {
        cancelled = true;
        loop.quit();
      }
    });
    poll.start(kCancelPollMs);
  }
  if (!pending.isFinished()) loop.exec();
  // A call that finished in the same pass where a cancel was seen still counts as cancelled.
  return !cancelled && pending.isFinished();
}

// Only a plain reply whose first argument is an int32 counts; error replies, empty replies and
// other types give 0, the same as no answer.
int AnswerOf(const QDBusMessage& reply) {
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return 0;
  const QVariant& first = reply.arguments().first();
  if (first.metaType().id() != QMetaType::Int) return 0;
  return first.toInt();
}

int Ask(bool dialog, int kind, std::string_view text, std::string_view caption, unsigned style,
        int dialogTemplate) {
  // The slot is cleared before the event so a value left from an earlier box is not taken, and
  // again at the end so a late value does not answer the next box.
  std::atomic<int>& slot = dialog ? Automation.dialogAnswer : Automation.messageAnswer;
  slot = 0;
  const int64_t owner = Automation.ownerWindow.load();
  // Error methods called from inside the event see the state as of this box.
  SnapshotErrors();
  QVariantList args{kind, static_cast<qlonglong>(owner), U8(text), U8(caption),
                    static_cast<int>(style)};
  int replied = FireEvent(dialog ? "DialogBoxOpening" : "MessageBoxOpening", args, true);
  // MessageBoxValue / DialogBoxValue made during the event come first; else
  // the value a callback replied with.
  int answer = slot.load();
  if (answer == 0) answer = replied;
  // This is reached only when nobody answered, so an answer given before Quit stands; for a Yes/No
  // box it gives No.
  if (answer == 0 && CurrentRun.cancelFlag.load()) answer = CancelButton(style, dialogTemplate);
  if (answer == 0)
    answer = ShowBoxOnDisplay(dialog, owner, text, caption, style, dialogTemplate);
  // Without a display ShowBoxOnDisplay returns 0, so the box falls to its first button.
  if (answer == 0) answer = FirstButton(style, dialogTemplate);
  FireEvent(dialog ? "DialogBoxClosed" : "MessageBoxClosed", {answer}, false);
  slot = 0;
  return answer;
}

}  // namespace

// The bus methods read only this copy, never Errors itself, which the run thread writes.
void SnapshotErrors() {
  std::lock_guard<std::mutex> lock(Automation.mutex);
  Automation.errors.hxErrorCode = Errors.lastHxErrorCode;
  Automation.errors.winError = Errors.lastWinError;
  Automation.errors.message = Errors.lastMessage;
}

int FireEvent(const char* name, const QVariantList& args, bool question) {
  QDBusMessage signal = QDBusMessage::createSignal(kObjectPath, kInterface, name);
  signal.setArguments(args);
  Automation.bus.send(signal);

  std::vector<AutomationCallback> callbacks;
  {
    std::lock_guard<std::mutex> lock(Automation.mutex);
    // The list is copied so the mutex is not held during calls that may be long, and Advise,
    // Unadvise and ClientGone can change it meanwhile.
    callbacks = Automation.callbacks;
  }
  int answer = 0;
  for (const AutomationCallback& cb : callbacks) {
    // Once the run is cancelled, a question skips the remaining callbacks.
    if (question && CurrentRun.cancelFlag.load()) break;
    QDBusMessage call = QDBusMessage::createMethodCall(cb.service, cb.path, cb.interface, name);
    call.setArguments(args);
    // The callback lives in a running client; never start a program for it.
    call.setAutoStartService(false);
    // A question waits INT_MAX ms; an event waits kEventTimeoutMs, after which the timeout error
    // reply makes CallbackIsGone drop the callback.
    QDBusPendingCall pending = Automation.bus.asyncCall(call, question ? INT_MAX : kEventTimeoutMs);
    // A cancelled wait abandons this callback and the rest; the answer keeps what earlier
    // callbacks gave.
    if (!WaitForReply(pending, question)) break;
    QDBusMessage reply = pending.reply();
    if (CallbackIsGone(reply)) {
      DropCallback(cb.cookie);
      continue;
    }
    int value = AnswerOf(reply);
    // A later callback's nonzero answer replaces an earlier one; a zero never does.
    if (value != 0) answer = value;
  }
  return answer;
}

// The low four bits of style choose the button set; the query dialog template has its own answers.
int FirstButton(unsigned style, int dialogTemplate) {
  if (dialogTemplate == kQueryDialogTemplate) return kQueryYes;
  switch (style & 0xF) {
    case kMbYesNo:
    case kMbYesNoCancel:
      return kIdYes;
    case 0x2:  // Abort, Retry, Ignore
      return 3;
    case 0x5:  // Retry, Cancel
      return 4;
    default:
      return kIdOk;
  }
}

// Sets that have Cancel answer Cancel, Yes/No answers No, and sets with neither fall back to the
// first button.
int CancelButton(unsigned style, int dialogTemplate) {
  if (dialogTemplate == kQueryDialogTemplate) return kQueryCancel;
  switch (style & 0xF) {
    case kMbOkCancel:
    case kMbYesNoCancel:
    case 0x5:
      return kIdCancel;
    case kMbYesNo:
      return kIdNo;
    default:
      return FirstButton(style, dialogTemplate);
  }
}

// If the cancel is refused while a busy step runs, the quit is parked; with no active run, or a
// cancel already set, nothing is kept.
void QuitRunningCommand() {
  if (RequestCancel()) return;
  // Refused while a step that must not be interrupted runs: made when it ends.
  if (RunActive() && CurrentRun.busy && !CurrentRun.cancelFlag.load())
    Automation.pendingQuit = true;
}

// kPmStepBusy and kPmStepDone bracket a step that must not be interrupted; on Done a parked quit
// is taken once, since exchange clears it, and then applied.
void AutomationFrontend::Progress(int message, std::string_view, std::string_view) {
  if (message == kPmStepBusy) {
    CurrentRun.busy = true;
  } else if (message == kPmStepDone) {
    CurrentRun.busy = false;
    if (Automation.pendingQuit.exchange(false)) RequestCancel();
  }
}

int AutomationFrontend::MessageBox(int kind, std::string_view text, std::string_view caption,
                                   unsigned style) {
  return Ask(false, kind, text, caption, style, 0);
}

int AutomationFrontend::DialogBox(int kind, std::string_view text, std::string_view caption,
                                  unsigned style, int dialogTemplate) {
  return Ask(true, kind, text, caption, style, dialogTemplate);
}

// Clients only ever see 0 to 100: 130 becomes 100 and -5 becomes 0.
void AutomationFrontend::Percent(int percent) {
  FireEvent("ProgressChanged", {std::clamp(percent, 0, 100)}, false);
}

}  // namespace zq
