#include "gui/common/qt_frontend.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QSemaphore>
#include <QtCore/QThread>

#include <memory>

#include "command/run_state.h"
#include "convert/driver.h"
#include "gui/common/boxes.h"
#include "gui/common/main_thread.h"
#include "gui/common/qt_text.h"

namespace zq {

QtFrontend& TheQtFrontend() {
  static QtFrontend frontend;
  return frontend;
}

void QtFrontend::OpenProgress(std::string_view title) {
  const QString caption = FromCp932(title);
  // A page run (string mode) is modal over the main window; a run of the
  // program's arguments has a window of its own.
  const bool modal = modalRuns_ && (CurrentRun.runFlags & kRunStringMode) != 0;
  OnMainThread([&] {
    if (window_) window_->deleteLater();
    QWidget* owner = modal ? BoxOwner() : nullptr;
    window_ = new ProgressWindow(owner);
    window_->setWindowTitle(caption);
    window_->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
    window_->show();
    SetProgressOwner(window_);
  });
}

void QtFrontend::Progress(int message, std::string_view text, std::string_view second) {
  if (message == kPmStepBusy) CurrentRun.busy = true;
  if (message == kPmStepDone) CurrentRun.busy = false;
  const QString first = FromCp932(text);
  const QString other = FromCp932(second);
  OnMainThread([&] {
    if (window_) window_->Show(message, first, other);
  });
}

void QtFrontend::WaitForClose() {
  // The run thread waits on a semaphore the window releases when the user
  // closes it; the GUI thread goes on with its own event loop meanwhile.
  if (QThread::currentThread() != qApp->thread()) {
    auto released = std::make_shared<QSemaphore>(0);
    OnMainThread([&] {
      if (!window_ || window_->ClosedByUser()) {
        released->release();
        return;
      }
      auto once = std::make_shared<bool>(false);
      auto release = [released, once] {
        if (!*once) released->release();
        *once = true;
      };
      QObject::connect(window_, &ProgressWindow::userClosed, window_, release);
      QObject::connect(window_, &QObject::destroyed, qApp, release);
    });
    released->acquire();
    return;
  }
  // On the GUI thread itself (not a page run): a local event loop.
  if (!window_ || window_->ClosedByUser()) return;
  QEventLoop loop;
  QObject::connect(window_, &ProgressWindow::userClosed, &loop, &QEventLoop::quit);
  QObject::connect(window_, &QObject::destroyed, &loop, &QEventLoop::quit);
  loop.exec();
}

void QtFrontend::CloseProgress() {
  OnMainThread([&] {
    SetProgressOwner(nullptr);
    if (window_) {
      window_->hide();
      window_->deleteLater();
    }
    window_ = nullptr;
  });
}

int QtFrontend::MessageBox(int, std::string_view text, std::string_view caption, unsigned style) {
  const QString shown = FromCp932(text);
  const QString title = FromCp932(caption);
  int answer = kIdCancel;
  OnMainThread([&] { answer = ShowMessageBox(BoxOwner(), shown, title, style); });
  return answer;
}

int QtFrontend::DialogBox(int kind, std::string_view text, std::string_view caption,
                          unsigned style, int dialogTemplate) {
  if (dialogTemplate != kQueryDialogTemplate) return MessageBox(kind, text, caption, style);
  const QString shown = FromCp932(text);
  const QString title = FromCp932(caption);
  int answer = kQueryCancel;
  OnMainThread([&] { answer = ShowQueryDialog(BoxOwner(), shown, title); });
  return answer;
}

}  // namespace zq
