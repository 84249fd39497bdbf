// The map runtime: runs a compiled map (MapProgram) once per record.
//
// Record loop (GetData, GetRand, PutData, PutRand):
//
//   MapRun.settings = {...};                    // once per conversion
//   MapRun.sysRecNum = 0;                       // when a file starts
//   for each record:
//     LoadInputRecord(bytes, n)  (or fill MapInput and its fields directly)
//     ResetOutputRecord(capacity, fill);        // blanks or 0x00
//     ++MapRun.sysRecNum;                       // the first record sees 1
//     RunMapRecord(program);                    // the conversion's MapProgram
//     MapRun.pending == kPendingQuit && !(MapRun.quitMode & kQuitRecDone) -> drop the record
//     MapOutput.used bytes were reached; MapRun.lastItemOpcode tells a trailing ","
//     MapRun.quitMode & kQuitEof -> stop the file after this record
//
// ---- The item-handler contract ----------------------------------------------
//
// Each item opcode of a direction has one slot in that direction's handler
// table (map/map_handlers.cpp); an empty slot means the item is skipped. A
// handler is called as
//
//     void Handler(MapRunState& run, const MapItem& item);
//
// with the item's parameters already split (item.param[i], empty span for a
// blank or unwritten slot; item.count tells how many slots were written). It
//   - reads the input at run.input->Data(), from run.input->position up to
//     run.input->length, and advances run.input->position by what it consumes
//     (never beyond length);
//   - writes the output at run.output->bytes + run.output->position, never at
//     or beyond run.output->capacity, advances run.output->position and calls
//     NoteOutputEnd() so that `used` follows the furthest position reached;
//   - in a Select (run.selectMode != kSelectOff) consumes its input as usual,
//     writes nothing, and stores what it captured with SetSelectNumber or
//     SetSelectText (items that capture nothing leave the value alone);
//   - evaluates widths with EvalWidth(item.param[i], dot, dollar) (-1: no
//     width, or the expression failed for this record);
//   - reads conversion settings from run.settings and the code tables;
//   - leaves the code position alone, allocates nothing and makes no system
//     call. A delimiter item that remembers a field end sets
//     run.output->fieldEnd (the trace then shows the output from there).
// Delimited input: the record loop splits the line into fields
// (MapInput.fieldBegin/fieldLength/fieldCount) and selects field 0; the ","
// and "@@" items move to another field with SelectInputField. The Select
// statement saves and restores the current field and positions itself, so
// a selector never consumes input.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "map/dates.h"
#include "map/decimal_work.h"
#include "map/map_program.h"

namespace zq {

inline constexpr uint32_t kMapRecordSize = 32768;
inline constexpr int kMapFieldMax = 2000;        // fields of a delimited input line
inline constexpr size_t kSelectTextMax = 512;    // bytes a Str selector keeps
inline constexpr uintptr_t kNestGuardBytes = 0xE0000;  // stack a record may use (917,504)

// The record the items read.
struct InputRecord {
  uint8_t bytes[kMapRecordSize];  // the record, or the whole line of a delimited input
  uint32_t size = 0;              // bytes held in `bytes`
  // The last `fill` bytes of bytes[0, size) complete a short last record
  // (0x00): they are not data, and the kanji items convert none of them.
  uint32_t fill = 0;
  uint32_t begin = 0;             // where the current record (or field) starts in `bytes`
  uint32_t length = 0;            // its length ("$" of input widths)
  uint32_t position = 0;          // the input position, relative to `begin`
  // Delimited input: the fields of the line, and the current one.
  uint32_t fieldBegin[kMapFieldMax];
  uint32_t fieldLength[kMapFieldMax];
  int fieldCount = 0;             // 0: the input is not delimited
  int field = 0;

  const uint8_t* Data() const { return bytes + begin; }
  uint32_t Left() const { return position < length ? length - position : 0; }
};

// The record the items build.
struct OutputRecord {
  uint8_t bytes[kMapRecordSize];
  uint32_t capacity = 0;  // room for this conversion (at most kMapRecordSize)
  uint32_t position = 0;  // the output position
  uint32_t used = 0;      // the furthest position reached
  int32_t fieldEnd = -1;  // end of the last field closed by a delimiter item, -1 none
  // The furthest position written since the record loop last cleared the
  // record; unlike `used` it is never lowered (a Compress trim lowers `used`
  // but leaves the trimmed bytes), so the loop knows what to clear.
  uint32_t reached = 0;
  // The byte the record is cleared to. Every byte from the greatest of
  // `reached`, `used` and `position` to `capacity` holds it: a writer may
  // spill past what it writes there if it sets those bytes back.
  uint8_t fill = ' ';

