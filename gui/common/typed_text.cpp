/*
 * Keeps a line edit to text that fits a CP932 byte limit and an optional check, restoring the last
 * fitting text after a refused edit.
 */
#include "gui/common/typed_text.h"

#include <QtWidgets/QLineEdit>

#include <algorithm>
#include <memory>

#include "gui/common/boxes.h"
#include "gui/common/qt_text.h"

namespace zq {

void LimitTypedText(QLineEdit* edit, size_t maxBytes,
                    std::function<bool(const std::string&)> acceptable) {
  // A text fits only when it converts strictly, its CP932 bytes are within maxBytes and
  // `acceptable`, if given, accepts those bytes.
  auto fits = [maxBytes, acceptable](const QString& text) {
    std::string cp932;
    return ToCp932Strict(text, &cp932) && cp932.size() <= maxBytes &&
           (!acceptable || acceptable(cp932));
  };
  // Shared by both handlers; it starts as the field's current text even if that text does not fit.
  auto last = std::make_shared<QString>(edit->text());
  // Text set by the program (a record read in) is the new fallback.
  QObject::connect(edit, &QLineEdit::textChanged, edit, [last, fits](const QString& text) {
    // textChanged fires for the program's setText and for typing alike, but only fitting texts
    // become the fallback.
    if (fits(text)) *last = text;
  });
  QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, last, fits](const QString& text) {
    if (fits(text)) return;
    Beep();
    // Puts the cursor back before the refused input. E.g. typing "xyz" into "abc" at position 1
    // gives the cursor 4 in a 6-character text, and 4 − (6 − 3) = 1.
    const int pos = edit->cursorPosition() - static_cast<int>(text.size() - last->size());
    edit->setText(*last);
    edit->setCursorPosition(std::clamp(pos, 0, static_cast<int>(last->size())));
  });
}

}  // namespace zq
