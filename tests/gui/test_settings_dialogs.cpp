// The settings dialogs over the real core (offscreen): the modified flag of
// 変換設定's OK, the unselected method, a failed save and Cancel leaving the
// method in force, the kanji method dialog's fields, and the host selection
// with and without rewriting "zq.sys".
#include <QtTest/QtTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeWidget>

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

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::string MethodInForce() { return std::string(CodeValues.method.name, 8); }

}  // namespace

class TestSettingsDialogs : public QObject {
  Q_OBJECT

 private:
  zqtest::GuiTestHome* home_ = nullptr;

  QString Work(const QString& name) const { return home_->Work() + QLatin1Char('/') + name; }

  // Converts a Windows text of one kanji to a host file with the tables in
  // force; the host bytes.
  QByteArray ConvertKanji() {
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
    if (!BuildRunLine(p, &line, nullptr)) return {};
    CurrentRun.windowOpen = false;
    if (ExecuteCommands(kRunStringMode | kRunQuiet, line.c_str(), 0, nullptr) != kExecRan ||
        CurrentRun.runResult != 0)
      return {};
    return ReadAll(out);
  }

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
    QCOMPARE(testhook::Pending(), 0);
    LoadDelivered();
  }
  void cleanup() { QCOMPARE(testhook::Unanswered(), 0); }

  void MenuOpensTheDialogs() {
    RunThread thread;
    MainWindow window(&thread);
    for (const QString& text : {QStringLiteral("変換設定(&A)..."), QStringLiteral("ﾎｽﾄ選択(&H)...")}) {
      QAction* action = nullptr;
      for (QAction* a : window.menuBar()->findChildren<QAction*>())
        if (a->text() == text) action = a;
      QVERIFY(action != nullptr && action->isEnabled());
      QStringList titles;
      testhook::PrepareDialogs([&](QDialog* d) { titles << d->windowTitle(); });
      testhook::PushAnswer(kIdCancel);
      action->trigger();
      testhook::PrepareDialogs(nullptr);
      QCOMPARE(titles.size(), 1);
    }
  }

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
    QCOMPARE(int(CurrentCodeTables.winCobolVendor), 1);
    SettingsDialog again;
    again.WinVendorList()->setCurrentIndex(1);  // "ｵﾙﾃｨｽ"
    again.OkButton()->click();
    QCOMPARE(int(CurrentCodeTables.winCobolVendor), 2);
  }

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
    const QByteArray before = ConvertKanji();
    QVERIFY(!before.isEmpty());
    // A save over a folder fails, whoever runs the test.
    const QString folder = Work(QStringLiteral("taken.cct"));
    QVERIFY(QDir().mkpath(folder));
    {
      SettingsDialog dialog;
      dialog.MethodList()->setCurrentRow(1);  // JIS8080A
      testhook::PushFile(folder);
      testhook::PushAnswer(kIdOk);  // cSave's message
      dialog.SaveButton()->click();
      QVERIFY(dialog.result() != QDialog::Accepted);
      QVERIFY(testhook::Shown().back().text.startsWith(FromCp932(MsgText(Msg::CannotCreate))));
      QCOMPARE(MethodInForce(), std::string("IBM     "));
      QCOMPARE(ConvertKanji(), before);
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
    QVERIFY(ConvertKanji() != before);
    QVERIFY(TablesModified);
  }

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
    KanjiMethodDialog dialog(0, kMethodDialogMainframe, &settings);
    QCOMPARE(dialog.NameEdit()->text(), QStringLiteral("IBM"));
    dialog.KiEdit()->setText(QStringLiteral("0E0"));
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
    QCOMPARE(int(CurrentCodeTables.kanjiMethodList[0].kiLength), 1);
    // Cancel of the settings dialog undoes it.
    settings.reject();
    QCOMPARE(std::string(CurrentCodeTables.kanjiMethodList[0].name, 8), std::string("IBM     "));
  }

  void DeleteAnsweredYesRemovesTheMethodAndCancelBringsItBack() {
    SettingsDialog settings;
    const int rows = settings.MethodList()->count();
    KanjiMethodDialog dialog(2, kMethodDialogMainframe, &settings);
    testhook::PushAnswer(kIdYes);
    dialog.DeleteButton()->click();
    QCOMPARE(testhook::Shown().back().text, UiText(Msg::DeleteMethodQuestion));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(std::string(CurrentCodeTables.kanjiMethodList[2].name, 8), std::string("JIPS-J  "));
    settings.reject();
    QCOMPARE(std::string(CurrentCodeTables.kanjiMethodList[2].name, 8), std::string("JIS8080B"));
    QCOMPARE(SettingsDialog().MethodList()->count(), rows);
  }

  void KanjiTableEditorStartFailuresSayWhy() {
    const QString program = home_->Home() + QStringLiteral("/glyphtab");
    QFile::remove(program);
    testhook::PushAnswer(kIdOk);
    QVERIFY(!StartKanjiTableEditor(nullptr, "T.kkt"));
    QCOMPARE(testhook::Shown().back().text, UiText(Msg::KktEditorMissing));
    QCOMPARE(testhook::Shown().back().caption, UiText(Msg::CaptionKanjiTable));
    {
      QFile f(program);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("#!/bin/sh\n");
      f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    testhook::PushAnswer(kIdOk);
    QVERIFY(!StartKanjiTableEditor(nullptr, "T.kkt"));
    QCOMPARE(testhook::Shown().back().text, UiText(Msg::KktEditorFailed));
    // An executable editor gets the KKT path as its one argument, no shell between.
    const QString mark = Work(QStringLiteral("editor-args"));
    {
      QFile f(program);
      QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(("#!/bin/sh\nprintf '%s|' \"$@\" > '" + mark.toStdString() + "'\n").c_str());
      f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QVERIFY(StartKanjiTableEditor(nullptr, "A B;x.kkt"));
    QVERIFY(zqtest::WaitFor([&] { return !ReadAll(mark).isEmpty(); }, 10000));
    QCOMPARE(ReadAll(mark), (home_->Home() + QStringLiteral("/A B;x.kkt|")).toUtf8());
    QFile::remove(program);
  }

  void AnkEditorTypesBytesAndMovesBetweenTables() {
    AnkEditorDialog editor(5);  // User-B
    QCOMPARE(editor.Model().index, 5);
    QTableWidget* grid = editor.Grid();
    grid->setCurrentCell(1, 4);  // input byte 0x41
    QTest::keyClicks(grid, QStringLiteral("9a"));
    QCOMPARE(int(editor.Model().maps[5][0x41]), 0x9A);
    QCOMPARE(grid->item(1, 4)->text(), QStringLiteral("9A"));
    QCOMPARE(grid->currentRow(), 2);  // zigzag starts downwards
    QCOMPARE(grid->currentColumn(), 4);
    QTest::keyClicks(grid, QStringLiteral("g"));  // no hex digit: nothing typed
    QCOMPARE(int(editor.Model().maps[5][0x42]), int(CurrentCodeTables.ankTables[kUserB].map[0x42]));
    QVERIFY(CurrentCodeTables.ankTables[kUserB].map[0x41] != 0x9A);  // only OK copies back
    editor.ShowTable(NextAnkTable(5));
    QVERIFY(editor.windowTitle().endsWith(QStringLiteral("ＪＩＳ－８ → ＥＢＣＤＩＣ（カタカナ）")));
  }

  void HostSelectionCheckBoxOffKeepsTheSystemFile() {
    const QString sys = home_->Home() + QStringLiteral("/zq.sys");
    const QByteArray before = ReadAll(sys);
    HostSelectionDialog dialog;
    QVERIFY(dialog.PlatformButton(0)->isChecked());
    QCOMPARE(dialog.List()->currentItem()->text(1), QStringLiteral("host.cct"));
    dialog.PlatformButton(1)->click();
    QCOMPARE(dialog.List()->topLevelItemCount(), 1);
    QCOMPARE(dialog.List()->currentItem()->text(1), QStringLiteral("unix.cct"));
    dialog.OkButton()->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(Process.currentCodeTableName, std::string("unix.cct"));
    QCOMPARE(int(CodeValues.hostPlatform), 1);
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
    QFile::remove(sys);
    QVERIFY(QFile::copy(QString::fromLocal8Bit(qgetenv("ZQ_BINARY_DIR")) + QStringLiteral("/zq.sys"), sys));
  }

  void HostSelectionWithModifiedTablesAnsweredNoChangesNothing() {
    TablesModified = true;
    HostSelectionDialog dialog;
    dialog.PlatformButton(1)->click();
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
