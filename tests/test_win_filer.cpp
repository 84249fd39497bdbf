// The Windows filer: list rows, sizes, kinds, roots, status texts and the
// deletion walk, in temporary folders.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/drive_names.h"
#include "tests/support.h"
#include "tools/win_filer.h"

namespace zq {
namespace {

using test::Sj;
using test::TempDir;
using test::WriteFile;

// Replaces only the first occurrence of marker and returns the text unchanged when it is absent,
// so a chain of calls fills a template's placeholders left to right, as the space status below
// does with its two "%.2f" and two "%s" markers.
std::string Replace(std::string text, std::string_view marker, std::string_view with) {
  const size_t at = text.find(marker);
  if (at != std::string::npos) text.replace(at, marker.size(), with);
  return text;
}

// Uses lstat, so a symbolic link counts as existing even when its target is gone, and a deleted
// link reads as gone even if its target remains.
bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Below 1024 the size is shown in bytes; from 1024 up it is whole kilobytes rounded down, so 1536
// gives "1KB"; 5 << 30 is 5368709120 bytes, which is 5242880 KB and does not fit in 32 bits.
TEST(WinFilerTest, SizesIn64Bits) {
  EXPECT_EQ(FilerSizeText(1536), "1KB");
  EXPECT_EQ(FilerSizeText(500), "500B");
  EXPECT_EQ(FilerSizeText(1023), "1023B");
  EXPECT_EQ(FilerSizeText(1024), "1KB");
  EXPECT_EQ(FilerSizeText(0), "0B");
  EXPECT_EQ(FilerSizeText(5ULL << 30), "5242880KB");

  // A sparse file of 5 GiB listed as it is.
  TempDir dir;
  const std::string big = dir / "big.dat";
  const int fd = ::open(big.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  // ftruncate only sets the length, so no data blocks are written; the descriptor is closed before
  // the result is checked so a skip does not leave it open.
  const bool sized = ::ftruncate(fd, static_cast<off_t>(5ULL << 30)) == 0;
  ::close(fd);
  if (!sized) GTEST_SKIP() << "no room for a sparse 5 GiB file";
  std::vector<FilerRow> rows;
  ASSERT_EQ(ListFilerFolder(dir.path(), &rows), 0);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].sizeText, "5242880KB");
  // The raw size keeps all 64 bits as well as the text.
  EXPECT_EQ(rows[0].size, 5ULL << 30);
}

// Extension matching ignores case ("TXT" and "txt" agree); the folder flag wins over an extension
// and the system flag gives the system kind, while FilerKindIcon takes no system flag, so the fifo
// gets the plain file icon.
TEST(WinFilerTest, KindsByExtension) {
  const struct {
    const char* name;
    bool folder, system;
    Msg kind;
    int icon;
  } cases[] = {
      {"readme.TXT", false, false, Msg::FilerKindTxt, kIconFirstKind + 2},
      {"memo.txt", false, false, Msg::FilerKindTxt, kIconFirstKind + 2},
      {"zq.ini", false, false, Msg::FilerKindIni, kIconFirstKind},
      {"face.ico", false, false, Msg::FilerKindIco, kIconFirstKind + 20},
      {"Makefile", false, false, Msg::FilerKindPlain, kIconFile},
      {"sub.d", true, false, Msg::FilerKindFolder, kIconFolder},
      {"fifo", false, true, Msg::FilerKindSystem, kIconFile},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FilerKindText(c.name, c.folder, c.system), MsgText(c.kind)) << c.name;
    EXPECT_EQ(FilerKindIcon(c.name, c.folder), c.icon) << c.name;
  }
  // An unknown extension fills the extension template with the extension in upper case, "xyz"
  // becoming "XYZ".
  EXPECT_EQ(FilerKindText("data.xyz", false, false), Replace(MsgText(Msg::FilerKindExtension), "%s", "XYZ"));
  // The last '.' counts; a '.' inside a double-byte character does not.
  EXPECT_EQ(FilerKindText("a.txt.bak", false, false), Replace(MsgText(Msg::FilerKindExtension), "%s", "BAK"));
  // Per the rule above, the double-byte name produced by Sj must yield the plain kind rather than
  // an extension kind.
  EXPECT_EQ(FilerKindText(Sj("表"), false, false), MsgText(Msg::FilerKindPlain));
}

