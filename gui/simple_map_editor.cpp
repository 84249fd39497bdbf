// The simple map editor window: a thin grid over MapGridEditor.
#include "gui/simple_map_editor.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

#include "app/system_file.h"
#include "command/frontend.h"
#include "gui/common/accessible_names.h"
#include "gui/common/boxes.h"
#include "gui/common/controls.h"
#include "gui/common/fonts.h"
#include "gui/common/qt_text.h"
#include "gui/map_format_dialog.h"
#include "gui/map_preview_controller.h"
#include "gui/map_statement_dialog.h"
#include "gui/win_file_editor_window.h"
#include "platform/paths.h"

namespace zq {
namespace {

int Ask(QWidget* owner, const std::string& text, Msg caption) {
  return ShowMessageBox(owner, FromCp932(text), UiText(caption), kMbYesNo | kMbIconQuestion);
}

void Warn(QWidget* owner, Msg text, Msg caption) {
  ShowMessageBox(owner, UiText(text), UiText(caption), kMbOk | kMbIconWarning);
}

QString WindowCaption(const MapEditorSubject& s) {
  return QStringLiteral("マップ設定（簡易）    ") +
         (s.direction == Direction::HostToWin ? QStringLiteral("ホスト → Ｗｉｎ ")
                                              : QStringLiteral("Ｗｉｎ → ホスト ")) +
         (s.random ? QStringLiteral("ランダムファイル変換") : QStringLiteral("データファイル変換"));
}

QLineEdit* LabelledEdit(QGridLayout* grid, int row, const QString& label, QLabel** labelOut = nullptr) {
  auto* edit = new QLineEdit;
  auto* l = new QLabel(label);
  l->setBuddy(edit);
  edit->setAccessibleName(SpokenName(label));
  grid->addWidget(l, row, 0);
  grid->addWidget(edit, row, 1);
  if (labelOut != nullptr) *labelOut = l;
  return edit;
}

// Typed text as CP932; false (with a beep) when a character has no CP932 form.
bool Typed(const QString& text, std::string* cp932) {
  if (ToCp932Strict(text, cp932)) return true;
  Beep();
  return false;
}

}  // namespace

// Builds the MapGridEditor before any widget, because the Didoz box, the record control and the
// columns all read from it. Widgets are then laid out from top to bottom, and BuildColumns, Redraw
// and UpdateCommands run last, once every pointer they touch has been assigned.
SimpleMapEditorDialog::SimpleMapEditorDialog(const MapEditorSubject& subject, const std::string& mapText,
                                             QWidget* parent)
    : QDialog(parent), subject_(subject), resultPage_(subject.page) {
  const MapDirection direction = subject.direction;
  // The editor parses mapText itself; the third argument is true exactly when the subject is not a
  // random-file conversion.
  ed_ = std::make_unique<MapGridEditor>(mapText, direction, !subject.random, subject.pcStyleHost);
  setWindowTitle(WindowCaption(subject));
  setAccessibleName(windowTitle());
  setSizeGripEnabled(true);
  auto* outer = new QVBoxLayout(this);

  // Menus: 編集 and ﾂｰﾙ.
  auto* menus = new QMenuBar;
  QMenu* edit = menus->addMenu(QStringLiteral("編集(&E)"));
  // undo_ and paste_ are kept apart from editActions_ because their enabled state also depends on
  // the undo history and the clipboard, not only on whether a preview runs.
  undo_ = edit->addAction(QStringLiteral("元に戻す(&U)"), this, &SimpleMapEditorDialog::Undo);
  editActions_.push_back(edit->addAction(QStringLiteral("切り取り(&T)"), this, &SimpleMapEditorDialog::Cut));
  editActions_.push_back(edit->addAction(QStringLiteral("ｺﾋﾟｰ(&C)"), this, &SimpleMapEditorDialog::Copy));
  paste_ = edit->addAction(QStringLiteral("貼り付け(&P)"), this, &SimpleMapEditorDialog::Paste);
  editActions_.push_back(edit->addAction(QStringLiteral("削除(&D)"), this, &SimpleMapEditorDialog::Delete));
  editActions_.push_back(edit->addAction(QStringLiteral("一行下げる(&I)"), this, &SimpleMapEditorDialog::InsertRow));
  QMenu* tools = menus->addMenu(QStringLiteral("ﾂｰﾙ(&T)"));
  // The checkable tools action, the check box and the grid's context action all drive
  // TogglePreview; ShowPreviewChecked keeps their three check marks in step.
  previewAction_ = tools->addAction(QStringLiteral("変換ﾌﾟﾚﾋﾞｭｰ(&P)"));
  previewAction_->setCheckable(true);
  connect(previewAction_, &QAction::triggered, this, &SimpleMapEditorDialog::TogglePreview);
  winAction_ = tools->addAction(QStringLiteral("WIN ｴﾃﾞｨﾀ(&E)"), this, &SimpleMapEditorDialog::OpenWinEditor);
  outer->setMenuBar(menus);

  // The button row.
  auto* buttons = new QHBoxLayout;
  // Builds one toolbar button. With TabFocus a click does not take the keyboard focus from the
  // grid, and autoDefault off keeps Return from pressing a button, so Return stays with GridKey.
  auto button = [&](const QString& text, const QString& spoken, void (SimpleMapEditorDialog::*slot)()) {
    auto* b = new QPushButton(text);
    b->setAccessibleName(spoken);
    b->setToolTip(spoken);
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::TabFocus);
    connect(b, &QPushButton::clicked, this, slot);
    buttons->addWidget(b);
    return b;
  };
  // The undo and paste buttons are held on their own, like their menu actions; the rest go into
  // editButtons_, which UpdateCommands enables or disables as one group.
  undoButton_ = button(QStringLiteral("元に戻す"), QStringLiteral("元に戻す"), &SimpleMapEditorDialog::Undo);
  editButtons_.push_back(button(QStringLiteral("切り取り"), QStringLiteral("切り取り"), &SimpleMapEditorDialog::Cut));
  editButtons_.push_back(button(QStringLiteral("ｺﾋﾟｰ"), QStringLiteral("ｺﾋﾟｰ"), &SimpleMapEditorDialog::Copy));
  pasteButton_ = button(QStringLiteral("貼り付け"), QStringLiteral("貼り付け"), &SimpleMapEditorDialog::Paste);
  editButtons_.push_back(
      button(QStringLiteral("一行下げる"), QStringLiteral("一行下げる"), &SimpleMapEditorDialog::InsertRow));
  editButtons_.push_back(button(QStringLiteral("削除"), QStringLiteral("削除"), &SimpleMapEditorDialog::Delete));
  buttons->addSpacing(12);
  // "(&P)" is the preview's key in the window; the button's "(&E)" would clash
  // with the 編集 menu, so it is reached by Tab or through the ﾂｰﾙ menu.
  previewCheck_ = new QCheckBox(QStringLiteral("変換ﾌﾟﾚﾋﾞｭｰ(&P)"));
  previewCheck_->setAccessibleName(QStringLiteral("変換ﾌﾟﾚﾋﾞｭｰ"));
  // toggled also fires when the state is set from code, which is why ShowPreviewChecked blocks
  // this box's signals while it mirrors the preview state.
  connect(previewCheck_, &QCheckBox::toggled, this, &SimpleMapEditorDialog::TogglePreview);
  buttons->addWidget(previewCheck_);
  winButton_ = button(QStringLiteral("WIN ｴﾃﾞｨﾀ"), QStringLiteral("WIN ｴﾃﾞｨﾀ"), &SimpleMapEditorDialog::OpenWinEditor);
  buttons->addStretch(1);
  didoz_ = new QCheckBox(QStringLiteral("Didoz(&A)"));
  didoz_->setAccessibleName(QStringLiteral("Didoz"));
  // Starts from the editor's mode; a click goes through ToggleDidoz, which can refuse and put the
  // check back without re-entering itself.
  didoz_->setChecked(ed_->Didoz());
  connect(didoz_, &QCheckBox::toggled, this, &SimpleMapEditorDialog::ToggleDidoz);
  buttons->addWidget(didoz_);
  check_ = new QPushButton(QStringLiteral("ﾁｪｯｸ(&C)"));
  check_->setAccessibleName(QStringLiteral("ﾁｪｯｸ"));
  check_->setAutoDefault(false);
  connect(check_, &QPushButton::clicked, this, &SimpleMapEditorDialog::RunCheck);
  buttons->addWidget(check_);
  outer->addLayout(buttons);

