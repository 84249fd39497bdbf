// The VirDrive command: binds a drive character to a folder in the
// VirtualDriveTable (platform/drive_names.h), the table every drive name is
// resolved through.
#include "command/errors.h"
#include "command/handlers.h"
#include "command/run_state.h"
#include "platform/drive_names.h"

namespace zq {
namespace {

bool EndsCommand(char c) { return c == '\0' || c == ';'; }

}  // namespace

// VirDrive, TAB, drive character, ':' [, TAB, folder]. The drive alone, or
// with an empty folder field, leaves the binding as it is: this command never
// clears one.
int CmdVirDrive(const char* buffer) {
  size_t& at = ParseCursor;
  if (EndsCommand(buffer[at])) return 0;
  const size_t operand = at;
  int index = DriveIndex(buffer[at]);
  if (index < 0 || buffer[at + 1] != ':') return ReportFailure(kHxGeneral, 0, Msg::BadDriveName, buffer + operand);
  at += 2;
  if (EndsCommand(buffer[at])) return 0;
  if (buffer[at] != '\t') return ReportFailure(kHxGeneral, 0, Msg::DriveNameOnly, buffer + operand);
  ++at;
  if (EndsCommand(buffer[at])) return 0;
  const size_t start = at;
  while (buffer[at] != '\0' && buffer[at] != '\t' && buffer[at] != ';') ++at;
  // A folder that does not fit leaves the old binding whole; a half-copied
  // path would send later conversions to a folder nobody named.
  if (at - start > kDrivePathMax) return ReportFailure(kHxGeneral, 0, Msg::PathTooLong, buffer + start);
  VirtualDriveTable[index] = DriveFolder(std::string_view(buffer + start, at - start));
  return 0;
}

}  // namespace zq
