/*
 * Loads and saves the code table image kept in CurrentCodeTables, and derives from it the working
 * values in CodeValues that conversions read. LoadCodeTableFile resolves the operand through
 * ResolveOperand, checks the file's type and size, reads it and turns the bytes into an image with
 * DecodeCodeTableImage, which upgrades the old layout. Only then does it replace the image, record
 * the name, clear TablesModified and call ApplyCodeTables. ApplyCodeTables copies the header and
 * method record 0 into CodeValues, derives blanks and substitutes, points the ANK handles into
 * CurrentCodeTables itself and calls LoadKanjiTables. SaveCodeTableFile writes the whole image
 * back through ReplaceFile.
 */
#include "codes/code_tables.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "command/errors.h"
#include "command/frontend.h"
#include "command/keywords.h"
#include "command/run_state.h"
#include "platform/drive_names.h"
#include "platform/encoding.h"
#include "platform/file_io.h"
#include "platform/paths.h"

namespace zq {

CodeTables CurrentCodeTables{};
bool TablesModified = false;
CodeWorkingValues CodeValues;

namespace {

constexpr std::array<uint8_t, 256> MakeIdentity() {
  std::array<uint8_t, 256> map{};
  for (int i = 0; i < 256; ++i) map[i] = static_cast<uint8_t>(i);
  return map;
}
constexpr std::array<uint8_t, 256> kIdentity = MakeIdentity();

// Longest name and path the operand may give (bytes).
constexpr size_t kNameMax = 254;
// ResolveOperand checks folder plus name against 254 bytes before ".cct" is appended, and against
// kPathMax after it.
constexpr size_t kFolderAndNameMax = 254;
constexpr size_t kPathMax = 255;

// Old layout (version '3' and lower).
constexpr size_t kOldMethodOffset = 64;
// Each old method record is 64 bytes, so 64 + 15 × 64 = 1024 is where the ANK tables begin. A
// record fills only the first half of a 128-byte KanjiMethod, so pcOptions and the EUC substitutes
// at offsets 64-66 come out zero.
constexpr size_t kOldMethodSize = 64;
// Six 320-byte tables from 1024 end at 1024 + 6 × 320 = 2944, the whole old image.
constexpr size_t kOldAnkOffset = 1024;
// Header bytes 0-47 (magic, version, codes, comment) are copied as they are. Every header field
// from offset 48 on, such as the COBOL vendors and hostPlatform, is left zero by the upgrade.
constexpr size_t kHeaderKept = 48;

// The part of a CP932 name after its last '\' (a trail byte 0x5C is not one).
std::string_view AfterLastBackslash(std::string_view name) {
  // A CP932 lead byte also consumes the byte after it, so its trail is never taken for a
  // separator, while a lead byte in the last position is read as a plain byte. For example,
  // "sub\X.cct" gives "X.cct", and a name without '\' comes back whole.
  size_t start = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    uint8_t c = static_cast<uint8_t>(name[i]);
    if (IsCp932Lead(c) && i + 1 < name.size()) {
      ++i;
    } else if (c == '\\') {
      start = i + 1;
    }
  }
  return name.substr(start);
}

enum class Extension { kLoad, kSave };

struct ResolvedFile {
  std::string display;  // Windows form, as the messages show it
  std::string os;       // the name the OS is given
  std::string name;     // the operand's name part (no drive, no folder part)
};

// Reads the file operand at ParseCursor and builds the path. Returns 1 when the
// operand asks for nothing, 0 when resolved, -1 after a report.
int ResolveOperand(const char* buffer, Extension rule, ResolvedFile& out) {
  // An operand starting with '.', ';', tab or NUL asks for no file, and the callers then return 0
  // without touching the tables.
  const char* p = buffer + ParseCursor;
  if (*p == '.' || *p == ';' || *p == '\0' || *p == '\t') return 1;

  std::string folder;
  std::string osFolder;
  // The first two bytes decide the folder. A bound drive gives its folder to both the display and
  // the OS path. An unbound one stays in the displayed name only. Otherwise the install directory
  // is used.
  DriveName drive = SplitDriveName(std::string_view(p, 2));
  if (drive.kind == DriveName::kBadDrive) return ReportFailure(kHxGeneral, 0, Msg::WinFileSpecError);
  if (drive.kind == DriveName::kBound) {
    folder = drive.folder;
    osFolder = drive.folder;
  } else if (drive.kind == DriveName::kUnbound) {
    // An unbound drive stays in the name; the OS sees the rest relative to
    // the current folder (or to the root after a leading '\').
    folder.assign(p, 2);
  } else {
    folder = InstallDirectory;
    osFolder = InstallDirectory;
  }
  if (drive.kind != DriveName::kNoDrive) p += 2;

  size_t length = 0;
  while (p[length] != '\0' && p[length] != '\t' && p[length] != ';') ++length;
  std::string name(p, length);
  // The name runs to NUL, tab or ';', so blanks and dots belong to it. ParseCursor moves past the
  // name before the length checks, so even a refused operand is consumed.
  ParseCursor = static_cast<size_t>((p + length) - buffer);
  if (length > kNameMax) return ReportFailure(kHxGeneral, 0, Msg::WinFileSpecError);
  if (name.empty()) name = Process.currentCodeTableName;
  if (folder.size() + name.size() > kFolderAndNameMax) return ReportFailure(kHxGeneral, 0, Msg::WinFileSpecError);

  bool hasExtension = false;
  if (name.size() >= 4) {
    std::string_view last4 = std::string_view(name).substr(name.size() - 4);
    if (rule == Extension::kLoad) {
      std::string upper;
      for (char c : last4) upper += FoldAscii(c);
      hasExtension = upper == ".CCT";
    } else {
      // cSave's test is case-sensitive, so "X.Cct" is saved as "X.Cct.cct".
      hasExtension = last4 == ".CCT" || last4 == ".cct";
    }
  }
  if (!hasExtension) name += ".cct";
  // A 10-byte folder and a 244-byte name pass the 254 check. With ".cct" added they reach 258 and
  // are refused here.
  if (folder.size() + name.size() > kPathMax) return ReportFailure(kHxGeneral, 0, Msg::WinFileSpecError);

  out.display = folder + name;
  // For an unbound drive osFolder stays empty, so the OS gets only the name part while messages
  // still show the drive.
  out.os = ToOsPath(osFolder + name);
  out.name = name;
  return 0;
}


// Zeroes the new image first, then copies the header, the 15 method records and the six ANK tables
// from their old offsets; `old` must hold at least 2944 bytes. The two ANK records the old layout
// lacks get an identity map named "ANK" with "BI" tags and a blank comment. The KKT name is
// blanked and the version becomes '4', so a later save writes the current layout.
void UpgradeOldLayout(const uint8_t* old, CodeTables* out) {
  auto* image = reinterpret_cast<uint8_t*>(out);
  std::memset(image, 0, kCodeTablesSize);
  std::memcpy(image, old, kHeaderKept);
  for (int i = 0; i < kKanjiMethodCount; ++i) {
    std::memcpy(&out->kanjiMethodList[i], old + kOldMethodOffset + kOldMethodSize * i,
                kOldMethodSize);
  }
  for (int t = 0; t < kUsedAnkTableCount; ++t) {
    std::memcpy(&out->ankTables[t], old + kOldAnkOffset + sizeof(AnkTable) * t,
                sizeof(AnkTable));
  }
  for (int t = kUsedAnkTableCount; t < kAnkTableCount; ++t) {
    AnkTable& table = out->ankTables[t];
    std::memcpy(table.map, kIdentity.data(), 256);
    std::memcpy(table.name, "ANK", 4);
    std::memcpy(table.inTag, "BI", 2);
    std::memcpy(table.outTag, "BI", 2);
    std::memset(table.comment, ' ', sizeof table.comment);
  }
  std::memset(out->kktFileName, ' ', sizeof out->kktFileName);
  out->version = '4';
}

// Copies `size` bytes of a blank- or NUL-padded field without the padding.
std::string Trimmed(const char* field, size_t size, bool front) {
  size_t begin = 0;
  size_t end = size;
  while (end > 0 && (field[end - 1] == ' ' || field[end - 1] == '\0')) --end;
  if (front) {
    while (begin < end && (field[begin] == ' ' || field[begin] == '\0')) ++begin;
  }
  return std::string(field + begin, end - begin);
}

void DeriveKanjiValues(CodeWorkingValues& v) {
  const KanjiMethod& m = v.method;
  // Reading kKanjiIbmOld as kKanjiIbm here lets every later switch on hostKanjiCode handle a
  // single IBM case.
  v.hostKanjiCode = m.hostKanjiCode == kKanjiIbmOld ? uint8_t{kKanjiIbm} : m.hostKanjiCode;
  v.kanjiClass = KanjiClassOf(m);
  v.methodAnkBlank = (m.flags & kMethodEbcdic) ? 0x40 : 0x20;
  if (m.flags & kMethodWinBlankHalf) {
    v.winKanjiBlank[0] = 0x20;
    v.winKanjiBlank[1] = 0x20;
  } else {
    v.winKanjiBlank[0] = 0x81;
    v.winKanjiBlank[1] = 0x40;
  }

  uint16_t blank;
  bool ebcdicForm = (m.flags & kMethodEbcdic) != 0;
  switch (v.hostKanjiCode) {
    case kKanjiNecJips: blank = ebcdicForm ? 0x4F4F : 0x2121; break;
    case kKanjiNecInternal: blank = ebcdicForm ? 0x794F : 0x6021; break;
    case kKanjiShiftJis: blank = 0x8140; break;
    case kKanjiEuc: blank = 0xA1A1; break;
    case kKanjiIbm: blank = 0x4040; break;
    default:
      // The JIS family and Toshiba; an unknown kind (a damaged file) is read
      // like them rather than refused, since ApplyCodeTables cannot fail.
      if (!(m.flags & kMethod8080)) {
        blank = 0x2121;
      } else if ((m.flags & kMethodUnisys) && (m.flags & kMethodUnisysBlank2020)) {
        blank = 0x2020;
      } else {
        blank = 0xA1A1;
      }
      break;
  }
  // The flag overrides the switch with the ANK blank doubled: 0x40 × 0x101 = 0x4040, or 0x20 ×
  // 0x101 = 0x2020.
  if (m.flags & kMethodHostBlankAnk) blank = static_cast<uint16_t>(v.methodAnkBlank * 0x101);
  v.hostKanjiBlank[0] = static_cast<uint8_t>(blank >> 8);
  v.hostKanjiBlank[1] = static_cast<uint8_t>(blank);

  // The file stores the second byte first, so the pair is swapped into output order. Stored {0x40,
  // 0x81} becomes 0x81 0x40, and an all-zero pair becomes 0x81 0xAC.
  auto substitute = [](const uint8_t stored[2], uint8_t out[2]) {
    if (stored[0] == 0 && stored[1] == 0) {
      out[0] = 0x81;
      out[1] = 0xAC;
    } else {
      out[0] = stored[1];
      out[1] = stored[0];
    }
  };
  substitute(m.winSubstitute, v.winSubstitute);
  substitute(m.hostSubstitute, v.hostSubstitute);

  // A length above 3 in a damaged file would reach past the 3 bytes kept.
  v.kiLength = m.kiLength > 3 ? 3 : m.kiLength;
  std::memcpy(v.ki, m.ki, 3);
  v.koLength = m.koLength > 3 ? 3 : m.koLength;
  std::memcpy(v.ko, m.ko, 3);
}

}  // namespace

