// One conversion page of the main window (pages 130/131 of host type '1',
// 304/305 of host types '2'/'3'): the file name fields with their browse
// buttons, the Windows type (and on 304/305 the host file kind), the map
// button and the option panels of both sides. Thin: every control writes
// its value into a ConversionPage (app/conversion_page.h), which builds and
// checks the command lines; the panels shown are those LayoutOfPage names.
#pragma once
#include <QtWidgets/QWidget>

#include "app/conversion_page.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;

namespace zq {

class ConversionPageWidget : public QWidget {
  Q_OBJECT

 public:
  explicit ConversionPageWidget(const ConversionPage& values, QWidget* parent = nullptr);

  // The values of every control (and of the details dialogs).
  const ConversionPage& Values() const { return page_; }
  void SetValues(const ConversionPage& values);
  // The query and show-result boxes live in the main form; they write here.
  void SetQuery(bool on) { page_.query = on; }
  void SetShowResult(bool on) { page_.showResult = on; }

  // The focus on the field a failed check names.
  void FocusField(PageField field);

  // For the tests and the screenshots.
  QLineEdit* HostFileEdit() const { return hostFile_; }
  QLineEdit* WinFileEdit() const { return winFile_; }
  QRadioButton* WinTypeButton(int type) const { return winType_[type]; }
  QRadioButton* HostKindButton(int kind) const { return hostKind_[kind]; }
  QPushButton* MapButton() const { return mapButton_; }
  // The map button's work: the chooser, then the editor chosen.
  void EditMap();
  // The page's last choice in the chooser (the detailed editor at first).
  bool SimpleMapEditorChosen() const { return simpleMapEditor_; }

 signals:
  // The map (and perhaps the record length) changed through an editor.
  void mapChanged();

 private:
  QWidget* MakeFileRow(QGridLayout* grid, int row, bool host);
  QWidget* MakeHostPanels();
  QWidget* MakeWinPanels();
  QWidget* TabPanel(bool host, bool expand);
  QWidget* FormatPanel(bool host, bool output);
  QWidget* SizePanel(const QString& label, bool withCode);
  QWidget* WinSizePanel();
  void TakeName(QLineEdit* edit, std::string* value);
  void Browse(bool host);
  void ShowDetails(bool host);
  void Relayout();
  void Refresh();

  ConversionPage page_;
  bool loading_ = false;
  bool simpleMapEditor_ = false;
  QString lastHostText_;
  QString lastWinText_;

  QLineEdit* hostFile_ = nullptr;
  QLineEdit* winFile_ = nullptr;
  QRadioButton* winType_[3] = {};
  QRadioButton* hostKind_[3] = {};
  QPushButton* mapButton_ = nullptr;
  QStackedWidget* hostStack_ = nullptr;
  QStackedWidget* winStack_ = nullptr;
  QGroupBox* hostGroup_ = nullptr;

  // Panel controls; a value shown on two panels has a control on each.
  QSpinBox* hostSize_[2] = {};  // SizeAndCode, Size
  QComboBox* code_ = nullptr;
  QCheckBox* hostTab_ = nullptr;
  QSpinBox* hostTabInterval_ = nullptr;
  QComboBox* hostFormat_ = nullptr;
  QPushButton* hostDetails_[2] = {};  // tab panel, format panel
  QCheckBox* winTab_ = nullptr;
  QSpinBox* winTabInterval_ = nullptr;
  QComboBox* winFormat_ = nullptr;
  QLineEdit* winSize_ = nullptr;
};

}  // namespace zq
