/*
 * Converts text between the core's CP932 bytes and QString by way of UTF-8, and OS path bytes
 * through QFile's file name encoding.
 */
#include "gui/common/qt_text.h"

#include <QtCore/QByteArray>
#include <QtCore/QFile>

#include "platform/encoding.h"

namespace zq {

QString FromCp932(std::string_view cp932) { return QString::fromStdString(Cp932ToUtf8(cp932)); }

QString FromOsPath(std::string_view osPath) {
  return QFile::decodeName(QByteArray(osPath.data(), static_cast<qsizetype>(osPath.size())));
}

std::string OsPathOf(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString UiText(Msg id) { return FromCp932(MsgText(id)); }

std::string ToCp932(const QString& text) { return Utf8ToCp932(text.toStdString()); }

// The text goes to UTF-8 first; the strict conversion then decides whether every character has a
// CP932 form.
bool ToCp932Strict(const QString& text, std::string* cp932) {
  return Utf8ToCp932Strict(text.toStdString(), cp932);
}

}  // namespace zq
