/*
 * Shows a file's bytes in a modeless window with three areas (address, hexadecimal and characters)
 * over a WinFileEditor, which holds the file, its record length, its unwritten edits and the
 * window of bytes on show. Open refuses a new window when the shared count of open editors has
 * reached kEditorOpenMax or when the file cannot be opened; the constructor and destructor keep
 * that count. Every change (a key in an area, the scroll bar, the record length, the origin
 * button, the Win/ﾎｽﾄ side and the display mode) goes through the editor functions and then
 * ShowWindow, which redraws all labels and areas from editor_ and clamps the cursor. Moves that
 * would drop unwritten edits ask first through EditsMayGo, and closing asks only once whichever
 * way it comes.
 */
#include "gui/win_file_editor_window.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <climits>

#include "app/system_file.h"
#include "codes/code_tables.h"
#include "command/frontend.h"
#include "platform/encoding.h"
#include "platform/paths.h"
#include "gui/common/boxes.h"
#include "gui/common/controls.h"
#include "gui/common/fonts.h"
#include "gui/common/qt_text.h"
#include "gui/file_display_dialog.h"

namespace zq {
namespace {

// Counts the live windows: the constructor adds one and the destructor removes one, so a window
// deleted by WA_DeleteOnClose frees its place for Open.
int g_openEditors = 0;
constexpr int kAreaMargin = 4;
// The number of lines the largest window fills; sizeHint adds one line for the header, so an area
// keeps the same size whichever window is shown.
constexpr int kWindowLines = static_cast<int>(kEditorWindowMax / kEditorBytesPerLine);

// Every area draws in this fixed font, so the width of '0' gives the x position of any character
// column.
QFont EditorFont() {
  QFont font = FixedDialogFont();
  font.setPointSize(10);
  return font;
}

// The column of byte `i` of a line in the hexadecimal area (groups of four).
int HexColumn(size_t i) { return static_cast<int>(i * 3 + i / 4); }

}  // namespace

// ---- EditorByteArea ----

EditorByteArea::EditorByteArea(WinFileEditorWindow* owner, int columns, bool focusable)
    : QWidget(owner), owner_(owner), columns_(columns) {
  setFont(EditorFont());
  // Only the hexadecimal and character areas take keys and sit on the Base colour; the address
  // area shares the window's background.
  setFocusPolicy(focusable ? Qt::StrongFocus : Qt::NoFocus);
  setAutoFillBackground(true);
  setBackgroundRole(focusable ? QPalette::Base : QPalette::Window);
  // With a fixed size policy, each area keeps the size that sizeHint gives.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The header takes the first text line and the lines follow it; update() schedules a repaint.
void EditorByteArea::SetLines(const QString& header, const QStringList& lines) {
  header_ = header;
  lines_ = lines;
  update();
}

void EditorByteArea::SetCursor(int column, int line, int width) {
  cursorColumn_ = column;
  cursorLine_ = line;
  cursorWidth_ = width;
  update();
}

QSize EditorByteArea::sizeHint() const {
  const QFontMetrics m(font());
  // Width is columns_ characters plus a margin on each side; height is the header plus
  // kWindowLines lines.
  return QSize(columns_ * m.horizontalAdvance(QLatin1Char('0')) + 2 * kAreaMargin,
               (kWindowLines + 1) * m.lineSpacing() + 2 * kAreaMargin);
}

void EditorByteArea::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QFontMetrics m(font());
  const int cw = m.horizontalAdvance(QLatin1Char('0'));
  const int lh = m.lineSpacing();
  if (cursorLine_ >= 0 && cursorColumn_ >= 0) {
    // The cursor's line is moved down one because the header holds the first line; a focused area
    // fills the cell, and the other area only outlines it, so both mark the same byte.
    const QRect cell(kAreaMargin + cursorColumn_ * cw, kAreaMargin + (cursorLine_ + 1) * lh, cursorWidth_ * cw, lh);
    if (hasFocus()) {
      p.fillRect(cell, palette().highlight());
    } else {
      p.setPen(palette().color(QPalette::Mid));
      p.drawRect(cell.adjusted(0, 0, -1, -1));
    }
  }
  p.setPen(palette().color(QPalette::PlaceholderText));
  p.drawText(kAreaMargin, kAreaMargin + m.ascent(), header_);
  // Drawn in a single pass per line; on the cursor's line of a focused area, the line is drawn
  // twice.
  for (int i = 0; i < lines_.size(); ++i) {
    const int y = kAreaMargin + (i + 1) * lh + m.ascent();
    if (i == cursorLine_ && hasFocus()) {
      // The cursor's character in the highlight's text colour.
      p.setPen(palette().color(QPalette::Text));
      p.drawText(kAreaMargin, y, lines_[i]);
      p.save();
      p.setClipRect(QRect(kAreaMargin + cursorColumn_ * cw, y - m.ascent(), cursorWidth_ * cw, lh));
      p.setPen(palette().color(QPalette::HighlightedText));
      p.drawText(kAreaMargin, y, lines_[i]);
      p.restore();
    } else {
      p.setPen(palette().color(QPalette::Text));
      p.drawText(kAreaMargin, y, lines_[i]);
    }
  }
}

void EditorByteArea::keyPressEvent(QKeyEvent* event) {
  // AreaKey returns false for the keys it leaves alone; QWidget's handler then ignores them, so
  // they reach the dialog (Esc, for example, reaches reject).
  if (!owner_->AreaKey(this, event)) QWidget::keyPressEvent(event);
}

void EditorByteArea::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  // Repaints so the cursor switches between a filled cell and an outline as the focus comes and
  // goes.
  update();
}

