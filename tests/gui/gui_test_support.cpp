/*
 * Prepares a process for the GUI tests and gives them small helpers. GuiTestHome fills a temporary
 * install folder with the delivered data and points ZQ_HOME and XDG_CONFIG_HOME at its temporary
 * folders. It makes the scratch folder current, then installs fonts, the Qt front end and the test
 * hook before InitializeProcess runs. Any failing step returns early and leaves Ok() false.
 */
#include "tests/gui/gui_test_support.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QThread>

#include "app/startup.h"
#include "command/frontend.h"
#include "gui/common/fonts.h"
#include "gui/common/qt_frontend.h"
#include "gui/common/test_hook.h"

namespace zqtest {

GuiTestHome::GuiTestHome() {
  if (!home_.isValid() || !config_.isValid() || !work_.isValid()) return;
  QString bin = QString::fromLocal8Bit(qgetenv("ZQ_BINARY_DIR"));
  // The environment wins over the build-time folder.
  if (bin.isEmpty()) bin = QStringLiteral(ZQ_BINARY_DIR);
  for (const char* name : {"zq.sys", "host.cct", "unix.cct", "windows.cct", "Hx.knj",
                           "IBMtoWIN.KCT", "WINtoIBM.KCT"}) {
    const QString file = QString::fromLatin1(name);
    if (!QFile::copy(bin + QLatin1Char('/') + file, home_.filePath(file))) return;
  }
  qputenv("ZQ_HOME", home_.path().toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
  qputenv("LC_ALL", "C.UTF-8");
  if (!QDir::setCurrent(work_.path())) return;
  zq::InstallFontSubstitutions();
  zq::SetFrontend(&zq::TheQtFrontend());
  zq::testhook::Enable();
  ok_ = zq::InitializeProcess() == 0;
}

bool WasShown(const QString& text, const QString& caption) {
  for (const zq::testhook::ShownBox& box : zq::testhook::Shown())
    if (box.text == text && box.caption == caption) return true;
  return false;
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WaitFor(const std::function<bool()>& done, int ms) {
  QDeadlineTimer deadline(ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    // Events run in slices of at most 20 ms, so the deadline is checked often.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

}  // namespace zqtest