  uint32_t Room() const { return position < capacity ? capacity - position : 0; }
};

extern InputRecord MapInput;
extern OutputRecord MapOutput;

// Settings of the running conversion that the items read (fixed while it runs).
// The command handlers fill them; extend here as items need more.
struct MapConversionSettings {
  bool randomFile = false;      // Windows file kind: Random (GetRand, PutRand), else Data
  bool delimitedOutput = false; // GetData /Delimited, or PutData /HostDelimited
  bool compress = false;        // Compress of that delimited output
  bool hostFileData = false;    // /HostFile Data
  bool hostDelimited = false;   // /HostDelimited
};

enum MapPending : uint8_t { kPendingNone, kPendingBreak, kPendingReturn, kPendingQuit };
enum SelectMode : uint8_t { kSelectOff = 0, kSelectInt = 1, kSelectDec = 2, kSelectStr = 3 };
enum QuitModeBit : uint8_t { kQuitEof = 1, kQuitRecDone = 2 };

// What the selector items of a Select captured.
struct SelectValue {
  bool present = false;
  bool isText = false;
  // A number: integer part and 18-digit fraction, both carrying the sign
  // (-0.5 is 0 and -500000000000000000), so that they compare in that order.
  int64_t integer = 0;
  int64_t fraction = 0;
  uint16_t length = 0;
  uint8_t text[kSelectTextMax];
};

// What one executed item did, as an observer of the run sees it.
struct MapItemStep {
  uint8_t opcode = 0;
  uint32_t address = 0;          // code address of the item
  uint32_t inputPosition = 0;    // the input position before it (in the current record or field)
  uint32_t outputPosition = 0;   // the output position before it
  std::span<const uint8_t> consumed;  // input bytes it read (empty when it moved to another field)
  std::span<const uint8_t> written;   // output bytes it wrote (from a field end a delimiter item set)
};
struct MapRunState;
using MapItemObserver = void (*)(void* context, const MapRunState& run, const MapItemStep& step);

struct MapRunState {
  const MapProgram* program = nullptr;  // set by RunMapRecord
  MapDirection direction = HostToWin;
  InputRecord* input = &MapInput;
  OutputRecord* output = &MapOutput;
  MapConversionSettings settings;

