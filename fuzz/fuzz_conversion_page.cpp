// A conversion page's command as a document holds it: read into page values
// for a host type, built again in both forms; a command the page builds
// reads back into the same values, so save -> open -> save gives the same
// bytes, and a page with the values of any document builds or says why.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/conversion_page.h"

using namespace zq;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the host type; the rest is the command.
  const char hostType = static_cast<char>('1' + data[0] % 3);
  const std::string command(reinterpret_cast<const char*>(data + 1), size - 1);
  ConversionPage page;
  page.mapText = "Ank";
  if (!ParsePageCommand(command, hostType, &page)) {
    if (page.mapText != "Ank" || !page.hostFile.empty()) std::abort();  // unchanged
    return 0;
  }
  if (page.hostType != hostType) std::abort();
  std::string saved, run;
  PageFault fault;
  const bool built = BuildPageCommand(page, PageForm::Save, &saved, &fault);
  if (!built && (fault.message == Msg::Count || fault.caption == Msg::Count)) std::abort();
  if (BuildRunLine(page, &run, &fault) && run.rfind("/NoWindowClose/\t", 0) != 0) std::abort();
  if (!built) return 0;
  ConversionPage again;
  if (!ParsePageCommand(saved, hostType, &again)) std::abort();
  std::string savedAgain;
  if (!BuildPageCommand(again, PageForm::Save, &savedAgain, nullptr)) std::abort();
  if (savedAgain != saved) std::abort();
  return 0;
}
