// The main window over the real core (offscreen): page runs with their
// progress window, the file name check, cancel, the query dialog, the close
// prompt for changed code tables and the page pair swap of a Unix table.
#include <QtTest/QtTest>
#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QDropEvent>
#include <QtGui/QInputMethodEvent>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>

#include <cstdio>
#include <fstream>
#include <string>

#include "codes/code_tables.h"
#include "command/errors.h"
#include "app/executor.h"
#include "app/system_file.h"
#include "command/messages.h"
#include "command/run_state.h"
#include "convert/driver.h"
#include "platform/encoding.h"
#include "gui/common/boxes.h"
#include "gui/common/qt_frontend.h"
#include "gui/common/qt_text.h"
#include "gui/common/test_hook.h"
#include "gui/conversion_page_widget.h"
#include "gui/main_window.h"
#include "gui/run_thread.h"
#include "tests/gui/gui_test_support.h"

using namespace zq;

namespace {

// An EBCDIC host file of `records` 80-byte records "ABC" + blanks.
void WriteHostFile(const QString& path, int records) {
  // Every record is the same 80 bytes: three letter bytes followed by 0x40 fill. A text conversion
  // then yields one "ABC\r\n" line per record, with the trailing fill dropped, as the comparisons
  // of the output files show.
  std::string record(80, '\x40');
  record[0] = '\xC1';
  record[1] = '\xC2';
  record[2] = '\xC3';
  std::string all;
  // The whole file is built in memory before it is written. For the cancel test that is 80 ×
  // 400000 = 32,000,000 bytes; zero records gives an empty file.
  all.reserve(record.size() * static_cast<size_t>(records));
  for (int i = 0; i < records; ++i) all += record;
  // Binary mode writes the bytes without newline translation. The temporary stream closes at the
  // end of this statement, so the file is complete before the caller starts a run.
  std::ofstream(path.toStdString(), std::ios::binary) << all;
}

using zqtest::ReadAll;

// Matches the full action text, including its "&" mnemonic, against every action under the menu
// bar and returns the first hit. Callers check for nullptr before triggering.
QAction* MenuAction(QMainWindow& window, const QString& text) {
  for (QAction* action : window.menuBar()->findChildren<QAction*>())
    if (action->text() == text) return action;
  return nullptr;
}

}  // namespace

// Qt Test runs the private slots in declaration order. It calls initTestCase and cleanupTestCase
// once, and init and cleanup around each test, so all tests share one test home.
class TestMainWindow : public QObject {
  Q_OBJECT

 private:
  // Created in initTestCase and deleted in cleanupTestCase. Work() and the table file path of the
  // close test are built on it.
  zqtest::GuiTestHome* home_ = nullptr;

  // Joins the name onto the home's work folder with '/', giving the same path that the core
  // reaches from the bare name typed into a page.
  QString Work(const QString& name) const { return home_->Work() + QLatin1Char('/') + name; }

  // Types into the page's host and Windows name fields as a user does.
  static void TypeNames(ConversionPageWidget* page, const QString& host, const QString& win) {
    // Clearing first makes keyClicks replace what the page held rather than append to it. An empty
    // name leaves the field empty.
    page->HostFileEdit()->clear();
    page->WinFileEdit()->clear();
    QTest::keyClicks(page->HostFileEdit(), host);
    QTest::keyClicks(page->WinFileEdit(), win);
  }

  // The progress window of the run once it reads 閉じる.
  static ProgressWindow* WaitForRunEnd() {
    ProgressWindow* window = nullptr;
    // The pointer is re-read on every poll, so the result is the frontend's current window rather
    // than one captured before the run opened it.
    const bool done = zqtest::WaitFor([&] {
      window = TheQtFrontend().Window();
      return window != nullptr && window->Done();
    });
    // If WaitFor times out, the caller gets nullptr and its QVERIFY fails instead of touching a
    // window that may not exist.
    return done ? window : nullptr;
  }