  uint32_t codePosition = 0;     // next instruction
  uint32_t operandPosition = 0;  // just after the opcode of the running instruction
  int level = 0;
  MapPending pending = kPendingNone;
  int breakTarget = 0;
  uint8_t quitMode = 0;          // QuitModeBit
  uint32_t returnAddress = 0;
  SelectMode selectMode = kSelectOff;
  SelectValue selectValue;
  int sysReturn = 0;
  int sysBreak = 0;
  long sysRecNum = 0;            // the current record's number from 1; set by the record loop
  YearRule inputYear;
  YearRule outputYear;
  int dateDelimiter = 0;         // 0 SLASH, 1 HYPHEN, 2 PERIOD
  int loopRemainder = 0;
  uint8_t lastItemOpcode = kOpEnd; // opcode of the last item executed (kOpEnd: none)
  uintptr_t stackMark = 0;       // NestGuard: stack position at the record's start
  bool nestTripped = false;
  // Instructions a record may execute, 0 = no limit (conversions). The map
  // editor's preview and the fuzz target bound a record's work with it: when
  // it is used up the record ends as by {Quit RecSkip,EOF}.
  uint64_t stepLimit = 0;
  uint64_t steps = 0;            // executed in this record
  // Watches every executed item (the map editor's preview); nullptr for a
  // conversion, which then pays one comparison per item and nothing more.
  MapItemObserver observer = nullptr;
  void* observerContext = nullptr;
};
extern MapRunState MapRun;

// One field item as the runtime hands it to its handler.
struct MapItem {
  uint8_t opcode = 0;
  uint8_t count = 0;                       // parameter slots written
  std::span<const uint8_t> param[3];       // data of each slot; empty = blank or not written
  uint32_t address = 0;                    // code address of the item
};
using MapItemHandler = void (*)(MapRunState& run, const MapItem& item);

// The handler tables (map/map_handlers.cpp), indexed by opcode 0x00-0x7F;
// nullptr = the item is skipped.
using MapHandlerTable = std::array<MapItemHandler, 128>;
extern const MapHandlerTable kHostToWinHandlers;
extern const MapHandlerTable kWinToHostHandlers;

// Runs `program` over MapInput into MapOutput (see the top of this file).
// The program is only read; it must outlive the record.
void RunMapRecord(const MapProgram& program);
// The same over the records of another run state (its `input` and `output`),
// so that a screen can run a map beside a conversion's MapRun. Width
// expressions read the system variables of the state that runs.
void RunMapRecord(MapRunState& run, const MapProgram& program);

// ---- a map prepared for the records of one file -------------------------------
// A record loop may decode its map once per file instead of once per record:
//
//   PreparedMap prepared;
//   PrepareMap(MapRun, program, &prepared);   // after MapRun.settings are set
//   for each record: ... RunPreparedRecord(MapRun, prepared); ...
//
// Each item becomes a row with its parameters split, its handler, and for
// the commonest items of GetData (Zone, Pack, BinDisp, Date) the pictures,
// field sizes, widths and date masks decoded, so that a record only runs the
// conversions. The byte-code stays the source of truth: a prepared record
// gives exactly the bytes, positions and run state RunMapRecord gives. Only
// a map of field items alone (no statement) is prepared; for any other map,
// and while the trace records, an observer watches or a step limit is set,
// RunPreparedRecord simply runs RunMapRecord. The prepared form holds spans
// into `program` and values of the code tables and settings in force: it is
// valid for one file, while neither changes.
struct PreparedItem;
using PreparedItemHandler = void (*)(MapRunState& run, const PreparedItem& item);
struct PreparedItem {
  MapItem item;                       // as its handler gets it
  MapItemHandler handler = nullptr;   // the direction's handler (nullptr: skipped)
  PreparedItemHandler run = nullptr;  // what a prepared record calls
  uint32_t next = 0;                  // code address after the item
  uint8_t skip = 0;                   // rows after this one that `run` runs too (a "," folded in)
  // Decoded for the fast handlers (see PrepareHostToWinItem).
  HostTextPlan text;                  // Zone and Pack
  BinaryPicture binary;               // BinDisp
  NumericHost host;
  uint32_t inCount = 0;               // input bytes of the field
  long width = 0;                     // output width before the room left is taken into account
  int inMask = 0, outMask = 0;        // date masks
  const uint8_t* table = nullptr;     // the input translation of a date
  // Masks of year, month and day digits alone: where each input byte and
  // each output character stands in the date's characters (four-digit
  // year, month, day, the output's two-digit year, the delimiter).
  uint8_t inPlace[8] = {};
  uint8_t outPlace[10] = {};
  uint8_t outWidth = 0;
  bool inShortYear = false;           // "yy" in, by the input year rule
  bool outShortYear = false;          // "yy" out, by the output year rule
};
struct PreparedMap {
  const MapProgram* program = nullptr;
  bool straight = false;              // only field items: the rows below run the record
  uint32_t end = 0;                   // code address where the run stops
  std::vector<PreparedItem> items;
};
// A prepared map whose rows are all fields with a fast way that writes
// their full width (Zone and Pack text, BinDisp, plain dates), each with the
// "," after it folded in or none: every record that is long enough and whose
// fields all take the fast way puts its fields at the same places. Records
// of a file are then converted row by row over many records at once
// (RunRecordColumns), the line of each record whole; a record a row cannot
// convert goes through RunPreparedRecord.
struct ColumnRow {
  const PreparedItem* row = nullptr;
  uint8_t kind = 0;        // 0 Zone/Pack text, 1 BinDisp, 2 plain date
  bool comma = false;      // the "," after it is folded in
  uint32_t inAt = 0;       // where the field starts in the record
  uint32_t outAt = 0;      // and in the line
  uint32_t width = 0;      // the field's width in the line (its "," not counted)
};
struct RecordColumns {
  std::vector<ColumnRow> rows;
  uint32_t inBytes = 0;    // the record bytes the fields take
  uint32_t outBytes = 0;   // the line's bytes, the "," after the last field included
  bool lastComma = false;  // the map ends with a ",": the line ends before it
};
// False when the map is not of that kind.
bool PlanRecordColumns(const PreparedMap& prepared, RecordColumns* columns);
// The lines of `count` records (record b at records + b * recordStride, at
// least columns.inBytes long, with 16 bytes readable after each) into
// lines + b * lineStride (columns.outBytes + 16 bytes of room each), the
// ","s as `delimiter`; bad[b] is set for a record a row could not convert.
void RunRecordColumns(const RecordColumns& columns, const uint8_t* records, uint32_t recordStride, uint32_t count,
                      uint8_t* lines, uint32_t lineStride, uint8_t delimiter, uint8_t* bad);
// Builds `prepared` for `program` run in `run` (its direction's handlers, its
// settings and the code tables in force).
void PrepareMap(const MapRunState& run, const MapProgram& program, PreparedMap* prepared);
// Runs one record as RunMapRecord(run, *prepared.program) does.
void RunPreparedRecord(MapRunState& run, const PreparedMap& prepared);
// The general handler of a prepared row (what the fast ones fall back to).
void RunGeneralItem(MapRunState& run, const PreparedItem& item);
// Gives a HostToWin row a fast handler where one fits the item, its
// parameters and the settings of `run` (map/items_host_to_win.cpp); leaves
// the row to its general handler otherwise.
void PrepareHostToWinItem(const MapRunState& run, PreparedItem* item);
// Folds the "," after a fast HostToWin row into that row's handler, where
// one can take it (the "," row stays, for the handler's slow way).
void FoldHostToWinItems(std::vector<PreparedItem>& items);

// Items that only steer the run (separators, quotes, line ends, positions,
// field moves, skips, BY, and for WinToHost the kanji shift marks): they
// move positions or write marks but convert no field of their own.
bool IsMapSteeringItem(MapDirection direction, uint8_t opcode);

// ---- helpers for the record loops and the handlers ---------------------------
// Sets MapInput to `n` bytes (at most kMapRecordSize) as one plain record.
void LoadInputRecord(const uint8_t* data, uint32_t n);
// Sets MapInput to a fixed-length record of `size` bytes (at most
// kMapRecordSize) of which the first `n` are `data`, the rest 0x00.
void LoadInputRecord(const uint8_t* data, uint32_t n, uint32_t size);
// The same into another run state's input record.
void LoadInputRecord(InputRecord& input, const uint8_t* data, uint32_t n, uint32_t size);
// Makes field `field` of a delimited input line the input record (position 0).
// A number at or past the field count selects an empty record at the line's end.
void SelectInputField(InputRecord& input, int field);
// Empties the output record: `capacity` bytes of room, all set to `fill`.
void ResetOutputRecord(uint32_t capacity, uint8_t fill);
void ResetOutputRecord(OutputRecord& output, uint32_t capacity, uint8_t fill);
// Raises `used` to the output position.
inline void NoteOutputEnd(OutputRecord& out) {
  if (out.position > out.used) out.used = out.position;
  if (out.position > out.reached) out.reached = out.position;
}
// Evaluates a width parameter with "." = dot and "$" = dollar; -1 when the
// slot is blank, is no width, or the expression fails for this record.
long EvalWidth(std::span<const uint8_t> param, unsigned dot, unsigned dollar);
// Stores what a selector captured.
void SetSelectNumber(MapRunState& run, const NumericValue& value);
void SetSelectText(MapRunState& run, std::span<const uint8_t> text);

// The Select comparison of a value list entry, exposed for tests: <0, 0, >0
// as `value` lies below, on or above the entry. Int entries compare the
// integer parts, Dec entries both parts, Str entries the normalised texts.
int CompareSelectEntry(const SelectValue& value, int type, const uint8_t* entry);

// The opcode of the "," item in a direction: the record loops compare
// MapRun.lastItemOpcode with it to drop a trailing separator.
constexpr uint8_t MapSeparatorOpcode(MapDirection direction) {
  return direction == WinToHost ? uint8_t{kW2hComma} : uint8_t{kH2wComma};
}

// The current value of a system variable by index (0 SysRecNum, 1 SysReturn,
// 2 SysBreak) as width expressions read it (16 bits).
long MapSystemVariable(int index);

}  // namespace zq
