// The trace of the map runtime: one entry per executed item and statement,
// kept in a ring of 1,000,000 bytes that drops its oldest entries, written
// out as text ("Zqtrace.txt").
//
// Menu wiring (ﾂｰﾙ → ﾏｯﾌﾟ解析):
//   32791 "AmﾄﾚｰｽON"   ToggleMapTrace(); the check mark is MapTraceIsOn()
//   32792 "Amﾄﾚｰｽ出力" MapTraceHasData() ? WriteMapTrace(path, charset)
//                      : warning "トレースデータがありません！" (ShowNoTraceData)
// Conversion driver: BeginMapTraceFile(start message, program) when a traced file pair
// starts (GetData/GetRand: the first pair of the command only; PutData/PutRand:
// every pair), EndMapTraceFile() when it ends (every pair: a later pair of a
// Get command adds nothing).
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "map/map_runtime.h"

namespace zq {

inline constexpr size_t kTraceHeaderBytes = 1024;
inline constexpr size_t kTraceNameBytes = 64000;
inline constexpr size_t kTraceRingBytes = 1000000;
inline constexpr const char* kMapTraceFileName = "Zqtrace.txt";

// True while a traced file pair runs: the runtime adds entries.
extern bool MapTraceRecording;

// Switches tracing on or off. The first switch-on allocates the buffers; if
// that fails the warning "トレースの為のメモリを確保できませんでした" is shown
// and tracing stays off. Returns the new state.
bool ToggleMapTrace();
bool MapTraceIsOn();
// True once tracing has been switched on at least once (the buffers exist).
bool MapTraceHasData();

// A traced file pair starts: the header text (CP932) is set, the program's
// name list copied and the ring emptied. Nothing happens while tracing is off.
void BeginMapTraceFile(std::string_view headerCp932, const MapProgram& program);
void EndMapTraceFile();

// How the text output shows host bytes: through the ANK table, and pairs of
// them as double-byte characters (nullptr: shown as "..").
struct TraceCharset {
  const uint8_t* hostToWinAnk = nullptr;  // nullptr: bytes as they are
  bool euc = false;                       // a 0x8E prefix shows as a blank
  bool (*hostPairToShiftJis)(uint8_t first, uint8_t second, uint8_t out[2]) = nullptr;
};

// The charset of the code tables in force: their ANK table, the EUC prefix
// and the kanji method's lookup (LookUpHostKanji, which records nothing in
// the unconverted-kanji log).
TraceCharset CurrentTraceCharset();

// The trace as text (CP932, CR LF), oldest entry first.
std::string MapTraceText(const TraceCharset& charset);
// Writes it to `osPath`; the "no data" warning when tracing was never on.
// 0, or -1 after a warning was shown.
int WriteMapTrace(const std::string& osPath, const TraceCharset& charset);
void ShowNoTraceData();

// Called by the runtime while MapTraceRecording.
// A statement at `address`; `extra` is the iteration of a Loop, the end state
// of an EndLoop (0 continue, 1 completed, 2 broken out) or the result of a
// Case (0 match, 1 no match).
void TraceStatement(const MapRunState& run, int level, uint32_t address, int extra);
// An item at `address` with the input bytes it consumed and the output bytes it wrote.
void TraceItem(const MapRunState& run, int level, uint32_t address,
               std::span<const uint8_t> consumed, std::span<const uint8_t> written);

// Releases the buffers and switches tracing off (tests).
void ResetMapTrace();

}  // namespace zq
