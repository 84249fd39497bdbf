// Message boxes and the query dialog as shown (offscreen), the test hook
// that answers them in the other tests, and the progress window's button.
#include <QtTest/QtTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <functional>

#include "command/frontend.h"
#include "command/messages.h"
#include "command/run_state.h"
#include "convert/driver.h"
#include "gui/common/boxes.h"
#include "gui/common/progress_window.h"
#include "gui/common/qt_text.h"
#include "gui/common/test_hook.h"

using namespace zq;

namespace {

// Acts on the box once it is up: `act` gets the modal box.
void WhenBoxShown(std::function<void(QMessageBox*)> act) {
  // A zero-delay timer fires only once an event loop runs, here the modal loop of the box about to
  // open; QTRY_VERIFY waits until that box is the active modal widget before `act` gets it.
  QTimer::singleShot(0, [act] {
    QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr);
    act(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
  });
}

// Looks a button up by its visible text; null when none carries it.
QAbstractButton* ButtonTexted(QMessageBox* box, const QString& text) {
  for (QAbstractButton* b : box->buttons())
    if (b->text() == text) return b;
  return nullptr;
}

}  // namespace

class TestBoxes : public QObject {
  Q_OBJECT

 private slots:
  void StylesGiveTheirButtonsAndResults() {
    // Each row is a style, the buttons and icon it must give, the key to press and the result
    // expected; for example, OK/Cancel answered with Escape gives kIdCancel.
    struct Case { unsigned style; int buttons; QMessageBox::Icon icon; const char* key; int result; };
    const Case cases[] = {
        {kMbOk | kMbIconWarning, 1, QMessageBox::Warning, "Return", kIdOk},
        {kMbOkCancel | kMbIconInformation, 2, QMessageBox::Information, "Escape", kIdCancel},
        {kMbYesNoCancel | kMbIconQuestion, 3, QMessageBox::Question, "Escape", kIdCancel},
        {kMbYesNo | kMbIconError, 2, QMessageBox::Critical, "N", kIdNo},
    };
    for (const Case& c : cases) {
      int buttons = 0;
      QMessageBox::Icon icon = QMessageBox::NoIcon;
      // `c` is copied because the lambda runs later, inside ShowMessageBox; `buttons` and `icon`
      // are taken by reference and are still alive, since ShowMessageBox returns only after the
      // lambda closed the box.
      WhenBoxShown([&, c](QMessageBox* box) {
        buttons = static_cast<int>(box->buttons().size());
        icon = box->icon();
        // 'N' clicks the No button itself rather than sending a key.
        if (QByteArray(c.key) == "N")
          box->button(QMessageBox::No)->click();
        else
          QTest::keyClick(box, QByteArray(c.key) == "Escape" ? Qt::Key_Escape : Qt::Key_Return);
      });
      QCOMPARE(ShowMessageBox(nullptr, QStringLiteral("text"), QStringLiteral("caption"), c.style),
               c.result);
      QCOMPARE(buttons, c.buttons);
      QCOMPARE(icon, c.icon);
    }
  }

  void QueryDialogHasFourButtonsAndEscCancels() {
    QStringList texts;
    WhenBoxShown([&](QMessageBox* box) {
      for (QAbstractButton* b : box->buttons()) texts << b->text();
      QTest::keyClick(box, Qt::Key_Escape);
    });
    QCOMPARE(ShowQueryDialog(nullptr, QStringLiteral("q"), QStringLiteral("c")),
             static_cast<int>(kQueryCancel));
    for (Msg m : {Msg::QueryButtonYes, Msg::QueryButtonAll, Msg::QueryButtonNo,
                  Msg::QueryButtonCancel})
      QVERIFY2(texts.contains(UiText(m)), qPrintable(UiText(m)));
    QCOMPARE(texts.size(), 4);

    // A second showing: clicking All ends the dialog with kQueryAll.
    WhenBoxShown([](QMessageBox* box) { ButtonTexted(box, UiText(Msg::QueryButtonAll))->click(); });
    QCOMPARE(ShowQueryDialog(nullptr, QStringLiteral("q"), QStringLiteral("c")),
             static_cast<int>(kQueryAll));
  }

