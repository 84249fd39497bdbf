/*
 * Builds the editor of one conversion page: host and Windows file names, the Windows file type,
 * the host file kind on PC-style hosts, and a stack of option panels for each side. It works over
 * its own copy of the page in page_. Each control's handler writes its value into page_ unless
 * loading_ is set. Refresh writes every control from page_ under loading_, then Relayout shows the
 * panels that LayoutOfPage picks. The panels are built once, for the direction and host type the
 * page had at construction. The details and map editors work on copies and replace page_ only when
 * accepted.
 */
#include "gui/conversion_page_widget.h"

#include <QtCore/QFileInfo>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

#include "command/frontend.h"
#include "gui/common/accessible_names.h"
#include "gui/common/boxes.h"
#include "gui/common/qt_text.h"
#include "gui/map_editors.h"
#include "gui/simple_map_editor.h"
#include "platform/paths.h"

namespace zq {
namespace {

// Check and Button give each control a screen-reader name taken from its text through SpokenName.
QCheckBox* Check(const QString& text) {
  auto* box = new QCheckBox(text);
  box->setAccessibleName(SpokenName(text));
  return box;
}

QPushButton* Button(const QString& text) {
  auto* button = new QPushButton(text);
  button->setAccessibleName(SpokenName(text));
  return button;
}

// The spin boxes take more than the valid range, so that the panel check
// (not the control) says what is wrong, as the form's checks specify.
QSpinBox* Spin(int max, const QString& hint) {
  auto* spin = new QSpinBox;
  spin->setRange(0, max);
  spin->setToolTip(hint);
  // Wide enough for six digits, plus 30 pixels.
  spin->setMinimumWidth(spin->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 30);
  return spin;
}

const QStringList& OutputFormats() {
  // The row index is the value stored in hostFormat or winFormat, so this order is part of the
  // page's data.
  static const QStringList k = {
      QStringLiteral("ﾌﾟﾘﾝﾄ"),
      QStringLiteral("ﾃﾞﾘﾐﾀ（ｺﾝﾏ  ・  圧縮）"),
      QStringLiteral("ﾃﾞﾘﾐﾀ（ﾀﾌﾞ  ・  圧縮）"),
      QStringLiteral("ﾃﾞﾘﾐﾀ（ｽﾍﾟｰｽ・  圧縮）"),
      QStringLiteral("ﾃﾞﾘﾐﾀ（ｺﾝﾏ  ・非圧縮）"),
      QStringLiteral("ﾃﾞﾘﾐﾀ（ﾀﾌﾞ  ・非圧縮）"),
      QStringLiteral("ﾃﾞﾘﾐﾀ（ｽﾍﾟｰｽ・非圧縮）"),
  };
  return k;
}

const QStringList& InputFormats() {
  // As with the output formats, the row index is the stored value.
  static const QStringList k = {
      QStringLiteral("ﾌﾟﾘﾝﾄ"),
      QStringLiteral("ﾃﾞﾘﾐﾀ（ｺﾝﾏ）"),
      QStringLiteral("ﾃﾞﾘﾐﾀ（ﾀﾌﾞ）"),
      QStringLiteral("ﾃﾞﾘﾐﾀ（ｽﾍﾟｰｽ）"),
  };
  return k;
}

// One check box of a details dialog and the value it edits.
struct DetailRow {
  QString label;
  // Points into the copy of the page the details dialog edits; it is written only when the dialog
  // is accepted.
  bool* value;
  int* interval = nullptr;  // a tab interval spin beside the box
  // The label of that spin; empty when there is no interval.
  QString intervalLabel;
};

}  // namespace

ConversionPageWidget::ConversionPageWidget(const ConversionPage& values, QWidget* parent)
    : QWidget(parent), page_(values) {
  // On hosts that are not PC style there are no host kind radios and no host tab or format panels,
  // so hostKind_ and those panel pointers stay null.
  const bool pc = IsPcStyleHost(page_.hostType);
  auto* outer = new QVBoxLayout(this);

  auto* names = new QGridLayout;
  // Row 0 holds the host name and row 1 the Windows name; column 1, the fields, takes the spare
  // width.
  MakeFileRow(names, 0, true);
  MakeFileRow(names, 1, false);
  names->setColumnStretch(1, 1);
  outer->addLayout(names);

  // Windows conversion type and the map button.
  auto* types = new QGroupBox(QStringLiteral("Ｗｉｎファイル形式"));
  auto* typeRow = new QHBoxLayout(types);
  const QString typeLabels[3] = {QStringLiteral("テキストファイル(&X)"),
                                 QStringLiteral("データファイル(&D)"),
                                 QStringLiteral("ランダムファイル(&R)")};
  auto* typeGroup = new QButtonGroup(this);
  for (int i = 0; i < 3; ++i) {
    winType_[i] = new QRadioButton(typeLabels[i]);
    winType_[i]->setAccessibleName(SpokenName(typeLabels[i]));
    typeGroup->addButton(winType_[i], i);
    typeRow->addWidget(winType_[i]);
  }
  typeRow->addStretch(1);
  mapButton_ = Button(QStringLiteral("マップ設定(&P)..."));
  typeRow->addWidget(mapButton_);
  connect(mapButton_, &QPushButton::clicked, this, &ConversionPageWidget::EditMap);
  // idClicked comes only from a user's click. After SetWinType, Refresh rewrites every control
  // from page_ and picks the panels for the new type.
  connect(typeGroup, &QButtonGroup::idClicked, this, [this](int id) {
    if (loading_) return;
    SetWinType(&page_, id);
    Refresh();
  });
  outer->addWidget(types);

  auto* panels = new QHBoxLayout;
  // The group's title says whether it also holds the host file kind.
  hostGroup_ = new QGroupBox(pc ? QStringLiteral("ホストファイル形式/オプション")
                                : QStringLiteral("ホストオプション"));
  auto* hostLayout = new QVBoxLayout(hostGroup_);
  if (pc) {
    const QString kindLabels[3] = {QStringLiteral("テキストファイル(&J)"),
                                   QStringLiteral("データファイル(&A)"),
                                   QStringLiteral("ランダムファイル(&M)")};
    auto* kindRow = new QHBoxLayout;
    auto* kindGroup = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
      hostKind_[i] = new QRadioButton(kindLabels[i]);
      hostKind_[i]->setAccessibleName(QStringLiteral("ホスト") + SpokenName(kindLabels[i]));
      kindGroup->addButton(hostKind_[i], i);
      kindRow->addWidget(hostKind_[i]);
    }
    kindRow->addStretch(1);
    hostLayout->addLayout(kindRow);
    connect(kindGroup, &QButtonGroup::idClicked, this, [this](int id) {
      if (loading_) return;
      SetHostKind(&page_, id);
      Refresh();
    });
  }
  hostLayout->addWidget(MakeHostPanels());
  hostLayout->addStretch(1);
  auto* winGroup = new QGroupBox(QStringLiteral("Ｗｉｎオプション"));
  auto* winLayout = new QVBoxLayout(winGroup);
  winLayout->addWidget(MakeWinPanels());
  winLayout->addStretch(1);
  panels->addWidget(hostGroup_, 1);
  panels->addWidget(winGroup, 1);
  outer->addLayout(panels, 1);

