// Work for the GUI thread from any thread.
#pragma once
#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtCore/QThread>

namespace zq {

// Runs `work` on the application's main thread and waits for it to end
// (Qt::BlockingQueuedConnection from another thread, a direct call on the
// main thread itself). The main thread must never wait for the caller.
template <typename Work>
void OnMainThread(Work&& work) {
  if (QThread::currentThread() == qApp->thread()) {
    work();
  } else {
    QMetaObject::invokeMethod(qApp, std::forward<Work>(work), Qt::BlockingQueuedConnection);
  }
}

}  // namespace zq
