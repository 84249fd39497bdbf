// The map runtime: one dispatch step per instruction; Proc, Loop and Select
// run their bodies by recursion, so the NestGuard watches the machine stack.
#include "map/map_runtime.h"

#include <cstring>

#include "command/frontend.h"
#include "command/messages.h"
#include "command/options.h"
#include "command/run_state.h"
#include "map/map_trace.h"
#include "platform/encoding.h"

namespace zq {

// MapInput, MapOutput and MapRun are the default records and state that the single-argument
// RunMapRecord, LoadInputRecord and ResetOutputRecord act on.
InputRecord MapInput;
OutputRecord MapOutput;
MapRunState MapRun;

namespace {

const uint8_t* Code(const MapRunState& run) { return run.program->Code(); }
// Bytes of the program the runtime may read: up to and including the closing 0xFF.
uint32_t Readable(const MapRunState& run) { return run.program->size + 1; }
// Any position past the readable bytes reads as kOpEnd, so the lookahead loops of Select and its
// clauses stop at the program's end instead of reading past it.
uint8_t OpAt(const MapRunState& run, uint32_t pos) {
  return pos < Readable(run) ? Code(run)[pos] : uint8_t{kOpEnd};
}

// Step and the statement runners call one another (Step runs RunProc, RunLoop or RunSelect, which
// call Step again), so each level of map nesting is a level of machine stack.
int Step(MapRunState& run);

// ---- NestGuard --------------------------------------------------------------------

uintptr_t StackHere() { return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)); }

// Trips only when the current frame lies below the page-rounded mark taken in BeginRecord by more
// than kNestGuardBytes; a frame at or above the mark never trips.
bool NestGuardTrips(MapRunState& run) {
  uintptr_t here = StackHere();
  return run.stackMark > here && run.stackMark - here > kNestGuardBytes;
}

// The guard has tripped: the message once, the record dropped, the file ended.
void NestGuardStop(MapRunState& run) {
  // BeginRecord clears nestTripped, so the message box shows at most once per record; later trips
  // in the same record only set the quit state again.
  if (!run.nestTripped) {
    run.nestTripped = true;
    AppMessageBox(1, MsgText(Msg::MapNestTooDeep), CurrentRun.runTitle, kMbOk | kMbIconWarning);
  }
  // A Quit without kQuitRecDone makes the record loop drop the record; kQuitEof ends the file
  // after it.
  run.pending = kPendingQuit;
  run.quitMode = kQuitEof;
}

// ---- statements ----------------------------------------------------------------------

using Statement = MapStatement;

// The statement's operands a0 and a1 are what the runners below read as jump targets, counts and
// values.
Statement StatementAt(const MapRunState& run, uint32_t address) {
  return ReadMapStatement(Code(run) + address, address);
}

// A jump target is trusted only when it lies ahead within the program.
bool ValidTarget(const MapRunState& run, const Statement& s, int32_t target) {
  // The target must be past the statement's own address and no further than the program size (the
  // closing 0xFF), so a frame can never jump backwards or to itself and loop without end.
  return target > static_cast<int32_t>(s.address) && static_cast<uint32_t>(target) <= run.program->size;
}

// Moves past instructions without running them up to and including the next
// one with opcode `op`; returns its address (0 when the program ended first).
uint32_t SkipPast(MapRunState& run, uint8_t op) {
  // MapInstructionLength returns 0 when no whole instruction can be read; codePosition then stays
  // where the scan stopped.
  for (;;) {
    uint32_t at = run.codePosition;
    uint32_t n = MapInstructionLength(Code(run), Readable(run), at);
    if (n == 0) return 0;
    run.codePosition = at + n;
    if (Code(run)[at] == op) return at;
  }
}

void Trace(const MapRunState& run, int level, uint32_t address, int extra = 0) {
  if (MapTraceRecording) TraceStatement(run, level, address, extra);
}

// An unknown code reads as 0.
long SystemVariableValue(const MapRunState& run, int code) {
  switch (code) {
    case kSysVarRecNum: return run.sysRecNum;
    case kSysVarReturn: return run.sysReturn;
    case kSysVarBreak: return run.sysBreak;
    default: return 0;
  }
}

