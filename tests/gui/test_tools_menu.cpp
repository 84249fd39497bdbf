// The tools and help menus of the main window over the real core
// (offscreen): the unconverted-kanji log viewers (Ctrl+G, Ctrl+P), the map
// dumps, tracing and its output, the help command and the version box.
#include <QtTest/QtTest>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

#include <fstream>
#include <string>

#include "app/conversion_page.h"
#include "app/system_file.h"
#include "command/frontend.h"
#include "command/messages.h"
#include "map/map_trace.h"
#include "platform/encoding.h"
#include "gui/common/qt_frontend.h"
#include "gui/common/qt_text.h"
#include "gui/common/test_hook.h"
#include "gui/conversion_page_widget.h"
#include "gui/file_display_dialog.h"
#include "tools/file_display.h"
#include "gui/log_viewer.h"
#include "gui/main_window.h"
#include "gui/run_thread.h"
#include "tests/gui/gui_test_support.h"

using namespace zq;

namespace {

using zqtest::ReadAll;

}  // namespace

// Takes the URLs the help command hands to the desktop.
class UrlCatcher : public QObject {
  Q_OBJECT

 public:
  // Holds every URL handed to Open, in the order it arrived.
  QList<QUrl> urls;

 public slots:
  // setUrlHandler calls this slot by its name, "Open", so the name must stay in step with that
  // string.
  void Open(const QUrl& url) { urls << url; }
};

class TestToolsMenu : public QObject {
  Q_OBJECT

 private:
  zqtest::GuiTestHome* home_ = nullptr;

  QString Work(const QString& name) const { return home_->Work() + QLatin1Char('/') + name; }
  QString Home(const QString& name) const { return home_->Home() + QLatin1Char('/') + name; }

  // Presses 閉じる once the run's progress window is done and waits for the
  // window's runEnded signal to have come `count` times.
  static bool CloseWhenDone(QSignalSpy& ended, int count) {
    // Waits until the frontend's progress window exists and reports Done. Its button can only
    // close it then.
    const bool done = zqtest::WaitFor([] {
      ProgressWindow* progress = TheQtFrontend().Window();
      return progress != nullptr && progress->Done();
    });
    if (!done) return false;
    QTest::mouseClick(TheQtFrontend().Window()->Button(), Qt::LeftButton);
    // The spy counts runEnded cumulatively. A second run in the same test therefore waits for 2.
    return zqtest::WaitFor([&] { return ended.count() == count; });
  }

  static void PressShortcut(MainWindow& window, Qt::Key key) {
    QTest::keyClick(&window, key, Qt::ControlModifier);
    // processEvents lets the action bound to the shortcut run before the caller checks what it
    // did.
    QApplication::processEvents();
  }

 private slots:
  void initTestCase() {
    home_ = new zqtest::GuiTestHome;
    QVERIFY(home_->Ok());
  }
  void cleanupTestCase() { delete home_; }
  void init() {
    testhook::ClearShown();
    // init also requires no queued answers or files left over from the previous test.
    QCOMPARE(testhook::Pending(), 0);
  }
  void cleanup() { QCOMPARE(testhook::Unanswered(), 0); }

  // First of all: tracing has never been on in this process.
  void TraceOutputWithoutTracingWarns() {
    // QtTest runs slots in declaration order. This test must come before TraceOfAGetDataRun, which
    // turns tracing on and leaves trace data behind for the rest of the process.
    RunThread thread;
    MainWindow window(&thread);
    QVERIFY(!window.TraceAction()->isChecked());
    testhook::PushAnswer(kIdOk);
    // trigger runs the action synchronously, so the warning box is already recorded on the next
    // line.
    window.TraceOutputAction()->trigger();
    QCOMPARE(testhook::Shown().size(), size_t{1});
    QCOMPARE(testhook::Shown()[0].text, UiText(Msg::MapTraceNoData));
    QCOMPARE(testhook::Shown()[0].style, kMbOk | kMbIconWarning);
  }

