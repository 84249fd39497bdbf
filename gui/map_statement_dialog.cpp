// The statement dialog of the simple map editor. The Case ranges are a
// FROM/TO table that always ends in one empty row (typing there adds a
// range); "行挿入" puts an empty row before the current one, "行削除"
// removes the current one.
#include "gui/map_statement_dialog.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QAbstractItemView>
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
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

#include <vector>

#include "app/map_input_forms.h"
#include "command/frontend.h"
#include "gui/common/accessible_names.h"
#include "gui/common/boxes.h"
#include "gui/common/controls.h"
#include "gui/common/qt_text.h"
#include "map/map_program.h"

namespace zq {
namespace {

// The index of each label is its button id in the choice group, its page index in the stack and
// its case in the switches below, so all four orders must stay the same.
const char* const kChoices[kMapStatementChoices] = {
    "ｺﾒﾝﾄ (&A)",    "Didoz (&B)",  "Proc (&C)",     "EndProc (&D)",  "Loop (&E)",
    "EndLoop (&F)", "Select (&G)", "Case (&H)",     "ElseCase (&I)", "EndSelect (&J)",
    "Call (&K)",    "Return (&L)", "Break (&M)",    "Quit (&N)"};

// Puts the label in column 0 and the edit in column 1 of the given row; maxLength caps the typed
// length (32 unless given).
QLineEdit* Field(QGridLayout* grid, int row, const QString& label, int maxLength = 32) {
  auto* edit = new QLineEdit;
  edit->setMaxLength(maxLength);
  grid->addWidget(NamedLabel(label, edit), row, 0);
  grid->addWidget(edit, row, 1);
  return edit;
}

// The range table: Enter opens or closes the cell editor and never reaches
// the dialog's default button.
class RangeTable : public QTableWidget {
 public:
  // Two columns (FROM, TO) and no rows; rows come from the row's Case argument and from
  // keepEmptyEnd.
  RangeTable() : QTableWidget(0, 2) {}

 protected:
  // Enter outside editing opens the editor on the current cell. The event is accepted in every
  // case, so it is never passed on to the dialog, where it would press OK.
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
      if (state() != QAbstractItemView::EditingState && currentIndex().isValid()) edit(currentIndex());
      e->accept();
      return;
    }
    QTableWidget::keyPressEvent(e);
  }
};

// A page of the stack with a grid for its fields.
QGridLayout* Page(QStackedWidget* stack, QWidget** page) {
  *page = new QWidget;
  auto* outer = new QVBoxLayout(*page);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* grid = new QGridLayout;
  outer->addLayout(grid);
  outer->addStretch(1);
  // Pages are added in call order, so each Page call must come in choice order for a page's stack
  // index to equal its choice id.
  stack->addWidget(*page);
  return grid;
}

// A number or one of the system variables (Return's value, Break's code).
struct NumberOrVariable {
  QButtonGroup* group = nullptr;
  QLineEdit* number = nullptr;
  // The number button (id 0), or no checked button (-1), yields the trimmed number text; ids 1 to
  // 3 yield kMapSystemVariables[0] to [2].
  QString Text() const {
    const int id = group->checkedId();
    return id <= 0 ? number->text().trimmed() : QString::fromLatin1(kMapSystemVariables[id - 1]);
  }
  // A case-insensitive match on one of the three variable names checks its button and disables the
  // number field; any other text, including empty, goes into the number field with the number
  // button checked.
  void Set(const QString& text) {
    for (int i = 0; i < 3; ++i)
      if (text.compare(QLatin1String(kMapSystemVariables[i]), Qt::CaseInsensitive) == 0) {
        group->button(i + 1)->setChecked(true);
        number->setEnabled(false);
        return;
      }
    group->button(0)->setChecked(true);
    number->setText(text);
  }
};

// The number button gets id 0 and the three variable buttons ids 1 to 3, matching Text and Set.
// The button group is parented to owner, so the returned pointers stay valid for the dialog's
// lifetime.
NumberOrVariable MakeNumberOrVariable(QGridLayout* grid, int row, const QString& title, const QString& numberLabel,
                                      QWidget* owner) {
  NumberOrVariable n;
  auto* box = new QGroupBox(title);
  auto* g = new QGridLayout(box);
  n.group = new QButtonGroup(owner);
  auto* number = new QRadioButton(numberLabel);
  n.number = new QLineEdit;
  n.number->setMaxLength(6);
  n.number->setAccessibleName(title);
  n.group->addButton(number, 0);
  g->addWidget(number, 0, 0);
  g->addWidget(n.number, 0, 1);
  const char* const labels[3] = {"SysRecNum (ﾚｺｰﾄﾞ番号) (&S)", "SysReturn (返り値) (&T)",
                                 "SysBreak (ﾌﾞﾚｰｸｺｰﾄﾞ) (&U)"};
  for (int i = 0; i < 3; ++i) {
    auto* b = new QRadioButton(QString::fromUtf8(labels[i]));
    n.group->addButton(b, i + 1);
    g->addWidget(b, i + 1, 0, 1, 2);
  }
  // Checked at first, so Text returns the number until another button is chosen.
  number->setChecked(true);
  QLineEdit* field = n.number;
  // The number field is enabled only while id 0 is checked; the lambda captures the edit pointer,
  // not the struct.
  QObject::connect(n.group, &QButtonGroup::idToggled, owner, [field](int id, bool on) {
    if (id == 0) field->setEnabled(on);
  });
  grid->addWidget(box, row, 0, 1, 2);
  return n;
}

}  // namespace

