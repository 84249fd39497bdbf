// The diskette commands: their default option strings, option tables, value
// rules and operands, checked exactly; nothing behind them is touched.
#include "drives/diskette.h"

#include <cerrno>
#include <cstring>

#include "command/errors.h"
#include "command/handlers.h"
#include "command/options.h"
#include "command/run_state.h"

namespace zq {

DisketteSettings Diskette;

namespace {

// ---- option and value tables ----
// Rows are tried in order and the first match wins, so a keyword comes before
// a shorter one that the same input would also match ("ASCii" before "Ank",
// "Jis8" before "Jis", "EbcdicKana" before "Ebcdic").

constexpr OptionEntry kListOptions[] = {
    {"Long", "L "}, {"Short", "S "}, {"W", "S "}, {"Pause", "P+"}, {"NoPause", "P-"}, {"", ""}};
constexpr OptionEntry kDeleteOptions[] = {{"Query", "Q+"}, {"NoQuery", "Q-"}, {"", ""}};
constexpr OptionEntry kEditOptions[] = {{"Code", "C "}, {"", ""}};
constexpr OptionEntry kFormatOptions[] = {
    {"Type", "T "},   {"Media", "M "},   {"VolumeID", "V+"}, {"NoVolumeID", "V-"},
    {"Owner", "O+"},  {"NOOwner", "O-"}, {"SUrely", "SU"},   {"", ""}};
constexpr OptionEntry kCopyOptions[] = {
    {"Pause", "P+"}, {"NoPause", "P-"}, {"Format", "F+"}, {"NoFormat", "F-"},
    {"Type", "T "},  {"MIN", "MI"},     {"ALL", "AL"},    {"", ""}};

constexpr OptionEntry kEditCodes[] = {
    {"ASCii", "AS"}, {"Ank", "A "},        {"Jis8", "J8"},        {"Jis", "J "},
    {"EbcdicKana", "EK"}, {"EbcdicSmall", "ES"}, {"Ebcdic", "E "}, {"", ""}};
constexpr OptionEntry kFormatTypes[] = {
    {"General", "G "}, {"Toshiba", "T "}, {"Mitsubishi", "M "}, {"?", "? "}, {"", ""}};
constexpr OptionEntry kFormatMedia[] = {
    {"1S-128", "A1"},  {"2S-128", "A2"},  {"2D-256", "B3"},  {"2HD-256", "B4"},
    {"1S-256", "B1"},  {"2S-256", "B2"},  {"2D-512", "C3"},  {"2HD-512", "C4"},
    {"1S-512", "C1"},  {"2S-512", "C2"},  {"2D-1024", "D3"}, {"2HD-1024", "D4"},
    {"1S", "01"},      {"2S", "02"},      {"2D", "03"},      {"2HD", "04"},
    {"?", "? "},       {"", ""}};
constexpr OptionEntry kYesNoAsk[] = {{"Yes", "Y "}, {"No", "N "}, {"?", "? "}, {"", ""}};
constexpr OptionEntry kYesAsk[] = {{"Yes", "Y "}, {"?", "? "}, {"", ""}};
constexpr OptionEntry kCopyTypes[] = {{"Input", "I "}, {"1.2mb", "12"}, {"1.44mb", "14"}, {"", ""}};

constexpr size_t kVolumeIdMax = 6;
constexpr size_t kOwnerMax = 14;

// ---- option parameters ----

bool IsFieldEnd(char c) { return c == '\0' || c == '\t' || c == ';' || c == '/'; }

// An option without parameter must end its field: the keyword was followed
// by a TAB (skipped by the option loop), or the cursor stands on ';', '/' or
// the end. "/Longx" is an error; "/Long", TAB, "A:" is the option and then
// the operand, as the command line "options, D:name" needs.
int NoParameter(const char* text) {
  char c = text[ParseCursor];
  if (c == '\0' || c == ';' || c == '/') return 0;
  if (ParseCursor > 0 && text[ParseCursor - 1] == '\t') return 0;
  return ReportOptionError(text);
}

// A parameter that must be one word of `table`, filling its whole field
// ("/Code", TAB, "Ankx" is not "Ank"). The row's code, or nullptr after the
// report.
const char* RequiredWord(const char* text, const OptionEntry* table) {
  size_t save = ParseCursor;
  const char* code = MatchKeyword(text, table);
  if (code != nullptr && IsFieldEnd(text[ParseCursor])) return code;
  ParseCursor = save;
  ReportOptionError(text);
  return nullptr;
}

// A parameter that may be left out: nullptr in *code when it is. -1 after
// the report when something stands there that is not one of the words.
int OptionalWord(const char* text, const OptionEntry* table, const char** code) {
  size_t save = ParseCursor;
  *code = MatchKeyword(text, table);
  if (*code == nullptr) {
    ParseCursor = save;
    return NoParameter(text);
  }
  if (IsFieldEnd(text[ParseCursor])) return 0;
  ParseCursor = save;
  return ReportOptionError(text);
}

bool IsVolumeChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || std::strchr("#$-.@\\_", c) != nullptr;
}
bool IsOwnerChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || std::strchr(" #$-.@\\", c) != nullptr;
}
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// A volume identifier or owner name: "?" alone, or up to `max` characters of
// its set, upper-cased, ending at ';', '/', TAB or the end. Empty is missing.
int ReadLabel(const char* text, bool owner, size_t max, std::string& out) {
  size_t at = ParseCursor;
  if (text[at] == '?' && IsFieldEnd(text[at + 1])) {
    out.assign(1, '?');  // not = "?": GCC 12 -O2 warns falsely (-Wrestrict) on that
    ParseCursor = at + 1;
    return 0;
  }
  std::string value;
  for (; !IsFieldEnd(text[at]); ++at) {
    char c = Upper(text[at]);
    if (owner && c == '_') c = ' ';
    bool fits = owner ? IsOwnerChar(c) : IsVolumeChar(c);
    if (!fits || value.size() == max) return ReportOptionError(text);
    if (owner && value.empty() && !(c >= 'A' && c <= 'Z')) return ReportOptionError(text);
    value += c;
  }
  if (value.empty()) return ReportOptionError(text);
  out = value;
  ParseCursor = at;
  return 0;
}

