// The automation server: `zq -Automation` serves the objects "Vodiva.HxCmd"
// and "Vodiva.HxQuit" on the D-Bus session bus, so that other programs pass
// command lines as a user would type them and answer the program's questions
// through events. Built apart from the core (it needs QtDBus); zq_main hands
// RunAutomationServer to SetAutomationEntry when it is built in.
//
// Bus interface (strings are UTF-8 on the bus, CP932 inside):
//   name "Vodiva.HxCmd", object /HxCmd, interface "Vodiva.HxCmd"; methods in
//   this order:
//     Command(s line) -> i status
//     GetLastHxErrorCode() -> i
//     GetLastWinError() -> i             (an errno value)
//     SetOwnerWindow(x handle) -> i      (0 kept, 255 cleared)
//     GetLastMessage() -> s
//     MessageBoxValue(i answer) -> i 0
//     DialogBoxValue(i answer, s text) -> i 0
//     SelectWFile(s title, s folder, s filter, i index) -> s path
//                                        (an OS path; empty on Cancel or without a display)
//     SetCurrentDirectory(s path) -> i   (0 or an errno value; EBUSY while a
//                                        Command runs, so a run's files stay where it began)
//     GetCurrentDirectory() -> s
//     GetInstallDirectory() -> s
//     Advise(o path, s interface) -> u cookie
//     Unadvise(u cookie) -> i            (0, or 255 for no such callback of the caller)
//   signals: CommandStarted(), CommandFinished(i), ProgressChanged(i),
//   MessageBoxOpening(i kind, x owner, s text, s caption, i style),
//   MessageBoxClosed(i), DialogBoxOpening(i, x, s, s, i), DialogBoxClosed(i).
//   Object /HxQuit, interface "Vodiva.HxQuit": Quit() -> i 0. It is served by
//   a connection of its own on a thread of its own (bus name "Vodiva.HxQuit"),
//   and also under the name "Vodiva.HxCmd".
//
// Callback objects: Advise registers an object of the CALLER (its unique bus
// name, never a name from the arguments) that implements the seven events as
// methods with the signals' signatures. During a Command every registered
// callback gets each event as a synchronous method call; MessageBoxOpening and
// DialogBoxOpening are answered by a nonzero int32 in the reply, or by
// MessageBoxValue / DialogBoxValue called during the event. A callback is
// dropped when its client leaves the bus, and after a call to it timed out.
//
// Events go to every registered callback, whoever runs the Command, and any
// client may answer (MessageBoxValue): the session bus admits only the
// user's own programs. A question nobody answers is shown where a display is
// (Qt Widgets and DISPLAY or WAYLAND_DISPLAY), else takes its first button;
// Quit during an unanswered question takes Cancel (else No). A second
// Command while one runs, also one made from inside an event, returns 255
// without events. The run itself is on a thread of its own, so the methods
// stay answerable meanwhile; they read the error state as of the last event.
//
// Lifetime: a client is a unique bus name that called a method of /HxCmd. The
// server watches each client's name (NameOwnerChanged) and ends when no client
// is left, no Command runs, and the idle time has passed with no new client:
// 10 seconds, or $ZQ_AUTOMATION_IDLE seconds (0 to 3600). The idle time also
// runs from the start, so a server started by activation and never called ends.
#pragma once

namespace zq {

// Serves until the last client has gone; returns the process exit status
// (0, or 255 when the bus or the bus name cannot be had).
int RunAutomationServer(int argc, char** argv);

}  // namespace zq
