// The simple map editor's data format and statement dialogs driven by their
// mnemonics and typed keys (offscreen): a format crossed from its input and
// output forms with pictures built from the digits panels, the panels of a
// row shown again, a missing integer part, and Case's FROM/TO table with
// 行挿入 and 行削除.
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTableWidget>

#include <functional>

#include "app/conversion_page.h"
#include "app/system_file.h"
#include "command/frontend.h"
#include "command/messages.h"
#include "gui/common/boxes.h"
#include "gui/common/qt_text.h"
#include "gui/common/test_hook.h"
#include "gui/simple_map_editor.h"
#include "tests/gui/gui_test_support.h"

using namespace zq;

namespace {

using zqtest::WasShown;

using C = MapGridColumn;

MapEditorSubject Subject(Direction direction, bool random) {
  MapEditorSubject s;
  s.direction = direction;
  s.random = random;
  s.pcStyleHost = false;
  s.page = DefaultConversionPage(direction == Direction::HostToWin ? kPageHostToWin : kPageWinToHost, '1');
  s.page.winType = random ? kPageRand : kPageData;
  return s;
}

QString Cell(SimpleMapEditorDialog* d, int row, C column) {
  QTableWidgetItem* item = d->Grid()->item(row, d->GridColumn(column));
  return item != nullptr ? item->text() : QString();
}

// Opens the dialog of a cell by `key` with `drive` run on the shown dialog
// each time it runs; `answers`: the dialog's, then any boxes' and reruns'.
void OpenBy(SimpleMapEditorDialog* d, int row, C column, Qt::Key key, std::initializer_list<int> answers,
            const std::function<void(QDialog*)>& drive) {
  testhook::PrepareDialogs([drive](QDialog* dialog) {
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    drive(dialog);
    dialog->hide();
  });
  for (int a : answers) testhook::PushAnswer(a);
  d->Grid()->setCurrentCell(row, d->GridColumn(column));
  QTest::keyClick(d->Grid(), key);
  testhook::PrepareDialogs(nullptr);
}

// Enter in the range table: the cell editor's text goes in (queued).
void Enter(QDialog* dialog) {
  QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
  QCoreApplication::processEvents();
}
// A mnemonic; a button's click lands when its animated press ends.
void Alt(QDialog* dialog, Qt::Key key) {
  QTest::keyClick(dialog->windowHandle(), key, Qt::AltModifier);
  QTest::qWait(150);
}
void Type(QDialog* dialog, const QString& text) {
  for (QChar c : text) QTest::keyClick(dialog->windowHandle(), c.toLatin1());
}
QLineEdit* Field(QDialog* dialog, const QString& group, const QString& name) {
  for (QGroupBox* box : dialog->findChildren<QGroupBox*>())
    if (box->title() == group)
      for (QLineEdit* e : box->findChildren<QLineEdit*>())
        if (e->accessibleName() == name) return e;
  return nullptr;
}

}  // namespace

class TestMapInputDialogs : public QObject {
  Q_OBJECT

 private:
  zqtest::GuiTestHome* home_ = nullptr;

 private slots:
  void initTestCase() {
    home_ = new zqtest::GuiTestHome;
    QVERIFY(home_->Ok());
  }
  void cleanupTestCase() { delete home_; }
  void init() {
    testhook::ClearShown();
    testhook::PrepareDialogs(nullptr);
  }
  void cleanup() { QCOMPARE(testhook::Unanswered(), 0); }

  void FormatsCrossedAndPicturesFromDigits() {
    SimpleMapEditorDialog d(Subject(Direction::HostToWin, true), "");
    // ﾊﾟｯｸ (&6) crossed with ｿﾞｰﾝ (&H): the input picture s5.2 and the output 7 from the digits.
    OpenBy(&d, 0, C::Format, Qt::Key_F4, {kIdOk}, [](QDialog* w) {
      Alt(w, Qt::Key_6);
      Alt(w, Qt::Key_H);
      Alt(w, Qt::Key_N);  // 整数部 of 入力桁数
      Type(w, QStringLiteral("5"));
      Alt(w, Qt::Key_P);  // 小数部
      Type(w, QStringLiteral("2"));
      Alt(w, Qt::Key_S);  // 入力符号あり
      Alt(w, Qt::Key_O);  // 整数部 of 出力桁数
      Type(w, QStringLiteral("7"));
      Alt(w, Qt::Key_W);  // 前ｾﾞﾛあり of the output
    });
    QCOMPARE(Cell(&d, 0, C::Format), QStringLiteral("ﾊﾟｯｸ･ｿﾞｰﾝ"));
    QCOMPARE(Cell(&d, 0, C::Input), QStringLiteral("s5.2"));
    QCOMPARE(Cell(&d, 0, C::Output), QStringLiteral("07"));
    // Opened again on the row: its pictures in the panels; BCD is offered for ﾊﾟｯｸ.
    OpenBy(&d, 0, C::Input, Qt::Key_F4, {kIdOk}, [](QDialog* w) {
      QCOMPARE(Field(w, QStringLiteral("入力桁数"), QStringLiteral("整数部"))->text(), QStringLiteral("5"));
      QCOMPARE(Field(w, QStringLiteral("入力桁数"), QStringLiteral("小数部"))->text(), QStringLiteral("2"));
      QCOMPARE(Field(w, QStringLiteral("出力桁数"), QStringLiteral("整数部"))->text(), QStringLiteral("7"));
      Alt(w, Qt::Key_X);  // BCD 形式 of the input: the sign mode becomes "b"
    });
    QCOMPARE(Cell(&d, 0, C::Input), QStringLiteral("b5.2"));
    // 2進 (&7) crossed with 表示 (&G): a binary picture with its size and byte order.
    OpenBy(&d, 1, C::Format, Qt::Key_F4, {kIdOk}, [](QDialog* w) {
      Alt(w, Qt::Key_7);
      Alt(w, Qt::Key_G);
      Alt(w, Qt::Key_N);
      Type(w, QStringLiteral("4"));
      Alt(w, Qt::Key_S);
      QTest::keyClick(w->windowHandle(), Qt::Key_Tab);  // on to 前ｾﾞﾛあり, then the size
      QTest::keyClick(w->windowHandle(), Qt::Key_Tab);
      QTest::keyClick(w->windowHandle(), Qt::Key_Down);  // 3 ﾊﾞｲﾄ
      QTest::keyClick(w->windowHandle(), Qt::Key_Tab);
      QTest::keyClick(w->windowHandle(), Qt::Key_Down);  // ﾋﾞｯｸﾞ (N)
    });
    QCOMPARE(Cell(&d, 1, C::Format), QStringLiteral("2進･表示"));
    QCOMPARE(Cell(&d, 1, C::Input), QStringLiteral("i3ns4"));
  }