 private slots:
  void initTestCase() {
    home_ = new zqtest::GuiTestHome;
    // A failed QVERIFY here aborts the whole test case, since no test can run without the home.
    QVERIFY(home_->Ok());
  }
  void cleanupTestCase() { delete home_; }
  void init() {
    testhook::ClearShown();
    // Shown boxes are cleared and no answer may be left queued from an earlier test, so each
    // test's Shown()[0] is its own first box.
    QCOMPARE(testhook::Pending(), 0);
  }
  // Checked after each test, so boxes and pushed answers must be accounted for within the test
  // that caused them.
  void cleanup() { QCOMPARE(testhook::Unanswered(), 0); }

  // Three records go in and the text page writes them out with the query dialog off. The output is
  // compared only after 閉じる ends the run.
  void PageRunConvertsAndTheWindowIgnoresItsCloseButton() {
    WriteHostFile(Work(QStringLiteral("in.dat")), 3);
    RunThread thread;
    MainWindow window(&thread);
    window.show();
    QCOMPARE(window.windowTitle(), QStringLiteral("HALVEX+"));
    QCOMPARE(window.HostType(), '1');
    // With the query off, the run shows no box, which the empty Shown() at the end relies on.
    window.QueryBox()->setChecked(false);
    TypeNames(window.Page(0), QStringLiteral("in.dat"), QStringLiteral("out.txt"));
    // The spies must exist before the click, because runEnded and closed are emitted later from
    // the event loop.
    QSignalSpy ended(&window, &MainWindow::runEnded);
    QSignalSpy closed(&window, &MainWindow::closed);
    QTest::mouseClick(window.RunButton(), Qt::LeftButton);
    ProgressWindow* progress = WaitForRunEnd();
    QVERIFY(progress != nullptr);
    QVERIFY(progress->isModal());
    // The run waits for 閉じる: the main window's close button does nothing.
    QVERIFY(RunActive());
    // A close request while the run is active is ignored: the window stays visible and closed is
    // never emitted.
    window.close();
    QVERIFY(window.isVisible());
    QCOMPARE(closed.count(), 0);
    const QString log = progress->LogText();
    QVERIFY2(log.startsWith(UiText(Msg::ConvertStart)), qPrintable(log));
    QVERIFY2(log.trimmed().endsWith(UiText(Msg::ConvertEnd)), qPrintable(log));
    QVERIFY(!log.contains(UiText(Msg::Cancelling)));
    QCOMPARE(progress->Button()->text(), QStringLiteral("閉じる"));
    // 閉じる ends the run. runEnded arrives asynchronously, hence the WaitFor.
    QTest::mouseClick(progress->Button(), Qt::LeftButton);
    QVERIFY(zqtest::WaitFor([&] { return ended.count() == 1; }));
    QCOMPARE(ReadAll(Work(QStringLiteral("out.txt"))), QByteArray("ABC\r\nABC\r\nABC\r\n"));
    QVERIFY(window.RunButton()->isEnabled());
    QVERIFY(testhook::Shown().empty());
  }

  void EmptyHostNameRunsNothing() {
    RunThread thread;
    MainWindow window(&thread);
    window.show();
    TypeNames(window.Page(0), QString(), QStringLiteral("never.txt"));
    // Answers the warning box that RunPage shows; RunPage returns false before the thread is
    // started or a progress window exists.
    testhook::PushAnswer(kIdOk);
    QVERIFY(!window.RunPage());
    QVERIFY(!thread.Busy());
    QVERIFY(TheQtFrontend().Window() == nullptr);
    QCOMPARE(testhook::Shown().size(), size_t{1});
    QCOMPARE(testhook::Shown()[0].text, UiText(Msg::HostFileRequired));
    QCOMPARE(testhook::Shown()[0].caption, UiText(Msg::CaptionHostToWin));
    QCOMPARE(testhook::Shown()[0].style, kMbOk | kMbIconWarning);
    // Offscreen, the window may never become active, so focus on the host field is required only
    // when it is.
    QVERIFY(window.Page(0)->HostFileEdit()->hasFocus() || !window.isActiveWindow());
    QVERIFY(!QFile::exists(Work(QStringLiteral("never.txt"))));
  }

