// The simple map editor window over app/map_grid_editor (which holds every
// rule): the grid, the guide area, the edit menu and buttons, Didoz mode,
// ﾁｪｯｸ, the record length control, OK and ｷｬﾝｾﾙ; and the page's chooser
// between the two editors.
//
// Keyboard: every key of a cell acts on the selected cell as the guide
// says; F4 opens the input dialog of the column (ﾎﾟｼﾞｼｮﾝ, ﾃﾞｰﾀ形式 and the
// width cells, ﾌﾛｰ), as a double-click does; F2 opens the cell editor on the
// current text; Enter moves to the next cell; Ctrl+Z/X/C/V, Backspace and
// Delete are the row commands; Ctrl+I inserts a row (一行下げる); Shift+Space
// selects the whole row (Shift+Up/Down extend the selection), which Delete
// and 切り取り then remove.
//
// The conversion preview (gui/map_preview_controller.h) is one checked state
// behind "変換ﾌﾟﾚﾋﾞｭｰ(&P)" in the ﾂｰﾙ menu, the check box and the context
// menu; it is not available in Didoz mode (switching Didoz on ends it).
// While it is on, the row commands and their buttons are disabled, the grid's
// keys go to the preview ("0", "1", "2"; the others are refused) and F2, F4
// and double-clicks open nothing. It ends when the editor closes. Where the
// source is read as lines, the record control is the input form list
// "入力形式(&I)：" (it only steers the preview) instead of the record length.
// "WIN ｴﾃﾞｨﾀ(&E)" (Windows to host pages) opens the Windows file editor on the
// page's Windows file as a child of this dialog, usable while it is modal;
// closing the map editor first closes those windows and stays open when one
// of them is kept.
#pragma once
#include <QtWidgets/QDialog>

#include <memory>
#include <string>
#include <vector>

#include "app/map_grid_editor.h"
#include "gui/map_editors.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QKeyEvent;
class QTableWidget;

namespace zq {

class MapPreviewController;
struct MapPreviewSubject;

class SimpleMapEditorDialog : public QDialog {
  Q_OBJECT

 public:
  SimpleMapEditorDialog(const MapEditorSubject& subject, const std::string& mapText,
                        QWidget* parent = nullptr);
  ~SimpleMapEditorDialog() override;

  // OK's work (checks, questions); true when the editor may close with
  // Result()/ResultPage().
  bool TryOk();
  bool Done() const { return done_; }
  const std::string& Result() const { return result_; }
  // The page with the record length the user chose to give it.
  const ConversionPage& ResultPage() const { return resultPage_; }

  // For the tests and the screenshots.
  QTableWidget* Grid() const { return grid_; }
  QLabel* Guide() const { return guide_; }
  QCheckBox* DidozBox() const { return didoz_; }
  QPushButton* CheckButton() const { return check_; }
  QPushButton* OkButton() const { return ok_; }
  QSpinBox* RecordLength() const { return length_; }
  QLineEdit* CellEditor() const { return editor_; }
  QCheckBox* PreviewCheck() const { return previewCheck_; }
  QAction* PreviewAction() const { return previewAction_; }
  QPushButton* WinEditorButton() const { return winButton_; }
  QAction* WinEditorAction() const { return winAction_; }
  QComboBox* InputForm() const { return inputForm_; }  // nullptr for fixed records
  // The preview's controller; nullptr before the preview was first switched on.
  const MapPreviewController* Preview() const { return preview_; }
  const MapGridEditor& Editor() const { return *ed_; }
  // The column of the grid showing `column` (-1: not shown).
  int GridColumn(MapGridColumn column) const;

  void done(int r) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildColumns();
  void Redraw();
  void RedrawRow(int row);
  void ShowGuide();
  bool GridKey(QKeyEvent* event);
  void GridCharacter(int row, MapGridColumn column, char key);
  void OpenEditor(const std::string& text, bool kanjiLength);
  bool CloseEditor(bool commit);
  void MoveNext();
  void OpenDialogOfCell(int row, int gridColumn);
  void PositionDialog(int row);
  void FormatDialog(int row);
  void StatementDialog(int row, int choice);
  void Undo();
  void Copy();
  void Cut();
  void Paste();
  void Delete();
  void InsertRow();
  void ToggleDidoz(bool on);
  void RunCheck();
  void Cancel();
  void UpdateCommands();
  MapGridColumn ColumnAt(int gridColumn) const;
  bool WholeRowsSelected(int* first, int* last) const;
  void SelectedRows(int* first, int* last) const;
  void ShowFailure(const MapEditorFinish& f);
  MapPreviewSubject PreviewSubject() const;
  void TogglePreview(bool on);
  void StopPreview();
  void ShowPreviewChecked(bool on);
  bool Previewing() const;
  void OpenWinEditor();

  MapEditorSubject subject_;
  std::unique_ptr<MapGridEditor> ed_;
  ConversionPage resultPage_;
  std::string result_;
  bool done_ = false;
  bool editorKanjiLength_ = false;
  int editorRow_ = -1;
  int editorColumn_ = -1;
  QString failureGuide_;

  QTableWidget* grid_ = nullptr;
  QLabel* guide_ = nullptr;
  QLineEdit* editor_ = nullptr;
  QCheckBox* didoz_ = nullptr;
  QPushButton* check_ = nullptr;
  QPushButton* ok_ = nullptr;
  QSpinBox* length_ = nullptr;
  QAction* undo_ = nullptr;
  QAction* paste_ = nullptr;
  QPushButton* undoButton_ = nullptr;
  QPushButton* pasteButton_ = nullptr;
  // The row commands, disabled while previewing.
  std::vector<QAction*> editActions_;
  std::vector<QPushButton*> editButtons_;
  QAction* previewAction_ = nullptr;
  QAction* previewContext_ = nullptr;
  QCheckBox* previewCheck_ = nullptr;
  QAction* winAction_ = nullptr;
  QAction* winContext_ = nullptr;
  QPushButton* winButton_ = nullptr;
  QComboBox* inputForm_ = nullptr;
  MapPreviewController* preview_ = nullptr;
};

// The chooser "マップ設定" of a page: 簡易設定(&S) / 詳細設定(&D), starting on
// `*simple` (the page's last choice); false on Cancel.
bool ChooseMapEditor(QWidget* parent, bool* simple);

// The simple editor over a page: on OK *page holds the new map text and,
// where the record length control was used and accepted, the new length.
bool RunSimpleMapEditorOnPage(QWidget* parent, const MapEditorSubject& subject, ConversionPage* page);

}  // namespace zq