  void MissingIntegerPartIsRefused() {
    SimpleMapEditorDialog d(Subject(Direction::HostToWin, true), "");
    // The dialog, 整数部は省略できません．, the dialog again.
    OpenBy(&d, 0, C::Format, Qt::Key_F4, {kIdOk, kIdOk, kIdCancel}, [](QDialog* w) {
      Alt(w, Qt::Key_5);  // ｿﾞｰﾝ
      Alt(w, Qt::Key_G);  // × 表示
      Alt(w, Qt::Key_P);
      Type(w, QStringLiteral("2"));  // decimals without an integer part
    });
    QVERIFY(WasShown(UiText(Msg::MapIntegerDigitsRequired), QStringLiteral("入力桁数 ｴﾗｰ")));
    QCOMPARE(Cell(&d, 0, C::Format), QString());
    // Both pictures of ｿﾞｰﾝ･ｿﾞｰﾝ left out.
    testhook::ClearShown();
    OpenBy(&d, 0, C::Format, Qt::Key_F4, {kIdOk, kIdOk, kIdCancel}, [](QDialog* w) {
      Alt(w, Qt::Key_5);
      Alt(w, Qt::Key_H);
    });
    QVERIFY(WasShown(QStringLiteral("両方の整数部を同時に省略できません．"), QStringLiteral("入出力桁数 ｴﾗｰ")));
  }

  void CaseRangesByInsertAndDelete() {
    SimpleMapEditorDialog d(Subject(Direction::HostToWin, false), "");
    QTest::keyClick(d.Grid(), Qt::Key_A, Qt::AltModifier);  // Didoz(&A)
    if (!d.DidozBox()->isChecked()) QTest::keyClick(d.DidozBox(), Qt::Key_Space);
    // "8" in the flow column opens Case with the range table focused.
    OpenBy(&d, 0, C::Flow, Qt::Key_8, {kIdOk}, [](QDialog* w) {
      auto* table = w->findChild<QTableWidget*>();
      QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(table));
      Type(w, QStringLiteral("1"));
      Enter(w);
      QTest::keyClick(w->windowHandle(), Qt::Key_Right);
      Type(w, QStringLiteral("5"));
      Enter(w);
      Alt(w, Qt::Key_O);  // 行挿入: an empty row before the current one
      QCOMPARE(table->currentRow(), 0);
      Type(w, QStringLiteral("7"));
      Enter(w);
      QCOMPARE(table->rowCount(), 3);  // the two ranges and the empty end
    });
    QCOMPARE(d.Editor().Rows()[0].kind, int(kRowCase));
    QCOMPARE(QString::fromStdString(d.Editor().Rows()[0].argument), QStringLiteral("7,1..5"));
    // 行削除 on the first range.
    OpenBy(&d, 0, C::Flow, Qt::Key_8, {kIdOk}, [](QDialog* w) {
      auto* table = w->findChild<QTableWidget*>();
      QCOMPARE(table->item(1, 1)->text(), QStringLiteral("5"));
      Alt(w, Qt::Key_P);
    });
    QCOMPARE(QString::fromStdString(d.Editor().Rows()[0].argument), QStringLiteral("1..5"));
    // No range at all.
    OpenBy(&d, 1, C::Flow, Qt::Key_8, {kIdOk, kIdOk, kIdCancel}, [](QDialog*) {});
    QVERIFY(WasShown(QStringLiteral("範囲は省略できません．"), QStringLiteral("Case ｴﾗｰ")));
    // Quit's two choices and Return's system variable.
    OpenBy(&d, 1, C::Flow, Qt::Key_E, {kIdOk}, [](QDialog* w) {
      Alt(w, Qt::Key_S);  // RecDone
      Alt(w, Qt::Key_U);  // EOF
    });
    QCOMPARE(QString::fromStdString(d.Editor().Rows()[1].argument), QStringLiteral("RecDone,EOF"));
    OpenBy(&d, 2, C::Flow, Qt::Key_C, {kIdOk}, [](QDialog* w) { Alt(w, Qt::Key_T); });  // SysReturn
    QCOMPARE(QString::fromStdString(d.Editor().Rows()[2].argument), QStringLiteral("SysReturn"));
  }
};

QTEST_MAIN(TestMapInputDialogs)
#include "test_map_input_dialogs.moc"
