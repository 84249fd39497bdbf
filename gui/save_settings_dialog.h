// The "保存設定" dialog of Save and Save as: show window, close window, the
// seconds to wait after the run (0-32,767) and the title (64 CP932 bytes,
// no '/' or TAB, which would end the title in the saved command line).
#pragma once
#include <QtWidgets/QDialog>

#include "app/document.h"

class QCheckBox;
class QLineEdit;
class QSpinBox;

namespace zq {

class SaveSettingsDialog : public QDialog {
  Q_OBJECT

 public:
  SaveSettingsDialog(const ZurezDocument& doc, QWidget* parent);

  bool ShowWindow() const;
  bool CloseWindow() const;
  int WaitSeconds() const;
  const std::string& TitleCp932() const { return title_; }

 private:
  void TakeTitle();

  QCheckBox* show_;
  QCheckBox* close_;
  QSpinBox* wait_;
  QLineEdit* titleEdit_;
  std::string title_;
};

}  // namespace zq
