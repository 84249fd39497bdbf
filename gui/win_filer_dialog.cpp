/*
 * Shows a folder tree and a file list side by side and acts on the listed files. The tree starts
 * with the roots from CurrentFilerRoots and lists a folder's subfolders only when it is first
 * expanded (Populate). Choosing a tree item fills the list from ListFilerFolder through
 * ListFolder, which also sets folderOs_ and rows_. Each list item stores its index in rows_, so
 * the list and rows_ are always rebuilt together. Delete, edit and activate act on rows_ and
 * folderOs_, and done() asks the child editor windows to close before the dialog itself closes.
 */
#include "gui/win_filer_dialog.h"

#include <unistd.h>

#include <QtGui/QKeySequence>
#include <QtGui/QShortcut>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

#include "command/frontend.h"
#include "platform/encoding.h"
#include "gui/common/boxes.h"
#include "gui/common/controls.h"
#include "gui/common/qt_text.h"
#include "gui/win_file_editor_window.h"

namespace zq {
namespace {

// The tree and the list are separate widgets, so both can use Qt::UserRole. The path is stored as
// raw bytes in a QByteArray, so an OS name that is not valid UTF-8 comes back unchanged.
constexpr int kPathRole = Qt::UserRole;       // tree: the folder's OS path
constexpr int kFilledRole = Qt::UserRole + 1;  // tree: its folders are listed
constexpr int kRowRole = Qt::UserRole;         // list: the index in Rows()

// The list's columns and their widths in a list 444 pixels wide.
struct Column {
  const char* title;
  int width;
};
constexpr Column kColumns[] = {{"名前", 130}, {"サイズ", 70}, {"種類", 105}, {"更新日時", 120}};
// showEvent scales each width by the viewport width over this base. For a viewport 666 pixels
// wide, 名前 gets 130*666/444 = 195.
constexpr int kColumnsWidth = 444;

// Maps the filer's icon codes to Qt standard icons. RAM drives share the hard disk icon, and any
// code not listed gets the file icon.
QIcon FilerIconImage(QStyle* style, int icon) {
  switch (icon) {
    case kIconRemovable: return style->standardIcon(QStyle::SP_DriveFDIcon);
    case kIconFixed: return style->standardIcon(QStyle::SP_DriveHDIcon);
    case kIconRemote: return style->standardIcon(QStyle::SP_DriveNetIcon);
    case kIconCdRom: return style->standardIcon(QStyle::SP_DriveCDIcon);
    case kIconRam: return style->standardIcon(QStyle::SP_DriveHDIcon);
    case kIconFolder: return style->standardIcon(QStyle::SP_DirIcon);
    default: return style->standardIcon(QStyle::SP_FileIcon);
  }
}

// kFixed, and any value outside the listed cases, ends at the hard disk icon after the switch.
int RootIcon(FilerDriveKind kind) {
  switch (kind) {
    case FilerDriveKind::kRemovable: return kIconRemovable;
    case FilerDriveKind::kRemote: return kIconRemote;
    case FilerDriveKind::kCdRom: return kIconCdRom;
    case FilerDriveKind::kRam: return kIconRam;
    case FilerDriveKind::kFixed: break;
  }
  return kIconFixed;
}

// "/a" + "b" -> "/a/b"; "/" + "b" -> "/b".
std::string JoinPath(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Keeps a lone "/": "///" gives "/" and "/a/" gives "/a". OpenFolder compares these paths byte for
// byte with the tree's paths.
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string PathOf(const QTreeWidgetItem* item) {
  return item->data(0, kPathRole).toByteArray().toStdString();
}

// A path as the screens show it (CP932, stand-ins for what it cannot hold).
std::string Shown(const std::string& osPath) {
  std::string cp932;
  // When OsNameToCp932 fails, the name goes through FromOsPath and ToCp932 instead.
  return OsNameToCp932(osPath, &cp932) ? cp932 : ToCp932(FromOsPath(osPath));
}

}  // namespace

// A stack dialog: RunModal returns once it is closed, and the dialog is destroyed on return.
void WinFilerDialog::Run(QWidget* owner) {
  WinFilerDialog dialog(owner);
  RunModal(&dialog);
}

WinFilerDialog::WinFilerDialog(QWidget* owner, const std::string& startOs) : QDialog(owner) {
  setWindowTitle(UiText(Msg::CaptionWinFiler));
  setAccessibleName(windowTitle());

  tree_ = new QTreeWidget;
  tree_->setHeaderLabel(QStringLiteral("フォルダ"));
  tree_->setHeaderHidden(true);
  tree_->setAccessibleName(QStringLiteral("フォルダ"));
  // The status texts are read as they stand (no name of their own).
  folder_ = new QLabel;
  folder_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  list_ = new QTreeWidget;
  list_->setRootIsDecorated(false);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setAllColumnsShowFocus(true);
  list_->setUniformRowHeights(true);
  list_->setAccessibleName(QStringLiteral("ファイル一覧"));
  QStringList titles;
  for (const Column& c : kColumns) titles << QString::fromUtf8(c.title);
  list_->setHeaderLabels(titles);
  // The size column is right-aligned in the header here and in each row at ListFolder.
  list_->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
  count_ = new QLabel;
  space_ = new QLabel;

  connect_ = PlainButton(QStringLiteral("ﾈｯﾄﾜｰｸﾄﾞﾗｲﾌﾞの割り当て(&I)..."));
  disconnect_ = PlainButton(QStringLiteral("ﾈｯﾄﾜｰｸﾄﾞﾗｲﾌﾞの切断(&O)..."));
  for (QPushButton* network : {connect_, disconnect_}) {
    // Network folders are mounted with the system's tools on Linux.
    network->setEnabled(false);
    network->setToolTip(UiText(Msg::FilerNetworkTip));
    network->setAccessibleDescription(UiText(Msg::FilerNetworkTip));
  }
  delete_ = PlainButton(QStringLiteral("削除(&Y)"));
  edit_ = PlainButton(QStringLiteral("編集(&E)..."));
  close_ = PlainButton(QStringLiteral("閉じる"));

  auto* right = new QWidget;
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  rightLayout->addWidget(folder_);
  rightLayout->addWidget(list_, 1);
  auto* splitter = new QSplitter;
  splitter->addWidget(tree_);
  splitter->addWidget(right);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({250, 540});
  splitter->setChildrenCollapsible(false);

  auto* status = new QHBoxLayout;
  status->addWidget(count_);
  status->addStretch(1);
  status->addWidget(space_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(connect_);
  buttons->addWidget(disconnect_);
  buttons->addStretch(1);
  buttons->addWidget(delete_);
  buttons->addWidget(edit_);
  buttons->addWidget(close_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(splitter, 1);
  layout->addLayout(status);
  layout->addLayout(buttons);

  // Expanding an item lists its subfolders only once; Populate returns early for an item already
  // filled.
  connect(tree_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { Populate(item, false); });
  // This fires on every change of the current item, including the setCurrentItem in OpenFolder, so
  // a folder chosen there is listed by this connection.
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (item != nullptr) ListFolder(PathOf(item));
  });
  connect(list_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { Activate(item); });
  connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });
  // WidgetShortcut limits the Delete key to the list while it has the focus.
  auto* deleteKey = new QShortcut(QKeySequence::Delete, list_, nullptr, nullptr, Qt::WidgetShortcut);
  connect(deleteKey, &QShortcut::activated, this, [this] { DeleteSelected(); });
  connect(delete_, &QPushButton::clicked, this, [this] { DeleteSelected(); });
  connect(edit_, &QPushButton::clicked, this, [this] { EditSelected(); });
  // Closing goes through reject and then done(), so open editors are asked first.
  connect(close_, &QPushButton::clicked, this, &QDialog::reject);

