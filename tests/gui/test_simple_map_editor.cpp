// The simple map editor window driven by key events alone (offscreen): data
// format keys by conversion kind, the cell checks and their guide text,
// Didoz mode, the row commands' questions, the undo stack, OK with the
// record length question, and a 30-field map typed into an empty grid from
// the page's map button, then run by the main window over a real file.
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTableWidget>

#include <fstream>
#include <string>

#include "app/conversion_page.h"
#include "app/executor.h"
#include "app/system_file.h"
#include "command/frontend.h"
#include "command/messages.h"
#include "command/run_state.h"
#include "gui/common/boxes.h"
#include "gui/common/qt_frontend.h"
#include "gui/common/qt_text.h"
#include "gui/common/test_hook.h"
#include "gui/conversion_page_widget.h"
#include "gui/main_window.h"
#include "gui/run_thread.h"
#include "gui/simple_map_editor.h"
#include "map/map_flatten.h"
#include "tests/gui/gui_test_support.h"
#include "tests/gui/simple_map_editor_keys.h"

using namespace zq;
using namespace zqtest;

namespace {

using zqtest::WasShown;

using C = MapGridColumn;

void WriteFile(const QString& path, const std::string& bytes) {
  std::ofstream(path.toStdString(), std::ios::binary) << bytes;
}

}  // namespace

class TestSimpleMapEditor : public QObject {
  Q_OBJECT

 private:
  zqtest::GuiTestHome* home_ = nullptr;

  QString Work(const QString& name) const { return home_->Work() + QLatin1Char('/') + name; }

 private slots:
  void initTestCase() {
    home_ = new zqtest::GuiTestHome;
    QVERIFY(home_->Ok());
  }
  void cleanupTestCase() { delete home_; }
  void init() {
    testhook::ClearShown();
    testhook::PrepareDialogs(nullptr);
    QCOMPARE(testhook::Pending(), 0);
  }
  void cleanup() { QCOMPARE(testhook::Unanswered(), 0); }

  void FormatKeysFollowTheConversionKind() {
    SimpleMapEditorDialog getData(Subject(Direction::HostToWin, false), "");
    QCOMPARE(getData.windowTitle(), QStringLiteral("マップ設定（簡易）    ホスト → Ｗｉｎ データファイル変換"));
    Select(&getData, 0, C::Format);
    const int beeps = BeepCount();
    Key(&getData, Qt::Key_B);
    QCOMPARE(BeepCount(), beeps + 1);
    QCOMPARE(Cell(&getData, 0, C::Format), QString());
    SimpleMapEditorDialog getRand(Subject(Direction::HostToWin, true), "");
    Select(&getRand, 0, C::Format);
    Key(&getRand, Qt::Key_B);
    QCOMPARE(BeepCount(), beeps + 1);
    QCOMPARE(Cell(&getRand, 0, C::Format), QStringLiteral("ﾊﾟｯｸ･ﾊﾟｯｸ"));
    // Without a format the width cell refuses and the guide says why.
    Select(&getRand, 1, C::Input);
    Type(&getRand, QStringLiteral("5"));
    QCOMPARE(BeepCount(), beeps + 2);
    QCOMPARE(getRand.Guide()->text(), UiText(Msg::MapGuideNeedFormat));
    // The mark column is the kanji mark for Windows to a mainframe host.
    SimpleMapEditorDialog put(Subject(Direction::WinToHost, false), "");
    QCOMPARE(put.Grid()->horizontalHeaderItem(put.GridColumn(C::Mark))->text(), QStringLiteral("漢字ｲﾝ/ｱｳﾄ"));
  }

