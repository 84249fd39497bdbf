/*
 * Builds and drives the main window: two conversion-page tabs, the show-result and query boxes
 * that mirror the current page, the run button, the two read-only summary boxes and the menus.
 * Runs, document loads and the settings dialogs can all change the core's code tables, and each is
 * followed by RefreshFromCore, which rewrites the summary and rebuilds the tab pair through
 * BuildPages when the host type in force differs from hostType_. A page run hands its command line
 * to the RunThread; running_ stays true until the thread's finished signal reaches RunEnded.
 * Almost every command first checks running_ and RunActive() and returns without acting during a
 * run. Documents open from the file menu, a recent-file entry or a drop, save through SaveAction,
 * and both paths rewrite the recent-file entries in the file menu.
 */
#include "gui/main_window.h"

#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QCloseEvent>
#include <QtGui/QDesktopServices>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

#include "app/system_file.h"
#include "codes/code_tables.h"
#include "app/executor.h"
#include "command/frontend.h"
#include "command/messages.h"
#include "command/run_state.h"
#include "platform/drive_names.h"
#include "platform/paths.h"
#include "app/map_tools.h"
#include "map/map_trace.h"
#include "gui/common/boxes.h"
#include "gui/common/fonts.h"
#include "gui/common/qt_text.h"
#include "gui/conversion_page_widget.h"
#include "gui/file_display_dialog.h"
#include "gui/log_viewer.h"
#include "gui/map_analysis.h"
#include "gui/recent_files.h"
#include "gui/run_thread.h"
#include "gui/host_selection_dialog.h"
#include "gui/save_settings_dialog.h"
#include "gui/settings_dialog.h"
#include "gui/win_filer_dialog.h"

