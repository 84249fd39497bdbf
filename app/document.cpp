#include "app/document.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/system_file.h"
#include "command/errors.h"
#include "app/executor.h"
#include "command/frontend.h"
#include "command/options.h"
#include "command/run_state.h"
#include "map/map_flatten.h"
#include "platform/encoding.h"
#include "platform/file_io.h"
#include "platform/paths.h"

namespace zq {
namespace {

constexpr char kFirstLine[] = "200:200";
// A document is a few lines and a map; anything far larger is not one, and
// reading it whole would only exhaust memory.
constexpr long kDocumentSizeMax = 4L * 1024 * 1024;
constexpr size_t kFileFieldMax = 254;

void Warn(Msg id, const std::string& pathCp932) {
  AppMessageBox(1, FormatMsg(id, pathCp932), CurrentRun.runTitle, kMbOk | kMbIconWarning);
}

// A document as read from its file, before anything of it is interpreted.
struct DocumentText {
  int kind = 0;
  int showResult = 0;
  std::string loadLine;     // "cLoad" TAB name (conversion pages)
  bool hasCommandLine = false;
  std::string commandLine;
  std::string rest;         // everything after the command line's LF
};

// Splits off one line at `*at` (LF ended; CRs before it dropped, as a
// document written on Windows may carry one). All of them go, not just one,
// so that opening is idempotent: a document saved after opening opens to the
// same settings again. False at the end of the text.
bool NextLine(const std::string& text, size_t* at, std::string* line) {
  if (*at >= text.size()) return false;
  size_t nl = text.find('\n', *at);
  size_t end = nl == std::string::npos ? text.size() : nl;
  line->assign(text, *at, end - *at);
  while (!line->empty() && line->back() == '\r') line->pop_back();
  *at = nl == std::string::npos ? text.size() : nl + 1;
  return true;
}

bool ReadWholeFile(const std::string& pathCp932, std::string* out, bool* tooLarge) {
  *tooLarge = false;
  std::FILE* f = std::fopen(ToOsPath(pathCp932).c_str(), "rb");
  if (f == nullptr) return false;
  char buffer[32768];
  size_t n;
  out->clear();
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    out->append(buffer, n);
    if (static_cast<long>(out->size()) > kDocumentSizeMax) {
      *tooLarge = true;
      break;
    }
  }
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok || *tooLarge;
}

int LeadingNumber(const std::string& line) {
  long value = 0;
  for (char c : line) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    if (value > 1000) break;
  }
  return static_cast<int>(value);
}

bool StartsWithDigit(const std::string& line) { return !line.empty() && line[0] >= '0' && line[0] <= '9'; }

// Reads and checks lines 1 to 3 (and the "cLoad" line) with the messages of
// opening; the command line's absence is reported by the caller, after the
// "cLoad" line has run.
int ReadDocumentText(const std::string& pathCp932, DocumentText* doc) {
  std::string text;
  bool tooLarge = false;
  if (!ReadWholeFile(pathCp932, &text, &tooLarge)) {
    Warn(Msg::DocOpenFailed, pathCp932);
    return -1;
  }
  if (tooLarge) {
    Warn(Msg::DocBadFormat, pathCp932);
    return -1;
  }
  size_t at = 0;
  std::string line;
  if (!NextLine(text, &at, &line) || !NextLine(text, &at, &line)) {
    Warn(Msg::DocReadFailed, pathCp932);
    return -1;
  }
  int kind = StartsWithDigit(line) ? LeadingNumber(line) : 0;
  if (kind < 1 || kind > kDocumentKinds) {
    Warn(Msg::DocBadFormat, pathCp932);
    return -1;
  }
  doc->kind = kind - 1;
  if (doc->kind <= kDocWinToHost) {
    // Older files have no show-result line: a line that does not begin with
    // a digit is already the "cLoad" line.
    if (!NextLine(text, &at, &line)) {
      Warn(Msg::DocBadFormat, pathCp932);
      return -1;
    }
    if (StartsWithDigit(line)) {
      doc->showResult = LeadingNumber(line) == 1 ? 1 : 0;
      if (!NextLine(text, &at, &line)) {
        Warn(Msg::DocBadFormat, pathCp932);
        return -1;
      }
    }
    if (line.compare(0, 5, "cLoad") != 0) {
      Warn(Msg::DocBadFormat, pathCp932);
      return -1;
    }
    doc->loadLine = line;
  }
  doc->hasCommandLine = NextLine(text, &at, &doc->commandLine);
  if (doc->hasCommandLine) doc->rest = text.substr(at);
  return 0;
}