const uint8_t kIdentityAnk[256] = {
#define ZQ_ROW(b) b, b + 1, b + 2, b + 3, b + 4, b + 5, b + 6, b + 7, \
    b + 8, b + 9, b + 10, b + 11, b + 12, b + 13, b + 14, b + 15
    ZQ_ROW(0x00), ZQ_ROW(0x10), ZQ_ROW(0x20), ZQ_ROW(0x30), ZQ_ROW(0x40), ZQ_ROW(0x50),
    ZQ_ROW(0x60), ZQ_ROW(0x70), ZQ_ROW(0x80), ZQ_ROW(0x90), ZQ_ROW(0xA0), ZQ_ROW(0xB0),
    ZQ_ROW(0xC0), ZQ_ROW(0xD0), ZQ_ROW(0xE0), ZQ_ROW(0xF0)
#undef ZQ_ROW
};

uint8_t KanjiClassOf(const KanjiMethod& method) {
  switch (method.hostKanjiCode) {
    case kKanjiJis:
      if (!(method.flags & kMethod8080)) return kClassJis;
      return (method.flags & kMethodUnisys) ? kClassUnisys : kClassJis8080;
    case kKanjiToshiba: return kClassJis;
    case kKanjiNecJips:
    case kKanjiNecInternal: return kClassNec;
    case kKanjiIbmOld:
    case kKanjiIbm: return kClassIbm;
    case kKanjiShiftJis: return kClassShiftJis;
    case kKanjiEuc: return kClassEuc;
    default: return kClassJis;  // unknown kind: the plain JIS ranges
  }
}

