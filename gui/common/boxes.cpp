/*
 * Shows message boxes, the four-way query box, file dialogs and modal dialogs through Qt, unless
 * the test hook is enabled. With the hook enabled, each box is recorded and answered from queued
 * answers, and file dialogs return queued paths without showing anything. Boxes prefer the
 * progress window as owner, then the active modal widget, then the main window; on X11 a window of
 * another program can own them. Beeps are counted.
 */
#include "gui/common/boxes.h"

#include <QtCore/QPointer>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>

#include "command/frontend.h"
#include "command/messages.h"
#include "convert/driver.h"
#include "gui/common/qt_text.h"
#include "gui/common/test_hook.h"

namespace zq {
namespace {

// QPointer turns null when its window is destroyed, so BoxOwner falls through to the next owner.
QPointer<QWidget> gMainWindow;
QPointer<QWidget> gProgressOwner;
std::atomic<int> gBeeps{0};

// answers are taken in order by message boxes, query boxes and RunModal, files by the file
// dialogs; unanswered counts requests that found their queue empty.
struct Hook {
  std::mutex mutex;
  bool enabled = false;
  std::deque<int> answers;
  std::deque<QString> files;
  std::vector<testhook::ShownBox> shown;
  int unanswered = 0;
  std::function<void(QDialog*)> prepare;
};
Hook& TheHook() {
  static Hook hook;
  return hook;
}

// The hook's answer for a box, or false when boxes are really shown.
bool HookAnswer(const QString& text, const QString& caption, unsigned style, bool query,
                int* answer) {
  Hook& h = TheHook();
  std::lock_guard<std::mutex> lock(h.mutex);
  if (!h.enabled) return false;
  h.shown.push_back({text, caption, style, query});
  // An empty queue answers Cancel of the matching kind, so unplanned boxes do not block a test.
  if (h.answers.empty()) {
    ++h.unanswered;
    *answer = query ? static_cast<int>(kQueryCancel) : static_cast<int>(kIdCancel);
  } else {
    *answer = h.answers.front();
    h.answers.pop_front();
  }
  return true;
}

bool HookFile(QString* path) {
  Hook& h = TheHook();
  std::lock_guard<std::mutex> lock(h.mutex);
  if (!h.enabled) return false;
  if (h.files.empty()) {
    ++h.unanswered;
    path->clear();
  } else {
    *path = h.files.front();
    h.files.pop_front();
  }
  return true;
}

// A window of another program as the owner of a box: only on X11, where a
// window id names a window of any program.
void SetForeignOwner(QWidget* box, int64_t owner) {
  // With no owner id, or on any platform but X11, the box keeps its Qt owner only.
  if (owner == 0 || QGuiApplication::platformName() != QLatin1String("xcb")) return;
  box->winId();  // creates the native window so it can be given a parent
  QWindow* foreign = QWindow::fromWinId(static_cast<WId>(owner));
  if (foreign != nullptr && box->windowHandle() != nullptr) {
    foreign->setParent(box->windowHandle());  // freed with the box's window
    box->windowHandle()->setTransientParent(foreign);
  }
}

int BoxResultOf(int button) {
  switch (button) {
    case QMessageBox::Ok: return kIdOk;
    case QMessageBox::Abort: return 3;
    case QMessageBox::Retry: return 4;
    case QMessageBox::Ignore: return 5;
    case QMessageBox::Yes: return kIdYes;
    case QMessageBox::No: return kIdNo;
    default: return kIdCancel;  // Cancel, Esc, the close button
  }
}

QMessageBox::StandardButtons ButtonsOf(unsigned style) {
  // The low four bits of the style pick the buttons; unlisted values give Ok alone.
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
  // Bits 4 to 7 pick the icon; unlisted values give none.
  switch (style & 0xF0) {
    case kMbIconError: return QMessageBox::Critical;
    case kMbIconQuestion: return QMessageBox::Question;
    case kMbIconWarning: return QMessageBox::Warning;
    case kMbIconInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

void PrepareDialog(QFileDialog* dialog, const QString& filter, int filterIndex) {
  // The Qt dialog is always used, so filters and hooks behave the same on every platform.
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  const QStringList filters = NameFiltersOf(filter);
  if (!filters.isEmpty()) dialog->setNameFilters(filters);
  // filterIndex counts from 1; 0 or a value past the list keeps the first filter.
  if (filterIndex >= 1 && filterIndex <= filters.size())
    dialog->selectNameFilter(filters[filterIndex - 1]);
}

}  // namespace

void SetMainWindow(QWidget* window) { gMainWindow = window; }
void SetProgressOwner(QWidget* window) { gProgressOwner = window; }

QWidget* BoxOwner() {
  if (gProgressOwner) return gProgressOwner;
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return gMainWindow;
}

int ShowMessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned style,
                   int64_t foreignOwner) {
  int answer = 0;
  // With the hook enabled no box is built and the queued answer is returned as given.
  if (HookAnswer(text, caption, style, false, &answer)) return answer;
  QMessageBox box(IconOf(style), caption, text, ButtonsOf(style), owner);
  SetForeignOwner(&box, foreignOwner);
  // The system's own button texts, not the toolkit's.
  static const struct { QMessageBox::StandardButton button; Msg label; } kTexts[] = {
      {QMessageBox::Ok, Msg::ButtonOk},
      {QMessageBox::Cancel, Msg::ButtonCancel},
      {QMessageBox::Yes, Msg::ButtonYes},
      {QMessageBox::No, Msg::ButtonNo},
  };
  for (const auto& t : kTexts) {
    // button() is null for buttons the style did not ask for, so only those present are renamed.
    if (QAbstractButton* b = box.button(t.button)) {
      b->setText(UiText(t.label));
      b->setAccessibleName(b->text());
    }
  }
  box.setAccessibleName(caption);
  return BoxResultOf(box.exec());
}

int ShowQueryDialog(QWidget* owner, const QString& text, const QString& caption,
                    int64_t foreignOwner) {
  int answer = 0;
  if (HookAnswer(text, caption, kMbIconQuestion, true, &answer)) return answer;
  QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, owner);
  SetForeignOwner(&box, foreignOwner);
  struct Row { Msg label; int result; QMessageBox::ButtonRole role; };
  static const Row kRows[] = {
      {Msg::QueryButtonYes, kQueryYes, QMessageBox::YesRole},
      {Msg::QueryButtonAll, kQueryAll, QMessageBox::AcceptRole},
      {Msg::QueryButtonNo, kQueryNo, QMessageBox::NoRole},
      {Msg::QueryButtonCancel, kQueryCancel, QMessageBox::RejectRole},
  };
  // Buttons are kept in kRows order so the clicked one maps back to its result by index.
  QAbstractButton* buttons[4];
  for (int i = 0; i < 4; ++i) {
    buttons[i] = box.addButton(UiText(kRows[i].label), kRows[i].role);
    buttons[i]->setAccessibleName(buttons[i]->text().remove(QLatin1Char('&')));
  }
  box.setDefaultButton(static_cast<QPushButton*>(buttons[0]));
  // Escape clicks Cancel, which returns kQueryCancel; the final return covers no button clicked.
  box.setEscapeButton(buttons[3]);
  box.exec();
  for (int i = 0; i < 4; ++i)
    if (box.clickedButton() == buttons[i]) return kRows[i].result;
  return kQueryCancel;
}

int RunModal(QDialog* dialog) {
  int answer = 0;
  // Recorded with empty text and style 0; prepare lets a test set the dialog up, and only kIdOk
  // counts as Accepted.
  if (HookAnswer(QString(), dialog->windowTitle(), 0, false, &answer)) {
    if (TheHook().prepare) TheHook().prepare(dialog);
    return answer == kIdOk ? QDialog::Accepted : QDialog::Rejected;
  }
  return dialog->exec();
}

QStringList NameFiltersOf(const QString& filter) {
  // The filter alternates description and patterns: "Text|*.txt;*.doc|All|*.*" gives "Text (*.txt
  // *.doc)" and "All (*.*)". An odd last part is ignored, and a pair with both halves empty is
  // skipped.
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList filters;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty() && parts[i + 1].isEmpty()) continue;
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    filters << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
  }
  return filters;
}

