/*
 * Lets the user pick a platform and one of the code table files made for it, then loads that file
 * and can make it the platform's saved default. The constructor reads the system file once to get
 * a default name for each platform and puts the loaded table's name in place of the current
 * platform's default. FillList rebuilds the list whenever a platform button is turned on and
 * selects the row matching that platform's default. OnOk checks the chosen row, loads the table
 * with a quiet "cload" run and, if the check box is on, writes the new default to the system file
 * before accepting.
 */
#include "gui/host_selection_dialog.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include "app/system_file.h"
#include "codes/code_tables.h"
#include "codes/settings_forms.h"
#include "command/frontend.h"
#include "command/messages.h"
#include "command/run_state.h"
#include "platform/drive_names.h"
#include "platform/paths.h"
#include "gui/common/accessible_names.h"
#include "gui/common/boxes.h"
#include "gui/common/fonts.h"
#include "gui/common/qt_text.h"
#include "gui/settings_dialog.h"

namespace zq {

HostSelectionDialog::HostSelectionDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(UiText(Msg::CaptionHostSelection));
  setAccessibleName(windowTitle());
  platforms_[0] = new QRadioButton(QStringLiteral("汎用機･ｵﾌｺﾝ用(&A)"));
  platforms_[1] = new QRadioButton(QStringLiteral("Unix用(&B)"));
  platforms_[2] = new QRadioButton(QStringLiteral("Windows相互変換用(&C)"));
  list_ = new QTreeWidget;
  list_->setColumnCount(2);
  list_->setHeaderLabels({QStringLiteral("コメント / ホストのタイプ"), QStringLiteral("コード変換表ファイル名")});
  list_->setColumnWidth(0, 200);
  list_->setRootIsDecorated(false);
  list_->setFont(FixedDialogFont());
  list_->setAccessibleName(QStringLiteral("コード変換表ファイル"));
  keep_ = new QCheckBox(QStringLiteral("次回もこの設定を使用する(&N)"));

