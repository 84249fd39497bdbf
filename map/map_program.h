// The compiled map (one per process) and the compiler that makes it.
//
//   ResetMapCompiler();                       // empty program, predefined names
//   int r = CompileMap(buffer, HostToWin);    // at ParseCursor of buffer
//   CloseMapProgram();                        // the closing 0xFF
//
// r: 0 success (ParseCursor on the '/', ';' or NUL that ended the map), -2 the
// code area is full, 1-77 a message of MapErrorText (ParseCursor where the
// excerpt starts). CompileMapOption does all three and reports.
//
// Every area is a fixed array reused by each compilation: compiling allocates
// nothing.
#pragma once
#include <cstddef>
#include <cstdint>

#include "map/map_opcodes.h"

namespace zq {

enum MapDirection : int { HostToWin = 1, WinToHost = 2 };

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

// ---- the program -------------------------------------------------------------
struct MapProgram {
  uint8_t code[kMapProgramSize];
  uint32_t size = 0;            // write position; the closing 0xFF stands here
  MapDirection direction = HostToWin;
};
extern MapProgram CompiledMap;

// ---- names ---------------------------------------------------------------------
enum MapSymbolKind : uint8_t {
  kSymFree = 0,
  kSymCalledProc = 18,  // called, not yet defined
  kSymReserved = 32,    // value: number 1-25 in kMapReservedWords order
  kSymSysVar = 33,      // value: 128-130
  kSymProc = 34,        // value: procedure number
  kSymLabel = 35,       // value: nesting level of its Loop or Select
};

struct MapSymbol {
  char name[kMapNameBytes];  // upper-cased, zero-padded
  uint8_t kind;
  uint8_t deleted;           // auxiliary byte: 1 = a label whose structure has ended
  uint16_t value;
};

struct MapCompilerState {
  MapSymbol symbols[kMapSymbolSlots];
  int symbolsUsed = 0;
  uint32_t procAddress[kMapProcMax + 1];      // MapProcTable, by procedure number (1-based)
  uint32_t procFirstCall[kMapProcMax + 1];    // source position of its first Call
  int procCount = 0;
  char names[kMapNameMax][kMapNameBytes];     // MapNameList, spellings as written
  int nameCount = 0;
  struct Call {
    uint16_t procedure;
    uint32_t position;
  } calls[kMapCallMax];                       // MapCallList
  int callCount = 0;
  int level = 0;                              // nesting level
  int procsDefined = 0;
};
extern MapCompilerState MapCompiler;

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
  uint8_t itemClass;
  const char* meaning;
};
// The keyword table of a direction, in matching order, ended by a nullptr row.
const MapItemKeyword* MapItemTable(MapDirection direction);
// The first row of the direction's table with this opcode (nullptr: none).
const MapItemKeyword* MapItemByOpcode(MapDirection direction, uint8_t opcode);
// Parameter kinds of a class in a direction (up to 2, kParamNone after the last).
const MapParamKind* MapClassKinds(int itemClass, MapDirection direction);

inline constexpr const char* kMapDelimiters[3] = {"SLASH", "HYPHEN", "PERIOD"};

// ---- the compiler --------------------------------------------------------------
void ResetMapCompiler();
int CompileMap(const char* buffer, MapDirection direction);
void CloseMapProgram();

// Reset, compile at ParseCursor of `buffer`, close; on failure reports (code
// 9006 and "ＭＡＰバッファがいっぱいです．" for a full code area, else error
// code 9001 and the map message with the excerpt at ParseCursor, logged in
// "HX.ERR") and returns -1. The /MAP option callbacks call this.
int CompileMapOption(const char* buffer, MapDirection direction);

// The spelling of name number n (1-based) of the MapNameList, "" when out of range.
const char* MapNameSpelling(int number);

// Reads a little-endian 32-bit argument of a statement.
inline int32_t MapArg(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// The length of the instruction at `pos` of `code` (`size` bytes readable),
// or 0 when it is the end byte or runs past `size`.
uint32_t MapInstructionLength(const uint8_t* code, uint32_t size, uint32_t pos);

}  // namespace zq
