// The detailed map editor (offscreen), driven by keyboard: the caption of
// each page, flattening on OK, the map error with its line selected, text
// after the map, the empty map, Cancel's question, opening a command text as
// a parameter file, the size limit of files and of the edit, and saving.
#include <QtGui/QClipboard>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolBar>

#include <fstream>
#include <string>

#include "app/map_parameter_file.h"
#include "command/errors.h"
#include "command/frontend.h"
#include "command/messages.h"
#include "gui/common/boxes.h"
#include "gui/common/qt_text.h"
#include "gui/common/test_hook.h"
#include "gui/detailed_map_editor.h"
#include "map/map_program.h"
#include "platform/encoding.h"
#include "tests/gui/gui_test_support.h"

using namespace zq;

namespace {

// Only direction and kind are set; the other fields keep the defaults of MapEditorSubject.
MapEditorSubject Subject(Direction direction, bool random = false) {
  MapEditorSubject s;
  s.direction = direction;
  s.random = random;
  return s;
}

void WriteAll(const QString& path, const std::string& bytes) {
  // Binary and truncating, so CR LF and a 0x1A byte land as written and earlier content is
  // replaced; a failure to open goes unreported.
  std::ofstream(path.toStdString(), std::ios::binary | std::ios::trunc) << bytes;
}

// Types `text` into the edit as keys; '\n' is the Return key.
void Type(QWidget* edit, const QString& text) {
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (int i = 0; i < lines.size(); ++i) {
    if (i > 0) QTest::keyClick(edit, Qt::Key_Return);
    for (const QChar c : lines[i]) {
      // ASCII goes as an ordinary key click; any other character is sent as a press and release of
      // Key_unknown carrying only its text, the way an input method delivers it.
      if (c.unicode() < 0x80) {
        QTest::keyClick(edit, c.toLatin1());
      } else {  // a key of a Japanese keyboard: the text alone
        QTest::sendKeyEvent(QTest::Press, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
      }
    }
  }
}

QPushButton* Button(QDialog* d, const QString& text) {
  // Null when no push button in the dialog carries the text.
  for (QPushButton* b : d->findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

}  // namespace

class TestDetailedMapEditor : public QObject {
  Q_OBJECT

 private:
  // Made in initTestCase and deleted in cleanupTestCase, so the process is set up once for every
  // slot.
  zqtest::GuiTestHome* home_ = nullptr;

  QString Work(const QString& name) const { return home_->Work() + QLatin1Char('/') + name; }

  // Shows the editor and gives the edit the focus, as the page opens it.
  static void Show(DetailedMapEditor* editor) {
    editor->show();
    // The focus is set only once the window is active, and then waited for, since focus changes
    // arrive through the event loop.
    QVERIFY(QTest::qWaitForWindowActive(editor));
    editor->Edit()->setFocus();
    QVERIFY(zqtest::WaitFor([&] { return editor->Edit()->hasFocus(); }));
  }

  // OK by keyboard: Tab from the edit to OK, then the space bar.
  static void PressOk(DetailedMapEditor* editor) {
    editor->Edit()->setFocus();
    QTest::keyClick(editor->Edit(), Qt::Key_Tab);
    QWidget* focused = QApplication::focusWidget();
    QVERIFY(focused != nullptr);
    // Checks the tab order too: the first Tab from the edit must reach OK.
    QCOMPARE(focused, static_cast<QWidget*>(Button(editor, QStringLiteral("OK"))));
    QTest::keyClick(focused, Qt::Key_Space);
  }

 private slots:
  void initTestCase() {
    home_ = new zqtest::GuiTestHome;
    QVERIFY(home_->Ok());
  }
  void cleanupTestCase() { delete home_; }
  void init() {
    testhook::ClearShown();
    // Every test must start with no queued answer or file left by the one before.
    QCOMPARE(testhook::Pending(), 0);
  }
  void cleanup() {
    // Each box shown must have found a queued answer, and each queued answer or file must have
    // been used.
    QCOMPARE(testhook::Unanswered(), 0);
    QCOMPARE(testhook::Pending(), 0);
  }

  void CaptionNamesDirectionAndKind() {
    struct Case {
      Direction direction;
      bool random;
      const char* title;
    };
    const Case cases[] = {
        {Direction::HostToWin, false, "マップ設定（詳細）    ホスト→Ｗｉｎ データファイル変換"},
        {Direction::HostToWin, true, "マップ設定（詳細）    ホスト→Ｗｉｎ ランダムファイル変換"},
        {Direction::WinToHost, false, "マップ設定（詳細）    Ｗｉｎ→ホスト データファイル変換"},
        {Direction::WinToHost, true, "マップ設定（詳細）    Ｗｉｎ→ホスト ランダムファイル変換"},
    };
    for (const Case& c : cases) {
      // An empty starting text; only the caption is read, and the editor is never shown.
      DetailedMapEditor editor(Subject(c.direction, c.random), "", nullptr);
      QCOMPARE(editor.windowTitle(), QString::fromUtf8(c.title));
    }
    // The menus with their mnemonics, the buttons.
    DetailedMapEditor editor(Subject(Direction::HostToWin), "", nullptr);
    QStringList menus;
    for (QAction* a : editor.findChild<QMenuBar*>()->actions()) menus << a->text();
    QCOMPARE(menus, QStringList({QStringLiteral("ﾌｧｲﾙ(&F)"), QStringLiteral("編集(&E)")}));
    QVERIFY(Button(&editor, QStringLiteral("OK")) != nullptr);
    QVERIFY(Button(&editor, QStringLiteral("ｷｬﾝｾﾙ")) != nullptr);
    QStringList tips;
    for (QAction* a : editor.Pictures()->actions())
      if (!a->isSeparator()) tips << a->toolTip();
    // Separators are left out: eight picture buttons, with opening first and select-all last.
    QCOMPARE(tips.size(), 8);
    QCOMPARE(tips.first(), QStringLiteral("開く"));
    QCOMPARE(tips.last(), QStringLiteral("すべて選択"));
  }

  void OkReturnsTheFlattenedText() {
    DetailedMapEditor editor(Subject(Direction::HostToWin), "", nullptr);
    Show(&editor);
    Type(editor.Edit(), QStringLiteral("Zone s4.1 -- amount"));
    PressOk(&editor);
    QCOMPARE(editor.result(), int(QDialog::Accepted));
    // Flattening drops the comment after "--" and the blank before it, and turns the blank between
    // words into a TAB: "Zone s4.1 -- amount" gives "Zone\ts4.1".
    QCOMPARE(editor.MapText(), std::string("Zone\ts4.1"));
    QVERIFY(testhook::Shown().empty());

    // Blanks inside a quoted string are kept.
    DetailedMapEditor quoted(Subject(Direction::HostToWin), "", nullptr);
    Show(&quoted);
    Type(quoted.Edit(), QStringLiteral("{Case 'A  B'}\n  -- note"));
    // MapText is read with the editor still open; the second line, only a note, adds nothing.
    QCOMPARE(quoted.MapText(), std::string("{Case\t'A  B'}"));
    testhook::PushAnswer(kIdYes);  // the text changed
    // The queued Yes answers the question that Escape raises, so the editor closes before the next
    // case.
    QTest::keyClick(quoted.Edit(), Qt::Key_Escape);
  }

  void AnErrorSelectsItsLineAndKeepsTheEditorOpen() {
    for (Direction direction : {Direction::HostToWin, Direction::WinToHost}) {
      // The third line names an unknown item; blocks are counted from 0, so it sits in block 2,
      // and the comment line before it still counts.
      DetailedMapEditor editor(Subject(direction), "Ank 5\r\n-- comment\r\nBogus 4\r\nAnk 1", nullptr);
      Show(&editor);
      // Queued before OK because the error box opens inside PressOk and would otherwise find no
      // answer.
      testhook::PushAnswer(kIdOk);
      PressOk(&editor);
      QVERIFY(editor.isVisible());
      QVERIFY(editor.result() != QDialog::Accepted);
      QCOMPARE(testhook::Shown().size(), size_t(1));
      QCOMPARE(testhook::Shown().back().caption, QStringLiteral("ﾏｯﾌﾟ設定（詳細）"));
      QCOMPARE(testhook::Shown().back().text, FromCp932(MapErrorText(int(MapMsg::UnknownItem))));
      // The whole faulty line, without its line end, is selected.
      QCOMPARE(editor.Edit()->textCursor().selectedText(), QStringLiteral("Bogus 4"));
      QCOMPARE(editor.Edit()->textCursor().blockNumber(), 2);
      testhook::ClearShown();
      editor.done(QDialog::Rejected);
    }
  }

  void AFullCodeAreaNamesNoLine() {
    std::string source;
    while (source.size() < 70000) source += "Ank 1:2\r\n";
    DetailedMapEditor editor(Subject(Direction::HostToWin), source, nullptr);
    Show(&editor);
    testhook::PushAnswer(kIdOk);
    PressOk(&editor);
    QVERIFY(editor.isVisible());
    // This size draws the general program error, which points at no line, so nothing is selected.
    QCOMPARE(testhook::Shown().back().text, QStringLiteral("プログラムエラーが発生しました！"));
    QVERIFY(!editor.Edit()->textCursor().hasSelection());
    editor.done(QDialog::Rejected);
  }

  void TextAfterTheMapIsRefused() {
    // After a blank line, "/Size 3" is text after the map: the box reports an extra parameter and
    // that line is selected.
    DetailedMapEditor editor(Subject(Direction::WinToHost), "Ank 5\r\n\r\n/Size 3", nullptr);
    Show(&editor);
    testhook::PushAnswer(kIdOk);
    PressOk(&editor);
    QVERIFY(editor.isVisible());
    QCOMPARE(testhook::Shown().back().text, UiText(Msg::ExtraParameter));
    QCOMPARE(editor.Edit()->textCursor().selectedText(), QStringLiteral("/Size 3"));
    editor.done(QDialog::Rejected);
  }

  void AnEmptyTextLeavesThePageWithoutAMap() {
    DetailedMapEditor editor(Subject(Direction::HostToWin), "-- only a note", nullptr);
    Show(&editor);
    // Comments flatten to nothing; OK accepts without a box and the map is empty.
    PressOk(&editor);
    QCOMPARE(editor.result(), int(QDialog::Accepted));
    QCOMPARE(editor.MapText(), std::string());

    // Through the entry point: emptied and accepted, the page gets no map.
    std::string map = "Ank\t5";
    // The callback gets the editor before it runs, sees the page's map as its text and empties it;
    // the queued kIdOk then ends the run as accepted.
    testhook::PrepareDialogs([](QDialog* d) {
      auto* e = qobject_cast<DetailedMapEditor*>(d);
      QVERIFY(e != nullptr);
      QCOMPARE(e->Edit()->toPlainText(), QStringLiteral("Ank\t5"));
      e->Edit()->clear();
    });
    testhook::PushAnswer(kIdOk);
    QVERIFY(RunDetailedMapEditor(nullptr, Subject(Direction::HostToWin), &map));
    QCOMPARE(map, std::string());
    // Cancelled, the page keeps its map.
    map = "Ank\t5";
    testhook::PushAnswer(kIdCancel);
    // The queued kIdCancel ends the run refused: the call returns false and leaves the map as it
    // was.
    QVERIFY(!RunDetailedMapEditor(nullptr, Subject(Direction::HostToWin), &map));
    QCOMPARE(map, std::string("Ank\t5"));
    // Cleared so that dialogs of later tests run untouched.
    testhook::PrepareDialogs(nullptr);
  }

  void CancelAsksOnlyAfterAChange() {
    DetailedMapEditor editor(Subject(Direction::HostToWin), "Ank\t5", nullptr);
    Show(&editor);
    Type(editor.Edit(), QStringLiteral("x"));
    // The queued No refuses the discard question, so the editor stays open.
    testhook::PushAnswer(kIdNo);
    QTest::keyClick(editor.Edit(), Qt::Key_Escape);
    QVERIFY(editor.isVisible());
    QCOMPARE(testhook::Shown().back().text, UiText(Msg::MapEditDiscardQuestion));
    QCOMPARE(testhook::Shown().back().caption, QStringLiteral("ｷｬﾝｾﾙ"));
    QCOMPARE(testhook::Shown().back().style, unsigned(kMbYesNo | kMbIconQuestion));
    // The window's close button asks the same.
    testhook::PushAnswer(kIdNo);
    // close() reports false when the question refuses the close.
    QVERIFY(!editor.close());
    QVERIFY(editor.isVisible());
    testhook::PushAnswer(kIdYes);
    Button(&editor, QStringLiteral("ｷｬﾝｾﾙ"))->click();
    QVERIFY(!editor.isVisible());
    QCOMPARE(editor.result(), int(QDialog::Rejected));
    // Three questions in all: from Escape, the close button and the Cancel button.
    QCOMPARE(testhook::Shown().size(), size_t(3));

    // Changed back to the starting text: no question.
    DetailedMapEditor again(Subject(Direction::HostToWin), "Ank\t5", nullptr);
    Show(&again);
    Type(again.Edit(), QStringLiteral("x"));
    QTest::keyClick(again.Edit(), Qt::Key_Backspace);
    // Escape closes at once; the count of boxes stays at three.
    QTest::keyClick(again.Edit(), Qt::Key_Escape);
    QVERIFY(!again.isVisible());
    QCOMPARE(testhook::Shown().size(), size_t(3));
  }

  void OpeningACommandTextKeepsOnlyItsMap() {
    const QString path = Work(QStringLiteral("job.p"));
    // A command text: a command word, options on their own lines, CR LF ends and a closing 0x1A.
    WriteAll(path, "GetData\r\n/MAP Ank 10\r\n/Delimited\r\n\x1A");
    DetailedMapEditor editor(Subject(Direction::HostToWin), "", nullptr);
    Show(&editor);
    // By the menu's mnemonics: Alt+F, then O.
    testhook::PushFile(path);
    QTest::keyClick(editor.Edit(), Qt::Key_F, Qt::AltModifier);
    // Alt+F opens the file menu as a popup; O then picks the opening item, which takes the queued
    // path.
    QVERIFY(zqtest::WaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_O);
    // Pending reaches 0 once the queued path has been taken.
    QVERIFY(zqtest::WaitFor([] { return testhook::Pending() == 0; }));
    // Lines outside the map become "--" comments, and the map follows "--/MAP" on its own indented
    // line. CR LF ends become plain line breaks and the 0x1A is gone.
    QCOMPARE(editor.Edit()->toPlainText(), QStringLiteral("--GetData\n--/MAP\n Ank 10\n--/Delimited\n"));
    QVERIFY(testhook::Shown().empty());  // nothing to lose: no question
    QCOMPARE(DetailedMapEditor::LastFile(), path);

    // Over a text: the question, No keeps the text.
    WriteAll(Work(QStringLiteral("other.p")), "Jis 4\r\n");
    testhook::PushFile(Work(QStringLiteral("other.p")));
    testhook::PushAnswer(kIdNo);
    QTest::keyClick(editor.Edit(), Qt::Key_O, Qt::ControlModifier);
    // The replace question carries the caption of the opening action.
    QCOMPARE(testhook::Shown().back().text, UiText(Msg::MapEditReplaceQuestion));
    QCOMPARE(testhook::Shown().back().caption, QStringLiteral("開く"));
    QCOMPARE(editor.Edit()->toPlainText(), QStringLiteral("--GetData\n--/MAP\n Ank 10\n--/Delimited\n"));
    // Yes replaces the text, in one step that Undo takes back.
    testhook::PushFile(Work(QStringLiteral("other.p")));
    testhook::PushAnswer(kIdYes);
    QTest::keyClick(editor.Edit(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(editor.Edit()->toPlainText(), QStringLiteral("Jis 4\n"));
    QCOMPARE(DetailedMapEditor::LastFile(), Work(QStringLiteral("other.p")));
    QTest::keyClick(editor.Edit(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(editor.Edit()->toPlainText(), QStringLiteral("--GetData\n--/MAP\n Ank 10\n--/Delimited\n"));

    PressOk(&editor);
    QCOMPARE(editor.result(), int(QDialog::Accepted));
    // Only the map survives flattening: the comment lines drop and " Ank 10" gives "Ank\t10".
    QCOMPARE(editor.MapText(), std::string("Ank\t10"));
  }

  void AFileTooBigIsRefusedWhole() {
    const QString path = Work(QStringLiteral("big.p"));
    // One byte over kMapEditTextMax: the file is refused whole with the parameter-buffer message,
    // and the edit keeps "Ank\t5".
    WriteAll(path, std::string(kMapEditTextMax + 1, 'a'));
    DetailedMapEditor editor(Subject(Direction::HostToWin), "Ank\t5", nullptr);
    Show(&editor);
    testhook::PushFile(path);
    testhook::PushAnswer(kIdOk);
    QTest::keyClick(editor.Edit(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(testhook::Shown().back().text, UiText(Msg::ParameterBufferFull));
    QCOMPARE(testhook::Shown().back().caption, QStringLiteral("開く"));
    QCOMPARE(editor.Edit()->toPlainText(), QStringLiteral("Ank\t5"));
    // A missing file.
    testhook::PushFile(Work(QStringLiteral("missing.p")));
    testhook::PushAnswer(kIdOk);
    QTest::keyClick(editor.Edit(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(testhook::Shown().back().text, QStringLiteral("ファイルがオープンできません．"));
    // Bytes that are no CP932 text.
    WriteAll(Work(QStringLiteral("binary.p")), "Ank 5\r\n\x81\x20\xFF");
    testhook::PushFile(Work(QStringLiteral("binary.p")));
    testhook::PushAnswer(kIdOk);
    QTest::keyClick(editor.Edit(), Qt::Key_O, Qt::ControlModifier);
    // Only the start of the message is checked; the edit keeps its text.
    QVERIFY(testhook::Shown().back().text.startsWith(QStringLiteral("ファイル形式が違う為")));
    QCOMPARE(editor.Edit()->toPlainText(), QStringLiteral("Ank\t5"));
    editor.done(QDialog::Rejected);
  }

  void TheEditRefusesWhatWouldNotFit() {
    const std::string nearlyFull(kMapEditTextMax - 4, 'a');
    // "-- " plus kMapEditTextMax - 7 letters: the text starts four bytes short of the limit.
    DetailedMapEditor editor(Subject(Direction::HostToWin), "-- " + nearlyFull.substr(3), nullptr);
    Show(&editor);
    editor.Edit()->moveCursor(QTextCursor::End);
    // A paste of five bytes is refused whole, not cut.
    QApplication::clipboard()->setText(QStringLiteral("bbbbb"));
    testhook::PushAnswer(kIdOk);
    // Five bytes would pass the limit by one, so the paste is refused whole with a box and the
    // size stays four short.
    QTest::keyClick(editor.Edit(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(testhook::Shown().back().text, UiText(Msg::MapEditBufferFull));
    QCOMPARE(testhook::Shown().back().caption, QStringLiteral("ﾏｯﾌﾟ設定（詳細）"));
    std::string source;
    QVERIFY(editor.SourceText(&source));
    QCOMPARE(source.size(), kMapEditTextMax - 4);
    // A line end counts two bytes, a kanji two: "漢" and a line end fit.
    Type(editor.Edit(), QStringLiteral("\n漢"));
    QVERIFY(editor.SourceText(&source));
    // Four bytes were added, so the text is now exactly at kMapEditTextMax.
    QCOMPARE(source.size(), kMapEditTextMax);
    testhook::PushAnswer(kIdOk);
    Type(editor.Edit(), QStringLiteral("c"));
    // One more byte is refused: a second box appears, and the size stays at the limit.
    QCOMPARE(testhook::Shown().size(), size_t(2));
    QVERIFY(editor.SourceText(&source));
    QCOMPARE(source.size(), kMapEditTextMax);
    // Replacing a selection by as many bytes fits.
    editor.Edit()->moveCursor(QTextCursor::Left, QTextCursor::KeepAnchor);
    QApplication::clipboard()->setText(QStringLiteral("bb"));
    QTest::keyClick(editor.Edit(), Qt::Key_V, Qt::ControlModifier);
    QVERIFY(editor.SourceText(&source));
    QVERIFY(source.ends_with("\r\nbb"));
    // A character without a CP932 form is refused with a beep.
    const int beeps = BeepCount();
    Type(editor.Edit(), QStringLiteral("é"));
    // Refused with one beep and no box: the count stays at two.
    QCOMPARE(BeepCount(), beeps + 1);
    QCOMPARE(testhook::Shown().size(), size_t(2));
    editor.done(QDialog::Rejected);
  }

  void SaveWritesTheTextAsItStands() {
    DetailedMapEditor editor(Subject(Direction::HostToWin), "", nullptr);
    Show(&editor);
    // Nothing to save.
    testhook::PushAnswer(kIdOk);
    QTest::keyClick(editor.Edit(), Qt::Key_S, Qt::ControlModifier);
    // An empty edit gives the nothing-to-save box under the caption of the save action.
    QCOMPARE(testhook::Shown().back().text, UiText(Msg::MapEditNothingToSave));
    QCOMPARE(testhook::Shown().back().caption, QStringLiteral("保存"));

    // Comments and blanks are typed on purpose: saving keeps them.
    Type(editor.Edit(), QStringLiteral("-- 金額\nZone s4.1  ;; amount\n{Case 'A  B'}\n"));
    const QString path = Work(QStringLiteral("saved.p"));
    testhook::PushFile(path);
    QTest::keyClick(editor.Edit(), Qt::Key_S, Qt::ControlModifier);
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // Saved as typed, not flattened: CP932 bytes with CR LF line ends.
    QCOMPARE(saved.readAll(), QByteArray::fromStdString(
                                Utf8ToCp932("-- 金額\r\nZone s4.1  ;; amount\r\n{Case 'A  B'}\r\n")));
    QCOMPARE(DetailedMapEditor::LastFile(), path);
    // A folder that does not exist.
    testhook::PushFile(Work(QStringLiteral("no/saved.p")));
    testhook::PushAnswer(kIdOk);
    QTest::keyClick(editor.Edit(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(testhook::Shown().back().text, QStringLiteral("ファイルがオープンできません．"));
    // A failed save leaves LastFile at the last good one.
    QCOMPARE(DetailedMapEditor::LastFile(), path);
    editor.done(QDialog::Rejected);
  }
};

// QTEST_MAIN creates the application object and runs every private slot.
QTEST_MAIN(TestDetailedMapEditor)
#include "test_detailed_map_editor.moc"
