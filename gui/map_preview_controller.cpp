// The conversion preview on the simple map editor's grid (see the header).
#include "gui/map_preview_controller.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTableWidget>

#include "gui/common/boxes.h"
#include "gui/common/qt_text.h"

namespace zq {

namespace {

// Creates an item only when there is text to put in it, so clearing a cell that has no item leaves
// it without one. An existing item is always overwritten, even with empty text.
void SetText(QTableWidget* grid, int row, int column, const QString& text) {
  QTableWidgetItem* item = grid->item(row, column);
  if (item == nullptr) {
    if (text.isEmpty()) return;
    item = new QTableWidgetItem;
    grid->setItem(row, column, item);
  }
  item->setText(text);
}

// Always leaves the column with a header item, creating one when the grid has none, so the text
// can be set unconditionally.
void SetHeading(QTableWidget* grid, int column, const QString& text) {
  QTableWidgetItem* item = grid->horizontalHeaderItem(column);
  if (item == nullptr) {
    item = new QTableWidgetItem;
    grid->setHorizontalHeaderItem(column, item);
  }
  item->setText(text);
}

// Yields an empty QString for a column without a header item; Stop later writes that back as an
// empty heading.
QString HeadingOf(const QTableWidget* grid, int column) {
  const QTableWidgetItem* item = grid->horizontalHeaderItem(column);
  return item != nullptr ? item->text() : QString();
}

}  // namespace

MapPreviewController::MapPreviewController(QTableWidget* grid, QLabel* guide, QObject* parent,
                                           PreviewColumns columns)
    : QObject(parent), grid_(grid), guide_(guide), columns_(columns) {}

// Gives the borrowed columns back if the preview is still on, so the grid is not left in the
// preview layout when the controller is destroyed.
MapPreviewController::~MapPreviewController() {
  if (On()) Stop();
}

bool MapPreviewController::Start(const MapPreviewSubject& subject, const MapGridRows& rows,
                                 int recordControlValue) {
  // A running preview is stopped first so its saved cells are restored before new ones are taken;
  // otherwise the preview's own texts would be saved as the originals.
  if (On()) Stop();
  // Reset so LastBox describes only this call; a failure whose box text is empty shows nothing.
  lastBox_ = PreviewBox{};
  if (!preview_.Start(subject, rows, recordControlValue, &lastBox_)) {
    if (!lastBox_.text.empty())
      ShowMessageBox(grid_->window(), FromCp932(lastBox_.text), FromCp932(lastBox_.caption), lastBox_.style);
    // Nothing has been borrowed yet on this path, so the grid is unchanged.
    return false;
  }
  // Borrow the three columns: headings, widths and cells are kept.
  const int borrowed[3] = {columns_.quote, columns_.mark, columns_.comment};
  headings_.clear();
  widths_.clear();
  cells_.assign(3, QStringList());
  // For each borrowed column this saves the heading, the width and every row's text (empty for a
  // missing item), then clears the cell; cells_[i] ends with one entry per row present at Start.
  for (int i = 0; i < 3; ++i) {
    const int column = borrowed[i];
    headings_ << HeadingOf(grid_, column);
    widths_.push_back(grid_->columnWidth(column));
    for (int row = 0; row < grid_->rowCount(); ++row) {
      const QTableWidgetItem* item = grid_->item(row, column);
      cells_[static_cast<size_t>(i)] << (item != nullptr ? item->text() : QString());
      SetText(grid_, row, column, QString());
    }
  }
  SetHeading(grid_, columns_.quote, QStringLiteral("入力桁"));
  SetHeading(grid_, columns_.mark, QStringLiteral("出力桁"));
  grid_->setColumnWidth(columns_.quote, kPreviewColumnWidth);
  grid_->setColumnWidth(columns_.mark, kPreviewColumnWidth);
  // Saved as an int and cast back in Stop.
  editTriggers_ = static_cast<int>(grid_->editTriggers());
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  if (guide_ != nullptr) guideText_ = guide_->text();
  // Installed after the grid is prepared; eventFilter also checks On(), so keys pass through again
  // once Stop has run.
  grid_->installEventFilter(this);
  // Emptied so ShowScreen does not clear rows recorded by an earlier preview.
  shownRows_.clear();
  ShowScreen();
  return true;
}

// Does nothing when off, so the destructor and HandleKey may call it freely.
void MapPreviewController::Stop() {
  if (!On()) return;
  preview_.Stop();
  grid_->removeEventFilter(this);
  const int borrowed[3] = {columns_.quote, columns_.mark, columns_.comment};
  for (int i = 0; i < 3; ++i) {
    const int column = borrowed[i];
    SetHeading(grid_, column, headings_.value(i));
    grid_->setColumnWidth(column, widths_[static_cast<size_t>(i)]);
    const QStringList& kept = cells_[static_cast<size_t>(i)];
    // value() gives an empty string for rows added since Start, so their cells are cleared; saved
    // texts of rows removed since Start are dropped.
    for (int row = 0; row < grid_->rowCount(); ++row) SetText(grid_, row, column, kept.value(row));
  }
  grid_->setEditTriggers(static_cast<QAbstractItemView::EditTriggers>(editTriggers_));
  if (guide_ != nullptr) guide_->setText(guideText_);
  cells_.clear();
  shownRows_.clear();
}

// Blanks the rows filled last time before filling the rows of the current record. Example: cells
// on rows 2 and 4, then on row 3: rows 2 and 4 are cleared first. Cells whose row lies past the
// grid's row count are skipped.
void MapPreviewController::ShowScreen() {
  for (int row : shownRows_) {
    SetText(grid_, row, columns_.quote, QString());
    SetText(grid_, row, columns_.mark, QString());
    SetText(grid_, row, columns_.comment, QString());
  }
  shownRows_.clear();
  SetHeading(grid_, columns_.comment, FromCp932(preview_.Heading()));
  for (const PreviewCell& cell : preview_.Cells()) {
    if (cell.row >= grid_->rowCount()) continue;
    SetText(grid_, cell.row, columns_.quote, FromCp932(cell.input));
    SetText(grid_, cell.row, columns_.mark, FromCp932(cell.output));
    SetText(grid_, cell.row, columns_.comment, FromCp932(cell.data));
    shownRows_.push_back(cell.row);
  }
  if (guide_ != nullptr) {
    QStringList lines;
    for (const std::string& line : preview_.GuideLines()) lines << FromCp932(line);
    // The core's guide lines are shown one per line.
    guide_->setText(lines.join(QLatin1Char('\n')));
  }
}

// Keys the core should treat as rejected arrive as '\0'. When the core ends the preview, its box
// is shown and the columns are restored before Stopped is emitted, so listeners already see On()
// false.
void MapPreviewController::HandleKey(char key) {
  PreviewKeyResult result = preview_.Key(key);
  if (result.beep) Beep();
  if (result.ended) {
    ShowMessageBox(grid_->window(), FromCp932(result.box.text), FromCp932(result.box.caption), result.box.style);
    Stop();
    emit Stopped();
    return;
  }
  ShowScreen();
}

bool MapPreviewController::eventFilter(QObject* watched, QEvent* event) {
  // Only key presses on the grid while the preview is on are taken; everything else goes to the
  // base filter.
  if (watched != grid_ || event->type() != QEvent::KeyPress || !On()) return QObject::eventFilter(watched, event);
  const auto* key = static_cast<const QKeyEvent*>(event);
  const QString text = key->text();
  const bool control = (key->modifiers() & Qt::ControlModifier) != 0;
  const bool editing = key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace ||
                       (control && (key->key() == Qt::Key_C || key->key() == Qt::Key_X ||
                                    key->key() == Qt::Key_V || key->key() == Qt::Key_Z));
  // Editing keys are consumed so the grid cannot delete or paste into the borrowed cells; the core
  // gets '\0'.
  if (editing) {
    HandleKey('\0');
    return true;
  }
  // Returning false leaves navigation and other Ctrl combinations to the grid.
  if (control || text.isEmpty() || !text.at(0).isPrint()) return false;  // moves, Tab, Esc: the grid's own
  const QChar c = text.at(0);
  // Only 0, 1 and 2 reach the core as themselves; every other printable character is passed as
  // '\0'. All of them are consumed.
  HandleKey(c == QLatin1Char('0') || c == QLatin1Char('1') || c == QLatin1Char('2') ? c.toLatin1() : '\0');
  return true;
}

}  // namespace zq
