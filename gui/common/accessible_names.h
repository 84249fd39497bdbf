// Accessible names as a user reads the controls: a label's text without its
// mnemonic "(&X)" or '&', without "..." and the full-width colon, trimmed;
// a line break ends the name ("ホスト漢字スペース(&B)：\n(Win→ﾎｽﾄ)" reads
// "ホスト漢字スペース").
#pragma once
#include <QtCore/QString>

class QLabel;
class QWidget;

namespace zq {

QString SpokenName(const QString& label);
// A label for `field` (its buddy), which takes the label's spoken name.
QLabel* NamedLabel(const QString& text, QWidget* field);
// Every push button, check box and radio button under `root` that has no
// accessible name yet gets the spoken name of its text.
void NameButtons(QWidget* root);

}  // namespace zq
