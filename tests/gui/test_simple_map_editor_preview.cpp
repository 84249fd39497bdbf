// The simple map editor with its conversion preview and "WIN ｴﾃﾞｨﾀ(&E)",
// driven by keys (offscreen): the preview over a real host file switched on
// and off by its mnemonic, its keys, the locked edit commands, a missing
// source, Didoz mode, the untouched source file, and the Windows file editor
// taking keys beside the modal map editor.
#include <QtTest/QtTest>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTableWidget>

#include "app/conversion_page.h"
#include "command/frontend.h"
#include "command/messages.h"
#include "gui/common/boxes.h"
#include "gui/common/qt_text.h"
#include "gui/common/test_hook.h"
#include "gui/map_preview_controller.h"
#include "gui/simple_map_editor.h"
#include "gui/win_file_editor_window.h"
#include "platform/drive_names.h"
#include "tests/gui/gui_test_support.h"
#include "tests/gui/simple_map_editor_keys.h"

using namespace zq;
using namespace zqtest;

namespace {

using C = MapGridColumn;

// Builds a host-to-Windows subject over the given host file and record length. For example, 1000
// bytes at length 256 make four records, because 256 × 3 = 768 and 232 bytes are left for the
// fourth.
MapEditorSubject HostSubject(int recordLength, const std::string& file) {
  MapEditorSubject s = Subject(Direction::HostToWin, false);
  s.page.hostFile = file;
  s.page.hostSize = recordLength;
  return s;
}

QString Heading(SimpleMapEditorDialog* d, C column) {
  // The grid column is looked up through GridColumn because where a MapGridColumn sits depends on
  // the layout. In Didoz mode, for example, there is a flow column. When there is no header item,
  // the result is an empty string, so the comparison fails instead of dereferencing null.
  QTableWidgetItem* item = d->Grid()->horizontalHeaderItem(d->GridColumn(column));
  return item != nullptr ? item->text() : QString();
}

// An "Ank" row of `width` input bytes, typed as a user would.
void AnkRow(SimpleMapEditorDialog* d, int row, const QString& width) {
  // "1" on the format cell picks Ank. The later checks that the cell reads "Ank" and that the row
  // kind is kRowAnk depend on this key.
  Select(d, row, C::Format);
  Key(d, Qt::Key_1);
  Select(d, row, C::Input);
  Type(d, width);
  // Return commits the typed width before the next row is selected. Without it, the width would
  // still be in the cell editor.
  Key(d, Qt::Key_Return);
}

// Matches the exact button text and returns the first match, or nullptr. Every caller dereferences
// the result, so the label must match character for character.
QPushButton* Button(SimpleMapEditorDialog* d, const QString& text) {
  for (QPushButton* b : d->findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

bool Show(SimpleMapEditorDialog* d) {
  d->show();
  d->activateWindow();  // a bare X server has no window manager to do it
  // Returns whether the dialog became active. The key clicks in the tests go to the active window,
  // so each test stops early when this fails.
  return QTest::qWaitForWindowActive(d);
}

// For review under a real X server: with ZQ_SHOTS set to a folder, the
// screen is saved there as `name`.png (nothing is asserted on it).
void Shot(const QString& name) {
  // An unset or empty ZQ_SHOTS turns shots off, so offscreen runs save nothing.
  const QString folder = qEnvironmentVariable("ZQ_SHOTS");
  if (folder.isEmpty()) return;
  // The wait gives the screen time to repaint. grabWindow(0) then captures the whole primary
  // screen, not only the dialog.
  QTest::qWait(300);
  QGuiApplication::primaryScreen()->grabWindow(0).save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The preview's key, as the user presses it in the window.
void PressPreview(SimpleMapEditorDialog* d) {
  // Alt+P goes to the dialog and is handled as a mnemonic. Callers check the result with QTRY_,
  // because the toggle can take effect after keyClick returns.
  QTest::keyClick(d, Qt::Key_P, Qt::AltModifier);
}

}  // namespace

class TestSimpleMapEditorPreview : public QObject {
  Q_OBJECT

 private:
  // Created in initTestCase and deleted in cleanupTestCase. Work() builds every file path from its
  // work folder.
  zqtest::GuiTestHome* home_ = nullptr;

  QString Work(const QString& name) const { return home_->Work() + QLatin1Char('/') + name; }
  // If the open fails, QVERIFY records the failure and returns from this helper only. QFile closes
  // when it goes out of scope, so the bytes are on disk before the caller reads them.
  void WriteWork(const QString& name, const QByteArray& bytes) {
    QFile file(Work(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

 private slots:
  void initTestCase() {
    home_ = new zqtest::GuiTestHome;
    QVERIFY(home_->Ok());
    // Maps drive A: to the work folder, in CP932 with a trailing backslash. Subject names like
    // "A:IN.DAT" then reach the files that WriteWork creates.
    VirtualDriveTable[DriveIndex('A')] = ToCp932(home_->Work()) + "\\";
  }
  void cleanupTestCase() { delete home_; }
  void init() {
    // Clearing the record of shown boxes makes every test's Shown() counts start from zero.
    testhook::ClearShown();
    testhook::PrepareDialogs(nullptr);
  }
  // After each test, testhook::Unanswered() must be zero. Each PushAnswer therefore has to be
  // matched by a box the test itself causes.
  void cleanup() { QCOMPARE(testhook::Unanswered(), 0); }

  void PreviewOverHostRecords() {
    QByteArray bytes(1000, '\0');
    // The bytes cycle through 0xC1 to 0xC9 (i % 9), so the first ten read C1 to C9 and then C1
    // again. That is the row 0 comment cell checked below.
    for (int i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xC1 + i % 9);
    WriteWork(QStringLiteral("IN.DAT"), bytes);
    // The timestamp is taken before the dialog opens, so the end of the test can show the preview
    // never wrote the file.
    const QDateTime stamp = QFileInfo(Work(QStringLiteral("IN.DAT"))).lastModified();
    SimpleMapEditorDialog d(HostSubject(256, "A:IN.DAT"), "");
    QVERIFY(Show(&d));
    // A host source has no input form list. The record length spin box stands in its place.
    QVERIFY(d.InputForm() == nullptr);
    QCOMPARE(d.RecordLength()->value(), 256);
    AnkRow(&d, 0, QStringLiteral("10"));
    // Row 0 is 10 bytes wide and row 1 is 5. In preview, the Quote column shows each row's input
    // position: 0 for row 0 and 0 + 10 = 10 for row 1.
    AnkRow(&d, 1, QStringLiteral("5"));
    QCOMPARE(Cell(&d, 1, C::Input), QStringLiteral("5"));
    // Focus goes back to the grid so the following keys reach the grid's handlers and not a cell
    // editor.
    d.Grid()->setFocus();

    PressPreview(&d);
    QTRY_VERIFY(d.PreviewCheck()->isChecked());
    QVERIFY(d.PreviewAction()->isChecked());
    QVERIFY(d.Preview()->On());
    // Preview relabels three columns. Comment carries the record counter, and Quote and Mark carry
    // the input and output positions.
    QCOMPARE(Heading(&d, C::Comment), QStringLiteral("変換前ﾃﾞｰﾀ  ( 1/4 ﾚｺｰﾄﾞ )"));
    QCOMPARE(Heading(&d, C::Quote), QStringLiteral("入力桁"));
    QCOMPARE(Heading(&d, C::Mark), QStringLiteral("出力桁"));
    QCOMPARE(Cell(&d, 0, C::Quote), QStringLiteral("0"));
    QCOMPARE(Cell(&d, 1, C::Quote), QStringLiteral("10"));
    QCOMPARE(Cell(&d, 0, C::Comment), QStringLiteral("C1 C2 C3 C4 C5 C6 C7 C8 C9 C1"));
    QVERIFY(d.Guide()->text().contains(QStringLiteral("変換プレビュー")));
    // The edit commands and their buttons are locked.
    for (const QString& text : {QStringLiteral("切り取り"), QStringLiteral("ｺﾋﾟｰ"), QStringLiteral("元に戻す"),
                                QStringLiteral("貼り付け"), QStringLiteral("一行下げる"), QStringLiteral("削除")})
      QVERIFY2(!Button(&d, text)->isEnabled(), qPrintable(text));
    QVERIFY(!d.RecordLength()->isEnabled());
    // Every grid action except the preview toggle and the Win editor is disabled while the preview
    // is on.
    for (QAction* a : d.Grid()->actions())
      if (a->text() != QStringLiteral("変換ﾌﾟﾚﾋﾞｭｰ") && a->text() != QStringLiteral("Win ｴﾃﾞｨﾀ"))
        QVERIFY2(!a->isEnabled(), qPrintable(a->text()));

    // "1" on record 1 beeps; "2" thrice reaches record 4, once more is the end.
    const int beeps = BeepCount();
    // Record 1 has nothing before it, so "1" beeps once and the counter stays at 1/4.
    Key(&d, Qt::Key_1);
    QCOMPARE(BeepCount(), beeps + 1);
    QCOMPARE(Heading(&d, C::Comment), QStringLiteral("変換前ﾃﾞｰﾀ  ( 1/4 ﾚｺｰﾄﾞ )"));
    // Three presses of "2" step 1→2→3→4 with no beep.
    for (int i = 0; i < 3; ++i) Key(&d, Qt::Key_2);
    QCOMPARE(Heading(&d, C::Comment), QStringLiteral("変換前ﾃﾞｰﾀ  ( 4/4 ﾚｺｰﾄﾞ )"));
    QCOMPARE(BeepCount(), beeps + 1);
    // A fourth "2" beeps and shows the end-of-data guide, and the counter stays at 4/4.
    Key(&d, Qt::Key_2);
    QCOMPARE(BeepCount(), beeps + 2);
    QVERIFY(d.Guide()->text().contains(QStringLiteral("※ データの終わりです")));
    Shot(QStringLiteral("simple-map-preview-end"));
    QCOMPARE(Heading(&d, C::Comment), QStringLiteral("変換前ﾃﾞｰﾀ  ( 4/4 ﾚｺｰﾄﾞ )"));
    // Editing keys are refused and change nothing; F4 opens no dialog.
    Select(&d, 0, C::Format);
    Key(&d, Qt::Key_Delete);
    Key(&d, Qt::Key_3);
    Key(&d, Qt::Key_F4);
    // Delete, "3" and F4 beep once each. Added to the beep for "1" on record 1 and the beep at the
    // end, that makes beeps + 5.
    QCOMPARE(BeepCount(), beeps + 5);
    QVERIFY(d.Guide()->text().contains(QStringLiteral("※ 変換データのプレビュー中は編集できません")));
    QCOMPARE(Cell(&d, 0, C::Format), QStringLiteral("Ank"));
    // The model row is checked as well as the cell, so the refusal holds for the data and not only
    // for the display.
    QCOMPARE(d.Editor().Rows()[0].kind, kRowAnk);

    // Off by the same key: headings, cells and commands come back.
    PressPreview(&d);
    QTRY_VERIFY(!d.PreviewCheck()->isChecked());
    QVERIFY(!d.Preview()->On());
    QVERIFY(!d.PreviewAction()->isChecked());
    QCOMPARE(Heading(&d, C::Comment), QStringLiteral("ｺﾒﾝﾄ"));
    QCOMPARE(Heading(&d, C::Quote), QStringLiteral("\"～\""));
    QCOMPARE(Heading(&d, C::Mark), QStringLiteral("改行"));
    // No comment was ever typed on row 0, so its Comment cell is empty again once the preview
    // contents are gone.
    QCOMPARE(Cell(&d, 0, C::Comment), QString());
    QVERIFY(Button(&d, QStringLiteral("削除"))->isEnabled());
    QVERIFY(Button(&d, QStringLiteral("一行下げる"))->isEnabled());
    QVERIFY(d.RecordLength()->isEnabled());
    QVERIFY(!d.Guide()->text().contains(QStringLiteral("変換プレビュー")));
    // The keys edit again.
    Select(&d, 2, C::Format);
    // Row 2 was empty. Giving it Ank shows that the keys edit again.
    Key(&d, Qt::Key_1);
    QCOMPARE(Cell(&d, 2, C::Format), QStringLiteral("Ank"));

    // The source file is only read.
    QCOMPARE(zqtest::ReadAll(Work(QStringLiteral("IN.DAT"))), bytes);
    QCOMPARE(QFileInfo(Work(QStringLiteral("IN.DAT"))).lastModified(), stamp);
    // No message box appeared anywhere in this test.
    QCOMPARE(testhook::Shown().size(), size_t{0});
  }

  void ItemsGoOnTheirRows() {
    // 20 bytes at record length 20 make exactly one record, hence "1/1".
    WriteWork(QStringLiteral("REC20.DAT"), QByteArray(20, '\xF1'));
    SimpleMapEditorDialog d(HostSubject(20, "A:REC20.DAT"), "");
    QVERIFY(Show(&d));
    AnkRow(&d, 0, QStringLiteral("10"));
    AnkRow(&d, 1, QStringLiteral("5"));
    d.Grid()->setFocus();
    PressPreview(&d);
    QTRY_VERIFY(d.PreviewCheck()->isChecked());
    QCOMPARE(Heading(&d, C::Comment), QStringLiteral("変換前ﾃﾞｰﾀ  ( 1/1 ﾚｺｰﾄﾞ )"));
    QCOMPARE(Cell(&d, 0, C::Quote), QStringLiteral("0"));
    QCOMPARE(Cell(&d, 1, C::Quote), QStringLiteral("10"));
    QCOMPARE(Cell(&d, 2, C::Comment), QStringLiteral("F1 F1 F1 F1 F1"));
    // "0": the after view.
    Key(&d, Qt::Key_0);
    QCOMPARE(Heading(&d, C::Comment), QStringLiteral("変換後ﾃﾞｰﾀ  ( 1/1 ﾚｺｰﾄﾞ )"));
    QCOMPARE(Cell(&d, 0, C::Comment), QStringLiteral("1111111111"));
    Shot(QStringLiteral("simple-map-preview-after"));
    // Closing the editor (Cancel, its edits let go) ends the preview.
    testhook::PushAnswer(kIdYes);
    d.reject();
    QCOMPARE(testhook::Shown().back().text, UiText(Msg::MapEditDiscardQuestion));
    // Closing through reject also ends the preview and restores the normal headings.
    QVERIFY(!d.Preview()->On());
    QCOMPARE(Heading(&d, C::Comment), QStringLiteral("ｺﾒﾝﾄ"));
  }

  void AMissingSourceGivesOnlyThePreviewsMessage() {
    // The log's existence and bytes are saved before the test, so the end can show that the
    // failure wrote nothing to it.
    const QString errorLog = home_->Home() + QStringLiteral("/ZQ.ERR");
    const bool logged = QFile::exists(errorLog);
    const QByteArray log = zqtest::ReadAll(errorLog);
    SimpleMapEditorDialog d(HostSubject(256, "A:MISSING.DAT"), "");
    QVERIFY(Show(&d));
    AnkRow(&d, 0, QStringLiteral("10"));
    d.Grid()->setFocus();
    // The single OK answers the unreadable-source box that the preview key causes.
    testhook::PushAnswer(kIdOk);
    PressPreview(&d);
    // QTRY_ covers the mnemonic's delayed click, which is when the box appears.
    QTRY_COMPARE(testhook::Shown().size(), size_t{1});
    QCOMPARE(testhook::Shown()[0].text, UiText(Msg::PreviewHostUnreadable));
    QCOMPARE(testhook::Shown()[0].caption, QStringLiteral("変換プレビュー"));
    // A short wait lets any later toggle or second box happen before the state checks run.
    QTest::qWait(50);
    QVERIFY(!d.PreviewCheck()->isChecked());
    QVERIFY(!d.PreviewAction()->isChecked());
    QVERIFY(!d.Preview()->On());
    QCOMPARE(Heading(&d, C::Comment), QStringLiteral("ｺﾒﾝﾄ"));
    QVERIFY(Button(&d, QStringLiteral("削除"))->isEnabled());
    // There is still exactly one box, so the failed preview showed nothing further.
    QCOMPARE(testhook::Shown().size(), size_t{1});
    // Quietly: nothing in the error log.
    QCOMPARE(QFile::exists(errorLog), logged);
    QCOMPARE(zqtest::ReadAll(errorLog), log);
  }

  void DidozModeEndsAndDisablesThePreview() {
    WriteWork(QStringLiteral("REC20.DAT"), QByteArray(20, '\xF1'));
    SimpleMapEditorDialog d(HostSubject(20, "A:REC20.DAT"), "");
    QVERIFY(Show(&d));
    AnkRow(&d, 0, QStringLiteral("10"));
    d.Grid()->setFocus();
    PressPreview(&d);
    QTRY_VERIFY(d.PreviewCheck()->isChecked());
    // Alt+A toggles the Didoz box. Turning it on ends the running preview and disables both
    // preview controls.
    QTest::keyClick(&d, Qt::Key_A, Qt::AltModifier);  // Didoz(&A)
    QTRY_VERIFY(d.DidozBox()->isChecked());
    QVERIFY(!d.Preview()->On());
    QVERIFY(!d.PreviewCheck()->isChecked());
    QVERIFY(!d.PreviewCheck()->isEnabled());
    QVERIFY(!d.PreviewAction()->isEnabled());
    QCOMPARE(Heading(&d, C::Comment), QStringLiteral("ｺﾒﾝﾄ"));
    QCOMPARE(Heading(&d, C::Flow), QStringLiteral("ﾌﾛｰ"));
    QVERIFY(Button(&d, QStringLiteral("削除"))->isEnabled());
    // Off again: the preview runs on the layout without the flow column.
    QTest::keyClick(&d, Qt::Key_A, Qt::AltModifier);
    QTRY_VERIFY(!d.DidozBox()->isChecked());
    QVERIFY(d.PreviewCheck()->isEnabled());
    d.Grid()->setFocus();
    PressPreview(&d);
    QTRY_VERIFY(d.PreviewCheck()->isChecked());
    QCOMPARE(Heading(&d, C::Quote), QStringLiteral("入力桁"));
    QCOMPARE(Cell(&d, 0, C::Quote), QStringLiteral("0"));
    // Position keeps its own heading in preview. Only Comment, Quote and Mark are relabelled.
    QCOMPARE(Heading(&d, C::Position), QStringLiteral("ﾎﾟｼﾞｼｮﾝ"));
  }

  void LineSourcesHaveTheInputFormList() {
    MapEditorSubject s = Subject(Direction::WinToHost, false);
    // A Windows-to-host subject with kPreviewTab as its format gets the input form list and no
    // record length box.
    s.page.winFormat = kPreviewTab;
    SimpleMapEditorDialog d(s, "");
    QVERIFY(d.InputForm() != nullptr);
    QVERIFY(d.RecordLength() == nullptr);
    QCOMPARE(d.InputForm()->currentText(), QStringLiteral("ﾃﾞﾘﾐﾀ(ﾀﾌﾞ)"));
    QCOMPARE(d.InputForm()->count(), 4);
    // Spoken by its label's name and reached by the label's Alt+I.
    QCOMPARE(d.InputForm()->accessibleName(), QStringLiteral("入力形式"));
    QVERIFY(Show(&d));
    d.Grid()->setFocus();
    // Alt+I, the mnemonic of the list's label, moves focus to the list.
    QTest::keyClick(&d, Qt::Key_I, Qt::AltModifier);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(d.InputForm()));
    Shot(QStringLiteral("simple-map-input-form"));
    // Host to Windows has no Windows source to edit; its fixed records have
    // the record length, named and reached alike.
    SimpleMapEditorDialog host(HostSubject(80, "A:X.DAT"), "");
    // These are checked before the dialog is shown. A host-to-Windows subject has both Win editor
    // controls disabled from the start.
    QVERIFY(!host.WinEditorButton()->isEnabled());
    QVERIFY(!host.WinEditorAction()->isEnabled());
    QVERIFY(host.RecordLength() != nullptr);
    QCOMPARE(host.RecordLength()->accessibleName(), QStringLiteral("入力ﾚｺｰﾄﾞ長"));
    QVERIFY(Show(&host));
    host.Grid()->setFocus();
    QTest::keyClick(&host, Qt::Key_I, Qt::AltModifier);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(host.RecordLength()));
  }

  void WinEditorBesideTheModalMapEditor() {
    WriteWork(QStringLiteral("WIN.DAT"), QByteArray("ABCDEFGHIJ"));
    MapEditorSubject s = Subject(Direction::WinToHost, false);
    s.page.winFile = "A:WIN.DAT";
    SimpleMapEditorDialog d(s, "");
    // Made modal before it is shown, so it becomes QApplication::activeModalWidget().
    d.setModal(true);
    QVERIFY(Show(&d));
    QCOMPARE(QApplication::activeModalWidget(), &d);
    QVERIFY(d.WinEditorButton()->isEnabled());
    // ﾂｰﾙ(&T), then WIN ｴﾃﾞｨﾀ(&E).
    QTest::keyClick(&d, Qt::Key_T, Qt::AltModifier);
    QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_E);
    // The Win editor is created as a child of the map editor, which is why findChildren on the
    // dialog finds it.
    QTRY_COMPARE(d.findChildren<WinFileEditorWindow*>().size(), 1);
    WinFileEditorWindow* editor = d.findChildren<WinFileEditorWindow*>().front();
    QVERIFY(QTest::qWaitForWindowActive(editor));
    QVERIFY(!editor->isModal());
    editor->HexArea()->setFocus();
    // The keys go through the window system, where the modal dialog would block other windows. Two
    // "b" digits make byte 0 equal 0xBB.
    QTest::keyClick(editor->windowHandle(), 'b');
    QTest::keyClick(editor->windowHandle(), 'b');
    QCOMPARE(editor->Editor().window[0], uint8_t{0xBB});
    Shot(QStringLiteral("simple-map-win-editor"));
    // Cancel of the map editor asks the editor first; keeping it keeps both.
    testhook::PushAnswer(kIdCancel);
    d.reject();
    QVERIFY(d.isVisible());
    QVERIFY(editor->isVisible());
    // OK lets the editor's edit go and the dialog closes. The editor count falls to zero only
    // after events are processed, hence WaitFor.
    testhook::PushAnswer(kIdOk);
    d.reject();
    QVERIFY(!d.isVisible());
    QVERIFY(zqtest::WaitFor([] { return OpenWinFileEditorCount() == 0; }));
    // The edit was never written, so WIN.DAT still holds its ten original bytes.
    QCOMPARE(zqtest::ReadAll(Work(QStringLiteral("WIN.DAT"))), QByteArray("ABCDEFGHIJ"));
  }

  void WinEditorOnAMissingFileShowsThePreviewsMessage() {
    MapEditorSubject s = Subject(Direction::WinToHost, false);
    s.page.winFile = "A:NOWHERE.DAT";
    SimpleMapEditorDialog d(s, "");
    QVERIFY(Show(&d));
    testhook::PushAnswer(kIdOk);
    d.WinEditorButton()->setFocus();
    // Space on the focused button clicks it before keyClick returns, so Shown() is checked without
    // QTRY_.
    QTest::keyClick(d.WinEditorButton(), Qt::Key_Space);
    QCOMPARE(testhook::Shown().size(), size_t{1});
    QCOMPARE(testhook::Shown()[0].text, UiText(Msg::PreviewWinUnreadable));
    // After the unreadable-file box, no editor window exists.
    QCOMPARE(d.findChildren<WinFileEditorWindow*>().size(), 0);
  }
};

QTEST_MAIN(TestSimpleMapEditorPreview)
#include "test_simple_map_editor_preview.moc"
