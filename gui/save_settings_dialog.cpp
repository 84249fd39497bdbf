/*
 * Builds the save-settings form from a document, and the caller reads the choices through the
 * getters after the dialog closes. The title is held as CP932 bytes in title_, which TakeTitle
 * updates or restores on every user edit. A document whose title equals kProductTitle shows an
 * empty title. The close-window box is enabled only while show-window is checked.
 */
#include "gui/save_settings_dialog.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>

#include "command/run_state.h"
#include "gui/common/boxes.h"
#include "gui/common/qt_text.h"

namespace zq {

SaveSettingsDialog::SaveSettingsDialog(const ZurezDocument& doc, QWidget* parent)
    : QDialog(parent), title_(doc.title == kProductTitle ? std::string() : doc.title) {
  setWindowTitle(QStringLiteral("保存設定"));
  setAccessibleName(windowTitle());
  show_ = new QCheckBox(QStringLiteral("実行ウィンドウ表示(&D)"));
  show_->setAccessibleName(QStringLiteral("実行ウィンドウ表示"));
  close_ = new QCheckBox(QStringLiteral("実行ウィンドウ自動クローズ(&C)"));
  close_->setAccessibleName(QStringLiteral("実行ウィンドウ自動クローズ"));
  wait_ = new QSpinBox;
  wait_->setRange(0, kDocumentWaitMax);
  wait_->setAccessibleName(QStringLiteral("実行終了時に待機する秒数"));
  auto* waitLabel = new QLabel(QStringLiteral("(&W) 秒待機する。"));
  waitLabel->setBuddy(wait_);
  titleEdit_ = new QLineEdit;
  titleEdit_->setAccessibleName(QStringLiteral("タイトル"));
  auto* titleLabel = new QLabel(QStringLiteral("タイトル(&T)："));
  titleLabel->setBuddy(titleEdit_);

  show_->setChecked(doc.showWindow);
  close_->setChecked(doc.closeWindow);
  wait_->setValue(doc.waitSeconds);
  titleEdit_->setText(FromCp932(title_));
  // Without a window there is nothing to close.
  close_->setEnabled(doc.showWindow);
  connect(show_, &QCheckBox::toggled, close_, &QCheckBox::setEnabled);
  // textEdited, unlike textChanged, is not emitted by setText, so the revert inside TakeTitle does
  // not call TakeTitle again.
  connect(titleEdit_, &QLineEdit::textEdited, this, [this] { TakeTitle(); });

  auto* grid = new QGridLayout(this);
  grid->addWidget(show_, 0, 0, 1, 3);
  grid->addWidget(close_, 1, 0, 1, 3);
  auto* waitRow = new QHBoxLayout;
  waitRow->addWidget(new QLabel(QStringLiteral("実行終了時に")));
  waitRow->addWidget(wait_);
  waitRow->addWidget(waitLabel);
  waitRow->addStretch(1);
  grid->addLayout(waitRow, 2, 0, 1, 3);
  grid->addWidget(titleLabel, 3, 0);
  grid->addWidget(titleEdit_, 3, 1, 1, 2);
  auto* buttons = new QDialogButtonBox;
  QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
  ok->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  grid->addWidget(buttons, 4, 0, 1, 3);
  grid->setColumnStretch(1, 1);
  resize(420, sizeHint().height());
}

// A title is CP932, at most 64 bytes, without '/' or TAB: other input is
// refused as it is typed.
void SaveSettingsDialog::TakeTitle() {
  std::string cp932;
  // ToCp932Strict fails on characters with no CP932 form. The limit counts bytes, so each
  // double-byte character uses two of kRunTitleMax.
  const bool ok = ToCp932Strict(titleEdit_->text(), &cp932) && cp932.size() <= kRunTitleMax &&
                  cp932.find_first_of("/\t") == std::string::npos;
  if (!ok) {
    Beep();
    // Puts back the last accepted title and moves the cursor one place left of where it was, which
    // for a single typed character is just before it. For example, a refused character typed at
    // position 5 leaves the cursor at 4, capped at the restored text's length.
    const int pos = titleEdit_->cursorPosition();
    titleEdit_->setText(FromCp932(title_));
    titleEdit_->setCursorPosition(std::min(pos - 1, static_cast<int>(titleEdit_->text().size())));
    return;
  }
  title_ = cp932;
}

bool SaveSettingsDialog::ShowWindow() const { return show_->isChecked(); }
// While no window is shown, the run counts as closing its window, whatever the disabled close box
// still holds.
bool SaveSettingsDialog::CloseWindow() const { return close_->isChecked() || !show_->isChecked(); }
int SaveSettingsDialog::WaitSeconds() const { return wait_->value(); }

}  // namespace zq