  void CellsAreCheckedWhenTheEditorCloses() {
    SimpleMapEditorDialog d(Subject(Direction::HostToWin, true), "");
    Select(&d, 0, C::Format);
    Key(&d, Qt::Key_E);
    QCOMPARE(Cell(&d, 0, C::Format), QStringLiteral("年設定"));
    Key(&d, Qt::Key_Return);
    QCOMPARE(d.Grid()->currentColumn(), d.GridColumn(C::Input));
    Type(&d, QStringLiteral("SH"));
    QVERIFY(!d.CellEditor()->isHidden());
    Key(&d, Qt::Key_Return);
    QCOMPARE(Cell(&d, 0, C::Input), QStringLiteral("S88"));
    QCOMPARE(d.Grid()->currentColumn(), d.GridColumn(C::Output));
    // A bad text: the old value stays, a beep, the guide names row and text.
    Select(&d, 0, C::Input);
    const int beeps = BeepCount();
    Type(&d, QStringLiteral("X1"));
    Key(&d, Qt::Key_Return);
    QCOMPARE(BeepCount(), beeps + 1);
    QCOMPARE(Cell(&d, 0, C::Input), QStringLiteral("S88"));
    QCOMPARE(d.Guide()->text(), UiText(Msg::MapCellBadYear) + QStringLiteral("\n    － No.1 \"X1\""));
    // A width cell of an Ank row.
    Select(&d, 1, C::Format);
    Key(&d, Qt::Key_1);
    Key(&d, Qt::Key_Right);
    Type(&d, QStringLiteral("1x"));
    Key(&d, Qt::Key_Return);
    QCOMPARE(d.Guide()->text(), UiText(Msg::MapCellBadInWidth) + QStringLiteral("\n    － No.2 \"1x\""));
    QCOMPARE(Cell(&d, 1, C::Input), QString());
    // Esc in the cell editor leaves the cell as it was.
    Type(&d, QStringLiteral("7"));
    Key(&d, Qt::Key_Escape);
    QVERIFY(d.CellEditor()->isHidden());
    QCOMPARE(Cell(&d, 1, C::Input), QString());
  }

  void DidozModeCannotBeLeftWithStatements() {
    SimpleMapEditorDialog d(Subject(Direction::HostToWin, false), "");
    QVERIFY(!d.CheckButton()->isEnabled());
    QTest::keyClick(d.Grid(), Qt::Key_A, Qt::AltModifier);  // the mnemonic of Didoz(&A)
    if (!d.DidozBox()->isChecked()) QTest::keyClick(d.DidozBox(), Qt::Key_Space);
    QVERIFY(d.DidozBox()->isChecked());
    QVERIFY(d.CheckButton()->isEnabled());
    QCOMPARE(d.GridColumn(C::Flow), 0);
    // "3" in the flow column opens the statement dialog on Proc.
    testhook::PrepareDialogs([](QDialog* dialog) {
      if (dialog->windowTitle() != QStringLiteral("Didoz 文の入力")) return;
      for (QLineEdit* e : dialog->findChildren<QLineEdit*>())
        if (e->accessibleName() == QStringLiteral("手続き名")) QTest::keyClicks(e, QStringLiteral("Main"));
    });
    testhook::PushAnswer(kIdOk);
    Select(&d, 0, C::Flow);
    Key(&d, Qt::Key_3);
    QCOMPARE(Cell(&d, 0, C::Flow), QStringLiteral("Proc Main"));
    testhook::PrepareDialogs(nullptr);
    // Leaving Didoz mode is refused while the row is a statement.
    testhook::PushAnswer(kIdOk);
    QTest::keyClick(d.DidozBox(), Qt::Key_Space);
    QCOMPARE(testhook::Shown().back().text, UiText(Msg::MapDidozOffRefused));
    QCOMPARE(testhook::Shown().back().caption, QStringLiteral("Didoz"));
    QVERIFY(d.DidozBox()->isChecked());
    // ﾁｪｯｸ with an EndLoop that closes no Loop shows the compiler's message.
    testhook::PushAnswer(kIdOk);
    Select(&d, 1, C::Flow);
    Key(&d, Qt::Key_6);
    QCOMPARE(Cell(&d, 1, C::Flow), QStringLiteral("EndLoop"));
    // Select's type comes from its list.
    testhook::PrepareDialogs([](QDialog* dialog) {
      for (QRadioButton* b : dialog->findChildren<QRadioButton*>())
        if (b->text() == QStringLiteral("Dec （小数） (&S)")) QTest::keyClick(b, Qt::Key_Space);
    });
    testhook::PushAnswer(kIdOk);
    Select(&d, 2, C::Flow);
    Key(&d, Qt::Key_7);
    testhook::PrepareDialogs(nullptr);
    QCOMPARE(Cell(&d, 2, C::Flow), QStringLiteral("Select ,Dec"));
    testhook::PushAnswer(kIdOk);
    const size_t shown = testhook::Shown().size();
    QTest::keyClick(d.CheckButton(), Qt::Key_Space);
    QCOMPARE(testhook::Shown().size(), shown + 1);
    QCOMPARE(testhook::Shown().back().caption, UiText(Msg::CaptionSimpleMapEditor));
  }