  // The first fill of every control. It also sets which panels are shown.
  SetValues(page_);
}

QWidget* ConversionPageWidget::MakeFileRow(QGridLayout* grid, int row, bool host) {
  auto* edit = new QLineEdit;
  auto* label = NamedLabel(host ? QStringLiteral("ホストファイル名(&I)：")
                                : QStringLiteral("Ｗｉｎファイル名(&W)："),
                           edit);
  auto* browse = new QPushButton(QStringLiteral("参照..."));
  // Built from the field's accessible name as NamedLabel left it, with 参照 after it.
  browse->setAccessibleName(edit->accessibleName() + QStringLiteral(" 参照"));
  grid->addWidget(label, row, 0);
  grid->addWidget(edit, row, 1);
  grid->addWidget(browse, row, 2);
  (host ? hostFile_ : winFile_) = edit;
  // The pointer is to a member of page_. Assigning a whole page to page_ later keeps its address,
  // so the lambda stays valid.
  std::string* value = host ? &page_.hostFile : &page_.winFile;
  // textEdited fires only for typing, not for Refresh's setText, so loading values never comes
  // through here.
  connect(edit, &QLineEdit::textEdited, this, [this, edit, value] { TakeName(edit, value); });
  connect(browse, &QPushButton::clicked, this, [this, host] { Browse(host); });
  return edit;
}

