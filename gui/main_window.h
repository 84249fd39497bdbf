// The main window: the two conversion pages of the host type in force as
// tabs, the code table summary, the menus, and the run of a page on the run
// thread with its progress window.
#pragma once
#include <QtWidgets/QMainWindow>

#include <string>

namespace zq {

class RunThread;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(RunThread* runThread, QWidget* parent = nullptr);
  ~MainWindow() override;

  // The document named at start-up (CP932 path; empty: a new document).
  void OpenStartDocument(const std::string& pathCp932);

 signals:
  // The window has closed (the process ends).
  void closed();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  RunThread* runThread_;
};

}  // namespace zq