  void RowCommandsAskBeforeLosingRows() {
    SimpleMapEditorDialog d(Subject(Direction::HostToWin, true), "");
    Select(&d, kMapGridRows - 1, C::Comment);
    Type(&d, QStringLiteral("end"));
    Key(&d, Qt::Key_Return);
    QCOMPARE(Cell(&d, kMapGridRows - 1, C::Comment), QStringLiteral("end"));
    // 一行下げる (Ctrl+I) with row 2,000 in use asks; No changes nothing.
    Select(&d, 0, C::Format);
    Key(&d, Qt::Key_1);
    testhook::PushAnswer(kIdNo);
    Key(&d, Qt::Key_I, Qt::ControlModifier);
    QCOMPARE(testhook::Shown().back().text, QStringLiteral("No.2000 のデータが失われますが、続行しますか？"));
    QCOMPARE(testhook::Shown().back().caption, QStringLiteral("一行下げる"));
    QCOMPARE(Cell(&d, 0, C::Format), QStringLiteral("Ank"));
    // A paste that pushes row 2,000 out asks; Yes pastes.
    Key(&d, Qt::Key_C, Qt::ControlModifier);
    Select(&d, 5, C::Format);
    testhook::PushAnswer(kIdYes);
    Key(&d, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(testhook::Shown().back().text, QStringLiteral("No.2000 のデータが失われます．挿入しますか？"));
    QCOMPARE(testhook::Shown().back().caption, QStringLiteral("貼り付け"));
    QCOMPARE(Cell(&d, 5, C::Format), QStringLiteral("Ank"));
    QCOMPARE(Cell(&d, kMapGridRows - 1, C::Comment), QString());
    // Delete on a cell clears it; Ctrl+Z brings it back.
    Key(&d, Qt::Key_Delete);
    QCOMPARE(Cell(&d, 5, C::Format), QString());
    Key(&d, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Cell(&d, 5, C::Format), QStringLiteral("Ank"));
    // Whole rows by Shift+Space: cut moves the rows below up, paste puts them back.
    Select(&d, 0, C::Comment);
    Type(&d, QStringLiteral("first"));
    Key(&d, Qt::Key_Return);
    Select(&d, 0, C::Format);
    Key(&d, Qt::Key_Space, Qt::ShiftModifier);
    Key(&d, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(Cell(&d, 0, C::Comment), QString());
    QCOMPARE(Cell(&d, 4, C::Format), QStringLiteral("Ank"));
    Select(&d, 4, C::Format);
    Key(&d, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(Cell(&d, 4, C::Comment), QStringLiteral("first"));
    QCOMPARE(Cell(&d, 5, C::Format), QStringLiteral("Ank"));
  }

  void InputDialogsOpenByF4() {
    SimpleMapEditorDialog d(Subject(Direction::HostToWin, true), "");
    QString typed = QStringLiteral("1x");
    testhook::PrepareDialogs([&](QDialog* dialog) {
      if (dialog->windowTitle() == QStringLiteral("ﾎﾟｼﾞｼｮﾝ の入力")) {
        for (QRadioButton* b : dialog->findChildren<QRadioButton*>())
          if (b->text() == QStringLiteral("ﾃﾞﾘﾐﾀ位置 (&D)")) QTest::keyClick(b, Qt::Key_Space);
        for (QLineEdit* e : dialog->findChildren<QLineEdit*>())
          if (e->accessibleName() == QStringLiteral("入力項番")) {
            e->clear();
            QTest::keyClicks(e, typed);
          }
      } else if (dialog->windowTitle() == QStringLiteral("ﾃﾞｰﾀ形式等の入力")) {
        // ｿﾞｰﾝ crossed with 表示, the input picture from its digits.
        for (QRadioButton* b : dialog->findChildren<QRadioButton*>())
          if (b->text() == QStringLiteral("ｿﾞｰﾝ (&5)") || b->text() == QStringLiteral("表示 (&G)"))
            QTest::keyClick(b, Qt::Key_Space);
        for (QGroupBox* box : dialog->findChildren<QGroupBox*>()) {
          if (box->title() != QStringLiteral("入力桁数")) continue;
          for (QLineEdit* e : box->findChildren<QLineEdit*>())
            QTest::keyClicks(e, e->accessibleName() == QStringLiteral("整数部") ? QStringLiteral("4") : QStringLiteral("1"));
          for (QCheckBox* c : box->findChildren<QCheckBox*>())
            if (c->text() == QStringLiteral("入力符号あり (&S)")) QTest::keyClick(c, Qt::Key_Space);
        }
      }
    });
    // A position the dialog cannot compose: its box, and the dialog again.
    testhook::PushAnswer(kIdOk);   // the dialog
    testhook::PushAnswer(kIdOk);   // 数値指定に誤りがあります．
    testhook::PushAnswer(kIdCancel);  // the dialog again
    Select(&d, 0, C::Position);
    Key(&d, Qt::Key_F4);
    QVERIFY(WasShown(QStringLiteral("数値指定に誤りがあります．"), QStringLiteral("ﾎﾟｼﾞｼｮﾝ 入力 ｴﾗｰ")));
    QCOMPARE(Cell(&d, 0, C::Position), QString());
    typed = QStringLiteral("3");
    testhook::PushAnswer(kIdOk);
    Key(&d, Qt::Key_F4);
    QCOMPARE(Cell(&d, 0, C::Position), QStringLiteral("@@3"));
    Select(&d, 0, C::Input);
    testhook::PushAnswer(kIdOk);
    Key(&d, Qt::Key_F4);
    QCOMPARE(Cell(&d, 0, C::Format), QStringLiteral("ｿﾞｰﾝ･表示"));
    QCOMPARE(Cell(&d, 0, C::Input), QStringLiteral("s4.1"));
    testhook::PrepareDialogs(nullptr);
  }

  void TwentyUndosGiveTheStateAfterTheFirstEdit() {
    SimpleMapEditorDialog d(Subject(Direction::HostToWin, true), "");
    for (int row = 0; row < 21; ++row) {
      Select(&d, row, C::Format);
      Key(&d, Qt::Key_1);
    }
    for (int i = 0; i < 20; ++i) Key(&d, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Cell(&d, 0, C::Format), QStringLiteral("Ank"));
    QCOMPARE(Cell(&d, 1, C::Format), QString());
    const int beeps = BeepCount();
    Key(&d, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(BeepCount(), beeps + 1);
    QCOMPARE(Cell(&d, 0, C::Format), QStringLiteral("Ank"));
  }

  void OkAsksForAChangedRandomLengthAndCancelForEdits() {
    MapEditorSubject s = Subject(Direction::WinToHost, true);
    s.page.winSize = "20";
    SimpleMapEditorDialog d(s, "");
    QVERIFY(d.RecordLength() != nullptr);
    QCOMPARE(d.RecordLength()->value(), 20);
    Select(&d, 0, C::Format);
    Key(&d, Qt::Key_1);
    Key(&d, Qt::Key_Return);
    Type(&d, QStringLiteral("10"));
    Key(&d, Qt::Key_Return);
    QTest::keyClick(d.RecordLength(), Qt::Key_Up);
    QCOMPARE(d.RecordLength()->value(), 21);
    testhook::PushAnswer(kIdYes);
    QTest::keyClick(d.OkButton(), Qt::Key_Space);
    QCOMPARE(testhook::Shown().back().text, QStringLiteral("入力レコード長が変更されました．この値を反映しますか？"));
    QCOMPARE(testhook::Shown().back().caption, QStringLiteral("OK"));
    QVERIFY(d.Done());
    QCOMPARE(d.ResultPage().winSize, std::string("21"));
    QCOMPARE(CheckMapSource(d.Result(), Direction::WinToHost).error, 0);
    std::string line;
    PageFault fault;
    ConversionPage page = d.ResultPage();
    page.hostFile = "out.dat";
    page.winFile = "in.dat";
    QVERIFY(BuildRunLine(page, &line, &fault));
    QVERIFY(line.find("/Map") != std::string::npos);
    // Cancel after an edit asks; No keeps the editor.
    SimpleMapEditorDialog e(s, "");
    Select(&e, 0, C::Format);
    Key(&e, Qt::Key_1);
    e.show();
    testhook::PushAnswer(kIdNo);
    QTest::keyClick(e.Grid(), Qt::Key_Escape);
    QCOMPARE(testhook::Shown().back().text, UiText(Msg::MapEditDiscardQuestion));
    QVERIFY(e.isVisible());
    testhook::PushAnswer(kIdYes);
    QTest::keyClick(e.Grid(), Qt::Key_Escape);
    QVERIFY(!e.isVisible());
  }

  void APartialMapIsKeptByAnOkWithoutEdits() {
    const std::string partial = "Ank\t5\t,\tAnk\t1234567890123";
    MapEditorSubject s = Subject(Direction::HostToWin, false);
    s.page.mapText = partial;
    ConversionPage page = s.page;
    testhook::PushAnswer(kIdOk);  // the information box
    testhook::PushAnswer(kIdOk);  // the editor, accepted as it stands
    QVERIFY(RunSimpleMapEditorOnPage(nullptr, s, &page));
    QCOMPARE(testhook::Shown().front().text, UiText(Msg::MapExpandIncomplete));
    QCOMPARE(page.mapText, partial);
  }

  // A 30-field map typed into an empty grid, from the page's map button,
  // then the page run over a real host file.
  void ThirtyFieldsByKeyboardRunOnTheirPage() {
    // 30 fields per 80-byte EBCDIC record: 20 Ank of 2 bytes, 10 zoned of 3 digits, 10 blanks.
    std::string record;
    const char letters[] = "\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9\xD1";  // A-J
    for (int i = 0; i < 20; ++i) record += std::string{letters[i % 10], letters[(i + 1) % 10]};
    for (int i = 0; i < 10; ++i) record += std::string{'\xF1', static_cast<char>('\xF0' + i), '\xF5'};
    record += std::string(10, '\x40');
    WriteFile(Work(QStringLiteral("t30.dat")), record + record);

    RunThread thread;
    MainWindow window(&thread);
    window.show();
    window.QueryBox()->setChecked(false);
    ConversionPageWidget* page = window.Page(0);
    QTest::keyClicks(page->HostFileEdit(), QStringLiteral("t30.dat"));
    QTest::keyClicks(page->WinFileEdit(), QStringLiteral("t30.txt"));
    QTest::keyClick(page->WinTypeButton(kPageData), Qt::Key_Space);
    QCOMPARE(page->Values().winType, int{kPageData});
    QVERIFY(page->MapButton()->isEnabled());

    bool typed = false, detailedFirst = false;
    testhook::PrepareDialogs([&](QDialog* dialog) {
      if (dialog->windowTitle() == QStringLiteral("マップ設定")) {
        // The detailed editor comes first; the user picks the simple one.
        const QList<QRadioButton*> buttons = dialog->findChildren<QRadioButton*>();
        for (QRadioButton* b : buttons)
          if (b->text() == QStringLiteral("詳細設定(&D)")) detailedFirst = b->isChecked();
        for (QRadioButton* b : buttons)
          if (b->text() == QStringLiteral("簡易設定(&S)")) QTest::keyClick(b, Qt::Key_Space);
        return;
      }
      auto* d = qobject_cast<SimpleMapEditorDialog*>(dialog);
      if (d == nullptr) return;
      QCOMPARE(d->Grid()->currentRow(), 0);
      QCOMPARE(d->Grid()->currentColumn(), 0);
      for (int field = 0; field < 30; ++field) {
        Key(d, Qt::Key_Return);                   // ﾎﾟｼﾞｼｮﾝ
        const bool zone = field >= 20;
        Key(d, zone ? Qt::Key_5 : Qt::Key_1);     // ﾃﾞｰﾀ形式: Ank or ｿﾞｰﾝ･表示
        Key(d, Qt::Key_Return);
        Type(d, zone ? QStringLiteral("3") : QStringLiteral("2"));  // 入力幅
        Key(d, Qt::Key_Return);
        Key(d, Qt::Key_Return);                   // 出力幅
        Key(d, Qt::Key_Return);                   // "～"
        if (field == 29) Key(d, Qt::Key_Space);   // 改行: "!R" on the last field
        Key(d, Qt::Key_Return);
        Key(d, Qt::Key_Return);                   // ｺﾒﾝﾄ
      }
      QTest::keyClick(d->OkButton(), Qt::Key_Space);
      typed = d->Done();
    });
    testhook::PushAnswer(kIdOk);  // the chooser
    testhook::PushAnswer(kIdOk);  // the editor
    QTest::keyClick(page->MapButton(), Qt::Key_Space);
    testhook::PrepareDialogs(nullptr);
    QVERIFY(typed);
    QVERIFY(detailedFirst);
    QVERIFY(page->SimpleMapEditorChosen());
    // The chooser now starts on the simple editor; Cancel keeps the map.
    bool simpleFirst = false;
    testhook::PrepareDialogs([&](QDialog* dialog) {
      for (QRadioButton* b : dialog->findChildren<QRadioButton*>())
        if (b->text() == QStringLiteral("簡易設定(&S)")) simpleFirst = b->isChecked();
    });
    testhook::PushAnswer(kIdCancel);
    QTest::keyClick(page->MapButton(), Qt::Key_Space);
    testhook::PrepareDialogs(nullptr);
    QVERIFY(simpleFirst);
    const std::string map = page->Values().mapText;
    QCOMPARE(CheckMapSource(map, Direction::HostToWin).error, 0);

    QSignalSpy ended(&window, &MainWindow::runEnded);
    QVERIFY(window.RunPage());
    QVERIFY(zqtest::WaitFor([] {
      ProgressWindow* p = TheQtFrontend().Window();
      return p != nullptr && p->Done();
    }));
    QTest::keyClick(TheQtFrontend().Window()->Button(), Qt::Key_Space);
    QVERIFY(zqtest::WaitFor([&] { return ended.count() == 1; }));
    QCOMPARE(CurrentRun.runResult, 0);
    // The same map written by hand gives the same file.
    std::string hand;
    for (int i = 0; i < 30; ++i) hand += (i ? "\t,\t" : "") + std::string(i < 20 ? "Ank\t2" : "ZoneDisp\t3");
    hand += "\t!R";
    ConversionPage byHand = page->Values();
    byHand.mapText = hand;
    byHand.winFile = "hand.txt";
    std::string line;
    PageFault fault;
    QVERIFY(BuildRunLine(byHand, &line, &fault));
    QCOMPARE(ExecuteCommands(kRunStringMode | kRunQuiet, line.c_str(), 0, nullptr), 0);
    const QByteArray out = zqtest::ReadAll(Work(QStringLiteral("t30.txt")));
    QCOMPARE(out, zqtest::ReadAll(Work(QStringLiteral("hand.txt"))));
    QVERIFY2(out.startsWith("ABBCCDDEEFFGGHHIIJJA"), out.constData());
    QVERIFY2(out.contains("105"), out.constData());
  }
};

QTEST_MAIN(TestSimpleMapEditor)
#include "test_simple_map_editor.moc"