// Typed text without a CP932 form is refused as it is typed.
void ConversionPageWidget::TakeName(QLineEdit* edit, std::string* value) {
  std::string cp932;
  // A refused edit puts back the stored name. The cursor stays at its place, or at the end of the
  // restored text if that is shorter.
  if (!ToCp932Strict(edit->text(), &cp932)) {
    Beep();
    const int pos = edit->cursorPosition();
    edit->setText(FromCp932(*value));
    edit->setCursorPosition(std::min(pos, static_cast<int>(edit->text().size())));
    return;
  }
  *value = cp932;
}

void ConversionPageWidget::Browse(bool host) {
  QLineEdit* edit = host ? hostFile_ : winFile_;
  // The source must exist; the destination may be a new name.
  const bool source = host == (page_.direction == kPageHostToWin);
  // The dialog starts in the folder of the current name; an empty name gives no start folder.
  const QString os = FromOsPath(ToOsPath(host ? page_.hostFile : page_.winFile));
  const QString start = os.isEmpty() ? QString() : QFileInfo(os).absolutePath();
  const QString chosen = ShowBrowseDialog(this, UiText(Msg::CaptionBrowse), start,
                                          UiText(Msg::BrowseFilter), source);
  if (chosen.isEmpty()) return;
  std::string name;
  // The chosen path is passed as UTF-8 text. Any refusal shows the warning under the page's
  // caption and leaves the name as it was.
  if (ConversionOperandFromPath(chosen.toStdString(), &name) != NameRefusal::None) {
    ShowMessageBox(BoxOwner(), UiText(Msg::BadNameCharacters), UiText(PageCaption(page_.direction)),
                   kMbOk | kMbIconWarning);
    return;
  }
  (host ? page_.hostFile : page_.winFile) = name;
  // setText does not fire textEdited, so TakeName does not run again on the chosen name.
  edit->setText(FromCp932(name));
}

QWidget* ConversionPageWidget::SizePanel(const QString& label, bool withCode) {
  auto* panel = new QWidget;
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(0, 0, 0, 0);
  QSpinBox* spin = Spin(99999, QStringLiteral("１～３２７６７の範囲で入力"));
  grid->addWidget(NamedLabel(label, spin), 0, 0);
  grid->addWidget(spin, 0, 1);
  // Slot 0 is the panel with the code combo and slot 1 the one without. FocusField picks a slot by
  // the same rule.
  hostSize_[withCode ? 0 : 1] = spin;
  // Both size panels write the same page_.hostSize; the stack shows only one of them at a time.
  connect(spin, &QSpinBox::valueChanged, this, [this](int v) {
    if (!loading_) page_.hostSize = v;
  });
  if (withCode) {
    code_ = new QComboBox;
    // Index 0 is Kanjimix, so kanjimix is stored as index == 0 and Refresh maps it back the same
    // way.
    code_->addItems({QStringLiteral("Kanjimix"), QStringLiteral("Ank")});
    grid->addWidget(NamedLabel(QStringLiteral("コード設定(&J)："), code_), 1, 0);
    grid->addWidget(code_, 1, 1);
    connect(code_, &QComboBox::currentIndexChanged, this, [this](int i) {
      if (!loading_) page_.kanjimix = i == 0;
    });
  }
  grid->setColumnStretch(2, 1);
  return panel;
}

