// The Windows file editor window over the real core (offscreen), driven by
// the keyboard: record windows, write-back of the edited bytes only, the
// question before edits are dropped, the file output, the content display,
// the host side, the window beside a modal dialog and the limit of editors.
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/executor.h"
#include "codes/code_tables.h"
#include "command/frontend.h"
#include "command/messages.h"
#include "command/run_state.h"
#include "platform/encoding.h"
#include "gui/common/qt_text.h"
#include "gui/common/test_hook.h"
#include "gui/file_display_dialog.h"
#include "gui/win_file_editor_window.h"
#include "tests/gui/gui_test_support.h"
#include "tools/win_file_editor.h"

using namespace zq;

namespace {

std::string Numbered(size_t size) {
  // Byte i is '0' + i % 10. For example, byte 900 is '0', 901 is '1' and 999 is '9'.
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>('0' + i % 10);
  return s;
}

void WriteBytes(const QString& path, const std::string& bytes) {
  // trunc makes a rerun overwrite the whole file instead of leaving old bytes behind.
  std::ofstream(path.toStdString(), std::ios::binary | std::ios::trunc) << bytes;
}

std::string ReadBytes(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  std::ostringstream out;
  // Streams the whole file. A file that does not open gives an empty string.
  out << in.rdbuf();
  return out.str();
}

// Runs a quiet cLoad of a delivered code table file (the settings dialogs' way).
bool LoadTables(const char* name) {
  // The command line is "cLoad", a tab, then the file name. A zero return from ExecuteCommands
  // counts as success.
  const std::string line = std::string("cLoad\t") + name;
  return ExecuteCommands(kRunStringMode | kRunQuiet, line.c_str(), 0, nullptr) == 0;
}

}  // namespace

class TestWinFileEditorWindow : public QObject {
  Q_OBJECT

 private:
  zqtest::GuiTestHome* home_ = nullptr;

  QString Work(const QString& name) const { return home_->Work() + QLatin1Char('/') + name; }

  // Opens an editor over `owner` and returns it (shown and active).
  static WinFileEditorWindow* OpenOver(QWidget* owner, const QString& path) {
    // Returns nullptr when the open is refused. Otherwise it takes the last editor child found,
    // which the tests expect to be the one just opened, and waits for it to be active.
    if (!OpenWinFileEditorWindow(owner, path.toStdString())) return nullptr;
    const auto editors = owner->findChildren<WinFileEditorWindow*>();
    WinFileEditorWindow* editor = editors.isEmpty() ? nullptr : editors.back();
    if (editor != nullptr && !QTest::qWaitForWindowActive(editor)) return nullptr;
    return editor;
  }

  static void TypeRecordLength(WinFileEditorWindow* editor, const QString& digits) {
    QSpinBox* length = editor->RecordLengthBox();
    length->setFocus();
    // selectAll makes the typed digits replace the old value, and Return commits it as a new
    // record length.
    length->selectAll();
    QTest::keyClicks(length, digits);
    QTest::keyClick(length, Qt::Key_Return);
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
  }
  void cleanup() {
    QCOMPARE(testhook::Unanswered(), 0);
    // Both queues must be empty after each test, so every pushed answer or file is used by the
    // test that queued it.
    QCOMPARE(testhook::Pending(), 0);
  }

