// The run thread of the GUI: start-up (RunProgram) and page runs execute
// here, one at a time, while the GUI thread keeps its event loop; the front
// end's calls come back to the GUI thread (gui/common/qt_frontend.h). The
// end of a job arrives as the signal `finished` on the GUI thread, which
// never waits for this thread.
#pragma once
#include <QtCore/QObject>

#include <functional>

class QThread;

namespace zq {

class RunThread : public QObject {
  Q_OBJECT

 public:
  explicit RunThread(QObject* parent = nullptr);
  ~RunThread() override;

  // Starts `job` unless one is running (then false).
  bool Start(std::function<int()> job);
  bool Busy() const { return thread_ != nullptr; }

 signals:
  void finished(int result);

 private:
  QThread* thread_ = nullptr;
  int result_ = 0;
};

}  // namespace zq
