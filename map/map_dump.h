// Dumps of the compiled map: the bytes as they are ("Zqgmap.bin",
// "Zqpmap.bin") and one text line per instruction ("Zqgmap.txt", "Zqpmap.txt").
//
// The menu commands (ﾂｰﾙ → ﾏｯﾌﾟ解析) call DumpMap with the map text of the
// direction's data conversion and the file the save dialog chose:
//   32787 binary, host to Windows    DumpMap(text, HostToWin, true,  path)   default "Zqgmap.bin"
//   32789 binary, Windows to host    DumpMap(text, WinToHost, true,  path)   default "Zqpmap.bin"
//   32788 text,   host to Windows    DumpMap(text, HostToWin, false, path)   default "Zqgmap.txt"
//   32790 text,   Windows to host    DumpMap(text, WinToHost, false, path)   default "Zqpmap.txt"
#pragma once
#include <cstdint>
#include <string>

#include "map/map_program.h"

namespace zq {

// Default file names of the four dumps, by direction.
inline constexpr const char* kMapBinaryDumpName[2] = {"Zqgmap.bin", "Zqpmap.bin"};
inline constexpr const char* kMapTextDumpName[2] = {"Zqgmap.txt", "Zqpmap.txt"};

// Where the spellings of name numbers come from: a program's MapNameList, or
// the trace's copy of it.
struct MapNames {
  const MapName* names;
  int count;
};
MapNames NamesOf(const MapProgram& program);

// Appends the text of one instruction (no indentation, no line end): a
// statement in braces, or an item keyword padded to 12 with its parameters.
void FormatMapInstruction(const uint8_t* instruction, uint32_t length, MapDirection direction,
                          const MapNames& names, std::string& out);

// The end of a compiled program as the dumps walk it: the index of the
// closing 0xFF (the program's bytes are 0 to this index, inclusive).
uint32_t MapProgramEnd(const MapProgram& program);

// The text dump of a program, CP932 with CR LF line ends.
std::string MapTextDump(const MapProgram& program);
// The binary dump: the program's bytes up to and including the closing 0xFF.
std::string MapBinaryDump(const MapProgram& program);

// Compiles `mapText` (CP932; the result is not checked, so a map with an
// error dumps the whole instructions compiled before it) and writes the dump
// to `osPath`.
// File errors are shown in warning boxes. 0, or -1 after a failure was shown.
int DumpMap(const char* mapText, MapDirection direction, bool binary, const std::string& osPath);

// Writes `bytes` to `osPath` (created or truncated), showing the file error
// boxes of the dump and trace commands on failure. 0 or -1.
int WriteMapToolFile(const std::string& osPath, const std::string& bytes);

}  // namespace zq
