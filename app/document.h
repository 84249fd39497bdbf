// Script documents (".zq5"): one saved page of the main window — its kind,
// the code table file, the command line and the map text. The model of the
// application's document without any window: reading with every check and
// message, running with "%1"/"%2" placeholders filled, and writing.
#pragma once
#include <string>
#include <string_view>

namespace zq {

inline constexpr char kProductTitle[] = "HALVEX+";

// What a document holds: the two conversion pages, and two diskette kinds
// that exist only in files.
enum DocumentKind : int {
  kDocHostToWin = 0,
  kDocWinToHost = 1,
  kDocFormat = 2,
  kDocCopy = 3,
};
inline constexpr int kDocumentKinds = 4;
inline constexpr int kDocumentWaitMax = 32767;

struct ZurezDocument {
  int page = kDocHostToWin;
  // Save settings.
  bool showWindow = true;
  bool closeWindow = false;
  int waitSeconds = 0;
  std::string title = kProductTitle;  // CP932
  int showResult[2] = {0, 0};         // per conversion page
  std::string codeTableFile;          // the name of the "cLoad" line (CP932)
  // Page settings: the page's command word and its fields as the page builds
  // them (CP932, TAB-separated, no line end), per kind.
  std::string command[kDocumentKinds];
  std::string mapText[2];             // per conversion page, with its own line ends
  bool hasFile = false;
  std::string path;                   // CP932
};

// Back to the defaults; the document has no file.
void NewDocument(ZurezDocument* doc);

// Opens a document into `doc` (CP932 path of an OS or Windows-form name):
// checks the name's extension, reads and checks every line, runs the
// "cLoad" line as a quiet command list, and takes the command line's common
// options into the save settings (a Title also becomes RunTitle). 0, or -1
// after the failure's warning box; `doc` is unchanged on failure.
int OpenDocument(const std::string& pathCp932, ZurezDocument* doc);

// The save dialog's values: the title is trimmed on the right; empty, it is
// the product title. Either way it becomes RunTitle.
void SetSaveSettings(ZurezDocument* doc, bool showWindow, bool closeWindow, int waitSeconds,
                     std::string_view titleCp932);

// The common options of the save form: "/WindowDisplay" ... "\t/NoTitle/".
std::string SaveFormOptions(const ZurezDocument& doc);

// Writes the document's page `doc.page` to `pathCp932` ("200:200", the kind,
// the show-result state, the "cLoad" line, the command line and, for a data
// or random conversion, the map text). 0, or -1 after the warning box
// "ファイルのオープンに失敗しました．" (caption "保存").
int SaveDocument(const std::string& pathCp932, const ZurezDocument& doc);

// "HALVEX+ - name.zq5": the main window's title for a document with a file.
std::string DocumentWindowTitle(const ZurezDocument& doc);

// 0 text, 1 data, 2 random for a command line beginning "GetText", "PutData"
// and so on; -1 for any other word.
int ConversionTypeOf(std::string_view command);

// A map text as one field list of the command language: FlattenMapText
// (map/map_flatten.h) without its line map.
std::string FoldMapText(std::string_view text, bool fullWidthSpaces);

// Who runs a document: start-up may leave a document with placeholders to
// the main window; the automation method refuses it.
enum class DocumentCaller { Startup, Automation };

// Runs a document with the host and Windows file names (nullptr: none given)
// put in place of its placeholders. 0 success; -1 failure (reported);
// 1 (start-up only) the document still holds placeholders and was not run:
// `missing` (CP932) then names what is missing, one item per line.
int RunDocument(const std::string& pathCp932, const std::string* hostName,
                const std::string* winName, DocumentCaller caller, std::string* missing = nullptr);

// Classification of the first program argument (and of the first word of
// the automation method Command).
struct DocumentRequest {
  bool isDocument = false;
  std::string path;  // quotes removed
  bool hasHostName = false;
  bool hasWinName = false;
  std::string hostName;
  std::string winName;
};
DocumentRequest ClassifyArguments(int argc, const char* const* argv);

}  // namespace zq
