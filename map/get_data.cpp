// GetData and GetRand: host data files into Windows data (line) or random
// (fixed-length) files, record by record through the compiled map. Also the
// pieces both directions share (map/data_commands.h).
#include <algorithm>
#include <array>
#include <cstring>

#include "codes/code_tables.h"
#include "codes/unconverted_log.h"
#include "command/errors.h"
#include "command/handlers.h"
#include "command/options.h"
#include "command/run_state.h"
#include "convert/conversion_options.h"
#include "map/data_commands.h"
#include "map/map_program.h"
#include "map/map_trace.h"
#include "platform/encoding.h"

namespace zq {

// ---- shared option words ---------------------------------------------------------------

namespace {

bool AtFieldEnd(const char* text, size_t at) {
  char c = text[at];
  return c == '\0' || c == '\t' || c == ';' || c == '/';
}

const OptionEntry kDelimiterWords[] = {
    {"By", "B "}, {"COMma", ","}, {",", ","}, {"TAB", "\t"}, {"SPace", " "},
    {"Compress", "C+"}, {"NoCompress", "C-"}, {"", ""},
};
const OptionEntry kHostFileKinds[] = {{"Data", "D "}, {"Random", "R "}, {"", ""}};

// The first row of `table` whose keyword fills the field at the cursor. A
// row that matches only the start of the field ("COMma" against "Compress")
// gives way to the later rows. nullptr and the cursor unchanged when none.
const char* MatchWholeField(const char* text, const OptionEntry* table) {
  const size_t start = ParseCursor;
  for (const OptionEntry* row = table; row->keyword[0] != '\0'; ++row) {
    const OptionEntry one[2] = {*row, {"", ""}};
    ParseCursor = start;
    const char* code = MatchKeyword(text, one);
    if (code != nullptr && AtFieldEnd(text, ParseCursor)) return row->code;
  }
  ParseCursor = start;
  return nullptr;
}

}  // namespace

int ReadDelimiterWords(const ConversionJob& job, const char* text, bool allowCompress,
                       DelimiterChoice* choice) {
  for (;;) {
    const size_t start = ParseCursor;
    const char* word = MatchWholeField(text, kDelimiterWords);
    if (word == nullptr) break;
    if (word[0] == 'C' && (word[1] == '+' || word[1] == '-')) {
      if (!allowCompress) {
        ParseCursor = start;
        break;
      }
      choice->compress = word[1] == '+';
      continue;
    }
    if (word[0] == 'B') {
      // "By" names the delimiter in the next field.
      word = MatchWholeField(text, kDelimiterWords);
      if (word == nullptr || word[0] == 'B' || word[0] == 'C') {
        if (text[ParseCursor] == '\t') ++ParseCursor;  // report the word that is wrong
        return ReportOptionError(text);
      }
    }
    choice->delimiter = static_cast<uint8_t>(word[0]);
  }
  return EndOfOption(job, text);
}

int ReadHostFileKind(const ConversionJob& job, const char* text, bool* data) {
  const char* kind = MatchWholeField(text, kHostFileKinds);
  if (kind == nullptr) return ReportOptionError(text);
  *data = kind[0] == 'D';
  return EndOfOption(job, text);
}

int ReadSizeExpression(const ConversionJob& job, const char* text, SizeExpression* size) {
  size_t cursor = ParseCursor;
  if (text[cursor] == '\t') ++cursor;
  if (CompileExpression(text, &cursor, size->form, sizeof size->form) <= 0) return ReportOptionError(text);
  ParseCursor = cursor;
  size->set = true;
  return EndOfOption(job, text);
}

uint32_t EvaluateSize(const SizeExpression& size, int hostRecordLength) {
  if (!size.set) return static_cast<uint32_t>(hostRecordLength);
  long v = EvaluateExpression(size.form, 0, static_cast<unsigned>(hostRecordLength));
  if (v < 0 || v > static_cast<long>(kMapRecordSize)) return kMapRecordSize;
  return static_cast<uint32_t>(v);
}

uint32_t EvaluateSizeText(std::string_view text, int hostRecordLength) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.empty()) return static_cast<uint32_t>(hostRecordLength);
  long v = EvaluateExpressionText(text, 0, static_cast<unsigned>(hostRecordLength));
  if (v < 0 || v > static_cast<long>(kMapRecordSize)) return kMapRecordSize;
  return static_cast<uint32_t>(v);
}