  BuildRoots();
  std::string start = startOs;
  if (start.empty()) {
    // If getcwd fails, for example for a path longer than the buffer, the filer starts at "/".
    char cwd[4096];
    start = ::getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) : std::string("/");
  }
  // When no root holds the start folder, the first root becomes current, and its change signal
  // lists it.
  if (!OpenFolder(start) && tree_->topLevelItemCount() > 0) tree_->setCurrentItem(tree_->topLevelItem(0));
  // Sets the buttons' state even when nothing was listed.
  SelectionChanged();
  list_->setFocus();
  resize(840, 500);
}

void WinFilerDialog::BuildRoots() {
  tree_->clear();
  for (const FilerRoot& root : CurrentFilerRoots()) {
    auto* item = new QTreeWidgetItem(tree_, {FromCp932(root.label)});
    item->setIcon(0, FilerIconImage(style(), RootIcon(root.kind)));
    item->setData(0, kPathRole, QByteArray::fromStdString(WithoutTrailingSlash(root.osPath)));
    // Each root shows an expand mark before its folders are known. Populate drops the mark when no
    // subfolder is found.
    item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  }
}

void WinFilerDialog::Populate(QTreeWidgetItem* item, bool again) {
  // `again` forces a new listing of an item that is already filled; DeleteSelected uses it to show
  // the folder as it is now.
  if (item->data(0, kFilledRole).toBool() && !again) return;
  item->setData(0, kFilledRole, true);
  // Keep what is expanded when the folders are listed again.
  std::vector<std::string> expanded;
  for (int i = 0; i < item->childCount(); ++i) {
    if (item->child(i)->isExpanded()) expanded.push_back(PathOf(item->child(i)));
  }
  // The old child items are freed here; only their paths, kept in `expanded`, are compared with
  // the new children.
  qDeleteAll(item->takeChildren());
  std::vector<FilerRow> rows;
  const std::string path = PathOf(item);
  // On a listing error the item keeps no children but stays marked as filled, so expanding it
  // again does not retry.
  if (ListFilerFolder(path, &rows) == 0) {
    for (const FilerRow& row : rows) {
      if (!row.folder) continue;
      auto* child = new QTreeWidgetItem(item, {FromCp932(row.nameCp932)});
      child->setIcon(0, FilerIconImage(style(), kIconFolder));
      const std::string childPath = JoinPath(path, row.osName);
      child->setData(0, kPathRole, QByteArray::fromStdString(childPath));
      child->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
      if (std::find(expanded.begin(), expanded.end(), childPath) != expanded.end()) {
        // An expanded subfolder is relisted before it is expanded, so deeper expansions survive
        // too.
        Populate(child, true);
        child->setExpanded(true);
      }
    }
  }
  item->setChildIndicatorPolicy(item->childCount() > 0 ? QTreeWidgetItem::ShowIndicator
                                                       : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

bool WinFilerDialog::OpenFolder(const std::string& osPathIn) {
  const std::string osPath = WithoutTrailingSlash(osPathIn);
  // The root that holds the path most closely.
  QTreeWidgetItem* item = nullptr;
  size_t best = 0;
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* root = tree_->topLevelItem(i);
    const std::string rootPath = PathOf(root);
    // Root "/" holds every path. Root "/home/u" holds "/home/u" and "/home/u/x" but not
    // "/home/ux", because of the '/' test at the root's length.
    const bool holds = rootPath == "/" || osPath == rootPath ||
                       (osPath.size() > rootPath.size() && osPath.compare(0, rootPath.size(), rootPath) == 0 &&
                        osPath[rootPath.size()] == '/');
    // The longest root wins: for "/home/u/x", "/home/u" (length 7) beats "/" (length 1).
    if (holds && (item == nullptr || rootPath.size() > best)) {
      item = root;
      best = rootPath.size();
    }
  }
  if (item == nullptr) return false;
  // Down the folders, one component at a time.
  size_t at = best;
  // Trace for "/home/u/a/b" under root "/home/u": at=7, the slash is skipped to 8, end=9, and
  // wanted="/home/u/a"; the next round gives end=11 and wanted="/home/u/a/b".
  while (at < osPath.size()) {
    while (at < osPath.size() && osPath[at] == '/') ++at;
    if (at >= osPath.size()) break;
    // find returns npos for the last component, and min turns it into the path's end.
    const size_t end = std::min(osPath.find('/', at), osPath.size());
    const std::string wanted = osPath.substr(0, end);
    Populate(item, false);
    QTreeWidgetItem* next = nullptr;
    for (int i = 0; i < item->childCount() && next == nullptr; ++i) {
      if (PathOf(item->child(i)) == wanted) next = item->child(i);
    }
    // A component missing from the tree stops the descent at the deepest folder found, and the
    // call still returns true.
    if (next == nullptr) break;
    item->setExpanded(true);
    item = next;
    at = end;
  }
  tree_->setCurrentItem(item);
  tree_->scrollToItem(item);
  // The same item again lists the folder again.
  if (folderOs_ != PathOf(item)) ListFolder(PathOf(item));
  return true;
}

void WinFilerDialog::ListFolder(const std::string& osPath) {
  // folderOs_ is set even when listing fails, because DeleteSelected, EditSelected and Activate
  // join names to it.
  folderOs_ = osPath;
  list_->clear();
  // rows_ is cleared with the list so that every kRowRole index points into the new rows.
  rows_.clear();
  const int error = ListFilerFolder(osPath, &rows_);
  folder_->setText(FromCp932(FilerFolderStatus(Shown(osPath))));
  // On failure the status texts are emptied, a warning is shown and the list stays empty.
  if (error != 0) {
    count_->clear();
    space_->clear();
    ShowMessageBox(this, FromCp932(FilerAccessMessage(error, Shown(osPath))), UiText(Msg::CaptionWinFiler),
                   kMbOk | kMbIconWarning);
    SelectionChanged();
    return;
  }
  uint64_t total = 0;
  QList<QTreeWidgetItem*> items;
  for (size_t i = 0; i < rows_.size(); ++i) {
    const FilerRow& row = rows_[i];
    // Only files count toward the total shown with the free space; folders' sizes are left out.
    if (!row.folder) total += row.size;
    auto* item = new QTreeWidgetItem({FromCp932(row.nameCp932), FromCp932(row.sizeText), FromCp932(row.kindText),
                                      FromCp932(row.timeText)});
    item->setIcon(0, FilerIconImage(style(), row.icon));
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    item->setData(0, kRowRole, static_cast<qulonglong>(i));
    items << item;
  }
  list_->addTopLevelItems(items);
  // NoUpdate makes the first row current without selecting it, so 削除 and 編集 stay disabled until
  // the user selects.
  if (!items.isEmpty()) list_->setCurrentItem(items.front(), 0, QItemSelectionModel::NoUpdate);
  count_->setText(FromCp932(FilerCountStatus(rows_.size())));
  space_->setText(FromCp932(FilerSpaceStatus(total, FilerFreeBytes(osPath))));
  SelectionChanged();
}

std::vector<size_t> WinFilerDialog::Selection() const {
  std::vector<size_t> selection;
  for (const QTreeWidgetItem* item : list_->selectedItems())
    selection.push_back(static_cast<size_t>(item->data(0, kRowRole).toULongLong()));
  return selection;
}

void WinFilerDialog::SelectionChanged() {
  const std::vector<size_t> selection = Selection();
  delete_->setEnabled(!selection.empty());
  // Editing needs exactly one selected row, within rows_, that is not a folder.
  edit_->setEnabled(selection.size() == 1 && selection[0] < rows_.size() && !rows_[selection[0]].folder);
}

void WinFilerDialog::DeleteSelected() {
  const std::vector<size_t> selection = Selection();
  if (selection.empty()) return;
  const QString caption = UiText(Msg::CaptionWinFiler);
  // One question covers the whole selection. Each further question from DeleteFilerSelection goes
  // to the callback, which goes on only when OK is pressed.
  if (ShowMessageBox(this, FromCp932(FilerDeleteConfirmText(rows_, selection)), caption,
                     kMbOkCancel | kMbIconQuestion) != kIdOk) {
    return;
  }
  bool failed = false;
  DeleteFilerSelection(folderOs_, rows_, selection, [&](Msg, const std::string& text) {
    return ShowMessageBox(this, FromCp932(text), caption, kMbOkCancel | kMbIconQuestion) == kIdOk;
  }, &failed);
  // Failures are reported once, after the whole selection was processed.
  if (failed) ShowMessageBox(this, UiText(Msg::FilerDeleteFailed), caption, kMbOk | kMbIconWarning);
  // The list and the tree as the folder is now.
  if (QTreeWidgetItem* current = tree_->currentItem(); current != nullptr && PathOf(current) == folderOs_) {
    // Subfolders are relisted only if they were already listed, so a folder never expanded stays
    // unlisted.
    if (current->data(0, kFilledRole).toBool()) Populate(current, true);
  }
  ListFolder(folderOs_);
  activateWindow();  // the keys stay here after the boxes
}

void WinFilerDialog::EditSelected() {
  const std::vector<size_t> selection = Selection();
  // The same checks as SelectionChanged, since the method is public and can be called whatever the
  // button state.
  if (selection.size() != 1 || selection[0] >= rows_.size() || rows_[selection[0]].folder) return;
  // The filer is the editor's parent, which lets done() close it. The result is dropped because a
  // failed open shows its own box.
  OpenWinFileEditorWindow(this, JoinPath(folderOs_, rows_[selection[0]].osName));
}

void WinFilerDialog::Activate(QTreeWidgetItem* item) {
  if (item == nullptr) return;
  const size_t index = static_cast<size_t>(item->data(0, kRowRole).toULongLong());
  if (index >= rows_.size()) return;
  const std::string path = JoinPath(folderOs_, rows_[index].osName);
  if (rows_[index].folder) {
    // A folder row moves the tree down to that folder, and the tree then lists it.
    OpenFolder(path);
  } else {
    OpenWinFileEditorWindow(this, path);
  }
}

void WinFilerDialog::done(int result) {
  // The editors go first; one that keeps its edits keeps the filer open.
  if (!CloseWinFileEditorWindows(this)) return;
  QDialog::done(result);
}

void WinFilerDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The widths are set only on the first show, so a user's later column sizes survive hiding and
  // showing again.
  if (widthsSet_) return;
  widthsSet_ = true;
  // The columns keep their proportions in the list's width.
  const int width = std::max(list_->viewport()->width(), kColumnsWidth);
  for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i)
    list_->setColumnWidth(i, kColumns[i].width * width / kColumnsWidth);
}

}  // namespace zq