void EditorByteArea::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

// ---- opening ----

bool WinFileEditorWindow::Open(QWidget* parent, const std::string& osPath, const std::string& nameCp932) {
  const QString caption = UiText(Msg::CaptionWinFileEditor);
  // The limit is checked before the file is opened, so a refused window never touches the file.
  if (g_openEditors >= kEditorOpenMax) {
    ShowMessageBox(parent, UiText(Msg::EditorTooMany), caption, kMbOk | kMbIconWarning);
    return false;
  }
  WinFileEditor editor;
  Msg failure = Msg::FileCannotOpen;
  // A non-zero result is a failure, and `failure` names the message; it starts as FileCannotOpen,
  // which is what the box shows if the call leaves it unchanged.
  if (OpenWinFileEditor(osPath, &editor, &failure) != 0) {
    ShowMessageBox(parent, UiText(failure), caption, kMbOk | kMbIconWarning);
    return false;
  }
  // Qt's parent owns the window and WA_DeleteOnClose deletes it when it closes, so no pointer is
  // kept here.
  auto* window = new WinFileEditorWindow(parent, std::move(editor), nameCp932);
  if (parent != nullptr) PlaceBeside(window, parent, QPoint(40, 40));
  window->show();
  window->raise();
  window->activateWindow();
  return true;
}

bool OpenWinFileEditorWindow(QWidget* parent, const std::string& osPath) {
  std::string name;
  // The title name comes from the OS path through OsNameToCp932, or, when that fails, from
  // converting the path's text to CP932.
  if (!OsNameToCp932(osPath, &name)) name = ToCp932(FromOsPath(osPath));
  return WinFileEditorWindow::Open(parent, osPath, name);
}

bool OpenWinFileEditorForName(QWidget* parent, const std::string& nameCp932) {
  // The OS path is derived from the CP932 name, and that name is shown as given.
  return WinFileEditorWindow::Open(parent, ToOsPath(nameCp932), nameCp932);
}

bool CloseWinFileEditorWindows(QWidget* parent) {
  if (parent == nullptr) return true;
  // Only direct children are closed, and hidden ones are skipped; close() runs closeEvent, which
  // can ask about unwritten edits, so the first window kept stops the loop and false tells the
  // caller to stay open.
  for (WinFileEditorWindow* editor : parent->findChildren<WinFileEditorWindow*>(Qt::FindDirectChildrenOnly)) {
    if (editor->isVisible() && !editor->close()) return false;
  }
  return true;
}

int OpenWinFileEditorCount() { return g_openEditors; }

// ---- the window ----