  void LogViewersOnePerDirection() {
    RunThread thread;
    MainWindow window(&thread);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The log is removed so that the first Ctrl+G finds no file.
    QFile::remove(Home(QStringLiteral("Zqglog.txt")));
    // A missing log: the warning, and no window stays.
    testhook::PushAnswer(kIdOk);
    PressShortcut(window, Qt::Key_G);
    QCOMPARE(testhook::Shown().size(), size_t{1});
    QCOMPARE(testhook::Shown()[0].text, QStringLiteral("ファイルがオープンできません．"));
    QCOMPARE(testhook::Shown()[0].caption, QStringLiteral("拡張漢字変換漏れログ ﾎｽﾄ→Win"));
    // After the failed open there is no viewer for direction 0, and no LogViewer child is left.
    QVERIFY(window.OpenLog(0) == nullptr);
    QVERIFY(window.findChildren<LogViewer*>().isEmpty());

    // CP932 with CR LF, as the driver writes it.
    std::ofstream(Home(QStringLiteral("Zqglog.txt")).toStdString(), std::ios::binary)
        << Utf8ToCp932("a.dat → a.txt テキストファイル変換中に\r\n未設定の拡張漢字は検出されませんでした。\r\n");
    PressShortcut(window, Qt::Key_G);
    LogViewer* viewer = window.OpenLog(0);
    QVERIFY(viewer != nullptr);
    QVERIFY(viewer->isVisible());
    QVERIFY(!viewer->isModal());
    QCOMPARE(viewer->windowTitle(), QStringLiteral("拡張漢字変換漏れログ ﾎｽﾄ→Win"));
    QVERIFY(viewer->TextBox()->isReadOnly());
    QCOMPARE(viewer->TextBox()->toPlainText(),
             QStringLiteral("a.dat → a.txt テキストファイル変換中に\n未設定の拡張漢字は検出されませんでした。\n"));
    // A second Ctrl+G opens nothing more.
    window.activateWindow();
    PressShortcut(window, Qt::Key_G);
    QCOMPARE(window.findChildren<LogViewer*>().size(), 1);
    QCOMPARE(window.OpenLog(0), viewer);
    // The second Ctrl+G reuses the viewer and shows no new box.
    QCOMPARE(testhook::Shown().size(), size_t{1});

    // The other direction has its own window.
    std::ofstream(Home(QStringLiteral("Zqplog.txt")).toStdString(), std::ios::binary) << "p\r\n";
    // Index 1 is the other direction. It reads Zqplog.txt and has its own window and title.
    window.LogAction(1)->trigger();
    QVERIFY(window.OpenLog(1) != nullptr);
    QCOMPARE(window.OpenLog(1)->windowTitle(), QStringLiteral("拡張漢字変換漏れログ Win→ﾎｽﾄ"));
    QCOMPARE(window.findChildren<LogViewer*>().size(), 2);

    // 閉じる closes it; the command opens it again.
    auto* close = viewer->findChild<QPushButton*>();
    QVERIFY(close != nullptr);
    QCOMPARE(close->text(), QStringLiteral("閉じる"));
    QTest::mouseClick(close, Qt::LeftButton);
    // OpenLog(0) returns to nullptr only after event processing, hence WaitFor.
    QVERIFY(zqtest::WaitFor([&] { return window.OpenLog(0) == nullptr; }));
    window.LogAction(0)->trigger();
    QVERIFY(window.OpenLog(0) != nullptr);
  }

  void LogViewerShowsTheFirst65664Bytes() {
    RunThread thread;
    MainWindow window(&thread);
    // 70000 ASCII bytes are written. One character per byte, so the text box length equals the
    // byte count shown: 65664.
    std::ofstream(Home(QStringLiteral("Zqplog.txt")).toStdString(), std::ios::binary)
        << std::string(70000, 'x');
    window.LogAction(1)->trigger();
    QVERIFY(window.OpenLog(1) != nullptr);
    QCOMPARE(window.OpenLog(1)->TextBox()->toPlainText().size(), 65664);
    // Esc closes it as 閉じる does.
    QTest::keyClick(window.OpenLog(1), Qt::Key_Escape);
    QVERIFY(zqtest::WaitFor([&] { return window.OpenLog(1) == nullptr; }));
  }

  void DumpsOfThePagesMaps() {
    RunThread thread;
    MainWindow window(&thread);
    // A page without a map dumps the default map "Ank".
    testhook::PushFile(Work(QStringLiteral("g.bin")));
    window.MapDumpAction(true, 0)->trigger();
    // With true, the dump of a page without a map is these four bytes.
    QCOMPARE(ReadAll(Work(QStringLiteral("g.bin"))), QByteArray("\x01\x01\x00\xFF", 4));
    testhook::PushFile(Work(QStringLiteral("p.txt")));
    window.MapDumpAction(false, 1)->trigger();
    // With false, the dump is one text line: "Ank" padded to twelve characters, then CR LF.
    QCOMPARE(ReadAll(Work(QStringLiteral("p.txt"))), QByteArray("Ank         \r\n"));
    // Cancel in the file dialog writes nothing.
    testhook::PushFile(QString());
    window.MapDumpAction(true, 1)->trigger();
    QVERIFY(!QFile::exists(Work(QStringLiteral("Zqpmap.bin"))));
    // A folder that cannot be written: the core's file error boxes.
    testhook::PushFile(Work(QStringLiteral("no/such/dir/g.txt")));
    testhook::PushAnswer(kIdOk);
    window.MapDumpAction(false, 0)->trigger();
    QCOMPARE(testhook::Shown().size(), size_t{1});
    QCOMPARE(testhook::Shown()[0].text, UiText(Msg::MapDumpOpenError));
    QCOMPARE(testhook::Shown()[0].style, kMbOk | kMbIconWarning);
  }

