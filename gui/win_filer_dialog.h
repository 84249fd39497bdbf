// "Winファイラ": the tree of roots and folders (tools/win_filer roots: "/",
// home, real mount points, bound virtual drives), the list of the folder
// chosen with its columns and status texts, deletion with its questions and
// the Windows file editor on a file. Opened modally from the main window's
// tools menu.
// Decisions: it opens on the current folder (the tree expanded down to it);
// Enter or a double click on a list row opens a folder or edits a file, the
// Delete key is 削除; the network drive buttons stay disabled (their tool tip
// says why). Editors opened from it are its child windows: closing the filer
// closes them first, and it stays open when one keeps its edits.
#pragma once
#include <QtWidgets/QDialog>

#include <string>
#include <vector>

#include "tools/win_filer.h"

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace zq {

class WinFilerDialog : public QDialog {
  Q_OBJECT

 public:
  // Runs the filer over `owner` (modal) on the current folder.
  static void Run(QWidget* owner);
  // `startOs`: the folder shown first (empty: the current folder).
  explicit WinFilerDialog(QWidget* owner, const std::string& startOs = std::string());

  // For the tests and the screenshots.
  QTreeWidget* Tree() const { return tree_; }
  QTreeWidget* List() const { return list_; }
  QLabel* FolderText() const { return folder_; }
  QLabel* CountText() const { return count_; }
  QLabel* SpaceText() const { return space_; }
  QPushButton* ConnectButton() const { return connect_; }
  QPushButton* DisconnectButton() const { return disconnect_; }
  QPushButton* DeleteButton() const { return delete_; }
  QPushButton* EditButton() const { return edit_; }
  QPushButton* CloseButton() const { return close_; }
  const std::string& Folder() const { return folderOs_; }
  const std::vector<FilerRow>& Rows() const { return rows_; }

  // Shows the folder at `osPath` in the tree (expanded down to it) and its
  // list; false when no root holds it.
  bool OpenFolder(const std::string& osPath);
  // The buttons' actions and a list row's activation (public for the tests).
  void DeleteSelected();
  void EditSelected();
  void Activate(QTreeWidgetItem* item);

 public slots:
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildRoots();
  void Populate(QTreeWidgetItem* item, bool again);
  void ListFolder(const std::string& osPath);
  std::vector<size_t> Selection() const;
  void SelectionChanged();

  std::string folderOs_;
  std::vector<FilerRow> rows_;
  QTreeWidget* tree_;
  QTreeWidget* list_;
  QLabel* folder_;
  QLabel* count_;
  QLabel* space_;
  QPushButton* connect_;
  QPushButton* disconnect_;
  QPushButton* delete_;
  QPushButton* edit_;
  QPushButton* close_;
  bool widthsSet_ = false;
};

}  // namespace zq
