// The conversion pages of the main window without any widget: the values of
// every option panel, the command line a page runs and the one its document
// saves, the checks of the panels, reading a document's command back into
// page values, and the rules for switching types and page pairs.
//
// Contract for callers (the widgets stay thin: controls into a
// ConversionPage, one call here, the result shown):
//  - Every text in a ConversionPage is CP932 bytes, as everywhere inside.
//    The widget converts typed text with Utf8ToCp932Strict and refuses
//    (beep) what has no CP932 form; this model never sees a '?' stand-in.
//  - A page belongs to one host type: '1' (office computer: pages 130 and
//    131) or '2'/'3' (Unix and Windows hosts: pages 304 and 305). The host
//    type is in the value (`hostType`), so one builder serves both pairs.
//  - One value per concept and direction: the EOF box, the tab box and its
//    interval of the Windows side are the same value on the text and the
//    data panel of a page (the panel shown depends on the type), and so on
//    for the host side. Values of panels not shown are kept, not written.
//  - BuildPageCommand, BuildRunLine, BuildSaveLine and StorePageInDocument
//    check every panel first; on the first failing check they return false,
//    fill `fault` (the warning box's text and caption, and the field to give
//    the focus) and leave their output alone. A false return means nothing
//    runs and nothing is written.
//  - Options a page has no control for (for example "/LIMit\t100" in a
//    document written by hand) are kept in `otherOptions` verbatim, in
//    their order, and written after the page's own options in both forms.
//    An option the page knows but whose parameter it cannot show (an
//    expression as host record length, "Code Ebcdic") is kept there too;
//    the command reads options left to right, so the kept one still wins.
//    A kept option followed by the same keyword in a form the page shows
//    is dropped (the later one was in force). An abbreviated or aliased
//    spelling ("/HOSTS", "/ISize") is only kept, not understood.
//  - A map text holding only comments and blanks gives no "/Map" at all.
//  - File name fields hold at most kPageFileNameMax bytes, and refuse TAB,
//    ';', control characters and '/' (they would end the field, start an
//    option or another command), with the page's caption and
//    "ファイル名に使用できない文字が含まれています．".
//  - Everything here is pure: no box, no run, no process state read or
//    changed, except where a function says otherwise.
#pragma once
#include <string>
#include <string_view>

#include "app/document.h"
#include "command/messages.h"

namespace zq {

// Direction of a page (the tab): 0 host to Windows, 1 Windows to host.
enum PageDirection : int { kPageHostToWin = 0, kPageWinToHost = 1 };

// Conversion types: the Windows type radio buttons (1056-1058) and, on the
// pages of hosts '2'/'3', the host file kind radio buttons (1059-1061).
enum PageType : int { kPageText = 0, kPageData = 1, kPageRand = 2 };

// Host types '2' (Unix) and '3' (Windows) use pages 304/305; every other
// host type ('1') pages 130/131.
inline bool IsPcStyleHost(char hostType) { return hostType == '2' || hostType == '3'; }

inline constexpr int kHostSizeMin = 1;
inline constexpr int kHostSizeMax = 32767;
inline constexpr int kTabIntervalMin = 2;
inline constexpr int kTabIntervalMax = 255;
inline constexpr int kTabIntervalDefault = 8;
// Longest file name field in CP932 bytes: a document's field holds no more
// (longer: "ホストファイル名が長すぎます．" / "Ｗｉｎｄｏｗｓファイル名が長すぎます．").
inline constexpr size_t kPageFileNameMax = 254;
// Output formats of the Windows side of page 0 (and the host delimiters of
// page 1 on hosts '2'/'3'): 0 not delimited, 1-3 comma/TAB/space
// compressed, 4-6 comma/TAB/space not compressed.
inline constexpr int kOutputFormats = 7;
// Input formats of the Windows side of page 1 (and the host delimiters of
// page 0 on hosts '2'/'3'): 0 not delimited, 1-3 comma/TAB/space.
inline constexpr int kInputFormats = 4;

// The values of one conversion page. Start from DefaultConversionPage.
struct ConversionPage {
  int direction = kPageHostToWin;  // PageDirection
  char hostType = '1';             // '1', '2' or '3'
  std::string hostFile;            // 1002 (CP932)
  std::string winFile;             // 1003 (CP932)
  int winType = kPageText;         // 1056-1058
  int hostKind = kPageText;        // 1059-1061, hosts '2'/'3' only
  bool query = true;               // 1008: "/Query" or "/NoQuery"
  bool showResult = false;         // 1302: line 3 of a document
  std::string mapText;             // data and random types: the map source as held