  void TraceOfAGetDataRun() {
    std::string record(20, '\xC1');
    // Two records of 20 bytes of 0xC1 make the host input of the data run.
    std::ofstream(Work(QStringLiteral("in.dat")).toStdString(), std::ios::binary) << record << record;
    RunThread thread;
    MainWindow window(&thread);
    window.show();
    // The menu toggle sets the process-wide trace state that MapTraceIsOn reports.
    window.TraceAction()->trigger();
    QVERIFY(window.TraceAction()->isChecked());
    QVERIFY(MapTraceIsOn());
    // With QueryBox unchecked the run starts without a question, which is why no answer is queued
    // and Shown() stays empty.
    window.QueryBox()->setChecked(false);
    // Selects the data type for the Windows file before the file names are typed.
    window.Page(0)->WinTypeButton(kPageData)->click();
    QTest::keyClicks(window.Page(0)->HostFileEdit(), QStringLiteral("in.dat"));
    QTest::keyClicks(window.Page(0)->WinFileEdit(), QStringLiteral("out.txt"));
    QSignalSpy ended(&window, &MainWindow::runEnded);
    QVERIFY(window.RunPage());
    QVERIFY(CloseWhenDone(ended, 1));
    QVERIFY(testhook::Shown().empty());

    testhook::PushFile(Work(QStringLiteral("trace.txt")));
    window.TraceOutputAction()->trigger();
    const QByteArray trace = ReadAll(Work(QStringLiteral("trace.txt")));
    // The trace is decoded from CP932. Its first CR LF-separated line is the header, which names
    // the input file.
    const QString text = FromCp932(trace.toStdString());
    const QString header = text.section(QStringLiteral("\r\n"), 0, 0);
    QVERIFY2(header.endsWith(QStringLiteral("ﾃﾞｰﾀﾌｧｲﾙ変換．")), qPrintable(header));
    QVERIFY2(header.contains(QStringLiteral("in.dat")), qPrintable(header));
    QVERIFY2(text.endsWith(QStringLiteral("          <End Of File>\r\n")), qPrintable(text.right(200)));
    QVERIFY2(text.contains(QStringLiteral("Ank")), qPrintable(text));

    // Off again: the check mark follows; the trace stays for output.
    window.TraceAction()->trigger();
    QVERIFY(!window.TraceAction()->isChecked());
    QVERIFY(!MapTraceIsOn());
    testhook::PushFile(Work(QStringLiteral("again.txt")));
    window.TraceOutputAction()->trigger();
    QCOMPARE(ReadAll(Work(QStringLiteral("again.txt"))), trace);
  }