// ---- delimited input lines ---------------------------------------------------------

namespace {

// Bytes the splitter must look at one by one (besides the delimiter).
enum : uint8_t { kPlain = 0, kLineEnd, kDropCr, kNul, kQuote, kEofByte };
constexpr auto kSplitClass = [] {
  std::array<uint8_t, 256> t{};
  t['\n'] = kLineEnd;
  t[kFormFeed] = kLineEnd;
  t['\r'] = kDropCr;
  t[0] = kNul;
  t['"'] = kQuote;
  t[kEofMark] = kEofByte;
  return t;
}();

// Outside quotes: the plain bytes and the delimiters that close fields, up
// to the first other byte that needs a look, the last field that is kept or
// the end of the room (the byte rules take those). Returns the bytes used.
size_t SplitPlainBytes(const uint8_t* p, size_t n, uint8_t delimiter, InputRecord& in, uint32_t* storedInOut,
                       int* fieldInOut) {
  uint32_t stored = *storedInOut;
  int field = *fieldInOut;
  size_t i = 0;
  for (;;) {
    const size_t plain = CopyPlainBytes(p + i, n - i, delimiter, in.bytes + stored, kMapRecordSize - stored);
    i += plain;
    stored += static_cast<uint32_t>(plain);
    if (i == n || p[i] != delimiter || field + 1 == kMapFieldMax) break;
    in.fieldLength[field] = stored - in.fieldBegin[field];
    in.fieldBegin[++field] = stored;
    ++i;
  }
  *storedInOut = stored;
  *fieldInOut = field;
  return i;
}

}  // namespace

long ReadDelimitedLine(LineReader& r, uint8_t delimiter, InputRecord& in) {
  r.lastConsumed = 0;
  if (r.atEofMark || r.file == nullptr) return 0;
  uint32_t stored = 0;
  int field = 0;          // the field being read
  bool dropping = false;  // past the last field that is kept
  bool quoted = false;
  bool lineEnded = false;
  size_t used = 0;        // bytes of the file this line took
  in.fieldBegin[0] = 0;
  while (!lineEnded) {
    std::span<const uint8_t> chunk;
    if (int err = r.file->Peek(1, chunk); err != 0) {
      SetHxError(kHxWinRead, err);
      ReportError(Msg::WinReadError, nullptr);
      return -1;
    }
    if (chunk.empty()) break;
    const uint8_t* p = chunk.data();
    const size_t n = chunk.size();
    size_t i = 0;
    while (i < n) {
      if (!dropping) {
        // The plain bytes in front of the next one that needs a look.
        if (quoted) {
          const size_t plain = CopyPlainBytes(p + i, n - i, delimiter, in.bytes + stored, kMapRecordSize - stored);
          i += plain;
          stored += static_cast<uint32_t>(plain);
        } else {
          i += SplitPlainBytes(p + i, n - i, delimiter, in, &stored, &field);
        }
        if (i == n) break;
      }
      const uint8_t b = p[i];
      if (b == delimiter && !quoted) {
        ++i;
        if (dropping) continue;
        in.fieldLength[field] = stored - in.fieldBegin[field];
        if (++field == kMapFieldMax) {
          dropping = true;
        } else {
          in.fieldBegin[field] = stored;
        }
        continue;
      }
      switch (kSplitClass[b]) {
        case kLineEnd:
          lineEnded = true;
          break;
        case kDropCr:
          ++i;
          continue;
        case kNul:
          if (r.keepNul) break;
          ++i;
          continue;
        case kQuote:
          quoted = !quoted;
          ++i;
          continue;
        case kEofByte:
          if (r.stopAtEofMark) {
            r.atEofMark = true;
            lineEnded = true;
          }
          break;
        default:
          break;
      }
      if (lineEnded) break;
      if (!dropping && stored < kMapRecordSize) in.bytes[stored++] = b;
      ++i;
    }
    if (lineEnded) {
      // The LF, form feed or 0x1A is used up with the line.
      r.file->Consume(i + 1);
      used += i + 1;
    } else {
      r.file->Consume(n);
      used += n;
    }
  }
  r.lastConsumed = used;
  // A 0x1A at the very start of a line ends the data without a record.
  if (used == 0 || (r.atEofMark && used == 1)) return 0;
  if (!dropping) in.fieldLength[field] = stored - in.fieldBegin[field];
  in.fieldCount = dropping ? kMapFieldMax : field + 1;
  in.size = stored;
  in.fill = 0;
  SelectInputField(in, 0);
  return static_cast<long>(used);
}