// Codes 0-7 select consecutive messages starting at CobolVendor0. Any other code gets a static
// empty string, so the returned reference stays valid.
const std::string& CobolVendorName(int code) {
  static const std::string kNone;
  if (code < 0 || code > 7) return kNone;
  return MsgText(static_cast<Msg>(static_cast<int>(Msg::CobolVendor0) + code));
}

namespace {

// The first summary line: the file label and name, the comment in
// parentheses after `open` when it is not blank, `lineBreak`, the install
// directory label and the directory without its final separator.
std::string SummaryFirstLine(Msg fileLabel, Msg folderLabel, std::string_view open, std::string_view lineBreak) {
  const CodeTables& t = CurrentCodeTables;
  std::string first = MsgText(fileLabel) + Process.currentCodeTableName;
  std::string comment = Trimmed(t.comment, sizeof t.comment, true);
  if (!comment.empty()) first += std::string(open) + comment + ")";
  first += lineBreak;
  first += MsgText(folderLabel);
  std::string folder = InstallDirectory;
  // InstallDirectory is taken to end in a separator, which is dropped: "D:\data\" shows as
  // "D:\data". "C:\" becomes "C:", and the check below restores "C:\".
  if (!folder.empty()) folder.pop_back();
  // A folder that is a drive or the root keeps its separator.
  if (folder.empty() && !InstallDirectory.empty()) folder = InstallDirectory;
  if (!folder.empty() && folder.back() == ':') folder += '\\';
  first += folder;
  return first;
}

}  // namespace

