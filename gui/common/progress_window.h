// The progress window of a run: progress log, status line, error log, the two
// code table summary lines and the 中止 button, which reads 閉じる once the
// run is over. Lives on the GUI thread; QtFrontend feeds it.
#pragma once
#include <QtWidgets/QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace zq {

class ProgressWindow : public QDialog {
  Q_OBJECT

 public:
  explicit ProgressWindow(QWidget* parent = nullptr);

  // One progress message of the core (ProgressMessage values), texts as shown.
  void Show(int message, const QString& text, const QString& second);

  bool Done() const { return done_; }
  bool ClosedByUser() const { return closed_; }

  // For the tests and the screenshots.
  QString LogText() const;
  QString ErrorText() const;
  QString StatusText() const;
  QPushButton* Button() const { return button_; }

 signals:
  // The user closed the window after the end of the run (閉じる or X).
  void userClosed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void Append(QPlainTextEdit* edit, const QString& text);
  void ShowSummaryLine(QLineEdit* field, const QString& text);
  void Press();

  QPlainTextEdit* log_;
  QLineEdit* status_;
  QPlainTextEdit* errors_;
  QLineEdit* summary1_;
  QLineEdit* summary2_;
  QPushButton* button_;
  bool done_ = false;
  bool closed_ = false;
};

}  // namespace zq
