// The conversion preview controller on a grid laid out as the simple map
// editor's: the borrowed columns and their restoring, the keys, the boxes.
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTableWidget>

#include "command/frontend.h"
#include "gui/common/boxes.h"
#include "gui/common/qt_text.h"
#include "gui/common/test_hook.h"
#include "gui/map_preview_controller.h"
#include "platform/drive_names.h"
#include "tests/gui/gui_test_support.h"

using namespace zq;

class TestMapPreview : public QObject {
  Q_OBJECT

 private:
  // Created in initTestCase and deleted in cleanupTestCase. Its Work() folder is where drive A: is
  // mapped, so the "A:IN.DAT" of Subject() names Work()/IN.DAT.
  zqtest::GuiTestHome* home_ = nullptr;

  // Yields an empty QString when the column has no header item, so a missing heading compares
  // equal to QString() instead of dereferencing null.
  static QString Heading(const QTableWidget& grid, int column) {
    return grid.horizontalHeaderItem(column) != nullptr ? grid.horizontalHeaderItem(column)->text() : QString();
  }
  // Likewise an empty QString for a cell without an item, which is how the slots check that cells
  // the preview filled are gone again after Stop.
  static QString Cell(const QTableWidget& grid, int row, int column) {
    return grid.item(row, column) != nullptr ? grid.item(row, column)->text() : QString();
  }
  // A grid as the simple editor lays it out outside Didoz mode, with a
  // quote, a line end and a comment already in it.
  static void Prepare(QTableWidget* grid) {
    // Columns 5 to 7 are the ones the preview borrows; rows beyond the two mapped ones stay in the
    // grid so cleared and restored cells can be checked there too.
    grid->setRowCount(10);
    grid->setColumnCount(8);
    grid->setHorizontalHeaderLabels({QStringLiteral("No."), QStringLiteral("ﾎﾟｼﾞｼｮﾝ"), QStringLiteral("ﾃﾞｰﾀ形式"),
                                     QStringLiteral("入力幅"), QStringLiteral("出力幅"), QStringLiteral("\"～\""),
                                     QStringLiteral("改行"), QStringLiteral("ｺﾒﾝﾄ")});
    // One item in each borrowed column, each on a different row, so restoring is checked per
    // column and per row; (4,7) also lies below the two mapped rows.
    grid->setItem(0, 5, new QTableWidgetItem(QStringLiteral("あり")));
    grid->setItem(1, 6, new QTableWidgetItem(QStringLiteral("!R")));
    grid->setItem(4, 7, new QTableWidgetItem(QStringLiteral("顧客番号")));
    // Widths differ from the preview's 45 and from each other, so their return after Stop is
    // visible per column.
    grid->setColumnWidth(5, 60);
    grid->setColumnWidth(6, 70);
    grid->setColumnWidth(7, 300);
  }
  // A host-to-Windows data page reading A:IN.DAT, which the drive mapping of initTestCase turns
  // into the file WriteHostFile writes.
  MapPreviewSubject Subject() const {
    MapPreviewSubject s;
    s.direction = Direction::HostToWin;
    s.page = DefaultConversionPage(kPageHostToWin, '1');
    s.page.winType = kPageData;
    s.page.hostFile = "A:IN.DAT";
    return s;
  }
  // Two ANK rows of widths 3 and 2 in an otherwise default table of kMapGridRows, so a record
  // length of 5 splits each record at positions 0 and 3.
  static MapGridRows Rows() {
    MapGridRows rows(kMapGridRows);
    rows[0].kind = kRowAnk;
    rows[0].input = "3";
    rows[1].kind = kRowAnk;
    rows[1].input = "2";
    return rows;
  }
  // QFile's WriteOnly truncates, so each slot sees only its own bytes; a failing QVERIFY here
  // returns from this helper only, not from the calling slot.
  void WriteHostFile(const QByteArray& bytes) {
    QFile file(home_->Work() + QStringLiteral("/IN.DAT"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

 private slots:
  void initTestCase() {
    home_ = new zqtest::GuiTestHome;
    QVERIFY(home_->Ok());
    // The drive table holds CP932 paths ending in a backslash; mapping A: here lets host names
    // like "A:IN.DAT" resolve into the test folder.
    VirtualDriveTable[DriveIndex('A')] = ToCp932(home_->Work()) + "\\";
  }
  void cleanupTestCase() { delete home_; }
  // Forgets the boxes of earlier slots, so Shown() counts only the current slot's boxes.
  void init() { testhook::ClearShown(); }

  void ColumnsAreBorrowedAndGivenBack() {
    // Ten bytes at record length 5 make two records, hence "1/2" in the heading.
    WriteHostFile(QByteArray("\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9\xD1", 10));
    QTableWidget grid;
    Prepare(&grid);
    QLabel guide(QStringLiteral("コメントをキーボードより入力"));
    // Kept to prove that Stop gives the editor back its own edit triggers, not a default.
    const auto triggers = grid.editTriggers();
    MapPreviewController preview(&grid, &guide);
    // The record length 5 equals the row widths 3 + 2; the call returns true and the preview is
    // on.
    QVERIFY(preview.Start(Subject(), Rows(), 5));
    QVERIFY(preview.On());
    QCOMPARE(Heading(grid, 5), QStringLiteral("入力桁"));
    QCOMPARE(Heading(grid, 6), QStringLiteral("出力桁"));
    QCOMPARE(Heading(grid, 7), QStringLiteral("変換前ﾃﾞｰﾀ  ( 1/2 ﾚｺｰﾄﾞ )"));
    QCOMPARE(grid.columnWidth(5), 45);
    QCOMPARE(grid.columnWidth(6), 45);
    QCOMPARE(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
    // Column 5 shows each row's start within the record: row 0 at 0, row 1 at 0 + 3 = 3.
    QCOMPARE(Cell(grid, 0, 5), QStringLiteral("0"));
    // Column 7 shows the source bytes in hex, three for row 0 and two for row 1, matching the
    // input widths.
    QCOMPARE(Cell(grid, 0, 7), QStringLiteral("C1 C2 C3"));
    QCOMPARE(Cell(grid, 1, 5), QStringLiteral("3"));
    QCOMPARE(Cell(grid, 1, 7), QStringLiteral("C4 C5"));
    QCOMPARE(Cell(grid, 4, 7), QString());  // the comments are cleared
    QVERIFY(guide.text().contains(QStringLiteral("変換プレビュー")));
    QVERIFY(guide.text().contains(QStringLiteral("変換元データ ： ")));

    // "0" flips the view, "2" moves on, "2" at the end beeps.
    QTest::keyClick(&grid, Qt::Key_0);
    // The same record, shown as converted data; the record counter stays at 1/2.
    QCOMPARE(Heading(grid, 7), QStringLiteral("変換後ﾃﾞｰﾀ  ( 1/2 ﾚｺｰﾄﾞ )"));
    QCOMPARE(Cell(grid, 0, 7), QStringLiteral("ABC"));
    // "2" moves to the next record: the second five bytes fill rows 0 and 1.
    QTest::keyClick(&grid, Qt::Key_2);
    QCOMPARE(Heading(grid, 7), QStringLiteral("変換後ﾃﾞｰﾀ  ( 2/2 ﾚｺｰﾄﾞ )"));
    QCOMPARE(Cell(grid, 0, 7), QStringLiteral("FGH"));
    QCOMPARE(Cell(grid, 1, 7), QStringLiteral("IJ"));
    // Beeps are counted from here because earlier code in the process may already have beeped.
    int beeps = BeepCount();
    QTest::keyClick(&grid, Qt::Key_2);
    QCOMPARE(BeepCount(), beeps + 1);
    QVERIFY(guide.text().contains(QStringLiteral("※ データの終わりです")));
    // From record 2, the first "1" goes back to record 1; the second has nowhere to go, so it
    // beeps and the guide says so.
    QTest::keyClick(&grid, Qt::Key_1);
    QTest::keyClick(&grid, Qt::Key_1);
    QCOMPARE(BeepCount(), beeps + 2);
    QVERIFY(guide.text().contains(QStringLiteral("※ データの先頭です")));
    // Editing keys are refused; moving keys are the grid's.
    QTest::keyClick(&grid, Qt::Key_A);
    QTest::keyClick(&grid, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(&grid, Qt::Key_Delete);
    // Three refused keys (a letter, Ctrl+V and Delete) beep once each: 2 + 3 = 5.
    QCOMPARE(BeepCount(), beeps + 5);
    QVERIFY(guide.text().contains(QStringLiteral("※ 変換データのプレビュー中は編集できません")));
    // Arrow keys pass through to the grid: no beep, and the current row moves from 0 to 1.
    grid.setCurrentCell(0, 1);
    QTest::keyClick(&grid, Qt::Key_Down);
    QCOMPARE(BeepCount(), beeps + 5);
    QCOMPARE(grid.currentRow(), 1);

    // Stop puts back the headings, widths, items, triggers and guide text saved at Start.
    preview.Stop();
    QVERIFY(!preview.On());
    QCOMPARE(Heading(grid, 5), QStringLiteral("\"～\""));
    QCOMPARE(Heading(grid, 6), QStringLiteral("改行"));
    QCOMPARE(Heading(grid, 7), QStringLiteral("ｺﾒﾝﾄ"));
    QCOMPARE(grid.columnWidth(5), 60);
    QCOMPARE(grid.columnWidth(6), 70);
    QCOMPARE(grid.columnWidth(7), 300);
    QCOMPARE(Cell(grid, 0, 5), QStringLiteral("あり"));
    QCOMPARE(Cell(grid, 1, 6), QStringLiteral("!R"));
    QCOMPARE(Cell(grid, 4, 7), QStringLiteral("顧客番号"));
    // Cells that had no item before the preview have none again.
    QCOMPARE(Cell(grid, 0, 7), QString());
    QCOMPARE(Cell(grid, 1, 5), QString());
    QCOMPARE(grid.editTriggers(), triggers);
    QCOMPARE(guide.text(), QStringLiteral("コメントをキーボードより入力"));
    // Keys are the editor's again.
    QTest::keyClick(&grid, Qt::Key_2);
    // No beep: with the preview off the key goes to the editor, not to the preview's key handling.
    QCOMPARE(BeepCount(), beeps + 5);
    // The whole successful run showed no box.
    QCOMPARE(testhook::Shown().size(), size_t{0});
  }

  void AFailedStartShowsItsBoxAndChangesNothing() {
    QTableWidget grid;
    Prepare(&grid);
    // A null guide label is accepted; only the grid is needed.
    MapPreviewController preview(&grid, nullptr);
    MapPreviewSubject subject = Subject();
    subject.page.hostFile = "A:MISSING.DAT";
    // The answer for the box a failed Start shows; cleanup via Unanswered() proves it was used.
    testhook::PushAnswer(kIdOk);
    // An unreadable host file makes Start return false before anything in the grid is borrowed.
    QVERIFY(!preview.Start(subject, Rows(), 5));
    QCOMPARE(testhook::Shown().size(), size_t{1});
    QCOMPARE(testhook::Shown()[0].text, UiText(Msg::PreviewHostUnreadable));
    QCOMPARE(testhook::Shown()[0].caption, QStringLiteral("変換プレビュー"));
    // Heading and item are untouched, so a failed Start leaves nothing to restore.
    QCOMPARE(Heading(grid, 5), QStringLiteral("\"～\""));
    QCOMPARE(Cell(grid, 0, 5), QStringLiteral("あり"));
    // The record length: its box, and the hint to focus the control.
    WriteHostFile("\xC1");
    testhook::PushAnswer(kIdOk);
    // Record length 0 is refused with its own box, and LastBox tells the caller to put the focus
    // on the record length control.
    QVERIFY(!preview.Start(Subject(), Rows(), 0));
    QCOMPARE(testhook::Shown().back().caption, QStringLiteral("入力レコード長"));
    QVERIFY(preview.LastBox().focusRecordControl);
    QCOMPARE(testhook::Unanswered(), 0);
  }

  void ASourceThatGoesAwayEndsThePreview() {
    // Ten bytes at record length 5: two records, so "2" has a record to move to.
    WriteHostFile(QByteArray(10, '\xC1'));
    QTableWidget grid;
    Prepare(&grid);
    MapPreviewController preview(&grid, nullptr);
    // Counts Stopped emissions, to prove the controller announces an end it decides by itself.
    QSignalSpy stopped(&preview, &MapPreviewController::Stopped);
    QVERIFY(preview.Start(Subject(), Rows(), 5));
    // Removed after Start, so the failure comes only when the next record is read.
    QVERIFY(QFile::remove(home_->Work() + QStringLiteral("/IN.DAT")));
    testhook::PushAnswer(kIdOk);
    // Moving on rereads the source; the failure shows its box, ends the preview once, and restores
    // the borrowed columns.
    QTest::keyClick(&grid, Qt::Key_2);
    QCOMPARE(stopped.count(), 1);
    QVERIFY(!preview.On());
    QCOMPARE(testhook::Shown().back().text, QStringLiteral("変換元ファイルをオープンできません．"));
    QCOMPARE(Heading(grid, 5), QStringLiteral("\"～\""));
    QCOMPARE(Cell(grid, 0, 5), QStringLiteral("あり"));
  }
};

QTEST_MAIN(TestMapPreview)
#include "test_map_preview.moc"