// Tab expansion (U, L, C) or compression (B, N, E), with its details button.
QWidget* ConversionPageWidget::TabPanel(bool host, bool expand) {
  auto* panel = new QWidget;
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(0, 0, 0, 0);
  // The same builder serves both sides; `expand` picks the labels and mnemonics.
  QCheckBox* box = Check(expand ? QStringLiteral("タブ拡張(&U)") : QStringLiteral("タブ圧縮(&B)"));
  QSpinBox* spin = Spin(999, QStringLiteral("２～２５５の範囲で入力"));
  QPushButton* details = Button(expand ? QStringLiteral("詳細(&C)...") : QStringLiteral("詳細(&E)..."));
  grid->addWidget(box, 0, 0, 1, 2);
  grid->addWidget(NamedLabel(expand ? QStringLiteral("タブ間隔(&L)：") : QStringLiteral("タブ間隔(&N)："),
                             spin), 1, 0);
  grid->addWidget(spin, 1, 1);
  grid->addWidget(details, 2, 0);
  grid->setColumnStretch(2, 1);
  // Which page values this panel edits depends on the side it belongs to.
  bool* on = host ? &page_.hostTab : &page_.winTab;
  int* interval = host ? &page_.hostTabInterval : &page_.winTabInterval;
  connect(box, &QCheckBox::toggled, this, [this, on, spin](bool v) {
    // The spin's enabled state follows the box even while loading, because only the write to page_
    // is skipped.
    spin->setEnabled(v);
    if (!loading_) *on = v;
  });
  connect(spin, &QSpinBox::valueChanged, this, [this, interval](int v) {
    if (!loading_) *interval = v;
  });
  connect(details, &QPushButton::clicked, this, [this, host] { ShowDetails(host); });
  // hostDetails_[0] is the host tab panel's details button. The format panel's button goes into
  // hostDetails_[1]. The Windows side's details buttons are not kept, so Relayout never disables
  // them.
  if (host) {
    hostTab_ = box;
    hostTabInterval_ = spin;
    hostDetails_[0] = details;
  } else {
    winTab_ = box;
    winTabInterval_ = spin;
  }
  return panel;
}

// Output formats 0-6 (O, E) or input formats 0-3 (L, C).
QWidget* ConversionPageWidget::FormatPanel(bool host, bool output) {
  auto* panel = new QWidget;
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(0, 0, 0, 0);
  auto* combo = new QComboBox;
  combo->addItems(output ? OutputFormats() : InputFormats());
  QPushButton* details = Button(output ? QStringLiteral("詳細(&E)...") : QStringLiteral("詳細(&C)..."));
  grid->addWidget(NamedLabel(output ? QStringLiteral("出力形式(&O)：") : QStringLiteral("入力形式(&L)："),
                             combo), 0, 0);
  grid->addWidget(combo, 0, 1);
  grid->addWidget(details, 1, 0);
  grid->setColumnStretch(2, 1);
  int* format = host ? &page_.hostFormat : &page_.winFormat;
  // The combo index is stored as the format number.
  connect(combo, &QComboBox::currentIndexChanged, this, [this, format](int i) {
    if (!loading_) *format = i;
  });
  connect(details, &QPushButton::clicked, this, [this, host] { ShowDetails(host); });
  if (host) {
    hostFormat_ = combo;
    hostDetails_[1] = details;
  } else {
    winFormat_ = combo;
  }
  return panel;
}

