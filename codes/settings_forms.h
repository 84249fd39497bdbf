// The Qt-free logic of the settings dialogs: the kanji method form (fields
// <-> one KanjiMethod record, normalising, OK checks, deletion), the rows of
// the method, KKT and code table lists, the conversion settings session
// (copies taken at opening, restore on Cancel, comparison on OK), the COBOL
// vendor lists and the ANK table editor model.
//
// Every text is CP932. The dialogs hold a form, call these functions and show
// the result; they write into CurrentCodeTables only through them.
//
// Decisions: a method name must not be empty and must not hold TAB, ';' or
// control characters ("kanji\t" + name would pick another method or run
// other text); KI and KO take the digits 0-9 and A-F only (lower case is
// refused, as any other character); a new KKT name is at most 252 bytes (so
// ".kkt" fits KktFileName) and holds no '/' or '\'. The comparison on OK
// ignores reserved bytes. The ANK editor's zigzag mode goes down a column,
// then up the next one.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "codes/code_tables.h"
#include "command/messages.h"

namespace zq {

// ---- kanji method form ----

// The three dialogs: mainframe (platform 0), Shift-JIS (platform 2, and
// platform 1 for Shift-JIS records), EUC (platform 1).
enum MethodDialogKind { kMethodDialogMainframe, kMethodDialogShiftJis, kMethodDialogEuc };

// Mainframe "漢字コード" list positions.
enum MainframeKanjiItem {
  kItemJis, kItemJis8080, kItemUnisys, kItemToshiba, kItemNecJips, kItemNecInternal, kItemIbm,
};

// The controls of a kanji method dialog. List choices are 0-based positions.
struct KanjiMethodForm {
  MethodDialogKind dialog = kMethodDialogMainframe;
  std::string name;            // at most 8 bytes, upper case
  std::string comment;         // at most 40 bytes
  int ankCode = 0;             // mainframe: 0 JIS8/ASCII, 1 EBCDIC
  int kanjiCode = kItemJis;    // mainframe: MainframeKanjiItem
  std::string ki = "なし";     // hexadecimal digits or "なし" (CP932 in the form)
  std::string ko = "なし";
  int economy = 0;             // mainframe: 0 弱, 1 中, 2 強
  int hostBlank = 0;           // position in HostBlankItems
  int winBlank = 0;            // 0 "全角 (8140)", 1 "半角×２(2020)"
  bool hostBlankReplace = true;  // PC-style "置換する" (option 0x80 clear)
  bool winBlankReplace = true;   // PC-style "置換する" (option 0x40 clear)
  int extended = 0;            // 0 "〓"変換, 1 "？xxxx"変換, 2 0Exxxx変換
  std::string winSubstitute;   // beside "ホスト拡張漢字": "〓", a full-width character or two blanks
  std::string hostSubstitute;  // beside "Ｗｉｎ拡張漢字"
  int kana = 0;                // EUC: 0 SS2+code, 1 全角化, 2 "="変換
  std::string kanaSubstitute;    // EUC: one half-width character (offset 65)
  std::string undefinedSubstitute;  // EUC: one half-width character (offset 66)
  // The record's substitutes when the form was filled: 0 0 stays 0 0 while
  // the field still reads "〓".
  bool winSubstituteWasDefault = false;
  bool hostSubstituteWasDefault = false;
};

// The dialog a record opens on a platform; `newEuc` answers the platform-1
// question "作成するｺｰﾄﾞ" for an unused record.
MethodDialogKind DialogFor(int hostPlatform, const KanjiMethod& method, bool newEuc);

// The controls filled from a record (an unused record gives the defaults).
KanjiMethodForm FormFromMethod(const KanjiMethod& method, MethodDialogKind dialog);

// The "ホスト漢字スペース" items of the form's dialog and kanji code (the
// mainframe list depends on both the kanji code and the ANK code).
std::vector<std::string> HostBlankItems(const KanjiMethodForm& form);

// Normalising a field when it loses the focus.
std::string NormaliseNameField(std::string_view text);      // trimmed, upper case
std::string NormaliseCommentField(std::string_view text);   // trimmed
std::string NormaliseHexField(std::string_view text);       // KI, KO
std::string NormaliseSubstituteField(std::string_view text);
void NormaliseForm(KanjiMethodForm* form);

// Which field a refusal puts the focus on.
enum KanjiFormField { kFieldNone, kFieldName, kFieldKi, kFieldKo, kFieldWinSubstitute,
                      kFieldHostSubstitute };
struct FormVerdict {
  bool ok = true;
  Msg message = Msg::Count;
  KanjiFormField field = kFieldNone;
};

// True when a typed name or comment may stand in the field: no TAB, ';' or
// control character, at most `maxBytes` CP932 bytes.
bool AcceptableFieldText(std::string_view cp932, size_t maxBytes);

// The OK checks, in order, of the (normalised) form for record `index`.
FormVerdict CheckKanjiMethodForm(const KanjiMethodForm& form, const CodeTables& tables, int index);

// Writes the form into the record (state 'D'), as OK does after the checks.
void StoreKanjiMethodForm(const KanjiMethodForm& form, KanjiMethod* method);

// Removes record `index`: the later ones move up, the last becomes unused.
void DeleteKanjiMethod(CodeTables* tables, int index);

// Number of defined records (the list is packed).
int DefinedMethodCount(const CodeTables& tables);

// ---- list rows ----

// The method list: name " … " comment per defined record, "（新規作成）" after
// them while fewer than 15 are defined.
std::vector<std::string> KanjiMethodRows(const CodeTables& tables);

struct KktEntry {
  std::string name;         // file name (CP932)
  std::string description;  // 40 bytes of the KKT header at offset 24
};
// The "*.kkt" files (any case) of `folderOs` at least 128 bytes long, by name.
std::vector<KktEntry> ListKktFiles(const std::string& folderOs);
// A row of the KKT list: the description, then the name from the 41st byte on.
std::string KktRow(const KktEntry& entry);
// The file name of a row; empty for "（なし）" and "（新規作成）" rows.
std::string KktNameOfRow(std::string_view row);
// A new KKT name typed by the user: not empty, no '/', '\\', TAB, ';' or
// control characters, and at most 252 bytes so that ".kkt" fits KktFileName.
bool AcceptableNewKktName(std::string_view cp932);

struct CodeTableEntry {
  std::string name;     // file name (CP932)
  std::string comment;  // bytes 8-47, trimmed
};
struct CodeTableListing {
  std::vector<CodeTableEntry> entries;  // by name
  bool openFailed = false;              // a "*.cct" file could not be read
};
// The ".cct" files (any case) of `folderOs` made for `hostPlatform`, as
// DecodeCodeTableImage reads them (old layouts count as platform 0);
// undecodable files are left out.
CodeTableListing ListCodeTableFiles(const std::string& folderOs, int hostPlatform);

// The default code table names of platforms 0-2 from system file lines 3-5:
// the text after the last ':'.
std::string NameAfterColon(std::string_view line);

// ---- conversion settings session ----

// The values of the conversion settings dialog's own controls.
struct SettingsValues {
  std::string comment;        // at most 40 bytes
  std::string kktName;        // selected KKT file, empty for none or new
  bool kktEnabled = false;
  int hostVendorItem = 0;     // list positions
  int winVendorItem = 0;
  int byteOrder = 0;
  int ankItem = 0;            // 0 JIS8/ASCII, 1 EBCDIC katakana, 2 EBCDIC lower case
};

struct SettingsSession {
  CodeTables atOpen{};
  std::string nameAtOpen;
};

// Copies the image and the current name.
void OpenSettingsSession(SettingsSession* session);
// The dialog's values as they stand in the live image.
SettingsValues SettingsValuesOf(const CodeTables& tables);
// Steps 1-4 of applying the dialog (the "kanji" run is the caller's).
void ApplySettingsValues(const SettingsValues& values, CodeTables* tables);
// True when `now` differs from `before` in a field the tables carry.
bool CodeTablesDiffer(const CodeTables& before, const CodeTables& now);
// Cancel and a failed save: the image and name as at opening, applied.
void RestoreSettingsSession(const SettingsSession& session);

// The quiet runs of the dialogs.
std::string KanjiCommandLine(const KanjiMethod& method);  // "kanji\t" + trimmed name

// COBOL vendor list position <-> vendor code.
int VendorCodeOfItem(int item);
int VendorItemOfCode(int code);

// ---- ANK table editor ----

inline constexpr int kAnkEditorTables = 6;
// Editor index -> AnkTableIndex, and the table's name ("Ek-Jis8" ...).
int AnkTableOfEditorIndex(int index);
const char* AnkEditorTableName(int index);
int NextAnkTable(int index);      // +2, wrapping by 6
int PreviousAnkTable(int index);  // -2, wrapping by 6
int InverseAnkTable(int index);   // the other table of the pair

struct AnkEditorModel {
  int index = 0;
  uint8_t maps[kAnkEditorTables][256] = {};  // by editor index
  char inTag[kAnkEditorTables][2] = {};
  char outTag[kAnkEditorTables][2] = {};
};
void LoadAnkEditor(const CodeTables& tables, int start, AnkEditorModel* model);
// OK: the six maps back into the image (names, tags and comments kept).
void StoreAnkEditor(const AnkEditorModel& model, CodeTables* tables);
// A byte of a side shown as a character: EBCDIC sides through the editor's
// own Ek-Jis8 or Es-Ascii copy; '.' without a printable JIS8 character.
char AnkDisplayChar(const AnkEditorModel& model, bool outputSide, uint8_t byte);

}  // namespace zq
