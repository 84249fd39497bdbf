/*
 * Builds the progress dialog of a run and turns each core progress message into a change to its
 * progress log, status line, error log or summary lines. Its one button cancels the run through
 * RequestCancel while the run lasts. Once kPmRunEnd has set done_, the same button closes the
 * window and emits userClosed. The window's close button and Esc both lead to Press. Whether the
 * button is enabled records whether the current step may be interrupted: kPmStepBusy disables it
 * and kPmStepDone enables it again.
 */
#include "gui/common/progress_window.h"

#include <algorithm>

#include <QtGui/QCloseEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "app/executor.h"
#include "command/frontend.h"
#include "command/messages.h"
#include "command/run_state.h"
#include "gui/common/fonts.h"
#include "gui/common/qt_text.h"

namespace zq {
namespace {

QPlainTextEdit* LogEdit(const QString& name, int lines) {
  auto* edit = new QPlainTextEdit;
  edit->setReadOnly(true);
  edit->setAccessibleName(name);
  edit->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The minimum height fits `lines` rows in the edit's font plus 12 pixels; e.g. 6 lines at a line
  // spacing of 15 give 102 pixels.
  const int height = edit->fontMetrics().lineSpacing() * lines + 12;
  edit->setMinimumHeight(height);
  return edit;
}

QLineEdit* LineField(const QString& name) {
  auto* field = new QLineEdit;
  field->setReadOnly(true);
  field->setAccessibleName(name);
  // The read-only status and summary fields take no focus, so Tab skips them.
  field->setFocusPolicy(Qt::NoFocus);
  return field;
}

}  // namespace

ProgressWindow::ProgressWindow(QWidget* parent) : QDialog(parent) {
  setFont(FixedDialogFont());
  setObjectName(QStringLiteral("ProgressWindow"));
  // Tells it from a box with the same caption (X11 WM_WINDOW_ROLE).
  setWindowRole(QStringLiteral("zq-progress"));
  // Removes the title bar's help button that Qt adds to dialogs.
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  log_ = LogEdit(QStringLiteral("進行状況"), 6);
  status_ = LineField(QStringLiteral("状態"));
  errors_ = LogEdit(QStringLiteral("エラー"), 4);
  summary1_ = LineField(QStringLiteral("コード変換表"));
  summary2_ = LineField(QStringLiteral("コード設定"));
  button_ = new QPushButton(QStringLiteral("中止(&Q)"));
  button_->setAccessibleName(QStringLiteral("中止"));
  button_->setDefault(true);
  button_->setAutoDefault(true);
  connect(button_, &QPushButton::clicked, this, &ProgressWindow::Press);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(log_, 3);
  layout->addWidget(status_);
  layout->addWidget(errors_, 2);
  layout->addWidget(summary1_);
  layout->addWidget(summary2_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(button_);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  // The window starts 72 digit widths wide in the dialog font, at the height its layout asks for.
  const int charWidth = fontMetrics().horizontalAdvance(QLatin1Char('0'));
  resize(charWidth * 72, sizeHint().height());
}

// A summary line is read from its start: the window widens to hold it (up
// to the screen), and what still does not fit is in the tool tip.
void ProgressWindow::ShowSummaryLine(QLineEdit* field, const QString& text) {
  field->setText(text);
  // Shows the start of the text rather than its end.
  field->setCursorPosition(0);
  field->setToolTip(text);
  // Computes the window width at which the field would hold the whole text: the text's width plus
  // everything in the window beside the field, plus 16 pixels. E.g. text 700, window 600, field
  // 500 gives 816.
  const int need = field->fontMetrics().horizontalAdvance(text) + width() - field->width() + 16;
  const QScreen* screen = this->screen();
  // Without a screen there is no cap, so `need` is used as it is.
  const int room = screen != nullptr ? screen->availableGeometry().width() - 40 : need;
  // The window only ever widens here, never narrows.
  if (need > width()) resize(std::min(need, room), height());
}

void ProgressWindow::Append(QPlainTextEdit* edit, const QString& text) {
  edit->appendPlainText(text);
  edit->ensureCursorVisible();
}

void ProgressWindow::Show(int message, const QString& text, const QString& second) {
  switch (message) {
    case kPmSummary:
      ShowSummaryLine(summary1_, text);
      ShowSummaryLine(summary2_, second);
      break;
    case kPmStepBusy:
    case kPmStepDone:
      Append(log_, text);
      status_->clear();
      // Disabled while a step is busy, so that step cannot be cancelled; the done message enables
      // the button again.
      button_->setEnabled(message == kPmStepDone);
      break;
    case kPmErrorLine:
      Append(errors_, text);
      break;
    case kPmLogLines: {
      QStringList lines = text.split(QLatin1Char('\n'));
      // Drops the empty piece that a trailing newline leaves, so "a\nb\n" becomes " a\n b": two
      // lines, each indented by one blank.
      if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
      for (QString& line : lines) line.prepend(QLatin1Char(' '));
      Append(log_, lines.join(QLatin1Char('\n')));
      status_->clear();
      break;
    }
    case kPmLogLine:
      Append(log_, text);
      status_->clear();
      break;
    case kPmStatus:
    case kPmStatus2:
    case kPmStatus3:
      status_->setText(text);
      break;
    case kPmRunEnd:
      // A cancel was logged by the core already ("処理を中止しました．").
      done_ = true;
      status_->clear();
      // With done_ set, both the button and the close button now take the closing branch of Press.
      button_->setText(QStringLiteral("閉じる"));
      button_->setAccessibleName(QStringLiteral("閉じる"));
      button_->setEnabled(true);
      button_->setFocus();
      break;
    default:
      break;
  }
}

void ProgressWindow::Press() {
  if (done_) {
    closed_ = true;
    hide();
    emit userClosed();
    return;
  }
  // A disabled button means a busy step, so close and Esc are ignored as well.
  if (!button_->isEnabled()) return;  // a step that must not be interrupted
  // When RequestCancel refuses, nothing changes. Otherwise the cancel notice is logged and the
  // button stays disabled until kPmRunEnd enables it as 閉じる.
  if (!RequestCancel()) return;
  Append(log_, UiText(Msg::Cancelling));
  status_->clear();
  button_->setEnabled(false);
}

// The window's close button is the button: 中止 during the run, 閉じる after.
// It never ends the run itself.
void ProgressWindow::closeEvent(QCloseEvent* event) {
  // The window stays open; only Press decides whether it hides.
  event->ignore();
  Press();
}

// Esc would otherwise close the dialog through QDialog::reject; here it acts like the button
// instead.
void ProgressWindow::reject() { Press(); }

QString ProgressWindow::LogText() const { return log_->toPlainText(); }
QString ProgressWindow::ErrorText() const { return errors_->toPlainText(); }
QString ProgressWindow::StatusText() const { return status_->text(); }

}  // namespace zq