QWidget* ConversionPageWidget::WinSizePanel() {
  auto* panel = new QWidget;
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(0, 0, 0, 0);
  winSize_ = new QLineEdit;
  winSize_->setToolTip(QStringLiteral("省略または\"$\"でホスト側のレコード長と同じにする"));
  grid->addWidget(NamedLabel(QStringLiteral("レコード長(&N)："), winSize_), 0, 0);
  grid->addWidget(winSize_, 0, 1);
  grid->setColumnStretch(1, 1);
  connect(winSize_, &QLineEdit::textEdited, this, [this] { TakeName(winSize_, &page_.winSize); });
  return panel;
}

QWidget* ConversionPageWidget::MakeHostPanels() {
  // The direction is read once, here. It decides which pages of the stack get real panels.
  const bool toWin = page_.direction == kPageHostToWin;
  hostStack_ = new QStackedWidget;
  // Indexed by HostPanel; the panels of the other direction stay empty.
  hostStack_->addWidget(new QWidget);                                           // None
  hostStack_->addWidget(SizePanel(QStringLiteral("レコード長(&O)："), true));  // SizeAndCode
  hostStack_->addWidget(SizePanel(QStringLiteral("レコード長(&C)："), false)); // Size
  // On other hosts the stack holds only its first three pages, so Relayout checks the count before
  // selecting a page.
  if (IsPcStyleHost(page_.hostType)) {
    hostStack_->addWidget(toWin ? TabPanel(true, true) : new QWidget);          // TabExpand
    hostStack_->addWidget(toWin ? new QWidget : TabPanel(true, false));         // TabCompress
    hostStack_->addWidget(toWin ? FormatPanel(true, false) : new QWidget);      // InputFormat
    hostStack_->addWidget(toWin ? new QWidget : FormatPanel(true, true));       // OutputFormat
  }
  return hostStack_;
}

QWidget* ConversionPageWidget::MakeWinPanels() {
  const bool toWin = page_.direction == kPageHostToWin;
  winStack_ = new QStackedWidget;
  // Indexed by WinPanel.
  winStack_->addWidget(new QWidget);                                        // None
  // Host to Windows, the Windows side is the destination and gets the compress and output panels.
  // The other direction gets the expand and input panels.
  winStack_->addWidget(toWin ? TabPanel(false, false) : new QWidget);       // TabCompress
  winStack_->addWidget(toWin ? new QWidget : TabPanel(false, true));        // TabExpand
  winStack_->addWidget(toWin ? FormatPanel(false, true) : new QWidget);     // OutputFormat
  winStack_->addWidget(toWin ? new QWidget : FormatPanel(false, false));    // InputFormat
  // The record length panel exists in both directions.
  winStack_->addWidget(WinSizePanel());                                     // RecordLength
  return winStack_;
}