bool Is(const char* code, const char* want) { return code[0] == want[0] && code[1] == want[1]; }

// ---- option callbacks ----

int ListOption(const char* text, const char* code) {
  if (Is(code, "L ") || Is(code, "S ")) {
    Diskette.listLong = code[0] == 'L';
    return NoParameter(text);
  }
  if (Is(code, "P-")) {
    Diskette.listPause = false;
    return NoParameter(text);
  }
  // /Pause [number]: the next field is the number only when all of it is
  // one, so that a drive such as "0:" after the option stays the operand.
  size_t save = ParseCursor;
  long n = ReadNumber(text, 0);
  if (n < 0) return ReportOptionError(text);
  if (ParseCursor != save && text[ParseCursor - 1] != '\t' && !IsFieldEnd(text[ParseCursor])) {
    ParseCursor = save;
    n = 0;
  }
  if (ParseCursor == save && NoParameter(text) != 0) return -1;
  Diskette.listPause = true;
  Diskette.pauseLines = n;
  return 0;
}

int DeleteOption(const char* text, const char* code) {
  Diskette.deleteQuery = code[1] == '+';
  return NoParameter(text);
}

int EditOption(const char* text, const char* code) {
  const char* value = RequiredWord(text, kEditCodes);
  if (value == nullptr) return -1;
  Diskette.editCode.assign(value, 2);
  return 0;
}