namespace zq {
namespace {

// The host type of the code tables in force: '1', '2' or '3'.
char HostTypeInForce() { return static_cast<char>('1' + CodeValues.hostPlatform); }

// The same text serves as tab label and as the page's accessible name; any direction other than
// kPageHostToWin gets the Windows → host label.
QString TabLabel(int direction) {
  return direction == kPageHostToWin ? QStringLiteral("ホスト → Ｗｉｎファイル変換")
                                     : QStringLiteral("Ｗｉｎ → ホストファイル変換");
}

}  // namespace

// The document and hostType_ are set before any page exists, because the default pages are built
// for hostType_; all connections are made before BuildPages so its closing ShowCurrentPageBoxes
// call sees the final widgets.
MainWindow::MainWindow(RunThread* runThread, QWidget* parent)
    : QMainWindow(parent), runThread_(runThread) {
  setWindowTitle(FromCp932(kProductTitle));
  setAccessibleName(windowTitle());
  // The name follows the title (a document's name after it opens).
  connect(this, &QWidget::windowTitleChanged, this, &QWidget::setAccessibleName);
  // Registered here and cleared with nullptr in the destructor, so the registration lasts exactly
  // as long as this window.
  SetMainWindow(this);
  NewDocument(&doc_);
  // Taken from the tables in force at start-up: hostPlatform 0 gives '1', 2 gives '3'.
  hostType_ = HostTypeInForce();

  auto* central = new QWidget;
  auto* layout = new QVBoxLayout(central);
  tabs_ = new QTabWidget;
  tabs_->setAccessibleName(QStringLiteral("変換"));
  layout->addWidget(tabs_, 1);

  auto* controls = new QHBoxLayout;
  showResult_ = new QCheckBox(QStringLiteral("変換結果表示(&V)"));
  showResult_->setAccessibleName(QStringLiteral("変換結果表示"));
  query_ = new QCheckBox(QStringLiteral("問合わせ・確認(&Q)"));
  query_->setAccessibleName(QStringLiteral("問合わせ・確認"));
  run_ = new QPushButton(QStringLiteral("変換(&G)"));
  run_->setAccessibleName(QStringLiteral("変換"));
  run_->setDefault(true);
  controls->addWidget(showResult_);
  controls->addWidget(query_);
  controls->addStretch(1);
  controls->addWidget(run_);
  layout->addLayout(controls);

  const QString summaryNames[2] = {QStringLiteral("コード変換表"), QStringLiteral("コード設定")};
  for (int i = 0; i < 2; ++i) {
    summary_[i] = new QPlainTextEdit;
    summary_[i]->setReadOnly(true);
    summary_[i]->setFont(FixedDialogFont());
    summary_[i]->setLineWrapMode(QPlainTextEdit::NoWrap);
    summary_[i]->setAccessibleName(summaryNames[i]);
    summary_[i]->setFocusPolicy(Qt::ClickFocus);
    // Two text lines for the code-table summary, one for the settings line, plus 14 pixels; with a
    // 16-pixel line spacing the boxes are 46 and 30 pixels high.
    summary_[i]->setFixedHeight(summary_[i]->fontMetrics().lineSpacing() * (i == 0 ? 2 : 1) + 14);
    layout->addWidget(summary_[i]);
  }
  setCentralWidget(central);

  // The boxes write only into the page on the current tab; ShowCurrentPageBoxes blocks these
  // signals while it loads a page's values, so switching tabs never writes one page's settings
  // into another.
  connect(showResult_, &QCheckBox::toggled, this, [this](bool on) {
    if (auto* page = qobject_cast<ConversionPageWidget*>(tabs_->currentWidget()))
      page->SetShowResult(on);
  });
  connect(query_, &QCheckBox::toggled, this, [this](bool on) {
    if (auto* page = qobject_cast<ConversionPageWidget*>(tabs_->currentWidget())) page->SetQuery(on);
  });
  connect(tabs_, &QTabWidget::currentChanged, this, [this] { ShowCurrentPageBoxes(); });
  connect(run_, &QPushButton::clicked, this, [this] { RunPage(); });
  // Only RunPage sets running_, so a finish of the thread that RunPage did not start does not run
  // RunEnded.
  connect(runThread_, &RunThread::finished, this, [this] {
    if (running_) RunEnded();
  });

  // Both pages start from the defaults of the host type in force.
  const ConversionPage pages[2] = {DefaultConversionPage(kPageHostToWin, hostType_),
                                   DefaultConversionPage(kPageWinToHost, hostType_)};
  BuildPages(pages);
  BuildMenus();
  statusBar()->setSizeGripEnabled(false);
  ShowRecentFiles(LoadRecentFiles());
  setAcceptDrops(true);
  RefreshFromCore();
  // The width is at least 760 pixels; the height comes from the size hint alone.
  resize(sizeHint().expandedTo(QSize(760, 0)));
}

MainWindow::~MainWindow() { SetMainWindow(nullptr); }

void MainWindow::BuildMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
  QAction* newDoc = file->addAction(QStringLiteral("新規作成(&N)"));
  newDoc->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
  connect(newDoc, &QAction::triggered, this, [this] { NewDocumentAction(); });
  QAction* open = file->addAction(QStringLiteral("開く(&O)..."));
  open->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
  connect(open, &QAction::triggered, this, [this] { OpenAction(); });
  QAction* save = file->addAction(QStringLiteral("上書き保存(&S)"));
  save->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
  connect(save, &QAction::triggered, this, [this] { SaveAction(false); });
  QAction* saveAs = file->addAction(QStringLiteral("名前を付けて保存(&A)..."));
  connect(saveAs, &QAction::triggered, this, [this] { SaveAction(true); });
  file->addSeparator();
  // ShowRecentFiles inserts its entries just above this separator, so they sit between the save
  // items and 終了.
  recentAnchor_ = file->addSeparator();
  fileMenu_ = file;
  QAction* quit = file->addAction(QStringLiteral("終了(&X)"));
  connect(quit, &QAction::triggered, this, &QWidget::close);