WinFileEditorWindow::WinFileEditorWindow(QWidget* parent, WinFileEditor editor, const std::string& nameCp932)
    : QDialog(parent), editor_(std::move(editor)), name_(nameCp932) {
  // Counted here and uncounted in the destructor, so every path that builds a window keeps
  // g_openEditors right.
  ++g_openEditors;
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  setWindowTitle(FromCp932(FormatMsgArgs(Msg::EditorCaption, {MsgText(Msg::CaptionWinFileEditor), name_})));
  setAccessibleName(windowTitle());
  // modes_by_side_ holds the chosen display mode for each side (index 0 Win, 1 ﾎｽﾄ), so switching
  // sides and back restores the earlier choice; ShowModes replaces a mode that is not in the
  // side's list.
  modes_by_side_[0] = EditorMode::kStandard;
  modes_by_side_[1] = DefaultHostEditorMode();

  nameField_ = new QLineEdit(FromCp932(name_));
  nameField_->setReadOnly(true);
  nameField_->setAccessibleName(QStringLiteral("ファイル名"));
  auto* nameLabel = new QLabel(QStringLiteral("ファイル名："));
  nameLabel->setBuddy(nameField_);
  size_ = new QLabel;
  size_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  position_ = new QLabel;
  // Wide enough for two ten-digit numbers and a slash, so the label does not jump as the position
  // grows.
  position_->setMinimumWidth(position_->fontMetrics().horizontalAdvance(QStringLiteral("0000000000/0000000000")));
  auto* positionLabel = new QLabel(QStringLiteral("レコード："));
  origin_ = PlainButton(QString());
  origin_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  length_ = new QSpinBox;
  // Without keyboard tracking, valueChanged fires only once typing ends, so RecordLengthChosen
  // does not re-read the file for each digit typed.
  length_->setRange(1, static_cast<int>(kEditorRecordLengthMax));
  length_->setKeyboardTracking(false);
  length_->setValue(static_cast<int>(editor_.recordLength));
  length_->setAccessibleName(QStringLiteral("レコード長"));
  auto* lengthLabel = new QLabel(QStringLiteral("レコード長(&L)："));
  lengthLabel->setBuddy(length_);
  win_ = new QRadioButton(QStringLiteral("Win(&A)"));
  win_->setAccessibleName(QStringLiteral("Win"));
  host_ = new QRadioButton(QStringLiteral("ﾎｽﾄ(&B)"));
  host_->setAccessibleName(QStringLiteral("ﾎｽﾄ"));
  win_->setChecked(true);
  // The Windows interconversion host has no host side of its own.
  host_->setEnabled(CodeValues.hostPlatform != 2);
  modes_ = new QComboBox;
  modes_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  modes_->setAccessibleName(QStringLiteral("表示モード"));
  auto* modeLabel = new QLabel(QStringLiteral("表示モード(&M)："));
  modeLabel->setBuddy(modes_);

  address_ = new EditorByteArea(this, 8, false);
  address_->setAccessibleName(QStringLiteral("アドレス"));
  // The hexadecimal area is as wide as the column of the line's last byte plus its two digits; the
  // character area is one character per byte plus one.
  hex_ = new EditorByteArea(this, HexColumn(kEditorBytesPerLine - 1) + 2, true);
  hex_->setAccessibleName(QStringLiteral("16進"));
  chars_ = new EditorByteArea(this, static_cast<int>(kEditorBytesPerLine) + 1, true);
  chars_->setAccessibleName(QStringLiteral("文字"));
  scroll_ = new QScrollBar(Qt::Vertical);
  scroll_->setFocusPolicy(Qt::StrongFocus);
  scroll_->setAccessibleName(QStringLiteral("レコードスクロール"));
  // Steps of one only label the action; ScrollAction turns each step into a window move through
  // the editor's own page and window rules.
  scroll_->setSingleStep(1);
  scroll_->setPageStep(1);

  read_ = PlainButton(QStringLiteral("読み込み(&R)"));
  write_ = PlainButton(QStringLiteral("書き込み(&W)"));
  output_ = PlainButton(QStringLiteral("ﾌｧｲﾙ出力(&P)..."));
  view_ = PlainButton(QStringLiteral("内容表示(&V)"));
  close_ = PlainButton(QStringLiteral("閉じる"));

  auto* top = new QGridLayout;
  top->addWidget(nameLabel, 0, 0);
  top->addWidget(nameField_, 0, 1, 1, 6);
  top->addWidget(size_, 0, 7);
  top->addWidget(positionLabel, 1, 0);
  top->addWidget(position_, 1, 1);
  top->addWidget(origin_, 1, 2);
  top->addWidget(lengthLabel, 1, 3);
  top->addWidget(length_, 1, 4);
  top->addWidget(win_, 1, 5);
  top->addWidget(host_, 1, 6);
  auto* modeRow = new QHBoxLayout;
  modeRow->addWidget(modeLabel);
  modeRow->addWidget(modes_);
  top->addLayout(modeRow, 1, 7);
  top->setColumnStretch(6, 1);

  auto* areas = new QHBoxLayout;
  areas->setSpacing(2);
  areas->addWidget(address_);
  areas->addWidget(hex_);
  areas->addWidget(chars_);
  areas->addWidget(scroll_);
  areas->addStretch(1);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(read_);
  buttons->addWidget(write_);
  buttons->addWidget(output_);
  buttons->addWidget(view_);
  buttons->addStretch(1);
  buttons->addWidget(close_);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(areas);
  layout->addLayout(buttons);
  // With SetFixedSize the window takes its layout's size hint and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  setTabOrder(hex_, chars_);
  setTabOrder(chars_, scroll_);
  setTabOrder(scroll_, length_);
  setTabOrder(length_, origin_);
  setTabOrder(origin_, win_);
  setTabOrder(win_, host_);
  setTabOrder(host_, modes_);
  setTabOrder(modes_, read_);
  setTabOrder(read_, write_);
  setTabOrder(write_, output_);
  setTabOrder(output_, view_);
  setTabOrder(view_, close_);

  connect(origin_, &QPushButton::clicked, this, [this] {
    // The origin flips between 0 and 1 and is added to each shown address, so addresses count from
    // 0 or from 1.
    origin_value_ = 1 - origin_value_;
    ShowWindow();
  });
  // ShowWindow sets this value with signals blocked, so only the user's changes reach
  // RecordLengthChosen.
  connect(length_, &QSpinBox::valueChanged, this, [this] { RecordLengthChosen(); });
  // The two radio buttons are exclusive, so win_'s toggled covers a change either way; the mode
  // list is rebuilt for the new side.
  connect(win_, &QRadioButton::toggled, this, [this] { ShowModes(); });
  connect(modes_, &QComboBox::activated, this, [this](int index) {
    const std::vector<EditorMode> list = EditorModes(HostSide());
    // The index counts into the current side's list, and the choice is stored for that side only.
    if (index >= 0 && static_cast<size_t>(index) < list.size()) modes_by_side_[HostSide() ? 1 : 0] = list[index];
    ShowWindow();
  });
  // Each step or page action moves the window; the handler then sets the thumb from the editor, so
  // it shows where the window really is, also when the move was refused.
  connect(scroll_, &QScrollBar::actionTriggered, this, [this](int action) { ScrollAction(action); });
  connect(scroll_, &QScrollBar::sliderReleased, this, [this] {
    // A dragged thumb moves nothing until released; the window under the thumb is then shown, and
    // the thumb snaps to the editor's position, which differs when MoveTo was refused.
    MoveTo(EditorWindowAtThumb(editor_, scroll_->sliderPosition()));
    scroll_->setSliderPosition(static_cast<int>(EditorScrollPosition(editor_)));
  });
  connect(read_, &QPushButton::clicked, this, [this] { Reload(); });
  connect(write_, &QPushButton::clicked, this, [this] { Write(); });
  connect(output_, &QPushButton::clicked, this, [this] { OutputToFile(); });
  connect(view_, &QPushButton::clicked, this, [this] { ViewContents(); });
  connect(close_, &QPushButton::clicked, this, &QWidget::close);
  // The keys go back to the window that opened the editor.
  connect(this, &QDialog::finished, this, [this] {
    if (QWidget* owner = parentWidget(); owner != nullptr && owner->isVisible()) owner->window()->activateWindow();
  });

  // Fills the mode list for the starting Win side and draws the first window.
  ShowModes();
  hex_->setFocus();
}

