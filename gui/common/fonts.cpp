/*
 * Maps the system's Gothic family name to fonts found on the desktop, and builds the 9-point
 * fixed-pitch dialog font from it.
 */
#include "gui/common/fonts.h"

#include <QtCore/QStringList>

namespace zq {

namespace {
const QString kGothic = QStringLiteral("ＭＳ ゴシック");
}

void InstallFontSubstitutions() {
  // Qt tries the listed families in this order whenever the Gothic name itself is not installed.
  QFont::insertSubstitutions(kGothic, QStringList{QStringLiteral("IPAGothic"), QStringLiteral("IPAゴシック"),
                                       QStringLiteral("Monospace")});
}

QFont FixedDialogFont() {
  QFont font(kGothic);
  font.setPointSize(9);
  font.setStyleHint(QFont::TypeWriter);
  return font;
}

}  // namespace zq
