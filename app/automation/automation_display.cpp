#include "app/automation/automation_display.h"

#include <QtWidgets/QApplication>

#include <cstdlib>
#include <cstring>

#include "convert/driver.h"
#include "gui/common/boxes.h"
#include "gui/common/main_thread.h"
#include "gui/common/qt_frontend.h"
#include "gui/common/qt_text.h"

namespace zq {
namespace {

bool gDisplay = false;

bool EnvSet(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0';
}

}  // namespace

std::unique_ptr<QCoreApplication> MakeAutomationApplication(int& argc, char** argv) {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const bool headless = platform != nullptr && (std::strncmp(platform, "offscreen", 9) == 0 ||
                                                std::strncmp(platform, "minimal", 7) == 0);
  if (!headless && (EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY"))) {
    // A display that cannot be reached must not end the server: Qt falls
    // back to the offscreen platform, which counts as no display.
    if (platform == nullptr) {
      QByteArray chain = EnvSet("WAYLAND_DISPLAY") ? "wayland;xcb;offscreen" : "xcb;offscreen";
      qputenv("QT_QPA_PLATFORM", chain);
    }
    auto app = std::make_unique<QApplication>(argc, argv);
    const QString name = QGuiApplication::platformName();
    gDisplay = name != QLatin1String("offscreen") && name != QLatin1String("minimal");
    app->setQuitOnLastWindowClosed(false);
    // Progress windows of automation runs belong to no window of ours.
    TheQtFrontend().SetModalRuns(false);
    return app;
  }
  gDisplay = false;
  return std::make_unique<QCoreApplication>(argc, argv);
}

bool DisplayAvailable() { return gDisplay; }

int ShowBoxOnDisplay(bool dialog, int64_t owner, std::string_view textCp932,
                     std::string_view captionCp932, unsigned style, int dialogTemplate) {
  if (!gDisplay) return 0;
  const QString text = FromCp932(textCp932);
  const QString caption = FromCp932(captionCp932);
  int result = 0;
  OnMainThread([&] {
    // A client's window owns the box when it named one; else the progress
    // window when it is open.
    QWidget* parent = owner == 0 ? BoxOwner() : nullptr;
    result = dialog && dialogTemplate == kQueryDialogTemplate
                 ? ShowQueryDialog(parent, text, caption, owner)
                 : ShowMessageBox(parent, text, caption, style, owner);
  });
  return result;
}

QString ShowClientFileDialog(int64_t owner, const QString& title, const QString& folder,
                             const QString& filter, int filterIndex) {
  if (!gDisplay) return QString();
  QString chosen;
  OnMainThread([&] {
    chosen = ShowOpenFileDialog(nullptr, title, folder, filter, filterIndex, owner);
  });
  return chosen;
}

}  // namespace zq
