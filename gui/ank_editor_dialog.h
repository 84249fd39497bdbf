// The ANK table editor: "ＡＮＫ変換表選択" picks the table to start with, the
// editor "ＡＮＫ変換表編集" shows one of the six tables as a 16 x 16 grid of
// hexadecimal output bytes (column = high digit of the input byte, row = low
// digit). Two hex digits typed into a cell set its byte; the cursor then
// moves by the input mode. OK copies the six maps into the live tables,
// Cancel copies nothing.
#pragma once
#include <QtWidgets/QDialog>

#include "codes/settings_forms.h"

class QLabel;
class QLineEdit;
class QRadioButton;
class QTableWidget;

namespace zq {

// The selection dialog: the editor index chosen, -1 on Cancel.
int ChooseAnkTable(QWidget* owner);

class AnkEditorDialog : public QDialog {
  Q_OBJECT

 public:
  AnkEditorDialog(int start, QWidget* parent = nullptr);

  const AnkEditorModel& Model() const { return model_; }
  QTableWidget* Grid() const { return grid_; }
  void ShowTable(int index);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FillGrid();
  void FillRow(int row);
  void ShowCurrent();
  void TypeDigit(int digit);

  AnkEditorModel model_;
  QTableWidget* grid_;
  QLabel* inLabel_;
  QLabel* outLabel_;
  QLineEdit* before_;
  QLineEdit* after_;
  QRadioButton* vertical_;
  QRadioButton* horizontal_;
  int pendingDigit_ = -1;
  bool zigzagDown_ = true;
};

}  // namespace zq