  QMenu* tools = menuBar()->addMenu(QStringLiteral("ﾂｰﾙ(&T)"));
  filerAction_ = tools->addAction(QStringLiteral("Win ﾌｧｲﾗ(&W)..."));
  connect(filerAction_, &QAction::triggered, this, [this] {
    if (!running_ && !RunActive()) WinFilerDialog::Run(this);
  });
  QMenu* analysis = tools->addMenu(QStringLiteral("ﾏｯﾌﾟ解析(&J)"));
  struct Item { QString menu; QString item; QString status; QString tip; };
  const Item dumps[] = {
      {QStringLiteral("Amﾀﾞﾝﾌﾟﾊﾞｲﾅﾘﾓｰﾄﾞ(&B)"), QStringLiteral("ﾎｽﾄ→Win(&G)"),
       QStringLiteral("マップ設定についてバイナリモードのダンプをとる(ﾎｽﾄ→Win)"),
       QStringLiteral("ﾊﾞｲﾅﾘﾀﾞﾝﾌﾟ(ﾎｽﾄ→Win)")},
      {QStringLiteral("Amﾀﾞﾝﾌﾟﾊﾞｲﾅﾘﾓｰﾄﾞ(&B)"), QStringLiteral("Win→ﾎｽﾄ(&P)"),
       QStringLiteral("マップ設定についてバイナリモードのダンプをとる(Win→ﾎｽﾄ)"),
       QStringLiteral("ﾊﾞｲﾅﾘﾀﾞﾝﾌﾟ(Win→ﾎｽﾄ)")},
      {QStringLiteral("Amﾀﾞﾝﾌﾟﾃｷｽﾄﾓｰﾄﾞ(&T)"), QStringLiteral("ﾎｽﾄ→Win(&G)"),
       QStringLiteral("マップ設定についてテキストモードのダンプをとる(ﾎｽﾄ→Win)"),
       QStringLiteral("ﾃｷｽﾄﾀﾞﾝﾌﾟ(ﾎｽﾄ→Win)")},
      {QStringLiteral("Amﾀﾞﾝﾌﾟﾃｷｽﾄﾓｰﾄﾞ(&T)"), QStringLiteral("Win→ﾎｽﾄ(&P)"),
       QStringLiteral("マップ設定についてテキストモードのダンプをとる(Win→ﾎｽﾄ)"),
       QStringLiteral("ﾃｷｽﾄﾀﾞﾝﾌﾟ(Win→ﾎｽﾄ)")},
  };
  // Entries sharing a submenu title are adjacent in dumps, so a new submenu opens only when the
  // title changes: two submenus of two items each.
  QMenu* sub = nullptr;
  for (int i = 0; i < 4; ++i) {
    const Item& d = dumps[i];
    if (sub == nullptr || sub->title() != d.menu) sub = analysis->addMenu(d.menu);
    QAction* action = sub->addAction(d.item);
    action->setStatusTip(d.status);
    action->setToolTip(d.tip);
    // Index i = 0 is binary host → Windows, 1 binary Windows → host, 2 text host → Windows, 3 text
    // Windows → host.
    const int direction = i % 2;
    const bool binary = i < 2;
    connect(action, &QAction::triggered, this, [this, direction, binary] {
      if (running_ || RunActive()) return;
      // Dumps the page's values as they stand on screen, not the values saved in the document.
      DumpPageMap(this, pages_[direction]->Values(), direction, binary);
    });
    // First index 0 is binary and 1 is text, the order MapDumpAction reads.
    mapDumpActions_[binary ? 0 : 1][direction] = action;
  }
  traceAction_ = analysis->addAction(QStringLiteral("AmﾄﾚｰｽON          (&O)"));
  traceAction_->setCheckable(true);
  traceAction_->setChecked(MapTraceIsOn());
  traceAction_->setStatusTip(QStringLiteral("マップ設定についてのトレース処理のON/OFF"));
  traceAction_->setToolTip(QStringLiteral("トレースON/OFF"));
  // A checkable action flips its own mark when triggered; re-reading MapTraceIsOn puts the mark
  // back when the toggle was refused during a run.
  connect(traceAction_, &QAction::triggered, this, [this] {
    if (!running_ && !RunActive()) ToggleMapTrace();
    traceAction_->setChecked(MapTraceIsOn());
  });
  traceOutputAction_ = analysis->addAction(QStringLiteral("Amﾄﾚｰｽ出力        (&A)"));
  traceOutputAction_->setStatusTip(QStringLiteral("マップ設定についてトレースを開始する"));
  traceOutputAction_->setToolTip(QStringLiteral("トレース開始"));
  connect(traceOutputAction_, &QAction::triggered, this, [this] {
    if (!running_ && !RunActive()) OutputMapTrace(this);
  });
  QMenu* logs = tools->addMenu(QStringLiteral("変換時ﾛｸﾞ表示(&K)"));
  const QString logItems[2] = {QStringLiteral("ﾎｽﾄ→Win(&G)..."), QStringLiteral("Win→ﾎｽﾄ(&P)...")};
  const char* logKeys[2] = {"Ctrl+G", "Ctrl+P"};
  // d = 0 is host → Windows on Ctrl+G, d = 1 Windows → host on Ctrl+P; each lambda captures its
  // own d by value.
  for (int d = 0; d < 2; ++d) {
    logActions_[d] = logs->addAction(logItems[d]);
    logActions_[d]->setShortcut(QKeySequence(QString::fromLatin1(logKeys[d])));
    connect(logActions_[d], &QAction::triggered, this, [this, d] { ShowLog(d); });
  }
  tools->addSeparator();
  // The settings dialogs reach the core with quiet runs on this thread: never during a run.
  connect(tools->addAction(QStringLiteral("変換設定(&A)...")), &QAction::triggered, this, [this] {
    // Busy() is checked as well, so the dialog cannot open while the run thread still works, even
    // outside a page run.
    if (running_ || RunActive() || runThread_->Busy()) return;
    SettingsDialog dialog(this);
    RunModal(&dialog);
    // Runs whether the dialog was accepted or cancelled, since a dialog may already have changed
    // the tables before it closed.
    RefreshFromCore();
  });
  QAction* hostSelection = tools->addAction(QStringLiteral("ﾎｽﾄ選択(&H)..."));
  hostSelection->setShortcut(QKeySequence(QStringLiteral("Ctrl+H")));
  connect(hostSelection, &QAction::triggered, this, [this] {
    if (running_ || RunActive() || runThread_->Busy()) return;
    HostSelectionDialog dialog(this);
    RunModal(&dialog);
    RefreshFromCore();
  });

