// "Winファイル編集": a modeless window over tools/win_file_editor that edits a
// file in place through record windows of at most 256 bytes (address
// column, hexadecimal area, character area, record scroll bar).
//
// Contract for the windows that open it (the Windows filer, the map editor's
// "WIN ｴﾃﾞｨﾀ(&E)"):
// - OpenWinFileEditorWindow makes the editor a child window of `parent`, so
//   that it takes input while `parent` is a modal dialog; it is shown at once
//   and deletes itself when closed. At most kEditorOpenMax (8) editors are
//   open in the process; one more shows "Ｗｉｎファイル編集はこれ以上開けません．"
//   and nothing opens. A file that cannot be opened or read shows the
//   failure's warning (caption "Winファイル編集") and nothing opens.
// - A window that closes with unsaved edits asks first; a parent that is
//   about to close calls CloseWinFileEditorWindows, and stays open when it
//   returns false (the user kept an editor with its edits). A parent that is
//   deleted takes its editors with it without asking.
// Decisions: the column origin button ("0～"/"1～") counts the address column
// from 0 or 1; 書き込み is enabled while the window holds edits; the
// keyboard moves by byte in the areas, Ctrl+Up/Ctrl+Down step by window and
// PageUp/PageDown to the record boundaries, as the scroll bar does.
#pragma once
#include <QtWidgets/QDialog>

#include <string>

#include "tools/win_file_editor.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QSpinBox;

namespace zq {

class EditorByteArea;

// Opens an editor on the file at `osPath` (as the OS spells it). False after
// the box that tells why nothing opened.
bool OpenWinFileEditorWindow(QWidget* parent, const std::string& osPath);
// The same for a Windows-form name of the command language (CP932, e.g. a
// page's file name "\dir\file" or "A:DATA.DAT"), resolved through the
// virtual drives as the conversions resolve it; the name is shown as given.
bool OpenWinFileEditorForName(QWidget* parent, const std::string& nameCp932);
// Closes the editors that are children of `parent` (each asks about unsaved
// edits). False when one of them stayed open.
bool CloseWinFileEditorWindows(QWidget* parent);
// Editors open in the process.
int OpenWinFileEditorCount();

class WinFileEditorWindow : public QDialog {
  Q_OBJECT

 public:
  // OpenWinFileEditorWindow and OpenWinFileEditorForName: `nameCp932` is the
  // name shown.
  static bool Open(QWidget* parent, const std::string& osPath, const std::string& nameCp932);
  ~WinFileEditorWindow() override;

  const WinFileEditor& Editor() const { return editor_; }
  EditorMode Mode() const;
  bool HostSide() const;
  // For the tests and the screenshots.
  EditorByteArea* HexArea() const { return hex_; }
  EditorByteArea* CharArea() const { return chars_; }
  QLabel* PositionLabel() const { return position_; }
  QLabel* SizeLabel() const { return size_; }
  QSpinBox* RecordLengthBox() const { return length_; }
  QRadioButton* WinButton() const { return win_; }
  QRadioButton* HostButton() const { return host_; }
  QComboBox* ModeList() const { return modes_; }
  QPushButton* OriginButton() const { return origin_; }
  QPushButton* ReadButton() const { return read_; }
  QPushButton* WriteButton() const { return write_; }
  QPushButton* OutputButton() const { return output_; }
  QPushButton* ViewButton() const { return view_; }
  QPushButton* CloseButton() const { return close_; }
  QScrollBar* ScrollBar() const { return scroll_; }

  // The buttons' actions (public for the tests).
  void Reload();
  void Write();
  void OutputToFile();
  void ViewContents();
  // Moves to window `index` after the question about unsaved edits; false
  // when the user kept the window.
  bool MoveTo(uint64_t index);

  // Keys of the hexadecimal and character areas; false when not theirs.
  bool AreaKey(EditorByteArea* area, QKeyEvent* event);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  WinFileEditorWindow(QWidget* parent, WinFileEditor editor, const std::string& nameCp932);

  // True when there are no edits or the user lets them go.
  bool EditsMayGo();
  void ShowWindow();
  void ShowModes();
  void RecordLengthChosen();
  void ScrollAction(int action);
  void MoveCursor(long step);
  void Warn(Msg failure);
  int Box(Msg text, unsigned style);

  WinFileEditor editor_;
  std::string name_;  // CP932, as shown
  EditorMode modes_by_side_[2];
  int origin_value_ = 0;
  bool leaving_ = false;  // the user has let the edits go
  size_t cursor_ = 0;   // byte of the window
  int nibble_ = 0;      // 0: the first hexadecimal digit
  QLineEdit* nameField_;
  QLabel* size_;
  QLabel* position_;
  QPushButton* origin_;
  QSpinBox* length_;
  QRadioButton* win_;
  QRadioButton* host_;
  QComboBox* modes_;
  EditorByteArea* address_;
  EditorByteArea* hex_;
  EditorByteArea* chars_;
  QScrollBar* scroll_;
  QPushButton* read_;
  QPushButton* write_;
  QPushButton* output_;
  QPushButton* view_;
  QPushButton* close_;
};

// One column of the editor's window: a header line, then one line per 16
// bytes; the hexadecimal and character areas take the keyboard focus and
// show the cursor.
class EditorByteArea : public QWidget {
  Q_OBJECT

 public:
  EditorByteArea(WinFileEditorWindow* owner, int columns, bool focusable);
  void SetLines(const QString& header, const QStringList& lines);
  // The cursor's column and line (-1: none), `width` columns wide.
  void SetCursor(int column, int line, int width);
  QStringList Lines() const { return lines_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  WinFileEditorWindow* owner_;
  int columns_;
  QString header_;
  QStringList lines_;
  int cursorColumn_ = -1, cursorLine_ = -1, cursorWidth_ = 1;
};

}  // namespace zq