  auto* layout = new QVBoxLayout(this);
  auto* radios = new QHBoxLayout;
  for (QRadioButton* radio : platforms_) radios->addWidget(radio);
  layout->addLayout(radios);
  layout->addWidget(list_, 1);
  layout->addWidget(keep_);
  auto* buttons = new QDialogButtonBox;
  ok_ = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
  ok_->setDefault(true);
  layout->addWidget(buttons);
  connect(ok_, &QPushButton::clicked, this, [this] { OnOk(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  SystemFile sys;
  Msg failure = Msg::Count;
  // Only success matters here. The failure code is not read, and a failed read makes FillList show
  // a single unselectable row instead of files.
  systemFileRead_ = ReadSystemFileQuiet(InstallPath(kSystemFileName), &sys, &failure) == 0;
  if (systemFileRead_)
    for (int i = 0; i < 3; ++i) defaults_[i] = NameAfterColon(sys.codeTableLines[i]);
  // A hostPlatform above 2 falls back to platform 0, so the index stays within the three buttons
  // and the three defaults.
  platform_ = CodeValues.hostPlatform <= 2 ? CodeValues.hostPlatform : 0;
  // The table loaded now takes the place of the saved default for the current platform, so the
  // list opens on the table in use.
  defaults_[platform_] = Process.currentCodeTableName;
  // The button is checked before the toggled handlers are connected, so this does not run
  // FillList; the list is filled once, at the end of the constructor.
  platforms_[platform_]->setChecked(true);
  for (int i = 0; i < 3; ++i)
    connect(platforms_[i], &QRadioButton::toggled, this, [this, i](bool on) {
      // toggled also fires for the button being turned off, and only the button being turned on
      // refills the list.
      if (!on) return;
      platform_ = i;
      FillList();
    });
  FillList();
  NameButtons(this);
  resize(560, 360);
}

void HostSelectionDialog::FillList() {
  list_->clear();
  auto addRow = [this](const QString& a, const QString& b) {
    auto* item = new QTreeWidgetItem({a, b});
    list_->addTopLevelItem(item);
    return item;
  };
  if (!systemFileRead_) {
    // NoItemFlags makes the row unselectable, so OnOk ignores it and OK does nothing.
    addRow(UiText(Msg::SystemFileReadFailed), QString())->setFlags(Qt::NoItemFlags);
    return;
  }
  const CodeTableListing listing = ListCodeTableFiles(ToOsPath(InstallDirectory), platform_);
  // After the warning, the code goes on, and an empty listing then shows the two placeholder rows.
  if (listing.openFailed)
    ShowMessageBox(this, UiText(Msg::CodeTableOpenFailed), UiText(Msg::CaptionHostSelection),
                   kMbOk | kMbIconWarning);
  if (listing.entries.empty()) {
    addRow(UiText(Msg::NoCodeTableRow1), QString())->setFlags(Qt::NoItemFlags);
    addRow(UiText(Msg::NoCodeTableRow2), QString())->setFlags(Qt::NoItemFlags);
    return;
  }
  for (const CodeTableEntry& e : listing.entries) {
    QTreeWidgetItem* item = addRow(FromCp932(e.comment), FromCp932(e.name));
    // Names are compared without regard to case. If several rows match, each one becomes current
    // in turn, so the last match stays selected.
    if (FromCp932(e.name).compare(FromCp932(defaults_[platform_]), Qt::CaseInsensitive) == 0) {
      list_->setCurrentItem(item);
      list_->scrollToItem(item);
    }
  }
}

void HostSelectionDialog::OnOk() {
  QTreeWidgetItem* item = list_->currentItem();
  // Placeholder rows are refused both by their flags and by their empty second column, so the
  // dialog stays open.
  if (item == nullptr || !(item->flags() & Qt::ItemIsSelectable) || item->text(1).isEmpty())
    return;
  const QString caption = UiText(Msg::CaptionHostSelection);
  // The question is asked only while the tables have unsaved changes. Any answer but Yes keeps the
  // dialog open and loads nothing.
  if (TablesModified && ShowMessageBox(this, UiText(Msg::TablesModifiedDiscard), caption,
                                       kMbYesNo | kMbIconWarning) != kIdYes)
    return;
  std::string name;
  // The strict conversion fails on characters that have no CP932 form. The name must also pass
  // CheckTypedName before it is put in a command line.
  if (!ToCp932Strict(item->text(1), &name) || CheckTypedName(name) != NameRefusal::None) {
    ShowMessageBox(this, UiText(Msg::BadNameCharacters), caption, kMbOk | kMbIconWarning);
    return;
  }
  if (!RunQuietLine("cload\t" + name)) return;  // cLoad has said why
  Process.currentCodeTableName = name;
  TablesModified = false;
  if (keep_->isChecked()) {
    const std::string path = InstallPath(kSystemFileName);
    SystemFile sys;
    Msg failure = Msg::Count;
    // The system file is read again here rather than reusing the constructor's copy, so the write
    // starts from what the file holds now. An open failure and any other read failure get
    // different messages.
    if (ReadSystemFileQuiet(path, &sys, &failure) != 0) {
      const Msg shown = failure == Msg::SysFileOpenFailed ? Msg::SystemFileOpenFailed
                                                          : Msg::SystemFileReadFailed;
      ShowMessageBox(this, UiText(shown), caption, kMbOk | kMbIconWarning);
      return;
    }
    // The table is already loaded at this point. A failure below leaves it loaded, but the dialog
    // stays open without accepting.
    SetDefaultCodeTable(&sys, platform_, name);
    if (WriteSystemFile(path, sys) != 0) {
      ShowMessageBox(this, UiText(Msg::SystemFileOpenFailed), caption, kMbOk | kMbIconWarning);
      return;
    }
  }
  accept();
}

}  // namespace zq