// The "cLoad" line as a quiet command list; true when it loaded.
bool RunLoadLine(const std::string& loadLine, const std::string& pathCp932) {
  const unsigned long reports = Errors.reportCount;
  int code = ExecuteCommands(kRunStringMode | kRunQuiet, loadLine.c_str(), 0, nullptr);
  if (code == kExecRan && CurrentRun.runResult == 0) return true;
  // A string-mode run fails without a word on text after the name or on a
  // word that is no command; the line is then malformed, and the open must
  // still say why it failed.
  if (Errors.reportCount == reports) Warn(Msg::DocBadFormat, pathCp932);
  return false;
}

// The name of a "cLoad" line: the text after the word and its TAB.
std::string LoadLineName(const std::string& loadLine) {
  size_t at = 5;
  if (at < loadLine.size() && loadLine[at] == '\t') ++at;
  return loadLine.substr(std::min(at, loadLine.size()));
}

// --- Common options of a document's command line.

// Opening takes the options into the save settings of this document;
// running only checks them (nullptr).
ZurezDocument* gOptionTarget = nullptr;

// Running refuses "Code": it is read without its parameter, so the file name
// is then taken for the command and the document fails its format check.
const OptionEntry kRunCheckOptions[] = {
    {"Code", "C-"},          {"DiskChange", "DC"},   {"NoDiskChange", "ND"},
    {"Title", "T+"},         {"NoTitle", "T-"},      {"Inform", "I+"},
    {"NoInform", "I-"},      {"X", "XI"},            {"NoWindowClose", "W+"},
    {"WindowClose", "W-"},   {"NoWindowDisplay", "D+"}, {"WindowDisplay", "D-"},
    {"AfterWait", "AW"},     {"", ""},
};

int DocumentOptionCallback(const char* text, const char* code) {
  const size_t at = ParseCursor;
  const std::string_view c(code, 2);
  ZurezDocument* doc = gOptionTarget;
  std::string value;
  if (c == "C ") {
    if (!ReadTextParameter(text, kCodeTableFileMax, &value)) return ReportOptionError(text, at);
  } else if (c == "XI") {
    if (!ReadTextParameter(text, kCommandBufferSize, &value)) return ReportOptionError(text, at);
  } else if (c == "T+") {
    if (!ReadTextParameter(text, kRunTitleMax, &value)) return ReportOptionError(text, at);
    CurrentRun.runTitle = value;
    // "/Title" with an empty text (two TABs in a row) is kept as no title,
    // as the save settings keep an empty title: saved as "/Title\t/" it
    // could not be read again.
    if (doc != nullptr) doc->title = value.empty() ? std::string(kProductTitle) : value;
  } else if (c == "AW") {
    long seconds = (text[at] == '\0' || text[at] == '/') ? -1 : ReadNumber(text, -1);
    if (seconds < 0 || seconds > kDocumentWaitMax) return ReportOptionError(text, at);
    if (doc != nullptr) doc->waitSeconds = static_cast<int>(seconds);
  } else if (doc != nullptr && (c == "W+" || c == "W-")) {
    doc->closeWindow = (c == "W-");
  } else if (doc != nullptr && (c == "D+" || c == "D-")) {
    doc->showWindow = (c == "D-");
  }
  if (doc != nullptr && !doc->showWindow) doc->closeWindow = true;
  return 0;
}