int FormatOption(const char* text, const char* code) {
  if (Is(code, "V-")) {
    Diskette.volumeSet = false;
    return NoParameter(text);
  }
  if (Is(code, "O-")) {
    Diskette.ownerSet = false;
    return NoParameter(text);
  }
  if (Is(code, "V+")) {
    if (ReadLabel(text, false, kVolumeIdMax, Diskette.volumeId) != 0) return -1;
    Diskette.volumeSet = true;
    return 0;
  }
  if (Is(code, "O+")) {
    if (ReadLabel(text, true, kOwnerMax, Diskette.owner) != 0) return -1;
    Diskette.ownerSet = true;
    return 0;
  }
  const OptionEntry* table = Is(code, "T ") ? kFormatTypes : Is(code, "M ") ? kFormatMedia : kYesNoAsk;
  const char* value = RequiredWord(text, table);
  if (value == nullptr) return -1;
  if (Is(code, "T ")) Diskette.formatType.assign(value, 2);
  else if (Is(code, "M ")) Diskette.formatMedia.assign(value, 2);
  else Diskette.surely = value[0];
  return 0;
}

int CopyOption(const char* text, const char* code) {
  if (Is(code, "P+") || Is(code, "P-")) {
    Diskette.copyPause = code[1] == '+';
    return NoParameter(text);
  }
  if (Is(code, "F-")) {
    Diskette.copyFormat = 'N';
    return NoParameter(text);
  }
  if (Is(code, "MI") || Is(code, "AL")) {
    Diskette.copyAll = code[0] == 'A';
    return NoParameter(text);
  }
  if (Is(code, "F+")) {
    const char* value = nullptr;
    if (OptionalWord(text, kYesAsk, &value) != 0) return -1;
    Diskette.copyFormat = value == nullptr ? 'Y' : value[0];
    return 0;
  }
  const char* value = RequiredWord(text, kCopyTypes);
  if (value == nullptr) return -1;
  Diskette.copyType.assign(value, 2);
  return 0;
}

// ---- operands ----

enum class CharClass { Name, Colon, Split, End };

CharClass Classify(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return CharClass::Name;
  if (c != 0 && std::strchr("*?.#@$_-", c) != nullptr) return CharClass::Name;
  if (c == ':') return CharClass::Colon;
  if (c == '{' || c == '|' || c == '}' || c == '~' || c == 0x7F) return CharClass::Split;
  return CharClass::End;
}

int DriveNumber(char c) {
  c = Upper(c);
  if (c >= 'A' && c <= 'P') return c - 'A' + 1;
  if (c >= '0' && c <= '3') return c - '0' + 17;
  return 0;
}

// After an operand: on to the next TAB (skipped), '/', ';' or the end.
void SkipOperandField(const char* text) {
  while (text[ParseCursor] != '\0' && text[ParseCursor] != '\t' && text[ParseCursor] != '/' &&
         text[ParseCursor] != ';')
    ++ParseCursor;
  if (text[ParseCursor] == '\t') ++ParseCursor;
}


struct DisketteCommand {
  const char* defaults;
  const OptionEntry* options;
  OptionCallback callback;
  const char* preset;    // the name when the operand has none
  bool needsName;        // iDelete, iEdit
  bool secondOperand;    // iDiskCopy
  Msg firstSyntaxError;
};

constexpr DisketteCommand kList{"/Long\t/NoPause", kListOptions, ListOption, "*", false, false,
                                Msg::HostFileSpecError};
constexpr DisketteCommand kDelete{"/NoQuery", kDeleteOptions, DeleteOption, "", true, false,
                                  Msg::HostFileSpecError};
constexpr DisketteCommand kEdit{"/Code\tAnk", kEditOptions, EditOption, "", true, false,
                                Msg::HostFileSpecError};
constexpr DisketteCommand kFormat{
    "/Type\tGeneral\t/Media\t?\t/VolumeID\tHALVX\t/NOOwner\t/SUrely\t?", kFormatOptions,
    FormatOption, "", false, false, Msg::HostFileSpecError};
constexpr DisketteCommand kCopy{"/Pause\t/NoFormat\t/Type\tInput\t/MIN", kCopyOptions, CopyOption, "",
                                false, true, Msg::SourceHostSpecError};

