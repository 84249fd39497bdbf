// The "変換設定" dialog: edits the live code tables (comment, kanji method,
// KKT table, COBOL vendors, byte order, ANK code), opens the kanji method
// dialogs, the ANK table editor and the external kanji table editor, and
// saves. Cancel, and a save that fails or is cancelled, restore the image
// and name taken at opening and apply them again, so that conversions use
// the method in force before.
//
// The "kanji" run of OK and save marks the tables modified by itself; the
// dialog puts the flag back and lets the comparison with the image taken at
// opening decide. A save into the install folder makes that file current and
// clears the flag; a save elsewhere leaves the file in force as it was and
// marks the tables modified when they differ from it.
#pragma once
#include <QtWidgets/QDialog>

#include <string>

#include "codes/settings_forms.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace zq {

// A quiet string-mode run of `line` on the GUI thread (no run may be
// active): true when it ran and its result was 0.
bool RunQuietLine(const std::string& line);

// Starts the kanji table editor "glyphtab" of the install folder, detached
// and without a shell, with the KKT path as its argument; a failure shows
// its warning (caption "漢字変換表"). True when it started.
bool StartKanjiTableEditor(QWidget* owner, const std::string& kktNameCp932);

class SettingsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit SettingsDialog(QWidget* parent = nullptr);

  // Controls, for the tests.
  QLineEdit* CommentEdit() const { return comment_; }
  QListWidget* MethodList() const { return methods_; }
  QListWidget* KktList() const { return kkt_; }
  QComboBox* HostVendorList() const { return hostVendor_; }
  QComboBox* WinVendorList() const { return winVendor_; }
  QComboBox* ByteOrderList() const { return byteOrder_; }
  QCheckBox* KktEnabledCheck() const { return kktEnabled_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* SaveButton() const { return save_; }
  QPushButton* DetailButton() const { return detail_; }
  QPushButton* KktEditorButton() const { return kktEdit_; }
  QPushButton* AnkEditorButton() const { return ankEdit_; }

  void reject() override;  // Cancel: restore and apply

 private:
  void FillMethods(int select);
  void FillKkt(const std::string& selectName);
  void KktSelectionChanged();
  SettingsValues Values() const;
  bool ApplyToTables();  // steps 1-5; false with the "not selected" warning
  void OnOk();
  void OnSave();
  void OnDetail();
  void OnKktEditor();
  void OnAnkEditor();

  SettingsSession session_;
  QLineEdit* fileName_;
  QLineEdit* comment_;
  QListWidget* methods_;
  QPushButton* detail_;
  QGroupBox* kktGroup_;
  QListWidget* kkt_;
  QCheckBox* kktEnabled_;
  QPushButton* kktEdit_;
  QComboBox* hostVendor_;
  QComboBox* winVendor_;
  QComboBox* byteOrder_;
  QComboBox* ank_;
  QCheckBox* mapAnalysis_;
  QPushButton* ankEdit_;
  QPushButton* save_;
  QPushButton* ok_;
};

}  // namespace zq