  QMenu* help = menuBar()->addMenu(QStringLiteral("ﾍﾙﾌﾟ(&H)"));
  helpAction_ = help->addAction(QStringLiteral("ﾄﾋﾟｯｸの検索(&H)"));
  // The enabled state is fixed when the menu is built; the handler checks for the file again
  // because it may be gone by the time the item is chosen.
  helpAction_->setEnabled(QFileInfo::exists(HelpFilePath()));
  connect(helpAction_, &QAction::triggered, this, [] {
    const QString path = HelpFilePath();
    if (QFileInfo::exists(path)) QDesktopServices::openUrl(QUrl::fromLocalFile(path));
  });
  QAction* about = help->addAction(QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報(&A)..."));
  connect(about, &QAction::triggered, this, [this] { ShowAbout(); });
}

// The README installed beside the program and its data.
QString MainWindow::HelpFilePath() {
  // The CP932 install folder and file name are joined first, then turned into an OS path and into
  // a QString.
  return FromCp932(ToOsPath(InstallDirectory + "README.md"));
}

// The version box: the product title and the version of the build.
void MainWindow::ShowAbout() {
  // Two lines: the product title, then the version message filled with the build's version.
  const std::string text = std::string(kProductTitle) + "\n" + FormatMsg(Msg::AboutVersion, ZQ_VERSION);
  ShowMessageBox(this, FromCp932(text), UiText(Msg::CaptionAbout), kMbOk | kMbIconInformation);
}

// One viewer per direction: a second command raises the open one.
void MainWindow::ShowLog(int direction) {
  // logViewers_ holds QPointers, which become null when a viewer deletes itself on closing, so a
  // closed viewer is opened again here rather than raised.
  if (logViewers_[direction] != nullptr) {
    logViewers_[direction]->raise();
    logViewers_[direction]->activateWindow();
    return;
  }
  // A failed read returns nullptr and leaves the slot empty, so the next command tries the file
  // again.
  logViewers_[direction] = LogViewer::Open(this, direction);
}

void MainWindow::BuildPages(const ConversionPage pages[2]) {
  // On the first call there are no tabs yet and currentIndex() is -1, so the first tab is chosen.
  const int current = tabs_->currentIndex() < 0 ? 0 : tabs_->currentIndex();
  // Without blocking, removing and adding tabs would fire currentChanged into ShowCurrentPageBoxes
  // with a half-built pair; it is called once, explicitly, at the end instead.
  tabs_->blockSignals(true);
  while (tabs_->count() > 0) {
    QWidget* old = tabs_->widget(0);
    tabs_->removeTab(0);
    // deleteLater rather than delete, so the old page outlives any event still being delivered to
    // it.
    old->deleteLater();
  }
  for (int d = 0; d < 2; ++d) {
    pages_[d] = new ConversionPageWidget(pages[d]);
    pages_[d]->setAccessibleName(TabLabel(d));
    tabs_->addTab(pages_[d], TabLabel(d));
  }
  tabs_->setCurrentIndex(current);
  tabs_->blockSignals(false);
  ShowCurrentPageBoxes();
}

// The query and show-result boxes show the current page's values.
void MainWindow::ShowCurrentPageBoxes() {
  // Null when there is no current tab, and then the boxes keep their state.
  auto* page = qobject_cast<ConversionPageWidget*>(tabs_->currentWidget());
  if (page == nullptr) return;
  const ConversionPage& values = page->Values();
  QSignalBlocker a(showResult_);
  QSignalBlocker b(query_);
  showResult_->setChecked(values.showResult);
  query_->setChecked(values.query);
}

QString MainWindow::SummaryText() const {
  // Both summary boxes joined by a single newline, code-table summary first.
  return summary_[0]->toPlainText() + QLatin1Char('\n') + summary_[1]->toPlainText();
}

// After start-up, a run, a document's code tables: the summary, and the
// page pair of the host type now in force.
void MainWindow::RefreshFromCore() {
  std::string first;
  std::string second;
  MainWindowCodeTableSummary(first, second);
  QString text = FromCp932(first);
  // Only the code-table summary has its CRLF line ends turned into LF; the settings line is shown
  // as the core gives it.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  summary_[0]->setPlainText(text);
  summary_[1]->setPlainText(FromCp932(second));

  const char type = HostTypeInForce();
  // Same pair when both host types are or both are not PC-style: '2' to '3' keeps every page value
  // and rebuilds with the new host type, the same type rebuilds nothing, and '1' to '2' swaps to
  // the other pair.
  if (IsPcStyleHost(type) == IsPcStyleHost(hostType_)) {
    // Same pair; host '2' and '3' differ in the host EOF box only.
    if (type != hostType_) {
      hostType_ = type;
      // The values are copied out first because BuildPages replaces the widgets in pages_.
      ConversionPage pages[2] = {pages_[0]->Values(), pages_[1]->Values()};
      for (ConversionPage& p : pages) p.hostType = type;
      BuildPages(pages);
    }
    return;
  }
  hostType_ = type;
  const ConversionPage pages[2] = {SwapPagePair(pages_[0]->Values(), type),
                                   SwapPagePair(pages_[1]->Values(), type)};
  BuildPages(pages);
}

bool MainWindow::RunPage() {
  if (running_ || RunActive()) return false;
  auto* page = qobject_cast<ConversionPageWidget*>(tabs_->currentWidget());
  if (page == nullptr) return false;
  std::string line;
  PageFault fault;
  // On a page fault nothing starts: the warning is shown and focus goes to the field the fault
  // names.
  if (!BuildRunLine(page->Values(), &line, &fault)) {
    ShowMessageBox(this, UiText(fault.message), UiText(fault.caption), kMbOk | kMbIconWarning);
    page->FocusField(fault.field);
    return false;
  }
  running_ = true;
  // A copy, so RunEnded decides on the values the run used even after RefreshFromCore has rebuilt
  // the pages.
  ranPage_ = page->Values();
  run_->setEnabled(false);
  // The lambda holds its own copy of the command line, since it runs on the other thread after
  // this method returns; its result is the core's run result. A refused start puts the flag and
  // the button back.
  if (!runThread_->Start([line] {
        ExecuteCommands(kRunStringMode, line.c_str(), 0, nullptr);
        return CurrentRun.runResult;
      })) {
    running_ = false;
    run_->setEnabled(true);
    return false;
  }
  return true;
}

// The flag and the button come back first, then RefreshFromCore, because the run may have changed
// the code tables; the result display reads ranPage_ afterwards.
void MainWindow::RunEnded() {
  running_ = false;
  run_->setEnabled(true);
  RefreshFromCore();
  // A run that converted its files shows the first one it wrote when the
  // page asks for it; a failed or declined run shows nothing.
  if (ranPage_.showResult && CurrentRun.runResult == 0 && !CurrentRun.firstOutputFile.empty())
    FileDisplayDialog::Show(this, CurrentRun.firstOutputFile, ResultDisplayChoices(ranPage_));
  // Emitted last, so listeners find the button enabled and the pages rebuilt.
  emit runEnded();
}

void MainWindow::OpenStartDocument(const std::string& pathCp932) {
  // An empty path keeps the new document made in the constructor.
  if (!pathCp932.empty()) OpenDocumentFile(pathCp932);
}

// The file is read into a local document first, so doc_ and the pages stay as they were when
// opening fails.
bool MainWindow::OpenDocumentFile(const std::string& pathCp932) {
  if (running_ || RunActive()) return false;
  ZurezDocument doc;
  if (OpenDocument(pathCp932, &doc) != 0) return false;
  // Any page value other than the two conversion directions is refused.
  if (doc.page != kDocHostToWin && doc.page != kDocWinToHost) {
    // Diskette documents have no page here; they still run from the command line.
    ShowMessageBox(this, FromCp932(FormatMsg(Msg::DocBadFormat, pathCp932)),
                   FromCp932(CurrentRun.runTitle), kMbOk | kMbIconWarning);
    return false;
  }
  doc_ = doc;
  // The document's "cLoad" line has set the tables: its host type's pages.
  hostType_ = HostTypeInForce();
  ConversionPage pages[2];
  for (int d = 0; d < 2; ++d) LoadPageFromDocument(doc_, d, hostType_, &pages[d]);
  BuildPages(pages);
  // The document's page value is used directly as the tab index.
  tabs_->setCurrentIndex(doc_.page);
  // With hostType_ already equal to the type in force, RefreshFromCore finds the same pair and the
  // same type and only rewrites the summary, so the pages just loaded stay.
  RefreshFromCore();
  setWindowTitle(FromCp932(DocumentWindowTitle(doc_)));
  // The CP932 path is turned into an OS path and made absolute, so the recent list holds absolute
  // paths.
  ShowRecentFiles(AddRecentFile(QFileInfo(FromOsPath(ToOsPath(pathCp932))).absoluteFilePath()));
  return true;
}

bool MainWindow::OpenOsPath(const QString& path) {
  std::string name;
  // A path that ToCp932Strict rejects gets the bad-characters warning and is not opened.
  if (!ToCp932Strict(path, &name)) {
    ShowMessageBox(this, UiText(Msg::BadNameCharacters), UiText(Msg::CaptionOpenDocument),
                   kMbOk | kMbIconWarning);
    return false;
  }
  return OpenDocumentFile(name);
}

// Each call removes every old entry and rebuilds the whole list from `list`.
void MainWindow::ShowRecentFiles(const QStringList& list) {
  for (QAction* action : recentActions_) {
    fileMenu_->removeAction(action);
    action->deleteLater();
  }
  recentActions_.clear();
  for (int i = 0; i < list.size(); ++i) {
    QString shown = list[i];
    // A literal '&' is doubled so it shows as itself; the leading "&1", "&2"… give each entry its
    // number as its mnemonic.
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    auto* action = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(shown), fileMenu_);
    const QString path = list[i];
    // Each entry captures its own path by value.
    connect(action, &QAction::triggered, this, [this, path] {
      if (running_ || RunActive()) return;
      // An entry that no longer opens leaves the list.
      if (!OpenOsPath(path)) ShowRecentFiles(RemoveRecentFile(path));
    });
    // Inserting each entry before the anchor keeps the list order above the separator.
    fileMenu_->insertAction(recentAnchor_, action);
    recentActions_ << action;
  }
}

