// The main window: the two conversion pages of the host type in force as
// tabs (swapped for the other pair when a code table of another host type is
// loaded), the query and show-result boxes and the run button, the code
// table summary and the menus. A page runs on the run thread behind its
// application-modal progress window; closing is ignored while it runs.
#pragma once
#include <QtCore/QPointer>
#include <QtWidgets/QMainWindow>

#include <string>

#include "app/conversion_page.h"
#include "app/document.h"
#include "gui/log_viewer.h"

class QAction;
class QCheckBox;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace zq {

class ConversionPageWidget;

class RunThread;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(RunThread* runThread, QWidget* parent = nullptr);
  ~MainWindow() override;

  // The document named at start-up (CP932 path; empty: a new document).
  void OpenStartDocument(const std::string& pathCp932);
  // Opens a document (CP932 path): its code tables and its page. False
  // after the failure's box.
  bool OpenDocumentFile(const std::string& pathCp932);

  // Save and Save as from the menu (public for the tests).
  bool Save(bool askName) { return SaveAction(askName); }

  // Runs the page shown (the run button). False when nothing was started.
  bool RunPage();
  // After the code tables changed (a run, a document, a settings dialog):
  // the summary, and the page pair of the host type now in force.
  void RefreshFromCore();

  // For the tests and the screenshots.
  ConversionPageWidget* Page(int direction) const { return pages_[direction]; }
  QTabWidget* Tabs() const { return tabs_; }
  QCheckBox* QueryBox() const { return query_; }
  QCheckBox* ShowResultBox() const { return showResult_; }
  QPushButton* RunButton() const { return run_; }
  char HostType() const { return hostType_; }
  QString SummaryText() const;
  // The recent-file entries of the file menu, newest first.
  QList<QAction*> RecentActions() const { return recentActions_; }
  // ﾂｰﾙ → ﾏｯﾌﾟ解析: dumps [0 binary, 1 text][direction], trace on/off, output.
  QAction* MapDumpAction(bool binary, int direction) const {
    return mapDumpActions_[binary ? 0 : 1][direction];
  }
  QAction* TraceAction() const { return traceAction_; }
  QAction* TraceOutputAction() const { return traceOutputAction_; }
  // 変換時ﾛｸﾞ表示 (Ctrl+G, Ctrl+P) and the viewer open for a direction.
  QAction* LogAction(int direction) const { return logActions_[direction]; }
  LogViewer* OpenLog(int direction) const { return logViewers_[direction]; }
  QAction* HelpAction() const { return helpAction_; }
  // ﾂｰﾙ → Win ﾌｧｲﾗ.
  QAction* FilerAction() const { return filerAction_; }
  // The installed README the help command opens (it is disabled when absent).
  static QString HelpFilePath();
  void ShowAbout();

 signals:
  // The window has closed (the process ends).
  void closed();
  // A page run has ended (after the page state is back).
  void runEnded();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildMenus();
  void BuildPages(const ConversionPage pages[2]);
  void ShowCurrentPageBoxes();
  void RunEnded();
  bool SaveModifiedTables();
  void NewDocumentAction();
  void OpenAction();
  // Save (`askName` false: the document's own file, when it has one) and
  // Save as. False when nothing was written.
  bool SaveAction(bool askName);
  // Opens an OS path (UTF-8) from the recent-file list or a drop.
  bool OpenOsPath(const QString& path);
  void ShowRecentFiles(const QStringList& list);
  void ShowLog(int direction);

  RunThread* runThread_;
  bool running_ = false;
  ConversionPage ranPage_;  // the page of the run under way
  char hostType_ = '1';
  ZurezDocument doc_;
  QTabWidget* tabs_ = nullptr;
  ConversionPageWidget* pages_[2] = {};
  QCheckBox* showResult_ = nullptr;
  QCheckBox* query_ = nullptr;
  QPushButton* run_ = nullptr;
  QPlainTextEdit* summary_[2] = {};
  QMenu* fileMenu_ = nullptr;
  QAction* recentAnchor_ = nullptr;
  QList<QAction*> recentActions_;
  QAction* mapDumpActions_[2][2] = {};
  QAction* traceAction_ = nullptr;
  QAction* traceOutputAction_ = nullptr;
  QAction* logActions_[2] = {};
  QAction* helpAction_ = nullptr;
  QAction* filerAction_ = nullptr;
  QPointer<LogViewer> logViewers_[2];
};

}  // namespace zq