// ---- delimited output records ----------------------------------------------------

namespace {

bool IsEucDouble(uint8_t c) { return c >= 0xA1 && c <= 0xFE; }

// Width of the character at `i` and whether it is a blank.
size_t CharAt(const uint8_t* s, size_t i, size_t n, bool euc, bool* blank) {
  const uint8_t c = s[i];
  if (euc) {
    if (c == 0x8E && i + 1 < n) return *blank = false, 2;
    if (c == 0x8F && i + 2 < n) return *blank = false, 3;
    if (IsEucDouble(c) && i + 1 < n && IsEucDouble(s[i + 1])) return *blank = c == 0xA1 && s[i + 1] == 0xA1, 2;
  } else if (IsCp932Lead(c) && i + 1 < n) {
    return *blank = c == 0x81 && s[i + 1] == 0x40, 2;
  }
  *blank = c == ' ';
  return 1;
}

}  // namespace

size_t TrimDataBlanks(const uint8_t* bytes, size_t n, bool euc) {
  // 0x20 is never the second byte of a pair: those go at once; only a
  // double-byte blank at the end needs the walk that tells leads from trails.
  while (n > 0 && bytes[n - 1] == ' ') --n;
  const uint8_t w0 = euc ? 0xA1 : 0x81, w1 = euc ? 0xA1 : 0x40;
  if (n < 2 || bytes[n - 1] != w1 || bytes[n - 2] != w0) return n;
  size_t end = 0;
  for (size_t i = 0; i < n;) {
    bool blank;
    i += CharAt(bytes, i, n, euc, &blank);
    if (!blank) end = i;
  }
  return end;
}

size_t FinishDelimited(const uint8_t* in, size_t n, uint8_t* out, uint8_t delimiter, bool compress,
                       bool euc) {
  // A field start is a character start, and 0xFF is neither a Shift-JIS nor
  // an EUC trail byte: fields are found with memchr and copied whole, or
  // without Compress the marks replaced where they stand.
  if (!compress) {
    // Every mark becomes the delimiter where it stands, 16 bytes at a time.
    using Bytes16 = uint8_t __attribute__((vector_size(16)));
    const Bytes16 mark = Bytes16{} + kSeparatorMark, with = Bytes16{} + delimiter;
    auto replace16 = [&](size_t at) {
      Bytes16 v;
      std::memcpy(&v, in + at, 16);
      const Bytes16 hit = reinterpret_cast<Bytes16>(v == mark);
      v = (v & ~hit) | (with & hit);
      std::memcpy(out + at, &v, 16);
    };
    if (n < 16) {
      for (size_t i = 0; i < n; ++i) out[i] = in[i] == kSeparatorMark ? delimiter : in[i];
      return n;
    }
    for (size_t i = 0; i + 16 <= n; i += 16) replace16(i);
    if (n % 16 != 0) replace16(n - 16);  // the last bytes, over some done already
    return n;
  }
  const uint8_t w0 = euc ? 0xA1 : 0x81, w1 = euc ? 0xA1 : 0x40;
  size_t w = 0;
  size_t i = 0;
  for (;;) {
    for (;;) {  // the blanks at the start of the field go
      if (i < n && in[i] == ' ') {
        ++i;
      } else if (i + 1 < n && in[i] == w0 && in[i + 1] == w1) {
        i += 2;
      } else {
        break;
      }
    }
    const void* mark = i < n ? std::memchr(in + i, kSeparatorMark, n - i) : nullptr;
    const size_t end = mark != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(mark) - in) : n;
    std::memcpy(out + w, in + i, end - i);
    w += end - i;
    if (end >= n) return w;
    out[w++] = delimiter;
    i = end + 1;
  }
}

void BeginOutputRecords(uint32_t capacity, uint8_t fill) {
  ResetOutputRecord(capacity, fill);
  MapOutput.reached = 0;
}

void ClearOutputRecord(uint8_t fill) {
  OutputRecord& out = MapOutput;
  uint32_t reached = std::max({out.reached, out.used, out.position});
  if (reached > out.capacity) reached = out.capacity;
  std::memset(out.bytes, fill, reached);
  out.fill = fill;
  out.position = 0;
  out.used = 0;
  out.reached = 0;
  out.fieldEnd = -1;
}

