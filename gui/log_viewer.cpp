/*
 * Shows a kanji conversion log file of the install folder in a non-modal, read-only dialog that
 * deletes itself. Open picks the file and caption by direction (0 for host to Windows, anything
 * else for Windows to host). It reads at most a fixed number of bytes from the start of the file,
 * converts them from CP932 and gives the text to a new viewer. Any open, read or close failure
 * shows a warning and returns nullptr, so callers must check the result.
 */
#include "gui/log_viewer.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "convert/kanji_log_files.h"
#include "platform/drive_names.h"
#include "platform/paths.h"
#include "gui/common/boxes.h"
#include "gui/common/controls.h"
#include "gui/common/fonts.h"
#include "gui/common/qt_text.h"
#include "command/frontend.h"

namespace zq {
namespace {

// Only this many bytes from the start of the log are read, so a longer log is shown cut short.
constexpr size_t kShownBytes = 65664;

Msg CaptionOf(int direction) {
  return direction == 0 ? Msg::CaptionLogHostToWin : Msg::CaptionLogWinToHost;
}

}  // namespace

LogViewer* LogViewer::Open(QWidget* owner, int direction) {
  const std::string name = direction == 0 ? kHostToWinLogName : kWinToHostLogName;
  const std::string path = ToOsPath(InstallDirectory + name);
  auto fail = [&](Msg message) -> LogViewer* {
    ShowMessageBox(owner, UiText(message), UiText(CaptionOf(direction)), kMbOk | kMbIconWarning);
    return nullptr;
  };
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return fail(Msg::LogViewCannotOpen);
  std::string bytes(kShownBytes, '\0');
  // fread may return fewer bytes, and the string is shrunk to what was read. An empty file gives
  // an empty view, not a failure.
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
  const bool readFailed = std::ferror(file) != 0;
  // A read error and a close error are reported alike, and the bytes read so far are thrown away.
  if (std::fclose(file) != 0 || readFailed) return fail(Msg::LogViewCannotClose);

  QString text = FromCp932(bytes);
  // The log's CRLF line ends become single line breaks in the view.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  auto* viewer = new LogViewer(owner, direction, text);
  // The dialog is placed at an offset from its owner only when there is an owner.
  if (owner != nullptr) PlaceBeside(viewer, owner, QPoint(35, -25));
  // show returns at once. The caller gets the pointer, but the viewer deletes itself when it is
  // closed.
  viewer->show();
  return viewer;
}

LogViewer::LogViewer(QWidget* owner, int direction, const QString& text) : QDialog(owner) {
  // Closing through the button or the window deletes the viewer through WA_DeleteOnClose.
  setAttribute(Qt::WA_DeleteOnClose);
  // Esc ends the dialog without a close event: it goes all the same.
  connect(this, &QDialog::finished, this, &QObject::deleteLater);
  setModal(false);
  setWindowTitle(UiText(CaptionOf(direction)));
  setAccessibleName(windowTitle());

  text_ = new QPlainTextEdit;
  text_->setReadOnly(true);
  text_->setFont(FixedDialogFont());
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  text_->setAccessibleName(windowTitle());
  text_->setPlainText(text);

  auto* close = new QPushButton(QStringLiteral("閉じる"));
  close->setAccessibleName(close->text());
  close->setDefault(true);
  connect(close, &QPushButton::clicked, this, &QDialog::close);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text_, 1);
  layout->addLayout(buttons);
  resize(720, 360);
}

}  // namespace zq