  // 変換結果表示 on: a run that converted shows the file it wrote; a failed
  // run shows nothing.
  void ResultDisplayAfterARun() {
    // 80-byte records, each with 0xC1 first and 0x40 after it, written twice. The checks below
    // expect the converted file to hold "A\r\nA\r\n".
    std::string record(80, '\x40');
    record[0] = '\xC1';
    std::ofstream(Work(QStringLiteral("show.dat")).toStdString(), std::ios::binary) << record << record;
    RunThread thread;
    MainWindow window(&thread);
    window.show();
    window.QueryBox()->setChecked(false);
    window.ShowResultBox()->setChecked(true);
    QTest::keyClicks(window.Page(0)->HostFileEdit(), QStringLiteral("show.dat"));
    QTest::keyClicks(window.Page(0)->WinFileEdit(), QStringLiteral("show.txt"));
    int shown = 0;
    QStringList types;
    QString characters;
    QString dump;
    QString originAfter;
    // The hook receives each dialog the code opens. Here it must be the file display, and all
    // reading and driving happens inside it.
    testhook::PrepareDialogs([&](QDialog* dialog) {
      auto* display = qobject_cast<FileDisplayDialog*>(dialog);
      QVERIFY(display != nullptr);
      ++shown;
      QCOMPARE(display->windowTitle(), QStringLiteral("ファイル内容表示"));
      for (int i = 0; i < display->TypeList()->count(); ++i) types << display->TypeList()->itemText(i);
      characters = display->TextBox()->toPlainText();
      QCOMPARE(display->OriginButton()->text(), QStringLiteral("1～"));
      // Switching to the second type makes the text box hold the dump, captured before the origin
      // button is clicked.
      display->TypeList()->setCurrentIndex(1);
      dump = display->TextBox()->toPlainText();
      // The origin button toggles its label from "1～" to "0～".
      display->OriginButton()->click();
      originAfter = display->OriginButton()->text();
      // OutputToFile takes its target from the queued file name.
      testhook::PushFile(Work(QStringLiteral("shown.txt")));
      display->OutputToFile();
    });
    QSignalSpy ended(&window, &MainWindow::runEnded);
    testhook::PushAnswer(kIdOk);
    QVERIFY(window.RunPage());
    QVERIFY(CloseWhenDone(ended, 1));
    QCOMPARE(shown, 1);
    QCOMPARE(types, (QStringList{QStringLiteral("文字表示     (Win)"), QStringLiteral("HEX+文字表示 (Winﾃｷｽﾄ&ﾃﾞｰﾀ)")}));
    QCOMPARE(characters, QStringLiteral("A\nA\n"));
    const std::string written = "A\r\nA\r\n";
    // The expected dump is rebuilt from the bytes the run wrote, using the same
    // BuildFileDisplayText as the dialog.
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(written.data()), written.size());
    FileDisplaySettings settings;
    settings.type = DisplayType::kWinTextDump;
    // The builder ends lines with CR LF and the text box with LF, so CR LF is replaced before the
    // comparison.
    QCOMPARE(dump, FromCp932(BuildFileDisplayText(bytes, settings)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    QCOMPARE(originAfter, QStringLiteral("0～"));
    // The file was written after the origin click, so its body is compared with the text built
    // with origin 1.
    settings.origin = 1;
    const QByteArray file = ReadAll(Work(QStringLiteral("shown.txt")));
    QVERIFY2(file.endsWith(QByteArray::fromStdString(BuildFileDisplayText(bytes, settings))), file.constData());
    QVERIFY(file.startsWith(QByteArray::fromStdString(Utf8ToCp932("ファイル名： "))));

    // A run that fails (no such host file) opens no display.
    window.Page(0)->HostFileEdit()->clear();
    QTest::keyClicks(window.Page(0)->HostFileEdit(), QStringLiteral("missing.dat"));
    QVERIFY(window.RunPage());
    QVERIFY(CloseWhenDone(ended, 2));
    QCOMPARE(shown, 1);
    // The hook is cleared so later tests see ordinary dialogs.
    testhook::PrepareDialogs(nullptr);
  }

  void HelpOpensTheInstalledReadme() {
    RunThread thread;
    QFile::remove(Home(QStringLiteral("README.md")));
    {
      MainWindow window(&thread);
      // Without README.md in the home folder, the help command is disabled. That is decided when
      // the window is built, so this window is scoped before the file is made.
      QVERIFY(!window.HelpAction()->isEnabled());
    }
    QVERIFY(QFile(Home(QStringLiteral("README.md"))).open(QIODevice::WriteOnly));
    MainWindow window(&thread);
    QVERIFY(window.HelpAction()->isEnabled());
    UrlCatcher catcher;
    // File URLs are routed to the catcher so no desktop program opens. The handler is removed
    // right after the trigger.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
    window.HelpAction()->trigger();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(catcher.urls.size(), 1);
    // Canonical paths are compared, so a differently written path to the same README still
    // matches.
    QCOMPARE(QFileInfo(catcher.urls[0].toLocalFile()).canonicalFilePath(),
             QFileInfo(Home(QStringLiteral("README.md"))).canonicalFilePath());
  }

  void AboutShowsTitleAndVersion() {
    RunThread thread;
    MainWindow window(&thread);
    testhook::PushAnswer(kIdOk);
    window.ShowAbout();
    QCOMPARE(testhook::Shown().size(), size_t{1});
    // The box text is a fixed first line followed by the formatted version message.
    QCOMPARE(testhook::Shown()[0].text,
             QStringLiteral("HALVEX+\n") + FromCp932(FormatMsg(Msg::AboutVersion, ZQ_VERSION)));
    QVERIFY(testhook::Shown()[0].text.contains(QStringLiteral(ZQ_VERSION)));
    QCOMPARE(testhook::Shown()[0].caption, UiText(Msg::CaptionAbout));
  }
};

QTEST_MAIN(TestToolsMenu)
#include "test_tools_menu.moc"