  void RecordWindowsAndWriteOfTheEditedBytesOnly() {
    const QString path = Work(QStringLiteral("thousand.bin"));
    const std::string content = Numbered(1000);
    WriteBytes(path, content);
    QWidget owner;
    WinFileEditorWindow* editor = OpenOver(&owner, path);
    QVERIFY(editor != nullptr);
    QCOMPARE(editor->windowTitle(), QStringLiteral("Winファイル編集 - ") + path);
    QCOMPARE(editor->SizeLabel()->text(), QStringLiteral("1,000 ﾊﾞｲﾄ"));
    // 1000 bytes at the default 256-byte record length make four windows: 3 × 256 = 768, and 232
    // bytes are left over.
    QCOMPARE(editor->PositionLabel()->text(), QStringLiteral("1/4"));  // 256 bytes a record

    // At 300 bytes it is still four windows, because 3 × 300 = 900 and 100 bytes are left over.
    TypeRecordLength(editor, QStringLiteral("300"));
    QCOMPARE(editor->Editor().recordLength, size_t{300});
    QCOMPARE(editor->PositionLabel()->text(), QStringLiteral("1/4"));
    // The hex area shows 16 lines of 16 bytes, which is 256 of the record's 300 bytes.
    QCOMPARE(editor->HexArea()->Lines().size(), 16);  // 256 of the record's 300 bytes

    // Down the records by keyboard to the last window: 100 bytes.
    editor->HexArea()->setFocus();
    for (const char* position : {"2/4", "3/4", "4/4"}) {
      QTest::keyClick(editor->HexArea(), Qt::Key_PageDown);
      QCOMPARE(editor->PositionLabel()->text(), QString::fromLatin1(position));
    }
    // The fourth window starts at 3 × 300 = 900 and holds the 100 bytes left.
    QCOMPARE(editor->Editor().windowOffset, uint64_t{900});
    QCOMPARE(editor->Editor().windowLength, size_t{100});
    // 100 bytes make six full lines (96 bytes) and a seventh line of four. Those four are bytes
    // 996 to 999, the digits 6 to 9.
    QCOMPARE(editor->HexArea()->Lines().size(), 7);
    QCOMPARE(editor->HexArea()->Lines().back(), QStringLiteral("36 37 38 39"));
    QCOMPARE(editor->CharArea()->Lines().back(), QStringLiteral("6789"));
    // Nothing has been edited yet, so the write button stays disabled.
    QVERIFY(!editor->WriteButton()->isEnabled());

    // "41" over the first byte, "5A" over the last (Ctrl+End), then 書き込み.
    QTest::keyClicks(editor->HexArea(), QStringLiteral("41"));
    QTest::keyClick(editor->HexArea(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(editor->HexArea(), QStringLiteral("5a"));
    // The character area types characters.
    QTest::keyClick(editor->HexArea(), Qt::Key_Tab);
    QVERIFY(editor->CharArea()->hasFocus());
    // Ctrl+Home then Right puts the character cursor on the window's second byte, offset 901,
    // where "b" is typed.
    QTest::keyClick(editor->CharArea(), Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(editor->CharArea(), Qt::Key_Right);
    QTest::keyClicks(editor->CharArea(), QStringLiteral("b"));
    QVERIFY(editor->Editor().modified);
    QVERIFY(editor->WriteButton()->isEnabled());
    QCOMPARE(ReadBytes(path), content);  // nothing before 書き込み
    // Alt+W clicks the write button a moment later, so QTRY_ waits for the modified flag to clear.
    QTest::keyClick(editor, Qt::Key_W, Qt::AltModifier);  // a mnemonic clicks a moment later
    QTRY_VERIFY(!editor->Editor().modified);
    std::string expected = content;
    expected[900] = 'A';
    expected[901] = 'b';
    expected[999] = 'Z';
    // The file keeps its 1000 bytes. Only offsets 900, 901 and 999 differ.
    QCOMPARE(ReadBytes(path), expected);  // same size, three bytes changed
    QVERIFY(testhook::Shown().empty());
    // Nothing is left unwritten, so close asks no question and returns true.
    QVERIFY(editor->close());
  }

  void EditsAreKeptWhenTheUserSaysCancel() {
    const QString path = Work(QStringLiteral("keep.bin"));
    // 600 bytes at 256 make three windows, hence "1/3" below.
    WriteBytes(path, Numbered(600));
    QWidget owner;
    WinFileEditorWindow* editor = OpenOver(&owner, path);
    QVERIFY(editor != nullptr);
    editor->HexArea()->setFocus();
    // "ff" replaces byte 0 with 0xFF and marks the window modified.
    QTest::keyClicks(editor->HexArea(), QStringLiteral("ff"));
    QVERIFY(editor->Editor().modified);

    // Nowhere to go (the first window already): nothing is asked.
    QTest::keyClick(editor->HexArea(), Qt::Key_PageUp);
    QTest::keyClick(editor->HexArea(), Qt::Key_Up, Qt::ControlModifier);
    QVERIFY(testhook::Shown().empty());
    // A move asks; Cancel stays on the window with its edit.
    testhook::PushAnswer(kIdCancel);
    // PageDown would drop the edit, so the editor asks. Cancel leaves it on 1/3.
    QTest::keyClick(editor->HexArea(), Qt::Key_PageDown);
    QCOMPARE(editor->PositionLabel()->text(), QStringLiteral("1/3"));
    QVERIFY(editor->Editor().modified);
    // So does a new record length, which is put back.
    testhook::PushAnswer(kIdCancel);
    // A new length would also drop the edit. Cancel puts the spin box back to 256.
    TypeRecordLength(editor, QStringLiteral("100"));
    QCOMPARE(editor->RecordLengthBox()->value(), 256);
    QCOMPARE(editor->Editor().recordLength, size_t{256});
    // Esc and 閉じる ask too; Cancel keeps the window open.
    testhook::PushAnswer(kIdCancel);
    QTest::keyClick(editor->HexArea(), Qt::Key_Escape);
    testhook::PushAnswer(kIdCancel);
    editor->CloseButton()->click();
    // processEvents lets the close attempt run fully before visibility is checked.
    QApplication::processEvents();
    QVERIFY(editor->isVisible());
    // Four boxes have appeared, one each for the move, the length, Esc and the close button.
    QCOMPARE(testhook::Shown().size(), size_t{4});
    for (const testhook::ShownBox& box : testhook::Shown()) {
      QCOMPARE(box.text, UiText(Msg::EditsWillBeLost));
      QCOMPARE(box.caption, UiText(Msg::CaptionWinFileEditor));
      QCOMPARE(box.style, kMbOkCancel | kMbIconQuestion);
    }
    QVERIFY(editor->Editor().modified);
    QCOMPARE(editor->Editor().window[0], uint8_t{0xFF});

    // OK lets the edit go: the window closes once, asked once, file untouched.
    QPointer<WinFileEditorWindow> gone(editor);
    testhook::PushAnswer(kIdOk);
    QTest::keyClick(editor->HexArea(), Qt::Key_Escape);
    QVERIFY(zqtest::WaitFor([&] { return gone.isNull(); }));
    // One more question, five in all, and the file still holds its original 600 bytes.
    QCOMPARE(testhook::Shown().size(), size_t{5});
    QCOMPARE(ReadBytes(path), Numbered(600));
  }

  void FileOutputInTheLayout() {
    const QString path = Work(QStringLiteral("out.bin"));
    WriteBytes(path, std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"));
    QWidget owner;
    WinFileEditorWindow* editor = OpenOver(&owner, path);
    QVERIFY(editor != nullptr);
    // 36 bytes at record length 18 make two records. PageDown reaches the second one, at offset 18
    // (0x12).
    TypeRecordLength(editor, QStringLiteral("18"));
    editor->HexArea()->setFocus();
    QTest::keyClick(editor->HexArea(), Qt::Key_PageDown);  // the second record
    // "61" replaces the second record's first byte, which is 'S' in the file.
    QTest::keyClicks(editor->HexArea(), QStringLiteral("61"));

    const QString output = Work(QStringLiteral("export.txt"));
    QString asked;
    testhook::PrepareDialogs([&](QDialog* dialog) {
      asked = dialog->windowTitle();
      auto* records = dialog->findChild<QSpinBox*>(QStringLiteral("records"));
      auto* separators = dialog->findChild<QCheckBox*>(QStringLiteral("separators"));
      QVERIFY(records != nullptr && separators != nullptr);
      // From the current record on, only one record remains, so the maximum is 1. The spin box
      // clamps setValue(5) to that 1.
      QCOMPARE(records->maximum(), 1);  // one record from the current one on
      records->setValue(5);
      separators->setChecked(true);
    });
    // One answer and one file name are queued for the output dialog and the file selection.
    testhook::PushAnswer(kIdOk);
    testhook::PushFile(output);
    QTest::keyClick(editor, Qt::Key_P, Qt::AltModifier);
    // QTRY_ waits until the delayed Alt+P has used up the queued file.
    QTRY_COMPARE(testhook::Pending(), 0);
    testhook::PrepareDialogs(nullptr);
    QCOMPARE(asked, QStringLiteral("ﾌｧｲﾙ出力"));
    // The rows start at 0x12 and 0x22, which are 18 and 34. The second row holds two bytes, with
    // 14 empty three-character cells as padding.
    const std::string rule = "--------  -----------------------------------------------  ----------------\r\n";
    const std::string expected =
        Utf8ToCp932("ファイル名： ") + ToCp932(path) + "\r\n" + Utf8ToCp932("標準") + "\r\n" +
        "address   +0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F  \r\n" + rule +
        "00000012  61 54 55 56 57 58 59 5A 30 31 32 33 34 35 36 37  aTUVWXYZ01234567\r\n" +
        "00000022  38 39" + std::string(14 * 3, ' ') + "  89\r\n" + rule;
    QCOMPARE(ReadBytes(output), expected);  // "標準" is the mode line
    // The dump shows the unwritten 'a', while the source file still has its original bytes.
    QCOMPARE(ReadBytes(path), std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"));

    // A file that cannot be created: the warning, with the editor's caption.
    testhook::PushAnswer(kIdOk);
    testhook::PushFile(Work(QStringLiteral("no/such/folder/x.txt")));
    testhook::PushAnswer(kIdOk);
    editor->OutputToFile();
    QCOMPARE(testhook::Shown().back().text, UiText(Msg::OutputCannotOpen));
    QCOMPARE(testhook::Shown().back().caption, UiText(Msg::CaptionWinFileEditor));
    // The edit from earlier is still unwritten, so close asks, and OK lets it go.
    testhook::PushAnswer(kIdOk);  // the edits go with the window
    QVERIFY(editor->close());
  }

  void ContentDisplayOfTheFile() {
    const QString path = Work(QStringLiteral("view.bin"));
    // 50 digit bytes, so the displayed text contains a full run of 0 to 9.
    WriteBytes(path, Numbered(50));
    QWidget owner;
    WinFileEditorWindow* editor = OpenOver(&owner, path);
    QVERIFY(editor != nullptr);
    QStringList types;
    QString shown;
    testhook::PrepareDialogs([&](QDialog* dialog) {
      auto* display = qobject_cast<FileDisplayDialog*>(dialog);
      QVERIFY(display != nullptr);
      for (int i = 0; i < display->TypeList()->count(); ++i) types << display->TypeList()->itemText(i);
      shown = display->TextBox()->toPlainText();
    });
    testhook::PushAnswer(kIdOk);
    // Alt+V opens the content display. The hook records its type list and text while it is open.
    QTest::keyClick(editor, Qt::Key_V, Qt::AltModifier);
    QTRY_COMPARE(testhook::Pending(), 0);
    testhook::PrepareDialogs(nullptr);
    QCOMPARE(types, QStringList({UiText(Msg::DisplayWinRandomDump), UiText(Msg::DisplayWinTextDump),
                                 UiText(Msg::DisplayWinCharacters)}));
    QVERIFY2(shown.contains(QStringLiteral("0123456789")), qPrintable(shown));
    QVERIFY(editor->close());
  }

  void HostSideAndWindowsHost() {
    const QString path = Work(QStringLiteral("host.bin"));
    // Four bytes, so the host character line is built from the whole window.
    WriteBytes(path, std::string("\xC1\xC2\x40\x00", 4));
    {
      QWidget owner;
      WinFileEditorWindow* editor = OpenOver(&owner, path);
      QVERIFY(editor != nullptr);
      QVERIFY(editor->HostButton()->isEnabled());
      // Alt+B switches to the host side. The mode list then offers three modes, starting at the
      // default host mode.
      QTest::keyClick(editor, Qt::Key_B, Qt::AltModifier);
      QTRY_VERIFY(editor->HostSide());
      QCOMPARE(editor->ModeList()->count(), 3);
      QCOMPARE(editor->ModeList()->currentText(), FromCp932(EditorModeName(DefaultHostEditorMode())));
      // The expected text comes from EditorCharacterText over the same four bytes and mode, not
      // from a literal.
      QCOMPARE(editor->CharArea()->Lines().front(),
               FromCp932(EditorCharacterText(editor->Editor().window.data(), 4, editor->Mode())));
      QVERIFY(editor->close());
    }
    // The Windows tables change the global CodeValues.hostPlatform. While they are loaded, the
    // host button is disabled and the Win side is selected.
    QVERIFY(LoadTables("windows.cct"));
    QCOMPARE(static_cast<int>(CodeValues.hostPlatform), 2);
    {
      QWidget owner;
      WinFileEditorWindow* editor = OpenOver(&owner, path);
      QVERIFY(editor != nullptr);
      QVERIFY(!editor->HostButton()->isEnabled());
      QVERIFY(editor->WinButton()->isChecked());
      QVERIFY(editor->close());
    }
    // Loading host.cct puts hostPlatform back, so later tests see the same tables as the ones
    // before.
    QVERIFY(LoadTables("host.cct"));
    QCOMPARE(static_cast<int>(CodeValues.hostPlatform), 0);
  }

  void UsableBesideAModalDialog() {
    const QString path = Work(QStringLiteral("beside.bin"));
    WriteBytes(path, Numbered(20));
    QDialog modal;
    modal.setWindowTitle(QStringLiteral("map editor"));
    modal.setModal(true);
    modal.show();
    QVERIFY(QTest::qWaitForWindowExposed(&modal));
    // The dialog is modal before the editor opens, so the editor's use of keys is tested under
    // modality.
    QCOMPARE(QApplication::activeModalWidget(), &modal);

    WinFileEditorWindow* editor = OpenOver(&modal, path);
    QVERIFY(editor != nullptr);
    QVERIFY(!editor->isModal());
    editor->HexArea()->setFocus();
    // Keys through the window system, where modality blocks other windows.
    QTest::keyClick(editor->windowHandle(), 'a');
    QTest::keyClick(editor->windowHandle(), 'a');
    QCOMPARE(editor->Editor().window[0], uint8_t{0xAA});
    QVERIFY(editor->Editor().modified);

    // The same keys do not reach a window outside the modal dialog.
    QWidget outside;
    auto* field = new QLineEdit(&outside);
    (new QVBoxLayout(&outside))->addWidget(field);
    outside.show();
    QVERIFY(QTest::qWaitForWindowExposed(&outside));
    field->setFocus();
    // The same kind of key sent to a window outside the modal dialog is blocked, so the field
    // stays empty.
    QTest::keyClick(outside.windowHandle(), 'a');
    QVERIFY(field->text().isEmpty());

    // The closing parent asks the editor first; Cancel keeps both.
    testhook::PushAnswer(kIdCancel);
    // Cancel to the editor's question makes CloseWinFileEditorWindows return false, and the editor
    // stays open.
    QVERIFY(!CloseWinFileEditorWindows(&modal));
    QVERIFY(editor->isVisible());
    testhook::PushAnswer(kIdOk);
    QVERIFY(CloseWinFileEditorWindows(&modal));
    // The count reaches zero only after event processing, hence WaitFor.
    QVERIFY(zqtest::WaitFor([] { return OpenWinFileEditorCount() == 0; }));
  }

  void NoMoreThanEightEditors() {
    const QString path = Work(QStringLiteral("many.bin"));
    WriteBytes(path, Numbered(10));
    QCOMPARE(OpenWinFileEditorCount(), 0);
    QWidget owner;
    // kEditorOpenMax opens by a CP932 name, all of the same file. The next line expects exactly
    // eight open editors.
    for (int i = 0; i < kEditorOpenMax; ++i) QVERIFY(OpenWinFileEditorForName(&owner, ToCp932(path)));
    QCOMPARE(OpenWinFileEditorCount(), 8);
    testhook::PushAnswer(kIdOk);
    // One more open is refused with a box, and the owner still has eight editor children.
    QVERIFY(!OpenWinFileEditorWindow(&owner, path.toStdString()));
    QCOMPARE(testhook::Shown().size(), size_t{1});
    QCOMPARE(testhook::Shown()[0].text, QStringLiteral("Ｗｉｎファイル編集はこれ以上開けません．"));
    QCOMPARE(testhook::Shown()[0].caption, UiText(Msg::CaptionWinFileEditor));
    QCOMPARE(owner.findChildren<WinFileEditorWindow*>().size(), 8);
    // None of the eight was edited, so closing them queues no answers.
    QVERIFY(CloseWinFileEditorWindows(&owner));
    QVERIFY(zqtest::WaitFor([] { return OpenWinFileEditorCount() == 0; }));
  }

  void FilesThatVanishOrCannotBeWritten() {
    QWidget owner;
    // A missing file opens nothing.
    testhook::PushAnswer(kIdOk);
    // A missing file shows FileCannotOpen with the editor's caption, and no window opens.
    QVERIFY(!OpenWinFileEditorWindow(&owner, Work(QStringLiteral("missing.bin")).toStdString()));
    QCOMPARE(testhook::Shown().back().text, UiText(Msg::FileCannotOpen));
    QCOMPARE(testhook::Shown().back().caption, UiText(Msg::CaptionWinFileEditor));

    const QString path = Work(QStringLiteral("locked.bin"));
    WriteBytes(path, Numbered(40));
    WinFileEditorWindow* editor = OpenOver(&owner, path);
    QVERIFY(editor != nullptr);
    editor->HexArea()->setFocus();
    // "00" makes an edit that has not been written.
    QTest::keyClicks(editor->HexArea(), QStringLiteral("00"));
    ::chmod(path.toLocal8Bit().constData(), 0444);
    // The check runs only if the process really lost write access; as root, access still allows
    // writing. Write then fails, the edit stays and the file keeps its 40 original bytes.
    if (::access(path.toLocal8Bit().constData(), W_OK) != 0) {  // not as root
      testhook::PushAnswer(kIdOk);
      editor->Write();
      QCOMPARE(testhook::Shown().back().text, UiText(Msg::FileCannotOpen));
      QVERIFY(editor->Editor().modified);
      QCOMPARE(ReadBytes(path), Numbered(40));
    }
    // Gone: 書き込み makes nothing, 読み込み tells so.
    QVERIFY(QFile::remove(path));
    testhook::PushAnswer(kIdOk);
    editor->Write();
    QCOMPARE(testhook::Shown().back().text, UiText(Msg::FileCannotOpen));
    QVERIFY(!QFile::exists(path));
    testhook::PushAnswer(kIdOk);  // let the edits go
    testhook::PushAnswer(kIdOk);  // the warning
    // Reload first asks about the edits and then warns that the file is gone. The two answers
    // above are queued in that order.
    editor->Reload();
    QCOMPARE(testhook::Shown().back().text, UiText(Msg::FileCannotOpen));
    // The failed reload left the edit in place, so close asks once more.
    testhook::PushAnswer(kIdOk);  // the edits are still there when it closes
    QVERIFY(editor->close());
  }
};

QTEST_MAIN(TestWinFileEditorWindow)
#include "test_win_file_editor_window.moc"