// Runs a Proc body by stepping until its EndProc, a pending state or the end, with level 1 and
// SysBreak 0 inside and the caller's values restored after. It always finishes by jumping to
// returnAddress: the instruction after the Call for a called Proc, or 0 for a Proc met in the
// top-level flow, which ends RunMapRecord's loop.
void RunProc(MapRunState& run, const Statement& s) {
  // On a tripped guard the body is skipped unexecuted to its EndProc, and the level and SysBreak
  // are set to 0 rather than restored.
  if (NestGuardTrips(run)) {
    NestGuardStop(run);
    SkipPast(run, kOpEndProc);
    run.level = 0;
    run.sysBreak = 0;
    run.codePosition = run.returnAddress;
    return;
  }
  int savedLevel = run.level;
  int savedBreak = run.sysBreak;
  run.level = 1;
  run.sysBreak = 0;
  Trace(run, 0, s.address);
  for (;;) {
    uint32_t at = run.codePosition;
    int op = Step(run);
    if (op == kOpEnd) break;
    // Any pending state ends the procedure. A Return is absorbed here; Break and Quit stay pending
    // for the enclosing frames. The rest of the body is skipped to its EndProc unless the
    // instruction just run was that EndProc.
    if (run.pending != kPendingNone) {
      if (run.pending == kPendingReturn) run.pending = kPendingNone;
      uint32_t end = op == kOpEndProc ? at : SkipPast(run, kOpEndProc);
      if (end != 0) Trace(run, 0, end);
      break;
    }
    // Falling through to EndProc without a Return leaves SysReturn 0.
    if (op == kOpEndProc) {
      run.sysReturn = 0;
      Trace(run, 0, at);
      break;
    }
  }
  run.sysBreak = savedBreak;
  run.level = savedLevel;
  run.codePosition = run.returnAddress;
}

// a0 is a 1-based procedure number. A number outside 1..ProcCount, an empty table slot, or an
// address that does not hold a Proc opcode makes the Call do nothing beyond its trace.
void RunCall(MapRunState& run, const Statement& s) {
  Trace(run, run.level, s.address);
  int procedure = s.a0;
  if (procedure < 1 || procedure > run.program->ProcCount()) return;
  uint32_t target = run.program->procAddress[static_cast<size_t>(procedure)];
  if (target == 0 || OpAt(run, target) != kOpProc) return;
  // returnAddress is saved and restored around the call so nested Calls each come back to their
  // own caller; codePosition is already past the Call because Step advanced it before dispatching.
  uint32_t savedReturn = run.returnAddress;
  run.returnAddress = run.codePosition;
  run.codePosition = target;
  Step(run);  // the Proc, which runs the whole body and comes back here
  run.returnAddress = savedReturn;
  // A Return still pending after the Proc is cleared here, so it ends only that procedure.
  if (run.pending == kPendingReturn) run.pending = kPendingNone;
}

// Leaves a Loop or Select frame: a Break aimed at this level ends here.
void EndFrame(MapRunState& run, int32_t end) {
  // The Break target is compared before the level drops: a Break aimed at level L is absorbed by
  // the frame running at L, while one aimed at an outer level stays pending and unwinds further.
  // The frame always leaves at its target a0.
  if (run.pending == kPendingBreak && run.level == run.breakTarget) run.pending = kPendingNone;
  --run.level;
  run.codePosition = static_cast<uint32_t>(end);
}

// Enters a Loop or Select frame. False when it is not entered: a jump target
// outside the program ends the program, a tripped nesting guard jumps past
// the structure.
bool EnterFrame(MapRunState& run, const Statement& s) {
  // The target is checked first: an invalid one sends the run to the program size, the position of
  // the closing byte.
  if (!ValidTarget(run, s, s.a0)) {
    run.codePosition = run.program->size;
    return false;
  }
  // A tripped guard skips the whole structure to a0; the level is not raised, so no EndFrame
  // follows.
  if (NestGuardTrips(run)) {
    NestGuardStop(run);
    run.codePosition = static_cast<uint32_t>(s.a0);
    return false;
  }
  ++run.level;
  run.pending = kPendingNone;
  return true;
}

