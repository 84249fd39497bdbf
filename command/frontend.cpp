/*
 * Routes every message box, dialog box and percent report of the core to one process-wide
 * Frontend, which is a SilentFrontend until SetFrontend installs another.
 */
#include "command/frontend.h"

namespace zq {
namespace {
SilentFrontend gSilent;
Frontend* gFrontend = &gSilent;
}  // namespace

int SilentFrontend::MessageBox(int, std::string_view, std::string_view, unsigned style) {
  // The low four bits choose the buttons, so 0x24 (kMbYesNo with the question icon) answers
  // kIdYes, while kMbOkCancel answers kIdOk.
  switch (style & 0xF) {
    case kMbYesNo:
    case kMbYesNoCancel:
      return kIdYes;
    default:
      return kIdOk;
  }
}

int SilentFrontend::DialogBox(int, std::string_view, std::string_view, unsigned, int) {
  return kIdOk;
}

Frontend& CurrentFrontend() { return *gFrontend; }
// Null puts the silent front end back, so gFrontend is never null.
void SetFrontend(Frontend* frontend) { gFrontend = frontend ? frontend : &gSilent; }

int AppMessageBox(int kind, std::string_view text, std::string_view caption, unsigned style) {
  return gFrontend->MessageBox(kind, text, caption, style);
}

int AppDialogBox(int kind, std::string_view text, std::string_view caption, unsigned style,
                 int dialogTemplate) {
  return gFrontend->DialogBox(kind, text, caption, style, dialogTemplate);
}

void ReportPercent(int percent) { gFrontend->Percent(percent); }

}  // namespace zq