  // The record control: the record length, or for a source read as lines
  // the input form the preview reads it in.
  const MapRecordLength length = MapRecordLengthOf(subject.page);
  // At most one record control exists: a combo when the preview reads the source as lines,
  // otherwise a spin box when the page uses a record length, otherwise none. Because of this,
  // inputForm_ and length_ are null-checked wherever they are read.
  if (RecordControlOf(PreviewSubject()) == PreviewRecordControl::InputForm) {
    auto* row = new QHBoxLayout;
    inputForm_ = new QComboBox;
    inputForm_->addItems({QStringLiteral("ﾌﾟﾘﾝﾄ"), QStringLiteral("ﾃﾞﾘﾐﾀ(ｺﾝﾏ)"), QStringLiteral("ﾃﾞﾘﾐﾀ(ﾀﾌﾞ)"),
                          QStringLiteral("ﾃﾞﾘﾐﾀ(ｽﾍﾟｰｽ)")});
    // The preset from PreviewSubject picks the entry shown at first; TogglePreview later passes
    // the combo's current index as the preview's control value.
    inputForm_->setCurrentIndex(PresetRecordControl(PreviewSubject()));
    row->addWidget(NamedLabel(QStringLiteral("入力形式(&I)："), inputForm_));
    row->addWidget(inputForm_);
    row->addStretch(1);
    outer->addLayout(row);
  } else if (length.used) {
    auto* row = new QHBoxLayout;
    length_ = new QSpinBox;
    length_->setRange(kHostSizeMin, kHostSizeMax);
    // The stored length is clamped into the spin range, so a page value below kHostSizeMin shows
    // as kHostSizeMin and is written back as that value on OK.
    length_->setValue(std::clamp(length.value, kHostSizeMin, kHostSizeMax));
    row->addWidget(NamedLabel(QStringLiteral("入力ﾚｺｰﾄﾞ長(&I)："), length_));
    row->addWidget(length_);
    row->addStretch(1);
    outer->addLayout(row);
  }

  // The grid.
  grid_ = new QTableWidget(kMapGridRows, 0);
  grid_->setFont(FixedDialogFont());
  // Qt's own cell editors never open; typing reaches GridKey through the event filter, and text
  // entry uses the overlay editor_.
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionMode(QAbstractItemView::ContiguousSelection);
  grid_->setAccessibleName(QStringLiteral("マップ"));
  // Tab leaves the grid for the next widget instead of stepping between cells.
  grid_->setTabKeyNavigation(false);
  QStringList numbers;
  for (int i = 1; i <= kMapGridRows; ++i) numbers << QString::number(i);
  grid_->setVerticalHeaderLabels(numbers);
  // Each row is the fixed font's line height plus 6 pixels.
  grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
  grid_->setCornerButtonEnabled(false);
  grid_->installEventFilter(this);
  // A right click shows the actions added to the grid below, in the order they are added.
  grid_->setContextMenuPolicy(Qt::ActionsContextMenu);
  for (auto [text, slot] : std::initializer_list<std::pair<QString, void (SimpleMapEditorDialog::*)()>>{
           {QStringLiteral("元に戻す"), &SimpleMapEditorDialog::Undo},
           {QStringLiteral("切り取り"), &SimpleMapEditorDialog::Cut},
           {QStringLiteral("ｺﾋﾟｰ"), &SimpleMapEditorDialog::Copy},
           {QStringLiteral("貼り付け"), &SimpleMapEditorDialog::Paste},
           {QStringLiteral("現在の行以降を一行下げる"), &SimpleMapEditorDialog::InsertRow},
           {QStringLiteral("削除"), &SimpleMapEditorDialog::Delete}}) {
    auto* a = new QAction(text, grid_);
    connect(a, &QAction::triggered, this, slot);
    grid_->addAction(a);
    // The context actions join editActions_, so a running preview disables them along with the
    // menu actions and buttons.
    editActions_.push_back(a);
  }
  previewContext_ = new QAction(QStringLiteral("変換ﾌﾟﾚﾋﾞｭｰ"), grid_);
  previewContext_->setCheckable(true);
  connect(previewContext_, &QAction::triggered, this, &SimpleMapEditorDialog::TogglePreview);
  grid_->addAction(previewContext_);
  winContext_ = new QAction(QStringLiteral("Win ｴﾃﾞｨﾀ"), grid_);
  connect(winContext_, &QAction::triggered, this, &SimpleMapEditorDialog::OpenWinEditor);
  grid_->addAction(winContext_);
  // Moving to another cell drops any failure message, so the guide shows the help for the new
  // cell.
  connect(grid_, &QTableWidget::currentCellChanged, this, [this] {
    failureGuide_.clear();
    ShowGuide();
  });
  // A double click does the same as F4 in GridKey.
  connect(grid_, &QTableWidget::cellDoubleClicked, this, &SimpleMapEditorDialog::OpenDialogOfCell);
  outer->addWidget(grid_, 1);