// Runs the body a1 times (zero or negative: not at all), each pass restarting at the body and
// storing the passes left in loopRemainder. The trace's extra value is the pass number from 1:
// with a1 = 3 the passes trace 1, 2, 3.
void RunLoop(MapRunState& run, const Statement& s) {
  if (!EnterFrame(run, s)) return;
  uint32_t body = run.codePosition;
  // endLoop is the address of the EndLoop statement, one statement before the frame's target a0.
  uint32_t endLoop = static_cast<uint32_t>(s.a0) - kMapStatementSize;
  int count = s.a1 > 0 ? s.a1 : 0;
  for (int remaining = count; remaining > 0;) {
    run.codePosition = body;
    run.loopRemainder = remaining;
    Trace(run, run.level - 1, s.address, count - remaining + 1);
    bool stop = false;
    for (;;) {
      uint32_t at = run.codePosition;
      int op = Step(run);
      // A pending state stops every remaining pass; the trace shows the EndLoop with extra 2, and
      // EndFrame may then absorb a Break aimed at this level.
      if (run.pending != kPendingNone) {
        Trace(run, run.level - 1, endLoop, 2);
        stop = true;
        break;
      }
      if (op == kOpEndLoop) {
        --remaining;
        // Extra 1 marks the EndLoop of the last pass, 0 the others.
        Trace(run, run.level - 1, at, remaining == 0 ? 1 : 0);
        break;
      }
      // Opcodes that end the program or belong to another structure end all passes.
      if (op == kOpEnd || op == kOpEndProc || op == kOpEndSelect || op == kOpCase ||
          op == kOpElseCase) {
        stop = true;  // a damaged program: never loop without end
        break;
      }
    }
    if (stop) break;
    // A long loop can be cancelled: the record is dropped and the file ends.
    if (CurrentRun.cancelFlag.load(std::memory_order_relaxed)) {
      run.pending = kPendingQuit;
      run.quitMode = kQuitEof;
      break;
    }
  }
  // Every exit, a stop included, leaves through EndFrame to a0.
  EndFrame(run, s.a0);
}

// Runs a Case or ElseCase body until the next clause, the EndSelect or a pending state.
void RunClause(MapRunState& run) {
  // Stops before running a following Case, ElseCase or end, so a clause's body is bounded by the
  // next clause marker; stops after an EndSelect, a pending state or kOpEnd.
  for (;;) {
    uint8_t next = OpAt(run, run.codePosition);
    if (next == kOpCase || next == kOpElseCase || next == kOpEnd) return;
    int op = Step(run);
    if (run.pending != kPendingNone || op == kOpEndSelect || op == kOpEnd) return;
  }
}

bool MatchValues(const SelectValue& v, int type, const uint8_t* p, const uint8_t* end);

void RunSelect(MapRunState& run, const Statement& s) {
  if (!EnterFrame(run, s)) return;
  // a1 outside 0..2 reads as 0; the select mode is the type plus one, so 0 is Int, 1 Dec, 2 Str.
  int type = s.a1 >= 0 && s.a1 <= 2 ? s.a1 : 0;
  uint32_t endSelect = static_cast<uint32_t>(s.a0) - kMapStatementSize;
  run.selectMode = static_cast<SelectMode>(type + 1);
  // The captured value is cleared before the selector runs, so when no selector item captures
  // anything, MatchValues fails every Int and Dec case.
  run.selectValue.present = false;
  run.selectValue.isText = false;
  run.selectValue.length = 0;
  // The selector consumes nothing: its positions and field are put back.
  InputRecord& in = *run.input;
  uint32_t savedBegin = in.begin, savedLength = in.length, savedPosition = in.position;
  int savedField = in.field;
  uint32_t savedOutPosition = run.output->position, savedUsed = run.output->used;
  Trace(run, run.level - 1, s.address);
  // The selector is the run of item opcodes right after the Select; with selectMode set, the
  // handlers capture a value instead of writing output.
  while (IsMapItemOpcode(OpAt(run, run.codePosition)))
    if (Step(run) == kOpEnd) break;
  in.begin = savedBegin;
  in.length = savedLength;
  in.position = savedPosition;
  in.field = savedField;
  run.output->position = savedOutPosition;
  run.output->used = savedUsed;
  run.selectMode = kSelectOff;

  bool matched = false;
  // Each unmatched Case jumps by its a0 to the next clause; an invalid forward target or an
  // unreadable Case ends the scan with no match. The value list lies between the statement head
  // and the instruction's last byte, which is excluded.
  while (!matched && OpAt(run, run.codePosition) == kOpCase) {
    uint32_t at = run.codePosition;
    uint32_t n = MapInstructionLength(Code(run), Readable(run), at);
    if (n == 0) break;
    Statement c = StatementAt(run, at);
    bool m = MatchValues(run.selectValue, type, Code(run) + at + kMapStatementSize, Code(run) + at + n - 1);
    // Trace extra 0 marks a match, 1 a miss.
    Trace(run, run.level - 1, at, m ? 0 : 1);
    if (!m) {
      if (!ValidTarget(run, c, c.a0)) break;
      run.codePosition = static_cast<uint32_t>(c.a0);
      continue;
    }
    matched = true;
    // Only the first matching Case runs; its body starts right after the Case instruction.
    run.codePosition = at + n;
    RunClause(run);
  }
  // The ElseCase runs only when no Case matched and the scan stopped exactly at it.
  if (!matched && OpAt(run, run.codePosition) == kOpElseCase) {
    Trace(run, run.level - 1, run.codePosition);
    run.codePosition += kMapStatementSize;
    RunClause(run);
  }
  Trace(run, run.level - 1, endSelect);
  EndFrame(run, s.a0);
}

