// Loading of the kanji range and correspondence tables.
#include "codes/kanji_tables.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "codes/code_tables.h"
#include "codes/kanji_convert.h"
#include "command/errors.h"
#include "command/keywords.h"
#include "command/run_state.h"
#include "platform/drive_names.h"
#include "platform/paths.h"

namespace zq {

// The one table state of the process: the loaders below fill it, and ResetKanjiTables and
// LoadKanjiTables clear or rebuild it.
KanjiTableState KanjiTables;

namespace {

// The rows in force until "Hx.knj" or a KKT header overrides them.
constexpr KanjiRanges kBuiltInRanges[] = {
    {kClassJis, {{0x21, 0x21, 0x7E, 0x7E}, {}, {}}},
    {kClassJis8080, {{0xA1, 0xA1, 0xFE, 0xFE}, {0x41, 0xA1, 0xA0, 0xFE}, {}}},
    {kClassUnisys, {{0xA1, 0xA1, 0xFE, 0xFE}, {0x30, 0xA1, 0x7E, 0xFE}, {0xA1, 0x21, 0xFE, 0x7E}}},
    {kClassNec, {{0x21, 0x21, 0x7E, 0x7E}, {0xA1, 0xA1, 0xFE, 0xFE}, {}}},
    {kClassIbm, {{0x41, 0x41, 0x7F, 0xFE}, {}, {}}},
    {kClassShiftJis, {{0x21, 0x21, 0x98, 0x7E}, {}, {}}},
    {kClassEuc, {{0xA1, 0xA1, 0xFE, 0xFE}, {}, {}}},
};

constexpr char kKanjiSystemFile[] = "Hx.knj";
constexpr char kIbmToWinFile[] = "IBMtoWIN.KCT";
constexpr char kWinToIbmFile[] = "WINtoIBM.KCT";
// The header is "KNJ" followed by a version digit, '1' or '2'.
constexpr size_t kKnjHeaderSize = 4;
// A version '1' record is exactly one KanjiRanges row: the class byte plus three areas of four
// bytes, 1 + 12 = 13.
constexpr size_t kKnjRecordSizeV1 = 13;
// A version '2' record is 1 leading byte + 13 row bytes + 4 trailing bytes = 18.
constexpr size_t kKnjRecordSizeV2 = 18;

// The name as the messages show it (CP932) and as the OS opens it.
struct TablePath {
  std::string shown;
  std::string os;
};

TablePath TableInInstallDirectory(const std::string& name) {
  TablePath p;
  p.shown = InstallPath(name);
  // Names from Windows installations may differ in case from the files here.
  p.os = ToOsPath(p.shown);
  return p;
}

// Closes a table file after an error; a failing close is reported too.
void CloseAfterError(std::FILE* f, Msg closeMessage, const std::string& shown) {
  if (std::fclose(f) != 0) ReportPathFailure(kHxOtherClose, errno, closeMessage, shown);
}

// Example: bytes 0x12, 0x34 give 0x1234, whatever the byte order of the host.
uint16_t BigEndian16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

}  // namespace

// Scans the built-in rows for the class; an unknown class falls back to the first row, the JIS
// row.
const KanjiRanges& BuiltInRanges(uint8_t kanjiClass) {
  for (const KanjiRanges& row : kBuiltInRanges) {
    if (row.kanjiClass == kanjiClass) return row;
  }
  return kBuiltInRanges[0];
}

int ReadKanjiSystemTable() {
  const uint8_t kanjiClass = CodeValues.kanjiClass;
  KanjiTables.ranges = BuiltInRanges(kanjiClass);
  // The fallback row for an unknown class carries kClassJis, so the class in force is written back
  // explicitly.
  KanjiTables.ranges.kanjiClass = kanjiClass;

  const TablePath path = TableInInstallDirectory(kKanjiSystemFile);
  std::FILE* f = std::fopen(path.os.c_str(), "rb");
  if (!f) return ReportPathFailure(kHxOtherOpen, errno, Msg::CannotOpen, path.shown);

  auto fault = [&](bool streamError) {
    int error = errno;
    if (streamError) {
      ReportPathFailure(kHxOtherRead, error, Msg::KanjiSystemReadError, path.shown);
    } else {
      ReportPathFailure(kHxBadContent, 0, Msg::KanjiSystemBad, path.shown);
    }
    CloseAfterError(f, Msg::CannotClose, path.shown);
    return -1;
  };

  uint8_t header[kKnjHeaderSize];
  size_t n = std::fread(header, 1, sizeof header, f);
  // A short read with the stream error set is a read error; a short read without it (end of file)
  // counts as bad content.
  if (n != sizeof header && std::ferror(f)) return fault(true);
  if (n != sizeof header || std::memcmp(header, "KNJ", 3) != 0) return fault(false);
  if (header[3] != '1' && header[3] != '2') return fault(false);

  // Version '1' records are a bare row; version '2' records frame it with
  // one leading and four trailing unused bytes.
  const bool v2 = header[3] == '2';
  const size_t recordSize = v2 ? kKnjRecordSizeV2 : kKnjRecordSizeV1;
  const size_t rowAt = v2 ? 1 : 0;
  uint8_t record[kKnjRecordSizeV2];
  for (;;) {
    n = std::fread(record, 1, recordSize, f);
    // Reaching end of file before a record for the class is reported as bad content; the built-in
    // row set above stays in force.
    if (n != recordSize) return fault(std::ferror(f) != 0);
    if (record[rowAt] == kanjiClass) break;
  }
  // Copies the 12 area bytes that follow the class byte of the matching record.
  std::memcpy(KanjiTables.ranges.area, record + rowAt + 1, sizeof KanjiTables.ranges.area);
  if (std::fclose(f) != 0) return ReportPathFailure(kHxOtherClose, errno, Msg::CannotClose, path.shown);
  return 0;
}

int LoadKktTable() {
  KanjiTableState& t = KanjiTables;
  t.kktLoaded = false;
  // The flag byte belongs to the KKT table in force: a refused or disabled
  // table must not change how codes of areas 2 and 3 convert.
  t.rangeFlags = 0;
  if (CodeValues.kktEnabled != 1) return 0;

  // The name ends three characters after its last '.', which must be "KKT".
  const std::string& field = CodeValues.kktFileName;
  const size_t dot = field.rfind('.');
  // The extension must have at least three characters after the dot, e.g. "A.KKT" has dot 1 and
  // size 5, and 5 >= 1 + 4.
  bool kkt = dot != std::string::npos && field.size() >= dot + 4;
  if (kkt) {
    for (int i = 0; i < 3; ++i) {
      // Each of the three characters is compared after FoldAscii, so the test does not depend on
      // case.
      if (FoldAscii(field[dot + 1 + i]) != "KKT"[i]) kkt = false;
    }
  }
  // Anything after the three extension characters is dropped, e.g. "TAB.KKTX" is opened as
  // "TAB.KKT".
  const std::string name = kkt ? field.substr(0, dot + 4) : field;
  const TablePath path = TableInInstallDirectory(name);
  // No OS call has failed here, so the error number passed is 0.
  if (!kkt) return ReportPathFailure(kHxOtherOpen, 0, Msg::KktCannotOpen, path.shown);

  std::FILE* f = std::fopen(path.os.c_str(), "rb");
  if (!f) return ReportPathFailure(kHxOtherOpen, errno, Msg::KktCannotOpen, path.shown);

  auto fault = [&](int code, Msg message, int error, bool withPath) {
    ReportPathFailure(code, error, message, withPath ? path.shown : std::string());
    CloseAfterError(f, Msg::KktCannotClose, path.shown);
    return -1;
  };
  auto readFault = [&](std::FILE* file) {
    return std::ferror(file) ? fault(kHxOtherRead, Msg::KktReadError, errno, true)
                             : fault(kHxBadContent, Msg::KktBad, 0, true);
  };

  uint8_t header[kKktHeaderSize];
  size_t n = std::fread(header, 1, sizeof header, f);
  if (n != sizeof header || std::memcmp(header, "KKT", 3) != 0) return readFault(f);
  // JIS + 8080 and its Unisys variant share tables: only the high digit counts.
  if ((header[7] & 0xF0) != (CodeValues.kanjiClass & 0xF0)) {
    return fault(kHxKktMismatch, Msg::KktClassMismatch, 0, false);
  }

  // Every slot starts as kNoEntry (0xFFFF), so codes without an entry in the file have no mapping.
  std::memset(t.kktHostToWin, 0xFF, sizeof t.kktHostToWin);
  std::memset(t.kktWinToHost, 0xFF, sizeof t.kktWinToHost);
  uint8_t entry[kKktEntrySize];
  for (;;) {
    n = std::fread(entry, 1, sizeof entry, f);
    // The table ends at a lone 0xFF byte at end of file; every other entry must be a full 8 bytes
    // with byte 1 zero.
    if (n == 1 && entry[0] == kKktEndMark) break;
    if (n != sizeof entry || entry[1] != 0) return readFault(f);
    // Bit 15 of each stored code is masked off before the range check.
    const uint16_t win = BigEndian16(entry + 2) & 0x7FFF;
    const uint16_t host = BigEndian16(entry + 4) & 0x7FFF;
    // Both indexes are checked before they are used, and ignored entries are checked too.
    if (win >= kWinIndexCount || host >= kHostIndexLimit) return readFault(f);
    if (entry[0] & kKktIgnored) continue;
    if (entry[0] & kKktHostToWin) t.kktHostToWin[host] = win;
    if (entry[0] & kKktWinToHost) t.kktWinToHost[win] = host;
  }
  // The header takes effect only after the whole file has been read and closed; on any failure
  // before this point kktLoaded stays false and rangeFlags stays 0.
  if (std::fclose(f) != 0) return ReportPathFailure(kHxOtherClose, errno, Msg::KktCannotClose, path.shown);

  std::memcpy(t.kktHeader, header, sizeof header);
  t.rangeFlags = header[6];
  t.ranges.kanjiClass = header[7];
  // Header bytes 8 to 19 hold the three areas, in the same layout as an "Hx.knj" row.
  std::memcpy(t.ranges.area, header + 8, sizeof t.ranges.area);
  t.kktLoaded = true;
  return 0;
}

int LoadIbmTables() {
  KanjiTableState& t = KanjiTables;
  // Once both files are read, later calls do nothing until ResetKanjiTables clears the flag.
  if (t.ibmLoaded) return 0;
  struct TableFile {
    const char* name;
    uint16_t* table;
    size_t entries;
  };
  const TableFile files[] = {{kIbmToWinFile, t.ibmToWin, kIbmIndexCount},
                             {kWinToIbmFile, t.winToIbm, kWinIndexCount}};
  // Sized for the larger IBM table (11970 entries); the Windows table needs only 11280.
  static uint8_t raw[kIbmIndexCount * 2];
  for (const TableFile& file : files) {
    const TablePath path = TableInInstallDirectory(file.name);
    std::FILE* f = std::fopen(path.os.c_str(), "rb");
    if (!f) return ReportPathFailure(kHxOtherOpen, errno, Msg::CannotOpen, path.shown);
    const size_t size = file.entries * 2;
    if (std::fread(raw, 1, size, f) != size) {
      // errno is passed only when the stream reports an error; a plain short file is reported with
      // 0.
      ReportPathFailure(kHxOtherRead, std::ferror(f) ? errno : 0, Msg::ReadError, path.shown);
      CloseAfterError(f, Msg::CannotClose, path.shown);
      return -1;
    }
    if (std::fclose(f) != 0) return ReportPathFailure(kHxOtherClose, errno, Msg::CannotClose, path.shown);
    for (size_t i = 0; i < file.entries; ++i) file.table[i] = BigEndian16(raw + 2 * i);
  }
  // Set only after both files are read, so a failure on the second file leaves the flag false and
  // the next call reads both again.
  t.ibmLoaded = true;
  return 0;
}

void ResetKanjiTables() {
  KanjiTables.kktLoaded = false;
  KanjiTables.ibmLoaded = false;
  KanjiTables.rangeFlags = 0;
  KanjiTables.ranges = BuiltInRanges(kClassJis);
  ResetKanjiCaches();
}

void LoadKanjiTables() {
  // Return values are not checked because each loader reports its own errors.
  if (CodeValues.hostKanjiCode == kKanjiIbm) LoadIbmTables();
  LoadKktTable();
  // A loaded KKT header already supplies the ranges, so "Hx.knj" is read only when no KKT table is
  // in force.
  if (!KanjiTables.kktLoaded) ReadKanjiSystemTable();
  // Called last, so the memoised results are discarded only after the new ranges and tables are in
  // place.
  ResetKanjiCaches();
}

}  // namespace zq
