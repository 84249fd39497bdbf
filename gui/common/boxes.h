// Message boxes, the conversion query dialog, file dialogs and the beep:
// every modal thing the GUI programs show goes through these gateways, so
// that the tests answer them from a queue (see test_hook.h) and never block.
// Call them on the GUI thread (OnMainThread from elsewhere).
#pragma once
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>

class QDialog;
class QWidget;

namespace zq {

// The owner of a box: the progress window when one is open, else the active
// modal dialog, else the main window (registered by SetMainWindow).
QWidget* BoxOwner();
void SetMainWindow(QWidget* window);
void SetProgressOwner(QWidget* window);  // nullptr when the progress window closes

// A message box in the Windows style `style` (buttons and icon bits, see
// command/frontend.h); returns the BoxResult of the button pressed; Esc and
// the window's close button give Cancel (or No for Yes/No). `foreignOwner`
// is a native X11 window id of another program (automation clients) or 0.
int ShowMessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned style,
                   int64_t foreignOwner = 0);

// The conversion query dialog: はい, すべて変換, いいえ, ｷｬﾝｾﾙ (kQuery* results;
// Esc and the close button give ｷｬﾝｾﾙ).
int ShowQueryDialog(QWidget* owner, const QString& text, const QString& caption,
                    int64_t foreignOwner = 0);

// Runs a dialog of a screen modally: QDialog::Accepted or Rejected. Under
// the test hook it is not shown: an answer kIdOk from the queue accepts it
// as it stands, anything else rejects it (see testhook::PrepareDialogs).
int RunModal(QDialog* dialog);

// Qt's name filters from the system's form "desc|pattern|desc|pattern||"
// (';' between patterns becomes a blank).
QStringList NameFiltersOf(const QString& filter);

// The open-file dialog (an existing file) and the save-file dialog (asks
// before overwriting); Qt's own dialogs, never the desktop's. The chosen OS
// path, empty on Cancel. `filterIndex` counts from 1; 0 keeps the first.
QString ShowOpenFileDialog(QWidget* owner, const QString& title, const QString& folder,
                           const QString& filter, int filterIndex = 0, int64_t foreignOwner = 0);
QString ShowSaveFileDialog(QWidget* owner, const QString& title, const QString& path,
                           const QString& filter, const QString& defaultSuffix);

// The browse dialog of a file name field: an existing file (`mustExist`) or
// any name in an existing folder, without an overwrite question (the field
// only names the file). `start` is a folder or a file to begin with.
QString ShowBrowseDialog(QWidget* owner, const QString& title, const QString& start,
                         const QString& filter, bool mustExist);

// The beep of refused input; counted for the tests.
void Beep();
int BeepCount();

}  // namespace zq
