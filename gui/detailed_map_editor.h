// The detailed map editor: the map as free text with comments and line
// breaks, checked by the map compiler on OK and kept in parameter files
// (".p"). RunDetailedMapEditor (gui/map_editors.h) runs it modally.
//
// Window: the menus ﾌｧｲﾙ(&F) (開く, 保存) and 編集(&E) (元に戻す, 切り取り, ｺﾋﾟｰ,
// 貼り付け, 削除, すべて選択); below them one row with the same eight commands
// as picture buttons on the left and OK and ｷｬﾝｾﾙ on the right; the edit
// fills the rest and grows with the window. The pictures are the desktop
// icon theme's (document-open, document-save, edit-undo, edit-cut,
// edit-copy, edit-paste, edit-delete, edit-select-all); a session without a
// desktop theme (Qt's plain "hicolor") takes them from Adwaita when that is
// installed (Qt's fallback theme is set to it). When no theme has all eight
// the row of picture buttons is hidden and the menus do the work. Tab in the edit moves the focus on (a map needs no TAB
// character: blanks separate its words), so the dialog is usable by
// keyboard alone: Tab to OK and ｷｬﾝｾﾙ, Esc is ｷｬﾝｾﾙ, Alt+F and Alt+E open
// the menus.
//
// Text: the edit holds at most kMapEditTextMax CP932 bytes, a line end
// counted as CR LF. Typing, pasting or dropping what would pass that is
// refused whole with "バッファがいっぱいです．これ以上編集できません．"
// (never cut), a character without a CP932 form with a beep. The text is
// saved and checked with CR LF line ends.
//
// OK flattens and compiles the text for the page's direction
// (CheckMapSource): an error shows its map message and selects its source
// line (not for message 0, a full code area or a program error); text left
// after the map shows "パラメータが余分です．" and selects its line; the
// editor stays open. A clean text, or one with nothing but comments and
// blanks (no map), closes it: MapText() is the flattened text.
//
// Opening reads the file (ReadMapParameterFile: a final 0x1A dropped, a
// file too big refused with "パラメータバッファがいっぱいです．") and shows
// MapSourceOfParameterFile of it; a file whose bytes are not CP932 text
// (they would not come back the same when saved) is refused with the
// "ファイル形式が違う為、読み込めません．" message. The last file opened or
// saved is remembered for the life of the program ("Untitled.p" at first).
#pragma once
#include <QtWidgets/QDialog>
#include <QtWidgets/QPlainTextEdit>

#include <string>

#include "gui/map_editors.h"

class QAction;
class QToolBar;

namespace zq {

// The edit of the map text with the byte limit and the CP932 check.
class MapSourceEdit : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit MapSourceEdit(QWidget* parent = nullptr);

  // True when `inserted` may replace the selection: a CP932 text that keeps
  // the whole within kMapEditTextMax bytes. Otherwise it says why (a beep
  // or the buffer-full box) and gives false.
  bool MayInsert(const QString& inserted);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;
};

class DetailedMapEditor : public QDialog {
  Q_OBJECT

 public:
  DetailedMapEditor(const MapEditorSubject& subject, const std::string& mapText, QWidget* parent);

  // The flattened text of the edit: what the page keeps after OK.
  std::string MapText() const;
  MapSourceEdit* Edit() const { return edit_; }
  QToolBar* Pictures() const { return pictures_; }
  // The edit's text as CP932 with CR LF line ends; false when it holds a
  // character without a CP932 form.
  bool SourceText(std::string* cp932) const;

  void OpenFile();
  void SaveFile();

  // The last parameter file opened or saved (an OS path), "Untitled.p" at first.
  static QString LastFile();

 public slots:
  void accept() override;  // OK: check the map, close when it is clean
  void reject() override;  // ｷｬﾝｾﾙ, Esc, the close button: ask when changed

 private:
  void SelectLine(uint32_t line);
  void ReplaceText(const QString& text);

  MapEditorSubject subject_;
  MapSourceEdit* edit_;
  QToolBar* pictures_;
  QString starting_;
};

}  // namespace zq