  // A child of the viewport, so the rectangle from visualRect places it exactly over the cell; it
  // stays hidden until OpenEditor.
  editor_ = new QLineEdit(grid_->viewport());
  editor_->hide();
  // The filter turns Return or Enter into a commit and Escape into a cancel, and commits when the
  // editor loses focus.
  editor_->installEventFilter(this);
  editor_->setFont(grid_->font());

  // The guide area.
  auto* guideBox = new QGroupBox(QStringLiteral("ガイド"));
  auto* guideLayout = new QVBoxLayout(guideBox);
  guide_ = new QLabel;
  guide_->setFont(FixedDialogFont());
  // Leaves room for four lines of guide text plus 8 pixels.
  guide_->setMinimumHeight(guide_->fontMetrics().height() * 4 + 8);
  guide_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  guide_->setAccessibleName(QStringLiteral("ガイド"));
  guide_->setTextInteractionFlags(Qt::NoTextInteraction);
  guideLayout->addWidget(guide_);
  outer->addWidget(guideBox);

  auto* okRow = new QHBoxLayout;
  okRow->addStretch(1);
  ok_ = new QPushButton(QStringLiteral("OK"));
  auto* cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"));
  ok_->setAutoDefault(false);
  cancel->setAutoDefault(false);
  connect(ok_, &QPushButton::clicked, this, [this] {
    // The dialog closes only when TryOk has stored a result; any refusal leaves it open.
    if (TryOk()) accept();
  });
  connect(cancel, &QPushButton::clicked, this, &SimpleMapEditorDialog::reject);
  okRow->addWidget(ok_);
  okRow->addWidget(cancel);
  outer->addLayout(okRow);

  // BuildColumns must come before Redraw, because RedrawRow places items by grid column index.
  BuildColumns();
  Redraw();
  grid_->setCurrentCell(0, 0);
  grid_->setFocus();
  resize(900, 620);
  UpdateCommands();
}

// preview_ is a raw pointer owned here; it is deleted in the destructor body, before QDialog
// destroys the child widgets that include grid_.
SimpleMapEditorDialog::~SimpleMapEditorDialog() {
  // The preview gives the grid back while the grid still stands.
  delete preview_;
}

// Turns a grid column index into the editor's column kind. An index outside the layout, such as -1
// when no cell is current, falls back to Comment.
MapGridColumn SimpleMapEditorDialog::ColumnAt(int gridColumn) const {
  const std::vector<MapGridColumn> columns = ed_->Columns();
  if (gridColumn < 0 || gridColumn >= static_cast<int>(columns.size())) return MapGridColumn::Comment;
  return columns[gridColumn];
}

// The reverse of ColumnAt: -1 when the current layout has no column of that kind.
int SimpleMapEditorDialog::GridColumn(MapGridColumn column) const {
  const std::vector<MapGridColumn> columns = ed_->Columns();
  for (size_t i = 0; i < columns.size(); ++i)
    if (columns[i] == column) return static_cast<int>(i);
  return -1;
}

// The one place the grid's columns are set up (titles, widths).
void SimpleMapEditorDialog::BuildColumns() {
  // Widths are counted in widths of the character '0': Flow gets 22, so its width is 22 × unit + 8
  // pixels. Kinds not listed in the switch get 10, and the last section stretches to fill the
  // grid.
  const std::vector<MapGridColumn> columns = ed_->Columns();
  grid_->setColumnCount(static_cast<int>(columns.size()));
  QStringList titles;
  for (MapGridColumn c : columns) titles << QString::fromUtf8(ed_->Heading(c));
  grid_->setHorizontalHeaderLabels(titles);
  const int unit = grid_->fontMetrics().horizontalAdvance(QLatin1Char('0'));
  for (size_t i = 0; i < columns.size(); ++i) {
    int chars = 10;
    switch (columns[i]) {
      case MapGridColumn::Flow: chars = 22; break;
      case MapGridColumn::Position: chars = 11; break;
      case MapGridColumn::Format: chars = 11; break;
      case MapGridColumn::Input: chars = 13; break;
      case MapGridColumn::Output: chars = 13; break;
      case MapGridColumn::Quote: chars = 6; break;
      case MapGridColumn::Mark: chars = 12; break;
      case MapGridColumn::Comment: chars = 40; break;
    }
    grid_->setColumnWidth(static_cast<int>(i), unit * chars + 8);
  }
  grid_->horizontalHeader()->setStretchLastSection(true);
}

void SimpleMapEditorDialog::Redraw() {
  // Signals are blocked while many items change text, so the grid emits nothing while it is
  // rebuilt; ShowGuide then runs once at the end.
  const QSignalBlocker block(grid_);
  for (int r = 0; r < kMapGridRows; ++r) RedrawRow(r);
  ShowGuide();
}

void SimpleMapEditorDialog::RedrawRow(int row) {
  const std::vector<MapGridColumn> columns = ed_->Columns();
  for (size_t c = 0; c < columns.size(); ++c) {
    const QString text = FromCp932(ed_->CellText(row, columns[c]));
    QTableWidgetItem* item = grid_->item(row, static_cast<int>(c));
    // Cells that have always been empty get no item. An item that exists is kept and set to empty
    // text rather than removed.
    if (item == nullptr) {
      if (text.isEmpty()) continue;
      item = new QTableWidgetItem;
      grid_->setItem(row, static_cast<int>(c), item);
    }
    // Text is set only when it differs, so rows that did not change are not repainted.
    if (item->text() != text) item->setText(text);
  }
}

