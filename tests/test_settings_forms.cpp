// The settings dialogs' Qt-free logic: the kanji method form, the list rows,
// the settings session and the ANK table editor model.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "codes/code_tables.h"
#include "codes/settings_forms.h"
#include "command/messages.h"
#include "command/run_state.h"
#include "platform/drive_names.h"
#include "tests/support.h"

namespace zq {
namespace {

using test::ReadFile;
using test::Sj;
using test::TempDir;
using test::WriteFile;

// Every delivered image and table file the tests read comes from the data folder under the source
// tree, fixed at build time through ZQ_SOURCE_DIR.
const std::string kDataDir = std::string(ZQ_SOURCE_DIR) + "/data/";

CodeTables Delivered(const char* name) {
  const std::string bytes = ReadFile(kDataDir + name);
  CodeTables t{};
  // A nonzero decode result fails the calling test, but t is still returned, so the test goes on
  // with whatever the decode left in it.
  EXPECT_EQ(0, DecodeCodeTableImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &t));
  return t;
}

// A table image with `n` defined methods M1..Mn.
CodeTables WithMethods(int n) {
  CodeTables t = Delivered("host.cct");
  // Deleting index 0 kKanjiMethodCount times empties the list whatever it held, because each
  // delete shifts the later records down.
  for (int i = 0; i < kKanjiMethodCount; ++i) DeleteKanjiMethod(&t, 0);
  for (int i = 0; i < n; ++i) {
    // Each new method starts from the form of an emptied record, so M1..Mn differ only in name.
    // Each is stored through the same form path the dialogs use.
    KanjiMethodForm f = FormFromMethod(t.kanjiMethodList[i], kMethodDialogMainframe);
    f.name = "M" + std::to_string(i + 1);
    StoreKanjiMethodForm(f, &t.kanjiMethodList[i]);
  }
  return t;
}

// Strips spaces from both ends of a space-padded field: "  AB    " with n 8 gives "AB". For an
// all-space field, find_last_not_of returns npos, npos + 1 wraps to 0, and the first erase empties
// the string.
std::string Trimmed(const char* p, size_t n) {
  std::string s(p, n);
  s.erase(s.find_last_not_of(' ') + 1);
  s.erase(0, s.find_first_not_of(' '));
  return s;
}

// Keeps all sizeof name bytes, padding included, so expected names are padded to eight bytes, as
// in "M1      ".
std::string Name(const KanjiMethod& m) { return std::string(m.name, sizeof m.name); }

// Hex fields are trimmed and cut to whole bytes ("0E0" becomes "0E"), while "0" and "0E.1" read as
// なし. An empty or "= " substitute becomes 〓, two spaces stay as they are, and names are trimmed
// and upper-cased.
TEST(KanjiMethodForm, FieldsNormaliseOnLeaving) {
  EXPECT_EQ("0E", NormaliseHexField("0E0"));
  EXPECT_EQ("0E0F", NormaliseHexField(" 0E0F "));
  EXPECT_EQ(Sj("なし"), NormaliseHexField("0"));
  EXPECT_EQ(Sj("なし"), NormaliseHexField("0E.1"));
  EXPECT_EQ(Sj("〓"), NormaliseSubstituteField(""));
  EXPECT_EQ(Sj("〓"), NormaliseSubstituteField("= "));
  EXPECT_EQ("  ", NormaliseSubstituteField("  "));
  EXPECT_EQ("ABC", NormaliseNameField("  abc "));
}

TEST(KanjiMethodForm, KiTypedAs0E0IsStoredAsOneByte) {
  CodeTables t = WithMethods(1);
  KanjiMethodForm f = FormFromMethod(t.kanjiMethodList[0], kMethodDialogMainframe);
  f.ki = "0E0";
  f.ko = "0F";
  // NormaliseForm must run before the check and the store: it turns the typed "0E0" into "0E", so
  // ki is stored as one byte.
  NormaliseForm(&f);
  ASSERT_TRUE(CheckKanjiMethodForm(f, t, 0).ok);
  StoreKanjiMethodForm(f, &t.kanjiMethodList[0]);
  EXPECT_EQ(1, t.kanjiMethodList[0].kiLength);
  EXPECT_EQ(0x0E, t.kanjiMethodList[0].ki[0]);
  EXPECT_EQ(1, t.kanjiMethodList[0].koLength);
  EXPECT_EQ(0x0F, t.kanjiMethodList[0].ko[0]);
  // The form read back shows the stored bytes.
  EXPECT_EQ("0E", FormFromMethod(t.kanjiMethodList[0], kMethodDialogMainframe).ki);
}

// Every case starts from method 0 of a two-method table and changes one field. The verdict must
// carry both the message and the field. "m2" counts as a duplicate only after normalisation
// upper-cases it to M2.
TEST(KanjiMethodForm, ChecksRefuseWithTheirMessageAndField) {
  CodeTables t = WithMethods(2);
  struct Case {
    const char* what;
    void (*edit)(KanjiMethodForm*);
    Msg message;
    KanjiFormField field;
  } cases[] = {
      {"empty name", [](KanjiMethodForm* f) { f->name = "  "; }, Msg::MethodNameRequired, kFieldName},
      {"tab", [](KanjiMethodForm* f) { f->name = "A\tB"; }, Msg::MethodNameBadCharacters, kFieldName},
      {"semicolon", [](KanjiMethodForm* f) { f->name = "A;B"; }, Msg::MethodNameBadCharacters,
       kFieldName},
      {"control", [](KanjiMethodForm* f) { f->name = "A\x01"; }, Msg::MethodNameBadCharacters,
       kFieldName},
      {"duplicate", [](KanjiMethodForm* f) { f->name = "m2"; }, Msg::MethodNameDuplicate, kFieldName},
      {"ki", [](KanjiMethodForm* f) { f->ki = "0G"; }, Msg::KanjiInInvalid, kFieldKi},
      {"ko", [](KanjiMethodForm* f) { f->ko = "zz"; }, Msg::KanjiOutInvalid, kFieldKo},
      {"AB host side", [](KanjiMethodForm* f) { f->winSubstitute = "AB"; }, Msg::HostSubstituteInvalid,
       kFieldWinSubstitute},
      {"AB win side", [](KanjiMethodForm* f) { f->hostSubstitute = "AB"; }, Msg::WinSubstituteInvalid,
       kFieldHostSubstitute},
  };
  for (const Case& c : cases) {
    KanjiMethodForm f = FormFromMethod(t.kanjiMethodList[0], kMethodDialogMainframe);
    c.edit(&f);
    // Without NormaliseForm here, the lower-case "m2" would not match the stored "M2" and the
    // duplicate case would pass the check.
    NormaliseForm(&f);
    const FormVerdict v = CheckKanjiMethodForm(f, t, 0);
    EXPECT_FALSE(v.ok) << c.what;
    EXPECT_EQ(c.message, v.message) << c.what;
    EXPECT_EQ(c.field, v.field) << c.what;
  }
  // The record's own name is no duplicate; "ＡＢ" checks only while "〓"変換 is chosen.
  KanjiMethodForm f = FormFromMethod(t.kanjiMethodList[1], kMethodDialogMainframe);
  // Checking index 1 under its own name passes, so the duplicate check skips the record being
  // edited. With extended set to 1, "AB" is accepted as a substitute where the default form
  // refused it.
  f.extended = 1;
  f.winSubstitute = "AB";
  EXPECT_TRUE(CheckKanjiMethodForm(f, t, 1).ok);
}

// A full-width asterisk passes the check as the window-side substitute without normalisation, and
// two spaces are kept for the host side.
TEST(KanjiMethodForm, FullWidthAsteriskIsAcceptedAsSubstitute) {
  CodeTables t = WithMethods(1);
  KanjiMethodForm f = FormFromMethod(t.kanjiMethodList[0], kMethodDialogMainframe);
  f.winSubstitute = Sj("＊");
  f.hostSubstitute = "  ";
  ASSERT_TRUE(CheckKanjiMethodForm(f, t, 0).ok);
  StoreKanjiMethodForm(f, &t.kanjiMethodList[0]);
  const KanjiMethod& m = t.kanjiMethodList[0];
  EXPECT_EQ(0x81, m.winSubstitute[1]);  // first byte at offset 53
  EXPECT_EQ(0x96, m.winSubstitute[0]);
  EXPECT_EQ(' ', m.hostSubstitute[0]);
  // A record holding 0 0 keeps it while the field still reads "〓".
  CodeTables u = WithMethods(1);
  // A zeroed substitute reads back as 〓 in the form. Storing that unchanged form writes the zeros
  // back, so opening and closing the form leaves the record as it was.
  std::memset(u.kanjiMethodList[0].winSubstitute, 0, 2);
  KanjiMethodForm g = FormFromMethod(u.kanjiMethodList[0], kMethodDialogMainframe);
  EXPECT_EQ(Sj("〓"), g.winSubstitute);
  StoreKanjiMethodForm(g, &u.kanjiMethodList[0]);
  EXPECT_EQ(0, u.kanjiMethodList[0].winSubstitute[0]);
  EXPECT_EQ(0, u.kanjiMethodList[0].winSubstitute[1]);
}

// The stored kind and flag byte depend on the kanji item, ANK code and blank choice together. For
// example, kItemIbm with ANK 1 and the last blank stores kKanjiIbm with flags 0xA0. Reading the
// record back must give the same item, ANK code and blank index.
TEST(KanjiMethodForm, MainframeKindsAndFlagsRoundTrip) {
  struct Case {
    int item, ank, blankIsLast;
    uint8_t kind, flags;
    const char* firstBlank;
  } cases[] = {
      {kItemJis, 0, 0, kKanjiJis, 0x00, "全角    (2121)"},
      {kItemJis8080, 0, 1, kKanjiJis, 0x60, "全角    (A1A1)"},
      {kItemUnisys, 0, 0, kKanjiJis, 0x43, "全角１  (2020)"},
      {kItemToshiba, 1, 0, kKanjiToshiba, 0x80, "全角    (2121)"},
      {kItemNecJips, 1, 0, kKanjiNecJips, 0xC0, "全角    (4F4F)"},
      {kItemNecInternal, 0, 0, kKanjiNecInternal, 0x00, "全角    (6021)"},
      {kItemIbm, 1, 1, kKanjiIbm, 0xA0, "全角    (4040)"},
  };
  for (const Case& c : cases) {
    CodeTables t = WithMethods(1);
    KanjiMethodForm f = FormFromMethod(t.kanjiMethodList[0], kMethodDialogMainframe);
    f.kanjiCode = c.item;
    f.ankCode = c.ank;
    f.economy = 0;
    f.winBlank = 0;
    // The first blank item shows the chosen code's full-width blank. The last shows two half-width
    // blanks: 4040 with ANK 1, 2020 with ANK 0.
    const auto items = HostBlankItems(f);
    EXPECT_EQ(Sj(c.firstBlank), items.front()) << c.item;
    EXPECT_EQ(Sj(c.ank ? "半角×２(4040)" : "半角×２(2020)"), items.back()) << c.item;
    // hostBlank is an index into that list, so the last item is its size minus one.
    f.hostBlank = c.blankIsLast ? static_cast<int>(items.size()) - 1 : 0;
    StoreKanjiMethodForm(f, &t.kanjiMethodList[0]);
    EXPECT_EQ(c.kind, t.kanjiMethodList[0].hostKanjiCode) << c.item;
    EXPECT_EQ(c.flags, t.kanjiMethodList[0].flags) << c.item;
    const KanjiMethodForm back = FormFromMethod(t.kanjiMethodList[0], kMethodDialogMainframe);
    EXPECT_EQ(c.item, back.kanjiCode);
    EXPECT_EQ(f.hostBlank, back.hostBlank);
    EXPECT_EQ(c.ank, back.ankCode);
  }
}

// The EUC form stores kind kKanjiEuc and puts the blank and kana choices into pcOptions and the
// EUC kana substitute byte. With hostBlank 1, flags holds only kMethodHostBlankAnk.
TEST(KanjiMethodForm, EucRecordStoresKindAndOptions) {
  CodeTables t = Delivered("unix.cct");
  KanjiMethodForm f = FormFromMethod(t.kanjiMethodList[0], kMethodDialogEuc);
  f.name = "NEWEUC";
  f.hostBlankReplace = false;
  f.winBlankReplace = true;
  f.kana = 2;
  f.kanaSubstitute = "?";
  f.hostBlank = 1;
  StoreKanjiMethodForm(f, &t.kanjiMethodList[0]);
  const KanjiMethod& m = t.kanjiMethodList[0];
  EXPECT_EQ(kKanjiEuc, m.hostKanjiCode);
  EXPECT_EQ(kPcNativeBlankOut | kPcEucKanaReplace, m.pcOptions);
  EXPECT_EQ('?', m.eucKanaSubstitute);
  EXPECT_EQ(kMethodHostBlankAnk, m.flags);
  // DialogFor picks the dialog from its first argument, the record and the flag. With this EUC
  // record, 1 and false give the EUC dialog, while 2 and true give the Shift JIS one.
  EXPECT_EQ(kMethodDialogEuc, DialogFor(1, m, false));
  EXPECT_EQ(kMethodDialogShiftJis, DialogFor(2, m, true));
}

TEST(KanjiMethodForm, DeletingTheThirdOfFiveKeepsTheOrder) {
  CodeTables t = WithMethods(5);
  // Deleting index 2 shifts later records down one place: M4 and M5 move to indexes 2 and 3, the
  // count drops to 4, and the last slot becomes unused ('U').
  DeleteKanjiMethod(&t, 2);
  EXPECT_EQ(4, DefinedMethodCount(t));
  EXPECT_EQ("M1      ", Name(t.kanjiMethodList[0]));
  EXPECT_EQ("M2      ", Name(t.kanjiMethodList[1]));
  EXPECT_EQ("M4      ", Name(t.kanjiMethodList[2]));
  EXPECT_EQ("M5      ", Name(t.kanjiMethodList[3]));
  EXPECT_EQ('U', t.kanjiMethodList[kKanjiMethodCount - 1].state);
  const auto rows = KanjiMethodRows(t);
  ASSERT_EQ(5u, rows.size());
  // Each row is the padded name followed by " … ". A list that is not full gets one extra new-item
  // row, so 4 methods give 5 rows, while 15 give exactly 15.
  EXPECT_EQ("M4      " + Sj(" … "), rows[2]);
  EXPECT_EQ(MsgText(Msg::NewListItem), rows[4]);
  EXPECT_EQ(15u, KanjiMethodRows(WithMethods(15)).size());  // no new item when full
}

// Only files ending in .kkt, in either case and at least 128 bytes long, are listed. The 127-byte
// file and the .txt file are skipped, and B.kkt comes before a.KKT.
TEST(SettingsLists, KktFilesWithDescriptions) {
  TempDir dir;
  std::string kkt(200, '\0');
  // The description is taken from offset 24 of the file.
  std::memcpy(&kkt[24], Sj("テスト対応表").data(), Sj("テスト対応表").size());
  WriteFile(dir / "B.kkt", kkt);
  WriteFile(dir / "a.KKT", std::string(128, ' '));
  WriteFile(dir / "short.kkt", std::string(127, ' '));
  WriteFile(dir / "other.txt", kkt);
  const auto list = ListKktFiles(dir.path());
  ASSERT_EQ(2u, list.size());
  EXPECT_EQ("B.kkt", list[0].name);
  EXPECT_EQ("a.KKT", list[1].name);
  const std::string row = KktRow(list[0]);
  // A row is the description padded with spaces to 40 bytes, then the file name. KktNameOfRow
  // recovers that name, but returns an empty string for the none row and the new-item row.
  EXPECT_EQ(Sj("テスト対応表") + std::string(40 - Sj("テスト対応表").size(), ' ') + "B.kkt", row);
  EXPECT_EQ("B.kkt", KktNameOfRow(row));
  EXPECT_EQ("", KktNameOfRow(MsgText(Msg::KktNoneItem)));
  EXPECT_EQ("", KktNameOfRow(MsgText(Msg::NewListItem)));
}

// New KKT names may be up to 252 bytes. Empty names, either slash, TAB, ';' and 0x7F are refused.
TEST(SettingsLists, NewKktNameLimits) {
  EXPECT_TRUE(AcceptableNewKktName("MYTABLE"));
  EXPECT_TRUE(AcceptableNewKktName(Sj("表")));  // its second byte 0x5C is no separator
  EXPECT_TRUE(AcceptableNewKktName(std::string(252, 'A')));
  EXPECT_FALSE(AcceptableNewKktName(std::string(253, 'A')));
  for (const char* bad : {"", "a/b", "a\\b", "a\tb", "a;b", "a\x7F"})
    EXPECT_FALSE(AcceptableNewKktName(bad)) << bad;
}

// Files are filtered by the second argument: 0 lists host.cct and the old-format image, while 1
// lists only unix.cct. A short file and a full-size file without a valid header are left out.
TEST(SettingsLists, CodeTableFilesPerPlatform) {
  TempDir dir;
  for (const char* name : {"host.cct", "unix.cct", "windows.cct"})
    WriteFile(dir / name, ReadFile(kDataDir + name));
  WriteFile(dir / "short.cct", "CCT4");
  WriteFile(dir / "garbage.CCT", std::string(kCodeTablesSize, 'x'));
  // The old-format image is kOldCodeTablesSize bytes with magic "CCT3", and its comment at offset
  // 8 is listed trimmed.
  std::string old(kOldCodeTablesSize, ' ');
  std::memcpy(old.data(), "CCT3", 4);
  std::memcpy(&old[8], "OLD ONE", 7);
  WriteFile(dir / "old.cct", old);
  const auto host = ListCodeTableFiles(dir.path(), 0);
  EXPECT_FALSE(host.openFailed);
  ASSERT_EQ(2u, host.entries.size());
  EXPECT_EQ("host.cct", host.entries[0].name);
  EXPECT_EQ(Trimmed(Delivered("host.cct").comment, 40), host.entries[0].comment);
  EXPECT_EQ("old.cct", host.entries[1].name);
  EXPECT_EQ("OLD ONE", host.entries[1].comment);
  const auto unix = ListCodeTableFiles(dir.path(), 1);
  ASSERT_EQ(1u, unix.entries.size());
  EXPECT_EQ("unix.cct", unix.entries[0].name);
  // NameAfterColon drops everything up to and including a colon and leaves names without one
  // unchanged.
  EXPECT_EQ("HOST.CCT", NameAfterColon("?:HOST.CCT"));
  EXPECT_EQ("host.cct", NameAfterColon("host.cct"));
}

TEST(SettingsSession, VendorsAndApplyAndCompare) {
  EXPECT_EQ(1, VendorCodeOfItem(4));  // "ﾒﾗﾝﾄ"
  EXPECT_EQ(2, VendorCodeOfItem(1));  // "ｵﾙﾃｨｽ"
  // VendorItemOfCode undoes VendorCodeOfItem for every item from 0 to 7.
  for (int item = 0; item < 8; ++item) EXPECT_EQ(item, VendorItemOfCode(VendorCodeOfItem(item)));

  const CodeTables before = Delivered("unix.cct");
  CodeTables t = before;
  SettingsValues v = SettingsValuesOf(t);
  ApplySettingsValues(v, &t);
  // Reading values out and applying them straight back must leave no difference, so an unedited
  // session does not count as a change.
  EXPECT_FALSE(CodeTablesDiffer(before, t)) << "applying unchanged values changes nothing";
  v.comment = "NEW COMMENT";
  ApplySettingsValues(v, &t);
  EXPECT_TRUE(CodeTablesDiffer(before, t));
  // The comment is padded with spaces to 40 bytes: 11 characters plus 29 spaces.
  EXPECT_EQ("NEW COMMENT" + std::string(29, ' '), std::string(t.comment, 40));
  v.hostVendorItem = 4;
  v.winVendorItem = 1;
  v.ankItem = 2;
  v.kktName = "";
  // kktEnabled is stored as 0 here because kktName is empty. ankItem 2 gives ankCode 'E' with
  // ebcdicVariant 'S'.
  v.kktEnabled = true;  // no KKT file: not enabled
  ApplySettingsValues(v, &t);
  EXPECT_EQ(1, t.hostCobolVendor);
  EXPECT_EQ(2, t.winCobolVendor);
  EXPECT_EQ('E', t.ankCode);
  EXPECT_EQ('S', t.ebcdicVariant);
  EXPECT_EQ(0, t.kktEnabled);
  // Reserved bytes do not count.
  CodeTables r = before;
  // CodeTablesDiffer ignores the reserved bytes of the image and of the kanji records, yet one
  // flipped bit in an ANK map counts as a change.
  r.reserved4864[3] = 9;
  r.kanjiMethodList[2].reserved67[0] = 1;
  EXPECT_FALSE(CodeTablesDiffer(before, r));
  r.ankTables[kUserB].map[7] ^= 1;
  EXPECT_TRUE(CodeTablesDiffer(before, r));
}

TEST(SettingsSession, RestoreBringsBackImageNameAndWorkingValues) {
  // The kanji tables ApplyCodeTables loads come from an install folder of our own.
  TempDir home;
  for (const char* name : {"IBMtoWIN.KCT", "WINtoIBM.KCT", "Hx.knj"})
    WriteFile(home / name, ReadFile(kDataDir + name));
  const std::string savedInstall = InstallDirectory;
  // ApplyCodeTables reads kanji table files from InstallDirectory, which is pointed at the
  // temporary folder here and set back at the end.
  InstallDirectory = home.path() + "/";
  CurrentCodeTables = Delivered("host.cct");
  Process.currentCodeTableName = "host.cct";
  ApplyCodeTables();
  SettingsSession session;
  // The session is opened after the first apply, so this is the state RestoreSettingsSession
  // brings back.
  OpenSettingsSession(&session);
  const uint8_t kindBefore = CodeValues.method.hostKanjiCode;
  KanjiMethodForm f = FormFromMethod(CurrentCodeTables.kanjiMethodList[0], kMethodDialogMainframe);
  // Switching between two items makes sure the kanji kind changes, whatever the delivered record
  // held. The ASSERT_NE confirms that the second apply took effect.
  f.kanjiCode = f.kanjiCode == kItemJis ? kItemToshiba : kItemJis;
  StoreKanjiMethodForm(f, &CurrentCodeTables.kanjiMethodList[0]);
  ApplyCodeTables();
  Process.currentCodeTableName = "other.cct";
  ASSERT_NE(kindBefore, CodeValues.method.hostKanjiCode);
  // Restoring brings back the image bytes as they were at open, the table name and the applied
  // kanji kind together.
  RestoreSettingsSession(session);
  EXPECT_EQ(kindBefore, CodeValues.method.hostKanjiCode);
  EXPECT_EQ("host.cct", Process.currentCodeTableName);
  EXPECT_EQ(0, std::memcmp(&session.atOpen, &CurrentCodeTables, kCodeTablesSize));
  // KanjiCommandLine is "kanji", a TAB and the method's trimmed name.
  EXPECT_EQ("kanji\t" + Trimmed(CurrentCodeTables.kanjiMethodList[0].name, 8),
            KanjiCommandLine(CurrentCodeTables.kanjiMethodList[0]));
  InstallDirectory = savedInstall;
}

// Tables cycle forward (0 goes to 2, 4 to 0) and backward (0 to 4, 1 to 5). InverseAnkTable pairs
// 5 with 4 and 2 with Ascii-Es.
TEST(AnkEditor, TableOrderNextPreviousInverse) {
  EXPECT_STREQ("Jis8-Ek", AnkEditorTableName(NextAnkTable(5)));
  EXPECT_STREQ("Ascii-Es", AnkEditorTableName(NextAnkTable(NextAnkTable(5))));
  EXPECT_STREQ("Ascii-Es", AnkEditorTableName(InverseAnkTable(2)));  // Es-Ascii
  EXPECT_EQ(2, NextAnkTable(0));
  EXPECT_EQ(0, NextAnkTable(4));
  EXPECT_EQ(4, PreviousAnkTable(0));
  EXPECT_EQ(5, PreviousAnkTable(1));
  EXPECT_EQ(4, InverseAnkTable(5));
}

// The editor works on its own copy of the maps, so nothing reaches the image until StoreAnkEditor.
// The final byte comparison, after undoing the one edit, shows that the store writes only the
// maps.
TEST(AnkEditor, OkCopiesTheMapsOnly) {
  const CodeTables before = Delivered("host.cct");
  CodeTables t = before;
  AnkEditorModel model;
  LoadAnkEditor(t, 0, &model);
  // Index 0 is Ek-Jis8: EBCDIC 0xC1 shows as 'A' on the input side.
  EXPECT_EQ('A', AnkDisplayChar(model, false, 0xC1));
  // With the flag true, 0x07 shows as '.'.
  EXPECT_EQ('.', AnkDisplayChar(model, true, 0x07));
  // Editor map 5 corresponds to the kUserB table of the image.
  model.maps[5][0x41] = 0x99;  // User-B
  // Cancel: nothing copied.
  EXPECT_EQ(0, std::memcmp(&before, &t, kCodeTablesSize));
  StoreAnkEditor(model, &t);
  EXPECT_EQ(0x99, t.ankTables[kUserB].map[0x41]);
  t.ankTables[kUserB].map[0x41] = before.ankTables[kUserB].map[0x41];
  EXPECT_EQ(0, std::memcmp(&before, &t, kCodeTablesSize));
}

}  // namespace
}  // namespace zq
