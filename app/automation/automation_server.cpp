/*
 * Serves the automation interface on the session bus with three threads. The main thread handles
 * /HxCmd calls, a run thread executes each Command, and a quit thread answers Quit on a connection
 * of its own. Command sets busy, delays its reply and queues RunCommand to the run thread; that
 * fires CommandStarted, runs the words as a document or a command list, fires CommandFinished,
 * clears busy and only then replies. The other methods read or set state in Automation and record
 * the caller as a client. A one-second timer forgets departed clients and their callbacks, then
 * quits the loop after the idle time; RunAutomationServer sets all of this up and tears the
 * threads down afterwards.
 */
#include "app/automation/automation_server.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusReply>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "app/automation/automation_display.h"
#include "app/automation/automation_frontend.h"
#include "app/automation/automation_objects.h"
#include "app/automation/automation_state.h"
#include "app/automation/command_words.h"
#include "app/document.h"
#include "app/system_file.h"
#include "command/errors.h"
#include "app/executor.h"
#include "command/frontend.h"
#include "command/messages.h"
#include "command/run_state.h"
#include "gui/common/qt_text.h"
#include "platform/drive_names.h"
#include "platform/encoding.h"
#include "platform/paths.h"

namespace zq {
namespace {

constexpr char kServiceName[] = "Vodiva.HxCmd";
constexpr char kQuitServiceName[] = "Vodiva.HxQuit";
constexpr char kQuitConnectionName[] = "zq-hxquit";
// The status of every refusal and failed run; also Unadvise's "no such callback" and
// SetOwnerWindow's clear.
constexpr int kFailureStatus = 255;
constexpr int kDefaultIdleSeconds = 10;
constexpr int kMaxIdleSeconds = 3600;
// A client cannot make the server hold an unbounded list of callbacks.
constexpr size_t kCallbacksPerClient = 8;
// Advise refuses with LimitsExceeded when the caller's cap or this total is reached.
constexpr size_t kCallbacksInAll = 64;
constexpr size_t kInterfaceNameMax = 255;
// GetCurrentDirectory returns an empty string for a longer directory.
constexpr size_t kCurrentDirectoryMax = 1024;

// Installed as the current front end only while app->exec() runs.
AutomationFrontend gFrontend;

// Goes through the current front end: before exec that is the start-up one, after it the
// automation one.
void Warn(Msg id, std::string_view argument = {}) {
  std::string text = argument.empty() ? MsgText(id) : FormatMsg(id, argument);
  AppMessageBox(1, text, CurrentRun.runTitle, kMbOk | kMbIconWarning);
}

// Any text that is not wholly a decimal in 0..3600 gives the default: "30" gives 30, while "30s"
// and "5000" give 10; "0" quits on the first tick with no client and no run.
int IdleSecondsFromEnvironment() {
  const char* text = std::getenv("ZQ_AUTOMATION_IDLE");
  if (text == nullptr || *text == '\0') return kDefaultIdleSeconds;
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (*end != '\0' || value < 0 || value > kMaxIdleSeconds) return kDefaultIdleSeconds;
  return static_cast<int>(value);
}

// A D-Bus interface name: two or more elements of [A-Za-z_][A-Za-z0-9_]*
// separated by '.', at most 255 characters.
bool IsInterfaceName(const QString& name) {
  // "a.b" passes; "a" (one element), "a..b" (empty element) and "a.1b" (leading digit) fail.
  if (name.isEmpty() || static_cast<size_t>(name.size()) > kInterfaceNameMax) return false;
  const QStringList elements = name.split(QLatin1Char('.'));
  if (elements.size() < 2) return false;
  for (const QString& e : elements) {
    if (e.isEmpty() || e[0].isDigit()) return false;
    for (QChar c : e)
      if (!(c.isDigit() || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
            (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == QLatin1Char('_')))
        return false;
  }
  return true;
}

// The words of one Command, run as a script document or as an argument-mode
// command list; the exit status.
int RunWords(const QString& line) {
  std::vector<std::string> words;
  try {
    // A line that cannot be split fails with 255; running out of memory while splitting also sets
    // the out-of-memory error.
    if (!SplitCommandWordsUtf8(line.toStdString(), &words)) return kFailureStatus;
  } catch (const std::bad_alloc&) {
    SetHxError(kHxNoMemory, ENOMEM);
    return kFailureStatus;
  }
  // Built like a program's argv: "zq", the words, then a null. For "a b", argc is 3. The pointers
  // stay valid while words lives.
  std::vector<const char*> argv;
  argv.push_back("zq");
  for (const std::string& w : words) argv.push_back(w.c_str());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size()) + 1;

  // An empty line never tries the document form and goes to ExecuteCommands with argc 1.
  if (argc >= 2) {
    DocumentRequest request = ClassifyArguments(argc, argv.data());
    if (request.isDocument) {
      int result = RunDocument(request.path, request.hasHostName ? &request.hostName : nullptr,
                               request.hasWinName ? &request.winName : nullptr,
                               DocumentCaller::Automation);
      // Any nonzero document result becomes 255.
      return result == 0 ? 0 : kFailureStatus;
    }
  }
  int code = ExecuteCommands(0, nullptr, argc, argv.data());
  return ExitStatus(code, CurrentRun.runResult);
}

// The whole Command on the run thread, ending with its reply.
void RunCommand(const QDBusMessage& call, const QString& line) {
  // The last run's error, message, answers and parked quit are cleared before CommandStarted, so
  // clients that read state during the event see a fresh run.
  ClearHxError();
  Errors.lastMessage.clear();
  Automation.messageAnswer = 0;
  Automation.dialogAnswer = 0;
  Automation.pendingQuit = false;
  SnapshotErrors();
  FireEvent("CommandStarted", {}, false);

  int status;
  try {
    status = RunWords(line);
  } catch (const std::bad_alloc&) {
    // Memory ran out somewhere in the run: the run fails, the server stays.
    SetHxError(kHxNoMemory, ENOMEM);
    status = kFailureStatus;
  }

  FireEvent("CommandFinished", {status}, false);
  SnapshotErrors();
  // Not busy before the reply goes out: a client that calls again as soon as
  // it has the result is not refused.
  Automation.busy = false;
  Automation.bus.send(call.createReply(status));
}

}  // namespace

// ---- HxCmd ----

HxCmdObject::HxCmdObject(QObject* runner, int idleSeconds)
    : runner_(runner), idleSeconds_(idleSeconds) {
  // Only unregistration is watched, so ClientGone runs when a client's unique name leaves the bus.
  watcher_.setConnection(Automation.bus);
  watcher_.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
  connect(&watcher_, &QDBusServiceWatcher::serviceUnregistered, this, &HxCmdObject::ClientGone);
  connect(&tick_, &QTimer::timeout, this, &HxCmdObject::CheckClients);
  // One tick a second, so idleElapsed_ counts seconds.
  tick_.start(1000);
}

void HxCmdObject::NoteClient() {
  // A local call, with no bus caller, is not a client.
  if (!calledFromDBus()) return;
  const QString client = message().service();
  if (!clients_.contains(client)) {
    clients_.insert(client);
    watcher_.addWatchedService(client);
  }
  idleElapsed_ = 0;
}

void HxCmdObject::ClientGone(const QString& client) {
  clients_.remove(client);
  watcher_.removeWatchedService(client);
  // The mutex keeps this erase apart from FireEvent's copy and from DropCallback on the run
  // thread.
  std::lock_guard<std::mutex> lock(Automation.mutex);
  auto& list = Automation.callbacks;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const AutomationCallback& c) { return c.service == client; }),
             list.end());
}