// A ".zq5" file dropped on the window opens (the first of several).
static QString DroppedDocument(const QMimeData* data) {
  // Returns the first local file whose name ends in ".zq5" in any letter case ("A.ZQ5" matches);
  // other URLs are skipped, and the result is empty when there is none.
  if (data == nullptr || !data->hasUrls()) return QString();
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile() && url.toLocalFile().endsWith(QStringLiteral(".zq5"), Qt::CaseInsensitive))
      return url.toLocalFile();
  }
  return QString();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  // Leaving the event unaccepted during a run, or without a document, shows the no-drop cursor.
  if (!running_ && !RunActive() && !DroppedDocument(event->mimeData()).isEmpty())
    event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QString path = DroppedDocument(event->mimeData());
  // Checked again at the drop, since a run may have started after the drag entered.
  if (path.isEmpty() || running_ || RunActive()) return;
  event->acceptProposedAction();
  OpenOsPath(path);
}

void MainWindow::NewDocumentAction() {
  if (running_ || RunActive()) return;
  // Any answer other than Yes keeps the current document.
  if (ShowMessageBox(this, UiText(Msg::NewDocumentQuestion), UiText(Msg::CaptionNewDocument),
                     kMbYesNo | kMbIconQuestion) != kIdYes)
    return;
  NewDocument(&doc_);
  // The run title goes back to the product title; OpenDocumentFile later uses it as its warning
  // caption.
  CurrentRun.runTitle = kProductTitle;
  // The code tables are not reset, so the new pages use the host type already in force.
  const ConversionPage pages[2] = {DefaultConversionPage(kPageHostToWin, hostType_),
                                   DefaultConversionPage(kPageWinToHost, hostType_)};
  BuildPages(pages);
  setWindowTitle(FromCp932(kProductTitle));
}