// ---- items -------------------------------------------------------------------------------

// The item at `address` of `code` (`length` bytes) with its parameters split.
MapItem SplitItem(const uint8_t* code, uint32_t address, uint32_t length) {
  const uint8_t* p = code + address;
  MapItem item;
  item.opcode = p[0];
  item.count = p[1];
  item.address = address;
  uint32_t q = kMapItemHeadSize;
  for (int i = 0; i < item.count && i < 3 && q < length; ++i) {
    uint32_t n = p[q];
    item.param[i] = std::span<const uint8_t>(p + q + 1, n);
    q += 1 + n;
  }
  return item;
}

MapItemHandler HandlerOf(MapDirection direction, uint8_t opcode) {
  // Only item opcodes index the 128-slot tables; any other opcode has no handler.
  const MapHandlerTable& table = direction == WinToHost ? kWinToHostHandlers : kHostToWinHandlers;
  return IsMapItemOpcode(opcode) ? table[opcode] : nullptr;
}

// With neither trace nor observer it only calls the handler. Otherwise it snapshots the positions
// before the handler and derives from them the input consumed and output written.
void RunItem(MapRunState& run, uint32_t address, uint32_t length) {
  const MapItem item = SplitItem(Code(run), address, length);
  run.lastItemOpcode = item.opcode;
  const MapItemHandler handler = HandlerOf(run.direction, item.opcode);
  if (!MapTraceRecording && run.observer == nullptr) {
    if (handler != nullptr) handler(run, item);
    return;
  }
  InputRecord& in = *run.input;
  OutputRecord& out = *run.output;
  uint32_t inBegin = in.begin, inPosition = in.position;
  int inField = in.field;
  uint32_t outPosition = out.position;
  // fieldEnd is reset before each item, so only a delimiter item run now can move the start of the
  // written span.
  out.fieldEnd = -1;
  if (handler != nullptr) handler(run, item);
  std::span<const uint8_t> consumed, written;
  // Consumed input is reported only when the item stayed in the same record or field and moved
  // forward: position 4 to 10 in one field gives the 6 bytes at begin + 4.
  if (in.begin == inBegin && in.field == inField && in.position > inPosition)
    consumed = std::span<const uint8_t>(in.bytes + inBegin + inPosition, in.position - inPosition);
  // The written span starts at a field end the item set, else at the old position, and must end
  // within the record buffer.
  uint32_t from = out.fieldEnd >= 0 ? static_cast<uint32_t>(out.fieldEnd) : outPosition;
  if (out.position > from && out.position <= kMapRecordSize)
    written = std::span<const uint8_t>(out.bytes + from, out.position - from);
  if (MapTraceRecording) TraceItem(run, run.level, address, consumed, written);
  if (run.observer != nullptr)
    run.observer(run.observerContext, run, MapItemStep{item.opcode, address, inPosition, outPosition, consumed, written});
}

