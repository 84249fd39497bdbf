// The kanji method dialogs (mainframe, Shift-JIS, EUC) in one class: the
// controls of the chosen kind are shown, the record `index` of the live code
// tables is read into a KanjiMethodForm and written back by OK after the
// checks of codes/settings_forms. The conversion settings dialog undoes the
// change on Cancel.
#pragma once
#include <QtWidgets/QDialog>

#include "codes/settings_forms.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zq {

class KanjiMethodDialog : public QDialog {
  Q_OBJECT

 public:
  KanjiMethodDialog(int index, MethodDialogKind dialog, QWidget* parent = nullptr);

  // Controls, for the tests.
  QLineEdit* NameEdit() const { return name_; }
  QLineEdit* CommentEdit() const { return comment_; }
  QLineEdit* KiEdit() const { return ki_; }
  QLineEdit* WinSubstituteEdit() const { return winSubstitute_; }
  QLineEdit* HostSubstituteEdit() const { return hostSubstitute_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* DeleteButton() const { return delete_; }
  QComboBox* ReferenceList() const { return reference_; }

 private:
  void Fill(const KanjiMethodForm& form);
  KanjiMethodForm Collect() const;
  void RefreshHostBlanks();
  void NormaliseField(QLineEdit* edit);
  void ShowHint(QWidget* now);
  void OnOk();
  void OnDelete();

  int index_;
  KanjiMethodForm form_;  // what the record held (kind, default substitutes)
  QLineEdit* name_;
  QLineEdit* comment_;
  QComboBox* ankCode_ = nullptr;
  QComboBox* kanjiCode_ = nullptr;
  QLineEdit* ki_ = nullptr;
  QLineEdit* ko_ = nullptr;
  QComboBox* economy_ = nullptr;
  QComboBox* hostBlank_;
  QComboBox* winBlank_;
  QCheckBox* hostReplace_ = nullptr;
  QCheckBox* winReplace_ = nullptr;
  QComboBox* extended_ = nullptr;
  QLineEdit* winSubstitute_;
  QLineEdit* hostSubstitute_;
  QComboBox* kana_ = nullptr;
  QLineEdit* kanaSubstitute_ = nullptr;
  QLineEdit* undefinedSubstitute_ = nullptr;
  QComboBox* reference_;
  QLabel* hint_;
  QPushButton* ok_;
  QPushButton* delete_;
};

}  // namespace zq
