// A compiled map as a value, and the compiler that makes it.
//
//   MapProgram p = CompileMap(text, start, HostToWin);
//   if (p.error != 0) ...   // message p.error (MapMsg), excerpt at p.errorPosition
//   RunMapRecord(p);  MapTextDump(p);  BeginMapTraceFile(title, p);
//
// CompileMap reads the text from `start` and touches no state outside the
// program it returns: the map editors may compile and preview maps while a
// conversion runs its own. The /MAP option callbacks go through
// CompileMapOption, which keeps the program of the direction's conversion
// (ConversionMap) and moves ParseCursor as the command parser expects.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "command/direction.h"
#include "map/map_bytecode.h"
#include "map/map_opcodes.h"

namespace zq {

// The conversion direction (command/direction.h) under the short names the
// map code and its tests use.
using MapDirection = Direction;
inline constexpr Direction HostToWin = Direction::HostToWin;
inline constexpr Direction WinToHost = Direction::WinToHost;

// ---- limits ----------------------------------------------------------------
inline constexpr size_t kMapProgramSize = 65536;
inline constexpr int kMapSymbolSlots = 257;
inline constexpr int kMapPredefinedNames = 28;  // 25 reserved words, 3 system variables
inline constexpr int kMapProcMax = 257;
inline constexpr int kMapNameMax = 2000;
inline constexpr int kMapCallMax = 2000;
inline constexpr size_t kMapNameBytes = 32;       // a name: 16 characters, double-byte ones count 1
inline constexpr int kMapNameChars = 16;
inline constexpr int kMapNumberDigits = 18;       // integer and decimal tokens
inline constexpr int kMapStringChars = 256;       // a quoted string: 256 characters, 512 bytes
inline constexpr size_t kMapStringBytes = 512;
inline constexpr int kMapCaseValuesMax = 32;
inline constexpr int kMapLoopCountMax = 32767;
inline constexpr int kMapErrorCodeFull = -2;

// ---- messages ------------------------------------------------------------------
// The compiler's messages by name (map/map_messages.def); the value is the
// message number that ReportMapError and MapErrorText take.
enum class MapMsg : int {
#define ZQ_MAP_MSG(name, text) name,
#include "map/map_messages.def"
#undef ZQ_MAP_MSG
};
inline constexpr int kMapMessageCount = 78;

// ---- the program ---------------------------------------------------------------
// A spelling of the MapNameList: as written, zero-padded.
using MapName = std::array<char, kMapNameBytes>;

struct MapProgram {
  // The instructions and the closing 0xFF, which stands at code[size].
  std::vector<uint8_t> code = std::vector<uint8_t>(1, kOpEnd);
  uint32_t size = 0;
  MapDirection direction = HostToWin;
  std::vector<MapName> names;          // MapNameList: name number n is names[n - 1]
  std::vector<uint32_t> procAddress = std::vector<uint32_t>(1, 0);  // by procedure number, [0] unused
  int symbolCount = 0;                 // slots of the name table in use
  // 0, kMapErrorCodeFull, or the MapMsg number (1-77) of the first error.
  int error = 0;
  // Where the compiler stopped: on success the '/', ';' or NUL that ended the
  // map, else where the excerpt of the message starts. A failed program
  // holds the whole instructions compiled before the error.
  size_t errorPosition = 0;

