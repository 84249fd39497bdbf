// The Windows filer window over the real core (offscreen) in a scratch
// folder: list columns and status texts, deletion with its questions (by
// keyboard), links never followed, a file that cannot be deleted, the editor
// from the list and the Tools menu entry.
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "command/frontend.h"
#include "command/messages.h"
#include "gui/common/qt_text.h"
#include "gui/common/test_hook.h"
#include "gui/main_window.h"
#include "gui/run_thread.h"
#include "gui/win_file_editor_window.h"
#include "gui/win_filer_dialog.h"
#include "tests/gui/gui_test_support.h"
#include "tools/win_filer.h"

using namespace zq;

namespace {

// The stream is a temporary, so the file is closed at the end of this statement, before any filer
// reads it; earlier content is replaced.
void WriteBytes(const QString& path, const std::string& bytes) {
  std::ofstream(path.toStdString(), std::ios::binary | std::ios::trunc) << bytes;
}

// lstat rather than stat, so a symbolic link counts as present by itself, even when its target is
// gone.
bool Exists(const QString& path) {
  struct stat st;
  return ::lstat(path.toLocal8Bit().constData(), &st) == 0;
}

// The list's rows as "name|size|kind".
QStringList ListRows(const WinFilerDialog& filer) {
  QStringList rows;
  for (int i = 0; i < filer.List()->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = filer.List()->topLevelItem(i);
    rows << item->text(0) + QLatin1Char('|') + item->text(1) + QLatin1Char('|') + item->text(2);
  }
  return rows;
}

// Expected kinds come from the same message table the filer uses, so the tests follow its wording
// rather than fixed text.
QString Kind(Msg id) { return UiText(id); }

}  // namespace

// Each test gets a fresh scratch folder in init, and cleanup checks that every answer pushed
// through testhook was used and none is pending, so a test that pushes more answers than boxes
// appear fails.
class TestWinFilerWindow : public QObject {
  Q_OBJECT

 private:
  // Made once in initTestCase and deleted in cleanupTestCase; no filer is built unless its Ok()
  // check passed.
  zqtest::GuiTestHome* home_ = nullptr;
  QTemporaryDir* dir_ = nullptr;

  // Joins with a slash, so a name may hold subfolders, as in "outside/keep.txt".
  QString In(const QString& name) const { return dir_->path() + QLatin1Char('/') + name; }

  // A filer on the scratch folder, shown, with the list focused.
  static bool ShowOn(WinFilerDialog& filer) {
    // QTest key clicks need an active window with the list focused; a false result lets the caller
    // fail through QVERIFY.
    filer.show();
    if (!QTest::qWaitForWindowActive(&filer)) return false;
    filer.List()->setFocus();
    return true;
  }

 private slots:
  void initTestCase() {
    home_ = new zqtest::GuiTestHome;
    QVERIFY(home_->Ok());
  }
  void cleanupTestCase() { delete home_; }
  void init() {
    dir_ = new QTemporaryDir;
    QVERIFY(dir_->isValid());
    testhook::ClearShown();
    QCOMPARE(testhook::Pending(), 0);
  }
  // The chmod on "ro" runs after every test; where a test made that folder unwritable or
  // unreadable, this gives back the permissions QTemporaryDir needs to delete its contents, and
  // elsewhere the call just fails.
  void cleanup() {
    ::chmod(In(QStringLiteral("ro")).toLocal8Bit().constData(), 0755);
    delete dir_;
    dir_ = nullptr;
    QCOMPARE(testhook::Unanswered(), 0);
    QCOMPARE(testhook::Pending(), 0);
  }