int Step(MapRunState& run) {
  // The limit counts every Step, those inside frames included; when it is used up the record ends
  // as a Quit with EOF and without kQuitRecDone, so it is dropped.
  if (run.stepLimit != 0 && ++run.steps > run.stepLimit) {
    run.pending = kPendingQuit;
    run.quitMode = kQuitEof;
    return kOpEnd;
  }
  uint32_t at = run.codePosition;
  uint32_t n = MapInstructionLength(Code(run), Readable(run), at);
  // No whole instruction can be read here: treated as the program's end, with codePosition
  // unchanged.
  if (n == 0) return kOpEnd;
  uint8_t op = Code(run)[at];
  run.operandPosition = at + 1;
  // Positions advance before the instruction runs, so frames and handlers see codePosition at the
  // next instruction; RunCall takes its return address from it.
  run.codePosition = at + n;
  if (IsMapItemOpcode(op)) {
    RunItem(run, at, n);
    return op;
  }
  Statement s = StatementAt(run, at);
  switch (op) {
    case kOpDidoz: Trace(run, 0, at); break;
    case kOpProc: RunProc(run, s); break;
    case kOpLoop: RunLoop(run, s); break;
    case kOpSelect: RunSelect(run, s); break;
    case kOpCall: RunCall(run, s); break;
    case kOpReturn:
      run.pending = kPendingReturn;
      // a0 = 1 means a1 is a system variable code; otherwise a1 is the value itself.
      run.sysReturn = s.a0 == 1 ? static_cast<int>(SystemVariableValue(run, s.a1)) : s.a1;
      Trace(run, run.level, at);
      break;
    case kOpBreak: {
      uint32_t a0 = static_cast<uint32_t>(s.a0);
      run.pending = kPendingBreak;
      // The low bits of a0 give the frame level the Break aims at; a flag bit says a1 is a system
      // variable code.
      run.breakTarget = static_cast<int>(a0 & kBreakLevelMask);
      run.sysBreak = (a0 & kBreakSysVarFlag) ? static_cast<int>(SystemVariableValue(run, s.a1)) : s.a1;
      Trace(run, run.level, at);
      break;
    }
    case kOpQuit:
      run.pending = kPendingQuit;
      // Only the two low bits of a0 are kept, the kQuitEof and kQuitRecDone bits.
      run.quitMode = static_cast<uint8_t>(s.a0 & 3);
      Trace(run, run.level, at);
      break;
    default:
      break;  // the closing statements and the Select parts: their frames act on them
  }
  return op;
}

// ---- Select comparison ---------------------------------------------------------------------


size_t CharWidth(const uint8_t* s, size_t i, size_t n) {
  // A lead byte counts as two only when a trail byte follows within n; a lead at the end or before
  // a non-trail byte is one byte.
  return (IsCp932Lead(s[i]) && i + 1 < n && IsCp932Trail(s[i + 1])) ? 2 : 1;
}

// Leading blanks dropped, inner runs of blanks made one half-width blank,
// trailing blanks dropped; a blank is 0x20 or the full-width 0x81 0x40.
size_t Normalise(const uint8_t* s, size_t n, uint8_t* out) {
  // The output is never longer than the input, so `out` needs n bytes. Example: two spaces, "A", a
  // full-width blank, a space, "B", two spaces give "A B".
  size_t len = 0;
  bool blank = false;
  for (size_t i = 0; i < n;) {
    size_t w = CharWidth(s, i, n);
    bool isBlank = (w == 1 && s[i] == 0x20) || (w == 2 && s[i] == 0x81 && s[i + 1] == 0x40);
    if (isBlank) {
      blank = true;
    } else {
      // The len > 0 test drops leading blanks; a blank run is written only before a following
      // non-blank, so trailing blanks vanish.
      if (blank && len > 0) out[len++] = ' ';
      blank = false;
      for (size_t k = 0; k < w; ++k) out[len++] = s[i + k];
    }
    i += w;
  }
  return len;
}

// A double-byte character is greater than a single-byte one at the same place;
// otherwise bytes compare unsigned; a prefix is the smaller.
int CompareText(const uint8_t* a, size_t na, const uint8_t* b, size_t nb) {
  // Example: "B" against a double-byte character gives -1 whatever the byte values, since widths
  // decide first; "A" against "A" plus more gives -1 as the prefix.
  size_t i = 0, j = 0;
  while (i < na && j < nb) {
    size_t wa = CharWidth(a, i, na), wb = CharWidth(b, j, nb);
    if (wa != wb) return wa > wb ? 1 : -1;
    for (size_t k = 0; k < wa; ++k)
      if (a[i + k] != b[j + k]) return a[i + k] < b[j + k] ? -1 : 1;
    i += wa;
    j += wb;
  }
  if (i < na) return 1;
  if (j < nb) return -1;
  return 0;
}

template <typename T>
int Sign(T a, T b) {
  return a < b ? -1 : a > b ? 1 : 0;
}

