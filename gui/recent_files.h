// The recent-file list of the main window: four OS paths (UTF-8), newest
// first, one a line in $XDG_CONFIG_HOME/halvex/recent (~/.config/halvex/recent),
// replaced by writing a new file and renaming it.
#pragma once
#include <QtCore/QStringList>

namespace zq {

inline constexpr int kRecentFilesMax = 4;

// The list as stored (missing or unreadable file: empty).
QStringList LoadRecentFiles();
// `path` first (once), at most four; the list is stored. Returns the new list.
QStringList AddRecentFile(const QString& path);
// Without `path`; the list is stored. Returns the new list.
QStringList RemoveRecentFile(const QString& path);

}  // namespace zq
