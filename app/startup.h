// Start-up of the zq program: the '@' drive, the install directory, the
// system file and the default code tables; then one of its ways of working,
// chosen from the program arguments: a batch command list, a script
// document, the automation server or the main window.
#pragma once
#include <string>

namespace zq {

// The process-wide preparation every way of working needs. 0, or the exit
// status 255 after the failure was shown.
int InitializeProcess();

// True for "-Automation", "/Automation", "-Embedding", "/Embedding" (any case).
bool IsAutomationSwitch(const char* arg);

// Entries of the parts built apart from the core. The automation server sets
// its entry before main runs the program (it serves clients and returns the
// exit status); the main window sets its own, which gets the document to
// open (CP932 path, empty for none). Without them those ways end with a
// message and status 255.
// Either entry returns the exit status, or a negative value when its program
// cannot be started (the message for that is then shown here: for a
// document, the names it still lacks).
using AutomationEntry = int (*)(int argc, char** argv);
using InteractiveEntry = int (*)(int argc, char** argv, const std::string& documentPath);
void SetAutomationEntry(AutomationEntry entry);
void SetInteractiveEntry(InteractiveEntry entry);

// "--help" or "-h", and "--version", as the first program argument: writes
// the usage (the map tool and automation switches included), or the product
// name and `version`, to `outFd` in UTF-8 and returns the exit status 0,
// before any start-up (no system file is read, no "ZQ.ERR" written). Returns
// -1 when the arguments ask for neither.
int ShowProgramInfo(int argc, char** argv, const char* version, int outFd);

// The whole program: start-up, then the way of working the arguments ask
// for. Program arguments are in the locale's code and are converted to CP932
// here. Returns the process exit status.
int RunProgram(int argc, char** argv);

}  // namespace zq