QString ShowOpenFileDialog(QWidget* owner, const QString& title, const QString& folder,
                           const QString& filter, int filterIndex, int64_t foreignOwner) {
  // An empty string means Cancel, or an empty file queue under the hook.
  QString chosen;
  if (HookFile(&chosen)) return chosen;
  QFileDialog dialog(owner, title, folder);
  dialog.setFileMode(QFileDialog::ExistingFile);
  PrepareDialog(&dialog, filter, filterIndex);
  SetForeignOwner(&dialog, foreignOwner);
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
    chosen = dialog.selectedFiles().first();
  return chosen;
}

QString ShowSaveFileDialog(QWidget* owner, const QString& title, const QString& path,
                           const QString& filter, const QString& defaultSuffix) {
  QString chosen;
  if (HookFile(&chosen)) return chosen;
  QFileDialog dialog(owner, title);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // Index 0 leaves the first filter selected.
  PrepareDialog(&dialog, filter, 0);
  if (!defaultSuffix.isEmpty()) dialog.setDefaultSuffix(defaultSuffix);
  if (!path.isEmpty()) dialog.selectFile(path);
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
    chosen = dialog.selectedFiles().first();
  return chosen;
}

QString ShowBrowseDialog(QWidget* owner, const QString& title, const QString& start,
                         const QString& filter, bool mustExist) {
  QString chosen;
  if (HookFile(&chosen)) return chosen;
  QFileDialog dialog(owner, title, start);
  dialog.setFileMode(mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  // Any name is accepted in AnyFile mode without asking to overwrite.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  PrepareDialog(&dialog, filter, 0);
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
    chosen = dialog.selectedFiles().first();
  return chosen;
}

void Beep() {
  // Counted before sounding, so tests can check beeps without hearing them.
  ++gBeeps;
  QApplication::beep();
}

int BeepCount() { return gBeeps.load(); }

namespace testhook {

void Enable() {
  std::lock_guard<std::mutex> lock(TheHook().mutex);
  TheHook().enabled = true;
}
bool Enabled() {
  std::lock_guard<std::mutex> lock(TheHook().mutex);
  return TheHook().enabled;
}
void PushAnswer(int answer) {
  std::lock_guard<std::mutex> lock(TheHook().mutex);
  TheHook().answers.push_back(answer);
}
void PushFile(const QString& path) {
  std::lock_guard<std::mutex> lock(TheHook().mutex);
  TheHook().files.push_back(path);
}
const std::vector<ShownBox>& Shown() { return TheHook().shown; }
void ClearShown() {
  std::lock_guard<std::mutex> lock(TheHook().mutex);
  TheHook().shown.clear();
}
int Unanswered() {
  std::lock_guard<std::mutex> lock(TheHook().mutex);
  return TheHook().unanswered;
}
void PrepareDialogs(std::function<void(QDialog*)> prepare) { TheHook().prepare = std::move(prepare); }
int Pending() {
  // Answers and paths queued but not yet taken by any box or dialog.
  std::lock_guard<std::mutex> lock(TheHook().mutex);
  return static_cast<int>(TheHook().answers.size() + TheHook().files.size());
}

}  // namespace testhook
}  // namespace zq