  void PanelChecksStopTheRunAtTheirField() {
    // Each case sets one field out of range: a host size of 0 on a text page, 40000 on a data
    // page, and a tab interval of 1 with tabs on.
    struct Case { int winType; int hostSize; bool tab; int interval; Msg message; Msg caption; };
    const Case cases[] = {
        {kPageText, 0, false, 8, Msg::HostSizeRange, Msg::CaptionHostSize},
        {kPageData, 40000, false, 8, Msg::HostSizeRange, Msg::CaptionHostSize},
        {kPageText, 80, true, 1, Msg::TabIntervalRange, Msg::CaptionTabInterval},
    };
    RunThread thread;
    MainWindow window(&thread);
    window.show();
    TypeNames(window.Page(0), QStringLiteral("in.dat"), QStringLiteral("x.txt"));
    for (const Case& c : cases) {
      // Reads the page's values, changes four of them and writes them back, so the host and
      // Windows names typed above stay in every case.
      ConversionPage values = window.Page(0)->Values();
      values.winType = c.winType;
      values.hostSize = c.hostSize;
      values.winTab = c.tab;
      values.winTabInterval = c.interval;
      window.Page(0)->SetValues(values);
      // Clearing per case makes Shown()[0] the box of this case, and one pushed Ok answers it.
      testhook::ClearShown();
      testhook::PushAnswer(kIdOk);
      QVERIFY(!window.RunPage());
      QVERIFY(!thread.Busy());
      QCOMPARE(testhook::Shown().size(), size_t{1});
      QCOMPARE(testhook::Shown()[0].text, UiText(c.message));
      QCOMPARE(testhook::Shown()[0].caption, UiText(c.caption));
    }
    // None of the refused runs created the output file.
    QVERIFY(!QFile::exists(Work(QStringLiteral("x.txt"))));
  }

  // The window is never shown; triggering the action still asks. Each trigger consumes one pushed
  // answer: No keeps the typed name, Yes clears the pages.
  void NewAnsweredNoKeepsThePages() {
    RunThread thread;
    MainWindow window(&thread);
    TypeNames(window.Page(0), QStringLiteral("mine.dat"), QString());
    QAction* newDoc = MenuAction(window, QStringLiteral("新規作成(&N)"));
    QVERIFY(newDoc != nullptr);
    testhook::PushAnswer(kIdNo);
    newDoc->trigger();
    QCOMPARE(testhook::Shown()[0].text, UiText(Msg::NewDocumentQuestion));
    QCOMPARE(window.Page(0)->HostFileEdit()->text(), QStringLiteral("mine.dat"));
    testhook::PushAnswer(kIdYes);
    newDoc->trigger();
    QCOMPARE(window.Page(0)->HostFileEdit()->text(), QString());
  }

  void NamesWithoutCp932FormAreRefusedWithABeep() {
    RunThread thread;
    MainWindow window(&thread);
    QLineEdit* host = window.Page(0)->HostFileEdit();
    // Typed through the input method, as such characters are.
    auto type = [host](const QString& text) {
      QInputMethodEvent event;
      event.setCommitString(text);
      QApplication::sendEvent(host, &event);
    };
    type(QStringLiteral("ａｂ.dat"));
    // Taken after the accepted full-width name, so only the beep caused by the refused character
    // is counted.
    const int beeps = BeepCount();
    type(QStringLiteral("한"));
    QCOMPARE(BeepCount(), beeps + 1);
    QCOMPARE(host->text(), QStringLiteral("ａｂ.dat"));
    // Values() holds the field's text converted to CP932 bytes.
    QCOMPARE(window.Page(0)->Values().hostFile, Utf8ToCp932("ａｂ.dat"));
  }