void HxCmdObject::CheckClients() {
  // With the bus disconnected, a running Command is cancelled and the loop is told to quit.
  if (!Automation.bus.isConnected()) {
    // The bus is gone (the session ended): nobody can reach the server again.
    RequestCancel();
    QCoreApplication::quit();
    return;
  }
  QDBusConnectionInterface* bus = Automation.bus.interface();
  QSet<QString> gone;
  for (const QString& client : std::as_const(clients_)) {
    // An invalid reply keeps the client; only a definite "not registered" removes it.
    QDBusReply<bool> has = bus->isServiceRegistered(client);
    if (has.isValid() && !has.value()) gone.insert(client);
  }
  {
    // Callbacks of every client that left, including ones that never called
    // anything but Advise.
    std::lock_guard<std::mutex> lock(Automation.mutex);
    auto& list = Automation.callbacks;
    for (auto it = list.begin(); it != list.end();) {
      bool left = gone.contains(it->service);
      // Services outside clients_ are asked about one by one with synchronous bus calls while the
      // mutex is held.
      if (!left && !clients_.contains(it->service)) {
        QDBusReply<bool> has = bus->isServiceRegistered(it->service);
        left = has.isValid() && !has.value();
      }
      it = left ? list.erase(it) : it + 1;
    }
  }
  for (const QString& client : std::as_const(gone)) watcher_.removeWatchedService(client);
  clients_.subtract(gone);
  // With the default of 10, the server quits on the tenth tick in a row with no client and no run.
  if (!clients_.isEmpty() || Automation.busy.load()) {
    idleElapsed_ = 0;
    return;
  }
  if (++idleElapsed_ >= idleSeconds_) QCoreApplication::quit();
}