// Reads the common options at the head of `line`; the position of the
// command word, or npos after an option error (reported).
size_t ReadDocumentOptions(const std::string& line, const OptionEntry* table, ZurezDocument* doc) {
  const size_t savedCursor = ParseCursor;
  const bool savedPhase = CurrentRun.optionPhase;
  gOptionTarget = doc;
  CurrentRun.optionPhase = true;  // no window exists yet: reports are boxes
  ParseCursor = 0;
  int result = ParseOptions(line.c_str(), DocumentOptionCallback, table);
  size_t commandAt = ParseCursor;
  gOptionTarget = nullptr;
  CurrentRun.optionPhase = savedPhase;
  ParseCursor = savedCursor;
  return result == 0 ? commandAt : std::string::npos;
}

constexpr const char* kCommandPrefix[kDocumentKinds] = {"Get", "Put", "iFormat", "iDiskCopy"};

bool CommandFitsKind(std::string_view command, int kind) {
  std::string_view prefix = kCommandPrefix[kind];
  return command.substr(0, prefix.size()) == prefix;
}

bool BeginsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool IsPlaceholder(std::string_view field, bool secondField) {
  return BeginsWith(field, "%1") || (secondField && BeginsWith(field, "%2"));
}

std::vector<std::string> SplitFields(std::string_view text) {
  std::vector<std::string> fields;
  while (true) {
    size_t tab = text.find('\t');
    fields.emplace_back(text.substr(0, tab));
    if (tab == std::string_view::npos) break;
    text.remove_prefix(tab + 1);
  }
  return fields;
}

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace

void NewDocument(ZurezDocument* doc) { *doc = ZurezDocument{}; }

int ConversionTypeOf(std::string_view command) {
  std::string_view word = command.substr(0, command.find('\t'));
  static constexpr const char* kTypes[] = {"Text", "Data", "Rand"};
  if (!BeginsWith(word, "Get") && !BeginsWith(word, "Put")) return -1;
  word.remove_prefix(3);
  for (int i = 0; i < 3; ++i)
    if (word == kTypes[i]) return i;
  return -1;
}

std::string FoldMapText(std::string_view text, bool fullWidthSpaces) {
  return FlattenMapText(text, fullWidthSpaces).text;
}

int OpenDocument(const std::string& pathCp932, ZurezDocument* doc) {
  size_t dot = pathCp932.rfind('.');
  if (dot == std::string::npos) {
    Warn(Msg::DocNotOpenable, pathCp932);
    return -1;
  }
  if (!BeginsWith(UpperAscii(pathCp932.substr(dot)), ".ZQ5")) {
    Warn(Msg::DocBadExtension, pathCp932);
    return -1;
  }
  DocumentText text;
  if (ReadDocumentText(pathCp932, &text) != 0) return -1;

  ZurezDocument opened = *doc;
  opened.showWindow = true;
  opened.closeWindow = false;
  opened.waitSeconds = 0;
  opened.title = kProductTitle;
  opened.page = text.kind;
  if (text.kind <= kDocWinToHost) {
    opened.showResult[text.kind] = text.showResult;
    if (!RunLoadLine(text.loadLine, pathCp932)) return -1;
    opened.codeTableFile = LoadLineName(text.loadLine);
  }
  if (!text.hasCommandLine) {
    Warn(Msg::DocReadFailed, pathCp932);
    return -1;
  }
  size_t commandAt = ReadDocumentOptions(text.commandLine, CommonOptions, &opened);
  std::string_view command =
      commandAt == std::string::npos ? std::string_view() : std::string_view(text.commandLine).substr(commandAt);
  bool fits = commandAt != std::string::npos && CommandFitsKind(command, text.kind);
  int type = text.kind <= kDocWinToHost ? ConversionTypeOf(command) : 0;
  if (!fits || type < 0) {
    Warn(Msg::DocBadFormat, pathCp932);
    return -1;
  }
  opened.command[text.kind] = std::string(command);
  if (text.kind <= kDocWinToHost) opened.mapText[text.kind] = type > 0 ? text.rest : std::string();
  opened.hasFile = true;
  opened.path = pathCp932;
  *doc = std::move(opened);
  return 0;
}

