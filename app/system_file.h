// The system file "zq.sys" of the install directory: a version line, the host
// type ("h1", "h2" or "h3") and the default code table file of each type.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

#include "command/messages.h"

namespace zq {

inline constexpr char kSystemFileName[] = "zq.sys";

struct SystemFile {
  std::string version;             // line 1 (CP932), present but not interpreted
  int hostType = 0;                // 0 mainframe/office computer, 1 Unix, 2 Windows
  std::string codeTableLines[3];   // lines 3-5 as read (CP932); fewer may exist
  int codeTableLineCount = 0;
};

// Reads the system file at `pathCp932` (the CP932 bytes of an OS path).
// 0, or -1 after a warning box with the message of the failure (caption
// RunTitle). Lines end in LF; a CR before the LF is dropped as a text-mode
// read does, so a file written on Windows reads the same.
int ReadSystemFile(const std::string& pathCp932, SystemFile* out);

// The same without any box: 0, or -1 with the message of the failure in
// *failure (its "%s" is the path). For the main window, which decides itself
// what to show.
int ReadSystemFileQuiet(const std::string& pathCp932, SystemFile* out, Msg* failure);

// The code table file start-up loads for the file's host type (CP932). The
// host selection writes its choice as "?:" and the name; that drive is never
// bound at start-up, so the name is taken from the install directory.
std::string DefaultCodeTableFile(const SystemFile& file);

// Makes `nameCp932` (upper-cased) the default of `hostType` (0-2) and that
// type the host type, in the form the host selection writes ("?:NAME").
void SetDefaultCodeTable(SystemFile* file, int hostType, std::string_view nameCp932);

// Writes the whole file anew (line 1 as read, "h" and the type digit, the
// three code table lines), lines ended by CR LF. 0, or the errno value.
int WriteSystemFile(const std::string& pathCp932, const SystemFile& file);

// A message whose "%s" takes `argument` (CP932 in, CP932 out).
std::string FormatMsg(Msg id, std::string_view argument);

// One argument of FormatMsgArgs: a CP932 text or a number.
struct MsgArg {
  std::string text;
  MsgArg(std::string_view s) : text(s) {}
  MsgArg(const char* s) : text(s) {}
  MsgArg(const std::string& s) : text(s) {}
  MsgArg(int n) : text(std::to_string(n)) {}
  MsgArg(long n) : text(std::to_string(n)) {}
  MsgArg(long long n) : text(std::to_string(n)) {}
  MsgArg(unsigned long n) : text(std::to_string(n)) {}
  MsgArg(unsigned long long n) : text(std::to_string(n)) {}
};

// A message whose markers "%s", "%d", "%u" (also with 'l' or "ll") take the
// arguments in order; "%%" is one '%'. A marker without an argument is
// left out, an argument without a marker is ignored. The second byte of a
// double-byte character is never read as a marker.
std::string FormatMsgArgs(Msg id, std::initializer_list<MsgArg> arguments);

}  // namespace zq
