/*
 * Builds the ANK table picker and the table editor. The editor copies the six maps from
 * CurrentCodeTables into model_ and shows the map at model_.index as a 16 x 16 grid of output
 * bytes, with a seventeenth column for their characters. Hex keys typed on the grid reach
 * TypeDigit through eventFilter, which changes only model_; OK stores model_ back into the live
 * tables. pendingDigit_ carries a first digit from one key press to the next, and ShowTable and
 * the cell-change handler both drop it. Each cursor move raises currentCellChanged, which
 * refreshes the before/after fields through ShowCurrent.
 */
#include "gui/ank_editor_dialog.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

#include "codes/code_tables.h"
#include "gui/common/accessible_names.h"
#include "gui/common/boxes.h"
#include "gui/common/fonts.h"
#include "gui/common/qt_text.h"

namespace zq {
namespace {

// One row per editor index: the radio label in the picker, the caption after the editor's title,
// and the labels over the input and output fields.
struct AnkEditorTexts {
  const char* radio;
  const char* caption;
  const char* input;
  const char* output;
};
// By editor index (codes/settings_forms: Ek-Jis8, Jis8-Ek, Es-Ascii, ...).
constexpr AnkEditorTexts kTexts[kAnkEditorTables] = {
    {"ＥＢＣＤＩＣ ｶﾀｶﾅ → ＪＩＳ８ (&K)", "ＥＢＣＤＩＣ（カタカナ） → ＪＩＳ－８",
     "ＥＢＣＤＩＣ（カタカナ）", "ＪＩＳ－８"},
    {"ＪＩＳ８ → ＥＢＣＤＩＣ ｶﾀｶﾅ (&J)", "ＪＩＳ－８ → ＥＢＣＤＩＣ（カタカナ）", "ＪＩＳ－８",
     "ＥＢＣＤＩＣ（カタカナ）"},
    {"ＥＢＣＤＩＣ 英小文字 → ＡＳＣＩＩ (&S)", "ＥＢＣＤＩＣ（英小文字） → ＡＳＣＩＩ",
     "ＥＢＣＤＩＣ（英小文字）", "ＡＳＣＩＩ"},
    {"ＡＳＣＩＩ → ＥＢＣＤＩＣ 英小文字 (&C)", "ＡＳＣＩＩ → ＥＢＣＤＩＣ（英小文字）", "ＡＳＣＩＩ",
     "ＥＢＣＤＩＣ（英小文字）"},
    {"ユーザー用 Ａ (&A)", "ユーザー用（Ａ）", "バイナリ", "バイナリ"},
    {"ユーザー用 Ｂ (&B)", "ユーザー用（Ｂ）", "バイナリ", "バイナリ"},
};

// A byte as two hex digits and its character in quotes.
QString ByteText(uint8_t byte, char shown) {
  // toUpper runs before the character is inserted, so only the hex digits are upper-cased: byte
  // 0x7a shown as 'z' gives 7A "z".
  return QStringLiteral("%1 \"%2\"")
      .arg(byte, 2, 16, QLatin1Char('0'))
      .toUpper()
      .arg(FromCp932(std::string(1, shown)));
}

}  // namespace

// Radio i gets id i and the first starts checked, so OK returns the id of the checked radio, 0
// unless another was picked.
int ChooseAnkTable(QWidget* owner) {
  QDialog dialog(owner);
  dialog.setWindowTitle(QStringLiteral("ＡＮＫ変換表選択"));
  auto* layout = new QVBoxLayout(&dialog);
  QButtonGroup group(&dialog);
  for (int i = 0; i < kAnkEditorTables; ++i) {
    auto* radio = new QRadioButton(QString::fromUtf8(kTexts[i].radio));
    radio->setChecked(i == 0);
    group.addButton(radio, i);
    layout->addWidget(radio);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  dialog.setAccessibleName(dialog.windowTitle());
  NameButtons(&dialog);
  // RunModal may answer from the test hook without showing the dialog.
  if (RunModal(&dialog) != QDialog::Accepted) return -1;
  return group.checkedId();
}

AnkEditorDialog::AnkEditorDialog(int start, QWidget* parent) : QDialog(parent) {
  // model_ is the dialog's own copy, so Cancel leaves CurrentCodeTables as it was.
  LoadAnkEditor(CurrentCodeTables, start, &model_);
  // Rows are the low digit of the input byte, columns 0 to 15 the high digit, column 16 the row's
  // characters.
  grid_ = new QTableWidget(16, 17);
  QStringList columns;
  // Column headers 00, 10, ... F0 give the high digit; row headers +0 ... +F give the low one.
  for (int c = 0; c < 16; ++c) columns << QStringLiteral("%1").arg(c * 16, 2, 16, QLatin1Char('0')).toUpper();
  columns << QStringLiteral("文字");
  grid_->setHorizontalHeaderLabels(columns);
  QStringList rows;
  for (int r = 0; r < 16; ++r) rows << QStringLiteral("+%1").arg(r, 1, 16).toUpper();
  grid_->setVerticalHeaderLabels(rows);
  QFont font = FixedDialogFont();
  font.setPointSize(logicalDpiY() == 96 ? 11 : 10);
  grid_->setFont(font);
  // No key or click opens Qt's cell editor; bytes change only through eventFilter and TypeDigit.
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Items made once; a typed byte changes two texts. (Sections sized to
  // their contents on every change measured the whole grid per item: a
  // typed byte froze the editor for seconds.)
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 17; ++c) {
      auto* item = new QTableWidgetItem;
      if (c < 16) {
        item->setTextAlignment(Qt::AlignCenter);
      } else {
        // The character column cannot be selected, and ShowCurrent and TypeDigit both ignore
        // column 16.
        item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
      }
      grid_->setItem(r, c, item);
    }
  grid_->setAccessibleName(QStringLiteral("ＡＮＫ変換表"));
  // Key presses on the grid pass through eventFilter first, where hex digits are taken.
  grid_->installEventFilter(this);

  inLabel_ = new QLabel;
  outLabel_ = new QLabel;
  before_ = new QLineEdit;
  before_->setReadOnly(true);
  after_ = new QLineEdit;
  after_->setReadOnly(true);
  auto* next = new QPushButton(QStringLiteral("次表(&N)"));
  auto* previous = new QPushButton(QStringLiteral("前表(&B)"));
  auto* inverse = new QPushButton(QStringLiteral("逆変換表(&F)"));
  auto* modeGroup = new QGroupBox(QStringLiteral("入力ﾓｰﾄﾞ"));
  vertical_ = new QRadioButton(QStringLiteral("垂直 (&V)"));
  horizontal_ = new QRadioButton(QStringLiteral("水平 (&H)"));
  auto* zigzag = new QRadioButton(QStringLiteral("ｼﾞｸﾞｻﾞｸﾞ (&Z)"));
  zigzag->setChecked(true);
  auto* modeLayout = new QVBoxLayout(modeGroup);
  modeLayout->addWidget(vertical_);
  modeLayout->addWidget(horizontal_);
  modeLayout->addWidget(zigzag);

  auto* side = new QVBoxLayout;
  side->addWidget(inLabel_);
  side->addWidget(NamedLabel(QStringLiteral("変換前"), before_));
  side->addWidget(before_);
  side->addWidget(outLabel_);
  side->addWidget(NamedLabel(QStringLiteral("変換後"), after_));
  side->addWidget(after_);
  side->addWidget(modeGroup);
  side->addWidget(next);
  side->addWidget(previous);
  side->addWidget(inverse);
  side->addStretch(1);
  auto* buttons = new QDialogButtonBox;
  buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
  buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
  side->addWidget(buttons);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(grid_, 1);
  layout->addLayout(side);

  // After a table or mode change typing goes on in the grid.
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{next, previous, inverse, vertical_,
                                                                     horizontal_, zigzag})
    connect(b, &QAbstractButton::clicked, grid_, [this] { grid_->setFocus(); });
  // NextAnkTable, PreviousAnkTable and InverseAnkTable give the new index; ShowTable redraws the
  // grid for it.
  connect(next, &QPushButton::clicked, this, [this] { ShowTable(NextAnkTable(model_.index)); });
  connect(previous, &QPushButton::clicked, this,
          [this] { ShowTable(PreviousAnkTable(model_.index)); });
  connect(inverse, &QPushButton::clicked, this,
          [this] { ShowTable(InverseAnkTable(model_.index)); });
  // Leaving a cell after one digit drops the digit.
  connect(grid_, &QTableWidget::currentCellChanged, this, [this](int, int, int previousRow) {
    // A cell left showing "A_" gets its stored byte back by redrawing the row it was in.
    if (pendingDigit_ >= 0 && previousRow >= 0) FillRow(previousRow);
    pendingDigit_ = -1;
    ShowCurrent();
  });
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    // All six maps are copied back, and ApplyCodeTables is called before the dialog closes.
    StoreAnkEditor(model_, &CurrentCodeTables);
    ApplyCodeTables();
    accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // ShowTable fills the grid first; setting the current cell then raises currentCellChanged, which
  // shows cell 00 in the side fields.
  ShowTable(model_.index);
  grid_->setCurrentCell(0, 0);
  // The whole grid and the character column without scrolling.
  grid_->resizeColumnsToContents();
  grid_->resizeRowsToContents();
  // The minimum size covers the headers, every row and column and the frame, which is why both
  // scroll bars can be turned off.
  grid_->setMinimumSize(grid_->horizontalHeader()->length() + grid_->verticalHeader()->width() +
                            2 * grid_->frameWidth() + 2,
                        grid_->verticalHeader()->length() + grid_->horizontalHeader()->height() +
                            2 * grid_->frameWidth() + 2);
  grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  NameButtons(this);
}

void AnkEditorDialog::ShowTable(int index) {
  model_.index = index;
  pendingDigit_ = -1;  // a lone digit belongs to the table left
  setWindowTitle(QStringLiteral("ＡＮＫ変換表編集      ") + QString::fromUtf8(kTexts[index].caption));
  setAccessibleName(windowTitle());
  inLabel_->setText(QString::fromUtf8(kTexts[index].input));
  outLabel_->setText(QString::fromUtf8(kTexts[index].output));
  FillGrid();
  ShowCurrent();
}

void AnkEditorDialog::FillGrid() {
  for (int r = 0; r < 16; ++r) FillRow(r);
}

// Cell (r, c) shows the output for input byte c*16 + r: row 3, column 10 shows the map entry for
// 0xA3. The row's 16 output characters are joined and decoded from CP932 into column 16.
void AnkEditorDialog::FillRow(int r) {
  const uint8_t* map = model_.maps[model_.index];
  std::string chars;
  for (int c = 0; c < 16; ++c) {
    const uint8_t out = map[c * 16 + r];
    grid_->item(r, c)->setText(QStringLiteral("%1").arg(out, 2, 16, QLatin1Char('0')).toUpper());
    chars += AnkDisplayChar(model_, true, out);
  }
  grid_->item(r, 16)->setText(FromCp932(chars));
}

void AnkEditorDialog::ShowCurrent() {
  const int r = grid_->currentRow();
  const int c = grid_->currentColumn();
  if (r < 0 || c < 0 || c > 15) return;
  // Input byte from the position; the before field shows it with its input-side character, the
  // after field shows its output byte with the output-side character.
  const auto in = static_cast<uint8_t>(c * 16 + r);
  const uint8_t out = model_.maps[model_.index][in];
  before_->setText(ByteText(in, AnkDisplayChar(model_, false, in)));
  after_->setText(ByteText(out, AnkDisplayChar(model_, true, out)));
}

// Two digits make a byte; then the cursor moves down the column (vertical),
// along the row (horizontal), or down and up the columns in turn (zigzag).
void AnkEditorDialog::TypeDigit(int digit) {
  // The current cell is the target; with no cell or the character column current, the digit is
  // ignored.
  int r = grid_->currentRow();
  int c = grid_->currentColumn();
  if (r < 0 || c < 0 || c > 15) return;
  // A first digit only marks the cell, e.g. "A_"; model_ is unchanged until the second digit.
  if (pendingDigit_ < 0) {
    pendingDigit_ = digit;
    grid_->item(r, c)->setText(QStringLiteral("%1_").arg(digit, 1, 16).toUpper());
    return;
  }
  // Second digit completes the byte: 'A' then '3' stores 0xA3 at the current cell.
  model_.maps[model_.index][c * 16 + r] = static_cast<uint8_t>(pendingDigit_ * 16 + digit);
  pendingDigit_ = -1;
  // The edited row is redrawn after r has moved to the next cell.
  const int keepRow = r;
  if (vertical_->isChecked()) {
    // Vertical: after row F the cursor goes to row 0 of the next column, and after column F0 back
    // to column 00.
    if (++r > 15) { r = 0; c = (c + 1) % 16; }
  } else if (horizontal_->isChecked()) {
    if (++c > 15) { c = 0; r = (r + 1) % 16; }
  } else if (zigzagDown_) {
    // Zigzag down: after row F it stays on row F in the next column and turns upward. zigzagDown_
    // is kept across tables and mode changes.
    if (++r > 15) { r = 15; c = (c + 1) % 16; zigzagDown_ = false; }
  } else {
    // Zigzag up: after row 0 it stays on row 0 in the next column and turns downward.
    if (--r < 0) { r = 0; c = (c + 1) % 16; zigzagDown_ = true; }
  }
  // pendingDigit_ is already -1 here, so the cell-change handler does not redraw again;
  // setCurrentCell then updates the side fields through that handler.
  FillRow(keepRow);
  grid_->setCurrentCell(r, c);
}

bool AnkEditorDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grid_ && event->type() == QEvent::KeyPress) {
    const QString text = static_cast<QKeyEvent*>(event)->text();
    bool ok = false;
    // Only a one-character key text is parsed as hex, so 0-9, a-f and A-F give 0 to 15.
    const int digit = text.size() == 1 ? text.toInt(&ok, 16) : -1;
    if (ok && digit >= 0) {
      TypeDigit(digit);
      return true;
    }
  }
  // Every other key, including arrows, goes on to normal handling, so moving around the grid works
  // as usual.
  return QDialog::eventFilter(watched, event);
}

}  // namespace zq
