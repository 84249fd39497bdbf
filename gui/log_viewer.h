// The viewer of an unconverted-kanji log ("Zqglog.txt" host -> Windows,
// "Zqplog.txt" Windows -> host, in the install folder): a modeless window
// with the first 65,664 bytes of the file, read once when it opens, in a
// read-only fixed-pitch text box, and one button 閉じる. The main window keeps
// one per direction (a second command raises the open one).
#pragma once
#include <QtWidgets/QDialog>

class QPlainTextEdit;

namespace zq {

class LogViewer : public QDialog {
  Q_OBJECT

 public:
  // Reads the direction's log (0 host -> Windows, 1 Windows -> host) and
  // returns its window, shown 35 pixels right of and 25 above `owner` (kept
  // on the owner's screen); nullptr
  // after the warning "ファイルがオープンできません．" (or the close failure's)
  // when the file cannot be read. The window deletes itself when closed.
  static LogViewer* Open(QWidget* owner, int direction);

  QPlainTextEdit* TextBox() const { return text_; }

 private:
  LogViewer(QWidget* owner, int direction, const QString& text);

  QPlainTextEdit* text_;
};

}  // namespace zq
