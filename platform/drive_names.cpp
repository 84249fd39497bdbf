/*
 * Maps drive characters to slots of VirtualDriveTable and rewrites "X:rest" names through the
 * folder bound to that slot. InitVirtualDrives has to run first so that slot 0 ('@') holds a
 * folder; until the VirDrive command binds a letter, ResolveDriveName gives back names on that
 * drive exactly as written.
 */
#include "platform/drive_names.h"

#include "platform/paths.h"

namespace zq {

std::string VirtualDriveTable[kDriveCount];
std::string InstallDirectory;

int DriveIndex(char letter) {
  if (letter == '@') return 0;
  if (letter == '?') return 27;
  // Only ASCII letters are folded, so 'c' and 'C' both give slot 3; any other byte, including a
  // CP932 lead byte, gives -1.
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter >= 'A' && letter <= 'Z') return letter - 'A' + 1;
  return -1;
}

DriveName SplitDriveName(std::string_view name) {
  DriveName d;
  // A single character, or a name whose second byte is not ':', is kNoDrive with the whole name as
  // rest.
  if (name.size() < 2 || name[1] != ':') {
    d.rest = name;
    return d;
  }
  d.rest = name.substr(2);
  int index = DriveIndex(name[0]);
  if (index < 0) {
    d.kind = DriveName::kBadDrive;
  } else if (VirtualDriveTable[index].empty()) {
    d.kind = DriveName::kUnbound;
  } else {
    d.kind = DriveName::kBound;
    d.folder = VirtualDriveTable[index];
  }
  return d;
}

std::string ResolveDriveName(std::string_view name) {
  DriveName d = SplitDriveName(name);
  // Both kUnbound and kBadDrive fall back to the name as written, so "Q:x.dat" stays "Q:x.dat"
  // when Q has no folder.
  if (d.kind != DriveName::kBound) return std::string(name);
  std::string path(d.folder);
  path.append(d.rest);
  return path;
}

std::string InstallPath(std::string_view name) {
  std::string path = InstallDirectory;
  path.append(name);
  return path;
}

std::string DriveFolder(std::string_view folder) {
  std::string out(folder);
  // An empty folder becomes "\\"; a folder whose last separator is not its final byte gets one
  // appended.
  if (out.empty() || LastSeparator(out) != out.size() - 1) out += '\\';
  return out;
}

bool InitVirtualDrives(std::string_view currentFolder) {
  if (currentFolder.empty() || currentFolder.size() > kDrivePathMax) return false;
  VirtualDriveTable[0] = DriveFolder(currentFolder);
  for (int i = 1; i <= 26; ++i) VirtualDriveTable[i].clear();
  return true;
}

}  // namespace zq
