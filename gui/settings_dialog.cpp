/*
 * Implements the code-table settings dialog on the live CurrentCodeTables. The constructor opens a
 * settings session that records the state at opening, fills the controls from SettingsValuesOf and
 * connects the buttons. OK and Save go through ApplyToTables, which writes the control values into
 * the tables and quietly runs the "kanji" command line for the chosen method. Cancel, and a Save
 * that is cancelled or fails, restore the session. Free helpers run a command line quietly, start
 * the external kanji table editor and ask for the name of a new KKT file.
 */
#include "gui/settings_dialog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

#include <cassert>
#include <cerrno>

#include "app/executor.h"
#include "codes/code_tables.h"
#include "command/frontend.h"
#include "command/messages.h"
#include "command/run_state.h"
#include "platform/drive_names.h"
#include "platform/paths.h"
#include "gui/ank_editor_dialog.h"
#include "gui/common/accessible_names.h"
#include "gui/common/boxes.h"
#include "gui/common/fonts.h"
#include "gui/common/qt_text.h"
#include "gui/common/typed_text.h"
#include "gui/kanji_method_dialog.h"

namespace zq {
namespace {

// Indexed by the host platform; the constructor maps any platform above 2 to 0.
const char* const kCaptions[3] = {"変換設定 （汎用機･ｵﾌｺﾝ用）", "変換設定 （Unix 用）",
                                  "変換設定 （Windows 相互変換用）"};

// COBOL vendor list items by list position (VendorCodeOfItem gives the code).
QStringList VendorItems(bool host, int platform) {
  // The combo boxes store list positions (VendorCodeOfItem turns them into codes), so the items
  // must keep this order. Only the first and fifth texts vary: the host list uses the older
  // wording unless the platform is 2, and the Windows list always uses the newer one.
  const bool hostOld = host && platform != 2;
  return {hostOld ? QStringLiteral("（なし）  … ﾎｽﾄ用COBOLを設定しない")
                  : QStringLiteral("（なし）  … Windows用COBOLを設定しない"),
          QStringLiteral("ｵﾙﾃｨｽ    … Ortis COBOL97(85)"),
          QStringLiteral("日立      … COBOL85"),
          QStringLiteral("NEC       … COBOL85"),
          hostOld ? QStringLiteral("ﾒﾗﾝﾄ      … MICRO FOCUS COBOL")
                  : QStringLiteral("ﾒﾗﾝﾄ      … Net Express (MICRO FOCUS COBOL)"),
          QStringLiteral("Acucorp   … AcuCOBOL (ｺﾝﾊﾟｲﾙｵﾌﾟｼｮﾝ : -Dca)"),
          QStringLiteral("Acucorp   … AcuCOBOL (ｺﾝﾊﾟｲﾙｵﾌﾟｼｮﾝ : -Dci)"),
          QStringLiteral("Acucorp   … AcuCOBOL (ｺﾝﾊﾟｲﾙｵﾌﾟｼｮﾝ : -Dcm)")};
}

// The small dialog asking the name of a new KKT file; empty on Cancel.
std::string AskNewKktName(QWidget* owner) {
  QDialog dialog(owner);
  dialog.setWindowTitle(QStringLiteral("漢字対応表の新規作成"));
  auto* edit = new QLineEdit;
  edit->setMaxLength(260);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(NamedLabel(QStringLiteral("新しく作成する漢字対応表のﾌｧｲﾙ名を入力してください (&N)："), edit));
  layout->addWidget(edit);
  auto* buttons = new QDialogButtonBox;
  QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
  // OK starts disabled and follows whether the text is non-empty, so an accepted dialog always
  // carries a name.
  ok->setEnabled(false);
  QObject::connect(edit, &QLineEdit::textChanged, ok,
                   [ok](const QString& text) { ok->setEnabled(!text.isEmpty()); });
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  dialog.setAccessibleName(dialog.windowTitle());
  NameButtons(&dialog);
  if (RunModal(&dialog) != QDialog::Accepted) return {};
  std::string name;
  // A name that does not convert to CP932, or that AcceptableNewKktName refuses, shows a warning
  // and returns empty, the same result as Cancel.
  if (!ToCp932Strict(edit->text(), &name) || !AcceptableNewKktName(name)) {
    ShowMessageBox(owner, UiText(Msg::BadNameCharacters), UiText(Msg::CaptionKanjiTable),
                   kMbOk | kMbIconWarning);
    return {};
  }
  // The extension is always appended, so "abc" becomes "abc.kkt".
  return name + ".kkt";
}

}  // namespace

bool RunQuietLine(const std::string& line) {
  // The assert stops a nested run in debug builds; other builds refuse it by returning false.
  assert(!RunActive());
  if (RunActive()) return false;
  const int code = ExecuteCommands(kRunStringMode | kRunQuiet, line.c_str(), 0, nullptr);
  // kExecRan only says the line was executed; the run's runResult says whether the command itself
  // succeeded.
  return code == kExecRan && CurrentRun.runResult == 0;
}

bool StartKanjiTableEditor(QWidget* owner, const std::string& kktNameCp932) {
  const std::string programOs = ToOsPath(InstallPath("glyphtab"));
  const std::string kktOs = ToOsPath(InstallPath(kktNameCp932));
  Msg failure = Msg::Count;
  struct stat st {};
  // A stat failure with ENOMEM gets its own message, and any other stat error is reported as a
  // missing editor. Otherwise the program must be a regular, executable file and the detached
  // start must succeed.
  if (stat(programOs.c_str(), &st) != 0) {
    failure = errno == ENOMEM ? Msg::KktEditorNoMemory : Msg::KktEditorMissing;
  } else if (!S_ISREG(st.st_mode) || access(programOs.c_str(), X_OK) != 0 ||
             !QProcess::startDetached(QFile::decodeName(programOs.c_str()), {QFile::decodeName(kktOs.c_str())})) {
    failure = Msg::KktEditorFailed;
  }
  // failure stays at Msg::Count, used here to mean "none", only when every check and the start
  // succeed.
  if (failure == Msg::Count) return true;
  ShowMessageBox(owner, UiText(failure), UiText(Msg::CaptionKanjiTable), kMbOk | kMbIconWarning);
  return false;
}

// The session is opened before anything else reads the tables, so reject and a failed save restore
// exactly this state.
SettingsDialog::SettingsDialog(QWidget* parent) : QDialog(parent) {
  OpenSettingsSession(&session_);
  const CodeTables& t = CurrentCodeTables;
  // Platforms above 2 are treated as 0 for the caption and the vendor texts.
  const int platform = t.hostPlatform <= 2 ? t.hostPlatform : 0;
  setWindowTitle(QString::fromUtf8(kCaptions[platform]));
  setAccessibleName(windowTitle());
  const QFont font = FixedDialogFont();

  fileName_ = new QLineEdit(FromCp932(Process.currentCodeTableName));
  fileName_->setReadOnly(true);
  comment_ = new QLineEdit;
  methods_ = new QListWidget;
  detail_ = new QPushButton(QStringLiteral("詳細設定(&D)..."));
  kkt_ = new QListWidget;
  kktGroup_ = new QGroupBox;
  kktEnabled_ = new QCheckBox(QStringLiteral("有効(&U)"));
  kktEdit_ = new QPushButton(QStringLiteral("対応表設定(&M)..."));
  hostVendor_ = new QComboBox;
  winVendor_ = new QComboBox;
  byteOrder_ = new QComboBox;
  ank_ = new QComboBox;
  mapAnalysis_ = new QCheckBox(QStringLiteral("ﾏｯﾌﾟ解析(&X)"));
  ankEdit_ = new QPushButton(QStringLiteral("ANK変換表編集(&E)..."));
  save_ = new QPushButton(QStringLiteral("保存して閉じる(&S)..."));
  for (QWidget* w : std::initializer_list<QWidget*>{fileName_, comment_, methods_, kkt_, hostVendor_,
                                                    winVendor_, byteOrder_, ank_})
    w->setFont(font);

  hostVendor_->addItems(VendorItems(true, platform));
  winVendor_->addItems(VendorItems(false, platform));
  byteOrder_->addItems({QStringLiteral("ﾋﾞｯｸﾞ（正順）"), QStringLiteral("ﾘﾄﾙ（逆順）")});
  ank_->addItems({QStringLiteral("JIS8/ASCII"), QStringLiteral("EBCDIC（ｶﾀｶﾅ）"),
                  QStringLiteral("EBCDIC（英小文字）")});
  // The host vendor is enabled on every platform except 0, and the ANK code only on platform 0.
  hostVendor_->setEnabled(platform != 0);
  ank_->setEnabled(platform == 0);

  const SettingsValues v = SettingsValuesOf(t);
  comment_->setText(FromCp932(v.comment));
  hostVendor_->setCurrentIndex(v.hostVendorItem);
  winVendor_->setCurrentIndex(v.winVendorItem);
  byteOrder_->setCurrentIndex(v.byteOrder);
  ank_->setCurrentIndex(v.ankItem);
  // Starts on the first method row; FillMethods caps the row index at the list size.
  FillMethods(0);
  FillKkt(v.kktName);
  kktEnabled_->setChecked(v.kktEnabled);
  // FillKkt set the current row before the signal was connected, so the enable state of the check
  // box is set here once by hand.
  KktSelectionChanged();

  // The comment field refuses typed text that AcceptableFieldText rejects or that exceeds
  // kCommentSize.
  LimitTypedText(comment_, kCommentSize,
                 [](const std::string& text) { return AcceptableFieldText(text, kCommentSize); });
  connect(kkt_, &QListWidget::currentRowChanged, this, [this] { KktSelectionChanged(); });
  connect(detail_, &QPushButton::clicked, this, [this] { OnDetail(); });
  connect(methods_, &QListWidget::itemDoubleClicked, this, [this] { OnDetail(); });
  connect(kktEdit_, &QPushButton::clicked, this, [this] { OnKktEditor(); });
  connect(ankEdit_, &QPushButton::clicked, this, [this] { OnAnkEditor(); });
  connect(save_, &QPushButton::clicked, this, [this] { OnSave(); });

  auto* grid = new QGridLayout(this);
  int row = 0;
  grid->addWidget(NamedLabel(QStringLiteral("ｺｰﾄﾞ変換表ﾌｧｲﾙ名："), fileName_), row, 0);
  grid->addWidget(fileName_, row++, 1, 1, 2);
  grid->addWidget(NamedLabel(QStringLiteral("ｺﾒﾝﾄ/ﾎｽﾄのﾀｲﾌﾟ(&C)："), comment_), row, 0);
  grid->addWidget(comment_, row++, 1, 1, 2);
  auto* methodGroup = new QGroupBox(QStringLiteral("漢字変換方式(&K)"));
  auto* methodLayout = new QHBoxLayout(methodGroup);
  methods_->setAccessibleName(QStringLiteral("漢字変換方式"));
  // Shows at least nine lines of the method list.
  methods_->setMinimumHeight(methods_->fontMetrics().lineSpacing() * 9);
  methodLayout->addWidget(methods_, 1);
  methodLayout->addWidget(detail_, 0, Qt::AlignTop);
  grid->addWidget(methodGroup, row++, 0, 1, 3);
  auto* kktLayout = new QGridLayout(kktGroup_);
  kkt_->setAccessibleName(QStringLiteral("漢字対応表"));
  kkt_->setMaximumHeight(kkt_->fontMetrics().lineSpacing() * 6);
  kktLayout->addWidget(kkt_, 0, 0, 3, 1);
  kktLayout->addWidget(kktEnabled_, 0, 1);
  kktLayout->addWidget(kktEdit_, 1, 1);
  kktLayout->setColumnStretch(0, 1);
  grid->addWidget(kktGroup_, row++, 0, 1, 3);
  grid->addWidget(NamedLabel(QStringLiteral("ﾎｽﾄCOBOLﾍﾞﾝﾀﾞ(&H)："), hostVendor_), row, 0);
  grid->addWidget(hostVendor_, row++, 1, 1, 2);
  grid->addWidget(NamedLabel(QStringLiteral("Windows COBOLﾍﾞﾝﾀﾞ(&W)："), winVendor_), row, 0);
  grid->addWidget(winVendor_, row++, 1, 1, 2);
  grid->addWidget(NamedLabel(QStringLiteral("ﾎｽﾄｴﾝﾃﾞｨｱﾝ(&N)："), byteOrder_), row, 0);
  grid->addWidget(byteOrder_, row++, 1);
  grid->addWidget(NamedLabel(QStringLiteral("ANKｺｰﾄﾞ(&A)："), ank_), row, 0);
  grid->addWidget(ank_, row, 1);
  grid->addWidget(mapAnalysis_, row++, 2);
  auto* buttons = new QDialogButtonBox;
  buttons->addButton(ankEdit_, QDialogButtonBox::ActionRole);
  buttons->addButton(save_, QDialogButtonBox::ActionRole);
  ok_ = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
  ok_->setDefault(true);
  // OK goes straight to OnOk rather than through accepted, so the dialog stays open when
  // ApplyToTables refuses.
  connect(ok_, &QPushButton::clicked, this, [this] { OnOk(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  grid->addWidget(buttons, row++, 0, 1, 3);
  grid->setColumnStretch(1, 1);
  NameButtons(this);
  resize(640, sizeHint().height());
}

void SettingsDialog::FillMethods(int select) {
  methods_->clear();
  for (const std::string& row : KanjiMethodRows(CurrentCodeTables))
    methods_->addItem(FromCp932(row));
  // Caps select at the last row. For example, select 5 with three rows selects row 2. With no rows
  // the cap is -1, which leaves nothing selected.
  methods_->setCurrentRow(std::min(select, methods_->count() - 1));
}

// The rows are a "none" item, one row per KKT file in the install folder, and a "new" item last.
// The file whose name equals selectName is selected; if none matches, row 0 ("none") is selected.
void SettingsDialog::FillKkt(const std::string& selectName) {
  kkt_->clear();
  kkt_->addItem(UiText(Msg::KktNoneItem));
  const auto files = ListKktFiles(ToOsPath(InstallDirectory));
  int selected = 0;
  for (const KktEntry& e : files) {
    kkt_->addItem(FromCp932(KktRow(e)));
    if (e.name == selectName) selected = kkt_->count() - 1;
  }
  kkt_->addItem(UiText(Msg::NewListItem));
  kkt_->setCurrentRow(selected);
  // The group title warns when the install folder holds no KKT file.
  kktGroup_->setTitle(files.empty()
                          ? QStringLiteral("漢字対応表(&T) ※ ｲﾝｽﾄｰﾙﾃﾞｨﾚｸﾄﾘ に KKTﾌｧｲﾙ がありません")
                          : QStringLiteral("漢字対応表(&T)"));
}

void SettingsDialog::KktSelectionChanged() {
  QListWidgetItem* item = kkt_->currentItem();
  // The check box is enabled only for rows from which KktNameOfRow yields a name, so the "none"
  // row disables it.
  const bool file = item != nullptr && !KktNameOfRow(ToCp932(item->text())).empty();
  kktEnabled_->setEnabled(file);
}

SettingsValues SettingsDialog::Values() const {
  SettingsValues v;
  ToCp932Strict(comment_->text(), &v.comment);  // the field takes nothing else
  // With no current row, kktName keeps its default value.
  if (QListWidgetItem* item = kkt_->currentItem()) v.kktName = KktNameOfRow(ToCp932(item->text()));
  v.kktEnabled = kktEnabled_->isChecked();
  v.hostVendorItem = hostVendor_->currentIndex();
  v.winVendorItem = winVendor_->currentIndex();
  v.byteOrder = byteOrder_->currentIndex();
  v.ankItem = ank_->currentIndex();
  return v;
}

bool SettingsDialog::ApplyToTables() {
  const int row = methods_->currentRow();
  // Only rows below DefinedMethodCount are usable methods. For example, with three defined
  // methods, row 3 is refused with the warning and focus moves to the list.
  if (row < 0 || row >= DefinedMethodCount(CurrentCodeTables)) {
    ShowMessageBox(this, UiText(Msg::NoMethodSelected), UiText(Msg::CaptionSettings),
                   kMbOk | kMbIconWarning);
    methods_->setFocus();
    return false;
  }
  ApplySettingsValues(Values(), &CurrentCodeTables);
  // The "kanji" command marks the tables modified; whether they are is
  // decided by the comparison with the image taken at opening.
  const bool modified = TablesModified;
  // The run's result is not checked here. ApplyCodeTables then runs on the tables as they stand
  // after the command.
  RunQuietLine(KanjiCommandLine(CurrentCodeTables.kanjiMethodList[row]));
  TablesModified = modified;
  ApplyCodeTables();
  return true;
}

void SettingsDialog::OnOk() {
  if (!ApplyToTables()) return;
  // The flag is only ever set here, and only when the tables differ from the session image, so a
  // modification marked before the dialog opened stays marked.
  if (CodeTablesDiffer(session_.atOpen, CurrentCodeTables)) TablesModified = true;
  accept();
}

void SettingsDialog::OnSave() {
  // Repeats ApplyToTables' range check before the file dialog, so an invalid selection warns
  // without asking for a file.
  if (methods_->currentRow() < 0 ||
      methods_->currentRow() >= DefinedMethodCount(CurrentCodeTables)) {
    ApplyToTables();  // shows the warning
    return;
  }
  const QString proposed = FromCp932(ToOsPath(InstallPath(Process.currentCodeTableName)));
  const QString chosen = ShowSaveFileDialog(this, UiText(Msg::CaptionSaveAs), proposed,
                                            UiText(Msg::CodeTableFilter), QStringLiteral("cct"));
  if (chosen.isEmpty()) {
    // Cancelling the file dialog drops the edits as Cancel does, but this dialog stays open with
    // the method list refilled from the restored tables.
    RestoreSettingsSession(session_);
    FillMethods(methods_->currentRow());
    return;
  }
  std::string operand;
  const QString absolute = QFileInfo(chosen).absoluteFilePath();
  // The chosen absolute path becomes the operand of the csave line; any refusal warns and keeps
  // the dialog open with the tables untouched.
  if (CodeTableOperandFromPath(absolute.toStdString(), InstallDirectory, &operand) !=
      NameRefusal::None) {
    ShowMessageBox(this, UiText(Msg::BadNameCharacters), UiText(Msg::CaptionSettings),
                   kMbOk | kMbIconWarning);
    return;
  }
  if (!ApplyToTables()) return;
  const bool changed = CodeTablesDiffer(session_.atOpen, CurrentCodeTables);
  // The operand follows a TAB. False means the run did not execute or its result was not 0.
  if (!RunQuietLine("csave\t" + operand)) {
    // cSave has said why; the edits since opening are dropped.
    RestoreSettingsSession(session_);
    FillMethods(methods_->currentRow());
    return;
  }
  if (SplitDriveName(operand).kind == DriveName::kNoDrive) {
    // Saved in the install folder: that file is now the one in force.
    std::string name = operand;
    // Appends ".cct" unless the name already ends in ".CCT" or ".cct", so "mytab" becomes
    // "mytab.cct".
    if (name.size() < 4 || (name.compare(name.size() - 4, 4, ".CCT") != 0 &&
                            name.compare(name.size() - 4, 4, ".cct") != 0))
      name += ".cct";
    Process.currentCodeTableName = name;
    TablesModified = false;
  } else if (changed) {
    TablesModified = true;
  }
  ApplyCodeTables();
  accept();
}

void SettingsDialog::reject() {
  // Restoring before closing means Cancel and Escape both undo every edit made through this
  // dialog, including those applied by its method dialogs.
  RestoreSettingsSession(session_);
  QDialog::reject();
}

void SettingsDialog::OnDetail() {
  const int row = methods_->currentRow();
  if (row < 0) return;
  const KanjiMethod& method = CurrentCodeTables.kanjiMethodList[row];
  const int platform = CurrentCodeTables.hostPlatform;
  bool newEuc = false;
  // On platform 1, a method row whose state is not 'D' first asks whether to create EUC or Shift
  // JIS. EUC is preselected, and Cancel there ends without opening the method dialog.
  if (platform == 1 && method.state != 'D') {
    QDialog ask(this);
    ask.setWindowTitle(QStringLiteral("漢字変換方式の新規作成"));
    auto* group = new QGroupBox(QStringLiteral("作成するｺｰﾄﾞ"));
    auto* euc = new QRadioButton(QStringLiteral("EUC (&E)"));
    auto* sjis = new QRadioButton(QStringLiteral("ｼﾌﾄJIS (&J)"));
    euc->setChecked(true);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(euc);
    groupLayout->addWidget(sjis);
    auto* layout = new QVBoxLayout(&ask);
    layout->addWidget(group);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
    connect(buttons, &QDialogButtonBox::accepted, &ask, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &ask, &QDialog::reject);
    layout->addWidget(buttons);
    ask.setAccessibleName(ask.windowTitle());
    NameButtons(&ask);
    if (RunModal(&ask) != QDialog::Accepted) return;
    newEuc = euc->isChecked();
  }
  KanjiMethodDialog dialog(row, DialogFor(platform, method, newEuc), this);
  RunModal(&dialog);
  // Refills the list because the method dialog may change the methods. The row is capped at
  // DefinedMethodCount.
  FillMethods(std::min(row, DefinedMethodCount(CurrentCodeTables)));
}

void SettingsDialog::OnKktEditor() {
  QListWidgetItem* item = kkt_->currentItem();
  if (item == nullptr) return;
  const std::string row = ToCp932(item->text());
  std::string name = KktNameOfRow(row);
  // The "new" row is recognised by comparing its CP932 text with the message text.
  const bool isNew = row == MsgText(Msg::NewListItem);
  if (isNew) {
    name = AskNewKktName(this);
    if (name.empty()) return;
  } else if (name.empty()) {
    return;  // "（なし）"
  }
  // Only a new file whose editor started is added to the list, just above the "new" row, and
  // selected. For example, with rows none, a.kkt and new, it is inserted at row 2, which becomes
  // current.
  if (!StartKanjiTableEditor(this, name) || !isNew) return;
  kkt_->insertItem(kkt_->count() - 1, FromCp932(std::string(40, ' ') + name));
  kkt_->setCurrentRow(kkt_->count() - 2);
}

void SettingsDialog::OnAnkEditor() {
  // A negative start ends without opening the ANK editor; otherwise the editor opens on the chosen
  // table.
  const int start = ChooseAnkTable(this);
  if (start < 0) return;
  AnkEditorDialog editor(start, this);
  RunModal(&editor);
}

}  // namespace zq
