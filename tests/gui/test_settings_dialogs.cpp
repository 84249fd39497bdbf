// The settings dialogs over the real core (offscreen): the modified flag of
// 変換設定's OK, the unselected method, a failed save and Cancel leaving the
// method in force, the kanji method dialog's fields, and the host selection
// with and without rewriting "zq.sys".
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeWidget>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include "app/conversion_page.h"
#include "app/executor.h"
#include "codes/code_tables.h"
#include "command/frontend.h"
#include "command/messages.h"
#include "command/run_state.h"
#include "platform/encoding.h"
#include "platform/paths.h"
#include "gui/ank_editor_dialog.h"
#include "gui/common/boxes.h"
#include "gui/common/qt_text.h"
#include "gui/common/test_hook.h"
#include "gui/host_selection_dialog.h"
#include "gui/kanji_method_dialog.h"
#include "gui/main_window.h"
#include "gui/run_thread.h"
#include "gui/settings_dialog.h"
#include "tests/gui/gui_test_support.h"

using namespace zq;

namespace {

using zqtest::ReadAll;

// The method name is a fixed 8-byte field padded with blanks, as the comparisons with "IBM     "
// show, so the string is built with an explicit length and not up to a terminator.
std::string MethodInForce() { return std::string(CodeValues.method.name, 8); }

// The child button of `dialog` whose text is `text`.
QPushButton* ButtonOf(QWidget* dialog, const QString& text) {
  // Returns the first match in findChildren order, or nullptr; callers that click the result rely
  // on the button existing.
  for (QPushButton* b : dialog->findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

// Types characters QTest cannot spell as keys, each as a key press with its text.
void TypeText(QWidget* widget, const QString& text) {
  for (const QChar c : text) {
    // Key_unknown with the character as text lets a QLineEdit insert kanji and other characters
    // that have no Qt key, one event per character, so any per-keystroke refusal applies to each.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
  }
}

void CheckRadio(QWidget* dialog, const QString& text) {
  // Checks every radio button with that text, not just the first one found.
  for (QRadioButton* r : dialog->findChildren<QRadioButton*>())
    if (r->text() == text) r->setChecked(true);
}

// Writes the kanji table editor stand-in of the install folder: a script
// that records its arguments in `mark`.
bool WriteEditor(const QString& program, const QString& mark) {
  QFile f(program);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  // The script writes each argument followed by '|' to the mark file, replacing it; one argument X
  // leaves "X|".
  f.write(("#!/bin/sh\nprintf '%s|' \"$@\" > '" + mark.toStdString() + "'\n").c_str());
  // Owner execute permission makes the script startable; false means it could not be made
  // executable.
  return f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

}  // namespace

class TestSettingsDialogs : public QObject {
  Q_OBJECT

 private:
  zqtest::GuiTestHome* home_ = nullptr;

  QString Work(const QString& name) const { return home_->Work() + QLatin1Char('/') + name; }

  // Converts a Windows text of one kanji to a host file with the tables in
  // force; the host bytes.
  QByteArray ConvertKanji() {
    // Converts one kanji followed by CRLF. The output is removed first so a failed run cannot
    // leave an earlier result behind. Any failure returns an empty array, which callers check with
    // isEmpty. Comparing two results shows whether the kanji method in force changed.
    const QString in = Work(QStringLiteral("kanji.txt"));
    const QString out = Work(QStringLiteral("kanji.dat"));
    std::ofstream(in.toStdString(), std::ios::binary) << Utf8ToCp932("亜") << "\r\n";
    QFile::remove(out);
    ConversionPage p = DefaultConversionPage(kPageWinToHost, '1');
    p.query = false;
    if (ConversionOperandFromPath(in.toStdString(), &p.winFile) != NameRefusal::None ||
        ConversionOperandFromPath(out.toStdString(), &p.hostFile) != NameRefusal::None)
      return {};
    std::string line;
    // Turns the page into the command line the core runs; a failure to build gives the empty
    // result.
    if (!BuildRunLine(p, &line, nullptr)) return {};
    CurrentRun.windowOpen = false;
    // Success needs both the command to have run and a run result of 0.
    if (ExecuteCommands(kRunStringMode | kRunQuiet, line.c_str(), 0, nullptr) != kExecRan ||
        CurrentRun.runResult != 0)
      return {};
    return ReadAll(out);
  }

  // Reloads the delivered tables so each slot starts with IBM in force and the modified flag
  // clear, whatever the previous slot left.
  void LoadDelivered() {
    QVERIFY(RunQuietLine("cload\thost.cct"));
    QCOMPARE(MethodInForce(), std::string("IBM     "));
    QVERIFY(!TablesModified);
  }

 private slots:
  void initTestCase() {
    home_ = new zqtest::GuiTestHome;
    QVERIFY(home_->Ok());
  }
  void cleanupTestCase() { delete home_; }
  void init() {
    testhook::ClearShown();
    // No answers left over from an earlier slot may be waiting for this one.
    QCOMPARE(testhook::Pending(), 0);
    LoadDelivered();
  }
  // Every answer a slot pushed must have been taken by a box; an extra one means an expected box
  // never came.
  void cleanup() { QCOMPARE(testhook::Unanswered(), 0); }

  void MenuOpensTheDialogs() {
    RunThread thread;
    MainWindow window(&thread);
    // For each action the hook records the title of every dialog opened, and the queued Cancel
    // closes it; exactly one dialog must open per action.
    for (const QString& text : {QStringLiteral("変換設定(&A)..."), QStringLiteral("ﾎｽﾄ選択(&H)...")}) {
      QAction* action = nullptr;
      for (QAction* a : window.menuBar()->findChildren<QAction*>())
        if (a->text() == text) action = a;
      QVERIFY(action != nullptr && action->isEnabled());
      QStringList titles;
      testhook::PrepareDialogs([&](QDialog* d) { titles << d->windowTitle(); });
      testhook::PushAnswer(kIdCancel);
      action->trigger();
      // Removes the hook so later dialogs in this or other slots are not touched.
      testhook::PrepareDialogs(nullptr);
      QCOMPARE(titles.size(), 1);
    }
  }

  // OK without an edit must leave TablesModified clear; the same OK after editing the comment sets
  // it and stores the 11 bytes "NEW COMMENT".
  void OkMarksTheTablesModifiedOnlyAfterAChange() {
    {
      SettingsDialog dialog;
      dialog.OkButton()->click();
      QCOMPARE(dialog.result(), int(QDialog::Accepted));
      QVERIFY(!TablesModified);
    }
    {
      SettingsDialog dialog;
      dialog.CommentEdit()->clear();
      QTest::keyClicks(dialog.CommentEdit(), QStringLiteral("NEW COMMENT"));
      dialog.OkButton()->click();
      QCOMPARE(dialog.result(), int(QDialog::Accepted));
      QVERIFY(TablesModified);
      QCOMPARE(std::string(CurrentCodeTables.comment, 11), std::string("NEW COMMENT"));
    }
  }

  void VendorItemsStoreTheirCodes() {
    SettingsDialog dialog;
    dialog.HostVendorList()->setCurrentIndex(4);  // "ﾒﾗﾝﾄ" (not usable on this platform, kept)
    dialog.WinVendorList()->setCurrentIndex(4);
    dialog.OkButton()->click();
    // Index 4 of the Windows list stores 1 and index 1 stores 2, so stored codes do not follow
    // list positions.
    QCOMPARE(int(CurrentCodeTables.winCobolVendor), 1);
    SettingsDialog again;
    again.WinVendorList()->setCurrentIndex(1);  // "ｵﾙﾃｨｽ"
    again.OkButton()->click();
    QCOMPARE(int(CurrentCodeTables.winCobolVendor), 2);
  }

  // The last row is the new-item entry; OK with it selected shows NoMethodSelected and the dialog
  // stays open until reject.
  void NewItemAndOkWarnsAndStays() {
    SettingsDialog dialog;
    QListWidget* methods = dialog.MethodList();
    QCOMPARE(methods->item(methods->count() - 1)->text(), UiText(Msg::NewListItem));
    methods->setCurrentRow(methods->count() - 1);
    testhook::PushAnswer(kIdOk);
    dialog.OkButton()->click();
    QCOMPARE(testhook::Shown().size(), size_t(1));
    QCOMPARE(testhook::Shown()[0].text, UiText(Msg::NoMethodSelected));
    QCOMPARE(testhook::Shown()[0].caption, UiText(Msg::CaptionSettings));
    QVERIFY(dialog.result() != QDialog::Accepted);
    dialog.reject();
  }

  void FailedSaveAndCancelKeepTheMethodInForce() {
    // The host bytes for one kanji under IBM, the baseline that proves later whether the method
    // actually changed.
    const QByteArray before = ConvertKanji();
    QVERIFY(!before.isEmpty());
    // A save over a folder fails, whoever runs the test.
    const QString folder = Work(QStringLiteral("taken.cct"));
    // A directory at the chosen save path, so creating the file fails even for a user who may
    // write anywhere.
    QVERIFY(QDir().mkpath(folder));
    {
      SettingsDialog dialog;
      dialog.MethodList()->setCurrentRow(1);  // JIS8080A
      // PushFile supplies the path the save file dialog would have returned.
      testhook::PushFile(folder);
      testhook::PushAnswer(kIdOk);  // cSave's message
      dialog.SaveButton()->click();
      QVERIFY(dialog.result() != QDialog::Accepted);
      // Only the start is compared: the box's text begins with the CannotCreate message.
      QVERIFY(testhook::Shown().back().text.startsWith(FromCp932(MsgText(Msg::CannotCreate))));
      QCOMPARE(MethodInForce(), std::string("IBM     "));
      // JIS8080A was only selected in the list; a failed save leaves IBM converting.
      QCOMPARE(ConvertKanji(), before);
      // A read-only folder refuses the save alike (not for root, whom nothing refuses).
      const QString readOnly = Work(QStringLiteral("ro"));
      QVERIFY(QDir().mkpath(readOnly));
      // Owner read and execute without write, so creating a file inside should be refused.
      QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
      // Checked rather than assumed: a user who can still write there would see no refusal, and
      // then this part is skipped.
      if (::access(readOnly.toLocal8Bit().constData(), W_OK) != 0) {
        testhook::PushFile(readOnly + QStringLiteral("/new.cct"));
        testhook::PushAnswer(kIdOk);
        dialog.SaveButton()->click();
        QVERIFY(dialog.result() != QDialog::Accepted);
        QVERIFY(testhook::Shown().back().text.startsWith(FromCp932(MsgText(Msg::CannotCreate))));
        QCOMPARE(MethodInForce(), std::string("IBM     "));
      }
      // The method is selected again and Cancel pressed; Cancel must not apply the selection
      // either.
      dialog.MethodList()->setCurrentRow(1);
      dialog.reject();
      QCOMPARE(MethodInForce(), std::string("IBM     "));
      QCOMPARE(ConvertKanji(), before);
      QVERIFY(!TablesModified);
    }
    // The same choice with OK does change the conversion.
    SettingsDialog dialog;
    dialog.MethodList()->setCurrentRow(1);
    dialog.OkButton()->click();
    QCOMPARE(MethodInForce(), std::string("JIS8080A"));
    // A changed kanji conversion is the proof that OK put JIS8080A in force.
    QVERIFY(ConvertKanji() != before);
    QVERIFY(TablesModified);
  }

  // A save under the install folder makes that file the current code table, clears TablesModified,
  // and writes kCodeTablesSize bytes whose comment starts at offset 8.
  void SaveInTheInstallFolderMakesThatFileCurrent() {
    SettingsDialog dialog;
    dialog.CommentEdit()->clear();
    QTest::keyClicks(dialog.CommentEdit(), QStringLiteral("SAVED"));
    testhook::PushFile(home_->Home() + QStringLiteral("/mine.cct"));
    dialog.SaveButton()->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(Process.currentCodeTableName, std::string("mine.cct"));
    QVERIFY(!TablesModified);
    const QByteArray saved = ReadAll(home_->Home() + QStringLiteral("/mine.cct"));
    QCOMPARE(saved.size(), int(kCodeTablesSize));
    QCOMPARE(saved.mid(8, 5), QByteArray("SAVED"));
  }

  void KanjiMethodDialogNormalisesAndChecks() {
    SettingsDialog settings;
    // Opens the method dialog on record 0 of the mainframe kind, the IBM method.
    KanjiMethodDialog dialog(0, kMethodDialogMainframe, &settings);
    QCOMPARE(dialog.NameEdit()->text(), QStringLiteral("IBM"));
    dialog.KiEdit()->setText(QStringLiteral("0E0"));
    // Emitted by hand because no focus change happens offscreen; the edit then trims "0E0" to the
    // complete byte "0E".
    emit dialog.KiEdit()->editingFinished();
    QCOMPARE(dialog.KiEdit()->text(), QStringLiteral("0E"));
    // Another method's name is refused with the focus on the name.
    dialog.NameEdit()->setText(QStringLiteral("jis"));
    testhook::PushAnswer(kIdOk);
    dialog.OkButton()->click();
    QCOMPARE(testhook::Shown().back().text, UiText(Msg::MethodNameDuplicate));
    QCOMPARE(testhook::Shown().back().caption, UiText(Msg::CaptionKanjiMethod));
    QVERIFY(dialog.result() != QDialog::Accepted);
    dialog.NameEdit()->setText(QStringLiteral("NEWNAME"));
    dialog.WinSubstituteEdit()->setText(QStringLiteral("＊"));
    dialog.OkButton()->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(std::string(CurrentCodeTables.kanjiMethodList[0].name, 8), std::string("NEWNAME "));
    // The KI sequence "0E" is one byte long.
    QCOMPARE(int(CurrentCodeTables.kanjiMethodList[0].kiLength), 1);
    // Cancel of the settings dialog undoes it.
    settings.reject();
    QCOMPARE(std::string(CurrentCodeTables.kanjiMethodList[0].name, 8), std::string("IBM     "));
  }

  // The KKT files of the install folder with their descriptions; 有効 only
  // for a file; the choice, 有効 and the byte order land in the tables.
  void KktListAndByteOrder() {
    // A minimal KKT file: 128 zero bytes, "KKT" at offset 0, the kanji class in force at byte 7,
    // the description from offset 24, then 0xFF after the header.
    const QString kkt = home_->Home() + QStringLiteral("/MYTAB.kkt");
    {
      QByteArray bytes(128, '\0');
      bytes.replace(0, 3, "KKT");
      bytes[7] = char(CodeValues.kanjiClass);
      const std::string description = Utf8ToCp932("テスト対応表");
      bytes.replace(24, int(description.size()), description.c_str());
      bytes.append(char(0xFF));  // no entries
      QFile f(kkt);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(bytes);
    }
    {
      SettingsDialog dialog;
      QListWidget* list = dialog.KktList();
      // Three rows: the no-file entry, MYTAB.kkt and the new-item entry.
      QCOMPARE(list->count(), 3);
      // The description takes 12 CP932 bytes (six full-width characters) and is padded with 28
      // blanks to 40 before the file name.
      QCOMPARE(list->item(1)->text(),
               QStringLiteral("テスト対応表") + QString(28, QLatin1Char(' ')) + QStringLiteral("MYTAB.kkt"));
      QCOMPARE(list->currentRow(), 0);  // "（なし）"
      // 有効 stays disabled on the no-file row and becomes enabled once a file row is chosen.
      QVERIFY(!dialog.KktEnabledCheck()->isEnabled());
      list->setCurrentRow(1);
      QVERIFY(dialog.KktEnabledCheck()->isEnabled());
      dialog.KktEnabledCheck()->setChecked(true);
      dialog.ByteOrderList()->setCurrentIndex(1);  // "ﾘﾄﾙ（逆順）"
      dialog.OkButton()->click();
      QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    // The chosen file name goes into the 9-byte KKT name field, with 有効 and byte order 1 beside
    // it.
    QCOMPARE(QByteArray(CurrentCodeTables.kktFileName, 9), QByteArray("MYTAB.kkt"));
    QCOMPARE(int(CurrentCodeTables.kktEnabled), 1);
    QCOMPARE(int(CurrentCodeTables.hostByteOrder), 1);
    QVERIFY(TablesModified);
    {
      SettingsDialog again;  // the file in force is selected
      // Reopening selects the file in force and shows 有効 checked, read back from the tables.
      QCOMPARE(again.KktList()->currentRow(), 1);
      QVERIFY(again.KktEnabledCheck()->isChecked());
      again.reject();
    }
    // Removed and the flag cleared by hand, so the extra file and the change do not reach later
    // slots.
    QVERIFY(QFile::remove(kkt));
    TablesModified = false;
  }

  // A name "kanji" could not select again is refused with its message.
  void MethodNamesThatCouldNotBeSelectedAgainAreRefused() {
    SettingsDialog settings;
    KanjiMethodDialog dialog(0, kMethodDialogMainframe, &settings);
    // Empty and blank names are refused as missing; ';', a tab and a control character as bad
    // characters. Each case has its answer pushed for the box it shows.
    const struct {
      QString name;
      Msg message;
    } cases[] = {
        {QString(), Msg::MethodNameRequired},
        {QStringLiteral("   "), Msg::MethodNameRequired},
        {QStringLiteral("A;B"), Msg::MethodNameBadCharacters},
        {QStringLiteral("A\tB"), Msg::MethodNameBadCharacters},
        {QStringLiteral("A\x01"), Msg::MethodNameBadCharacters},
    };
    for (const auto& c : cases) {
      dialog.NameEdit()->setText(c.name);
      testhook::PushAnswer(kIdOk);
      dialog.OkButton()->click();
      QCOMPARE(testhook::Shown().back().text, UiText(c.message));
      QVERIFY(dialog.result() != QDialog::Accepted);
    }
    // None of the refused names reached record 0.
    QCOMPARE(std::string(CurrentCodeTables.kanjiMethodList[0].name, 8), std::string("IBM     "));
    // Typed input beyond the field's CP932 bytes is refused as it is typed.
    dialog.NameEdit()->clear();
    const int beeps = BeepCount();
    // The name field holds 8 CP932 bytes: four kanji take 8, so the fifth is refused with one
    // beep.
    TypeText(dialog.NameEdit(), QStringLiteral("漢字漢字漢"));
    QCOMPARE(dialog.NameEdit()->text(), QStringLiteral("漢字漢字"));
    QCOMPARE(BeepCount(), beeps + 1);
    dialog.WinSubstituteEdit()->clear();
    // é has no CP932 form, so it is refused with a beep while ＊ is accepted.
    TypeText(dialog.WinSubstituteEdit(), QStringLiteral("é＊"));  // é has no CP932 form
    QCOMPARE(dialog.WinSubstituteEdit()->text(), QStringLiteral("＊"));
    QCOMPARE(BeepCount(), beeps + 2);
    settings.reject();
  }

  void DeleteAnsweredYesRemovesTheMethodAndCancelBringsItBack() {
    SettingsDialog settings;
    const int rows = settings.MethodList()->count();
    // Opens the method at record 2, JIS8080B.
    KanjiMethodDialog dialog(2, kMethodDialogMainframe, &settings);
    // Yes answers the delete question; the dialog closes accepted and record 2 then holds JIPS-J
    // instead of JIS8080B.
    testhook::PushAnswer(kIdYes);
    dialog.DeleteButton()->click();
    QCOMPARE(testhook::Shown().back().text, UiText(Msg::DeleteMethodQuestion));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(std::string(CurrentCodeTables.kanjiMethodList[2].name, 8), std::string("JIPS-J  "));
    // Rejecting the settings dialog restores the deleted method and the list's row count.
    settings.reject();
    QCOMPARE(std::string(CurrentCodeTables.kanjiMethodList[2].name, 8), std::string("JIS8080B"));
    QCOMPARE(SettingsDialog().MethodList()->count(), rows);
  }

  void KanjiTableEditorStartFailuresSayWhy() {
    // "glyphtab" in the install folder is the program StartKanjiTableEditor looks for.
    const QString program = home_->Home() + QStringLiteral("/glyphtab");
    QFile::remove(program);
    testhook::PushAnswer(kIdOk);
    // No program: StartKanjiTableEditor returns false after the KktEditorMissing box.
    QVERIFY(!StartKanjiTableEditor(nullptr, "T.kkt"));
    QCOMPARE(testhook::Shown().back().text, UiText(Msg::KktEditorMissing));
    QCOMPARE(testhook::Shown().back().caption, UiText(Msg::CaptionKanjiTable));
    {
      QFile f(program);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("#!/bin/sh\n");
      // Present but without execute permission: the start fails with KktEditorFailed instead.
      f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    testhook::PushAnswer(kIdOk);
    QVERIFY(!StartKanjiTableEditor(nullptr, "T.kkt"));
    QCOMPARE(testhook::Shown().back().text, UiText(Msg::KktEditorFailed));
    // An executable editor gets the KKT path as its one argument, no shell between.
    const QString mark = Work(QStringLiteral("editor-args"));
    QVERIFY(WriteEditor(program, mark));
    // A name with a blank and ';' arrives as a single argument, the install folder path joined
    // with it, as the single trailing '|' shows.
    QVERIFY(StartKanjiTableEditor(nullptr, "A B;x.kkt"));
    // The editor runs apart from the test, so the mark file is polled for up to 10000 ms.
    QVERIFY(zqtest::WaitFor([&] { return !ReadAll(mark).isEmpty(); }, 10000));
    QCOMPARE(ReadAll(mark), (home_->Home() + QStringLiteral("/A B;x.kkt|")).toUtf8());
    QFile::remove(program);
  }

  // "（新規作成）" in the KKT list asks the name; the row joins the list only
  // once the editor has started with that file.
  void NewKktNameJoinsTheListOnlyOnceTheEditorStarted() {
    const QString program = home_->Home() + QStringLiteral("/glyphtab");
    const QString mark = Work(QStringLiteral("new-kkt-args"));
    QFile::remove(program);
    QFile::remove(mark);
    SettingsDialog dialog;
    QListWidget* kkt = dialog.KktList();
    const int rows = kkt->count();
    QCOMPARE(kkt->item(rows - 1)->text(), UiText(Msg::NewListItem));
    bool okFollowsText = false;
    // The hook checks that the name dialog's OK is disabled while its edit is empty and enabled
    // once the name is typed. Answers are pushed for the name dialog and, when warned is true, for
    // the box that follows. Then the new-item row is selected and the editor button clicked.
    auto typeName = [&](const QString& name, bool warned) {
      testhook::PrepareDialogs([&okFollowsText, name](QDialog* d) {
        QPushButton* ok = ButtonOf(d, QStringLiteral("OK"));
        QLineEdit* edit = d->findChild<QLineEdit*>();
        okFollowsText = ok != nullptr && edit != nullptr && !ok->isEnabled();
        if (!okFollowsText) return;
        QTest::keyClicks(edit, name);
        okFollowsText = ok->isEnabled();
      });
      testhook::PushAnswer(kIdOk);             // the name dialog
      if (warned) testhook::PushAnswer(kIdOk);  // the warning that follows
      kkt->setCurrentRow(kkt->count() - 1);
      dialog.KktEditorButton()->click();
    };
    // No editor program: its warning, and no row.
    typeName(QStringLiteral("NEWTAB"), true);
    QVERIFY(okFollowsText);
    QCOMPARE(testhook::Shown().back().text, UiText(Msg::KktEditorMissing));
    QCOMPARE(kkt->count(), rows);
    // A name leaving the install folder is refused before anything starts.
    QVERIFY(WriteEditor(program, mark));
    // A name reaching outside the install folder is refused with BadNameCharacters, even though an
    // editor now exists.
    typeName(QStringLiteral("../NEWTAB"), true);
    QCOMPARE(testhook::Shown().back().text, UiText(Msg::BadNameCharacters));
    QCOMPARE(kkt->count(), rows);
    // Started: the row (40 blanks and the name) stands before "（新規作成）", selected.
    testhook::ClearShown();
    // Shown() was cleared before, so its single entry proves that only the name dialog appeared
    // and no box followed.
    typeName(QStringLiteral("NEWTAB"), false);
    testhook::PrepareDialogs(nullptr);
    QCOMPARE(testhook::Shown().size(), size_t(1));  // the name dialog, no box
    QCOMPARE(testhook::Shown()[0].caption, QStringLiteral("漢字対応表の新規作成"));
    QCOMPARE(testhook::Pending(), 0);
    QCOMPARE(kkt->count(), rows + 1);
    // The new row is inserted at rows - 1, before the new-item entry, and selected.
    QCOMPARE(kkt->currentRow(), rows - 1);
    // No file exists yet to give a description, so 40 blanks stand before the name.
    QCOMPARE(kkt->currentItem()->text(), QString(40, QLatin1Char(' ')) + QStringLiteral("NEWTAB.kkt"));
    QVERIFY(zqtest::WaitFor([&] { return !ReadAll(mark).isEmpty(); }, 10000));
    QCOMPARE(ReadAll(mark), (home_->Home() + QStringLiteral("/NEWTAB.kkt|")).toUtf8());
    QFile::remove(program);
    dialog.reject();
  }

  // The editor from 変換設定: chosen at user table B, 次表 twice, 逆変換表,
  // bytes typed in three tables; OK and a save put them into the right
  // records of the file, every other byte of the tables as delivered.
  void AnkEditorOkLandsInTheRecordsTheSaveWrites() {
    // The chooser gets the User B radio checked. Inside the editor a cell's input byte is column *
    // 16 + row, so (1,4) is 0x41, (0,2) is 0x20 and (15,12) is 0xCF. Each table switch adds the
    // title it shows.
    QStringList titles;
    bool typed = false;
    testhook::PrepareDialogs([&](QDialog* d) {
      auto* editor = qobject_cast<AnkEditorDialog*>(d);
      if (editor == nullptr) {
        CheckRadio(d, QStringLiteral("ユーザー用 Ｂ (&B)"));
        return;
      }
      QTableWidget* grid = editor->Grid();
      titles << editor->windowTitle();
      grid->setCurrentCell(1, 4);  // User-B, input 0x41
      QTest::keyClicks(grid, QStringLiteral("9a"));
      for (const char* button : {"次表(&N)", "次表(&N)", "前表(&B)", "次表(&N)"}) {
        ButtonOf(editor, QString::fromUtf8(button))->click();
        titles << editor->windowTitle();
      }
      grid->setCurrentCell(0, 2);  // Ascii-Es, input 0x20
      QTest::keyClicks(grid, QStringLiteral("7F"));
      ButtonOf(editor, QStringLiteral("逆変換表(&F)"))->click();
      titles << editor->windowTitle();
      grid->setCurrentCell(15, 12);  // Es-Ascii, input 0xCF
      QTest::keyClicks(grid, QStringLiteral("5a"));
      typed = true;
      ButtonOf(editor, QStringLiteral("OK"))->click();
    });
    SettingsDialog dialog;
    // Two answers: OK for the chooser, then OK for the editor.
    testhook::PushAnswer(kIdOk);  // the chooser
    testhook::PushAnswer(kIdOk);  // the editor
    dialog.AnkEditorButton()->click();
    testhook::PrepareDialogs(nullptr);
    QVERIFY(typed);
    const QString head = QStringLiteral("ＡＮＫ変換表編集      ");
    // Table order seen through the buttons: User B, then next twice, back once, next again, then
    // the reverse table.
    QCOMPARE(titles, QStringList({head + QStringLiteral("ユーザー用（Ｂ）"),
                                  head + QStringLiteral("ＪＩＳ－８ → ＥＢＣＤＩＣ（カタカナ）"),
                                  head + QStringLiteral("ＡＳＣＩＩ → ＥＢＣＤＩＣ（英小文字）"),
                                  head + QStringLiteral("ＪＩＳ－８ → ＥＢＣＤＩＣ（カタカナ）"),
                                  head + QStringLiteral("ＡＳＣＩＩ → ＥＢＣＤＩＣ（英小文字）"),
                                  head + QStringLiteral("ＥＢＣＤＩＣ（英小文字） → ＡＳＣＩＩ")}));
    const QString path = home_->Home() + QStringLiteral("/ank.cct");
    testhook::PushFile(path);
    dialog.SaveButton()->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Records by offset: Ascii-Es at 2688, Es-Ascii at 3008, User-B at 3648.
    QByteArray expected = ReadAll(home_->Home() + QStringLiteral("/host.cct"));
    QCOMPARE(expected.size(), int(kCodeTablesSize));
    expected[3648 + 0x41] = char(0x9A);
    expected[2688 + 0x20] = char(0x7F);
    expected[3008 + 0xCF] = char(0x5A);
    QCOMPARE(ReadAll(path).mid(2048, 2560), expected.mid(2048, 2560));
  }

  void AnkEditorCancelCopiesNothing() {
    // A full copy of the tables, so the whole ANK area can be compared after Cancel.
    const CodeTables before = CurrentCodeTables;
    testhook::PrepareDialogs([](QDialog* d) {
      if (auto* editor = qobject_cast<AnkEditorDialog*>(d)) {
        editor->Grid()->setCurrentCell(1, 4);
        QTest::keyClicks(editor->Grid(), QStringLiteral("9a"));
        ButtonOf(editor, QStringLiteral("キャンセル"))->click();
      }
    });
    SettingsDialog dialog;
    testhook::PushAnswer(kIdOk);
    // OK for the chooser, Cancel for the editor: the byte typed in the editor must not reach the
    // tables.
    testhook::PushAnswer(kIdCancel);
    dialog.AnkEditorButton()->click();
    testhook::PrepareDialogs(nullptr);
    QCOMPARE(std::memcmp(before.ankTables, CurrentCodeTables.ankTables, sizeof before.ankTables), 0);
    dialog.reject();
  }

  // On the Unix platform an unused record first asks which code to create.
  void NewMethodOnUnixAsksEucOrShiftJis() {
    // unix.cct puts the Unix platform in force, where a new method first asks for the host code.
    QVERIFY(RunQuietLine("cload\tunix.cct"));
    for (const bool euc : {true, false}) {
      SettingsDialog dialog;
      QListWidget* methods = dialog.MethodList();
      // The last row is the new-item entry; its index is also the record the new method takes.
      const int defined = methods->count() - 1;
      methods->setCurrentRow(defined);  // "（新規作成）"
      QStringList titles;
      int fields = 0;
      // The hook checks the EUC or Shift JIS radio in the chooser, then in the method dialog
      // counts line edits and names the method.
      testhook::PrepareDialogs([&](QDialog* d) {
        titles << d->windowTitle();
        if (auto* m = qobject_cast<KanjiMethodDialog*>(d)) {
          fields = int(m->findChildren<QLineEdit*>().size());
          m->NameEdit()->setText(euc ? QStringLiteral("neweuc") : QStringLiteral("newsj"));
          m->OkButton()->click();
        } else {
          CheckRadio(d, euc ? QStringLiteral("EUC (&E)") : QStringLiteral("ｼﾌﾄJIS (&J)"));
        }
      });
      testhook::PushAnswer(kIdOk);
      testhook::PushAnswer(kIdOk);
      dialog.DetailButton()->click();
      testhook::PrepareDialogs(nullptr);
      QCOMPARE(titles, QStringList({QStringLiteral("漢字変換方式の新規作成"),
                                    QStringLiteral("漢字変換方式設定 （新規）")}));
      // EUC shows 6 line edits and Shift JIS 4.
      QCOMPARE(fields, euc ? 6 : 4);  // the EUC dialog has the two "=の代替" fields
      const KanjiMethod& made = CurrentCodeTables.kanjiMethodList[defined];
      // OK marks the record 'D' with the chosen host code, and the list shows the name in upper
      // case.
      QCOMPARE(int(made.state), int('D'));
      QCOMPARE(int(made.hostKanjiCode), int(euc ? kKanjiEuc : kKanjiShiftJis));
      QVERIFY(methods->item(defined)->text().startsWith(euc ? QStringLiteral("NEWEUC")
                                                            : QStringLiteral("NEWSJ")));
      dialog.reject();
      // Rejecting the settings dialog returns the record to 'U'.
      QCOMPARE(int(CurrentCodeTables.kanjiMethodList[defined].state), int('U'));
    }
  }

  // 参照 copies every setting of another method, its name included.
  void ReferenceCopiesAnotherMethod() {
    SettingsDialog settings;
    KanjiMethodDialog dialog(0, kMethodDialogMainframe, &settings);
    QComboBox* reference = dialog.ReferenceList();
    // One entry per defined method, with none preselected.
    QCOMPARE(reference->count(), DefinedMethodCount(CurrentCodeTables));
    QCOMPARE(reference->currentIndex(), -1);
    const KanjiMethod source = CurrentCodeTables.kanjiMethodList[3];
    reference->setCurrentIndex(3);
    // activated is emitted by hand because setCurrentIndex alone does not emit it; the dialog
    // fills its fields, name included, from method 3.
    emit reference->activated(3);
    QCOMPARE(dialog.NameEdit()->text(), FromCp932(std::string(source.name, 8)).trimmed());
    testhook::PushAnswer(kIdOk);
    dialog.OkButton()->click();
    // The copied name duplicates method 3's, so OK refuses it until it is renamed.
    QCOMPARE(testhook::Shown().back().text, UiText(Msg::MethodNameDuplicate));
    dialog.NameEdit()->setText(QStringLiteral("COPY"));
    dialog.OkButton()->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const KanjiMethod& copy = CurrentCodeTables.kanjiMethodList[0];
    QCOMPARE(std::memcmp(copy.comment, source.comment, sizeof copy.comment), 0);
    // Bytes 48 to 66 of the record, from state on, must match the source byte for byte.
    QCOMPARE(std::memcmp(&copy.state, &source.state, 67 - 48), 0);  // the fields after the comment
    settings.reject();
  }

  // The 128-byte record the dialog writes, as the saved file holds it.
  void SavedMethodRecordHasItsLayout() {
    SettingsDialog settings;
    {
      KanjiMethodDialog dialog(1, kMethodDialogMainframe, &settings);
      // "rec" is stored upper-cased and padded, the comment trimmed of outer blanks and padded to
      // 40, and "0E0" is cut to one KI byte.
      dialog.NameEdit()->setText(QStringLiteral("rec"));
      dialog.CommentEdit()->setText(QStringLiteral(" A COMMENT "));
      dialog.KiEdit()->setText(QStringLiteral("0E0"));
      dialog.WinSubstituteEdit()->setText(QStringLiteral("＊"));
      dialog.HostSubstituteEdit()->setText(QStringLiteral("  "));
      dialog.OkButton()->click();
      QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    // Selecting record 1 before saving makes the edited method the one in force.
    settings.MethodList()->setCurrentRow(1);
    const QString path = home_->Home() + QStringLiteral("/rec.cct");
    testhook::PushFile(path);
    settings.SaveButton()->click();
    QCOMPARE(settings.result(), int(QDialog::Accepted));
    // "kanji" made it the method in force: record 0 at offset 128.
    const QByteArray r = ReadAll(path).mid(128, 128);
    QCOMPARE(r.size(), 128);
    QCOMPARE(r.mid(0, 8), QByteArray("REC     "));
    QCOMPARE(r.mid(8, 40), QByteArray("A COMMENT").leftJustified(40, ' '));
    // State 'D' at offset 48, after the 8-byte name and 40-byte comment.
    QCOMPARE(r[48], 'D');
    QCOMPARE(QByteArray(r.mid(52, 4)), QByteArray("\x96\x81  ", 4));  // second byte first
    // The KI length 1, then the byte 0E, then zeros.
    QCOMPARE(QByteArray(r.mid(56, 4)), QByteArray("\x01\x0E\x00\x00", 4));
    // Bytes 67 to 127, 61 in all, are zero.
    QCOMPARE(r.mid(67), QByteArray(61, '\0'));
    QCOMPARE(MethodInForce(), std::string("REC     "));
  }

  // Keys through the window, as a user types: bytes, a digit dropped by
  // moving away, the cursor moving on by the input mode.
  void AnkEditorByKeyboard() {
    // Table 5 is User-B. The window is shown and activated so keys go through the real focus
    // chain.
    AnkEditorDialog editor(5);
    editor.show();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(editor.Grid()));
    QWindow* window = editor.windowHandle();
    // Kept to show later that typing changed the byte rather than leaving an equal value.
    const uint8_t was02 = editor.Model().maps[5][0x02];
    // The live byte differs from 0x41, so the final check can tell whether Cancel copied anything
    // back.
    const uint8_t live00 = CurrentCodeTables.ankTables[kUserB].map[0x00];
    QVERIFY(live00 != 0x41);
    for (char c : {'4', '1'}) QTest::keyClick(window, c);
    // Two hex digits complete the byte for input 0x00; zigzag mode then moves the cursor down.
    QCOMPARE(int(editor.Model().maps[5][0x00]), 0x41);
    QCOMPARE(editor.Grid()->currentRow(), 1);  // zigzag: down
    QTest::keyClick(window, '7');
    // One digit is shown with "_" as a byte still being typed.
    QCOMPARE(editor.Grid()->item(1, 0)->text(), QStringLiteral("7_"));
    QTest::keyClick(window, Qt::Key_Down);  // the lone digit is dropped
    // Leaving the cell drops the single digit and shows the byte the cell had.
    QCOMPARE(editor.Grid()->item(1, 0)->text(), QStringLiteral("01"));
    QCOMPARE(editor.Grid()->currentRow(), 2);
    QTest::keyClick(window, 'h', Qt::AltModifier);  // 水平 (&H); typing goes on in the grid
    // The Alt shortcut sends focus to the radio button; QTRY waits until it is back on the grid.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(editor.Grid()));
    for (char c : {'7', '8'}) QTest::keyClick(window, c);
    QCOMPARE(int(editor.Model().maps[5][0x02]), 0x78);
    QVERIFY(was02 != 0x78);
    QCOMPARE(editor.Grid()->currentRow(), 2);
    // Horizontal mode moves along the row: from (2,0) to (2,1).
    QCOMPARE(editor.Grid()->currentColumn(), 1);
    // Vertical: down the column, from the last row to the next column's first.
    QTest::keyClick(window, 'v', Qt::AltModifier);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(editor.Grid()));
    editor.Grid()->setCurrentCell(15, 3);
    for (char c : {'1', '1'}) QTest::keyClick(window, c);
    // Vertical mode at the last row goes to the next column's first row: (15,3) to (0,4).
    QCOMPARE(editor.Grid()->currentRow(), 0);
    QCOMPARE(editor.Grid()->currentColumn(), 4);
    // Zigzag: down to the last row, then up the next column.
    QTest::keyClick(window, 'z', Qt::AltModifier);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(editor.Grid()));
    editor.Grid()->setCurrentCell(15, 5);
    for (char c : {'2', '2', '3', '3'}) QTest::keyClick(window, c);
    // (15,5) is input 5 * 16 + 15 = 0x5F; zigzag then goes to the next column's last row, (15,6),
    // which is 0x6F, and moves upwards to (14,6).
    QCOMPARE(int(editor.Model().maps[5][0x5F]), 0x22);
    QCOMPARE(int(editor.Model().maps[5][0x6F]), 0x33);
    QCOMPARE(editor.Grid()->currentRow(), 14);
    QCOMPARE(editor.Grid()->currentColumn(), 6);
    QTest::keyClick(window, '9');  // a lone digit, then another table
    QTest::keyClick(window, 'n', Qt::AltModifier);  // 次表 (&N)
    QTRY_VERIFY(editor.windowTitle().endsWith(QStringLiteral("ＪＩＳ－８ → ＥＢＣＤＩＣ（カタカナ）")));
    const int row = editor.Grid()->currentRow();
    const int column = editor.Grid()->currentColumn();
    const uint8_t before = editor.Model().maps[1][column * 16 + row];
    QTest::keyClick(window, '8');  // starts a new byte in the new table
    // The pending "9" does not carry over into the new table; "8" starts a new byte and the model
    // is unchanged.
    QCOMPARE(editor.Model().maps[1][column * 16 + row], before);
    QCOMPARE(editor.Grid()->item(row, column)->text(), QStringLiteral("8_"));
    QTest::keyClick(window, Qt::Key_Escape);
    QVERIFY(editor.isHidden());
    // Esc closes like Cancel, so the live User-B table keeps its byte.
    QCOMPARE(CurrentCodeTables.ankTables[kUserB].map[0x00], live00);  // Esc is Cancel
  }

  void AnkEditorTypesBytesAndMovesBetweenTables() {
    AnkEditorDialog editor(5);  // User-B
    QCOMPARE(editor.Model().index, 5);
    QTableWidget* grid = editor.Grid();
    grid->setCurrentCell(1, 4);  // input byte 0x41
    QTest::keyClicks(grid, QStringLiteral("9a"));
    // Two digits write 0x9A into the model at 0x41.
    QCOMPARE(int(editor.Model().maps[5][0x41]), 0x9A);
    QCOMPARE(grid->item(1, 4)->text(), QStringLiteral("9A"));
    QCOMPARE(grid->currentRow(), 2);  // zigzag starts downwards
    QCOMPARE(grid->currentColumn(), 4);
    // A key that is not a hex digit enters nothing: 0x42 still equals the live table.
    QTest::keyClicks(grid, QStringLiteral("g"));  // no hex digit: nothing typed
    QCOMPARE(int(editor.Model().maps[5][0x42]), int(CurrentCodeTables.ankTables[kUserB].map[0x42]));
    // The model is a copy; the live tables change only on OK.
    QVERIFY(CurrentCodeTables.ankTables[kUserB].map[0x41] != 0x9A);  // only OK copies back
    editor.ShowTable(NextAnkTable(5));
    QVERIFY(editor.windowTitle().endsWith(QStringLiteral("ＪＩＳ－８ → ＥＢＣＤＩＣ（カタカナ）")));
  }

  void HostSelectionCheckBoxOffKeepsTheSystemFile() {
    const QString sys = home_->Home() + QStringLiteral("/zq.sys");
    const QByteArray before = ReadAll(sys);
    HostSelectionDialog dialog;
    // Platform 0 is selected at open, with host.cct current.
    QVERIFY(dialog.PlatformButton(0)->isChecked());
    QCOMPARE(dialog.List()->currentItem()->text(1), QStringLiteral("host.cct"));
    dialog.PlatformButton(1)->click();
    // Platform 1 lists a single file, unix.cct.
    QCOMPARE(dialog.List()->topLevelItemCount(), 1);
    QCOMPARE(dialog.List()->currentItem()->text(1), QStringLiteral("unix.cct"));
    dialog.OkButton()->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(Process.currentCodeTableName, std::string("unix.cct"));
    QCOMPARE(int(CodeValues.hostPlatform), 1);
    // Without the keep check zq.sys stays byte for byte as before, though the tables were loaded.
    QCOMPARE(ReadAll(sys), before);
  }

  void HostSelectionWithTheCheckBoxWritesTheSystemFile() {
    const QString sys = home_->Home() + QStringLiteral("/zq.sys");
    const QByteArray before = ReadAll(sys);
    HostSelectionDialog dialog;
    dialog.PlatformButton(2)->click();
    dialog.KeepCheck()->setChecked(true);
    dialog.OkButton()->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const QList<QByteArray> lines = ReadAll(sys).split('\n');
    QCOMPARE(lines.value(0).trimmed(), before.split('\n').value(0).trimmed());
    QCOMPARE(lines.value(1).trimmed(), QByteArray("h3"));
    QCOMPARE(lines.value(4).trimmed(), QByteArray("?:WINDOWS.CCT"));
    QCOMPARE(lines.value(2).trimmed(), QByteArray("host.cct"));
    QFile f(sys);
    // The original zq.sys is written back so later slots read the delivered content.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(before), before.size());
  }

  // A system file that cannot be read fills the list with its message; a
  // broken code table file is left out of the list.
  void HostSelectionBrokenFilesSayWhy() {
    const QString sys = home_->Home() + QStringLiteral("/zq.sys");
    const QString broken = home_->Home() + QStringLiteral("/broken.cct");
    const QString shortFile = home_->Home() + QStringLiteral("/short.cct");
    const QByteArray before = ReadAll(sys);
    {
      QFile f(broken);
      QVERIFY(f.open(QIODevice::WriteOnly));
      // A full-size file of 'x' and a 4-byte file; neither may be listed, and neither may show a
      // box while the list fills.
      f.write(QByteArray(int(kCodeTablesSize), 'x'));
      QFile g(shortFile);
      QVERIFY(g.open(QIODevice::WriteOnly));
      g.write("CCT4");
    }
    {
      HostSelectionDialog dialog;
      QStringList names;
      for (int i = 0; i < dialog.List()->topLevelItemCount(); ++i)
        names << dialog.List()->topLevelItem(i)->text(1);
      QVERIFY(names.contains(QStringLiteral("host.cct")));
      QVERIFY(!names.contains(QStringLiteral("broken.cct")));
      QVERIFY(!names.contains(QStringLiteral("short.cct")));
      QCOMPARE(testhook::Shown().size(), size_t(0));
    }
    // Without zq.sys the list holds one row carrying the read failure message, for either
    // platform.
    QVERIFY(QFile::remove(sys));
    {
      HostSelectionDialog dialog;
      QCOMPARE(dialog.List()->topLevelItemCount(), 1);
      QCOMPARE(dialog.List()->topLevelItem(0)->text(0), UiText(Msg::SystemFileReadFailed));
      dialog.PlatformButton(1)->click();
      QCOMPARE(dialog.List()->topLevelItem(0)->text(0), UiText(Msg::SystemFileReadFailed));
      // OK with only that row loads nothing and the dialog stays open without a box.
      dialog.OkButton()->click();  // nothing to load
      QVERIFY(dialog.result() != QDialog::Accepted);
      QCOMPARE(testhook::Shown().size(), size_t(0));
    }
    // Gone between opening and OK: the file loads, the warning says why the default stays.
    {
      QFile f(sys);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(before);
    }
    {
      HostSelectionDialog dialog;
      dialog.PlatformButton(1)->click();
      dialog.KeepCheck()->setChecked(true);
      // Removed after the dialog read it: OK loads unix.cct, but writing zq.sys fails with its box
      // and the dialog stays open.
      QVERIFY(QFile::remove(sys));
      testhook::PushAnswer(kIdOk);
      dialog.OkButton()->click();
      QCOMPARE(testhook::Shown().back().text, UiText(Msg::SystemFileOpenFailed));
      QCOMPARE(testhook::Shown().back().caption, UiText(Msg::CaptionHostSelection));
      QVERIFY(dialog.result() != QDialog::Accepted);
      QCOMPARE(Process.currentCodeTableName, std::string("unix.cct"));
    }
    // The original zq.sys is restored and the extra files removed for later slots.
    QFile f(sys);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(before);
    QFile::remove(broken);
    QFile::remove(shortFile);
  }

  void HostSelectionWithModifiedTablesAnsweredNoChangesNothing() {
    TablesModified = true;
    HostSelectionDialog dialog;
    dialog.PlatformButton(1)->click();
    // With TablesModified set, OK asks whether to discard; No changes nothing and keeps the flag,
    // which is then cleared by hand.
    testhook::PushAnswer(kIdNo);
    dialog.OkButton()->click();
    QCOMPARE(testhook::Shown().back().text, UiText(Msg::TablesModifiedDiscard));
    QVERIFY(dialog.result() != QDialog::Accepted);
    QCOMPARE(Process.currentCodeTableName, std::string("host.cct"));
    QVERIFY(TablesModified);
    TablesModified = false;
  }
};

QTEST_MAIN(TestSettingsDialogs)
#include "test_settings_dialogs.moc"