TEST(WinFilerTest, RowsFoldersFirstByNameBytes) {
  TempDir dir;
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  // TZ is forced to UTC above so the modification time set below formats the same on every
  // machine; it is unset again after the row checks.
  WriteFile(dir / "b.txt", std::string(1536, 'x'));
  WriteFile(dir / "B.xyz", std::string(500, 'x'));
  WriteFile(dir / "a", "");
  ASSERT_EQ(::mkdir((dir / "zdir").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((dir / "Adir").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
  // A link to a folder, to check that the listing describes the link itself.
  ASSERT_EQ(::symlink("zdir", (dir / "link").c_str()), 0);
  // Last by name: its failed access check must not fail the listing.
  ASSERT_EQ(::symlink("nowhere", (dir / "zz_dangling").c_str()), 0);
  // The first entry, UTIME_OMIT, leaves the access time as it is; only the modification time is
  // set.
  const timespec times[2] = {{0, UTIME_OMIT}, {1577934240, 0}};  // 2020-01-02 03:04 UTC
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "b.txt").c_str(), times, 0), 0);

  std::vector<FilerRow> rows;
  ASSERT_EQ(ListFilerFolder(dir.path(), &rows), 0);
  std::vector<std::string> names;
  for (const FilerRow& r : rows) names.push_back(r.osName);
  // Folders come first, then every other entry; within each group the order is by raw bytes, so
  // "B.xyz" (0x42) sorts before "a" (0x61), and the link, the fifo and the dangling link sort
  // among the files.
  EXPECT_EQ(names, (std::vector<std::string>{"Adir", "zdir", "B.xyz", "a", "b.txt", "link", "pipe", "zz_dangling"}));
  // Folders have an empty size text, while a zero-byte file still shows "0B".
  EXPECT_EQ(rows[0].sizeText, "");
  EXPECT_EQ(rows[0].kindText, MsgText(Msg::FilerKindFolder));
  EXPECT_EQ(rows[2].sizeText, "500B");
  EXPECT_EQ(rows[2].kindText, Replace(MsgText(Msg::FilerKindExtension), "%s", "XYZ"));
  EXPECT_EQ(rows[3].sizeText, "0B");
  EXPECT_EQ(rows[3].kindText, MsgText(Msg::FilerKindPlain));
  EXPECT_EQ(rows[4].sizeText, "1KB");
  EXPECT_EQ(rows[4].kindText, MsgText(Msg::FilerKindTxt));
  EXPECT_EQ(rows[4].timeText, "2020/01/02 03:04");
  // The link to zdir is not a folder row, because it is listed as itself.
  EXPECT_FALSE(rows[5].folder) << "a link is listed as itself";
  // A fifo is flagged as system and gets the system kind text.
  EXPECT_TRUE(rows[6].system);
  EXPECT_EQ(rows[6].kindText, MsgText(Msg::FilerKindSystem));
  ::unsetenv("TZ");
  ::tzset();

  // A missing folder yields its errno value instead of 0.
  EXPECT_EQ(ListFilerFolder(dir / "missing", &rows), ENOENT);
  // Each of the three errno values selects its own template, with the name filled into "%s".
  EXPECT_EQ(FilerAccessMessage(ENOENT, "X"), Replace(MsgText(Msg::FilerCannotAccess), "%s", "X"));
  EXPECT_EQ(FilerAccessMessage(ENOMEDIUM, "X"), Replace(MsgText(Msg::FilerNotReady), "%s", "X"));
  EXPECT_EQ(FilerAccessMessage(EMEDIUMTYPE, "X"), Replace(MsgText(Msg::FilerNotFormatted), "%s", "X"));
}