int HxCmdObject::Command(const QString& line) {
  NoteClient();
  // exchange both tests and sets busy, so of two Commands at once only one runs and the other gets
  // 255 without events; RunCommand clears busy.
  if (Automation.busy.exchange(true)) return kFailureStatus;
  // With a delayed reply the value returned below is discarded; RunCommand replies to the saved
  // message with the real status.
  setDelayedReply(true);
  QDBusMessage call = message();
  // runner lives on the run thread, so the queued lambda runs there; call and line are captured by
  // value.
  QMetaObject::invokeMethod(runner_, [call, line] { RunCommand(call, line); },
                            Qt::QueuedConnection);
  return 0;  // the run thread replies
}

int HxCmdObject::GetLastHxErrorCode() {
  NoteClient();
  std::lock_guard<std::mutex> lock(Automation.mutex);
  return Automation.errors.hxErrorCode;
}

int HxCmdObject::GetLastWinError() {
  NoteClient();
  std::lock_guard<std::mutex> lock(Automation.mutex);
  return Automation.errors.winError;
}

// Any window id other than 0 is kept: there is no portable way to ask whether
// a number names a window of another program (and none without a display).
int HxCmdObject::SetOwnerWindow(qlonglong handle) {
  NoteClient();
  // Stored even when 0, which clears the owner and reports 255.
  Automation.ownerWindow = handle;
  return handle != 0 ? 0 : kFailureStatus;
}

QString HxCmdObject::GetLastMessage() {
  NoteClient();
  std::lock_guard<std::mutex> lock(Automation.mutex);
  return FromCp932(Automation.errors.message);
}

int HxCmdObject::MessageBoxValue(int answer) {
  NoteClient();
  // This counts only if stored while Ask is between clearing the slot and reading it, that is,
  // during the Opening event.
  Automation.messageAnswer = answer;
  return 0;
}

int HxCmdObject::DialogBoxValue(int answer, const QString&) {
  NoteClient();
  Automation.dialogAnswer = answer;
  return 0;
}