void SimpleMapEditorDialog::ShowGuide() {
  if (Previewing()) return;  // the preview's guide stands until it ends
  // With no current cell, row 0 and grid column 0 supply the guide.
  const int row = std::max(grid_->currentRow(), 0);
  const MapGridColumn column = ColumnAt(std::max(grid_->currentColumn(), 0));
  QString text = FromCp932(ed_->GuideText(row, column));
  // A failure message from a refused key or commit replaces the cell's help until the cell changes
  // or a later edit clears it.
  if (!failureGuide_.isEmpty()) text = failureGuide_;
  guide_->setText(text);
}

// Recomputes every command's enabled state from the preview state, the undo history, the
// clipboard, the Didoz mode and the direction; each edit path calls it last.
void SimpleMapEditorDialog::UpdateCommands() {
  const bool editing = !Previewing();
  for (QAction* a : editActions_) a->setEnabled(editing);
  for (QPushButton* b : editButtons_) b->setEnabled(editing);
  undo_->setEnabled(editing && ed_->CanUndo());
  undoButton_->setEnabled(editing && ed_->CanUndo());
  paste_->setEnabled(editing && ed_->ClipboardHolds());
  pasteButton_->setEnabled(editing && ed_->ClipboardHolds());
  check_->setEnabled(ed_->Didoz());
  // The record control steers a running preview only when it starts: it waits while one runs.
  if (length_ != nullptr) length_->setEnabled(editing);
  if (inputForm_ != nullptr) inputForm_->setEnabled(editing);
  // The three preview toggles are off in Didoz mode. Setting the "enabled" property lets a QAction
  // and a QCheckBox share one loop.
  for (QObject* o : std::initializer_list<QObject*>{previewAction_, previewContext_, previewCheck_})
    o->setProperty("enabled", !ed_->Didoz());
  // The Windows file editor is offered only when the source is on the Windows side (WinToHost).
  const bool winSource = subject_.direction == Direction::WinToHost;
  winAction_->setEnabled(winSource);
  winContext_->setEnabled(winSource);
  winButton_->setEnabled(winSource);
}

bool SimpleMapEditorDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Every key press on the grid goes to GridKey, whose result decides whether the grid still
    // sees the key.
    if (watched == grid_) return GridKey(key);
    if (watched == editor_) {
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        CloseEditor(true);
        return true;
      }
      if (key->key() == Qt::Key_Escape) {
        CloseEditor(false);
        return true;
      }
    }
  } else if (event->type() == QEvent::FocusOut && watched == editor_ && !editor_->isHidden()) {
    // Clicking elsewhere while the editor is open commits its text. CloseEditor hides the editor
    // before it moves the focus, so the FocusOut it causes finds the editor hidden and does not
    // commit a second time.
    CloseEditor(true);
  }
  return QDialog::eventFilter(watched, event);
}

// A key on the grid without the cell editor open; false leaves it to the
// grid and the dialog (moves, Tab, Esc, mnemonics).
bool SimpleMapEditorDialog::GridKey(QKeyEvent* event) {
  const int row = grid_->currentRow(), col = grid_->currentColumn();
  if (row < 0 || col < 0) return false;
  const MapGridColumn column = ColumnAt(col);
  // The keypad flag is masked out, so the keypad's Enter and digits match the same cases as the
  // main keyboard.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  if (Previewing()) {
    // The preview took its keys before; the commands that would edit open nothing.
    const bool command = event->key() == Qt::Key_F2 || event->key() == Qt::Key_F4 ||
                         (mods == Qt::ControlModifier && event->key() == Qt::Key_I);
    if (command) Beep();
    return command;
  }
  if (mods == Qt::ControlModifier) {
    switch (event->key()) {
      case Qt::Key_Z: Undo(); return true;
      case Qt::Key_X: Cut(); return true;
      case Qt::Key_C: Copy(); return true;
      case Qt::Key_V:
        // An empty clipboard beeps here without calling Paste; Paste beeps for its own reason when
        // the rows do not fit.
        if (ed_->ClipboardHolds()) Paste();
        else Beep();
        return true;
      case Qt::Key_I: InsertRow(); return true;
      default: return false;
    }
  }
  // Any other Ctrl, Alt or Meta combination is left to the dialog, so mnemonics such as Alt+A keep
  // working.
  if ((mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0) return false;
  if (mods == Qt::ShiftModifier && event->key() == Qt::Key_Space) {
    // Shift+Space: the whole row, for the row commands (Shift+Up/Down extend it).
    grid_->setSelectionMode(QAbstractItemView::ContiguousSelection);
    grid_->selectRow(row);
    return true;
  }
  switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete: Delete(); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: MoveNext(); return true;
    // F4 opens the column's dialog, exactly as a double click does.
    case Qt::Key_F4: OpenDialogOfCell(row, col); return true;
    // F2 sends a blank character to the editor's key handler: '_' in the Mark column, a space in a
    // column with an edit limit; any other column beeps.
    case Qt::Key_F2:
      if (column == MapGridColumn::Mark) {
        GridCharacter(row, column, '_');
      } else if (ed_->EditLimit(row, column) > 0) {
        GridCharacter(row, column, ' ');
      } else {
        Beep();
      }
      return true;
    default: break;
  }
  const QString text = event->text();
  // Keys without exactly one printable character, such as the arrows (empty text) or DEL, go back
  // to the grid.
  if (text.size() != 1 || text[0].unicode() < 0x20 || text[0].unicode() == 0x7F) return false;
  // A character beyond ASCII opens the text editor seeded with that character, but only in the
  // Comment column; elsewhere it is swallowed silently. Typed beeps when the character has no
  // CP932 form.
  if (text[0].unicode() > 0x7F) {
    // Only the comment column takes text beyond ASCII.
    std::string cp932;
    if (column == MapGridColumn::Comment && Typed(text, &cp932)) OpenEditor(cp932, false);
    return true;
  }
  // An ASCII character goes to the editor's key handler, whose outcome GridCharacter acts on.
  GridCharacter(row, column, static_cast<char>(text[0].unicode()));
  return true;
}

