// Pieces shared by the data and random conversions (GetData, GetRand in
// map/get_data.cpp; PutData, PutRand in map/put_data.cpp): the delimited line
// splitter, the finishing of a delimited output record, the option words of
// delimiters and the per-file "/Size" expression.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "convert/driver.h"
#include "convert/line_services.h"
#include "map/map_opcodes.h"
#include "map/map_runtime.h"

namespace zq {

// The separator mark the "," item leaves in a delimited output record; the
// record loop replaces it by the delimiter character when it writes.
inline constexpr uint8_t kSeparatorMark = 0xFF;
inline constexpr uint8_t kFormFeed = 0x0C;
// Room of an output text line before its line end.
inline constexpr uint32_t kDataLineRoom = 32766;

// ---- option words ----------------------------------------------------------------

// What "/Delimited" and "/HostDelimited" may carry.
struct DelimiterChoice {
  uint8_t delimiter = ',';
  bool compress = false;
};
// Reads the optional words after a delimited option: "By" and one of
// "COMma", ",", "TAB", "SPace"; with `allowCompress` also "Compress" and
// "NoCompress"; any of them in any order. A word must fill its field, so that
// a file operand that merely begins like a word ("Customer.csv") is left for
// the operand reader. Words not given leave `choice` as it was. 0, or -1
// after "オプションに誤りがあります．" ("By" without a delimiter word).
int ReadDelimiterWords(const ConversionJob& job, const char* text, bool allowCompress,
                       DelimiterChoice* choice);

// "/HostFile": "Data" (true) or "Random" (false). 0 or -1 after the report.
int ReadHostFileKind(const ConversionJob& job, const char* text, bool* data);

// "/Size": a width expression compiled now and evaluated per file.
struct SizeExpression {
  uint8_t form[256];
  bool set = false;
};
// Compiles the expression at the cursor. 0 or -1 after the report.
int ReadSizeExpression(const ConversionJob& job, const char* text, SizeExpression* size);
// The Windows record length of a file: "." = 0, "$" = the host record
// length; a failing expression or a result above 32768 gives 32768.
uint32_t EvaluateSize(const SizeExpression& size, int hostRecordLength);
// The same for the expression as a screen holds it: an empty text (blanks
// only) is "$"; a text that is not one expression, or a result below 0 or
// above 32768, gives 32768.
uint32_t EvaluateSizeText(std::string_view text, int hostRecordLength);

// ---- delimited input lines -----------------------------------------------------------

// Reads one delimited text line from `reader`'s file into `input`: the line
// (double quotes removed, CR dropped, NUL dropped unless the reader keeps it)
// with the start and length of every field, and field 0 selected. A field
// ends at `delimiter` outside double quotes; LF and form feed end the line
// whatever the quoting, so an unbalanced quote never runs past its line; a
// 0x1A ends the data when the reader stops there.
// Bounds: the first kMapRecordSize bytes of a line are kept, the rest is
// consumed and dropped (fields that start beyond it are empty); fields past
// the kMapFieldMax-th are consumed and dropped.
// Returns the number of bytes the line took from the file (> 0), 0 at the end
// of the data, or -1 after a read error (reported, code 9026).
long ReadDelimitedLine(LineReader& reader, uint8_t delimiter, InputRecord& input);

// ---- delimited output records ---------------------------------------------------------

// Length of `n` bytes without their trailing blanks: 0x20 and the full-width
// blank 0x81 0x40 (walked by characters, so a trail byte 0x40 is never taken
// for half a blank), and with `euc` the EUC blank 0xA1 0xA1 instead.
size_t TrimDataBlanks(const uint8_t* bytes, size_t n, bool euc);

// Writes a delimited record `in[0, n)` to `out`: with `compress` the blanks at
// the start of every field are left out (after each separator mark and at the
// start); every separator mark becomes `delimiter`. Returns the bytes written
// (at most n).
size_t FinishDelimited(const uint8_t* in, size_t n, uint8_t* out, uint8_t delimiter, bool compress,
                       bool euc);

// ---- the output record between records -------------------------------------------------

// Empties MapOutput for a new file: `capacity` bytes of `fill`.
void BeginOutputRecords(uint32_t capacity, uint8_t fill);
// Empties MapOutput after a record, written or dropped, over everything the
// record wrote (OutputRecord::reached), so that nothing of it shows through
// in a later record that skips over those positions.
void ClearOutputRecord(uint8_t fill);

// ---- the record loop of both directions ------------------------------------------------

// Reads the next fixed-length record of `size` bytes into MapInput; a short
// last record keeps the length, its missing bytes 0x00. With `eofMark` a 0x1A
// ends the data (*atEnd is then set and the record stops before it). Returns
// the bytes taken from the file (0 at the end of the data) or -1 after a
// reported read error (9026).
long ReadFixedRecord(ConversionJob& job, uint32_t size, bool eofMark, bool* atEnd);

// How the output records of a file are written.
struct DataRecordFormat {
  MapDirection direction = HostToWin;
  bool fixed = false;        // whole records of `capacity` bytes, else what the map wrote
  uint32_t capacity = 0;
  uint8_t fill = 0x20;       // the byte of an empty output record
  bool delimited = false;    // separator marks become `delimiter` (FinishDelimited)
  uint8_t delimiter = ',';
  bool compress = false;
  bool euc = false;          // blanks and line end of an EUC host
  uint8_t lineEnd = 0;       // bytes of line end: 0 none, 1 LF, 2 CR LF
  bool variable = false;     // each record behind its descriptor word (HostVariable)
};

// Starts a file: the map's settings, SysRecNum, an empty output record and
// the site of the unconverted-kanji log.
void BeginDataFile(const MapConversionSettings& settings, const DataRecordFormat& format);
// Runs the map, prepared for the file (PrepareMap), over the record in
// MapInput and counts it.
void ConvertDataRecord(ConversionJob& job, const PreparedMap& prepared);
// The length of the record the map built: a delimited record loses the
// separator mark of a final "," item and, with Compress, its trailing blanks.
uint32_t OutputRecordLength(const DataRecordFormat& format);
// Writes the first `length` bytes of the record with its line end, unless the
// map dropped the record or `skip` is set, then empties the record. Returns 0,
// 1 when the map ended the file with Quit EOF, or -1 after a reported write
// failure.
int FinishDataRecord(ConversionJob& job, const DataRecordFormat& format, uint32_t length, bool skip);
// The end of a file after its last record. 0, or -1 when the user cancelled.
int EndDataFile(ConversionJob& job);
// Start the map trace with the title line and the direction's conversion
// program (ConversionJob::startTrace).
void StartGetTrace(const std::string& titleLine);
void StartPutTrace(const std::string& titleLine);
// Held by the conversion of one file pair: the trace of the pair ends with
// it on every path, so that the later pairs of a Get command (whose trace
// starts with the first pair only) add nothing to it.
struct DataTraceScope {
  DataTraceScope() = default;
  DataTraceScope(const DataTraceScope&) = delete;
  DataTraceScope& operator=(const DataTraceScope&) = delete;
  ~DataTraceScope();
};

}  // namespace zq
