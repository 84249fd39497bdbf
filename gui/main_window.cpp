#include "gui/main_window.h"

#include <QtGui/QCloseEvent>

#include "command/executor.h"
#include "gui/common/boxes.h"
#include "gui/run_thread.h"

namespace zq {

MainWindow::MainWindow(RunThread* runThread, QWidget* parent)
    : QMainWindow(parent), runThread_(runThread) {
  setWindowTitle(QStringLiteral("HALVEX+"));
  SetMainWindow(this);
}

MainWindow::~MainWindow() { SetMainWindow(nullptr); }

void MainWindow::OpenStartDocument(const std::string&) {}

void MainWindow::closeEvent(QCloseEvent* event) {
  // A run goes on while its progress window is up; the window stays.
  if (RunActive() || runThread_->Busy()) {
    event->ignore();
    return;
  }
  event->accept();
  emit closed();
}

}  // namespace zq
