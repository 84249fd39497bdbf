/*
 * Runs one job at a time on a QThread created by each Start. The finished handler runs in this
 * object's thread, frees the thread, clears thread_ so Start works again, and emits the job's
 * result.
 */
#include "gui/run_thread.h"

#include <QtCore/QThread>

namespace zq {

RunThread::RunThread(QObject* parent) : QObject(parent) {}

RunThread::~RunThread() {
  if (thread_ != nullptr) {
    thread_->wait();
    delete thread_;
  }
}

bool RunThread::Start(std::function<int()> job) {
  if (thread_ != nullptr) return false;
  thread_ = QThread::create([this, job = std::move(job)] { result_ = job(); });
  connect(thread_, &QThread::finished, this, [this] {
    thread_->deleteLater();
    thread_ = nullptr;
    emit finished(result_);
  });
  thread_->start();
  return true;
}

}  // namespace zq