QString HxCmdObject::SelectWFile(const QString& title, const QString& folder,
                                 const QString& filter, int filterIndex) {
  NoteClient();
  // An empty title or filter gets a default; the default filter is one pair in the '|' form.
  const QString shownTitle = title.isEmpty() ? QStringLiteral("ファイル選択") : title;
  const QString shownFilter = filter.isEmpty() ? QStringLiteral("すべてのﾌｧｲﾙ (*.*)|*.*|") : filter;
  return ShowClientFileDialog(Automation.ownerWindow.load(), shownTitle, folder, shownFilter,
                            filterIndex);
}

// A change of the current directory in the middle of a run would send the
// rest of its files somewhere else: refused with EBUSY while a Command runs.
int HxCmdObject::SetCurrentDirectory(const QString& path) {
  NoteClient();
  if (Automation.busy.load()) return EBUSY;
  std::string name;
  // Unconvertible text gives EINVAL, a name with no OS path gives ENOENT, otherwise chdir's errno
  // or 0.
  if (!WordToCp932(path.toStdString(), &name)) return EINVAL;
  std::string os = ToOsPath(name);
  if (os.empty()) return ENOENT;
  return chdir(os.c_str()) == 0 ? 0 : errno;
}

QString HxCmdObject::GetCurrentDirectory() {
  NoteClient();
  std::string dir = CurrentDirectory();
  if (dir.size() > kCurrentDirectoryMax) return QString();
  return FromCp932(dir);
}

QString HxCmdObject::GetInstallDirectory() {
  NoteClient();
  std::string dir = InstallDirectory;  // set at start-up, never changed after
  // A trailing '/' is dropped: "/opt/zq/" becomes "/opt/zq".
  if (!dir.empty() && dir.back() == '/') dir.pop_back();
  return FromCp932(dir);
}

uint HxCmdObject::Advise(const QDBusObjectPath& path, const QString& interfaceName) {
  NoteClient();
  // A local call has no caller name to own a callback, so it gets cookie 0, the failure value.
  if (!calledFromDBus()) return 0;
  if (!IsInterfaceName(interfaceName)) {
    sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("not an interface name"));
    return 0;
  }
  const QString caller = message().service();  // the caller's unique name, never an argument
  std::lock_guard<std::mutex> lock(Automation.mutex);
  auto& list = Automation.callbacks;
  size_t own = 0;
  for (const AutomationCallback& c : list) own += (c.service == caller);
  if (own >= kCallbacksPerClient || list.size() >= kCallbacksInAll) {
    sendErrorReply(QDBusError::LimitsExceeded, QStringLiteral("too many callback objects"));
    return 0;
  }
  AutomationCallback cb;
  cb.service = caller;
  cb.path = path.path();
  cb.interface = interfaceName;
  // Cookies increase and skip 0 when they wrap, so 0 stays the failure value.
  cb.cookie = Automation.nextCookie++;
  if (Automation.nextCookie == 0) Automation.nextCookie = 1;
  list.push_back(cb);
  return cb.cookie;
}

int HxCmdObject::Unadvise(uint cookie) {
  NoteClient();
  const QString caller = calledFromDBus() ? message().service() : QString();
  std::lock_guard<std::mutex> lock(Automation.mutex);
  auto& list = Automation.callbacks;
  for (auto it = list.begin(); it != list.end(); ++it) {
    // Only the caller that registered a cookie can remove it; a local call has an empty caller and
    // matches none.
    if (it->cookie == cookie && it->service == caller) {
      list.erase(it);
      return 0;
    }
  }
  return kFailureStatus;
}

// ---- HxQuit ----

int HxQuitObject::Quit() {
  // Returns 0 whether or not a run was cancelled or a quit was parked.
  QuitRunningCommand();
  return 0;
}

bool HxQuitThread::WaitReady() {
  // Released once by run after the registration attempt, whether or not it succeeded, so this does
  // not hang.
  ready_.acquire();
  return ok_;
}

