// The "ホスト選択" dialog: the platform, the code table files of the install
// folder made for it (comment and name; the platform's default selected),
// loading the chosen file on OK with a quiet "cload" run, and with
// "次回もこの設定を使用する" making it the default in "zq.sys".
#pragma once
#include <QtWidgets/QDialog>

#include <string>

class QCheckBox;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace zq {

class HostSelectionDialog : public QDialog {
  Q_OBJECT

 public:
  explicit HostSelectionDialog(QWidget* parent = nullptr);

  QRadioButton* PlatformButton(int platform) const { return platforms_[platform]; }
  QTreeWidget* List() const { return list_; }
  QCheckBox* KeepCheck() const { return keep_; }
  QPushButton* OkButton() const { return ok_; }

 private:
  void FillList();
  void OnOk();

  int platform_ = 0;
  std::string defaults_[3];  // default file name of each platform
  bool systemFileRead_ = false;
  QRadioButton* platforms_[3];
  QTreeWidget* list_;
  QCheckBox* keep_;
  QPushButton* ok_;
};

}  // namespace zq