WinFileEditorWindow::~WinFileEditorWindow() { --g_openEditors; }

bool WinFileEditorWindow::HostSide() const { return host_->isChecked(); }

EditorMode WinFileEditorWindow::Mode() const { return modes_by_side_[HostSide() ? 1 : 0]; }

// Rebuilds the mode list for the current side and keeps the side's stored mode when the list has
// it, or else takes the list's first mode.
void WinFileEditorWindow::ShowModes() {
  const std::vector<EditorMode> list = EditorModes(HostSide());
  EditorMode& mode = modes_by_side_[HostSide() ? 1 : 0];
  if (std::find(list.begin(), list.end(), mode) == list.end()) mode = list.front();
  modes_->clear();
  for (EditorMode m : list) modes_->addItem(FromCp932(EditorModeName(m)));
  // The current index is the stored mode's position in the list, found after any replacement
  // above.
  modes_->setCurrentIndex(static_cast<int>(std::find(list.begin(), list.end(), mode) - list.begin()));
  ShowWindow();
}

// Redraws every label, the scroll bar and the three areas from editor_ alone, so every change
// calls it after changing the editor.
void WinFileEditorWindow::ShowWindow() {
  const EditorMode mode = Mode();
  size_->setText(FromCp932(EditorSizeText(editor_.fileSize)));
  position_->setText(FromCp932(EditorPositionText(editor_)));
  origin_->setText(FromCp932(OriginButtonText(origin_value_)));
  origin_->setAccessibleName(origin_->text());
  {
    // Blocked so that showing the editor's length does not run RecordLengthChosen.
    const QSignalBlocker block(length_);
    length_->setValue(static_cast<int>(editor_.recordLength));
  }
  // 書き込み is enabled only while there are unwritten edits.
  write_->setEnabled(editor_.modified);
  scroll_->setRange(0, static_cast<int>(EditorScrollMaximum(editor_)));
  scroll_->setSliderPosition(static_cast<int>(EditorScrollPosition(editor_)));

  QStringList addresses, hex, chars;
  // One text line per kEditorBytesPerLine bytes, the last one possibly shorter: with 16 bytes a
  // line, a 40-byte window gives lines of 16, 16 and 8 bytes.
  for (size_t at = 0; at < editor_.windowLength; at += kEditorBytesPerLine) {
    const size_t n = std::min(kEditorBytesPerLine, editor_.windowLength - at);
    // A line's address is the window's file offset plus the line's start, plus the origin.
    addresses << FromCp932(EditorAddressText(editor_.windowOffset + at + static_cast<uint64_t>(origin_value_)));
    hex << FromCp932(EditorHexText(editor_.window.data() + at, n));
    chars << FromCp932(EditorCharacterText(editor_.window.data() + at, n, mode));
  }
  address_->SetLines(QString(), addresses);
  hex_->SetLines(UiText(Msg::EditorHeaderHex), hex);
  chars_->SetLines(UiText(Msg::EditorHeaderCharacters), chars);

  // An empty window has no byte to mark, so both cursors are hidden and the cursor index returns
  // to 0.
  if (editor_.windowLength == 0) {
    cursor_ = 0;
    hex_->SetCursor(-1, -1, 1);
    chars_->SetCursor(-1, -1, 1);
    return;
  }
  // A new window or record length can leave fewer bytes, so the cursor is clamped to the last
  // byte.
  cursor_ = std::min(cursor_, editor_.windowLength - 1);
  const int line = static_cast<int>(cursor_ / kEditorBytesPerLine);
  const size_t inLine = cursor_ % kEditorBytesPerLine;
  // In the hexadecimal area the cursor is one character wide on the digit being typed: the byte's
  // column plus nibble_.
  hex_->SetCursor(HexColumn(inLine) + nibble_, line, 1);
  chars_->SetCursor(static_cast<int>(inLine), line, 1);
}

