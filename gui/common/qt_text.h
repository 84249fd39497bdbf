// Text at the edge between the core (CP932 bytes) and Qt (QString).
#pragma once
#include <QtCore/QString>

#include <string>
#include <string_view>

#include "command/messages.h"

namespace zq {

// CP932 bytes as a QString.
QString FromCp932(std::string_view cp932);
// A QString as CP932 bytes; characters without a CP932 form become '?'
// (for texts that only name things, never for names the core acts on).
std::string ToCp932(const QString& text);
// A QString as CP932 bytes without stand-ins: false when a character has no
// CP932 form (what a user types or picks must never become '?').
bool ToCp932Strict(const QString& text, std::string* cp932);
// A path as the OS spells it (what ToOsPath gives), shown or handed to Qt's
// file classes; bytes that are not UTF-8 survive the way QFile reads them.
QString FromOsPath(std::string_view osPath);
// The way back: a path Qt gave (a file dialog's choice) as the OS spells it.
std::string OsPathOf(const QString& path);
// A row of the message table as shown on screen.
QString UiText(Msg id);

}  // namespace zq
