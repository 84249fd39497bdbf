// The bus objects of the automation server (see automation_server.h for the
// interface they make).
#pragma once
#include <QtCore/QObject>
#include <QtCore/QSemaphore>
#include <QtCore/QSet>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtDBus/QDBusContext>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusServiceWatcher>

namespace zq {

// /HxCmd, interface "Vodiva.HxCmd". Its slots are the methods in their
// order; its signals exist for the interface description only: events are
// sent by the run thread (FireEvent), in order with the reply of Command.
class HxCmdObject : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "Vodiva.HxCmd")

 public:
  HxCmdObject(QObject* runner, int idleSeconds);

 public slots:
  int Command(const QString& line);
  int GetLastHxErrorCode();
  int GetLastWinError();
  int SetOwnerWindow(qlonglong handle);
  QString GetLastMessage();
  int MessageBoxValue(int answer);
  int DialogBoxValue(int answer, const QString& text);
  QString SelectWFile(const QString& title, const QString& folder, const QString& filter,
                      int filterIndex);
  int SetCurrentDirectory(const QString& path);
  QString GetCurrentDirectory();
  QString GetInstallDirectory();
  uint Advise(const QDBusObjectPath& path, const QString& interfaceName);
  int Unadvise(uint cookie);

 signals:
  void CommandStarted();
  void CommandFinished(int status);
  void ProgressChanged(int percent);
  void MessageBoxOpening(int kind, qlonglong owner, const QString& text, const QString& caption,
                         int style);
  void MessageBoxClosed(int result);
  void DialogBoxOpening(int kind, qlonglong owner, const QString& text, const QString& caption,
                        int style);
  void DialogBoxClosed(int result);

 private:
  // Records the caller as a client of the server (it keeps the server alive).
  void NoteClient();
  // A client left the bus (NameOwnerChanged): it and its callbacks are forgotten.
  void ClientGone(const QString& client);
  // Once a second: forgets clients that left the bus unnoticed (one that left
  // before its watch was in place), and ends the server after the idle time
  // without clients or a run.
  void CheckClients();

  QObject* runner_;
  QSet<QString> clients_;
  QDBusServiceWatcher watcher_;
  QTimer tick_;
  int idleSeconds_;
  int idleElapsed_ = 0;
};

// /HxQuit, interface "Vodiva.HxQuit".
class HxQuitObject : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "Vodiva.HxQuit")

 public slots:
  int Quit();
};

// The thread that serves HxQuit on a bus connection of its own, so that Quit
// is answered whatever the other threads are doing.
class HxQuitThread : public QThread {
  Q_OBJECT

 public:
  // After start: waits until the thread is serving (or has failed).
  bool WaitReady();
  HxQuitObject* object() const { return object_; }

 protected:
  void run() override;

 private:
  QSemaphore ready_;
  bool ok_ = false;
  HxQuitObject* object_ = nullptr;
};

}  // namespace zq
