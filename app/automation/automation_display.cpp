#include "app/automation/automation_display.h"

#include <QtCore/QThread>

#include <cstdlib>
#include <cstring>

#ifdef ZQ_AUTOMATION_WIDGETS
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include "command/frontend.h"
#include "command/messages.h"
#include "convert/driver.h"
#include "platform/encoding.h"
#endif

namespace zq {
namespace {

bool gDisplay = false;

bool EnvSet(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0';
}

#ifdef ZQ_AUTOMATION_WIDGETS
QString U8(std::string_view cp932) { return QString::fromStdString(Cp932ToUtf8(cp932)); }

// Runs `work` on the main thread and waits for it.
template <typename Work>
void OnMainThread(Work work) {
  if (QThread::currentThread() == qApp->thread()) {
    work();
  } else {
    QMetaObject::invokeMethod(qApp, work, Qt::BlockingQueuedConnection);
  }
}

// A client's window as the owner of a box: only on X11, where a window id
// names a window of any program.
void SetOwner(QWidget* box, int64_t owner) {
  if (owner == 0 || QGuiApplication::platformName() != QLatin1String("xcb")) return;
  box->winId();  // creates the native window so it can be given a parent
  QWindow* foreign = QWindow::fromWinId(static_cast<WId>(owner));
  if (foreign != nullptr && box->windowHandle() != nullptr) {
    foreign->setParent(box->windowHandle());  // freed with the box's window
    box->windowHandle()->setTransientParent(foreign);
  }
}

int BoxResultOf(QMessageBox::StandardButton b) {
  switch (b) {
    case QMessageBox::Ok: return kIdOk;
    case QMessageBox::Cancel: return kIdCancel;
    case QMessageBox::Abort: return 3;
    case QMessageBox::Retry: return 4;
    case QMessageBox::Ignore: return 5;
    case QMessageBox::Yes: return kIdYes;
    case QMessageBox::No: return kIdNo;
    default: return 0;
  }
}

QMessageBox::StandardButtons ButtonsOf(unsigned style) {
  switch (style & 0xF) {
    case kMbOkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case 0x2: return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case kMbYesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case kMbYesNo: return QMessageBox::Yes | QMessageBox::No;
    case 0x5: return QMessageBox::Retry | QMessageBox::Cancel;
    default: return QMessageBox::Ok;
  }
}

QMessageBox::Icon IconOf(unsigned style) {
  switch (style & 0xF0) {
    case kMbIconError: return QMessageBox::Critical;
    case kMbIconQuestion: return QMessageBox::Question;
    case kMbIconWarning: return QMessageBox::Warning;
    case kMbIconInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

int ShowBox(bool dialog, int64_t owner, const QString& text, const QString& caption,
            unsigned style, int dialogTemplate) {
  QMessageBox box(IconOf(style), caption, text);
  SetOwner(&box, owner);
  if (dialog && dialogTemplate == kQueryDialogTemplate) {
    struct Row { Msg label; int result; QMessageBox::ButtonRole role; };
    static const Row kRows[] = {
        {Msg::ButtonYes, kQueryYes, QMessageBox::YesRole},
        {Msg::ButtonConvertAll, kQueryAll, QMessageBox::AcceptRole},
        {Msg::ButtonNo, kQueryNo, QMessageBox::NoRole},
        {Msg::ButtonCancel, kQueryCancel, QMessageBox::RejectRole},
    };
    QAbstractButton* buttons[4];
    for (int i = 0; i < 4; ++i) buttons[i] = box.addButton(U8(MsgText(kRows[i].label)), kRows[i].role);
    box.setDefaultButton(static_cast<QPushButton*>(buttons[0]));
    box.exec();
    for (int i = 0; i < 4; ++i)
      if (box.clickedButton() == buttons[i]) return kRows[i].result;
    return kQueryCancel;
  }
  box.setStandardButtons(ButtonsOf(style));
  int result = BoxResultOf(static_cast<QMessageBox::StandardButton>(box.exec()));
  return result;
}
#endif

}  // namespace

std::unique_ptr<QCoreApplication> MakeAutomationApplication(int& argc, char** argv) {
#ifdef ZQ_AUTOMATION_WIDGETS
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
    return app;
  }
#endif
  gDisplay = false;
  return std::make_unique<QCoreApplication>(argc, argv);
}

bool DisplayAvailable() { return gDisplay; }

int ShowBoxOnDisplay(bool dialog, int64_t owner, std::string_view textCp932,
                     std::string_view captionCp932, unsigned style, int dialogTemplate) {
  if (!gDisplay) return 0;
#ifdef ZQ_AUTOMATION_WIDGETS
  const QString text = U8(textCp932);
  const QString caption = U8(captionCp932);
  int result = 0;
  OnMainThread([&] { result = ShowBox(dialog, owner, text, caption, style, dialogTemplate); });
  return result;
#else
  return 0;
#endif
}

QString ShowOpenFileDialog(int64_t owner, const QString& title, const QString& folder,
                           const QString& filter, int filterIndex) {
  if (!gDisplay) return QString();
#ifdef ZQ_AUTOMATION_WIDGETS
  // "desc|pattern|desc|pattern|" -> Qt's "desc (pattern)" list; Windows
  // separates patterns with ';', Qt with spaces.
  QStringList parts = filter.split(QLatin1Char('|'));
  QStringList filters;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty() && parts[i + 1].isEmpty()) continue;
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    filters << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
  }
  QString chosen;
  OnMainThread([&] {
    QFileDialog dialog(nullptr, title, folder);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(filters);
    if (filterIndex >= 1 && filterIndex <= filters.size())
      dialog.selectNameFilter(filters[filterIndex - 1]);
    SetOwner(&dialog, owner);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
      chosen = dialog.selectedFiles().first();
  });
  return chosen;
#else
  return QString();
#endif
}

}  // namespace zq
