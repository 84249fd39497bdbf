// Fonts of the GUI: the system's "ＭＳ ゴシック" is shown with IPA Gothic
// (half-width characters one column, full-width two).
#pragma once
#include <QtGui/QFont>

namespace zq {

// Registers the substitutions; call once after the application object exists.
void InstallFontSubstitutions();
// "ＭＳ ゴシック" 9 point: the progress window and the fixed-pitch views.
QFont FixedDialogFont();

}  // namespace zq