void SetSaveSettings(ZurezDocument* doc, bool showWindow, bool closeWindow, int waitSeconds,
                     std::string_view titleCp932) {
  doc->showWindow = showWindow;
  doc->closeWindow = closeWindow;
  doc->waitSeconds = waitSeconds;
  while (!titleCp932.empty() && (titleCp932.back() == ' ' || titleCp932.back() == '\t'))
    titleCp932.remove_suffix(1);
  doc->title = titleCp932.empty() ? std::string(kProductTitle) : std::string(titleCp932);
  CurrentRun.runTitle = doc->title;
}

std::string SaveFormOptions(const ZurezDocument& doc) {
  std::string options = doc.showWindow ? "/WindowDisplay" : "/NoWindowDisplay";
  options += doc.closeWindow ? "\t/WindowClose" : "\t/NoWindowClose";
  options += "\t/AfterWait\t" + std::to_string(doc.waitSeconds);
  if (doc.title != kProductTitle && !doc.title.empty())
    options += "\t/Title\t" + doc.title + "/";
  else
    options += "\t/NoTitle/";
  return options;
}

int SaveDocument(const std::string& pathCp932, const ZurezDocument& doc) {
  const int kind = doc.page;
  std::string text = std::string(kFirstLine) + "\n";
  text += static_cast<char>('1' + kind);
  text += '\n';
  const std::string commandLine = SaveFormOptions(doc) + "\t" + doc.command[kind];
  if (kind <= kDocWinToHost) {
    text += doc.showResult[kind] == 1 ? "1\n" : "0\n";
    text += "cLoad\t" + doc.codeTableFile + "\n";
    text += commandLine + "\n";
    if (ConversionTypeOf(doc.command[kind]) > 0) text += doc.mapText[kind];
  } else {
    text += commandLine;
  }
  // A name CP932 cannot hold travels as a stand-in of this process only; in a
  // file it would name nothing, or another file, the next time.
  if (HasStandIn(text)) {
    AppMessageBox(1, MsgText(Msg::DocSaveForeignChar), MsgText(Msg::DocSaveCaption), kMbOk | kMbIconWarning);
    return -1;
  }
  if (ReplaceFile(ToOsPath(pathCp932), text) != 0) {
    AppMessageBox(1, MsgText(Msg::DocSaveFailed), MsgText(Msg::DocSaveCaption), kMbOk | kMbIconWarning);
    return -1;
  }
  return 0;
}

std::string DocumentWindowTitle(const ZurezDocument& doc) {
  size_t slash = doc.path.find_last_of('/');
  size_t backslash = LastSeparator(doc.path);
  size_t cut = std::string::npos;
  if (slash != std::string::npos) cut = slash;
  if (backslash != std::string::npos && (cut == std::string::npos || backslash > cut)) cut = backslash;
  std::string name = cut == std::string::npos ? doc.path : doc.path.substr(cut + 1);
  return std::string(kProductTitle) + " - " + name;
}