void HxQuitThread::run() {
  {
    QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, kQuitConnectionName);
    // The object lives on this thread's stack, so object_ is valid only until exec returns;
    // RunAutomationServer removes it from the main bus before stopping the thread.
    HxQuitObject quit;
    const bool serving = bus.isConnected() && bus.registerObject(QStringLiteral("/HxQuit"), &quit,
                                                                 QDBusConnection::ExportAllSlots);
    // Without its own name the object is still served on the main
    // connection (under Vodiva.HxCmd), by this thread.
    ok_ = serving && bus.registerService(kQuitServiceName);
    object_ = &quit;
    ready_.release();
    exec();
    bus.unregisterObject(QStringLiteral("/HxQuit"));
    bus.unregisterService(kQuitServiceName);
  }
  // Called after the scope so the local QDBusConnection is destroyed before the named connection
  // is dropped.
  QDBusConnection::disconnectFromBus(kQuitConnectionName);
}

// ---- the server ----

int RunAutomationServer(int argc, char** argv) {
  // Static because the application keeps a reference to argc, which must outlive the application.
  static int appArgc;
  appArgc = argc;
  std::unique_ptr<QCoreApplication> app = MakeAutomationApplication(appArgc, argv);
  // Needed so Advise's object path argument can be delivered.
  qRegisterMetaType<QDBusObjectPath>();

  // Failures before the server serves are shown by the front end of the
  // program's start (the terminal), since no client can hear them yet.
  Automation.bus = QDBusConnection::sessionBus();
  if (!Automation.bus.isConnected()) {
    Warn(Msg::AutomationNoBus);
    return kFailureStatus;
  }

  // runner exists only to be moved to the run thread, so lambdas queued on it run there.
  QThread runThread;
  runThread.setObjectName(QStringLiteral("zq-run"));
  QObject runner;
  runner.moveToThread(&runThread);
  runThread.start();

  HxQuitThread quitThread;
  quitThread.setObjectName(QStringLiteral("zq-hxquit"));
  quitThread.start();
  // Neither running nor finished means the thread never started; otherwise WaitReady tells whether
  // Vodiva.HxQuit was taken. Both failures only warn and the server still serves.
  if (!quitThread.isRunning() && !quitThread.isFinished()) {
    Warn(Msg::QuitThreadCreateFailed);
  } else if (!quitThread.WaitReady()) {
    Warn(Msg::QuitThreadInitFailed);
  }
  // /HxQuit is also exported on the main connection when the quit thread created its object;
  // remembered so it can be unregistered.
  const bool quitOnMainBus =
      quitThread.object() != nullptr &&
      Automation.bus.registerObject(QStringLiteral("/HxQuit"), quitThread.object(),
                                    QDBusConnection::ExportAllSlots);

  HxCmdObject command(&runner, IdleSecondsFromEnvironment());
  int status = 0;
  // Either failed registration warns and returns 255, after the same teardown as a normal end.
  if (!Automation.bus.registerObject(QStringLiteral("/HxCmd"), &command,
                                     QDBusConnection::ExportAllSlots |
                                         QDBusConnection::ExportAllSignals) ||
      !Automation.bus.registerService(kServiceName)) {
    Warn(Msg::AutomationNameTaken, kServiceName);
    status = kFailureStatus;
  } else {
    // The automation front end and flag hold only while the loop runs; the previous front end is
    // restored so later warnings reach the terminal again.
    Frontend* previous = &CurrentFrontend();
    CurrentRun.automation = true;
    SetFrontend(&gFrontend);
    app->exec();
    SetFrontend(previous);
    CurrentRun.automation = false;
    Automation.bus.unregisterService(kServiceName);
  }

  // Objects leave the bus first, then the quit thread stops and its object dies, then the run
  // thread finishes any queued Command and stops.
  Automation.bus.unregisterObject(QStringLiteral("/HxCmd"));
  if (quitOnMainBus) Automation.bus.unregisterObject(QStringLiteral("/HxQuit"));
  quitThread.quit();
  quitThread.wait();
  runThread.quit();
  runThread.wait();
  return status;
}

}  // namespace zq