int WinFileEditorWindow::Box(Msg text, unsigned style) {
  const int answer = ShowMessageBox(this, UiText(text), UiText(Msg::CaptionWinFileEditor), style);
  // The keys go on to this window, not to the one that opened it.
  activateWindow();
  return answer;
}

bool WinFileEditorWindow::EditsMayGo() {
  // True when nothing is unwritten, or when the user answers OK to losing the edits; false keeps
  // the edits and the current state.
  return !editor_.modified || Box(Msg::EditsWillBeLost, kMbOkCancel | kMbIconQuestion) == kIdOk;
}

void WinFileEditorWindow::Warn(Msg failure) { Box(failure, kMbOk | kMbIconWarning); }

bool WinFileEditorWindow::MoveTo(uint64_t index) {
  // The window shown already: nothing to move, nothing to ask.
  if (std::min(index, EditorWindowCount(editor_) - 1) == EditorWindowIndex(editor_)) return true;
  if (!EditsMayGo()) return false;
  Msg failure = Msg::FileReadFailed;
  // A failed move shows a warning, yet the cursor is still reset, the window redrawn and true
  // returned, since the question has already been answered.
  if (MoveEditorWindow(&editor_, index, &failure) != 0) Warn(failure);
  cursor_ = 0;
  nibble_ = 0;
  ShowWindow();
  return true;
}