// `row` must index editor->Rows() and `choice` must lie in 0..kMapStatementChoices-1, since both
// are used without checks. The panels are filled from the row and the dialog runs until OK stores
// the statement (true) or it is cancelled (false).
bool RunMapStatementDialog(QWidget* parent, MapGridEditor* editor, int row, int choice) {
  const MapGridRow& r = editor->Rows()[row];
  QDialog dialog(parent);
  dialog.setWindowTitle(QStringLiteral("Didoz 文の入力"));
  dialog.setAccessibleName(dialog.windowTitle());
  auto* layout = new QHBoxLayout(&dialog);
  auto* choiceBox = new QGroupBox(QStringLiteral("文"));
  auto* left = new QVBoxLayout(choiceBox);
  auto* group = new QButtonGroup(&dialog);
  for (int i = 0; i < kMapStatementChoices; ++i) {
    auto* b = new QRadioButton(QString::fromUtf8(kChoices[i]));
    group->addButton(b, i);
    left->addWidget(b);
  }
  layout->addWidget(choiceBox);

  auto* right = new QVBoxLayout;
  auto* stack = new QStackedWidget;
  right->addWidget(stack, 1);
  QWidget* pages[kMapStatementChoices] = {};
  // ｺﾒﾝﾄ
  QLineEdit* comment = Field(Page(stack, &pages[0]), 0, QStringLiteral("ｺﾒﾝﾄ (&X)："), 80);
  // Didoz: the version is fixed.
  {
    QGridLayout* g = Page(stack, &pages[1]);
    // Read-only; for choice 1, OK passes an empty name and value.
    auto* version = new QLineEdit(QStringLiteral("98"));
    version->setReadOnly(true);
    g->addWidget(NamedLabel(QStringLiteral("版数 (&X)："), version), 0, 0);
    g->addWidget(version, 0, 1);
  }
  QLineEdit* procName = Field(Page(stack, &pages[2]), 0, QStringLiteral("手続き名 (&X)："));
  // Empty pages for choices 3, 5, 8 and 9 keep later stack indices in step with the choice ids.
  Page(stack, &pages[3]);
  QGridLayout* loopGrid = Page(stack, &pages[4]);
  QLineEdit* loopLabel = Field(loopGrid, 0, QStringLiteral("構造名 (&X)："));
  QLineEdit* loopCount = Field(loopGrid, 1, QStringLiteral("繰り返し数 (&Y)："), 6);
  Page(stack, &pages[5]);
  QGridLayout* selectGrid = Page(stack, &pages[6]);
  QLineEdit* selectLabel = Field(selectGrid, 0, QStringLiteral("構造名 (&X)："));
  auto* selectTypes = new QButtonGroup(&dialog);
  // Ids 0 to 2 are the field positions in "Int,Dec,Str", used both when loading and on OK.
  const char* const types[3] = {"Int （整数） (&R)", "Dec （小数） (&S)", "Str （文字列） (&T)"};
  for (int i = 0; i < 3; ++i) {
    auto* b = new QRadioButton(QString::fromUtf8(types[i]));
    selectTypes->addButton(b, i);
    selectGrid->addWidget(b, i + 1, 0, 1, 2);
  }
  selectTypes->button(0)->setChecked(true);
  // Case: the FROM/TO table.
  QGridLayout* caseGrid = Page(stack, &pages[7]);
  auto* ranges = new RangeTable;
  ranges->setHorizontalHeaderLabels({QStringLiteral("範囲-FROM"), QStringLiteral("範囲-TO")});
  ranges->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  ranges->setSelectionMode(QAbstractItemView::SingleSelection);
  // AnyKeyPressed lets typing in the empty last row start editing; the resulting itemChanged then
  // adds a new empty row.
  ranges->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                          QAbstractItemView::EditKeyPressed);
  // With Tab navigation off, Tab leaves the table for the next control.
  ranges->setTabKeyNavigation(false);
  ranges->setMinimumHeight(160);
  caseGrid->addWidget(NamedLabel(QStringLiteral("範囲 (&X)："), ranges), 0, 0, 1, 2);
  caseGrid->addWidget(ranges, 1, 0, 1, 2);
  QPushButton* insertRow = PlainButton(QStringLiteral("行挿入 (&O)"));
  QPushButton* deleteRow = PlainButton(QStringLiteral("行削除 (&P)"));
  auto* rowButtons = new QHBoxLayout;
  rowButtons->addWidget(insertRow);
  rowButtons->addWidget(deleteRow);
  rowButtons->addStretch(1);
  caseGrid->addLayout(rowButtons, 2, 0, 1, 2);
  Page(stack, &pages[8]);
  Page(stack, &pages[9]);
  QLineEdit* callName = Field(Page(stack, &pages[10]), 0, QStringLiteral("手続き名 (&X)："));
  NumberOrVariable returnValue =
      MakeNumberOrVariable(Page(stack, &pages[11]), 0, QStringLiteral("返り値"), QStringLiteral("数値 (&R)"), &dialog);
  QGridLayout* breakGrid = Page(stack, &pages[12]);
  QLineEdit* breakLabel = Field(breakGrid, 0, QStringLiteral("構造名 (&X)："));
  NumberOrVariable breakCode =
      MakeNumberOrVariable(breakGrid, 1, QStringLiteral("ﾌﾞﾚｰｸｺｰﾄﾞ"), QStringLiteral("数値 (&R)"), &dialog);
  QGridLayout* quitGrid = Page(stack, &pages[13]);
  auto* quitRecord = new QButtonGroup(&dialog);
  auto* quitGoOn = new QButtonGroup(&dialog);
  const char* const quitWays[4] = {"RecSkip (&R)\n   … そのﾚｺｰﾄﾞを捨てる", "RecDone (&S)\n   … ﾚｺｰﾄﾞのここまでを残す",
                                   "Continue (&T)\n   … 継続する", "EOF (&U)\n   … EOF にする"};
  for (int i = 0; i < 4; ++i) {
    auto* b = new QRadioButton(QString::fromUtf8(quitWays[i]));
    (i < 2 ? quitRecord : quitGoOn)->addButton(b, i % 2);
    quitGrid->addWidget(b, i % 2, i / 2);
  }

  right->addWidget(OkCancelButtons(&dialog));
  layout->addLayout(right, 1);

  // The range table keeps one empty row at its end.
  auto cellText = [&](int i, int c) {
    const QTableWidgetItem* it = ranges->item(i, c);
    return it == nullptr ? QString() : it->text().trimmed();
  };
  // Adds a row when the table is empty or its last row has text in either column; only the last
  // row is checked, so empty rows may remain in between.
  auto keepEmptyEnd = [&]() {
    const int n = ranges->rowCount();
    if (n == 0 || !cellText(n - 1, 0).isEmpty() || !cellText(n - 1, 1).isEmpty()) ranges->insertRow(n);
  };
  QObject::connect(ranges, &QTableWidget::itemChanged, &dialog, [&](QTableWidgetItem*) { keepEmptyEnd(); });
  QObject::connect(insertRow, &QPushButton::clicked, &dialog, [&]() {
    // With no current row the empty row goes to the top.
    const int at = std::max(ranges->currentRow(), 0);
    ranges->insertRow(at);
    ranges->setCurrentCell(at, 0);
    ranges->setFocus();
  });
  QObject::connect(deleteRow, &QPushButton::clicked, &dialog, [&]() {
    const int at = ranges->currentRow();
    if (at < 0) return;
    ranges->removeRow(at);
    keepEmptyEnd();
    // keepEmptyEnd leaves at least one row, so the target index is never negative; the current
    // cell stays at the same index or moves to the last row.
    ranges->setCurrentCell(std::min(at, ranges->rowCount() - 1), 0);
    ranges->setFocus();
  });

  // The row's statement in its panel.
  comment->setText(FromCp932(r.comment));
  // For Loop, Select and Break the label is the part before the first comma and the rest is
  // everything after it. Example: "L1, 5" gives label "L1" and count "5".
  const QString arg = FromCp932(r.argument).trimmed();
  switch (r.kind) {
    case kRowProc: procName->setText(arg); break;
    case kRowCall: callName->setText(arg); break;
    case kRowLoop:
      loopLabel->setText(arg.section(QLatin1Char(','), 0, 0).trimmed());
      loopCount->setText(arg.section(QLatin1Char(','), 1).trimmed());
      break;
    case kRowSelect: {
      selectLabel->setText(arg.section(QLatin1Char(','), 0, 0).trimmed());
      const QString type = arg.section(QLatin1Char(','), 1).trimmed();
      // Matched case-insensitively; a type that does not match leaves Int checked.
      for (int i = 0; i < 3; ++i)
        if (type.compare(QStringLiteral("Int,Dec,Str").section(QLatin1Char(','), i, i), Qt::CaseInsensitive) == 0)
          selectTypes->button(i)->setChecked(true);
      break;
    }
    case kRowCase: {
      const std::vector<MapCaseRange> list = MapCaseRangesOf(r.argument);
      ranges->setRowCount(static_cast<int>(list.size()));
      for (int i = 0; i < static_cast<int>(list.size()); ++i) {
        ranges->setItem(i, 0, new QTableWidgetItem(FromCp932(list[i].from)));
        ranges->setItem(i, 1, new QTableWidgetItem(FromCp932(list[i].to)));
      }
      break;
    }
    case kRowReturn: returnValue.Set(arg); break;
    case kRowBreak:
      breakLabel->setText(arg.section(QLatin1Char(','), 0, 0).trimmed());
      breakCode.Set(arg.section(QLatin1Char(','), 1).trimmed());
      break;
    default: break;
  }
  bool done = false, eof = false;
  // done and eof start false, and an empty argument is passed for every kind except Quit.
  MapQuitOf(r.kind == kRowQuit ? r.argument : std::string(), &done, &eof);
  quitRecord->button(done ? 1 : 0)->setChecked(true);
  quitGoOn->button(eof ? 1 : 0)->setChecked(true);
  // Also gives a table with no ranges its single empty row.
  keepEmptyEnd();
  ranges->setCurrentCell(0, 0);

  // The first field of a panel takes the focus; a panel without one leaves it on the choice.
  auto firstField = [&](int id) -> QWidget* {
    switch (id) {
      case 0: return comment;
      case 2: return procName;
      case 4: return loopLabel;
      case 6: return selectLabel;
      case 7: return ranges;
      case 10: return callName;
      case 11: return returnValue.group->checkedButton();
      case 12: return breakLabel;
      case 13: return quitRecord->checkedButton();
      default: return nullptr;
    }
  };
  // Connected before the initial check below, so choosing a statement always shows its page.
  QObject::connect(group, &QButtonGroup::idToggled, &dialog, [&](int id, bool on) {
    if (on) stack->setCurrentIndex(id);
  });
  NameButtons(&dialog);
  group->button(choice)->setChecked(true);
  stack->setCurrentIndex(choice);
  if (QWidget* w = firstField(choice)) w->setFocus();
  else group->button(choice)->setFocus();

  // After a failure the warning is shown and the dialog runs again with the inputs as they were,
  // so the user can correct them.
  while (RunModal(&dialog) == QDialog::Accepted) {
    MapStatementInput in;
    in.choice = group->checkedId();
    QString name, value;
    MapDialogFault f;
    switch (in.choice) {
      case 0: name = comment->text(); break;
      case 2: name = procName->text(); break;
      case 4: name = loopLabel->text(); value = loopCount->text(); break;
      // The checked id selects the field, e.g. id 2 gives "Str".
      case 6: name = selectLabel->text(); value = QStringLiteral("Int,Dec,Str").section(QLatin1Char(','), selectTypes->checkedId(), selectTypes->checkedId()); break;
      case 7: {
        std::vector<MapCaseRange> list;
        // Every row, the trailing empty one included, is passed on. A cell that cannot be
        // converted to CP932 sets the fault, but the remaining rows are still collected.
        for (int i = 0; i < ranges->rowCount(); ++i) {
          MapCaseRange range;
          if (!ToCp932Strict(cellText(i, 0), &range.from) || !ToCp932Strict(cellText(i, 1), &range.to))
            f = {false, Msg::MapNumberError, Msg::CaptionMapCaseError};
          list.push_back(range);
        }
        std::string argument;
        // Ranges are composed only when every cell converted.
        if (f.ok && !ComposeMapCaseRanges(list, &argument))
          f = {false, Msg::MapCaseRangeRequired, Msg::CaptionMapCaseError};
        value = FromCp932(argument);
        break;
      }
      case 10: name = callName->text(); break;
      case 11: value = returnValue.Text(); break;
      case 12: name = breakLabel->text(); value = breakCode.Text(); break;
      case 13:
        value = QString::fromLatin1(ComposeMapQuit(quitRecord->checkedId() == 1, quitGoOn->checkedId() == 1).c_str());
        break;
      default: break;
    }
    // Choices that set neither name nor value convert two empty strings.
    if (f.ok && !(ToCp932Strict(name, &in.name) && ToCp932Strict(value, &in.value)))
      f = {false, Msg::MapNumberError, Msg::CaptionDidoz};
    // The editor checks and stores the input; its fault, if any, is shown below.
    if (f.ok) f = editor->SetStatementFromDialog(row, in);
    if (f.ok) return true;
    ShowMessageBox(&dialog, UiText(f.message), UiText(f.caption), kMbOk | kMbIconWarning);
  }
  return false;
}

}  // namespace zq