void MainWindow::OpenAction() {
  if (running_ || RunActive()) return;
  const QString chosen = ShowOpenFileDialog(this, UiText(Msg::CaptionOpenDocument), QString(),
                                            UiText(Msg::DocumentFilter));
  if (chosen.isEmpty()) return;
  OpenOsPath(chosen);
}

bool MainWindow::SaveAction(bool askName) {
  if (running_ || RunActive()) return false;
  auto* page = qobject_cast<ConversionPageWidget*>(tabs_->currentWidget());
  if (page == nullptr) return false;
  // The save settings come first; cancelling them writes nothing.
  SaveSettingsDialog settings(doc_, this);
  if (RunModal(&settings) != QDialog::Accepted) return false;
  std::string path = doc_.path;
  // A name is asked for on Save as and for a document never saved; the dialog starts from the
  // current path or the default name.
  if (askName || !doc_.hasFile) {
    const QString start = doc_.hasFile ? FromCp932(doc_.path) : UiText(Msg::DefaultDocumentName);
    const QString chosen = ShowSaveFileDialog(this, UiText(Msg::CaptionSaveAs), start,
                                              UiText(Msg::DocumentFilter), QStringLiteral("zq5"));
    if (chosen.isEmpty()) return false;
    if (!ToCp932Strict(chosen, &path)) {
      ShowMessageBox(this, UiText(Msg::BadNameCharacters), UiText(Msg::CaptionSaveAs),
                     kMbOk | kMbIconWarning);
      return false;
    }
  }
  // The copy is filled and saved, and doc_ takes it only after SaveDocument returns 0, so a page
  // fault or a failed write leaves the window's document as it was.
  ZurezDocument doc = doc_;
  SetSaveSettings(&doc, settings.ShowWindow(), settings.CloseWindow(), settings.WaitSeconds(),
                  settings.TitleCp932());
  // The current tab index is stored as the page; OpenDocumentFile makes it the current tab again
  // on opening.
  doc.page = tabs_->currentIndex();
  doc.codeTableFile = Process.currentCodeTableName;
  PageFault fault;
  if (!StorePageInDocument(page->Values(), &doc, &fault)) {
    ShowMessageBox(this, UiText(fault.message), UiText(fault.caption), kMbOk | kMbIconWarning);
    page->FocusField(fault.field);
    return false;
  }
  if (SaveDocument(path, doc) != 0) return false;
  doc.path = path;
  doc.hasFile = true;
  doc_ = doc;
  setWindowTitle(FromCp932(DocumentWindowTitle(doc_)));
  ShowRecentFiles(AddRecentFile(QFileInfo(FromOsPath(ToOsPath(path))).absoluteFilePath()));
  return true;
}

