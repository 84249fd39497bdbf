// The virtual drive table: each drive character '@', 'A'-'Z', '?' may be
// bound to a folder, so that host file names written with a drive reach it.
#pragma once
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

}  // namespace zq
