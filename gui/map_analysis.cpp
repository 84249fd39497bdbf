/*
 * Connects the map analysis menu items to the core's dump and trace writers. Each command does
 * nothing while a run is active, asks for the output file in a save dialog, stops on Cancel and
 * hands the chosen path to the core.
 */
#include "gui/map_analysis.h"

#include <string>

#include "app/conversion_page.h"
#include "app/executor.h"
#include "app/map_tools.h"
#include "map/map_dump.h"
#include "map/map_trace.h"
#include "gui/common/boxes.h"
#include "gui/common/qt_text.h"

namespace zq {
namespace {

// The chosen OS path as the core's file functions take it (they open OS
// paths as they are); empty on Cancel.
std::string AskOutput(QWidget* owner, Msg title, Msg filter, const char* defaultName,
                      const QString& suffix) {
  const QString chosen =
      ShowSaveFileDialog(owner, UiText(title), FromCp932(defaultName), UiText(filter), suffix);
  return chosen.toStdString();
}

}  // namespace

void DumpPageMap(QWidget* owner, const ConversionPage& page, int direction, bool binary) {
  if (RunActive()) return;
  // Indexed [direction][0 text, 1 binary]; a binary Windows → host dump gets
  // CaptionBinaryDumpWinToHost and the "bin" suffix.
  static constexpr Msg kTitles[2][2] = {
      {Msg::CaptionTextDumpHostToWin, Msg::CaptionBinaryDumpHostToWin},
      {Msg::CaptionTextDumpWinToHost, Msg::CaptionBinaryDumpWinToHost}};
  const std::string path =
      AskOutput(owner, kTitles[direction][binary ? 1 : 0],
                binary ? Msg::MapBinaryDumpFilter : Msg::MapTextFilter,
                binary ? kMapBinaryDumpName[direction] : kMapTextDumpName[direction],
                binary ? QStringLiteral("bin") : QStringLiteral("txt"));
  if (path.empty()) return;
  const std::string text = MapTextForDump(page.mapText);
  // Direction 0 selects HostToWin and any other value WinToHost.
  DumpMap(text.c_str(), direction == 0 ? HostToWin : WinToHost, binary, path);
}

void OutputMapTrace(QWidget* owner) {
  if (RunActive()) return;
  // Without trace data the warning is shown and no save dialog opens.
  if (!MapTraceHasData()) {
    ShowNoTraceData();
    return;
  }
  const std::string path = AskOutput(owner, Msg::CaptionTraceOutput, Msg::MapTextFilter,
                                     kMapTraceFileName, QStringLiteral("txt"));
  if (path.empty()) return;
  WriteMapTrace(path, CurrentTraceCharset());
}

}  // namespace zq