int RunDocument(const std::string& pathCp932, const std::string* hostName,
                const std::string* winName, DocumentCaller caller, std::string* missing) {
  DocumentText text;
  if (ReadDocumentText(pathCp932, &text) != 0) return -1;
  if (text.kind <= kDocWinToHost && !RunLoadLine(text.loadLine, pathCp932)) return -1;
  if (!text.hasCommandLine) {
    Warn(Msg::DocReadFailed, pathCp932);
    return -1;
  }
  const std::string& line = text.commandLine;
  size_t commandAt = ReadDocumentOptions(line, kRunCheckOptions, nullptr);
  if (commandAt == std::string::npos || !CommandFitsKind(std::string_view(line).substr(commandAt), text.kind)) {
    Warn(Msg::DocBadFormat, pathCp932);
    return -1;
  }

  std::string run = line;
  if (text.kind <= kDocWinToHost) {
    size_t tab = line.find('\t', commandAt);
    if (tab == std::string::npos) {
      Warn(Msg::DocBadFormat, pathCp932);
      return -1;
    }
    std::vector<std::string> fields = SplitFields(std::string_view(line).substr(tab + 1));
    const bool hostFirst = text.kind == kDocHostToWin;
    const std::string* firstName = hostFirst ? hostName : winName;
    const std::string* secondName = hostFirst ? winName : hostName;
    if (firstName != nullptr && IsPlaceholder(fields[0], false)) fields[0] = *firstName;
    // The second field is a file field unless it is absent or an option; a
    // host-to-Windows document saved without a Windows name has none.
    bool secondIsFile = fields.size() > 1 && !BeginsWith(fields[1], "/");
    if (secondIsFile && secondName != nullptr && IsPlaceholder(fields[1], true)) {
      fields[1] = *secondName;
    } else if (hostFirst && winName != nullptr && (!secondIsFile || fields[1].empty())) {
      if (secondIsFile)
        fields[1] = *winName;
      else
        fields.insert(fields.begin() + 1, *winName);
      secondIsFile = true;
    }
    bool firstIsFile = !BeginsWith(fields[0], "/");
    if ((firstIsFile && fields[0].size() > kFileFieldMax) ||
        (secondIsFile && fields[1].size() > kFileFieldMax)) {
      Warn(Msg::DocBadFormat, pathCp932);
      return -1;
    }
    bool firstOpen = firstIsFile && IsPlaceholder(fields[0], false);
    bool secondOpen = secondIsFile && IsPlaceholder(fields[1], true);
    if (firstOpen || secondOpen) {
      if (caller == DocumentCaller::Automation) {
        Warn(Msg::DocBadFormat, pathCp932);
        return -1;
      }
      if (missing != nullptr) {
        missing->clear();
        bool needHost = hostFirst ? firstOpen : secondOpen;
        bool needWin = hostFirst ? secondOpen : firstOpen;
        if (needHost) *missing += MsgText(Msg::DocMissingHostName);
        if (needHost && needWin) *missing += "\n";
        if (needWin) *missing += MsgText(Msg::DocMissingWinName);
      }
      return 1;
    }
    run = line.substr(0, tab + 1);
    for (size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) run += '\t';
      run += fields[i];
    }
    if (!text.rest.empty()) {
      // A map of nothing but comments and blanks adds no empty /Map option.
      std::string map = FoldMapText(text.rest, false);
      if (!map.empty()) run += "\t/Map\t" + map;
    }
  }
  int code = ExecuteCommands(kRunStringMode, run.c_str(), 0, nullptr);
  return code == kExecRan && CurrentRun.runResult == 0 ? 0 : -1;
}

DocumentRequest ClassifyArguments(int argc, const char* const* argv) {
  DocumentRequest request;
  if (argc < 2 || argv[1] == nullptr) return request;
  std::string path = argv[1];
  if (!path.empty() && path[0] == '"') path.erase(0, 1);
  size_t quote = path.rfind('"');
  if (quote != std::string::npos) path.resize(quote);
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || !BeginsWith(UpperAscii(path.substr(dot)), ".ZQ5")) return request;
  request.isDocument = true;
  request.path = path;
  // "-H name" / "-I name" (host file), "-W name" (Windows file), at most two
  // pairs; a switch of any other letter gives no names at all.
  for (int at = 2; at + 1 < argc && at <= 4; at += 2) {
    const char* sw = argv[at];
    if (sw == nullptr || sw[0] != '-') break;
    char letter = sw[1];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter == 'H' || letter == 'I') {
      request.hasHostName = true;
      request.hostName = argv[at + 1];
    } else if (letter == 'W') {
      request.hasWinName = true;
      request.winName = argv[at + 1];
    } else {
      request.hasHostName = request.hasWinName = false;
      request.hostName.clear();
      request.winName.clear();
      break;
    }
  }
  return request;
}

}  // namespace zq
