// File names: Windows-form names of the command language to POSIX paths.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace zq {

// A resolved Windows-form name (CP932, '\' separators, no drive left) as the
// path the OS takes: '\' -> '/', CP932 -> UTF-8. When the exact path does not
// exist, each component is matched without regard to ASCII case; the first
// component that matches nothing keeps its given spelling (new files are
// created as written).
std::string ToOsPath(std::string_view name);

// Files matching the last component's '*' and '?' (ASCII case ignored) in the
// folder of `pattern` (Windows form, CP932): sorted by bytes, directories,
// "." and ".." skipped. The names come back in the pattern's form (folder
// part as given, CP932 file names).
std::vector<std::string> ListWildcard(std::string_view pattern);

bool HasWildcard(std::string_view name);

// The install directory: $ZQ_HOME, else the folder of /proc/self/exe, always
// ending in '/'.
std::string FindInstallDirectory();

// The current directory as an OS path, without a trailing separator.
std::string CurrentDirectory();

}  // namespace zq
