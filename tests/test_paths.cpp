// Windows-form names to OS paths: drives bound and unbound, the root, case
// fallback, refused "\\server" names, wildcard lists, the same file by inode,
// the install and current directories.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/drive_names.h"
#include "platform/encoding.h"
#include "platform/paths.h"
#include "tests/support.h"

namespace zq {
namespace {

using test::Sj;
using test::U8;

class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto& entry : VirtualDriveTable) entry.clear();
    char* cwd = getcwd(nullptr, 0);
    savedCwd = cwd;
    std::free(cwd);
    // The temporary folder in its real spelling, as getcwd reports it.
    char* real = realpath(dir.path().c_str(), nullptr);
    root = real;
    std::free(real);
  }
  void TearDown() override {
    for (auto& entry : VirtualDriveTable) entry.clear();
    EXPECT_EQ(chdir(savedCwd.c_str()), 0);
  }
  void File(const std::string& relative) { test::WriteFile(root + "/" + relative, "x"); }
  void Folder(const std::string& relative) { ASSERT_EQ(mkdir((root + "/" + relative).c_str(), 0755), 0); }

  test::TempDir dir;
  std::string root;  // UTF-8 OS path
  std::string savedCwd;
};

TEST_F(PathsTest, ToOsPathResolvesDrivesRootAndCase) {
  Folder("Dir");
  File("Dir/Data.Txt");
  File("PAY.DAT");
  File("abc");
  File("ABC");
  File("ソ.txt");
  Folder("Low");
  File("Low/NAME.txt");
  VirtualDriveTable[1] = root + "\\";                  // A: bound to the folder
  VirtualDriveTable[2] = "\\\\server\\share\\";         // B: bound to a "\\server" name
  ASSERT_EQ(chdir((root + "/Low").c_str()), 0);
  const std::string rootWin = Sj(root);  // the same folder as a CP932 name
  std::string backslashed = rootWin;
  for (char& c : backslashed)
    if (c == '/') c = '\\';

  struct Case { std::string name; std::string want; } cases[] = {
      {"A:PAY.DAT", root + "/PAY.DAT"},
      {"a:pay.dat", root + "/PAY.DAT"},                  // case fallback
      {"A:dir\\DATA.TXT", root + "/Dir/Data.Txt"},       // every component folded
      {"A:DIR\\new.txt", root + "/Dir/new.txt"},         // new file keeps its spelling
      {"A:nodir\\x", root + "/nodir/x"},
      {"A:abc", root + "/abc"},                          // the exact name first
      {"A:ABC", root + "/ABC"},
      {"A:Abc", root + "/ABC"},                          // smallest folded match
      {"A:" + Sj("ソ.txt"), root + "/ソ.txt"},            // 0x83 0x5C is no separator
      {"A:" + Sj("ソ.TXT"), root + "/ソ.txt"},
      {rootWin + "\\PAY.DAT", root + "/PAY.DAT"},        // already resolved POSIX folder
      {"C:\\zq_no_such_dir\\b", "/zq_no_such_dir/b"},    // unbound drive, from the root
      {"c:name.TXT", "NAME.txt"},                        // unbound drive: current folder
      {"name.txt", "NAME.txt"},
      {"C:", "."},
      {"\\zq_no_such_dir\\x", "/zq_no_such_dir/x"},      // leading '\' is the root
      {backslashed + "\\dir\\data.txt", root + "/Dir/Data.Txt"},
      {"\\\\server\\share\\x", ""},                       // refused
      {"C:\\\\server\\share\\x", ""},
      {"B:x", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ToOsPath(c.name), c.want) << U8(c.name);
}

TEST_F(PathsTest, UncNamesAreRecognised) {
  VirtualDriveTable[2] = "\\\\server\\share\\";
  struct Case { const char* name; bool unc; } cases[] = {
      {"\\\\server\\share", true}, {"X:\\\\server\\x", true}, {"B:x", true},
      {"\\a\\b", false}, {"X:\\a", false}, {"a\\\\b", false}};
  for (const auto& c : cases) EXPECT_EQ(IsUncName(c.name), c.unc) << c.name;
}

TEST_F(PathsTest, ListWildcardSortsByBytesIgnoresCaseAndSkipsNonFiles) {
  for (const char* name : {"b.dat", "A.DAT", "a2.dat", "c.txt", "noext", "ソ.dat", "😀.dat"}) File(name);
  Folder("d.dat");
  ASSERT_EQ(mkfifo((root + "/f.dat").c_str(), 0644), 0);
  ASSERT_EQ(symlink("b.dat", (root + "/link.dat").c_str()), 0);
  ASSERT_EQ(symlink("missing", (root + "/dangling.dat").c_str()), 0);
  Folder("Sub");
  File("Sub/x.TXT");
  VirtualDriveTable[1] = root + "\\";
  const std::string so = Sj("ソ.dat");
  // A name CP932 cannot spell is listed with a stand-in (sorted after the
  // CP932 names: its lead byte is 0x85) and names exactly its file again.
  std::string emoji;
  ASSERT_TRUE(OsNameToCp932("😀.dat", &emoji));
  EXPECT_EQ(ToOsPath("A:" + emoji), root + "/😀.dat");

  struct Case { std::string pattern; std::vector<std::string> want; } cases[] = {
      {"A:*.DAT", {"A:A.DAT", "A:a2.dat", "A:b.dat", "A:link.dat", "A:" + so, "A:" + emoji}},
      {"a:?.dat", {"a:A.DAT", "a:b.dat", "a:" + so, "a:" + emoji}},  // a double-byte character is one
      {"A:*", {"A:A.DAT", "A:a2.dat", "A:b.dat", "A:c.txt", "A:link.dat", "A:noext", "A:" + so, "A:" + emoji}},
      {"A:*.*", {"A:A.DAT", "A:a2.dat", "A:b.dat", "A:c.txt", "A:link.dat", "A:noext", "A:" + so, "A:" + emoji}},
      {"A:NOEXT.*", {"A:noext"}},
      {"A:sub\\*.txt", {"A:sub\\x.TXT"}},
      {"A:SUB\\X.txt", {"A:SUB\\x.TXT"}},                // no wildcard: the one name
      {"A:z*", {}},
      {"A:missing\\*", {}},
      {"\\\\server\\share\\*", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> got = ListWildcard(c.pattern);
    std::vector<std::string> shown;
    for (const auto& n : got) shown.push_back(U8(n));
    std::vector<std::string> want;
    for (const auto& n : c.want) want.push_back(U8(n));
    EXPECT_EQ(shown, want) << U8(c.pattern);
  }

  // Relative to the current folder.
  ASSERT_EQ(chdir(root.c_str()), 0);
  EXPECT_EQ(ListWildcard("c*"), std::vector<std::string>{"c.txt"});
  EXPECT_EQ(ListWildcard("Sub\\*"), std::vector<std::string>{"Sub\\x.TXT"});
}

// Folders whose Linux names CP932 cannot hold, or hold a '\\' or a byte
// that is not UTF-8: as a drive's folder (the way VirDrive and the current
// folder keep them), each name reaches exactly its file.
TEST_F(PathsTest, FoldersCp932CannotHoldKeepTheirBytes) {
  for (const std::string folder : {"josé", "a\\b", "caf\xE9", "表ソ能", "😀"}) {
    Folder(folder);
    File(folder + "/é.DAT");
    std::string drive, name;
    ASSERT_TRUE(OsNameToCp932(root + "/" + folder + "/", &drive));
    ASSERT_TRUE(OsNameToCp932("é.DAT", &name));
    VirtualDriveTable[1] = drive;
    EXPECT_EQ(ToOsPath("A:" + name), root + "/" + folder + "/é.DAT") << folder;
    EXPECT_EQ(ToOsPath("A:sub\\x"), root + "/" + folder + "/sub/x") << folder;
    EXPECT_EQ(ListWildcard("A:*.dat"), std::vector<std::string>{"A:" + name}) << folder;
    ASSERT_EQ(chdir((root + "/" + folder).c_str()), 0);
    EXPECT_EQ(CurrentDirectory(), drive.substr(0, drive.size() - 1)) << folder;
  }
}

TEST_F(PathsTest, WildcardMatching) {
  struct Case { std::string pattern, name; bool match; } cases[] = {
      {"*.dat", "X.DAT", true},     {"*.dat", "x.dat.bak", false}, {"a?c", "ABC", true},
      {"a?c", "ac", false},         {"*", "", true},                 {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},   {"*.*", "noext", true},          {"x.*", "x", true},
      {"x.*", "x.y", true},         {"x.*", "xy", false},
      {Sj("?.txt"), Sj("表.txt"), true},          // '?' takes a double-byte character whole
      {Sj("??.txt"), Sj("表.txt"), false},
      {Sj("ａ*"), Sj("Ａ"), false},                // only ASCII letters fold
      {Sj("*表"), Sj("x表"), true},
      {Sj("*\x5C"), Sj("ソ"), false},              // a second byte is no character
  };
  for (const auto& c : cases) EXPECT_EQ(MatchWildcard(c.pattern, c.name), c.match) << U8(c.pattern) << " " << U8(c.name);
}

TEST_F(PathsTest, HasWildcardLooksAtTheLastComponent) {
  struct Case { const char* name; bool has; } cases[] = {
      {"A:*.dat", true}, {"?:x", false}, {"?:x*", true}, {"A:dir?\\x", false},
      {"x*", true},      {"\\a*b\\c", false}, {"plain", false}, {"A:", false}};
  for (const auto& c : cases) EXPECT_EQ(HasWildcard(c.name), c.has) << c.name;
}

TEST_F(PathsTest, LastSeparatorSkipsDoubleByteCharacters) {
  EXPECT_EQ(LastSeparator(Sj("a\\ソ")), 1u);
  EXPECT_EQ(LastSeparator(Sj("ソ")), std::string::npos);
  EXPECT_EQ(LastSeparator("a\\b\\"), 3u);
}

TEST_F(PathsTest, SameFileByInodeNotSpelling) {
  File("Data.Txt");
  File("Other.txt");
  ASSERT_EQ(link((root + "/Data.Txt").c_str(), (root + "/hard").c_str()), 0);
  VirtualDriveTable[1] = root + "\\";
  struct Case { std::string a, b; bool same; } cases[] = {
      {ToOsPath("A:DATA.TXT"), root + "/Data.Txt", true},
      {root + "/./Data.Txt", root + "/hard", true},
      {root + "/Data.Txt", root + "/Other.txt", false},
      {root + "/Data.Txt", root + "/missing", false},
      {root + "/missing", root + "/missing", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSameFile(c.a, c.b), c.same) << c.a << " " << c.b;
}

TEST_F(PathsTest, InstallAndCurrentDirectory) {
  const char* old = std::getenv("ZQ_HOME");
  std::string saved = old ? old : "";
  setenv("ZQ_HOME", "/opt/zq", 1);
  EXPECT_EQ(FindInstallDirectory(), "/opt/zq/");
  setenv("ZQ_HOME", "/opt/zq/", 1);
  EXPECT_EQ(FindInstallDirectory(), "/opt/zq/");
  unsetenv("ZQ_HOME");
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  std::string exeDir(exe, static_cast<size_t>(n));
  exeDir.resize(exeDir.rfind('/') + 1);
  EXPECT_EQ(FindInstallDirectory(), exeDir);
  if (!saved.empty()) setenv("ZQ_HOME", saved.c_str(), 1);

  ASSERT_EQ(chdir(root.c_str()), 0);
  EXPECT_EQ(CurrentDirectory(), root);
  ASSERT_EQ(chdir("/"), 0);
  EXPECT_EQ(CurrentDirectory(), "/");
}

TEST_F(PathsTest, ChosenPathsBecomeCommandNamesThatLeadBack) {
  Folder("入力 フォルダ");
  File("入力 フォルダ/ソース 表.dat");  // 'ソ' and '表' have 0x5C as their second byte
  const std::string chosen = root + "/入力 フォルダ/ソース 表.dat";
  std::string name;
  ASSERT_EQ(ConversionOperandFromPath(chosen, &name), NameRefusal::None);
  std::string want = Sj(chosen);
  std::replace(want.begin(), want.end(), '/', '\\');
  EXPECT_EQ(name, want);
  EXPECT_EQ(ToOsPath(name), chosen);
  // Doubled slashes are one; a relative path is taken from the current folder.
  ASSERT_EQ(ConversionOperandFromPath(root + "//入力 フォルダ/ソース 表.dat", &name), NameRefusal::None);
  EXPECT_EQ(ToOsPath(name), chosen);
  ASSERT_EQ(chdir(root.c_str()), 0);
  ASSERT_EQ(ConversionOperandFromPath("入力 フォルダ/ソース 表.dat", &name), NameRefusal::None);
  EXPECT_EQ(ToOsPath(name), chosen);

  // Code table operands: the bare name in the install folder, else a drive
  // that is not bound.
  const std::string install = Sj(root + "/入力 フォルダ/");
  ASSERT_EQ(CodeTableOperandFromPath(root + "/入力 フォルダ/my.cct", install, &name), NameRefusal::None);
  EXPECT_EQ(name, "my.cct");
  ASSERT_EQ(CodeTableOperandFromPath(chosen, Sj(root + "/"), &name), NameRefusal::None);
  EXPECT_EQ(name.substr(0, 3), "?:\\");
  EXPECT_EQ(ToOsPath(name), chosen);
  VirtualDriveTable[DriveIndex('?')] = "x\\";
  VirtualDriveTable[DriveIndex('Z')] = "y\\";
  ASSERT_EQ(CodeTableOperandFromPath(chosen, Sj(root + "/"), &name), NameRefusal::None);
  EXPECT_EQ(name.substr(0, 3), "Y:\\");
  EXPECT_EQ(ToOsPath(name), chosen);
  for (auto& entry : VirtualDriveTable) entry = "bound\\";
  name = "kept";
  EXPECT_EQ(CodeTableOperandFromPath(chosen, Sj(root + "/"), &name), NameRefusal::NoFreeDrive);
  EXPECT_EQ(name, "kept");
}

TEST_F(PathsTest, ChosenPathsAndTypedNamesThatAreRefused) {
  struct Case {
    const char* path;
    NameRefusal refusal;
  } cases[] = {
      {"/tmp/a\tb", NameRefusal::Tab},
      {"/tmp/a;b", NameRefusal::Semicolon},
      {"/tmp/a\x01b", NameRefusal::Control},
      {"/tmp/a\x7F", NameRefusal::Control},
      {"/tmp/\xF0\x9F\x98\x80.txt", NameRefusal::NoCp932},  // no CP932 form
      {"/tmp/\xC3", NameRefusal::NoCp932},                    // not UTF-8
      {"/tmp/a\\b/c", NameRefusal::Backslash},
      {"/tmp/*.txt", NameRefusal::Wildcard},
      {"/tmp/a?.txt", NameRefusal::Wildcard},
  };
  for (const Case& c : cases) {
    std::string name = "untouched";
    EXPECT_EQ(ConversionOperandFromPath(c.path, &name), c.refusal) << c.path;
    EXPECT_EQ(CodeTableOperandFromPath(c.path, "/tmp/", &name), c.refusal) << c.path;
    EXPECT_EQ(name, "untouched");
  }
  // Wildcard characters in a folder are only characters.
  std::string name;
  EXPECT_EQ(ConversionOperandFromPath("/tmp/a*b/c.txt", &name), NameRefusal::None);
  EXPECT_EQ(name, "\\tmp\\a*b\\c.txt");

  // Typed names: TAB, ';' and control characters; all else is the user's.
  EXPECT_EQ(CheckTypedName(Sj("A:\\ソース 1.dat")), NameRefusal::None);
  EXPECT_EQ(CheckTypedName("a\tb"), NameRefusal::Tab);
  EXPECT_EQ(CheckTypedName("a;b"), NameRefusal::Semicolon);
  EXPECT_EQ(CheckTypedName("a\rb"), NameRefusal::Control);
  EXPECT_EQ(CheckTypedName("/tmp/x"), NameRefusal::Slash);
}

}  // namespace
}  // namespace zq
