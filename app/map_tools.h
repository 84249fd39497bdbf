// Map dumps and traces from the command line, until the main window's menu
// offers them. The switches begin with "--", which can never start a command
// list (in program words "--" opens a comment that ends the list), so they
// cannot be mistaken for one:
//
//   zq --map-dump=get|put[,binary] MAPFILE [OUTPUT]
//       Compiles the map text in MAPFILE (CP932; line ends, spaces and ";;"
//       comments fold as in a document's appended map) for the direction
//       GetData/GetRand (get) or PutData/PutRand (put) and writes its text
//       dump, or with ",binary" its byte-code, to OUTPUT (default
//       "Zqgmap.txt", "Zqpmap.txt", "Zqgmap.bin" or "Zqpmap.bin" in the
//       current folder). A map with an error is reported with its message
//       and excerpt and ends the run with 255; its dump, of the instructions
//       compiled before the error, is written all the same.
//   zq --map-trace[=OUTPUT] WORD...
//       Runs the command list WORD... with the map trace switched on and
//       writes the trace as text to OUTPUT (default "Zqtrace.txt").
#pragma once
#include <string>
#include <vector>

namespace zq {

// The map text the menu's dumps compile for a conversion page's map source
// (CP932, as the page holds it): folded as for the run form; a page without
// a map (nothing but comments and blanks) dumps the default map "Ank".
std::string MapTextForDump(const std::string& pageMapText);

// True when `arg` is one of the switches above.
bool IsMapToolSwitch(const char* arg);

// Runs the switch in words[1] (CP932 words, words[0] the program). Returns
// the process exit status: 0, the run's status for a trace, or 255 when the
// map does not compile, a file cannot be read or written, or the switch is
// malformed (each shown with its message).
int RunMapTool(const std::vector<const char*>& words);

}  // namespace zq