  // Host side.
  int hostSize = 80;               // "/HostSize" n (spin; checked 1-32,767)
  bool kanjimix = true;            // host '1', text: "/Code Kanjimix" or "/Code Ank"
  bool hostEof = false;            // host '3' only: "/HostEOF" or "/HostNoEOF"
  bool hostTab = false;            // page 0 "/HostTabExpand", page 1 "/HostTabCompress"
  int hostTabInterval = kTabIntervalDefault;
  bool hostSqueeze = false;        // page 0, host data: "/HostSQueeze"
  int hostFormat = 0;              // host data: page 0 input format 0-3, page 1 output format 0-6

  // Windows side.
  bool winEof = false;             // "/EOF" or "/NoEOF" (page 0 ＥＯＦ付加, page 1 ＥＯＦ検査)
  bool winTab = false;             // page 0 "/TabCompress", page 1 "/TabExpand"
  int winTabInterval = kTabIntervalDefault;
  int winFormat = 0;               // data: page 0 output format 0-6, page 1 input format 0-3
  bool squeeze = false;            // page 1, data: "/SQueeze" (空行無視)
  std::string winSize;             // random: Windows record length text; empty means "$"

  // Options the page cannot show: TAB-separated fields, each option
  // starting with '/', no TAB at either end ("" when none).
  std::string otherOptions;
};

// The page as "New" leaves it: empty names, text type, query on, host
// record length 80, kanji mix, tab intervals 8; page 1 checks the EOF and
// expands tabs of the Windows file (the commands' own defaults), page 0
// writes no EOF and does not compress tabs.
ConversionPage DefaultConversionPage(int direction, char hostType);

// Which field a failed check concerns (the focus goes there).
enum class PageField {
  None,
  HostFile,
  WinFile,
  HostSize,
  HostTabInterval,
  WinTabInterval,
  WinSize,
};

// A failed panel check: a warning box with `message` and `caption`.
struct PageFault {
  Msg message = Msg::Count;
  Msg caption = Msg::Count;
  PageField field = PageField::None;
};

enum class PageForm { Run, Save };

// Every panel check of the page for `form` (the run form also requires the
// source file name). True when all pass; else the first fault.
bool CheckConversionPage(const ConversionPage& page, PageForm form, PageFault* fault);

// The page's command and its fields: "GetText\thost\twin\t/Query\t/HostSize\t80..."
// (no common options, no map). Run form: the source name is required;
// save form: empty names become "%1"/"%2" (page 0 leaves out an empty
// Windows name). Not longer than the command buffer allows.
bool BuildPageCommand(const ConversionPage& page, PageForm form, std::string* command,
                      PageFault* fault);

// What the run button executes with ExecuteCommands(kRunStringMode, ...):
// "/NoWindowClose/\t" + the run-form command + "\t/Map\t" and the folded
// map text (data and random types with a map that is not only comments).
bool BuildRunLine(const ConversionPage& page, std::string* line, PageFault* fault);

// Line 5 of the document: SaveFormOptions(settings) + "\t" + the save-form
// command.
bool BuildSaveLine(const ConversionPage& page, const ZurezDocument& settings, std::string* line,
                   PageFault* fault);

// Puts the page into the document for saving: command[direction] (save
// form), mapText[direction] and showResult[direction]. `doc` is unchanged
// on failure.
bool StorePageInDocument(const ConversionPage& page, ZurezDocument* doc, PageFault* fault);

// Reads a command as a document holds it ("GetData\t%1\tout.txt\t/Query\t...")
// into `page` for `hostType`: the direction and the Windows type come from
// the command word, the file fields as written (placeholders included), the
// options the page knows into their values, everything else into
// otherOptions. Values without an option in the command keep those of
// DefaultConversionPage. Options are known by their full keywords (any
// ASCII case) with exactly the parameters the page writes. False (page
// unchanged) when the word is not one of the six conversion commands, the
// command holds a ';' (a second command), or more than two file fields
// stand before the options. mapText and showResult are left as they were.
bool ParsePageCommand(std::string_view command, char hostType, ConversionPage* page);

// The page `direction` of an opened document: ParsePageCommand of
// command[direction] plus its mapText and showResult. A document without a
// command for that page gives DefaultConversionPage. False when the command
// cannot be read (then `page` is the default page).
bool LoadPageFromDocument(const ZurezDocument& doc, int direction, char hostType,
                          ConversionPage* page);

// The page for another host type (a code table of another host was loaded):
// keeps file names, Windows type, query, show-result and map text; every
// option returns to its default. On hosts '2'/'3' the host kind follows the
// Windows type (text with text, else data).
ConversionPage SwapPagePair(const ConversionPage& page, char newHostType);

// A click on a Windows type radio button. On hosts '2'/'3' the host kind
// follows: text with text; from text to data or random the host kind
// becomes data (a host data or random kind stays).
void SetWinType(ConversionPage* page, int winType);

// A click on a host kind radio button (hosts '2'/'3'): text makes the
// Windows type text; data or random with the Windows type text makes it data.
void SetHostKind(ConversionPage* page, int hostKind);

// "マップ設定(&P)..." is enabled for data and random types only.
bool MapButtonEnabled(const ConversionPage& page);

// The option panels a page shows for its direction, host type, Windows
// type and host kind, by group box.
enum class HostPanel {
  None,
  SizeAndCode,    // host '1' text: "レコード長(&O)：" and "コード設定(&J)："
  Size,           // host record length only (host '1' data/random; host random kind)
  TabExpand,      // hosts '2'/'3', page 0 text: host tab expansion (+ host EOF on '3')
  TabCompress,    // hosts '2'/'3', page 1 text: host tab compression (+ host EOF on '3')
  InputFormat,    // hosts '2'/'3', page 0 host data: delimiters 0-3, details EOF('3')/tab/squeeze
  OutputFormat,   // hosts '2'/'3', page 1 host data: delimiters 0-6, details EOF('3')
};
enum class WinPanel {
  None,
  TabCompress,    // page 0 text: tab compression, details "ＥＯＦ付加(&E)"
  TabExpand,      // page 1 text: tab expansion, details "ＥＯＦ検査(&E)"
  OutputFormat,   // page 0 data: formats 0-6, details "ＥＯＦ付加(&E)"
  InputFormat,    // page 1 data: formats 0-3, details EOF check, tab expansion, squeeze
  RecordLength,   // random: "レコード長(&N)："
};
struct PageLayout {
  HostPanel host = HostPanel::None;
  WinPanel win = WinPanel::None;
  bool hostKinds = false;  // the host file kind radio buttons (pages 304/305)
  bool hostEof = false;    // the host EOF box in the host panel (host '3' only)
  bool mapButton = false;
};
PageLayout LayoutOfPage(const ConversionPage& page);

// The caption of the page's file name boxes: "ホスト→Ｗｉｎ変換" (page 0) or
// "Ｗｉｎ→ホスト変換" (page 1).
Msg PageCaption(int direction);

// The result viewer's display types after a successful run (0/1 host dump
// by lines/fixed, 2 host characters, 3/4 Windows dump by lines/fixed, 5
// Windows characters), first the one it opens with. `recordLength` is the
// record length for the fixed dumps (1: the host record length; 4: the
// Windows record length evaluated as the conversion does, "$" being the host
// record length; 0 when it does not evaluate), 0 otherwise. `hostShiftJis`: the host code is Shift-JIS (hosts '2'/'3').
struct ResultDisplay {
  int types[2] = {0, 0};
  int recordLength = 0;
};
ResultDisplay ResultDisplayOf(const ConversionPage& page, bool hostShiftJis);

}  // namespace zq