// CodeTableSummary fills the second line. Its first line is then replaced with the window's
// labels, so the call must come before the assignment.
void MainWindowCodeTableSummary(std::string& first, std::string& second) {
  CodeTableSummary(first, second);
  first = SummaryFirstLine(Msg::MainSummaryCodeTableFile, Msg::MainSummaryInstallDirectory, " (", "\n");
}

// With hostPlatform 0 the second line describes the ANK code ('J' JIS8/ASCII, otherwise EBCDIC and
// its variant) before the method. Any other platform shows the method and the host COBOL vendor.
// Both end with the Windows COBOL vendor, with fields parted by four blanks.
void CodeTableSummary(std::string& first, std::string& second) {
  first = SummaryFirstLine(Msg::SummaryCodeTableFile, Msg::SummaryInstallDirectory, "(", "\r\n");

  const CodeWorkingValues& v = CodeValues;
  std::string method = Trimmed(v.method.name, sizeof v.method.name, true);
  const std::string blanks = "    ";
  if (v.hostPlatform != 0) {
    second = MsgText(Msg::SummaryKanjiMethod) + method + blanks + MsgText(Msg::SummaryHostCobol) +
             CobolVendorName(v.hostCobolVendor);
  } else {
    second = MsgText(Msg::SummaryAnkCode);
    if (v.ankCode == 'J') {
      second += MsgText(Msg::SummaryJis8Ascii);
    } else {
      second += MsgText(Msg::SummaryEbcdic);
      second += MsgText(v.ebcdicVariant == 'S' ? Msg::SummaryEbcdicSmall : Msg::SummaryEbcdicKana);
    }
    second += blanks + MsgText(Msg::SummaryKanjiMethod) + method;
  }
  second += blanks + MsgText(Msg::SummaryWinCobol) + CobolVendorName(v.winCobolVendor);
}

void ApplyCodeTables() {
  const CodeTables& t = CurrentCodeTables;
  CodeWorkingValues& v = CodeValues;
  v.ankCode = t.ankCode;
  v.ebcdicVariant = t.ebcdicVariant;
  v.hostKind = t.hostKind == 0 ? 'G' : t.hostKind;
  v.winCobolVendor = t.winCobolVendor;
  v.kktEnabled = t.kktEnabled;
  v.hostPlatform = t.hostPlatform;
  v.hostCobolVendor = t.hostCobolVendor;
  v.hostByteOrder = t.hostByteOrder;
  v.hostAnkBlank = t.ankCode == 'J' ? 0x20 : 0x40;
  v.method = t.kanjiMethodList[0];
  v.kktFileName = Trimmed(t.kktFileName, sizeof t.kktFileName, false);

  DeriveKanjiValues(v);

  // These handles point into CurrentCodeTables, not into copies, so they see later edits of the
  // maps. The values derived above do not see such edits until ApplyCodeTables runs again.
  for (int i = 0; i < kUsedAnkTableCount; ++i) v.ankTables[i] = t.ankTables[i].map;
  bool small = t.ebcdicVariant == 'S';
  v.hostToWinAnk = v.ankTables[small ? kEsToAscii : kEkToJis8];
  v.winToHostAnk = v.ankTables[small ? kAsciiToEs : kJis8ToEk];
  v.ankConversion = t.ankCode == 'E';
  // When AnkCode is not 'E' the identity map stands in, so loops can index these tables without
  // testing ankConversion.
  v.ankInHostToWin = v.ankConversion ? v.hostToWinAnk : kIdentityAnk;
  v.ankInWinToHost = v.ankConversion ? v.winToHostAnk : kIdentityAnk;

  // LoadKanjiTables reads the working values set above, so it must stay after them.
  LoadKanjiTables();

  if (!(CurrentRun.runFlags & kRunQuiet) && CurrentRun.windowOpen) {
    std::string first;
    std::string second;
    CodeTableSummary(first, second);
    CurrentFrontend().Progress(kPmSummary, first, second);
  }
}

