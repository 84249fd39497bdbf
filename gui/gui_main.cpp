// zq-gui: the conversion system's program with the main window. The same
// ways of working as zq (app/startup.h), run on the run thread with the Qt
// front end, so that start-up boxes and the progress windows of batch and
// document runs are windows too; the interactive entry opens the main
// window, and the process ends when it closes.
#include <signal.h>

#include <QtWidgets/QApplication>

#include <atomic>
#include <memory>
#include <string>

#include "app/hand_over.h"
#include "app/startup.h"
#include "command/frontend.h"
#include "gui/common/fonts.h"
#include "gui/common/qt_frontend.h"
#include "gui/main_window.h"
#include "gui/run_thread.h"

namespace {

std::atomic<bool> gOpenWindow{false};
std::string gDocumentPath;  // written by the run thread before it ends

int ExecAutomationProgram(int, char** argv) { return zq::ExecSiblingProgram("zq-automation", argv); }

// Called on the run thread: the window opens once start-up has ended.
int OpenMainWindowLater(int, char**, const std::string& documentPath) {
  gDocumentPath = documentPath;
  gOpenWindow = true;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGXFSZ, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
  // Qt takes its own options out of the arguments it gets; the program's
  // arguments are the command language's, so Qt gets the program name only.
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  QApplication app(qtArgc, qtArgv);
  app.setQuitOnLastWindowClosed(false);
  zq::InstallFontSubstitutions();
  zq::SetFrontend(&zq::TheQtFrontend());
  zq::SetAutomationEntry(ExecAutomationProgram);
  zq::SetInteractiveEntry(OpenMainWindowLater);

  zq::RunThread runThread;
  std::unique_ptr<zq::MainWindow> window;
  QObject::connect(&runThread, &zq::RunThread::finished, &app, [&](int status) {
    if (window || !gOpenWindow) {
      if (!window) app.exit(status);
      return;
    }
    window = std::make_unique<zq::MainWindow>(&runThread);
    QObject::connect(window.get(), &zq::MainWindow::closed, &app, [&] { app.exit(0); });
    window->show();
    window->OpenStartDocument(gDocumentPath);
  });
  runThread.Start([argc, argv] { return zq::RunProgram(argc, argv); });
  return app.exec();
}