  const uint8_t* Code() const { return code.data(); }
  int ProcCount() const { return static_cast<int>(procAddress.size()) - 1; }
  int NameCount() const { return static_cast<int>(names.size()); }
  // The spelling of name number n (1-based), empty when out of range.
  std::string_view NameSpelling(int number) const;
};

// Compiles the map text at text[start] (CP932, NUL-terminated) for a direction.
MapProgram CompileMap(const char* text, size_t start, MapDirection direction);

// The program of the direction's data conversion: what its /MAP option compiled.
MapProgram& ConversionMap(MapDirection direction);

// Compiles at ParseCursor of `buffer` into ConversionMap(direction) and
// leaves ParseCursor where the compiler stopped; on failure reports (code
// 9006 and "ＭＡＰバッファがいっぱいです．" for a full code area, else error
// code 9001 and the map message with the excerpt at ParseCursor, logged in
// "HX.ERR") and returns -1. The /MAP option callbacks call this.
int CompileMapOption(const char* buffer, MapDirection direction);

// ---- names ---------------------------------------------------------------------
// The reserved words in their order (their symbol value is index + 1).
inline constexpr const char* kMapReservedWords[25] = {
    "DIDOZ", "PROC",   "ENDPROC", "LOOP",     "ENDLOOP",   "SELECT",  "CASE",
    "ELSECASE", "ENDSELECT", "CALL", "RETURN", "BREAK", "QUIT",      "INT",
    "DEC",   "STR",    "MIN",     "MAX",      "SPACE",     "LOWVALUE", "HIGHVALUE",
    "RECSKIP", "RECDONE", "CONTINUE", "EOF"};
enum MapReservedWord : int {
  kRwDidoz = 1, kRwProc, kRwEndProc, kRwLoop, kRwEndLoop, kRwSelect, kRwCase, kRwElseCase,
  kRwEndSelect, kRwCall, kRwReturn, kRwBreak, kRwQuit, kRwInt, kRwDec, kRwStr, kRwMin, kRwMax,
  kRwSpace, kRwLowValue, kRwHighValue, kRwRecSkip, kRwRecDone, kRwContinue, kRwEof
};
inline constexpr const char* kMapSystemVariables[3] = {"SysRecNum", "SysReturn", "SysBreak"};

// ---- item keywords, classes, date masks ---------------------------------------
enum MapParamKind : uint8_t {
  kParamNone = 0,
  kParamWidth,     // W
  kParamPicture,   // P
  kParamBinary,    // B
  kParamYear,      // Y
  kParamDelim,     // D
  kParamMask,      // M
};

struct MapItemKeyword {
  const char* keyword;  // nullptr ends a table
  uint8_t opcode;
  uint8_t itemClass;    // MapItemClass
  const char* meaning;
};
// The keyword table of a direction, in matching order, ended by a nullptr row.
const MapItemKeyword* MapItemTable(MapDirection direction);
// The first row of the direction's table with this opcode (nullptr: none).
const MapItemKeyword* MapItemByOpcode(MapDirection direction, uint8_t opcode);
// Parameter kinds of a class in a direction (up to 2, kParamNone after the last).
const MapParamKind* MapClassKinds(int itemClass, MapDirection direction);

inline constexpr const char* kMapDelimiters[3] = {"SLASH", "HYPHEN", "PERIOD"};

// ---- pieces for the map editors ---------------------------------------------------
// Each is pure and reads no more than its text; each accepts and refuses
// exactly what CompileMap does in the same place.

// One field item at text[start] for a direction, as CompileMap reads it
// (after an optional TAB).
struct MapItemText {
  int error = 0;                          // 0, or the MapMsg number
  size_t errorPosition = 0;
  const MapItemKeyword* row = nullptr;    // its keyword row (nullptr: no keyword matched)
  int count = 0;                          // parameter slots written (0-2)
  std::string_view param[2];              // their raw texts, as typed
  size_t end = 0;                         // just after the item
};
MapItemText ReadMapItemAt(const char* text, size_t start, MapDirection direction);

// The parameter checks: 0 when `text` is wholly one such parameter, else the
// MapMsg number CompileMap gives for it. The picture and the binary picture
// are required (as by Zone and BinDisp); an empty width (the item's default)
// and an empty year rule (the side keeps its rule) are accepted.
int CheckMapPicture(std::string_view text);
int CheckMapBinaryPicture(std::string_view text);
int CheckMapWidth(std::string_view text);
int CheckMapYearRule(std::string_view text);
// The picture data CompileMap makes of a picture (binary picture) text:
// false when the text is not wholly one, or is empty.
bool ReadMapPicture(std::string_view text, MapPictureData* picture);
bool ReadMapBinaryPicture(std::string_view text, MapPictureData* picture);

}  // namespace zq