  void NameFiltersFromTheSystemsForm() {
    // The system form lists label and pattern pairs split by '|' and ended by '||'. Each pattern's
    // ';' list becomes a space-separated list in parentheses after its label, even when the label
    // already shows it, so the first label gets "(*.zq5)" twice.
    QCOMPARE(NameFiltersOf(QStringLiteral("ﾄﾞｷｭﾒﾝﾄ (*.zq5)|*.zq5|すべて|*.a;*.b||")),
             QStringList({QStringLiteral("ﾄﾞｷｭﾒﾝﾄ (*.zq5) (*.zq5)"),
                          QStringLiteral("すべて (*.a *.b)")}));
  }

  void HookAnswersFromItsQueueAndCountsTheRest() {
    testhook::Enable();
    // One answer and one file are queued: the message box takes kIdNo and the file dialog the
    // path. The query dialog then finds the queue empty, returns kQueryCancel and counts as
    // unanswered.
    testhook::PushAnswer(kIdNo);
    testhook::PushFile(QStringLiteral("/tmp/x"));
    QCOMPARE(ShowMessageBox(nullptr, QStringLiteral("t"), QStringLiteral("c"),
                            kMbYesNo | kMbIconWarning),
             static_cast<int>(kIdNo));
    QCOMPARE(ShowOpenFileDialog(nullptr, QStringLiteral("参照"), QString(), QString()),
             QStringLiteral("/tmp/x"));
    QCOMPARE(testhook::Unanswered(), 0);
    QCOMPARE(ShowQueryDialog(nullptr, QStringLiteral("q"), QStringLiteral("c")),
             static_cast<int>(kQueryCancel));
    QCOMPARE(testhook::Unanswered(), 1);
    // Only the message box and the query are recorded; the file dialog adds no entry.
    QCOMPARE(testhook::Shown().size(), size_t{2});
    QCOMPARE(testhook::Shown()[0].style, kMbYesNo | kMbIconWarning);
    QVERIFY(testhook::Shown()[1].query);
  }

  void ProgressWindowEndsWithCloseAndIgnoresItsCloseButtonBefore() {
    ProgressWindow window;
    window.show();
    window.Show(kPmLogLine, QStringLiteral("変換開始．"), QString());
    window.Show(kPmStatus, QStringLiteral("50%"), QString());
    QCOMPARE(window.StatusText(), QStringLiteral("50%"));
    window.Show(kPmStepBusy, QStringLiteral("busy"), QString());
    // While a step is busy the button cannot be pressed.
    QVERIFY(!window.Button()->isEnabled());
    window.Show(kPmLogLines, QStringLiteral("a\nb\n"), QString());
    // Each line of a kPmLogLines text follows the log indented by one space; the final newline
    // adds no empty line.
    QVERIFY(window.LogText().endsWith(QStringLiteral("busy\n a\n b")));
    // No run is active: X asks for a cancel, which is refused; the window stays.
    window.Show(kPmStepDone, QStringLiteral("done"), QString());
    window.close();
    QVERIFY(window.isVisible());
    QVERIFY(!window.LogText().contains(UiText(Msg::Cancelling)));
    // Only after kPmRunEnd does the button read 閉じる and a close really hide the window, emitting
    // userClosed once.
    window.Show(kPmRunEnd, QString(), QString());
    QCOMPARE(window.Button()->text(), QStringLiteral("閉じる"));
    QSignalSpy closed(&window, &ProgressWindow::userClosed);
    window.close();
    QCOMPARE(closed.count(), 1);
    QVERIFY(!window.isVisible());
  }
};

// QTEST_MAIN creates the application object and runs every private slot.
QTEST_MAIN(TestBoxes)
#include "test_boxes.moc"