TEST(WinFilerTest, StatusTexts) {
  EXPECT_EQ(FilerCountStatus(7), Replace(MsgText(Msg::FilerObjectCount), "%d", "7"));
  EXPECT_EQ(FilerFolderStatus("/tmp"), Replace(MsgText(Msg::FilerOpenFolder), "%s", "/tmp"));
  std::string space = MsgText(Msg::FilerSpace);
  // 1536 bytes is 1.50 KB and 2 << 30 bytes is 2.00 GB; the first "%.2f"/"%s" pair takes the first
  // argument and the second pair the second.
  space = Replace(Replace(Replace(Replace(space, "%.2f", "1.50"), "%s", "KB"), "%.2f", "2.00"), "%s", "GB");
  EXPECT_EQ(FilerSpaceStatus(1536, 2ULL << 30), space);
  space = MsgText(Msg::FilerSpace);
  space = Replace(Replace(Replace(Replace(space, "%.2f", "0.00"), "%s", "B"), "%.2f", "1023.00"), "%s", "B");
  // Values under 1024 stay in bytes with two decimals, so 1023 prints as "1023.00" B and zero as
  // "0.00" B.
  EXPECT_EQ(FilerSpaceStatus(0, 1023), space);
  TempDir dir;
  // Reads the real file system, so only a positive result is required.
  EXPECT_GT(FilerFreeBytes(dir.path()), 0u);
}

TEST(WinFilerTest, RootsFromMounts) {
  // The text follows the /proc/mounts layout of device, mount point, type and options; "\040"
  // stands for a space in the mount point.
  const std::string mounts =
      "overlay / overlay rw 0 0\n"
      "proc /proc proc rw 0 0\n"
      "tmpfs /dev tmpfs rw 0 0\n"
      "sysfs /sys sysfs ro 0 0\n"
      "/dev/sdb1 /media/usb\\040stick vfat rw 0 0\n"
      "/dev/sr0 /mnt/cd iso9660 ro 0 0\n"
      "server:/export /mnt/nfs nfs4 rw 0 0\n"
      "//host/share /mnt/smb cifs rw 0 0\n"
      "tmpfs /scratch tmpfs rw 0 0\n"
      "tmpfs /run tmpfs rw 0 0\n"
      "/dev/sdc1 /run/media/u/disk ext4 rw 0 0\n"
      "/dev/sda2 /home ext4 rw 0 0\n"
      "cgroup2 /cgroup cgroup2 rw 0 0\n";
  // VirtualDriveTable is global state; it is emptied so only the C entry below joins the roots,
  // and that entry is cleared again before the test ends.
  for (std::string& d : VirtualDriveTable) d.clear();
  VirtualDriveTable[DriveIndex('C')] = "\\work\\data\\";
  const std::vector<FilerRoot> roots = FilerRoots(mounts, "/home/user");
  std::vector<std::pair<std::string, FilerDriveKind>> got;
  for (const FilerRoot& r : roots) got.emplace_back(r.osPath, r.kind);
  // proc, sysfs, cgroup2 and the tmpfs mounts on /dev and /run are dropped, while the tmpfs on
  // /scratch stays as a RAM drive; the home folder follows "/"; mounts under /media and /run/media
  // are removable whatever their type; the virtual drive comes last with its backslashes turned
  // into slashes.
  const std::vector<std::pair<std::string, FilerDriveKind>> expected = {
      {"/", FilerDriveKind::kFixed},
      {"/home/user", FilerDriveKind::kFixed},
      {"/media/usb stick", FilerDriveKind::kRemovable},
      {"/mnt/cd", FilerDriveKind::kCdRom},
      {"/mnt/nfs", FilerDriveKind::kRemote},
      {"/mnt/smb", FilerDriveKind::kRemote},
      {"/scratch", FilerDriveKind::kRam},
      {"/run/media/u/disk", FilerDriveKind::kRemovable},
      {"/home", FilerDriveKind::kFixed},
      {"/work/data/", FilerDriveKind::kFixed},
  };
  EXPECT_EQ(got, expected);
  // The label keeps the drive letter and the path as written, backslashes included.
  EXPECT_EQ(roots.back().label, "(C:) \\work\\data\\");
  // The type alone decides these: network file systems give remote, udf a CD-ROM and ramfs a RAM
  // drive.
  EXPECT_EQ(FilerKindOfMount("/mnt/x", "fuse.sshfs"), FilerDriveKind::kRemote);
  EXPECT_EQ(FilerKindOfMount("/mnt/x", "smb3"), FilerDriveKind::kRemote);
  EXPECT_EQ(FilerKindOfMount("/mnt/x", "udf"), FilerDriveKind::kCdRom);
  EXPECT_EQ(FilerKindOfMount("/mnt/x", "ramfs"), FilerDriveKind::kRam);
  VirtualDriveTable[DriveIndex('C')].clear();
  // Reads the live mount table, so only a non-empty result is checked.
  EXPECT_FALSE(CurrentFilerRoots().empty());
}