  void MnemonicsPickTheType() {
    RunThread thread;
    MainWindow window(&thread);
    window.show();
    // Mnemonics reach the window only when it is active, so the test waits for activation first.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.Page(0)->HostFileEdit()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::AltModifier);
    // A mnemonic clicks its button after the button's short animation.
    QTRY_VERIFY(window.Page(0)->WinTypeButton(kPageData)->isChecked());
    QCOMPARE(window.Page(0)->Values().winType, static_cast<int>(kPageData));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::AltModifier);
    // QTRY_COMPARE polls until the delayed click has changed the page type.
    QTRY_COMPARE(window.Page(0)->Values().winType, static_cast<int>(kPageRand));
    // The random type shows the Windows record length field.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::AltModifier);
    // Alt+N moves focus to the record length field, which exists only for the random type chosen
    // just before.
    QTRY_COMPARE(QApplication::focusWidget()->accessibleName(), QStringLiteral("レコード長"));
  }

  void CancelStopsALongConversion() {
    // The file is large enough that the conversion is still running when the button is clicked.
    WriteHostFile(Work(QStringLiteral("big.dat")), 400000);  // 32 MB
    RunThread thread;
    MainWindow window(&thread);
    window.show();
    window.QueryBox()->setChecked(false);
    TypeNames(window.Page(0), QStringLiteral("big.dat"), QStringLiteral("big.txt"));
    QSignalSpy ended(&window, &MainWindow::runEnded);
    QVERIFY(window.RunPage());
    QVERIFY(zqtest::WaitFor([] { return TheQtFrontend().Window() != nullptr; }));
    ProgressWindow* progress = TheQtFrontend().Window();
    QTest::mouseClick(progress->Button(), Qt::LeftButton);
    // Checked right after the click with no wait, so the cancelling line and the disabled button
    // are set during the click itself.
    QVERIFY(progress->LogText().contains(UiText(Msg::Cancelling)));
    QVERIFY(!progress->Button()->isEnabled());
    QVERIFY(WaitForRunEnd() == progress);
    const QString log = progress->LogText();
    // Exactly one cancelled line and no end line; the error code and runResult of -1 record the
    // cancel.
    QCOMPARE(log.count(UiText(Msg::Cancelled)), 1);
    QVERIFY(!log.contains(UiText(Msg::ConvertEnd)));
    QCOMPARE(Errors.lastHxErrorCode, static_cast<int>(kHxCancelled));
    QTest::mouseClick(progress->Button(), Qt::LeftButton);
    QVERIFY(zqtest::WaitFor([&] { return ended.count() == 1; }));
    QCOMPARE(CurrentRun.runResult, -1);
  }

  void QueryAllConvertsTheRest() {
    // Three one-record files, Q1.DAT to Q3.DAT, are matched by Q*.DAT and written as Q1.TXT to
    // Q3.TXT.
    for (int i = 1; i <= 3; ++i) WriteHostFile(Work(QStringLiteral("Q%1.DAT").arg(i)), 1);
    RunThread thread;
    MainWindow window(&thread);
    window.show();
    window.QueryBox()->setChecked(true);
    TypeNames(window.Page(0), QStringLiteral("Q*.DAT"), QStringLiteral("*.TXT"));
    // A single kQueryAll answer to the first query converts the remaining files without asking
    // again, so exactly one query box is shown.
    testhook::PushAnswer(kQueryAll);
    QSignalSpy ended(&window, &MainWindow::runEnded);
    QVERIFY(window.RunPage());
    ProgressWindow* progress = WaitForRunEnd();
    QVERIFY(progress != nullptr);
    QTest::mouseClick(progress->Button(), Qt::LeftButton);
    QVERIFY(zqtest::WaitFor([&] { return ended.count() == 1; }));
    QCOMPARE(testhook::Shown().size(), size_t{1});
    QVERIFY(testhook::Shown()[0].query);
    for (int i = 1; i <= 3; ++i)
      QCOMPARE(ReadAll(Work(QStringLiteral("Q%1.TXT").arg(i))), QByteArray("ABC\r\n"));
  }

  void ClosePromptForChangedTables() {
    RunThread thread;
    MainWindow window(&thread);
    window.show();
    QSignalSpy closed(&window, &MainWindow::closed);
    // A copy of the core's table name, restored after the failing save overwrites it.
    const std::string tables = Process.currentCodeTableName;
    const QString tableFile = home_->Home() + QLatin1Char('/') + FromCp932(tables);
    // Setting the global flag is what makes close ask to save the tables.
    TablesModified = true;

    // Yes, but the save fails (its folder does not exist): the window stays.
    Process.currentCodeTableName = "nofolder\\x.cct";
    testhook::PushAnswer(kIdYes);
    // The first answer goes to the prompt, the second to the failed save's own box, which is why
    // at least two boxes are shown.
    testhook::PushAnswer(kIdOk);  // the save's own message
    window.close();
    QVERIFY(window.isVisible());
    QCOMPARE(closed.count(), 0);
    QVERIFY(testhook::Shown().size() >= 2);
    QVERIFY(testhook::Shown()[0].text.startsWith(UiText(Msg::TablesModifiedSave)));
    QVERIFY(testhook::Shown()[0].text.endsWith(QStringLiteral("x.cct")));
    QCOMPARE(testhook::Shown()[0].caption, UiText(Msg::CaptionSaveTables));
    QCOMPARE(testhook::Shown()[0].style, kMbYesNoCancel | kMbIconWarning);
    Process.currentCodeTableName = tables;

    // Cancel: the window stays.
    testhook::PushAnswer(kIdCancel);
    window.close();
    QVERIFY(window.isVisible());

    // Yes: the tables are written, the window closes.
    QVERIFY(QFile::remove(tableFile));
    testhook::PushAnswer(kIdYes);
    window.close();
    QCOMPARE(closed.count(), 1);
    QVERIFY(QFile::exists(tableFile));
    // Reset so that windows closed by later tests do not prompt.
    TablesModified = false;
  }

  void SaveOpenSaveGivesTheSameBytes() {
    RunThread thread;
    const QString first = Work(QStringLiteral("saved.zq5"));
    const QString second = Work(QStringLiteral("again.zq5"));
    {
      MainWindow window(&thread);
      window.QueryBox()->setChecked(false);
      window.Page(0)->WinTypeButton(kPageData)->click();
      TypeNames(window.Page(0), QStringLiteral("in.dat"), QString());
      // Cancel in the settings dialog writes nothing.
      testhook::PushAnswer(kIdCancel);
      // Save(true) asks for settings and a name. Cancel in the settings dialog returns false and
      // consumes no file.
      QVERIFY(!window.Save(true));
      testhook::PushAnswer(kIdOk);
      testhook::PushFile(first);
      QVERIFY(window.Save(true));
      QCOMPARE(window.windowTitle(), QStringLiteral("HALVEX+ - saved.zq5"));
      // Index 1, because the cancelled settings dialog was the first box shown.
      QCOMPARE(testhook::Shown()[1].caption, QStringLiteral("保存設定"));
    }
    MainWindow window(&thread);
    QVERIFY(window.OpenDocumentFile(first.toStdString()));
    QVERIFY(window.Page(0)->WinTypeButton(kPageData)->isChecked());
    QVERIFY(!window.QueryBox()->isChecked());
    testhook::PushAnswer(kIdOk);
    testhook::PushFile(second);
    QVERIFY(window.Save(true));
    QVERIFY(!ReadAll(first).isEmpty());
    // Reopening and saving under another name must reproduce the first file byte for byte.
    QCOMPARE(ReadAll(second), ReadAll(first));
    // Save of a document with its file asks no name.
    testhook::PushAnswer(kIdOk);
    // With a file already set, Save(false) uses only the settings answer; zero pending shows that
    // no name was asked.
    QVERIFY(window.Save(false));
    QCOMPARE(testhook::Pending(), 0);
  }

  void RecentFilesAndDrops() {
    RunThread thread;
    MainWindow window(&thread);
    window.show();
    // A minimal document; each of r1 to r5 gets the same text.
    std::string doc = "200:200\n1\n0\ncLoad\thost.cct\n/WindowDisplay\t/WindowClose\t/AfterWait\t0\t"
                      "/NoTitle/\tGetText\tr.dat\tr.txt\t/NoQuery\n";
    for (int i = 1; i <= 5; ++i)
      std::ofstream(Work(QStringLiteral("r%1.zq5").arg(i)).toStdString(), std::ios::binary) << doc;
    // Dropped files open the first ".zq5" among them.
    for (int i = 1; i <= 5; ++i) {
      QMimeData data;
      // A non-document comes first in each drop, so the window has to pick the ".zq5" among the
      // URLs.
      data.setUrls({QUrl::fromLocalFile(Work(QStringLiteral("note.txt"))),
                    QUrl::fromLocalFile(Work(QStringLiteral("r%1.zq5").arg(i)))});
      const QPoint inside = window.rect().center();
      QDragEnterEvent enter(inside, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(&window, &enter);
      // Only an accepted drag enter lets the drop through.
      QVERIFY(enter.isAccepted());
      QDropEvent drop(QPointF(inside), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(&window, &drop);
    }
    QVERIFY(window.windowTitle().endsWith(QStringLiteral("r5.zq5")));
    // Four entries, newest first, kept in the configuration folder.
    const QList<QAction*> recent = window.RecentActions();
    // Five opens leave four entries: r5, r4, r3, r2, with r1 pushed out.
    QCOMPARE(recent.size(), 4);
    QVERIFY(recent[0]->text().endsWith(QStringLiteral("/r5.zq5")));
    QVERIFY(recent[3]->text().endsWith(QStringLiteral("/r2.zq5")));
    const QString stored = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/halvex/recent");
    QCOMPARE(ReadAll(stored).count('\n'), 4);
    // An entry that fails to open is removed (after the open's own message).
    QVERIFY(QFile::remove(Work(QStringLiteral("r3.zq5"))));
    testhook::PushAnswer(kIdOk);
    // Index 2 is r3, now deleted. Its open fails, its box takes the Ok answer, and the entry is
    // dropped from both the menu and the stored file.
    recent[2]->trigger();
    QCOMPARE(window.RecentActions().size(), 3);
    QVERIFY(!ReadAll(stored).contains("r3.zq5"));
    // A working entry opens and moves to the front.
    window.RecentActions()[2]->trigger();
    QVERIFY(window.windowTitle().endsWith(QStringLiteral("r2.zq5")));
    QVERIFY(window.RecentActions()[0]->text().endsWith(QStringLiteral("/r2.zq5")));
  }

  // The core's refusals, shown over the window; the pages stay as they were.
  void DocumentOpenRefusals() {
    RunThread thread;
    MainWindow window(&thread);
    TypeNames(window.Page(0), QStringLiteral("mine.dat"), QStringLiteral("mine.txt"));
    const std::string body = "200:200\n1\n0\ncLoad\thost.cct\n/WindowDisplay\t/WindowClose\t/AfterWait\t0\t"
                             "/NoTitle/\tGetText\ta.dat\ta.txt\t/NoQuery\n";
    std::string kind5 = body;
    // Index 8 is the first byte after "200:200\n", so the second line's "1" becomes "5".
    kind5[8] = '5';
    const struct {
      const char* name;
      std::string text;
      Msg message;
    } cases[] = {
        {"noextension", body, Msg::DocNotOpenable},
        {"other.txt", body, Msg::DocBadExtension},
        {"kind5.zq5", kind5, Msg::DocBadFormat},
    };
    for (const auto& c : cases) {
      const QString path = Work(QString::fromLatin1(c.name));
      std::ofstream(path.toStdString(), std::ios::binary) << c.text;
      testhook::ClearShown();
      testhook::PushAnswer(kIdOk);
      QVERIFY2(!window.OpenDocumentFile(path.toStdString()), c.name);
      QCOMPARE(testhook::Shown().size(), size_t{1});
      // The expected text is the core's message formatted with the path and converted from CP932.
      QCOMPARE(testhook::Shown()[0].text, FromCp932(FormatMsg(c.message, path.toStdString())));
      QCOMPARE(testhook::Shown()[0].style, kMbOk | kMbIconWarning);
      // A refused open leaves the typed name and the plain title untouched.
      QCOMPARE(window.Page(0)->HostFileEdit()->text(), QStringLiteral("mine.dat"));
      QCOMPARE(window.windowTitle(), QStringLiteral("HALVEX+"));
    }
    QVERIFY(window.RecentActions().isEmpty() ||
            !window.RecentActions()[0]->text().contains(QStringLiteral("kind5")));
  }

  // 保存設定: an empty title saves "/NoTitle/"; a wait over 32,767 and a
  // title with '/' cannot be entered.
  void SaveSettingsLimits() {
    RunThread thread;
    MainWindow window(&thread);
    TypeNames(window.Page(0), QStringLiteral("in.dat"), QStringLiteral("out.txt"));
    int beeps = 0;
    // The callback drives the settings dialog before the pushed Ok closes it; beeps is captured by
    // reference.
    testhook::PrepareDialogs([&](QDialog* dialog) {
      auto* wait = dialog->findChild<QSpinBox*>();
      auto* title = dialog->findChild<QLineEdit*>();
      QVERIFY(wait != nullptr && title != nullptr);
      QCOMPARE(wait->maximum(), 32767);
      // setValue clamps to the maximum, while typed digits beyond it are refused by the spin box.
      wait->setValue(32768);
      QCOMPARE(wait->value(), 32767);
      wait->clear();
      QTest::keyClicks(wait, QStringLiteral("32768"));
      QVERIFY(wait->value() != 32768);
      beeps = BeepCount();
      // The '/' is refused with one beep and the rest is kept.
      QTest::keyClicks(title, QStringLiteral("a/b"));
      QCOMPARE(title->text(), QStringLiteral("ab"));
      QCOMPARE(BeepCount(), beeps + 1);
      title->clear();
      QTest::keyClicks(title, QStringLiteral("x"));
      QTest::keyClick(title, Qt::Key_Backspace);
      QCOMPARE(title->text(), QString());
    });
    testhook::PushAnswer(kIdOk);
    const QString path = Work(QStringLiteral("limits.zq5"));
    testhook::PushFile(path);
    QVERIFY(window.Save(true));
    // Reset so that later dialogs are not driven by this callback.
    testhook::PrepareDialogs(nullptr);
    const QByteArray saved = ReadAll(path);
    QVERIFY2(saved.contains("\t/NoTitle/\t"), saved.constData());
    QVERIFY2(!saved.contains("32768"), saved.constData());
  }

  void UnixTablesSwapThePagePair() {
    RunThread thread;
    MainWindow window(&thread);
    window.show();
    TypeNames(window.Page(0), QStringLiteral("kept.dat"), QStringLiteral("kept.txt"));
    // Type-1 pages have no host kind buttons.
    QVERIFY(window.Page(0)->HostKindButton(0) == nullptr);
    // A document whose tables are those of a Unix host, opened from the menu.
    std::ofstream(Work(QStringLiteral("unix.zq5")).toStdString(), std::ios::binary)
        << "200:200\n1\n0\ncLoad\tunix.cct\n/WindowDisplay\t/WindowClose\t/AfterWait\t0\t"
           "/NoTitle/\tGetData\t%1\tout.txt\t/Query\n";
    // The pushed file answers the open dialog; no box is shown on success.
    testhook::PushFile(Work(QStringLiteral("unix.zq5")));
    QAction* open = MenuAction(window, QStringLiteral("開く(&O)..."));
    QVERIFY(open != nullptr && open->isEnabled());
    open->trigger();
    QVERIFY(testhook::Shown().empty());
    QCOMPARE(window.HostType(), '2');
    QVERIFY(window.Page(0)->HostKindButton(0) != nullptr);
    QVERIFY(window.Page(0)->WinTypeButton(kPageData)->isChecked());
    QVERIFY(window.Page(0)->HostKindButton(kPageData)->isChecked());
    // The "%1" from the document is taken literally as the host name.
    QCOMPARE(window.Page(0)->HostFileEdit()->text(), QStringLiteral("%1"));
    QVERIFY(window.SummaryText().contains(QStringLiteral("unix.cct")));
    QVERIFY(window.windowTitle().endsWith(QStringLiteral("unix.zq5")));

    // Back to the host tables (as the settings dialogs load them): the
    // type-1 pages again, keeping the names and the type.
    window.Page(0)->HostFileEdit()->clear();
    QTest::keyClicks(window.Page(0)->HostFileEdit(), QStringLiteral("again.dat"));
    // Loads the host tables through the core quietly; 0 means the command succeeded.
    // RefreshFromCore then rebuilds the pages from the core while keeping the typed name and the
    // data type.
    QCOMPARE(ExecuteCommands(kRunStringMode | kRunQuiet, "cLoad\thost.cct", 0, nullptr), 0);
    window.RefreshFromCore();
    QCOMPARE(window.HostType(), '1');
    QVERIFY(window.Page(0)->HostKindButton(0) == nullptr);
    QCOMPARE(window.Page(0)->HostFileEdit()->text(), QStringLiteral("again.dat"));
    QVERIFY(window.Page(0)->WinTypeButton(kPageData)->isChecked());
    QVERIFY(window.SummaryText().contains(QStringLiteral("host.cct")));
  }
};

// QTEST_MAIN creates the application and runs the slots. The moc include is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
