// State shared by the threads of the automation server: the bus methods on
// the main thread, the command run on the run thread, Quit on its own thread.
// Plain values are atomics; the callback list and the error snapshot are
// under one mutex, since both sides change them.
#pragma once
#include <QtCore/QString>
#include <QtDBus/QDBusConnection>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace zq {

// A client's callback object: always the unique bus name of the client that
// registered it, so that events can never be directed at another program.
struct AutomationCallback {
  QString service;    // unique name (":1.42") of the client that called Advise
  QString path;
  QString interface;
  uint32_t cookie = 0;
};

// The error state as a client may read it: taken by the run thread at the
// points where it hands control to clients (events, the end of a run), so
// that the bus methods never read the core's state while a run writes it.
struct ErrorSnapshot {
  int hxErrorCode = 0;
  int winError = 0;
  std::string message;  // CP932
};

struct AutomationShared {
  std::atomic<bool> busy{false};            // a Command runs
  std::atomic<int> messageAnswer{0};        // MessageBoxValue
  std::atomic<int> dialogAnswer{0};         // DialogBoxValue
  std::atomic<int64_t> ownerWindow{0};      // SetOwnerWindow
  std::atomic<bool> pendingQuit{false};     // Quit during a step that must not be interrupted

  std::mutex mutex;  // guards the members below
  std::vector<AutomationCallback> callbacks;
  uint32_t nextCookie = 1;
  ErrorSnapshot errors;

  QDBusConnection bus{QString()};           // the main connection (thread-safe to send on)
};
extern AutomationShared Automation;

// Copies the core's error state into the snapshot (run thread only).
void SnapshotErrors();

}  // namespace zq