// ---- the record loop of both directions ------------------------------------------------

long ReadFixedRecord(ConversionJob& job, uint32_t size, bool eofMark, bool* atEnd) {
  std::span<const uint8_t> record;
  if (int err = job.input.ReadRecord(size, record); err != 0) {
    // The read message of the line services, so that every way of reading a
    // file tells a failure alike.
    SetHxError(kHxWinRead, err);
    ReportError(Msg::WinReadError, nullptr);
    return -1;
  }
  size_t n = record.size();
  if (eofMark && n > 0) {
    const void* mark = std::memchr(record.data(), kEofMark, n);
    if (mark != nullptr) {
      n = static_cast<size_t>(static_cast<const uint8_t*>(mark) - record.data());
      *atEnd = true;
    }
  }
  if (n == 0) return 0;
  LoadInputRecord(record.data(), static_cast<uint32_t>(n), size);
  return static_cast<long>(record.size());
}

void BeginDataFile(const MapConversionSettings& settings, const DataRecordFormat& format) {
  MapRun.settings = settings;
  MapRun.sysRecNum = 0;
  BeginOutputRecords(format.capacity, format.fill);
  LogSite = KanjiLogSite{};
}

void ConvertDataRecord(ConversionJob& job, const PreparedMap& prepared) {
  LogSite.record = static_cast<int64_t>(job.recordsDone);
  ++MapRun.sysRecNum;  // the record's number, from 1, while the map runs over it
  RunPreparedRecord(MapRun, prepared);
  ++job.recordsDone;
}

uint32_t OutputRecordLength(const DataRecordFormat& format) {
  const OutputRecord& out = MapOutput;
  if (format.fixed) return format.capacity;
  uint32_t length = std::min(out.used, format.capacity);
  if (format.delimited && MapRun.lastItemOpcode == MapSeparatorOpcode(format.direction) && length > 0 &&
      out.bytes[length - 1] == kSeparatorMark)
    --length;
  if (format.compress) length = static_cast<uint32_t>(TrimDataBlanks(out.bytes, length, format.euc));
  return length;
}

int FinishDataRecord(ConversionJob& job, const DataRecordFormat& format, uint32_t length, bool skip) {
  const bool dropped = MapRun.pending == kPendingQuit && !(MapRun.quitMode & kQuitRecDone);
  // A line always has its line end, so that an empty record stays an empty
  // line; a fixed record of /Size 0 is nothing.
  const uint32_t total = length + format.lineEnd;
  if (format.variable) {
    if (!dropped && !skip && length > 0 && WriteVariableRecord(job, MapOutput.bytes, length) != 0) return -1;
  } else if (!dropped && !skip && total > 0) {
    uint8_t* dst = job.output.Reserve(total);
    if (dst == nullptr) return WriteFailureReport(job, job.output.Error());
    const OutputRecord& out = MapOutput;
    size_t n = format.delimited
                   ? FinishDelimited(out.bytes, length, dst, format.delimiter, format.compress, format.euc)
                   : (std::memcpy(dst, out.bytes, length), static_cast<size_t>(length));
    if (format.lineEnd == 2) dst[n++] = '\r';
    if (format.lineEnd >= 1) dst[n++] = '\n';
    job.output.Commit(n);
    if (job.output.Error() != 0) return WriteFailureReport(job, job.output.Error());
  }
  ClearOutputRecord(format.fill);
  return MapRun.pending == kPendingQuit && (MapRun.quitMode & kQuitEof) ? 1 : 0;
}

int EndDataFile(ConversionJob& job) {
  // A long Loop stops its record when the user cancels; that is a cancel of
  // the file, not its end.
  if (ConversionCancelled()) return -1;
  ReportConversionDone(job);
  return 0;
}

void StartGetTrace(const std::string& titleLine) { BeginMapTraceFile(titleLine, ConversionMap(HostToWin)); }
void StartPutTrace(const std::string& titleLine) { BeginMapTraceFile(titleLine, ConversionMap(WinToHost)); }

DataTraceScope::~DataTraceScope() { EndMapTraceFile(); }

// ---- GetData and GetRand ------------------------------------------------------------