// Int and Dec selects fail unless a number was captured; a Str select compares whatever is there.
// A plain entry matches on equality; an entry flagged kCaseRangeLow pairs with the next one as an
// inclusive range. Any entry that overruns the list ends with no match. Example: list 1..5, 9:
// value 3 matches the range, 7 misses both.
bool MatchValues(const SelectValue& v, int type, const uint8_t* p, const uint8_t* end) {
  if (type != 2 && (!v.present || v.isText)) return false;  // no number was captured
  while (p < end) {
    uint32_t size = CaseEntrySize(type, p);
    if (p + size > end) return false;
    if (p[0] & kCaseRangeLow) {
      const uint8_t* hi = p + size;
      if (hi >= end) return false;
      uint32_t hiSize = CaseEntrySize(type, hi);
      if (hi + hiSize > end) return false;
      if (CompareSelectEntry(v, type, p) >= 0 && CompareSelectEntry(v, type, hi) <= 0) return true;
      p = hi + hiSize;
    } else {
      if (CompareSelectEntry(v, type, p) == 0) return true;
      p += size;
    }
  }
  return false;
}

}  // namespace

// Int entries hold an 8-byte value after the kind byte; Dec entries add the fraction 8 bytes
// later, compared only when the integer parts tie. Str compares the normalised texts, so an
// all-blank value counts as empty.
int CompareSelectEntry(const SelectValue& v, int type, const uint8_t* e) {
  uint8_t kind = e[0] & 0x7F;
  if (type == kSelectTypeInt) return Sign(v.integer, MapInt64(e + 1));
  if (type == kSelectTypeDec) {
    int c = Sign(v.integer, MapInt64(e + 1));
    return c != 0 ? c : Sign(v.fraction, MapInt64(e + 9));
  }
  uint8_t value[kSelectTextMax];
  size_t n = v.present && v.isText ? Normalise(v.text, v.length, value) : 0;
  // A Space entry matches only an empty value; any other value lies above it.
  if (kind == kCaseSpace) return n == 0 ? 0 : 1;
  // Low and High values match a value made only of 0x00 or 0xFF; an empty value lies below Low and
  // above High, and any other value above Low and below High.
  if (kind == kCaseLowValue || kind == kCaseHighValue) {
    uint8_t fill = kind == kCaseLowValue ? 0x00 : 0xFF;
    if (n == 0) return kind == kCaseLowValue ? -1 : 1;
    bool all = true;
    for (size_t i = 0; i < n && all; ++i) all = value[i] == fill;
    if (all) return 0;
    return kind == kCaseLowValue ? 1 : -1;
  }
  // The literal starts three bytes into the entry, clipped to kMapStringBytes.
  size_t length = CaseTextLength(e);
  uint8_t literal[kMapStringBytes];
  size_t m = Normalise(e + 3, length < kMapStringBytes ? length : kMapStringBytes, literal);
  return CompareText(value, n, literal, m);
}

namespace {
// The state whose record runs: width expressions read its system variables.
const MapRunState* gRunningState = &MapRun;
}  // namespace

// Reads the state of the record now running, set by BeginRecord. Only the low 16 bits are
// returned: SysRecNum 70000 reads as 4464, and -1 as 65535.
long MapSystemVariable(int index) {
  static constexpr int kCodes[3] = {kSysVarRecNum, kSysVarReturn, kSysVarBreak};
  if (index < 0 || index > 2) return 0;
  return SystemVariableValue(*gRunningState, kCodes[index]) & 0xFFFF;
}

// The WinToHost list adds the kanji shift items to the steering items both directions share.
bool IsMapSteeringItem(MapDirection direction, uint8_t opcode) {
  if (direction == WinToHost) {
    switch (opcode) {
      case kW2hComma: case kW2hQuote: case kW2hDelimitedLineEnd: case kW2hNewLine:
      case kW2hSetPositions: case kW2hSelectField: case kW2hSkipInput: case kW2hSkipOutput:
      case kW2hBy: case kW2hShiftIn: case kW2hShiftOut:
        return true;
      default:
        return false;
    }
  }
  switch (opcode) {
    case kH2wComma: case kH2wQuote: case kH2wDelimitedLineEnd: case kH2wNewLine:
    case kH2wSetPositions: case kH2wSelectField: case kH2wSkipInput: case kH2wSkipOutput:
    case kH2wBy:
      return true;
    default:
      return false;
  }
}