// Passes one character to MapGridEditor::Key and acts on the outcome. A change in the Flow column
// redraws every row, a change in any other column only its own row.
void SimpleMapEditorDialog::GridCharacter(int row, MapGridColumn column, char key) {
  const MapKeyOutcome k = ed_->Key(row, column, key);
  failureGuide_.clear();
  switch (k.action) {
    case MapKeyAction::Ignored: break;
    case MapKeyAction::Changed:
      if (column == MapGridColumn::Flow) Redraw();
      else RedrawRow(row);
      break;
    case MapKeyAction::Beep:
      Beep();
      // Msg::Count means that no guide comes with the beep.
      if (k.guide != Msg::Count) failureGuide_ = UiText(k.guide);
      break;
    // This case returns early and skips ShowGuide, so the guide text that came with the outcome
    // stays visible while the editor is open.
    case MapKeyAction::OpenEditor:
      OpenEditor(k.editorText, column == MapGridColumn::Mark);
      if (k.guide != Msg::Count) guide_->setText(UiText(k.guide));
      UpdateCommands();
      return;
    case MapKeyAction::OpenStatement:
      StatementDialog(row, k.statementChoice);
      // A statement dialog can change rows other than this one, so everything is redrawn.
      Redraw();
      break;
  }
  ShowGuide();
  UpdateCommands();
}

// Saves the row, the column and the kanji-length flag, because CloseEditor commits to the cell
// where editing began even if the current cell moves.
void SimpleMapEditorDialog::OpenEditor(const std::string& text, bool kanjiLength) {
  editorRow_ = grid_->currentRow();
  editorColumn_ = grid_->currentColumn();
  editorKanjiLength_ = kanjiLength;
  const MapGridColumn column = ColumnAt(editorColumn_);
  const size_t limit = ed_->EditLimit(editorRow_, column);
  // An edit limit of 0 means no limit from the editor; 32767 is QLineEdit's default maximum.
  editor_->setMaxLength(limit > 0 ? static_cast<int>(limit) : 32767);
  // The cell is scrolled into view before its rectangle is read, so the editor lands over the
  // visible cell.
  grid_->scrollTo(grid_->model()->index(editorRow_, editorColumn_));
  editor_->setGeometry(grid_->visualRect(grid_->model()->index(editorRow_, editorColumn_)));
  editor_->setText(FromCp932(text));
  editor_->show();
  editor_->setFocus();
  // The cursor goes to the end with nothing selected, so typing continues after the seeded text.
  editor_->end(false);
}

// Returns true when no editor is open, on a cancel, or on an accepted commit. It returns false
// when the text has no CP932 form or CommitCell refuses it.
bool SimpleMapEditorDialog::CloseEditor(bool commit) {
  if (editor_->isHidden()) return true;
  const int row = editorRow_;
  // Hidden first, so the FocusOut that setFocus triggers does not re-enter this function through
  // eventFilter.
  editor_->hide();
  grid_->setFocus();
  if (!commit) {
    ShowGuide();
    return true;
  }
  std::string text;
  if (!Typed(editor_->text(), &text)) return false;
  const MapCellCommit c = ed_->CommitCell(row, ColumnAt(editorColumn_), text, editorKanjiLength_);
  if (!c.ok) {
    Beep();
    // The editor's reason for refusing takes the guide area until the next change of cell or the
    // next accepted edit.
    failureGuide_ = FromCp932(c.guide);
    ShowGuide();
    return false;
  }
  failureGuide_.clear();
  RedrawRow(row);
  // A stored cell moves on to the next cell, just as Return does in the grid.
  MoveNext();
  UpdateCommands();
  return true;
}

// Steps right and wraps to the next row; from the last column of the last row the modulo wraps to
// row 0, column 0.
void SimpleMapEditorDialog::MoveNext() {
  int row = grid_->currentRow(), col = grid_->currentColumn() + 1;
  if (col >= grid_->columnCount()) {
    col = 0;
    row = (row + 1) % kMapGridRows;
  }
  grid_->setCurrentCell(row, col);
  ShowGuide();
}

// Opens the dialog that belongs to the cell's column kind; refused with a beep while previewing.
void SimpleMapEditorDialog::OpenDialogOfCell(int row, int gridColumn) {
  if (Previewing()) {
    Beep();
    return;
  }
  grid_->setCurrentCell(row, gridColumn);
  switch (ColumnAt(gridColumn)) {
    case MapGridColumn::Flow:
      if (!ed_->Didoz()) {
        Beep();
        return;
      }
      // A statement row's choice is its kind's offset from kRowDidoz plus one, so a row whose kind
      // equals kRowDidoz gives choice 1; any other row opens the dialog with choice 0.
      StatementDialog(row, IsStatementRow(ed_->Rows()[row].kind) ? ed_->Rows()[row].kind - kRowDidoz + 1 : 0);
      break;
    case MapGridColumn::Position: PositionDialog(row); break;
    case MapGridColumn::Format:
    case MapGridColumn::Input:
    case MapGridColumn::Output: FormatDialog(row); break;
    // Only the Comment column opens the text editor, seeded with the editor's stored text; other
    // columns beep. Either way this returns before any redraw.
    default: {
      const MapGridColumn column = ColumnAt(gridColumn);
      if (column == MapGridColumn::Comment) OpenEditor(ed_->EditText(row, column), false);
      else Beep();
      return;
    }
  }
  RedrawRow(row);
  // When the layout's first column is Flow, every row is redrawn, not only this one.
  if (ColumnAt(0) == MapGridColumn::Flow) Redraw();
  ShowGuide();
  UpdateCommands();
}

