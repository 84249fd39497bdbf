// The data format dialog of the simple map editor: a thin face over MapFormatForm.
#include "gui/map_format_dialog.h"

#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

#include <vector>

#include "app/map_input_forms.h"
#include "command/frontend.h"
#include "gui/common/accessible_names.h"
#include "gui/common/boxes.h"
#include "gui/common/controls.h"
#include "gui/common/qt_text.h"
#include "map/dates.h"

namespace zq {
namespace {

// The format choices: the 27 kinds with the four input forms standing for
// their crossed kinds (the output form chosen beside).
struct Choice {
  const char* label;
  // Zero marks one of the four input forms, whose kind comes from crossing `form` with the chosen
  // output form.
  int kind;  // 0: an input form
  MapNumberForm form;
};
// Fifteen entries; entries 3 to 6 are the input forms 表示, ｿﾞｰﾝ, ﾊﾟｯｸ and 2進.
const Choice kChoices[] = {
    {"Ank (&1)", kRowAnk, {}},          {"漢字 (&2)", kRowKanji, {}},
    {"Ank･漢字 (&3)", kRowKanjiMix, {}}, {"表示 (&4)", 0, MapNumberForm::Display},
    {"ｿﾞｰﾝ (&5)", 0, MapNumberForm::Zoned}, {"ﾊﾟｯｸ (&6)", 0, MapNumberForm::Packed},
    {"2進 (&7)", 0, MapNumberForm::Binary}, {"ﾊﾞｲﾅﾘ (&8)", kRowBinary, {}},
    {"ﾊﾞｲﾅﾘ反転 (&9)", kRowBinaryX, {}}, {"ﾕｰｻﾞｰA (&A)", kRowUserA, {}},
    {"ﾕｰｻﾞｰB (&B)", kRowUserB, {}},     {"年設定 (&C)", kRowYear, {}},
    {"区切記号 (&D)", kRowDateDelim, {}}, {"日付 (&E)", kRowDate, {}},
    {"BY (&F)", kRowBy, {}},
};
constexpr int kChoiceCount = sizeof(kChoices) / sizeof(kChoices[0]);
// Indexed by MapNumberForm as an int, the order the output buttons' ids follow.
const char* const kOutputForms[kMapNumberForms] = {"表示 (&G)", "ｿﾞｰﾝ (&H)", "ﾊﾟｯｸ (&J)", "2進 (&K)"};
const char* const kOutputNames[kMapNumberForms] = {"出力形式 表示", "出力形式 ｿﾞｰﾝ", "出力形式 ﾊﾟｯｸ", "出力形式 2進"};

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// One side's panels: width, digits, year rule, date mask (and the delimiter on the input side).
struct Side {
  QGroupBox* box = nullptr;
  QWidget* widthPanel = nullptr;
  QLineEdit* width = nullptr;
  QGroupBox* digitsPanel = nullptr;
  QLineEdit* integer = nullptr;
  QLineEdit* decimals = nullptr;
  QCheckBox* sign = nullptr;
  QCheckBox* zeros = nullptr;
  QCheckBox* bcd = nullptr;
  // Holds the size and endian boxes, shown only for binary cells.
  QWidget* binaryRow = nullptr;
  // Item index 0 to 7 stands for 1 to 8 bytes.
  QComboBox* size = nullptr;
  QComboBox* endian = nullptr;
  QWidget* yearPanel = nullptr;
  // Id 0 is the window way and id 1 the shift way.
  QButtonGroup* yearWay = nullptr;
  QLineEdit* windowYear = nullptr;
  QLineEdit* shiftYear = nullptr;
  QWidget* maskPanel = nullptr;
  QComboBox* mask = nullptr;
  // Input side only; null on the output side.
  QWidget* delimPanel = nullptr;
  QComboBox* delim = nullptr;
};

// Adds a label named for the edit in column 0 and the edit, limited to maxLength characters, in
// column 1.
QLineEdit* Field(QGridLayout* grid, int row, const QString& label, int maxLength) {
  auto* edit = new QLineEdit;
  edit->setMaxLength(maxLength);
  grid->addWidget(NamedLabel(label, edit), row, 0);
  grid->addWidget(edit, row, 1);
  return edit;
}

// The letters of a side: input N P S V X, output O R T W Y.
Side MakeSide(bool input) {
  Side s;
  // With input true, m("整数部", 0) gives "整数部 (&N)". Letters repeat across panels, but ShowSide
  // shows at most one panel per side for a given cell, so on one side each letter is live only
  // once.
  const QString k[5] = {input ? "N" : "O", input ? "P" : "R", input ? "S" : "T", input ? "V" : "W",
                        input ? "X" : "Y"};
  auto m = [&](const char* text, int i) { return U(text) + QStringLiteral(" (&") + k[i] + QLatin1Char(')'); };
  s.box = new QGroupBox(input ? QStringLiteral("入力") : QStringLiteral("出力"));
  auto* v = new QVBoxLayout(s.box);

  s.widthPanel = new QWidget;
  auto* wg = new QGridLayout(s.widthPanel);
  wg->setContentsMargins(0, 0, 0, 0);
  s.width = Field(wg, 0, input ? m("入力幅", 0) : m("出力幅", 0), 24);
  s.width->setMinimumWidth(120);
  v->addWidget(s.widthPanel);

  s.digitsPanel = new QGroupBox(input ? QStringLiteral("入力桁数") : QStringLiteral("出力桁数"));
  auto* dg = new QGridLayout(s.digitsPanel);
  s.integer = Field(dg, 0, m("整数部", 0), 2);
  s.decimals = Field(dg, 1, m("小数部", 1), 2);
  s.sign = new QCheckBox(input ? m("入力符号あり", 2) : m("出力符号あり", 2));
  s.zeros = new QCheckBox(m("前ｾﾞﾛあり", 3));
  s.bcd = new QCheckBox(m("BCD 形式", 4));
  dg->addWidget(s.sign, 2, 0, 1, 2);
  dg->addWidget(s.zeros, 3, 0, 1, 2);
  dg->addWidget(s.bcd, 4, 0, 1, 2);
  s.binaryRow = new QWidget;
  auto* bg = new QGridLayout(s.binaryRow);
  bg->setContentsMargins(0, 0, 0, 0);
  s.size = new QComboBox;
  for (int i = 1; i <= 8; ++i) s.size->addItem(QString::number(i) + QStringLiteral(" ﾊﾞｲﾄ"));
  s.endian = new QComboBox;
  s.endian->addItems({QStringLiteral("指定なし"), QStringLiteral("ﾋﾞｯｸﾞ (N)"), QStringLiteral("ﾘﾄﾙ (X)")});
  bg->addWidget(NamedLabel(QStringLiteral("ｻｲｽﾞ："), s.size), 0, 0);
  bg->addWidget(s.size, 0, 1);
  bg->addWidget(NamedLabel(QStringLiteral("ｴﾝﾃﾞｨｱﾝ："), s.endian), 1, 0);
  bg->addWidget(s.endian, 1, 1);
  dg->addWidget(s.binaryRow, 5, 0, 1, 2);
  // BCD is a sign mode of its own.
  QObject::connect(s.bcd, &QCheckBox::toggled, s.sign, [sign = s.sign](bool on) {
    if (on) sign->setChecked(false);
    sign->setEnabled(!on);
  });
  v->addWidget(s.digitsPanel);

  s.yearPanel = new QGroupBox(input ? QStringLiteral("入力年設定") : QStringLiteral("出力年設定"));
  auto* yg = new QGridLayout(s.yearPanel);
  s.yearWay = new QButtonGroup(s.yearPanel);
  auto* window = new QRadioButton(m("ｳｨﾝﾄﾞｳ方式", 0));
  auto* shift = new QRadioButton(m("ｼﾌﾄ方式", 1));
  s.yearWay->addButton(window, 0);
  s.yearWay->addButton(shift, 1);
  s.windowYear = new QLineEdit;
  s.shiftYear = new QLineEdit;
  for (QLineEdit* e : {s.windowYear, s.shiftYear}) {
    e->setMaxLength(2);
    e->setMaximumWidth(40);
  }
  s.windowYear->setAccessibleName(QStringLiteral("ｳｨﾝﾄﾞｳ方式"));
  s.shiftYear->setAccessibleName(QStringLiteral("ｼﾌﾄ方式"));
  yg->addWidget(window, 0, 0);
  yg->addWidget(s.windowYear, 0, 1);
  yg->addWidget(new QLabel(QStringLiteral("年から 100 年")), 0, 2);
  yg->addWidget(shift, 1, 0);
  yg->addWidget(s.shiftYear, 1, 1);
  yg->addWidget(new QLabel(QStringLiteral("年ずらす")), 1, 2);
  // Captures the Side by value, since the local s is returned by copy and gone before the signal
  // ever fires.
  QObject::connect(s.yearWay, &QButtonGroup::idToggled, s.yearPanel, [s](int id, bool on) {
    if (!on) return;
    s.windowYear->setEnabled(id == 0);
    s.shiftYear->setEnabled(id == 1);
    (id == 0 ? s.windowYear : s.shiftYear)->setFocus();
  });
  v->addWidget(s.yearPanel);

  s.maskPanel = new QWidget;
  auto* mg = new QGridLayout(s.maskPanel);
  mg->setContentsMargins(0, 0, 0, 0);
  s.mask = new QComboBox;
  for (int i = 0; i < kDateMaskCount; ++i) s.mask->addItem(QString::fromLatin1(DateMaskText(i).data(), DateMaskText(i).size()));
  mg->addWidget(NamedLabel(input ? m("入力日付ﾏｽｸ", 0) : m("出力日付ﾏｽｸ", 0), s.mask), 0, 0);
  mg->addWidget(s.mask, 0, 1);
  v->addWidget(s.maskPanel);

  if (input) {
    s.delimPanel = new QWidget;
    auto* lg = new QGridLayout(s.delimPanel);
    lg->setContentsMargins(0, 0, 0, 0);
    s.delim = new QComboBox;
    for (int i = 0; i < kDateDelimCount; ++i) s.delim->addItem(FromCp932(MapDelimiterCell(i)));
    lg->addWidget(NamedLabel(m("日付区切り記号", 0), s.delim), 0, 0);
    lg->addWidget(s.delim, 0, 1);
    v->addWidget(s.delimPanel);
  }
  v->addStretch(1);
  return s;
}

void ShowSide(const Side& s, MapCell cell, bool packed) {
  // Each cell kind shows one panel; kCellNone hides the whole side.
  s.widthPanel->setVisible(cell == kCellWidth || cell == kCellBy);
  s.digitsPanel->setVisible(cell == kCellPicture || cell == kCellBinary);
  // BCD is offered only for a picture cell whose form is packed.
  s.bcd->setVisible(cell == kCellPicture && packed);
  s.binaryRow->setVisible(cell == kCellBinary);
  s.yearPanel->setVisible(cell == kCellYear);
  s.maskPanel->setVisible(cell == kCellMask);
  if (s.delimPanel != nullptr) s.delimPanel->setVisible(cell == kCellDelim);
  s.box->setVisible(cell != kCellNone);
}

void FillSide(const Side& s, const std::string& width, const MapDigits& d, const MapYearSide& y, int mask) {
  s.width->setText(FromCp932(width));
  s.integer->setText(QString::fromStdString(d.integer));
  s.decimals->setText(QString::fromStdString(d.decimals));
  s.sign->setChecked(d.isSigned);
  s.zeros->setChecked(d.keepZeros);
  s.bcd->setChecked(d.bcd);
  // Sizes 1 to 8 map to indexes 0 to 7: a size of 4 selects index 3.
  s.size->setCurrentIndex(d.size - 1);
  s.endian->setCurrentIndex(d.endian);
  s.yearWay->button(y.way)->setChecked(true);
  s.windowYear->setEnabled(y.way == 0);
  s.shiftYear->setEnabled(y.way == 1);
  (y.way == 0 ? s.windowYear : s.shiftYear)->setText(QString::fromStdString(y.number));
  s.mask->setCurrentIndex(mask);
}

// False only when the width text cannot be put into CP932; the other fields are read as they
// stand.
bool ReadSide(const Side& s, bool packedBcd, std::string* width, MapDigits* d, MapYearSide* y, int* mask) {
  if (!ToCp932Strict(s.width->text(), width)) return false;
  d->integer = s.integer->text().toStdString();
  d->decimals = s.decimals->text().toStdString();
  d->isSigned = s.sign->isChecked();
  d->keepZeros = s.zeros->isChecked();
  // BCD counts only on a packed side, so a checked box hidden by another form is dropped.
  d->bcd = packedBcd && s.bcd->isChecked();
  d->size = s.size->currentIndex() + 1;
  d->endian = s.endian->currentIndex();
  // Any checked id other than 1, none included, reads as the window way.
  y->way = s.yearWay->checkedId() == 1 ? 1 : 0;
  y->number = (y->way == 0 ? s.windowYear : s.shiftYear)->text().toStdString();
  *mask = s.mask->currentIndex();
  return true;
}

}  // namespace

// Edits row `row` of the editor's grid; true once the row has taken the new format, false on
// Cancel with the row unchanged.
bool RunMapFormatDialog(QWidget* parent, MapGridEditor* editor, int row, bool dataConversion) {
  const MapGridRow& r = editor->Rows()[row];
  const MapDirection direction = editor->Direction();
  QDialog dialog(parent);
  dialog.setWindowTitle(QStringLiteral("ﾃﾞｰﾀ形式等の入力"));
  dialog.setAccessibleName(dialog.windowTitle());
  auto* layout = new QHBoxLayout(&dialog);

  // The formats; 表示/ｿﾞｰﾝ/ﾊﾟｯｸ/2進 are the input form, crossed with the output form.
  auto* left = new QVBoxLayout;
  auto* formatBox = new QGroupBox(QStringLiteral("ﾃﾞｰﾀ形式"));
  auto* fg = new QGridLayout(formatBox);
  auto* formats = new QButtonGroup(&dialog);
  for (int i = 0; i < kChoiceCount; ++i) {
    auto* b = new QRadioButton(U(kChoices[i].label));
    formats->addButton(b, i);
    // Entries 0 to 2 fill column 0, 3 to 6 rows 0 to 3 of column 1, and 7 to 14 rows 0 to 7 of
    // column 2.
    fg->addWidget(b, i < 3 ? i : i < 7 ? i - 3 : i - 7, i < 3 ? 0 : i < 7 ? 1 : 2);
    // An offered kind, or an input form with any offered crossed kind.
    bool offered = false;
    if (kChoices[i].kind != 0) {
      offered = MapFormatOffered(kChoices[i].kind, direction, dataConversion, editor->Didoz());
    } else {
      // An input form stays enabled when at least one of its crossings with the output forms is
      // offered.
      for (int o = 0; o < kMapNumberForms; ++o)
        offered |= MapFormatOffered(MapCrossedFormat(kChoices[i].form, static_cast<MapNumberForm>(o)),
                                    direction, dataConversion, editor->Didoz());
    }
    b->setEnabled(offered);
  }
  left->addWidget(formatBox);
  auto* outputBox = new QGroupBox(QStringLiteral("出力形式"));
  auto* og = new QHBoxLayout(outputBox);
  auto* outputs = new QButtonGroup(&dialog);
  for (int o = 0; o < kMapNumberForms; ++o) {
    auto* b = new QRadioButton(U(kOutputForms[o]));
    // A name apart from the input forms that carry the same words.
    b->setAccessibleName(U(kOutputNames[o]));  // apart from the input forms of the same words
    outputs->addButton(b, o);
    og->addWidget(b);
  }
  left->addWidget(outputBox);
  auto* shown = new QLabel;
  left->addWidget(shown);
  left->addStretch(1);
  layout->addLayout(left);

  auto* right = new QVBoxLayout;
  auto* sides = new QHBoxLayout;
  Side in = MakeSide(true), out = MakeSide(false);
  sides->addWidget(in.box);
  sides->addWidget(out.box);
  right->addLayout(sides);
  // The quote box wraps quotes from host to Windows and removes them the other way.
  auto* quote = new QCheckBox(direction == HostToWin ? QStringLiteral("引用符くくり (&Q)")
                                                     : QStringLiteral("引用符はずし (&Q)"));
  right->addWidget(quote);
  // The kanji marks where the grid shows them (Windows to a mainframe host).
  QCheckBox* shiftIn = nullptr;
  QCheckBox* shiftOut = nullptr;
  QLineEdit* shiftLength = nullptr;
  // The kanji mark boxes exist only when the editor's marks are not line ends; otherwise the three
  // pointers stay null, and that null is checked before each later use.
  if (!editor->MarkIsLineEnd()) {
    auto* marks = new QHBoxLayout;
    shiftIn = new QCheckBox(QStringLiteral("漢字ｲﾝ (&I)"));
    shiftOut = new QCheckBox(QStringLiteral("漢字ｱｳﾄ (&U)"));
    shiftLength = new QLineEdit;
    shiftLength->setMaxLength(3);
    shiftLength->setMaximumWidth(50);
    marks->addWidget(shiftIn);
    marks->addWidget(shiftOut);
    marks->addWidget(NamedLabel(QStringLiteral("漢字長さ (&L)："), shiftLength));
    marks->addWidget(shiftLength);
    marks->addStretch(1);
    right->addLayout(marks);
    // The length field follows 漢字ｲﾝ.
    QObject::connect(shiftIn, &QCheckBox::toggled, shiftLength, &QWidget::setEnabled);
  }
  right->addStretch(1);
  right->addWidget(OkCancelButtons(&dialog));
  layout->addLayout(right, 1);

  // The kind chosen now.
  auto kindNow = [&]() {
    const int c = formats->checkedId();
    if (c < 0) return 0;
    if (kChoices[c].kind != 0) return kChoices[c].kind;
    return MapCrossedFormat(kChoices[c].form, static_cast<MapNumberForm>(std::max(outputs->checkedId(), 0)));
  };
  auto update = [&]() {
    const int c = formats->checkedId();
    const bool crossed = c >= 0 && kChoices[c].kind == 0;
    outputBox->setEnabled(crossed);
    // The output forms are enabled one by one by whether their crossing with the chosen input form
    // is offered.
    if (crossed)
      for (int o = 0; o < kMapNumberForms; ++o)
        outputs->button(o)->setEnabled(MapFormatOffered(
            MapCrossedFormat(kChoices[c].form, static_cast<MapNumberForm>(o)), direction, dataConversion,
            editor->Didoz()));
    const int kind = kindNow();
    const MapFormat* f = MapFormatOf(kind);
    // A kind with no format entry leaves the panels as they were.
    if (f == nullptr) return;
    MapNumberForm fi = MapNumberForm::Display, fo = MapNumberForm::Display;
    MapFormsOfFormat(kind, &fi, &fo);
    ShowSide(in, f->input, fi == MapNumberForm::Packed);
    ShowSide(out, f->output, fo == MapNumberForm::Packed);
    // A kind this conversion cannot use is still shown, with the note that it cannot be used here.
    shown->setText(QStringLiteral("ﾃﾞｰﾀ形式： ") + U(f->shown) +
                   (MapFormatOffered(kind, direction, dataConversion, editor->Didoz())
                        ? QString()
                        : QStringLiteral("  （この変換では使えません）")));
    shown->setAccessibleName(shown->text());
  };
  // idToggled fires for the button turning off as well; only the one turning on updates.
  QObject::connect(formats, &QButtonGroup::idToggled, &dialog, [&](int, bool on) {
    if (on) update();
  });
  QObject::connect(outputs, &QButtonGroup::idToggled, &dialog, [&](int, bool on) {
    if (on) update();
  });

  // The row's values in the panels.
  const MapFormatForm form = MapFormatFormOf(r);
  // A crossed kind selects its input form and output form; a plain kind selects its own entry; a
  // kind found in neither way leaves entry 0 (Ank) and output 表示.
  int choice = 0, output = 0;
  MapNumberForm fi, fo;
  if (MapFormsOfFormat(form.kind, &fi, &fo)) {
    for (int i = 0; i < kChoiceCount; ++i)
      if (kChoices[i].kind == 0 && kChoices[i].form == fi) choice = i;
    output = static_cast<int>(fo);
  } else {
    for (int i = 0; i < kChoiceCount; ++i)
      if (kChoices[i].kind == form.kind) choice = i;
  }
  // The output is checked before the format, so the update fired by the format's toggle already
  // reads the right output form.
  outputs->button(output)->setChecked(true);
  formats->button(choice)->setChecked(true);
  FillSide(in, form.inputWidth, form.input, form.inputYear, form.inputMask);
  FillSide(out, form.outputWidth, form.output, form.outputYear, form.outputMask);
  in.delim->setCurrentIndex(form.delimiter);
  quote->setChecked(r.quote);
  if (shiftIn != nullptr) {
    // Bit 1 is 漢字ｲﾝ and bit 2 漢字ｱｳﾄ; a mark of 3 checks both.
    shiftIn->setChecked((r.kanjiMark & 1) != 0);
    shiftOut->setChecked((r.kanjiMark & 2) != 0);
    shiftLength->setText(FromCp932(r.kanjiLength));
    shiftLength->setEnabled(shiftIn->isChecked());
  }
  // Sets the panels and the output buttons for the starting choice once every field holds the
  // row's values.
  update();
  NameButtons(&dialog);
  formats->button(choice)->setFocus();

  // Each rejected entry shows its warning and the dialog opens again with what was typed; only
  // Cancel leaves the loop.
  while (RunModal(&dialog) == QDialog::Accepted) {
    MapFormatForm now;
    now.kind = kindNow();
    MapNumberForm ni = MapNumberForm::Display, no = MapNumberForm::Display;
    MapFormsOfFormat(now.kind, &ni, &no);
    MapFormatTexts t;
    // The fault kept when a width cannot be put into CP932, since ComposeMapFormat then never
    // runs.
    t.fault = {false, Msg::MapNumberError, Msg::CaptionMapInOutWidthError};
    if (ReadSide(in, ni == MapNumberForm::Packed, &now.inputWidth, &now.input, &now.inputYear, &now.inputMask) &&
        ReadSide(out, no == MapNumberForm::Packed, &now.outputWidth, &now.output, &now.outputYear,
                 &now.outputMask)) {
      now.delimiter = in.delim->currentIndex();
      t = ComposeMapFormat(now);
    }
    MapDialogFault f = t.fault;
    // The kanji marks are passed only when their boxes exist, composed from the same bits read at
    // 1147.
    if (f.ok)
      f = shiftIn == nullptr
              ? editor->SetFormatFromDialog(row, now.kind, t.input, t.output, quote->isChecked())
              : editor->SetFormatFromDialog(row, now.kind, t.input, t.output, quote->isChecked(),
                                            (shiftIn->isChecked() ? 1 : 0) | (shiftOut->isChecked() ? 2 : 0),
                                            ToCp932(shiftLength->text()));
    if (f.ok) return true;
    ShowMessageBox(&dialog, UiText(f.message), UiText(f.caption), kMbOk | kMbIconWarning);
  }
  return false;
}

}  // namespace zq
