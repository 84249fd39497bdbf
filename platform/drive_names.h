// Drive names: the one resolver of names written with a drive "X:" and of
// names that live in the install directory. Names are CP932 in Windows form
// (platform/paths.h); the result is still a Windows-form name, which
// ToOsPath turns into the OS path at the last step.
//
// The VirtualDriveTable is the state behind it: the VirDrive command
// (drives/) binds its entries, start-up fills '@'.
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

// Longest folder path a drive takes (bytes, before the final '\' is added).
inline constexpr size_t kDrivePathMax = 255;

// The install directory: CP932 of the OS path (stand-ins for what CP932
// cannot hold), ending in '/'; set at start-up from FindInstallDirectory.
extern std::string InstallDirectory;

// Index of a drive character (ASCII case ignored), -1 when it is none of them.
int DriveIndex(char letter);

// A name taken apart at its drive.
struct DriveName {
  enum Kind {
    kNoDrive,  // no "X:" (the second character is not ':')
    kBadDrive, // "X:" with a character that is no drive
    kBound,    // a drive bound to a folder
    kUnbound,  // a drive without a folder
  };
  Kind kind = kNoDrive;
  std::string_view folder;  // kBound: the drive's folder (ending in '\')
  std::string_view rest;    // after the "X:"; the whole name for kNoDrive
};
DriveName SplitDriveName(std::string_view name);

// A name "X:rest": the folder of a bound drive X followed by the rest;
// otherwise (unbound drive, bad drive or no drive at all) the name as written.
std::string ResolveDriveName(std::string_view name);

// A name of the install directory: InstallDirectory followed by the name.
std::string InstallPath(std::string_view name);

// Start-up: '@' := the current folder (CP932, '\' appended when missing),
// 'A'-'Z' emptied, '?' left as it is. False (nothing changed) when the folder
// is empty or longer than kDrivePathMax.
bool InitVirtualDrives(std::string_view currentFolder);

// The stored form of a drive's folder: '\' appended unless it already ends in
// one (a 0x5C second byte of a double-byte character is no '\').
std::string DriveFolder(std::string_view folder);

}  // namespace zq