// Lets the user pick one of six position forms and enter its numbers, starting from the row's
// current position. It repeats until SetPositionFromDialog accepts the value or the user cancels.
void SimpleMapEditorDialog::PositionDialog(int row) {
  QDialog dialog(this);
  dialog.setWindowTitle(QStringLiteral("ﾎﾟｼﾞｼｮﾝ の入力"));
  dialog.setAccessibleName(dialog.windowTitle());
  auto* layout = new QVBoxLayout(&dialog);
  const QString choices[6] = {QStringLiteral("入力桁位置 (&A)"), QStringLiteral("出力桁位置 (&B)"),
                              QStringLiteral("桁位置 (&C)"),     QStringLiteral("ﾃﾞﾘﾐﾀ位置 (&D)"),
                              QStringLiteral("入力ｽｷｯﾌﾟ (&E)"),  QStringLiteral("出力ｽｷｯﾌﾟ (&F)")};
  // The first field's label follows the chosen form; the second field is enabled only for choice 2
  // (桁位置).
  const QString firstLabels[6] = {QStringLiteral("入力桁位置 (&G)："), QStringLiteral("出力桁位置 (&G)："),
                                  QStringLiteral("入力桁位置 (&G)："), QStringLiteral("入力項番 (&G)："),
                                  QStringLiteral("ｽｷｯﾌﾟ桁数 (&G)："),  QStringLiteral("ｽｷｯﾌﾟ桁数 (&G)：")};
  auto* group = new QButtonGroup(&dialog);
  for (int i = 0; i < 6; ++i) {
    auto* b = new QRadioButton(choices[i]);
    b->setAccessibleName(SpokenName(choices[i]));
    group->addButton(b, i);
    layout->addWidget(b);
  }
  auto* fields = new QGridLayout;
  QLabel* firstLabel = nullptr;
  QLabel* secondLabel = nullptr;
  QLineEdit* first = LabelledEdit(fields, 0, firstLabels[0], &firstLabel);
  QLineEdit* second = LabelledEdit(fields, 1, QStringLiteral("出力桁位置 (&H)："), &secondLabel);
  layout->addLayout(fields);
  layout->addWidget(OkCancelButtons(&dialog));
  auto choose = [&](int id) {
    firstLabel->setText(firstLabels[id]);
    first->setAccessibleName(SpokenName(firstLabels[id]));
    second->setEnabled(id == 2);
    secondLabel->setEnabled(id == 2);
  };
  connect(group, &QButtonGroup::idClicked, &dialog, choose);
  // Start from the row's position.
  const std::string pos = ed_->Rows()[row].position;
  int id = 0;
  QString a, b;
  const QString p = FromCp932(pos);
  // The prefixes are tested in this order, so "@@5" gives choice 3 with "5", and "12:30" (no known
  // prefix but a ':') gives choice 2 with "12" and "30". A text matching nothing fills the first
  // field with choice 0.
  if (p.startsWith(QStringLiteral("@@"))) { id = 3; a = p.mid(2); }
  else if (p.startsWith(QLatin1Char('^'))) { id = 4; a = p.mid(1); }
  else if (p.startsWith(QLatin1Char('_'))) { id = 5; a = p.mid(1); }
  else if (p.startsWith(QLatin1Char(':'))) { id = 1; a = p.mid(1); }
  else if (p.contains(QLatin1Char(':'))) { id = 2; a = p.section(QLatin1Char(':'), 0, 0); b = p.section(QLatin1Char(':'), 1); }
  else a = p;
  group->button(id)->setChecked(true);
  choose(id);
  first->setText(a);
  second->setText(b);
  first->setFocus();
  // After a refusal, the warning is shown and the dialog opens again with the user's entries kept.
  // Cancel returns with the row unchanged.
  while (RunModal(&dialog) == QDialog::Accepted) {
    const int c = group->checkedId();
    const QString n = first->text().trimmed(), m = second->text().trimmed();
    QString text;
    switch (c) {
      // Rebuilds the text from the choice: choice 2 with "5" and "8" gives "@5:8", choice 4 with
      // "3" gives "^3".
      case 0: text = QLatin1Char('@') + n; break;
      case 1: text = QStringLiteral("@:") + n; break;
      case 2: text = QLatin1Char('@') + n + QLatin1Char(':') + m; break;
      case 3: text = QStringLiteral("@@") + n; break;
      case 4: text = QLatin1Char('^') + n; break;
      default: text = QLatin1Char('_') + n; break;
    }
    std::string cp932;
    // Text with no CP932 form is reported as a number error without calling the editor.
    const MapDialogFault f = ToCp932Strict(text, &cp932) ? ed_->SetPositionFromDialog(row, cp932)
                                                         : MapDialogFault{false, Msg::MapNumberError,
                                                                          Msg::CaptionMapPositionError};
    if (f.ok) return;
    Warn(&dialog, f.message, f.caption);
  }
}

void SimpleMapEditorDialog::FormatDialog(int row) {
  // Statement rows have no format to edit, so the dialog is refused with a beep.
  if (IsStatementRow(ed_->Rows()[row].kind)) {
    Beep();
    return;
  }
  RunMapFormatDialog(this, ed_.get(), row, !subject_.random);
}

void SimpleMapEditorDialog::StatementDialog(int row, int choice) {
  RunMapStatementDialog(this, ed_.get(), row, choice);
}

// Uses only the first selection range; with nothing selected, both ends are the current row, or
// row 0 when there is none.
void SimpleMapEditorDialog::SelectedRows(int* first, int* last) const {
  const QList<QTableWidgetSelectionRange> ranges = grid_->selectedRanges();
  if (ranges.isEmpty()) {
    *first = *last = std::max(grid_->currentRow(), 0);
    return;
  }
  *first = ranges.front().topRow();
  *last = ranges.front().bottomRow();
}

bool SimpleMapEditorDialog::WholeRowsSelected(int* first, int* last) const {
  SelectedRows(first, last);
  const QList<QTableWidgetSelectionRange> ranges = grid_->selectedRanges();
  // True only when the first range runs from column 0 to the last column, as after Shift+Space or
  // a click on a row header.
  return !ranges.isEmpty() && ranges.front().leftColumn() == 0 &&
         ranges.front().rightColumn() == grid_->columnCount() - 1;
}

void SimpleMapEditorDialog::Undo() {
  if (!ed_->Undo()) {
    Beep();
    return;
  }
  Redraw();
  UpdateCommands();
}

void SimpleMapEditorDialog::Copy() {
  int first = 0, last = 0;
  SelectedRows(&first, &last);
  ed_->Copy(first, last);
  UpdateCommands();
}

void SimpleMapEditorDialog::Cut() {
  // Uses the same selection for both steps: whole rows are copied and then removed, while a
  // partial selection is copied and then has its cells cleared.
  Copy();
  Delete();
}