// The close prompt for changed code tables: Yes saves them with a quiet
// "csave" run and closes only when that worked; No closes; Cancel stays.
bool MainWindow::SaveModifiedTables() {
  // With no changed tables the window closes without asking.
  if (!TablesModified) return true;
  const std::string text = MsgText(Msg::TablesModifiedSave) + MsgText(Msg::TablesFileNameLabel) +
                           InstallDirectory + Process.currentCodeTableName;
  const int answer = ShowMessageBox(this, FromCp932(text), UiText(Msg::CaptionSaveTables),
                                    kMbYesNoCancel | kMbIconWarning);
  if (answer == kIdNo) return true;
  if (answer != kIdYes) return false;
  // The command and the table name are separated by a tab.
  const std::string line = "csave\t" + Process.currentCodeTableName;
  // A quiet run on this thread; it returns before the close goes on.
  const int code = ExecuteCommands(kRunStringMode | kRunQuiet, line.c_str(), 0, nullptr);
  // A failed save has said why; the window stays with the changes.
  return code == kExecRan && CurrentRun.runResult == 0;
}

// closed is emitted only when the close is accepted.
void MainWindow::closeEvent(QCloseEvent* event) {
  // A run goes on behind its modal progress window; the window stays.
  if (running_ || RunActive() || runThread_->Busy()) {
    event->ignore();
    return;
  }
  if (!SaveModifiedTables()) {
    event->ignore();
    return;
  }
  event->accept();
  emit closed();
}

}  // namespace zq
