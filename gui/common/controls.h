// Small helpers the screens share for their controls and windows.
#pragma once
#include <QtCore/QPoint>
#include <QtCore/QString>

class QDialog;
class QDialogButtonBox;
class QPushButton;
class QWidget;

namespace zq {

// A push button named for screen readers by its text (SpokenName) that
// Enter in a field of its window never presses.
QPushButton* PlainButton(const QString& text);

// A dialog's "OK" (the default button) and "ｷｬﾝｾﾙ" row, wired to accept and reject.
QDialogButtonBox* OkCancelButtons(QDialog* dialog);

// Moves `window` to `offset` from the top left of `owner`'s frame, kept on
// the owner's screen.
void PlaceBeside(QWidget* window, const QWidget* owner, QPoint offset);

}  // namespace zq