void SimpleMapEditorDialog::Paste() {
  // Pastes at the current row. PasteFits decides whether the rows fit, and the editor may first
  // ask for confirmation; answering no leaves everything unchanged.
  const int row = std::max(grid_->currentRow(), 0);
  if (!ed_->PasteFits(row)) {
    Beep();
    return;
  }
  const MapRowQuestion q = ed_->PasteQuestion(row);
  if (q.ask && Ask(this, q.text, q.caption) != kIdYes) return;
  ed_->Paste(row);
  Redraw();
  UpdateCommands();
}

void SimpleMapEditorDialog::Delete() {
  int first = 0, last = 0;
  // Whole selected rows are removed; otherwise the selected columns are cleared across the
  // selected rows. With no selection only the current cell is cleared, and a missing current
  // column resolves to Comment through ColumnAt.
  if (WholeRowsSelected(&first, &last)) {
    ed_->DeleteRows(first, last);
  } else {
    std::vector<MapGridColumn> columns;
    const QList<QTableWidgetSelectionRange> ranges = grid_->selectedRanges();
    if (ranges.isEmpty()) {
      columns.push_back(ColumnAt(grid_->currentColumn()));
    } else {
      for (int c = ranges.front().leftColumn(); c <= ranges.front().rightColumn(); ++c)
        columns.push_back(ColumnAt(c));
    }
    ed_->ClearCells(first, last, columns);
  }
  Redraw();
  UpdateCommands();
}

void SimpleMapEditorDialog::InsertRow() {
  const int row = std::max(grid_->currentRow(), 0);
  // The editor decides whether inserting needs a confirmation; answering no leaves the rows
  // unchanged.
  const MapRowQuestion q = ed_->InsertQuestion();
  if (q.ask && Ask(this, q.text, q.caption) != kIdYes) return;
  ed_->InsertRow(row);
  Redraw();
  UpdateCommands();
}

// Switching Didoz on stops a running preview first. When SetDidoz refuses, the box is set back to
// checked with its signals blocked, so this function is not re-entered.
void SimpleMapEditorDialog::ToggleDidoz(bool on) {
  if (on == ed_->Didoz()) return;
  if (on) StopPreview();
  if (!ed_->SetDidoz(on)) {
    Warn(this, Msg::MapDidozOffRefused, Msg::CaptionDidoz);
    const QSignalBlocker block(didoz_);
    didoz_->setChecked(true);
    grid_->setFocus();
    return;
  }
  const int row = std::max(grid_->currentRow(), 0);
  const MapGridColumn column = ColumnAt(std::max(grid_->currentColumn(), 0));
  // The column layout depends on the mode. clearContents drops the items of the old layout before
  // Redraw fills the new one.
  BuildColumns();
  grid_->clearContents();
  Redraw();
  // The cursor stays on the same column kind where the new layout has it, otherwise it goes to
  // column 0, always on the same row.
  const int col = GridColumn(column);
  grid_->setCurrentCell(row, col < 0 ? 0 : col);
  grid_->setFocus();  // the mnemonic leaves the focus on the box; the keys belong to the grid
  UpdateCommands();
}

void SimpleMapEditorDialog::ShowFailure(const MapEditorFinish& f) {
  ShowMessageBox(this, FromCp932(f.message), FromCp932(f.caption), kMbOk | kMbIconWarning);
  // A row of -1 means that the failure names no row; otherwise that row is made current and
  // selected.
  if (f.row >= 0) {
    grid_->clearSelection();
    grid_->setCurrentCell(f.row, 0);
    grid_->selectRow(f.row);
  }
}

void SimpleMapEditorDialog::RunCheck() {
  if (!ed_->Didoz()) return;
  const MapEditorFinish f = ed_->Check();
  if (!f.ok) ShowFailure(f);
}

// Stores the editor's finished text and the page to return. A question from Finish asks the user,
// and a yes retries with Finish(true); any failure or a no returns false with nothing stored.
bool SimpleMapEditorDialog::TryOk() {
  // OK while a cell is edited stores that cell first; a refused text keeps the editor open.
  if (!CloseEditor(true)) return false;
  MapEditorFinish f = ed_->Finish();
  if (!f.ok && f.question) {
    if (ShowMessageBox(this, FromCp932(f.message), FromCp932(f.caption), kMbYesNo | kMbIconQuestion) != kIdYes)
      return false;
    f = ed_->Finish(true);
  }
  if (!f.ok) {
    ShowFailure(f);
    return false;
  }
  // resultPage_ restarts from the subject's page on each attempt, so an earlier failed attempt
  // leaves nothing behind.
  resultPage_ = subject_.page;
  if (length_ != nullptr) {
    const int value = length_->value();
    // The new length is applied when MapRecordLengthAsks says no question is needed, or when the
    // user answers yes; a no keeps the page's length, and OK still proceeds.
    if (!MapRecordLengthAsks(subject_.page, value) ||
        Ask(this, MsgText(Msg::MapRecordLengthChanged), Msg::ButtonOk) == kIdYes)
      ApplyMapRecordLength(&resultPage_, value);
  }
  resultPage_.mapText = f.text;
  result_ = f.text;
  // done_ marks that a result has been stored; done() and RunSimpleMapEditorOnPage read it.
  done_ = true;
  return true;
}

void SimpleMapEditorDialog::Cancel() { reject(); }

void SimpleMapEditorDialog::done(int r) {
  // Cancelling or closing after an edit asks before discarding; a no keeps the dialog open.
  if (r == QDialog::Rejected && !done_ && ed_->Modified()) {
    if (Ask(this, MsgText(Msg::MapEditDiscardQuestion), Msg::ButtonCancel) != kIdYes) return;
  }
  // The Windows file editors opened from here close first; one the user keeps keeps this open.
  if (!CloseWinFileEditorWindows(this)) {
    // A Windows file editor that stays open keeps this dialog open as well, and clears done_, so
    // the stored result is ignored until OK succeeds again.
    done_ = false;
    return;
  }
  StopPreview();
  QDialog::done(r);
}

// ---- the conversion preview and the Windows file editor -------------------------------

MapPreviewSubject SimpleMapEditorDialog::PreviewSubject() const {
  // Collects the fields the preview needs from the subject, including the page, so the current
  // record control is not part of it.
  return MapPreviewSubject{subject_.direction, subject_.random, subject_.pcStyleHost, subject_.page};
}