void RunMapRecord(const MapProgram& program) { RunMapRecord(MapRun, program); }

namespace {

// The state every record starts from.
void BeginRecord(MapRunState& run, const MapProgram& program) {
  // Width expressions read system variables through gRunningState, so it points at this run for
  // the record and back at MapRun afterwards.
  gRunningState = &run;
  run.program = &program;
  run.direction = program.direction;
  run.codePosition = 0;
  run.operandPosition = 0;
  run.input->position = 0;
  run.output->position = 0;
  run.level = 0;
  run.pending = kPendingNone;
  run.breakTarget = 0;
  run.quitMode = 0;
  run.returnAddress = 0;
  run.selectMode = kSelectOff;
  run.selectValue.present = false;
  run.sysReturn = 0;
  run.sysBreak = 0;
  run.inputYear = YearRule{};
  run.outputYear = YearRule{};
  run.dateDelimiter = 0;
  run.loopRemainder = 0;
  run.lastItemOpcode = kOpEnd;
  run.nestTripped = false;
  run.steps = 0;
  // The NestGuard measures from here, rounded up to a page.
  run.stackMark = (StackHere() + 4095) & ~static_cast<uintptr_t>(4095);
  SetSystemVariableSource(MapSystemVariable);
}

}  // namespace

// Steps the top level until the end or until codePosition is 0, as after a top-level Proc returns
// to returnAddress 0.
void RunMapRecord(MapRunState& run, const MapProgram& program) {
  BeginRecord(run, program);
  for (;;) {
    int op = Step(run);
    if (op == kOpEnd || run.codePosition == 0) break;
  }
  gRunningState = &MapRun;  // a screen's state may go away after its record
}

void RunGeneralItem(MapRunState& run, const PreparedItem& item) {
  if (item.handler != nullptr) item.handler(run, item.item);
}

// Walks the program once. The first statement clears any rows built so far and leaves straight
// false; otherwise each item becomes a row with its split parameters and handler, HostToWin rows
// may get fast handlers and folded ","s, and `end` is where instruction lengths stop.
void PrepareMap(const MapRunState& run, const MapProgram& program, PreparedMap* prepared) {
  prepared->program = &program;
  prepared->items.clear();
  prepared->straight = true;
  prepared->end = 0;
  const uint32_t readable = program.size + 1;
  uint32_t at = 0;
  for (;;) {
    const uint32_t n = MapInstructionLength(program.Code(), readable, at);
    if (n == 0) break;
    const uint8_t op = program.Code()[at];
    if (!IsMapItemOpcode(op)) {
      // Statements steer the record: such a map runs through RunMapRecord.
      prepared->straight = false;
      prepared->items.clear();
      return;
    }
    PreparedItem row;
    row.item = SplitItem(program.Code(), at, n);
    row.handler = HandlerOf(program.direction, op);
    row.run = RunGeneralItem;
    row.next = at + n;
    if (program.direction == HostToWin) PrepareHostToWinItem(run, &row);
    prepared->items.push_back(row);
    at += n;
  }
  if (program.direction == HostToWin) FoldHostToWinItems(prepared->items);
  prepared->end = at;
}

void RunPreparedRecord(MapRunState& run, const PreparedMap& prepared) {
  // Trace, observer and step limit all need per-instruction work in Step, so they take the general
  // path.
  if (!prepared.straight || MapTraceRecording || run.observer != nullptr || run.stepLimit != 0) {
    RunMapRecord(run, *prepared.program);
    return;
  }
  BeginRecord(run, *prepared.program);
  // No handler reads the code positions or the last opcode: they are set
  // once, as the last item leaves them.
  const PreparedItem* const end = prepared.items.data() + prepared.items.size();
  // A row with skip 1 also covers the folded "," row after it, so that row is not run again.
  for (const PreparedItem* row = prepared.items.data(); row < end; row += 1 + row->skip) row->run(run, *row);
  if (!prepared.items.empty()) {
    run.operandPosition = prepared.items.back().item.address + 1;
    run.lastItemOpcode = prepared.items.back().item.opcode;
  }
  // codePosition is left where RunMapRecord's walk would stop.
  run.codePosition = prepared.end;
  gRunningState = &MapRun;
}

void LoadInputRecord(const uint8_t* data, uint32_t n) { LoadInputRecord(data, n, n); }