  void ColumnsSizesKindsAndStatus() {
    WriteBytes(In(QStringLiteral("a.TXT")), std::string(1536, 'x'));
    WriteBytes(In(QStringLiteral("b")), std::string(500, 'x'));
    WriteBytes(In(QStringLiteral("c.XYZ")), std::string());
    QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("sub")));
    const int fd = ::open(In(QStringLiteral("big.dat")).toLocal8Bit().constData(), O_WRONLY | O_CREAT, 0644);
    QVERIFY(fd >= 0);
    // ftruncate makes a 5 GiB sparse file without writing data; if the file system refuses, the
    // file is removed and its row left out of the expectations.
    const bool sparse = ::ftruncate(fd, static_cast<off_t>(5ULL << 30)) == 0;
    ::close(fd);
    if (!sparse) QFile::remove(In(QStringLiteral("big.dat")));

    WinFilerDialog filer(nullptr, dir_->path().toStdString());
    QVERIFY(ShowOn(filer));
    QCOMPARE(filer.windowTitle(), QStringLiteral("Winファイラ"));
    QCOMPARE(filer.Folder(), dir_->path().toStdString());
    QCOMPARE(filer.Tree()->currentItem()->text(0), QDir(dir_->path()).dirName());
    // Folders come first with no size; below 1024 bytes the size is in bytes, above it in whole KB
    // cut down: 1536 bytes gives "1KB". An unknown extension is shown upper-case before the plain
    // kind.
    QStringList expected = {QStringLiteral("sub||") + Kind(Msg::FilerKindFolder),
                            QStringLiteral("a.TXT|1KB|") + Kind(Msg::FilerKindTxt),
                            QStringLiteral("b|500B|") + Kind(Msg::FilerKindPlain),
                            QStringLiteral("c.XYZ|0B|XYZ ") + Kind(Msg::FilerKindPlain)};
    // big.dat sorts between b and c.XYZ; 5<<30 bytes divided by 1024 gives 5242880KB.
    if (sparse) expected.insert(3, QStringLiteral("big.dat|5242880KB|DAT ") + Kind(Msg::FilerKindPlain));
    QCOMPARE(ListRows(filer), expected);
    QCOMPARE(filer.List()->headerItem()->text(1), QStringLiteral("サイズ"));
    QCOMPARE(filer.FolderText()->text(), QStringLiteral("開いているフォルダ：") + dir_->path());
    QCOMPARE(filer.CountText()->text(), QString::number(expected.size()) + QStringLiteral("個のオブジェクト"));
    // Folders add nothing to the listed total: 1536+500 is 2036 bytes, which the status shows as
    // "1.99KB" (2036/1024 ≈ 1.988), or "5.00GB" with the sparse file.
    const uint64_t listed = 1536 + 500 + (sparse ? 5ULL << 30 : 0);
    QCOMPARE(filer.SpaceText()->text(),
             FromCp932(FilerSpaceStatus(listed, FilerFreeBytes(dir_->path().toStdString()))));
    QVERIFY(filer.SpaceText()->text().startsWith(sparse ? QStringLiteral("5.00GB (") : QStringLiteral("1.99KB (")));

    // Nothing selected: neither 削除 nor 編集; the network buttons say why.
    QVERIFY(!filer.DeleteButton()->isEnabled());
    QVERIFY(!filer.EditButton()->isEnabled());
    for (QPushButton* network : {filer.ConnectButton(), filer.DisconnectButton()}) {
      QVERIFY(!network->isEnabled());
      QCOMPARE(network->toolTip(), UiText(Msg::FilerNetworkTip));
    }
    // A folder row enables 削除 only; a file row both.
    filer.List()->setCurrentItem(filer.List()->topLevelItem(0));
    QVERIFY(filer.DeleteButton()->isEnabled());
    QVERIFY(!filer.EditButton()->isEnabled());
    // Down moves to a.TXT alone, a file, so 編集 comes on; Shift+Down then selects a second row, and
    // with more than one row 編集 goes off while 削除 stays on.
    QTest::keyClick(filer.List(), Qt::Key_Down);
    QVERIFY(filer.EditButton()->isEnabled());
    QTest::keyClick(filer.List(), Qt::Key_Down, Qt::ShiftModifier);
    QVERIFY(filer.DeleteButton()->isEnabled());
    QVERIFY(!filer.EditButton()->isEnabled());
    // None of the selection changes showed a message box.
    QVERIFY(testhook::Shown().empty());
  }

  // FIFOs are listed as system files with size 0B, so each one adds its own question after the
  // count question.
  void ThreeDeletedLastToFirstAndCancelKeepsOne() {
    for (const char* name : {"p1", "p2", "p3"})
      QCOMPARE(::mkfifo(In(QString::fromLatin1(name)).toLocal8Bit().constData(), 0644), 0);
    WinFilerDialog filer(nullptr, dir_->path().toStdString());
    QVERIFY(ShowOn(filer));
    QCOMPARE(filer.List()->topLevelItemCount(), 3);
    QCOMPARE(filer.List()->topLevelItem(0)->text(2), Kind(Msg::FilerKindSystem));
    QTest::keyClick(filer.List(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(filer.List()->selectedItems().size(), 3);
    // Confirm all three; the system-file questions come last to first; the
    // second of them is answered Cancel.
    for (int answer : {kIdOk, kIdOk, kIdCancel, kIdOk}) testhook::PushAnswer(answer);
    // Answers are used in order: OK to the count, OK for p3, Cancel for p2, OK for p1, so a Cancel
    // on one item does not stop the rest.
    QTest::keyClick(filer.List(), Qt::Key_Delete);
    QStringList texts;
    // Every box carries the filer's caption.
    for (const testhook::ShownBox& box : testhook::Shown()) {
      texts << box.text;
      QCOMPARE(box.caption, QStringLiteral("Winファイラ"));
    }
    QCOMPARE(texts, QStringList({QStringLiteral("3個のファイルを削除します．"),
                                 QStringLiteral("\"p3\"はシステムが使用するファイルです．削除しますか？"),
                                 QStringLiteral("\"p2\"はシステムが使用するファイルです．削除しますか？"),
                                 QStringLiteral("\"p1\"はシステムが使用するファイルです．削除しますか？")}));
    QVERIFY(!Exists(In(QStringLiteral("p1"))));
    QVERIFY(Exists(In(QStringLiteral("p2"))));
    QVERIFY(!Exists(In(QStringLiteral("p3"))));
    // The list is reloaded with the one survivor and nothing selected, which turns 削除 off.
    QCOMPARE(ListRows(filer), QStringList({QStringLiteral("p2|0B|") + Kind(Msg::FilerKindSystem)}));
    QVERIFY(!filer.DeleteButton()->isEnabled());

    // Cancel at the first question deletes nothing.
    filer.List()->setCurrentItem(filer.List()->topLevelItem(0));
    // With one row the first question names it instead of giving a count; Cancel there ends the
    // deletion.
    testhook::PushAnswer(kIdCancel);
    filer.DeleteButton()->click();
    QCOMPARE(testhook::Shown().back().text, QStringLiteral("\"p2\"を削除します．"));
    QVERIFY(Exists(In(QStringLiteral("p2"))));
  }

  // chosen holds a link to outside; deleting chosen must remove the link itself and leave outside
  // and keep.txt as they are.
  void FolderDeletionLeavesTheLinkedFolder() {
    QDir d(dir_->path());
    QVERIFY(d.mkpath(QStringLiteral("outside")));
    WriteBytes(In(QStringLiteral("outside/keep.txt")), "keep");
    QVERIFY(d.mkpath(QStringLiteral("chosen/sub")));
    WriteBytes(In(QStringLiteral("chosen/sub/f.txt")), "f");
    QCOMPARE(::symlink(In(QStringLiteral("outside")).toLocal8Bit().constData(),
                       In(QStringLiteral("chosen/to_outside")).toLocal8Bit().constData()),
             0);
    WinFilerDialog filer(nullptr, dir_->path().toStdString());
    QVERIFY(ShowOn(filer));
    // The tree's current item is the scratch folder; expanded, it shows only the two real
    // subfolders, since the link lies inside chosen.
    QTreeWidgetItem* folder = filer.Tree()->currentItem();
    folder->setExpanded(true);
    QCOMPARE(folder->childCount(), 2);  // chosen, outside
    QCOMPARE(filer.List()->topLevelItem(0)->text(0), QStringLiteral("chosen"));
    filer.List()->setCurrentItem(filer.List()->topLevelItem(0));
    testhook::PushAnswer(kIdOk);
    QTest::keyClick(filer.List(), Qt::Key_Delete);
    // One question only: a folder with contents and a link inside brings no extra question.
    QCOMPARE(testhook::Shown().size(), size_t{1});
    QCOMPARE(testhook::Shown()[0].text, QStringLiteral("\"chosen\"を削除します．"));
    QVERIFY(!Exists(In(QStringLiteral("chosen"))));
    QVERIFY(Exists(In(QStringLiteral("outside/keep.txt"))));
    // The tree drops the deleted folder as well as the list.
    QCOMPARE(folder->childCount(), 1);
    QCOMPARE(folder->child(0)->text(0), QStringLiteral("outside"));
    QCOMPARE(ListRows(filer), QStringList({QStringLiteral("outside||") + Kind(Msg::FilerKindFolder)}));
  }

  // Mode 0555 leaves the folder unwritable, so its entries cannot be unlinked; root ignores the
  // mode, hence the access check and skip.
  void AFileThatCannotBeDeletedShowsTheFailure() {
    QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("ro")));
    WriteBytes(In(QStringLiteral("ro/a.txt")), "a");
    WriteBytes(In(QStringLiteral("ro/b.txt")), "b");
    ::chmod(In(QStringLiteral("ro")).toLocal8Bit().constData(), 0555);
    if (::access(In(QStringLiteral("ro")).toLocal8Bit().constData(), W_OK) == 0)
      QSKIP("running as root: a folder's mode does not stop a deletion");
    WinFilerDialog filer(nullptr, In(QStringLiteral("ro")).toStdString());
    QVERIFY(ShowOn(filer));
    QTest::keyClick(filer.List(), Qt::Key_A, Qt::ControlModifier);
    testhook::PushAnswer(kIdOk);  // 2個のファイルを削除します．
    testhook::PushAnswer(kIdOk);  // the failure
    QTest::keyClick(filer.List(), Qt::Key_Delete);
    // Two files fail, yet only one failure box appears, and both rows stay listed.
    QCOMPARE(testhook::Shown().size(), size_t{2});
    QCOMPARE(testhook::Shown()[1].text, UiText(Msg::FilerDeleteFailed));
    QCOMPARE(testhook::Shown()[1].style, kMbOk | kMbIconWarning);
    QVERIFY(Exists(In(QStringLiteral("ro/a.txt"))));
    QCOMPARE(filer.List()->topLevelItemCount(), 2);
  }

  // Entries in /proc/<pid> cannot be unlinked even by root, so this needs no skip; the filer is
  // not shown and DeleteSelected is called directly.
  void AProcessFileCannotBeDeletedEvenByRoot() {
    const std::string folder = "/proc/" + std::to_string(::getpid());
    WinFilerDialog filer(nullptr, folder);
    QCOMPARE(QString::fromStdString(filer.Folder()), QString::fromStdString(folder));
    int row = -1;
    for (size_t i = 0; i < filer.Rows().size(); ++i) {
      if (filer.Rows()[i].osName == "environ") row = static_cast<int>(i);
    }
    QVERIFY(row >= 0);
    filer.List()->setCurrentItem(filer.List()->topLevelItem(row));
    testhook::PushAnswer(kIdOk);                                    // "environ"を削除します．
    // Whether the read-only question comes depends on the row's readOnly flag, read from the
    // entry's mode at listing time.
    if (filer.Rows()[row].readOnly) testhook::PushAnswer(kIdOk);  // 読み取り専用です．
    testhook::PushAnswer(kIdOk);                                    // the failure
    filer.DeleteSelected();
    QCOMPARE(testhook::Shown().back().text, UiText(Msg::FilerDeleteFailed));
    QCOMPARE(testhook::Shown().back().caption, UiText(Msg::CaptionWinFiler));
    QVERIFY(Exists(QString::fromStdString(folder + "/environ")));
  }

  // The warning appears while the filer is built, so its answer must be pushed before the
  // constructor runs.
  void AFolderThatCannotBeReadWarns() {
    QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("ro")));
    ::chmod(In(QStringLiteral("ro")).toLocal8Bit().constData(), 0);
    if (::access(In(QStringLiteral("ro")).toLocal8Bit().constData(), R_OK) == 0)
      QSKIP("running as root: every folder can be read");
    testhook::PushAnswer(kIdOk);
    WinFilerDialog filer(nullptr, In(QStringLiteral("ro")).toStdString());
    QCOMPARE(testhook::Shown().size(), size_t{1});
    QCOMPARE(testhook::Shown()[0].text, In(QStringLiteral("ro")) + QStringLiteral("にアクセスできません．"));
    QCOMPARE(filer.List()->topLevelItemCount(), 0);
  }

  // inner is the only entry; Return on a folder row opens that folder, and on a file row opens an
  // editor as a child of the filer.
  void EnterOpensAFolderOrTheEditor() {
    QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("inner")));
    WriteBytes(In(QStringLiteral("inner/data.bin")), "0123456789");
    WinFilerDialog filer(nullptr, dir_->path().toStdString());
    QVERIFY(ShowOn(filer));
    filer.List()->setCurrentItem(filer.List()->topLevelItem(0));
    QTest::keyClick(filer.List(), Qt::Key_Return);
    QCOMPARE(filer.Folder(), In(QStringLiteral("inner")).toStdString());
    QCOMPARE(filer.Tree()->currentItem()->text(0), QStringLiteral("inner"));
    QCOMPARE(ListRows(filer).size(), 1);
    filer.List()->setCurrentItem(filer.List()->topLevelItem(0));
    QTest::keyClick(filer.List(), Qt::Key_Return);
    const auto editors = filer.findChildren<WinFileEditorWindow*>();
    QCOMPARE(editors.size(), 1);
    WinFileEditorWindow* editor = editors.front();
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->Editor().osPath, In(QStringLiteral("inner/data.bin")).toStdString());
    QCOMPARE(editor->Editor().fileSize, uint64_t{10});

    // 編集 opens a second one; the filer closes them first, and stays open
    // while one keeps its edits.
    filer.EditButton()->click();
    // 編集 opens another editor on the same file while the first stays open.
    QCOMPARE(filer.findChildren<WinFileEditorWindow*>().size(), 2);
    QVERIFY(editor->HexArea() != nullptr);
    editor->HexArea()->setFocus();
    // Typing into the hex area changes the first editor's data, so closing the filer asks first;
    // Cancel keeps both windows.
    QTest::keyClicks(editor->HexArea(), QStringLiteral("ff"));
    testhook::PushAnswer(kIdCancel);
    filer.CloseButton()->click();
    QVERIFY(filer.isVisible());
    QVERIFY(editor->isVisible());
    // OK lets the filer close; the editors go away later, so WaitFor polls the global count until
    // it reaches zero.
    testhook::PushAnswer(kIdOk);
    filer.CloseButton()->click();
    QVERIFY(!filer.isVisible());
    QVERIFY(zqtest::WaitFor([] { return OpenWinFileEditorCount() == 0; }));
  }

  void ToolsMenuOpensTheFiler() {
    RunThread thread;
    MainWindow window(&thread);
    QVERIFY(window.FilerAction() != nullptr);
    QVERIFY(window.FilerAction()->isEnabled());
    QCOMPARE(window.FilerAction()->text(), QStringLiteral("Win ﾌｧｲﾗ(&W)..."));
    WinFilerDialog* opened = nullptr;
    std::string folder;
    // Folder is copied inside the hook, while the dialog is still being prepared, rather than read
    // from it after trigger returns.
    testhook::PrepareDialogs([&](QDialog* dialog) {
      opened = qobject_cast<WinFilerDialog*>(dialog);
      if (opened != nullptr) folder = opened->Folder();
    });
    testhook::PushAnswer(kIdCancel);
    window.FilerAction()->trigger();
    // The hook is removed right after trigger, so later dialogs in the process are not captured.
    testhook::PrepareDialogs(nullptr);
    QVERIFY(opened != nullptr);
    // It opens on the current folder.
    QCOMPARE(QString::fromStdString(folder), QDir::currentPath());
  }
};

// QTEST_MAIN builds the QApplication; the moc include is needed because the Q_OBJECT class is
// declared in this .cpp.
QTEST_MAIN(TestWinFilerWindow)
#include "test_win_filer_window.moc"