// The controller stays allocated after it stops, so whether a preview runs depends on On(), not
// only on the pointer.
bool SimpleMapEditorDialog::Previewing() const { return preview_ != nullptr && preview_->On(); }

void SimpleMapEditorDialog::ShowPreviewChecked(bool on) {
  // Signals are blocked so that mirroring the state does not call TogglePreview again.
  const QSignalBlocker a(previewAction_), b(previewContext_), c(previewCheck_);
  previewAction_->setChecked(on);
  previewContext_->setChecked(on);
  previewCheck_->setChecked(on);
}

void SimpleMapEditorDialog::TogglePreview(bool on) {
  // A request that matches the current state only puts the three check marks back in step.
  if (on == Previewing()) {
    ShowPreviewChecked(on);
    return;
  }
  if (!on) {
    StopPreview();
    grid_->setFocus();
    return;
  }
  // The checks stay off until Start succeeds. Didoz mode, or a cell text that cannot be committed,
  // refuses the preview with a beep.
  ShowPreviewChecked(false);
  if (ed_->Didoz() || !CloseEditor(true)) {
    Beep();
    return;
  }
  // The columns it borrows are those of the layout outside Didoz mode, as it stands now.
  delete preview_;
  preview_ = new MapPreviewController(grid_, guide_, this,
                                      PreviewColumns{GridColumn(MapGridColumn::Quote),
                                                     GridColumn(MapGridColumn::Mark),
                                                     GridColumn(MapGridColumn::Comment)});
  // When the controller stops on its own, the check marks, the guide and the commands follow it.
  connect(preview_, &MapPreviewController::Stopped, this, [this] {
    ShowPreviewChecked(false);
    ShowGuide();
    UpdateCommands();
  });
  const MapPreviewSubject ps = PreviewSubject();
  // The control value comes from the combo's index, else the spin box's length, else the preset.
  int control = PresetRecordControl(ps);
  if (inputForm_ != nullptr) control = inputForm_->currentIndex();
  else if (length_ != nullptr) control = length_->value();
  if (!preview_->Start(ps, ed_->Rows(), control)) {
    const PreviewBox& box = preview_->LastBox();
    QWidget* recordControl = inputForm_ != nullptr ? static_cast<QWidget*>(inputForm_) : length_;
    if (box.focusRecordControl && recordControl != nullptr) {
      recordControl->setFocus();
    } else {
      grid_->setFocus();
      // box.row counts from 1, with 0 meaning no row, so box.row 3 selects grid row 2.
      if (box.row > 0) {
        grid_->clearSelection();
        grid_->setCurrentCell(box.row - 1, 0);
        grid_->selectRow(box.row - 1);
      }
    }
    return;
  }
  ShowPreviewChecked(true);
  UpdateCommands();
  grid_->setFocus();  // the preview's keys are the grid's
}

void SimpleMapEditorDialog::StopPreview() {
  if (!Previewing()) return;
  preview_->Stop();
  ShowPreviewChecked(false);
  ShowGuide();
  UpdateCommands();
}

// Finds the Windows source file of the current page and opens it in the file editor. When the name
// cannot be resolved, the message from the returned box is shown with the box's own style.
void SimpleMapEditorDialog::OpenWinEditor() {
  if (subject_.direction != Direction::WinToHost) return;
  MapPreviewSubject ps = PreviewSubject();
  std::string name;
  PreviewBox box;
  if (!ResolvePreviewSource(ps, &name, &box)) {
    ShowMessageBox(this, FromCp932(box.text), FromCp932(box.caption), box.style);
    return;
  }
  // A child of this dialog, so that it takes input while the editor is modal.
  OpenWinFileEditorWindow(this, ToOsPath(name));
}

// ---- the chooser and the entry points -----------------------------------------------

bool ChooseMapEditor(QWidget* parent, bool* simple) {
  QDialog dialog(parent);
  dialog.setWindowTitle(QStringLiteral("マップ設定"));
  dialog.setAccessibleName(dialog.windowTitle());
  auto* layout = new QVBoxLayout(&dialog);
  auto* simpleButton = new QRadioButton(QStringLiteral("簡易設定(&S)"));
  auto* detailedButton = new QRadioButton(QStringLiteral("詳細設定(&D)"));
  simpleButton->setAccessibleName(QStringLiteral("簡易設定"));
  detailedButton->setAccessibleName(QStringLiteral("詳細設定"));
  layout->addWidget(simpleButton);
  layout->addWidget(detailedButton);
  layout->addWidget(OkCancelButtons(&dialog));
  (*simple ? simpleButton : detailedButton)->setChecked(true);
  (*simple ? simpleButton : detailedButton)->setFocus();
  if (RunModal(&dialog) != QDialog::Accepted) return false;
  *simple = simpleButton->isChecked();
  return true;
}

// The page is replaced only when the dialog stored a result. An incomplete expansion of the map
// text is reported before the editor is shown.
bool RunSimpleMapEditorOnPage(QWidget* parent, const MapEditorSubject& subject, ConversionPage* page) {
  SimpleMapEditorDialog dialog(subject, page->mapText, parent);
  if (!dialog.Editor().Expansion().complete)
    ShowMessageBox(parent, UiText(Msg::MapExpandIncomplete), UiText(Msg::CaptionSimpleMapEditor),
                   kMbOk | kMbIconInformation);
  const int result = RunModal(&dialog);
  // Under the test hook an OK answer accepts the editor as it stands.
  if (result == QDialog::Accepted && !dialog.Done() && !dialog.TryOk()) return false;
  // Cancel, or an accepted dialog whose TryOk failed, leaves *page untouched.
  if (!dialog.Done()) return false;
  *page = dialog.ResultPage();
  return true;
}

// Edits the given map text on a copy of the subject's page. Only the map text is written back; any
// other change to the copied page, such as the record length, is discarded.
bool RunSimpleMapEditor(QWidget* parent, const MapEditorSubject& subject, std::string* mapText) {
  ConversionPage page = subject.page;
  page.mapText = *mapText;
  if (!RunSimpleMapEditorOnPage(parent, subject, &page)) return false;
  *mapText = page.mapText;
  return true;
}

}  // namespace zq