void LoadInputRecord(const uint8_t* data, uint32_t n, uint32_t size) { LoadInputRecord(MapInput, data, n, size); }

// size is capped at kMapRecordSize and n at size; bytes past n are zeroed and counted in fill.
// Example: n 70, size 80 copies 70 bytes, zeroes 10 and sets fill 10. The record is plain:
// fieldCount 0.
void LoadInputRecord(InputRecord& input, const uint8_t* data, uint32_t n, uint32_t size) {
  if (size > kMapRecordSize) size = kMapRecordSize;
  if (n > size) n = size;
  if (n > 0) std::memcpy(input.bytes, data, n);
  if (n < size) std::memset(input.bytes + n, 0, size - n);
  input.size = size;
  input.fill = size - n;
  input.begin = 0;
  input.length = size;
  input.position = 0;
  input.fieldCount = 0;
  input.field = 0;
}

// A field number outside 0..fieldCount-1, or one whose bounds do not fit in size, selects an empty
// record at begin = size. The length is tested against size - begin only after begin <= size, so
// the subtraction cannot wrap.
void SelectInputField(InputRecord& input, int field) {
  input.field = field;
  input.position = 0;
  if (field >= 0 && field < input.fieldCount && input.fieldBegin[field] <= input.size &&
      input.fieldLength[field] <= input.size - input.fieldBegin[field]) {
    input.begin = input.fieldBegin[field];
    input.length = input.fieldLength[field];
  } else {
    input.begin = input.size;
    input.length = 0;
  }
}

void ResetOutputRecord(uint32_t capacity, uint8_t fill) { ResetOutputRecord(MapOutput, capacity, fill); }

// Capacity is capped at kMapRecordSize; `reached` is left as it is.
void ResetOutputRecord(OutputRecord& output, uint32_t capacity, uint8_t fill) {
  if (capacity > kMapRecordSize) capacity = kMapRecordSize;
  std::memset(output.bytes, fill, capacity);
  output.capacity = capacity;
  output.fill = fill;
  output.position = 0;
  output.used = 0;
  output.fieldEnd = -1;
}

long EvalWidth(std::span<const uint8_t> param, unsigned dot, unsigned dollar) {
  // The slot must be at least two bytes framed by kWidthMark and kWidthEnd; anything else, an
  // empty slot included, gives -1.
  if (param.size() < 2 || param[0] != kWidthMark || param.back() != kWidthEnd) return -1;
  return EvaluateExpression(param.data(), dot, dollar);
}

// An invalid number is stored as kInvalidSelectInteger with fraction 0; a valid one's fraction
// takes the sign from the negative flag.
void SetSelectNumber(MapRunState& run, const NumericValue& value) {
  SelectValue& v = run.selectValue;
  if (!value.valid) {
    v.integer = kInvalidSelectInteger;
    v.fraction = 0;
  } else {
    v.integer = value.integerPart;
    int64_t f = static_cast<int64_t>(value.fraction);
    v.fraction = value.negative ? -f : f;
  }
  v.present = true;
  v.isText = false;
  // Only the integer part is written as text: 12.75 in a Str Select compares as "12".
  if (run.selectMode == kSelectStr) {
    // A number in a Str Select is compared as its decimal text.
    char text[48];
    // The magnitude is taken in unsigned arithmetic, so the most negative integer negates without
    // overflow.
    uint64_t whole = v.integer < 0 ? 0 - static_cast<uint64_t>(v.integer) : static_cast<uint64_t>(v.integer);
    int n = std::snprintf(text, sizeof text, "%s%llu", (value.negative || v.integer < 0) ? "-" : "",
                          static_cast<unsigned long long>(whole));
    v.length = static_cast<uint16_t>(n);
    std::memcpy(v.text, text, static_cast<size_t>(n));
    v.isText = true;
  }
}

// At most kSelectTextMax bytes are kept. Empty text still marks a value present with length 0,
// which normalises to empty and so matches a Space entry.
void SetSelectText(MapRunState& run, std::span<const uint8_t> text) {
  SelectValue& v = run.selectValue;
  size_t n = text.size() < kSelectTextMax ? text.size() : kSelectTextMax;
  if (n > 0) std::memcpy(v.text, text.data(), n);
  v.length = static_cast<uint16_t>(n);
  v.present = true;
  v.isText = true;
}

}  // namespace zq