int RunDisketteCommand(const char* buffer, const DisketteCommand& command) {
  size_t resume = ParseCursor;
  ParseCursor = 0;
  int rc = ParseOptions(command.defaults, command.callback, command.options);
  ParseCursor = resume;
  if (rc != 0) return -1;
  if (ParseOptions(buffer, command.callback, command.options) != 0) return -1;

  HostFileSpec& first = Diskette.first;
  ClearHostFileSpec(first, command.preset);
  const size_t operand = ParseCursor;
  if (int code = ParseHostFileSpec(buffer, first))
    return ReportFailure(kHxGeneral, code, command.firstSyntaxError, buffer + operand);
  // A first operand of iDiskCopy without a drive is named like any other
  // missing host drive.
  if (first.drive == 0) return ReportFailure(kHxGeneral, 0, Msg::HostDriveRequired, buffer + operand);
  if (command.needsName && first.name[0] == ' ') return ReportFailure(kHxGeneral, 0, Msg::HostNameRequired, buffer + operand);
  SkipOperandField(buffer);

  if (command.secondOperand) {
    HostFileSpec& second = Diskette.second;
    ClearHostFileSpec(second, "");
    const size_t target = ParseCursor;
    if (int code = ParseHostFileSpec(buffer, second))
      return ReportFailure(kHxGeneral, code, Msg::TargetHostSpecError, buffer + target);
    if (second.drive == 0) return ReportFailure(kHxGeneral, 0, Msg::TargetHostDriveRequired, buffer + target);
    SkipOperandField(buffer);
  }

  if (ParseOptions(buffer, command.callback, command.options) != 0) return -1;
  return ExpectCommandEnd(buffer);
}

}  // namespace

void ClearHostFileSpec(HostFileSpec& hostSpec, const char* preset) {
  hostSpec.drive = 0;
  std::memset(hostSpec.name, ' ', kHostNameLength);
  for (size_t i = 0; i < kHostNameLength && preset[i] != '\0'; ++i) hostSpec.name[i] = preset[i];
}

int ParseHostFileSpec(const char* text, HostFileSpec& hostSpec) {
  size_t at = ParseCursor;
  while (text[at] == ' ') ++at;
  const size_t start = at;
  size_t nameStart = at;
  bool driveSeen = false;
  bool split = false;
  for (;; ++at) {
    CharClass kind = Classify(static_cast<unsigned char>(text[at]));
    if (kind == CharClass::Name) continue;
    if (kind == CharClass::Split) {
      split = true;
      nameStart = at + 1;
      continue;
    }
    if (kind == CharClass::Colon) {
      // An empty drive field (":NAME") names no drive; that is reported as
      // a missing drive, not as a syntax error.
      int drive = at - start == 1 ? DriveNumber(text[start]) : 0;
      if (driveSeen || split || (at != start && drive == 0)) {
        ParseCursor = at;
        return EINVAL;
      }
      hostSpec.drive = static_cast<uint8_t>(drive);
      driveSeen = true;
      nameStart = at + 1;
      continue;
    }
    break;
  }
  ParseCursor = at;
  size_t length = at - nameStart;
  if (length > kHostNameLength) return EINVAL;
  if (length > 0) {
    std::memset(hostSpec.name, ' ', kHostNameLength);
    for (size_t i = 0; i < length; ++i) hostSpec.name[i] = Upper(text[nameStart + i]);
  }
  return 0;
}

int CmdIList(const char* buffer) { return RunDisketteCommand(buffer, kList); }
int CmdIDelete(const char* buffer) { return RunDisketteCommand(buffer, kDelete); }
int CmdIEdit(const char* buffer) { return RunDisketteCommand(buffer, kEdit); }
int CmdIFormat(const char* buffer) { return RunDisketteCommand(buffer, kFormat); }
int CmdIDiskCopy(const char* buffer) { return RunDisketteCommand(buffer, kCopy); }

}  // namespace zq