// The details dialog of one side: the EOF box, and for the input format
// panels also tab expansion and empty-line skipping.
void ConversionPageWidget::ShowDetails(bool host) {
  const bool toWin = page_.direction == kPageHostToWin;
  // Which end of the conversion this side is: the source checks its EOF,
  // the destination writes one.
  const bool source = host == toWin;
  const QString eofLabel = source ? QStringLiteral("ＥＯＦ検査(&E)") : QStringLiteral("ＥＯＦ付加(&E)");
  std::vector<DetailRow> rows;
  // The rows point into this copy, so Cancel leaves page_ untouched.
  ConversionPage work = page_;
  const PageLayout layout = LayoutOfPage(page_);
  if (host) {
    // The host EOF row appears only where the layout calls for it; the Windows side always has its
    // EOF row.
    if (layout.hostEof) rows.push_back({eofLabel, &work.hostEof, nullptr, QString()});
    if (layout.host == HostPanel::InputFormat) {
      rows.push_back({QStringLiteral("タブ拡張(&U)"), &work.hostTab, &work.hostTabInterval,
                      QStringLiteral("タブ間隔(&N)：")});
      rows.push_back({QStringLiteral("空行無視(&I)"), &work.hostSqueeze, nullptr, QString()});
    }
  } else {
    rows.push_back({eofLabel, &work.winEof, nullptr, QString()});
    if (layout.win == WinPanel::InputFormat) {
      rows.push_back({QStringLiteral("タブ拡張(&U)"), &work.winTab, &work.winTabInterval,
                      QStringLiteral("タブ間隔(&N)：")});
      rows.push_back({QStringLiteral("空行無視(&I)"), &work.squeeze, nullptr, QString()});
    }
  }
  // Only the host side can end up with no rows; then no dialog is shown.
  if (rows.empty()) return;

  QDialog dialog(this);
  dialog.setWindowTitle(host ? QStringLiteral("詳細　（ホストオプション）")
                             : QStringLiteral("詳細　（Ｗｉｎオプション）"));
  auto* grid = new QGridLayout(&dialog);
  // controls[i] belongs to rows[i]. Its spin is null for rows without an interval.
  std::vector<std::pair<QCheckBox*, QSpinBox*>> controls;
  int line = 0;
  for (const DetailRow& row : rows) {
    QCheckBox* box = Check(row.label);
    box->setChecked(*row.value);
    grid->addWidget(box, line++, 0, 1, 2);
    QSpinBox* spin = nullptr;
    if (row.interval != nullptr) {
      spin = Spin(999, QStringLiteral("２～２５５の範囲で入力"));
      spin->setValue(*row.interval);
      spin->setEnabled(*row.value);
      // While the dialog is open, the interval is editable only with its box checked.
      connect(box, &QCheckBox::toggled, spin, &QSpinBox::setEnabled);
      grid->addWidget(NamedLabel(row.intervalLabel, spin), line, 0);
      grid->addWidget(spin, line++, 1);
    }
    controls.emplace_back(box, spin);
  }
  auto* buttons = new QDialogButtonBox;
  QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  QPushButton* cancel = buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
  ok->setAccessibleName(QStringLiteral("OK"));
  cancel->setAccessibleName(QStringLiteral("キャンセル"));
  ok->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  grid->addWidget(buttons, line, 0, 1, 2);
  dialog.setAccessibleName(dialog.windowTitle());
  // Under the test hook the dialog is not shown. An accepted answer takes the controls as they
  // stand, possibly set by PrepareDialogs.
  if (RunModal(&dialog) != QDialog::Accepted) return;
  for (size_t i = 0; i < rows.size(); ++i) {
    *rows[i].value = controls[i].first->isChecked();
    if (controls[i].second != nullptr) *rows[i].interval = controls[i].second->value();
  }
  // The whole copy is assigned in place, so the pointers the panel handlers hold into page_ stay
  // valid.
  page_ = work;
  Refresh();
}

// The map button: the chooser (detailed first, then the page's last
// choice), the chosen editor over the page's map text, the result kept.
void ConversionPageWidget::EditMap() {
  // Checked again here, so a stale button state cannot open an editor.
  if (!MapButtonEnabled(page_)) return;
  // The chooser starts from the last choice held in simpleMapEditor_.
  bool simple = simpleMapEditor_;
  if (!ChooseMapEditor(this, &simple)) return;
  // The choice is kept even if the chosen editor is then cancelled.
  simpleMapEditor_ = simple;
  MapEditorSubject subject;
  subject.direction = page_.direction == kPageHostToWin ? Direction::HostToWin : Direction::WinToHost;
  subject.random = page_.winType == kPageRand;
  subject.pcStyleHost = IsPcStyleHost(page_.hostType);
  subject.page = page_;
  if (simple) {
    ConversionPage edited = page_;
    // The simple editor edits a copy of the whole page; the detailed one edits only a copy of the
    // map text.
    if (!RunSimpleMapEditorOnPage(this, subject, &edited)) return;
    page_ = edited;
  } else {
    std::string text = page_.mapText;
    if (!RunDetailedMapEditor(this, subject, &text)) return;
    page_.mapText = text;
  }
  Refresh();
  // Emitted only after an editor was accepted.
  emit mapChanged();
}