void WinFileEditorWindow::RecordLengthChosen() {
  const size_t length = static_cast<size_t>(length_->value());
  // An unchanged length asks nothing; a refused question puts the old length back with signals
  // blocked, so the reset does not call this again.
  if (length == editor_.recordLength) return;
  if (!EditsMayGo()) {
    const QSignalBlocker block(length_);
    length_->setValue(static_cast<int>(editor_.recordLength));
    return;
  }
  Msg failure = Msg::FileReadFailed;
  // The editor re-reads the file in the new record length; on failure the warning shows, and the
  // cursor and display are still reset.
  if (SetEditorRecordLength(&editor_, length, &failure) != 0) Warn(failure);
  cursor_ = 0;
  nibble_ = 0;
  ShowWindow();
}

void WinFileEditorWindow::ScrollAction(int action) {
  const uint64_t index = EditorWindowIndex(editor_);
  uint64_t target = index;
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: target = index + 1; break;
    // At the first window SingleStepSub stays 0 and moves nothing; at the last window
    // SingleStepAdd reaches the window count, which the check below refuses.
    case QAbstractSlider::SliderSingleStepSub: target = index > 0 ? index - 1 : 0; break;
    case QAbstractSlider::SliderPageStepAdd: target = EditorPageTarget(editor_, true); break;
    case QAbstractSlider::SliderPageStepSub: target = EditorPageTarget(editor_, false); break;
    case QAbstractSlider::SliderToMinimum: target = 0; break;
    case QAbstractSlider::SliderToMaximum: target = EditorWindowCount(editor_) - 1; break;
    default: return;  // a dragged thumb moves when it is let go
  }
  // The thumb is set from the editor in every case, undoing the position Qt gave the step.
  if (target != index && target < EditorWindowCount(editor_)) MoveTo(target);
  scroll_->setSliderPosition(static_cast<int>(EditorScrollPosition(editor_)));
}

