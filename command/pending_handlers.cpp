// Stand-in definitions of the command handlers whose subsystems have not yet
// landed, so that the command table links. Each reports the command as not
// defined (code 9001) and fails.
//
// Each owner deletes its handler's definition here in the same commit that
// adds the real one in its subsystem.
#include "command/dispatch.h"
#include "command/errors.h"
#include "command/handlers.h"

namespace zq {
namespace {

int NotYetDefined() {
  SetHxError(kHxGeneral, 0);
  ReportError(Msg::UndefinedCommand, CurrentEntry != nullptr ? CurrentEntry->name : nullptr);
  return -1;
}

}  // namespace

int CmdGetData(const char*) { return NotYetDefined(); }
int CmdGetRand(const char*) { return NotYetDefined(); }
int CmdPutData(const char*) { return NotYetDefined(); }
int CmdPutRand(const char*) { return NotYetDefined(); }

}  // namespace zq