TEST(WinFilerTest, ConfirmationTexts) {
  // Only the second row gets a name; with one selected row its name fills the template, with
  // several the count does.
  std::vector<FilerRow> rows(3);
  rows[1].nameCp932 = "x.txt";
  EXPECT_EQ(FilerDeleteConfirmText(rows, {1}), Replace(MsgText(Msg::FilerDeleteOne), "%s", "x.txt"));
  EXPECT_EQ(FilerDeleteConfirmText(rows, {0, 1, 2}), Replace(MsgText(Msg::FilerDeleteMany), "%d", "3"));
}

// The rows list as a.txt, b, c.txt; the selection {0, 2, 1} is handled from the highest index
// down, giving {2, 0}; the fifo raises the system-file question, the callback refuses it, and the
// kept file does not set the failure flag.
TEST(WinFilerTest, DeletesLastToFirstAndKeepsWhatTheUserKeeps) {
  TempDir dir;
  WriteFile(dir / "a.txt", "a");
  ASSERT_EQ(::mkfifo((dir / "b").c_str(), 0644), 0);
  WriteFile(dir / "c.txt", "c");
  std::vector<FilerRow> rows;
  ASSERT_EQ(ListFilerFolder(dir.path(), &rows), 0);
  ASSERT_EQ(rows.size(), 3u);
  std::vector<std::string> asked;
  // Records each question's text and answers yes to all but the system-file question.
  const FilerAsk keepSystem = [&](Msg q, const std::string& text) {
    asked.push_back(text);
    return q != Msg::FilerSystemFileQuestion;
  };
  // failed starts true to show that the call sets it to false.
  bool failed = true;
  const std::vector<size_t> deleted = DeleteFilerSelection(dir.path(), rows, {0, 2, 1}, keepSystem, &failed);
  EXPECT_FALSE(failed);
  EXPECT_EQ(deleted, (std::vector<size_t>{2, 0}));
  EXPECT_EQ(asked, (std::vector<std::string>{Replace(MsgText(Msg::FilerSystemFileQuestion), "%s", "b")}));
  EXPECT_FALSE(Exists(dir / "a.txt"));
  EXPECT_TRUE(Exists(dir / "b"));
  EXPECT_FALSE(Exists(dir / "c.txt"));
}

