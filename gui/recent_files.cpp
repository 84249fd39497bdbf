/*
 * Keeps the recent-file list in a plain text file, one UTF-8 path per line. LoadRecentFiles reads
 * it. AddRecentFile and RemoveRecentFile each reload the file, edit that copy and write the whole
 * list back through Store, so every change starts from what is on disk.
 */
#include "gui/recent_files.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSaveFile>
#include <QtCore/QStandardPaths>

namespace zq {
namespace {

QString ListPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/halvex/recent");
}

void Store(const QStringList& list) {
  const QString path = ListPath();
  // The parent folder, which is the path up to its last '/', is created first so the save file can
  // be opened; if the open still fails, the write is dropped without notice.
  QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return;
  for (const QString& entry : list) file.write(entry.toUtf8() + '\n');
  file.commit();
}

}  // namespace

QStringList LoadRecentFiles() {
  QFile file(ListPath());
  QStringList list;
  if (!file.open(QIODevice::ReadOnly)) return list;
  for (const QByteArray& line : file.readAll().split('\n')) {
    if (line.isEmpty()) continue;
    list << QString::fromUtf8(line);
    // Stops at kRecentFilesMax even if the file holds more lines; a file with six paths yields its
    // first four.
    if (list.size() == kRecentFilesMax) break;
  }
  return list;
}

QStringList AddRecentFile(const QString& path) {
  QStringList list = LoadRecentFiles();
  list.removeAll(path);
  list.prepend(path);
  while (list.size() > kRecentFilesMax) list.removeLast();
  Store(list);
  return list;
}

QStringList RemoveRecentFile(const QString& path) {
  QStringList list = LoadRecentFiles();
  list.removeAll(path);
  Store(list);
  return list;
}

}  // namespace zq
