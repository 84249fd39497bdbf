// The virtual drive table and the VirDrive command that binds a drive
// character to a folder.
#include "drives/virtual_drives.h"

#include "command/errors.h"
#include "command/handlers.h"
#include "command/run_state.h"
#include "platform/paths.h"

namespace zq {

std::string VirtualDriveTable[kDriveCount];

namespace {

// The stored form of a folder: it always ends in '\'. The last byte is only
// taken for a '\' when it is not the second byte of a double-byte character
// (such as 0x83 0x5C), which would otherwise leave the folder unterminated.
std::string WithSeparator(std::string_view folder) {
  std::string out(folder);
  if (out.empty() || LastSeparator(out) != out.size() - 1) out += '\\';
  return out;
}

int Fail(Msg message, const char* fragment) {
  SetHxError(kHxGeneral, 0);
  ReportError(message, fragment);
  return -1;
}

bool EndsCommand(char c) { return c == '\0' || c == ';'; }

}  // namespace

int DriveIndex(char letter) {
  if (letter == '@') return 0;
  if (letter == '?') return 27;
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter >= 'A' && letter <= 'Z') return letter - 'A' + 1;
  return -1;
}

std::string ResolveDriveName(std::string_view name) {
  if (name.size() >= 2 && name[1] == ':') {
    int index = DriveIndex(name[0]);
    if (index >= 0 && !VirtualDriveTable[index].empty()) {
      std::string path = VirtualDriveTable[index];
      path.append(name.substr(2));
      return path;
    }
  }
  return std::string(name);
}

bool InitVirtualDrives(std::string_view currentFolder) {
  if (currentFolder.empty() || currentFolder.size() > kDrivePathMax) return false;
  VirtualDriveTable[0] = WithSeparator(currentFolder);
  for (int i = 1; i <= 26; ++i) VirtualDriveTable[i].clear();
  return true;
}

// VirDrive, TAB, drive character, ':' [, TAB, folder]. The drive alone, or
// with an empty folder field, leaves the binding as it is: this command never
// clears one.
int CmdVirDrive(const char* buffer) {
  size_t& at = ParseCursor;
  if (EndsCommand(buffer[at])) return 0;
  const size_t operand = at;
  int index = DriveIndex(buffer[at]);
  if (index < 0 || buffer[at + 1] != ':') return Fail(Msg::BadDriveName, buffer + operand);
  at += 2;
  if (EndsCommand(buffer[at])) return 0;
  if (buffer[at] != '\t') return Fail(Msg::DriveNameOnly, buffer + operand);
  ++at;
  if (EndsCommand(buffer[at])) return 0;
  const size_t start = at;
  while (buffer[at] != '\0' && buffer[at] != '\t' && buffer[at] != ';') ++at;
  // A folder that does not fit leaves the old binding whole; a half-copied
  // path would send later conversions to a folder nobody named.
  if (at - start > kDrivePathMax) return Fail(Msg::PathTooLong, buffer + start);
  VirtualDriveTable[index] = WithSeparator(std::string_view(buffer + start, at - start));
  return 0;
}

}  // namespace zq