// The chosen folder holds links to a folder and a file outside it, a dangling link and a read-only
// subfolder; the links must be removed as links, leaving outside/keep.txt intact, and no question
// may be asked for any of them.
TEST(WinFilerTest, FolderDeletionNeverFollowsALink) {
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "outside").c_str(), 0755), 0);
  WriteFile(dir / "outside/keep.txt", "keep");
  ASSERT_EQ(::mkdir((dir / "chosen").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((dir / "chosen/sub").c_str(), 0755), 0);
  WriteFile(dir / "chosen/sub/f.txt", "f");
  ASSERT_EQ(::symlink((dir / "outside").c_str(), (dir / "chosen/to_folder").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "outside/keep.txt").c_str(), (dir / "chosen/to_file").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", (dir / "chosen/dangling").c_str()), 0);
  ASSERT_EQ(::chmod((dir / "chosen/sub").c_str(), 0555), 0);  // gets its write bit back
  // A top-level link selected on its own is deleted as a link, not as the folder it points to.
  ASSERT_EQ(::symlink((dir / "outside").c_str(), (dir / "top_link").c_str()), 0);

  std::vector<FilerRow> rows;
  ASSERT_EQ(ListFilerFolder(dir.path(), &rows), 0);
  std::vector<size_t> selection;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].osName == "chosen" || rows[i].osName == "top_link") selection.push_back(i);
  }
  ASSERT_EQ(selection.size(), 2u);
  int questions = 0;
  bool failed = true;
  const std::vector<size_t> deleted = DeleteFilerSelection(
      dir.path(), rows, selection, [&](Msg, const std::string&) { return ++questions, true; }, &failed);
  EXPECT_FALSE(failed);
  EXPECT_EQ(deleted.size(), 2u);
  EXPECT_EQ(questions, 0);
  EXPECT_FALSE(Exists(dir / "chosen"));
  EXPECT_FALSE(Exists(dir / "top_link"));
  EXPECT_EQ(test::ReadFile(dir / "outside/keep.txt"), "keep");
}

TEST(WinFilerTest, AFileThatCannotBeDeletedStopsTheDeletion) {
  // Entries of /proc cannot be deleted, not even by root.
  std::vector<FilerRow> rows(2);
  // Only row 0 is selected; row 1 names an entry that is not there and is never touched. The
  // failed deletion sets failed and leaves the deleted list empty.
  rows[0].osName = "environ";
  rows[1].osName = "no_such_entry_here";
  bool failed = false;
  const std::vector<size_t> deleted =
      DeleteFilerSelection("/proc/self", rows, {0}, [](Msg, const std::string&) { return true; }, &failed);
  EXPECT_TRUE(failed);
  EXPECT_TRUE(deleted.empty());
  EXPECT_TRUE(Exists("/proc/self/environ"));
}

TEST(WinFilerTest, AFileInAFolderWithoutWriteAccessStopsTheDeletion) {
  // In a folder the user may not write to, the first file stops the rest.
  std::vector<FilerRow> rows;
  bool failed = false;
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "ro").c_str(), 0755), 0);
  WriteFile(dir / "ro/a", "a");
  WriteFile(dir / "ro/b", "b");
  ASSERT_EQ(ListFilerFolder(dir / "ro", &rows), 0);
  ::chmod((dir / "ro").c_str(), 0555);
  // A root user can still write to a 0555 folder, which access reports, so the mode is restored
  // and the test is skipped.
  if (::access((dir / "ro").c_str(), W_OK) == 0) {
    ::chmod((dir / "ro").c_str(), 0755);
    GTEST_SKIP() << "running as root: a folder's mode does not stop a deletion";
  }
  failed = false;
  // Neither file is deleted and failed is set; the folder's mode is restored afterwards.
  EXPECT_TRUE(DeleteFilerSelection(dir / "ro", rows, {0, 1}, [](Msg, const std::string&) { return true; }, &failed)
                  .empty());
  EXPECT_TRUE(failed);
  EXPECT_TRUE(Exists(dir / "ro/a"));
  ::chmod((dir / "ro").c_str(), 0755);
}

}  // namespace
}  // namespace zq