namespace {

struct GetOptions {
  bool delimited = false;         // /Delimited (GetData only)
  DelimiterChoice windows;        // its delimiter and Compress
  bool hostFileData = false;      // /HostFile Data
  bool hostDelimited = false;     // /HostDelimited
  DelimiterChoice host;           // the host delimiter
  bool squeeze = false;           // /HostSQueeze
  SizeExpression size;            // /Size (GetRand)
};
GetOptions gGet;

const OptionEntry kGetDataOptions[] = {
    {"Delimited", "D+"},        {"NonDelimited", "D-"},   {"MAP", "M "},
    {"Query", "Q+"},            {"NoQuery", "Q-"},        {"MultiVolume", "MV"},
    {"SingleVolume", "SV"},     {"LIMit", "L+"},          {"NoLIMit", "L-"},
    {"EOF", "E+"},              {"NoEOF", "E-"},
    // Ahead of "HostSize", which would otherwise take "HostSQueeze" (and
    // "/HSQ") as "HostS" and fail on the rest.
    {"HostSQueeze", "S+"},      {"HostNoSQueeze", "S-"},  {"ISize", "IS"},
    {"HostSize", "IS"},         {"HostFile", "IF"},       {"HostDelimited", "I+"},
    {"HostNonDelimited", "I-"}, {"HostTabExpand", "X+"},  {"HostNoTabExpand", "X-"},
    {"HostEOF", "O+"},          {"HostNoEOF", "O-"},      {"HostVariable", "VR"}, {"", ""},
};
const OptionEntry kGetRandOptions[] = {
    {"MAP", "M "},              {"Query", "Q+"},          {"NoQuery", "Q-"},
    {"MultiVolume", "MV"},      {"SingleVolume", "SV"},   {"Size", "S "},
    {"LIMit", "L+"},            {"NoLIMit", "L-"},        {"EOF", "E+"},
    {"NoEOF", "E-"},            {"HostSQueeze", "S+"},    {"HostNoSQueeze", "S-"},
    {"ISize", "IS"},            {"HostSize", "IS"},       {"HostFile", "IF"},
    {"HostDelimited", "I+"},    {"HostNonDelimited", "I-"}, {"HostTabExpand", "X+"},
    {"HostNoTabExpand", "X-"},  {"HostEOF", "O+"},        {"HostNoEOF", "O-"},
    {"HostVariable", "VR"}, {"", ""},
};

const char* const kGetDataDefaults[] = {
    "/MultiVolume\t/NoLIMit\t/NoEOF\t/Delimited\tBy\tCOMma\tCompress\t/NoQuery",
    "/NonDelimited\t/HostSize\t256\t/HostFile\tData\t/HostNonDelimited\t/HostNoTabExpand\t/HostNoSQueeze\t"
    "/HostEOF\t/MAP\tAnk\t",
};
const char* const kGetRandDefaults[] = {
    "/MultiVolume\t/NoLIMit\t/NoEOF\t/NoQuery",
    "/HostSize\t256\t/HostFile\tRandom\t/HostNonDelimited\t/HostNoTabExpand\t/HostNoSQueeze\t/HostEOF\t"
    "/Size\t$\t/MAP\tAnk",
};

int GetOption(const char* text, const char* code) {
  ConversionJob& job = JobOf(Direction::HostToWin);
  int rc = CommonOption(job, text, code);
  if (rc <= 0) return rc;
  const char a = code[0], b = code[1];
  if (a == 'M') {
    if (CompileMapOption(text, HostToWin) != 0) return -1;
    return EndOfOption(job, text);
  }
  if (a == 'D' && b == '+') {
    gGet.delimited = true;
    return ReadDelimiterWords(job, text, true, &gGet.windows);
  }
  if (a == 'I' && b == '+') {
    gGet.hostDelimited = true;
    return ReadDelimiterWords(job, text, false, &gGet.host);
  }
  if (a == 'I' && b == 'F') return ReadHostFileKind(job, text, &gGet.hostFileData);
  if (a == 'S' && b == ' ') return ReadSizeExpression(job, text, &gGet.size);
  if (a == 'D' && b == '-') {
    gGet.delimited = false;
  } else if (a == 'I' && b == '-') {
    gGet.hostDelimited = false;
  } else if (a == 'S' && (b == '+' || b == '-')) {
    gGet.squeeze = b == '+';
  } else {
    return ReportOptionError(text);
  }
  return EndOfOption(job, text);
}

enum class HostInput { kFixed, kVariable, kLines, kDelimitedLines };

// The record loop of GetDataFile for fixed records and a map of fields at
// fixed places (RecordColumns): the records are read a batch at a time and
// converted row by row; each record's line then goes out in turn, or, for a
// record a row could not convert (and a short last record), the record runs
// through the prepared map as in the plain loop. What reaches the output,
// the progress and the numbering are those of the plain loop.
int GetDataColumns(ConversionJob& job, const DataRecordFormat& format, const PreparedMap& prepared,
                   const RecordColumns& columns, uint32_t recordLength) {
  constexpr uint32_t kBatch = 256;
  const uint32_t lineStride = columns.outBytes + 16;
  const uint32_t lineLength = columns.outBytes - (columns.lastComma ? 1 : 0);
  std::vector<uint8_t> records(size_t{kBatch} * recordLength + 16);
  std::vector<uint8_t> lines(size_t{kBatch} * lineStride);
  uint32_t sizes[kBatch];
  uint8_t bad[kBatch];
  for (;;) {
    uint32_t count = 0;
    int readError = 0;
    bool last = false;
    while (count < kBatch) {
      if (job.limitOn && job.recordsDone + count >= static_cast<uint64_t>(job.limit)) {
        last = true;
        break;
      }
      std::span<const uint8_t> record;
      if (int err = job.input.ReadRecord(recordLength, record); err != 0) {
        readError = err;
        break;
      }
      if (record.empty()) {
        last = true;
        break;
      }
      std::memcpy(records.data() + size_t{count} * recordLength, record.data(), record.size());
      sizes[count] = static_cast<uint32_t>(record.size());
      bad[count] = record.size() < recordLength ? 1 : 0;
      ++count;
    }
    RunRecordColumns(columns, records.data(), recordLength, count, lines.data(), lineStride, format.delimiter, bad);
    for (uint32_t b = 0; b < count; ++b) {
      job.bytesConsumed += sizes[b];
      if (ConversionCancelled()) return -1;
      if (bad[b] != 0) {
        LoadInputRecord(records.data() + size_t{b} * recordLength, sizes[b], recordLength);
        ConvertDataRecord(job, prepared);
        const uint32_t length = OutputRecordLength(format);
        ReportConversionProgress(job);
        const int end = FinishDataRecord(job, format, length, false);
        if (end < 0) return -1;
        if (end > 0) return EndDataFile(job);
        continue;
      }
      LogSite.record = static_cast<int64_t>(job.recordsDone);
      ++MapRun.sysRecNum;
      ++job.recordsDone;
      ReportConversionProgress(job);
      uint8_t* dst = job.output.Reserve(lineLength + 2);
      if (dst == nullptr) return WriteFailureReport(job, job.output.Error());
      std::memcpy(dst, lines.data() + size_t{b} * lineStride, lineLength);
      dst[lineLength] = '\r';
      dst[lineLength + 1] = '\n';
      job.output.Commit(lineLength + 2);
      if (job.output.Error() != 0) return WriteFailureReport(job, job.output.Error());
    }
    if (readError != 0) {
      // The read message of the line services, as ReadFixedRecord gives it.
      SetHxError(kHxWinRead, readError);
      ReportError(Msg::WinReadError, nullptr);
      return -1;
    }
    if (last || count == 0) break;
  }
  return EndDataFile(job);
}

int GetDataFile(ConversionJob& job) {
  DataTraceScope traceScope;
  const bool random = job.kind == 'R';
  const bool euc = CodeValues.hostKanjiCode == kKanjiEuc;
  const HostInput how = job.variable.on                         ? HostInput::kVariable
                        : !(PcStyleHost() && gGet.hostFileData) ? HostInput::kFixed
                        : gGet.hostDelimited                   ? HostInput::kDelimitedLines
                                                               : HostInput::kLines;
  const uint32_t recordLength = static_cast<uint32_t>(job.recordLength);
  DataRecordFormat format;
  format.direction = HostToWin;
  format.fixed = random;
  format.capacity = random ? EvaluateSize(gGet.size, job.recordLength) : kDataLineRoom;
  format.fill = random ? 0x00 : 0x20;
  format.delimited = !random && gGet.delimited;
  format.delimiter = gGet.windows.delimiter;
  format.compress = format.delimited && gGet.windows.compress;
  format.lineEnd = random ? 0 : 2;

  MapConversionSettings settings;
  settings.randomFile = random;
  settings.delimitedOutput = format.delimited;
  settings.compress = format.compress;
  settings.hostFileData = gGet.hostFileData && how != HostInput::kVariable;
  settings.hostDelimited = how == HostInput::kDelimitedLines;
  BeginDataFile(settings, format);
  // A part of the file numbers its records from its first one.
  MapRun.sysRecNum = static_cast<long>(job.recordsDone);
  VariableReader variable;
  // The map's items decoded once for the file.
  PreparedMap prepared;
  PrepareMap(MapRun, ConversionMap(HostToWin), &prepared);
  RecordColumns columns;
  if (how == HostInput::kFixed && format.delimited && !format.compress && format.lineEnd == 2 && !MapTraceRecording &&
      MapRun.observer == nullptr && MapRun.stepLimit == 0 && PlanRecordColumns(prepared, &columns) &&
      recordLength >= columns.inBytes && recordLength + 16 <= kMapRecordSize &&
      columns.outBytes + 16 <= format.capacity) {
    return GetDataColumns(job, format, prepared, columns, recordLength);
  }

  for (;;) {
    if (job.limitOn && job.recordsDone >= static_cast<uint64_t>(job.limit)) break;
    long got;
    switch (how) {
      case HostInput::kFixed: {
        bool atEnd = false;
        got = ReadFixedRecord(job, recordLength, false, &atEnd);
        break;
      }
      case HostInput::kVariable: {
        std::span<const uint8_t> record;
        got = ReadVariableRecord(job, variable, record);
        if (got > 0) LoadInputRecord(record.data(), static_cast<uint32_t>(record.size()));
        break;
      }
      case HostInput::kLines: {
        int n = ReadHostLine();
        if (n == -1) return -1;
        if (n == -2) {
          got = 0;
          break;
        }
        size_t kept = TrimTrailingBlanks(HostLineReader.line, static_cast<size_t>(n), euc ? kTrimEuc : kTrimShiftJis);
        LoadInputRecord(HostLineReader.line, static_cast<uint32_t>(kept));
        got = std::max<long>(static_cast<long>(HostLineReader.lastConsumed), 1);
        break;
      }
      case HostInput::kDelimitedLines:
        got = ReadDelimitedLine(HostLineReader, gGet.host.delimiter, MapInput);
        break;
    }
    if (got < 0) return -1;
    if (got == 0) break;
    job.bytesConsumed += how == HostInput::kFixed || how == HostInput::kVariable ? static_cast<uint64_t>(got)
                                                                                 : HostLineReader.lastConsumed;
    if (ConversionCancelled()) return -1;
    const bool inputEmpty = MapInput.size == 0;

    ConvertDataRecord(job, prepared);
    const uint32_t length = OutputRecordLength(format);
    ReportConversionProgress(job);
    // Only /HostSQueeze drops the line of an empty host line.
    int end = FinishDataRecord(job, format, length, gGet.squeeze && inputEmpty);
    if (end < 0) return -1;
    if (end > 0) break;
  }
  return EndDataFile(job);
}

int RunGetCommand(const char* buffer, char kind) {
  if (!BeginConversion(Direction::HostToWin)) return -1;
  ConversionJob& job = JobOf(Direction::HostToWin);
  ResetConversionJob(job, Direction::HostToWin, kind, GetDataFile);
  job.startTrace = StartGetTrace;
  // The trace follows the records of one run in order.
  job.keepWhole = MapTraceIsOn();
  gGet = GetOptions{};
  const bool data = kind == 'D';
  int rc = ParseConversionCommand(job, buffer, data ? kGetDataDefaults : kGetRandDefaults, 2, GetOption,
                                  data ? kGetDataOptions : kGetRandOptions);
  if (!data) gGet.delimited = false;
  job.recordsOnPcHost = !gGet.hostFileData;  // read as fixed records whatever the host (GetDataFile)
  job.hostLineUnits = gGet.hostDelimited ? InputUnits::kDelimitedLines : InputUnits::kLines;
  if (rc == 0) rc = RunHostToWin(job);
  EndMapTraceFile();
  EndConversion(Direction::HostToWin);
  return rc;
}

}  // namespace

const OptionEntry* GetDataOptionTable(bool random) { return random ? kGetRandOptions : kGetDataOptions; }

int CmdGetData(const char* buffer) { return RunGetCommand(buffer, 'D'); }
int CmdGetRand(const char* buffer) { return RunGetCommand(buffer, 'R'); }

}  // namespace zq