// The size is checked first, then "CCT" at offset 0; the version byte, compared unsigned, then
// chooses the layout. For example, version '4' in 2944 bytes gives -5, and version '3' in 4928
// bytes is upgraded from its first 2944 bytes.
int DecodeCodeTableImage(const uint8_t* data, size_t size, CodeTables* out) {
  if (size != kCodeTablesSize && size != kOldCodeTablesSize) return -2;
  if (std::memcmp(data, "CCT", 3) != 0) return -5;
  if (static_cast<uint8_t>(data[3]) > '3') {
    // A current-layout file cut to the old size would leave the tables and
    // the KKT name zero; it is refused rather than loaded half empty.
    if (size != kCodeTablesSize) return -5;
    std::memcpy(out, data, kCodeTablesSize);
  } else {
    UpgradeOldLayout(data, out);
  }
  return 0;
}

int LoadCodeTableFile(const char* buffer) {
  ResolvedFile file;
  int resolved = ResolveOperand(buffer, Extension::kLoad, file);
  if (resolved != 0) return resolved > 0 ? 0 : -1;

  struct stat st;
  if (stat(file.os.c_str(), &st) != 0) {
    ReportPathFailure(kHxOtherOpen, errno, Msg::CannotOpen, file.display);
    return -2;
  }
  // Refusing a non-regular file or a wrong size before opening means no read is tried on it. The
  // count is checked again after fread.
  if (!S_ISREG(st.st_mode) ||
      (st.st_size != static_cast<off_t>(kCodeTablesSize) &&
       st.st_size != static_cast<off_t>(kOldCodeTablesSize))) {
    ReportPathFailure(kHxBadContent, 0, Msg::NotCodeTable, file.display);
    return -2;
  }

  FILE* f = std::fopen(file.os.c_str(), "rb");
  if (f == nullptr) {
    ReportPathFailure(kHxOtherOpen, errno, Msg::CannotOpen, file.display);
    return -2;
  }
  std::array<uint8_t, kCodeTablesSize> bytes{};
  size_t count = std::fread(bytes.data(), 1, bytes.size(), f);
  if (std::ferror(f) || (count != kCodeTablesSize && count != kOldCodeTablesSize)) {
    // errno is taken before fclose can change it. A short read without a stream error reports 0.
    int error = std::ferror(f) ? errno : 0;
    std::fclose(f);
    ReportPathFailure(kHxOtherRead, error, Msg::ReadError, file.display);
    return -3;
  }
  if (std::fclose(f) != 0) {
    ReportPathFailure(kHxOtherClose, errno, Msg::CannotClose, file.display);
    return -4;
  }

  // Decoding into a local image leaves CurrentCodeTables and the current name as they were when
  // the file is refused.
  CodeTables image;
  if (DecodeCodeTableImage(bytes.data(), count, &image) != 0) {
    ReportPathFailure(kHxBadContent, 0, Msg::NotCodeTable, file.display);
    return -5;
  }
  CurrentCodeTables = image;
  Process.currentCodeTableName = std::string(AfterLastBackslash(file.name));
  TablesModified = false;
  ApplyCodeTables();
  return 0;
}

int SaveCodeTableFile(const char* buffer) {
  ResolvedFile file;
  int resolved = ResolveOperand(buffer, Extension::kSave, file);
  if (resolved != 0) return resolved > 0 ? 0 : -1;

  // Replaced whole: a failed save leaves the old tables file as it was.
  ReplaceStage stage;
  const int error = ReplaceFile(
      file.os, std::string_view(reinterpret_cast<const char*>(&CurrentCodeTables), kCodeTablesSize), &stage);
  if (error == 0) return 0;
  // Any stage other than create or write, kClose included, is reported as a close failure with -4.
  switch (stage) {
    case ReplaceStage::kCreate:
      ReportPathFailure(kHxOtherCreate, error, Msg::CannotCreate, file.display);
      return -2;
    case ReplaceStage::kWrite:
      ReportPathFailure(kHxOtherWrite, error, Msg::WriteFailed, file.display);
      return -3;
    case ReplaceStage::kClose:
      break;
  }
  ReportPathFailure(kHxOtherClose, error, Msg::CannotClose, file.display);
  return -4;
}

}  // namespace zq
