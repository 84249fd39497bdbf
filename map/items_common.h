// Pieces the field item handlers of both directions share: the settings the
// numeric items read, the counts of the character items, the numeric items
// as rows of reader and writer, positions, dates and the trimming of a
// delimited output field.
#pragma once
#include <cstdint>

#include "convert/driver.h"  // PcStyleHost
#include "map/map_runtime.h"

namespace zq {

// The code table settings of the numeric items, from the working values in force.
NumericHost CurrentNumericHost();

// "PC-style host with HostFile Data": the host file is text, so packed and
// binary host fields cannot be in it.
inline bool PcTextHost(const MapRunState& run) { return run.settings.hostFileData && PcStyleHost(); }

// Input count of the character items: the first width when it is given,
// valid and not larger than what is left, else what is left.
uint32_t CharacterInputCount(const MapRunState& run, const MapItem& item);
// "$" of an output width: the used length of a Windows record, the length
// (capacity) of a host record.
unsigned OutputDollar(const MapRunState& run);
// Output count of the character items: the second width when valid, else
// `inputCount`; at most the room left.
uint32_t CharacterOutputCount(const MapRunState& run, const MapItem& item, uint32_t inputCount);

// Of the `count` input bytes at the input position, those that are data:
// the 0x00 fill of a short last record is not converted by the kanji items.
uint32_t InputDataCount(const InputRecord& in, uint32_t count);

// Kanji (pure double-byte) field outside a Select: converts the `inputCount`
// bytes at the input position with `convert` into the item's output count,
// fills what is left with the kanji blank `blank` and a last odd byte with
// `halfBlank`, and moves both positions on.
using KanjiFieldConverter = uint32_t (*)(const uint8_t* src, uint32_t count, uint8_t* dst, uint32_t size);
void WriteKanjiField(MapRunState& run, const MapItem& item, uint32_t inputCount, KanjiFieldConverter convert,
                     const uint8_t blank[2], uint8_t halfBlank);

// Sets the kanji log's site for a field that starts at the input and output
// positions now: the item number and the field's offsets in the records.
void SetKanjiLogField(const MapRunState& run, const MapItem& item);
// The 1-based number of the item at `address` among the items of `program`.
int MapItemNumber(const MapProgram& program, uint32_t address);

// ---- numeric items as rows ----------------------------------------------------
enum NumericReader : uint8_t { kReadZoned, kReadPacked, kReadBinary, kReadDisplay };
enum NumericWriter : uint8_t {
  kWriteZoned,
  kWritePacked,
  kWriteBinary,
  kWriteDisplay,      // BinDisp, and ZoneDisp / PackDisp towards the host
  kWritePictureText,  // Zone / Pack towards Windows (32-character picture text)
};
struct NumericItemRow {
  NumericReader reader;
  NumericWriter writer;
  bool skipInDataFile;  // not carried out in GetData / PutData (text records)
  bool skipPcText;      // not carried out with a PC-style host and HostFile Data
};
// Runs a numeric item of the running direction: the first parameter is the
// input side, the second the output side (a picture, binary picture or width
// by the reader and writer kinds).
void NumericItem(MapRunState& run, const MapItem& item, const NumericItemRow& row);

// Gives a prepared row of such an item (map/map_runtime.h) the fast way of
// GetData where it fits: Zone and Pack text with a width that is the same
// for every record, BinDisp with its default width; it leaves the row alone
// otherwise. `run` gives the settings.
void PrepareNumericItem(const MapRunState& run, const NumericItemRow& row, PreparedItem* prepared);
// Makes a fast row also run the "," row that follows it (a delimited output
// without Compress), where its handler can; false when it cannot.
bool FoldCommaInto(PreparedItem& row);

// ---- positions, years, dates -------------------------------------------------
void ItemSetPositions(MapRunState& run, const MapItem& item);  // "@"
void ItemSkipInput(MapRunState& run, const MapItem& item);     // "^"
void ItemSkipOutput(MapRunState& run, const MapItem& item);    // "_"
void ItemYear(MapRunState& run, const MapItem& item);
void ItemDateDelim(MapRunState& run, const MapItem& item);
// Date: the input read through `inTable`, the output written through
// `outTable` (nullptr: as they are).
void DateItem(MapRunState& run, const MapItem& item, const uint8_t* inTable, const uint8_t* outTable);
// A prepared row of a Date item with its masks decoded (valid masks only),
// the input read through `inTable` and the output written as it is.
void PrepareDateItem(const uint8_t* inTable, PreparedItem* prepared);
// BinaryX: bytes copied untranslated, the written bytes reversed.
void ByteSwapItem(MapRunState& run, const MapItem& item);

// ---- delimited output ------------------------------------------------------------
enum class BlankCode : uint8_t { kShiftJis, kEuc };
// Closes a field of a delimited output: with `trim`, the blanks (0x20 and the
// full-width blank of `code`) at the end of what was written are taken back;
// the field end is remembered and `mark` appended when it fits.
void CloseOutputField(OutputRecord& out, uint8_t mark, bool trim, BlankCode code);
// Its end: the field written up to `was` (at most the capacity) ends at
// `end` (what a trim left), the mark after it.
inline void CloseOutputFieldAt(OutputRecord& out, uint32_t was, uint32_t end, uint8_t mark) {
  // What the trim took back no longer counts as written, unless the record
  // was already written further on (after an "@" moved back).
  const bool atEnd = out.used <= was;
  out.position = end;
  out.fieldEnd = static_cast<int32_t>(end);
  if (out.Room() >= 1) out.bytes[out.position++] = mark;
  if (atEnd) out.used = out.position;
  NoteOutputEnd(out);
}
// Appends `bytes` when all of them fit.
void AppendWhole(OutputRecord& out, const uint8_t* bytes, uint32_t n);
// The delimited input: makes the next field of the line the input record.
void NextInputField(MapRunState& run);
// "@@": the field numbered by the width ("." = current field, "$" = field
// count) becomes the input record; an invalid value passes over all fields.
void ItemSelectField(MapRunState& run, const MapItem& item);

}  // namespace zq