// Returns true when the key was handled; cursor_ is a byte index in the window, and nibble_ (0
// high digit, 1 low digit) matters only in the hexadecimal area.
bool WinFileEditorWindow::AreaKey(EditorByteArea* area, QKeyEvent* event) {
  const bool hex = area == hex_;
  const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
  const size_t length = editor_.windowLength;
  // The start of the cursor's line: with 16 bytes a line, cursor 37 gives 32.
  const size_t lineStart = cursor_ - cursor_ % kEditorBytesPerLine;
  switch (event->key()) {
    case Qt::Key_Left:
      // In the hexadecimal area, Left walks digit by digit, from the low to the high digit, then
      // to the previous byte's low digit; in the character area it moves by bytes.
      if (hex && nibble_ == 1) {
        nibble_ = 0;
      } else if (cursor_ > 0) {
        --cursor_;
        nibble_ = hex ? 1 : 0;
      }
      break;
    case Qt::Key_Right:
      // Right mirrors Left: high digit to low digit, then to the next byte's high digit, stopping
      // at the window's last byte.
      if (hex && nibble_ == 0) {
        nibble_ = 1;
      } else if (cursor_ + 1 < length) {
        ++cursor_;
        nibble_ = 0;
      }
      break;
    case Qt::Key_Up:
      // Ctrl+Up and Ctrl+Down move the window by one and return at once, because MoveTo redraws by
      // itself.
      if (ctrl) {
        if (EditorWindowIndex(editor_) > 0) MoveTo(EditorWindowIndex(editor_) - 1);
        return true;
      }
      // Up and Down stay within the window: from the first line Up does nothing, and Down moves
      // only when a byte exists directly below.
      if (cursor_ >= kEditorBytesPerLine) cursor_ -= kEditorBytesPerLine;
      break;
    case Qt::Key_Down:
      if (ctrl) {
        if (EditorWindowIndex(editor_) + 1 < EditorWindowCount(editor_)) MoveTo(EditorWindowIndex(editor_) + 1);
        return true;
      }
      if (cursor_ + kEditorBytesPerLine < length) cursor_ += kEditorBytesPerLine;
      break;
    case Qt::Key_Home:
      cursor_ = ctrl ? 0 : lineStart;
      nibble_ = 0;
      break;
    case Qt::Key_End:
      // An empty window leaves the cursor alone; otherwise End goes to the line's last byte, e.g.
      // cursor 37 in a 40-byte window with 16 bytes a line gives min(48, 40) - 1 = 39.
      if (length > 0) cursor_ = ctrl ? length - 1 : std::min(lineStart + kEditorBytesPerLine, length) - 1;
      nibble_ = 0;
      break;
    case Qt::Key_PageUp:
      // Page keys move by windows through the same target as the scroll bar's page steps.
      MoveTo(EditorPageTarget(editor_, false));
      return true;
    case Qt::Key_PageDown:
      MoveTo(EditorPageTarget(editor_, true));
      return true;
    default: {
      const QString text = event->text();
      // Control characters, DEL and Ctrl/Alt combinations are not typing; returning false lets
      // them reach the dialog.
      if (text.isEmpty() || text[0].unicode() < 0x20 || text[0].unicode() == 0x7F ||
          (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != 0) {
        return false;
      }
      bool typed = false;
      if (hex) {
        bool ok = false;
        // Only a single hexadecimal digit is accepted; SetEditorNibble writes the high digit when
        // nibble_ is 0 and the low one otherwise.
        const int digit = text.left(1).toInt(&ok, 16);
        typed = ok && text.size() == 1 && SetEditorNibble(&editor_, cursor_, nibble_ == 0, digit);
        if (typed) {
          // After the high digit the cursor goes to the low digit; after the low digit it goes to
          // the next byte, or stays on the last byte's low digit.
          if (nibble_ == 0) {
            nibble_ = 1;
          } else if (cursor_ + 1 < length) {
            ++cursor_;
            nibble_ = 0;
          }
        }
      } else {
        std::string cp932;
        uint8_t byte = 0;
        // The typed character must convert exactly to one CP932 byte, and the current display mode
        // must map that byte to a byte of the file, so two-byte characters are refused.
        typed = ToCp932Strict(text, &cp932) && cp932.size() == 1 &&
                EditorByteOfCharacter(static_cast<uint8_t>(cp932[0]), Mode(), &byte) &&
                SetEditorByte(&editor_, cursor_, byte);
        if (typed && cursor_ + 1 < length) ++cursor_;
      }
      // Any refused key beeps and changes nothing in the file.
      if (!typed) Beep();
      break;
    }
  }
  // Every handled key other than the window moves ends with a full redraw.
  ShowWindow();
  return true;
}

void WinFileEditorWindow::Reload() {
  // Re-reads the current window from the file, dropping unwritten edits once the user agrees.
  if (!EditsMayGo()) return;
  Msg failure = Msg::FileReadFailed;
  if (ReadEditorWindow(&editor_, &failure) != 0) Warn(failure);
  ShowWindow();
}

void WinFileEditorWindow::Write() {
  Msg failure = Msg::FileWriteFailed;
  // No question is asked: the button is enabled only with edits, and writing keeps them.
  if (WriteEditorWindow(&editor_, &failure) != 0) Warn(failure);
  ShowWindow();
}

void WinFileEditorWindow::OutputToFile() {
  // How many records, and whether a rule follows each.
  QDialog ask(this);
  ask.setWindowTitle(QStringLiteral("ﾌｧｲﾙ出力"));
  ask.setAccessibleName(ask.windowTitle());
  // The records from the current one to the end, the current one included: with 10 records and
  // record 4 current, 10 - 3 = 7; min keeps a current record past the end from wrapping.
  const uint64_t left = EditorRecordCount(editor_) - std::min(EditorRecordCount(editor_), EditorCurrentRecord(editor_) - 1);
  auto* count = new QSpinBox;
  count->setObjectName(QStringLiteral("records"));
  // The spin box's range must fit an int and start at 1, so 0 left still allows 1 and a huge count
  // stops at INT_MAX.
  count->setRange(1, static_cast<int>(std::clamp<uint64_t>(left, 1, INT_MAX)));
  count->setValue(1);
  count->setAccessibleName(QStringLiteral("レコード分を出力"));
  auto* countLabel = new QLabel(QStringLiteral("(&P) レコード分を出力。"));
  countLabel->setBuddy(count);
  auto* separators = new QCheckBox(QStringLiteral("レコード毎に区切りを挿入(&I)"));
  separators->setObjectName(QStringLiteral("separators"));
  separators->setAccessibleName(QStringLiteral("レコード毎に区切りを挿入"));
  auto* box = new QDialogButtonBox;
  box->addButton(UiText(Msg::ButtonOk), QDialogButtonBox::AcceptRole)->setDefault(true);
  box->addButton(UiText(Msg::ButtonCancel), QDialogButtonBox::RejectRole);
  connect(box, &QDialogButtonBox::accepted, &ask, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, &ask, &QDialog::reject);
  auto* row = new QHBoxLayout;
  row->addWidget(count);
  row->addWidget(countLabel);
  row->addStretch(1);
  auto* layout = new QVBoxLayout(&ask);
  layout->addWidget(new QLabel(QStringLiteral("現在表示されているレコードから")));
  layout->addLayout(row);
  layout->addWidget(separators);
  layout->addWidget(box);
  count->setFocus();
  const int asked = RunModal(&ask);
  // Called before the result is checked, so a cancelled question also gives the keys back to this
  // window.
  activateWindow();
  if (asked != QDialog::Accepted) return;

  const QString path = ShowSaveFileDialog(this, UiText(Msg::CaptionFileOutput), UiText(Msg::DefaultTextFileName),
                                          UiText(Msg::TextFileFilter), QStringLiteral("txt"));
  // An empty path means the save dialog was cancelled.
  if (path.isEmpty()) return;
  Msg failure = Msg::OutputCannotOpen;
  // The export starts at the current record and writes the chosen count, with an optional
  // separator after each, and shows each byte in the current display mode.
  if (WriteEditorExport(editor_, name_, Mode(), static_cast<uint64_t>(count->value()), separators->isChecked(),
                        OsPathOf(path), &failure) != 0) {
    Warn(failure);
  }
  activateWindow();
}

void WinFileEditorWindow::ViewContents() {
  std::string name;
  // The content display reads the file by a name it resolves itself.
  if (!OsNameToCp932(editor_.osPath, &name)) name = name_;
  // The display choices follow the side that is currently chosen.
  FileDisplayDialog::Show(this, name, EditorDisplayChoices(editor_, HostSide()));
  activateWindow();
}

// Both ways out (the window's close and Esc) ask once: QDialog's close
// event rejects the dialog, and leaving_ keeps that from asking again.
void WinFileEditorWindow::closeEvent(QCloseEvent* event) {
  // Ignoring the event keeps the window open, which makes close() return false for
  // CloseWinFileEditorWindows.
  if (leaving_ || EditsMayGo()) {
    leaving_ = true;
    QDialog::closeEvent(event);
  } else {
    event->ignore();
  }
}

void WinFileEditorWindow::reject() {
  // When the user keeps the edits, QDialog::reject is not called, so the dialog stays open.
  if (leaving_ || EditsMayGo()) {
    leaving_ = true;
    QDialog::reject();
  }
}

}  // namespace zq
