// The virtual drive table: each drive character '@', 'A'-'Z', '?' may be
// bound to a folder, so that host file names written with a drive reach it.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace zq {

inline constexpr int kDriveCount = 28;

// Folder paths by drive index (CP932, ending in '\' when bound; empty when
// not bound). Index 0 is '@' (the current folder at start-up), 1-26 'A'-'Z',
// 27 '?'.
extern std::string VirtualDriveTable[kDriveCount];

// Index of a drive character (ASCII case ignored), -1 when it is none of them.
int DriveIndex(char letter);

// Longest folder path a drive takes (bytes, before the final '\' is added).
inline constexpr size_t kDrivePathMax = 255;

// A name "X:rest": the folder of a bound drive X followed by the rest;
// otherwise (unbound drive, or no drive at all) the name as written.
std::string ResolveDriveName(std::string_view name);

// Start-up: '@' := the current folder (CP932, '\' appended when missing),
// 'A'-'Z' emptied, '?' left as it is. False (nothing changed) when the folder
// is empty or longer than kDrivePathMax.
bool InitVirtualDrives(std::string_view currentFolder);

}  // namespace zq
