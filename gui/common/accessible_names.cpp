/*
 * Derives accessible names from visible label and button texts and attaches them to fields and
 * unnamed buttons.
 */
#include "gui/common/accessible_names.h"

#include <QtCore/QRegularExpression>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>

namespace zq {

QString SpokenName(const QString& label) {
  // Only the first line counts; the "(&X)" form is removed before any lone '&', so "次表(&N)" reads
  // "次表".
  QString name = label.section(QLatin1Char('\n'), 0, 0);
  static const QRegularExpression mnemonic(QStringLiteral("\\(&.\\)"));
  name.remove(mnemonic);
  name.remove(QLatin1Char('&'));
  name.remove(QStringLiteral("..."));
  name.remove(QStringLiteral("："));
  return name.trimmed();
}

QLabel* NamedLabel(const QString& text, QWidget* field) {
  auto* label = new QLabel(text);
  label->setBuddy(field);
  field->setAccessibleName(SpokenName(text));
  return label;
}

void NameButtons(QWidget* root) {
  // Buttons that already have an accessible name keep it.
  for (QAbstractButton* button : root->findChildren<QAbstractButton*>())
    if (button->accessibleName().isEmpty() && !button->text().isEmpty())
      button->setAccessibleName(SpokenName(button->text()));
}

}  // namespace zq
