// Showing a box to a person when the automation server has a display
// (DISPLAY or WAYLAND_DISPLAY names one); the boxes themselves are those of
// gui/common. Without a display nothing is shown and the callers take the
// first button.
#pragma once
#include <QtCore/QCoreApplication>
#include <QtCore/QString>

#include <cstdint>
#include <memory>
#include <string_view>

namespace zq {

// The application object of the server: a widget application when a display
// is there, else a core application.
std::unique_ptr<QCoreApplication> MakeAutomationApplication(int& argc, char** argv);

// True when boxes can be shown (after MakeAutomationApplication).
bool DisplayAvailable();

// Shows a message box (or the conversion query dialog) on the main thread and
// waits for it; callable from any other thread. Returns the button pressed,
// 0 when nothing could be shown. `owner` is a native window id or 0.
int ShowBoxOnDisplay(bool dialog, int64_t owner, std::string_view textCp932,
                     std::string_view captionCp932, unsigned style, int dialogTemplate);

// The open-file dialog of SelectWFile (on the main thread); the chosen OS
// path, empty on Cancel or without a display. `filter` is the system's form:
// description and pattern pairs separated by '|'.
QString ShowClientFileDialog(int64_t owner, const QString& title, const QString& folder,
                             const QString& filter, int filterIndex);

}  // namespace zq
