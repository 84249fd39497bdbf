/*
 * Builds the small pieces the screens share: a push button that Enter never presses, the OK/ｷｬﾝｾﾙ
 * row of a dialog wired to accept and reject, and the placement of a new window at an offset from
 * its owner, kept on the owner's screen.
 */
#include "gui/common/controls.h"

#include <QtGui/QScreen>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QPushButton>

#include <algorithm>

#include "gui/common/accessible_names.h"
#include "gui/common/qt_text.h"

namespace zq {

QPushButton* PlainButton(const QString& text) {
  auto* button = new QPushButton(text);
  button->setAccessibleName(SpokenName(text));
  // A QPushButton in a dialog is auto-default unless told otherwise, which makes it the default
  // while it has focus; switching that off keeps Enter from pressing it.
  button->setAutoDefault(false);
  return button;
}

QDialogButtonBox* OkCancelButtons(QDialog* dialog) {
  auto* buttons = new QDialogButtonBox;
  QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("ｷｬﾝｾﾙ"), QDialogButtonBox::RejectRole);
  ok->setDefault(true);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

void PlaceBeside(QWidget* window, const QWidget* owner, QPoint offset) {
  // The offset counts from the owner's frame, title bar included, not from its client area.
  QPoint at = owner->frameGeometry().topLeft() + offset;
  if (const QScreen* screen = owner->screen()) {
    // A window at an edge would push the new one's title bar out of reach.
    const QRect area = screen->availableGeometry();
    // Clamps each axis into the screen's available area; e.g. area left 0 and right 1919, window
    // 400 wide, wanted x 1700: min(1700, 1519) gives 1519. A window wider than the area lands on
    // its left edge.
    at.setX(std::max(area.left(), std::min(at.x(), area.right() - window->width())));
    at.setY(std::max(area.top(), std::min(at.y(), area.bottom() - window->height())));
  }
  window->move(at);
}

}  // namespace zq