void ConversionPageWidget::SetValues(const ConversionPage& values) {
  page_ = values;
  Refresh();
}

// Every control from the values, then the panels the values call for.
void ConversionPageWidget::Refresh() {
  // Setting a control fires its value handler; loading_ keeps those handlers from writing values
  // back into page_ while the controls are set one by one.
  loading_ = true;
  hostFile_->setText(FromCp932(page_.hostFile));
  winFile_->setText(FromCp932(page_.winFile));
  // winType and hostKind index three-element arrays directly, so they must be 0 to 2.
  winType_[page_.winType]->setChecked(true);
  if (hostKind_[0] != nullptr) hostKind_[page_.hostKind]->setChecked(true);
  // Both size spins get the same value; the stack shows whichever panel the layout picks.
  for (QSpinBox* spin : hostSize_)
    if (spin != nullptr) spin->setValue(page_.hostSize);
  if (code_ != nullptr) code_->setCurrentIndex(page_.kanjimix ? 0 : 1);
  if (hostTab_ != nullptr) {
    hostTab_->setChecked(page_.hostTab);
    hostTabInterval_->setValue(page_.hostTabInterval);
    hostTabInterval_->setEnabled(page_.hostTab);
  }
  if (hostFormat_ != nullptr) hostFormat_->setCurrentIndex(page_.hostFormat);
  if (winTab_ != nullptr) {
    winTab_->setChecked(page_.winTab);
    winTabInterval_->setValue(page_.winTabInterval);
    winTabInterval_->setEnabled(page_.winTab);
  }
  if (winFormat_ != nullptr) winFormat_->setCurrentIndex(page_.winFormat);
  winSize_->setText(FromCp932(page_.winSize));
  loading_ = false;
  // Called after loading_ is cleared; it reads only page_.
  Relayout();
}

void ConversionPageWidget::Relayout() {
  const PageLayout layout = LayoutOfPage(page_);
  // On hosts with a three-page stack, a higher panel leaves the current page as it is.
  if (static_cast<int>(layout.host) < hostStack_->count())
    hostStack_->setCurrentIndex(static_cast<int>(layout.host));
  winStack_->setCurrentIndex(static_cast<int>(layout.win));
  // The host details hold the EOF box on host '3' and the input format's
  // tab and empty-line values.
  if (hostDetails_[0] != nullptr) hostDetails_[0]->setEnabled(layout.hostEof);
  // The format panel's details button serves both the EOF box and the input format's tab and
  // empty-line values.
  if (hostDetails_[1] != nullptr)
    hostDetails_[1]->setEnabled(layout.hostEof || layout.host == HostPanel::InputFormat);
  mapButton_->setEnabled(layout.mapButton);
}

void ConversionPageWidget::FocusField(PageField field) {
  const PageLayout layout = LayoutOfPage(page_);
  QWidget* target = nullptr;
  switch (field) {
    case PageField::HostFile: target = hostFile_; break;
    case PageField::WinFile: target = winFile_; break;
    case PageField::HostSize:
      // Same slot rule as in SizePanel: slot 0 for the panel with the code combo.
      target = hostSize_[layout.host == HostPanel::SizeAndCode ? 0 : 1];
      break;
    case PageField::HostTabInterval:
      // With an input format the tab interval is edited in the details dialog, so focus goes to
      // that dialog's button.
      target = layout.host == HostPanel::InputFormat ? static_cast<QWidget*>(hostDetails_[1])
                                                     : hostTabInterval_;
      break;
    case PageField::WinTabInterval: target = winTabInterval_; break;
    case PageField::WinSize: target = winSize_; break;
    case PageField::None: break;
  }
  // The target is null when that control was never built, e.g. hostTabInterval_ on a host that is
  // not PC style.
  if (target != nullptr) target->setFocus();
}

}  // namespace zq
