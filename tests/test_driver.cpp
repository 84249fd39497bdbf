// The conversion driver: file operands and their messages, name resolution
// through the virtual drives, wildcards, output names, the query box and
// dialog, display names, progress, cancel, and the file errors of opening,
// converting and closing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "convert/line_services.h"
#include "platform/paths.h"
#include "tests/convert_setup.h"

namespace zq {
namespace {

using test::HostRecord;
using test::ReadFile;
using test::RunShell;
using test::Sj;
using test::U8;
using test::WriteFile;

class DriverTest : public test::ConvertTest {
 protected:
  bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
};

TEST_F(DriverTest, OperandErrors) {
  WriteFile(host + "/IN.DAT", HostRecord("A"));
  WriteFile(work + "/in.txt", "A\n");
  std::string longName(255, 'N');
  std::string maxName(254, 'N');
  struct Case {
    CommandHandler handler;
    std::string text;
    std::string message;
    int code;
  } cases[] = {
      {CmdGetText, "", "ホストファイル名が必要です．", kHxGeneral},
      {CmdGetText, "/EOF", "ホストファイル名が必要です．", kHxGeneral},
      {CmdGetText, longName, "ホストファイルの指定に誤りがあります． →  NNNNNNNNNN", kHxGeneral},
      {CmdGetText, "A:IN.DAT\t" + longName, "Ｗｉｎｄｏｗｓファイルの指定に誤りがあります．", kHxGeneral},
      {CmdPutText, "", "Ｗｉｎｄｏｗｓファイル名が必要です．", kHxGeneral},
      {CmdPutText, longName + "\tA:X", "Ｗｉｎｄｏｗｓファイルの指定に誤りがあります．", kHxGeneral},
      {CmdPutText, "in.txt", "ホストドライブ名は省略できません．", kHxGeneral},
      {CmdPutText, "in.txt\t;", "ホストファイル名が必要です．", kHxGeneral},
      {CmdPutText, "in.txt\t" + longName, "ホストファイルの指定に誤りがあります．", kHxGeneral},
      {CmdGetText, "1:IN.DAT\tout.txt", "ホスト側のドライブ名が正しくありません．", kHxGeneral},
      {CmdGetText, "A:IN.DAT\t1:out.txt", "Ｗｉｎｄｏｗｓ側のドライブ名が正しくありません．", kHxGeneral},
      {CmdPutText, "#:in.txt\tA:X", "Ｗｉｎｄｏｗｓ側のドライブ名が正しくありません．", kHxGeneral},
      {CmdPutText, "in.txt\t#:X", "ホスト側のドライブ名が正しくありません．", kHxGeneral},
      {CmdGetText, "A:NOPE*\tout.txt", "ホストファイルがありません．", kHxGeneral},
      {CmdPutText, "nope*.txt\tA:X", "Ｗｉｎｄｏｗｓファイルがありません．", kHxGeneral},
      {CmdGetText, "A:MISSING.DAT\tout.txt", "ホストファイルがオープンできません．", kHxHostOpen},
      {CmdPutText, "missing.txt\tA:X", "Ｗｉｎｄｏｗｓファイルをオープンできません．", kHxWinOpen},
      // A folder named as the input file, and as the output file.
      {CmdGetText, "A:\tout.txt", "ホストファイルがオープンできません．", kHxHostOpen},
      {CmdGetText, "A:IN.DAT\toutdir", "Ｗｉｎｄｏｗｓファイルを作成できません．", kHxCreate},
      {CmdPutText, "in.txt\tA:HOSTDIR", "ホストファイルが作成できません．", kHxCreate},
      // An output folder that does not exist.
      {CmdGetText, "A:IN.DAT\tnodir\\out.txt", "Ｗｉｎｄｏｗｓファイルを作成できません．", kHxCreate},
      {CmdPutText, "in.txt\tA:nodir\\X", "ホストファイルが作成できません．", kHxCreate},
      // "\\server\share" cannot be reached.
      {CmdGetText, "\\\\server\\share\\IN.DAT\tout.txt", "ホストファイルがオープンできません．", kHxHostOpen},
      // A place where no file can be created.
      {CmdGetText, "A:IN.DAT\t\\proc\\newfile", "Ｗｉｎｄｏｗｓファイルを作成できません．", kHxCreate},
      // A FIFO would block the open and a device would never end: only
      // regular files are inputs.
      {CmdGetText, "A:FIFO.DAT\tout.txt", "ホストファイルがオープンできません．", kHxHostOpen},
      {CmdGetText, "\\dev\\zero\tout.txt", "ホストファイルがオープンできません．", kHxHostOpen},
      {CmdPutText, "fifo.txt\tA:X", "Ｗｉｎｄｏｗｓファイルをオープンできません．", kHxWinOpen},
      // An output name that still holds a wildcard names no single file.
      {CmdGetText, "A:IN.DAT\tDATA*", "Ｗｉｎｄｏｗｓファイルを作成できません．", kHxCreate},
      {CmdPutText, "in.txt\tA:X?", "ホストファイルが作成できません．", kHxCreate},
  };
  ASSERT_EQ(RunShell("mkdir '" + work + "/outdir' '" + host + "/HOSTDIR'"), 0);
  ASSERT_EQ(mkfifo((host + "/FIFO.DAT").c_str(), 0644), 0);
  ASSERT_EQ(mkfifo((work + "/fifo.txt").c_str(), 0644), 0);
  for (const Case& c : cases) {
    zq::Errors = ErrorState{};
    frontend.shown.clear();
    EXPECT_EQ(Run(c.handler, c.text), -1) << c.text;
    EXPECT_EQ(LastError().substr(0, c.message.size()), c.message) << c.text;
    EXPECT_EQ(zq::Errors.lastHxErrorCode, c.code) << c.text;
  }
  EXPECT_FALSE(Exists(work + "/DATA*.DAT"));
  // A drive alone names its folder: the output takes the input's name there.
  VirtualDriveTable[0] = work + "\\";
  EXPECT_EQ(Run(CmdGetText, "A:IN.DAT\t@:"), 0) << LastError();
  EXPECT_EQ(ReadFile(work + "/IN.DAT"), "A\r\n");
  // The longest operand is accepted.
  EXPECT_EQ(Run(CmdGetText, "A:IN.DAT\t" + maxName), 0) << LastError();
  // None of the failures touched the inputs.
  EXPECT_EQ(ReadFile(host + "/IN.DAT"), HostRecord("A"));
  EXPECT_EQ(ReadFile(work + "/in.txt"), "A\n");
}

TEST_F(DriverTest, UnreadableInputsAreOpenFailures) {
  WriteFile(host + "/NOREAD.DAT", HostRecord("A"));
  WriteFile(work + "/noread.txt", "A\n");
  ASSERT_EQ(chmod((host + "/NOREAD.DAT").c_str(), 0), 0);
  ASSERT_EQ(chmod((work + "/noread.txt").c_str(), 0), 0);
  // The folders open to everyone, so that only the files themselves refuse.
  for (const std::string& d : {dir.path(), host, work}) ASSERT_EQ(chmod(d.c_str(), 0755), 0);
  struct Case {
    CommandHandler handler;
    const char* text;
    const char* message;
    int code;
  } cases[] = {
      {CmdGetText, "A:NOREAD.DAT\tout.txt", "ホストファイルがオープンできません．", kHxHostOpen},
      {CmdPutText, "noread.txt\tA:OUT", "Ｗｉｎｄｏｗｓファイルをオープンできません．", kHxWinOpen},
  };
  for (const Case& c : cases) {
    zq::Errors = ErrorState{};
    frontend.shown.clear();
    // Root reads every file: the run takes another user's rights for a moment.
    const bool root = geteuid() == 0;
    if (root) {
      ASSERT_EQ(seteuid(65534), 0);
    }
    const int rc = Run(c.handler, c.text);
    if (root) {
      ASSERT_EQ(seteuid(0), 0);
    }
    EXPECT_EQ(rc, -1) << c.text;
    EXPECT_EQ(LastError(), c.message) << c.text;
    EXPECT_EQ(zq::Errors.lastHxErrorCode, c.code) << c.text;
    EXPECT_EQ(zq::Errors.lastWinError, EACCES) << c.text;
  }
  EXPECT_FALSE(Exists(work + "/out.txt"));
  EXPECT_FALSE(Exists(host + "/OUT"));
  ASSERT_EQ(chmod((host + "/NOREAD.DAT").c_str(), 0644), 0);
  ASSERT_EQ(chmod((work + "/noread.txt").c_str(), 0644), 0);
  EXPECT_EQ(ReadFile(host + "/NOREAD.DAT"), HostRecord("A"));
  EXPECT_EQ(ReadFile(work + "/noread.txt"), "A\n");
}

TEST_F(DriverTest, ResolveFileName) {
  VirtualDriveTable[DriveIndex('B')] = "/data/b\\";
  std::string cwd = CurrentDirectory();
  struct Case {
    const char* text;
    std::string folder, name;
  } cases[] = {
      {"B:PAY.DAT", "/data/b\\", "PAY.DAT"},
      {"b:SUB\\PAY.DAT", "/data/b\\SUB\\", "PAY.DAT"},
      {"C:PAY.DAT", "C:", "PAY.DAT"},
      {"C:\\x\\PAY.DAT", "C:\\x\\", "PAY.DAT"},
      {"\\x\\y\\PAY.DAT", "\\x\\y\\", "PAY.DAT"},
      {"\\PAY.DAT", "\\", "PAY.DAT"},
      {"\\\\srv\\share\\PAY.DAT", "\\\\srv\\share\\", "PAY.DAT"},
      {"sub\\PAY.DAT", cwd + "\\sub\\", "PAY.DAT"},
      {"PAY.DAT", "", "PAY.DAT"},
      // The second byte of ソ is 0x5C: not a separator.
      {"\x83\x5C.DAT", "", "\x83\x5C.DAT"},
      {"d\\\x83\x5C", cwd + "\\d\\", "\x83\x5C"},
  };
  for (const Case& c : cases) {
    ResolvedName r;
    ASSERT_EQ(ResolveFileName(c.text, true, &r), 0) << c.text;
    EXPECT_EQ(r.folder, c.folder) << c.text;
    EXPECT_EQ(r.name, c.name) << c.text;
  }
}

TEST_F(DriverTest, DeriveOutputName) {
  struct Case {
    const char* pattern;
    const char* input;
    const char* want;
  } cases[] = {
      {"", "DATA1.DAT", "DATA1.DAT"},     {"OUT.TXT", "DATA1.DAT", "OUT.TXT"},
      {"O?T.TXT", "DATA1.DAT", "O?T.TXT"}, {"*.*", "DATA1.DAT", "DATA1.DAT"},
      {"*", "DATA1.DAT", "DATA1"},         {"*.txt", "DATA1.DAT", "DATA1.txt"},
      {"*.txt", "A.B.C", "A.B.txt"},       {"*", "NOEXT", "NOEXT"},
      {"*.txt", "NOEXT", "NOEXT.txt"},     {"DATA*", "X.DAT", "DATA*.DAT"},
      {"DATA*.OUT", "X.DAT", "DATA*.DAT"}, {"DATA*", "NOEXT", "DATA*"},
  };
  for (const Case& c : cases) EXPECT_EQ(DeriveOutputName(c.pattern, c.input), c.want) << c.pattern << " " << c.input;
}

TEST_F(DriverTest, DisplayNames) {
  std::string longFolder = "/very/long/folder/name/that/goes/on/and/on/for/ever/ever\\";  // 56 bytes
  std::string longShown = "/very/long/folder/name/that/goes/on/and/on/for/ever/ever/";
  std::string h, w;
  // Short pairs stay as they are; a Linux folder is shown with '/'.
  DisplayNames("/h\\", "IN.DAT", "/w\\", "out.txt", &h, &w);
  EXPECT_EQ(h, "/h/IN.DAT");
  EXPECT_EQ(w, "/w/out.txt");
  // Together 70 or more, neither above 70: only the longer one, the host one on a tie.
  DisplayNames(longFolder, "IN.DAT", "/w\\", "out.txt", &h, &w);
  EXPECT_EQ(h, "/ve.../ever/IN.DAT");
  EXPECT_EQ(w, "/w/out.txt");
  DisplayNames(longFolder, "A.DAT", longFolder, "B.DAT", &h, &w);
  EXPECT_EQ(h, "/ve.../ever/A.DAT");
  EXPECT_EQ(w, longShown + "B.DAT");
  // Both above 70: both shortened.
  std::string longer = longFolder + "more\\and\\more\\";
  DisplayNames(longer, "IN.DAT", longer, "OUT.TXT", &h, &w);
  EXPECT_EQ(h, "/ve.../more/IN.DAT");
  EXPECT_EQ(w, "/ve.../more/OUT.TXT");
  // Windows names keep their form; the current directory has no folder.
  DisplayNames("X:\\a\\", "IN.DAT", "", "out.txt", &h, &w);
  EXPECT_EQ(h, "X:\\a\\IN.DAT");
  EXPECT_EQ(w, "out.txt");
  // A kanji whose trail byte is 0x5C ("表" 0x95 0x5C) stays whole.
  DisplayNames(Sj("/表\\"), Sj("表.DAT"), "/w\\", "o", &h, &w);
  EXPECT_EQ(h, Sj("/表/表.DAT"));
  EXPECT_EQ(ShownPath(Sj("/d\\表\\x")), Sj("/d/表/x"));
  EXPECT_EQ(ShownPath("A:\\x"), "A:\\x");
}

TEST_F(DriverTest, HostWildcardIntoCurrentDirectory) {
  const char* names[] = {"DATA2.DAT", "DATA1.DAT", "DATAX", "data3.txt", "OTHER.DAT"};
  for (const char* n : names) WriteFile(host + "/" + n, HostRecord(n));
  ASSERT_EQ(RunShell("mkdir '" + host + "/DATADIR'"), 0);
  // The host operand last: each file under its own name.
  ASSERT_EQ(Run(CmdGetText, "A:DATA*"), 0) << LastError();
  for (const char* n : {"DATA1.DAT", "DATA2.DAT", "DATAX", "data3.txt"})
    EXPECT_EQ(ReadFile(work + "/" + n), std::string(n) + "\r\n") << n;
  EXPECT_FALSE(Exists(work + "/OTHER.DAT"));
  // Sorted by bytes, one title line each.
  auto logs = frontend.Lines(kPmLogLine);
  ASSERT_EQ(logs.size(), 6u);
  EXPECT_EQ(logs[0], "変換開始．");
  EXPECT_NE(logs[1].find("DATA1.DAT → "), std::string::npos) << logs[1];
  EXPECT_NE(logs[4].find("data3.txt → "), std::string::npos) << logs[4];
  EXPECT_EQ(logs[5], "変換終了．");
  EXPECT_EQ(CurrentRun.firstOutputFile, "DATA1.DAT");

  // Options after the host operand: the Windows name counts as "*".
  ASSERT_EQ(RunShell("rm -f '" + work + "'/*"), 0);
  ASSERT_EQ(Run(CmdGetText, "A:DATA*\t/NoEOF"), 0) << LastError();
  for (const char* n : {"DATA1", "DATA2", "DATAX", "data3"})
    EXPECT_TRUE(Exists(work + "/" + n)) << n;
  EXPECT_FALSE(Exists(work + "/DATA1.DAT"));
}

TEST_F(DriverTest, PutWildcardToHostExtension) {
  WriteFile(work + "/ONE.TXT", "one\n");
  WriteFile(work + "/TWO.TXT", "two\n");
  WriteFile(work + "/THREE.DOC", "three\n");
  ASSERT_EQ(Run(CmdPutText, "*.TXT\tA:*.DAT\t/Code\tJis"), 0) << LastError();
  std::string one = "one";
  one.resize(80, ' ');
  EXPECT_EQ(ReadFile(host + "/ONE.DAT"), one);
  EXPECT_TRUE(Exists(host + "/TWO.DAT"));
  EXPECT_FALSE(Exists(host + "/THREE.DAT"));
  EXPECT_EQ(CurrentRun.firstOutputFile, host + "\\ONE.DAT");
}

TEST_F(DriverTest, SameFileUnderAnotherSpellingIsRefused) {
  WriteFile(host + "/SAME.DAT", HostRecord("KEEP"));
  ASSERT_EQ(symlink(host.c_str(), (dir / "alias").c_str()), 0);
  ASSERT_EQ(link((host + "/SAME.DAT").c_str(), (host + "/HARD.DAT").c_str()), 0);
  VirtualDriveTable[DriveIndex('B')] = dir / "alias\\";
  std::string hostWin = host;  // the folder in Windows form
  for (char& c : hostWin)
    if (c == '/') c = '\\';
  const std::string outputs[] = {
      "A:SAME.DAT",            // the very name
      "B:SAME.DAT",            // through a linked folder
      "B:same.dat",            // another case
      hostWin + "\\SAME.DAT",  // a path instead of a drive
      hostWin + "\\..\\host\\SAME.DAT",
      "A:HARD.DAT",            // a hard link
  };
  for (const std::string& out : outputs) {
    zq::Errors = ErrorState{};
    EXPECT_EQ(Run(CmdGetText, "A:SAME.DAT\t" + out), -1) << out;
    EXPECT_EQ(LastError(), "入出力ファイル名が同一です．") << out;
    EXPECT_EQ(zq::Errors.lastHxErrorCode, kHxGeneral);
    EXPECT_EQ(ReadFile(host + "/SAME.DAT"), HostRecord("KEEP")) << out;
  }
  // Names ignore case: W.TXT in the current folder is w.txt.
  WriteFile(work + "/w.txt", "KEEP\n");
  for (const char* out : {"@:W.TXT", "W.TXT", "@:w.txt"}) {
    EXPECT_EQ(Run(CmdPutText, std::string("w.txt\t") + out), -1) << out;
    EXPECT_EQ(LastError(), "入出力ファイル名が同一です．") << out;
  }
  EXPECT_EQ(ReadFile(work + "/w.txt"), "KEEP\n");
}

TEST_F(DriverTest, RecordLengthWarningStillConverts) {
  WriteFile(host + "/ODD.DAT", HostRecord("FIRST") + "\xC1");  // 81 bytes
  ASSERT_EQ(Run(CmdGetText, "A:ODD.DAT\todd.txt"), 0);
  EXPECT_EQ(LastError(), "入力レコード長が間違っている可能性があります．(ODD.DAT → odd.txt)");
  EXPECT_EQ(zq::Errors.lastHxErrorCode, kHxWarning);
  EXPECT_EQ(ReadFile(work + "/odd.txt"), "FIRST\r\nA\r\n");
  // A later error replaces the warning's code.
  EXPECT_EQ(Run(CmdGetText, "A:NONE.DAT\tx.txt"), -1);
  EXPECT_EQ(zq::Errors.lastHxErrorCode, kHxHostOpen);
}

TEST_F(DriverTest, QueryAllForTheSecondOfFive) {
  for (int i = 1; i <= 5; ++i) WriteFile(host + "/F" + std::to_string(i) + ".DAT", HostRecord("F"));
  frontend.dialogAnswers = {kQueryNo, kQueryAll};
  ASSERT_EQ(Run(CmdGetText, "A:F*.DAT\t*.TXT\t/Query"), 0) << LastError();
  ASSERT_EQ(frontend.dialogs.size(), 2u);
  EXPECT_NE(frontend.dialogs[0].find("F1.DAT → "), std::string::npos);
  EXPECT_NE(frontend.dialogs[0].find("F1.TXT\n変換しますか？"), std::string::npos) << frontend.dialogs[0];
  EXPECT_FALSE(Exists(work + "/F1.TXT"));
  for (int i = 2; i <= 5; ++i) EXPECT_TRUE(Exists(work + "/F" + std::to_string(i) + ".TXT")) << i;
  EXPECT_EQ(zq::Errors.lastHxErrorCode, 0);
}

TEST_F(DriverTest, QueryAnswers) {
  for (int i = 1; i <= 3; ++i) WriteFile(host + "/Q" + std::to_string(i) + ".DAT", HostRecord("Q"));
  // ｷｬﾝｾﾙ on the second: the first stays converted, the rest are not asked.
  frontend.dialogAnswers = {kQueryYes, kQueryCancel};
  EXPECT_EQ(Run(CmdGetText, "A:Q*.DAT\t*.TXT\t/Query"), -1);
  EXPECT_EQ(frontend.dialogs.size(), 2u);
  EXPECT_TRUE(Exists(work + "/Q1.TXT"));
  EXPECT_FALSE(Exists(work + "/Q2.TXT"));
  EXPECT_FALSE(Exists(work + "/Q3.TXT"));
  EXPECT_EQ(frontend.Lines(kPmLogLine).back(), "変換中断．");
  EXPECT_EQ(zq::Errors.lastHxErrorCode, kHxCancelled);

  // いいえ for the last file: the loop ends normally, with the cancel code.
  ASSERT_EQ(RunShell("rm -f '" + work + "'/*"), 0);
  zq::Errors = ErrorState{};
  frontend.dialogs.clear();
  frontend.dialogAnswers = {kQueryYes, kQueryYes, kQueryNo};
  EXPECT_EQ(Run(CmdGetText, "A:Q*.DAT\t*.TXT\t/Query"), 0);
  EXPECT_TRUE(Exists(work + "/Q2.TXT"));
  EXPECT_FALSE(Exists(work + "/Q3.TXT"));
  EXPECT_EQ(frontend.Lines(kPmLogLine).back(), "変換終了．");
  EXPECT_EQ(zq::Errors.lastHxErrorCode, kHxCancelled);

  // One file: the Yes/No box.
  zq::Errors = ErrorState{};
  frontend.boxAnswers = {kIdNo};
  EXPECT_EQ(Run(CmdGetText, "A:Q1.DAT\tsingle.txt\t/Query"), 0);
  ASSERT_EQ(frontend.boxes.size(), 1u);
  EXPECT_NE(frontend.boxes[0].find("Q1.DAT → "), std::string::npos);
  EXPECT_NE(frontend.boxes[0].find("single.txt 変換しますか？"), std::string::npos) << frontend.boxes[0];
  EXPECT_FALSE(Exists(work + "/single.txt"));
  frontend.boxAnswers = {kIdYes};
  EXPECT_EQ(Run(CmdGetText, "A:Q1.DAT\tsingle.txt\t/Query"), 0);
  EXPECT_TRUE(Exists(work + "/single.txt"));
  // NoQuery (the default) asks nothing.
  frontend.boxes.clear();
  EXPECT_EQ(Run(CmdGetText, "A:Q1.DAT\tsingle.txt"), 0);
  EXPECT_TRUE(frontend.boxes.empty());
}

TEST_F(DriverTest, CancelBetweenFiles) {
  std::string big;
  for (int r = 0; r < 500; ++r) big += HostRecord("RECORD " + std::to_string(r));
  WriteFile(host + "/C1.DAT", big);
  WriteFile(host + "/C2.DAT", big);
  // The cancel comes when the first file reports its end.
  frontend.onPercent = [](int percent) {
    if (percent == 100) CurrentRun.cancelFlag = true;
  };
  EXPECT_EQ(Run(CmdGetText, "A:C*.DAT\t*.TXT"), -1);
  EXPECT_EQ(zq::Errors.lastHxErrorCode, kHxCancelled);
  std::string first = ReadFile(work + "/C1.TXT");
  EXPECT_EQ(first.substr(first.size() - 12), "RECORD 499\r\n");
  EXPECT_FALSE(Exists(work + "/C2.TXT"));
}

TEST_F(DriverTest, CancelInsideAFileKeepsWhatWasWritten) {
  std::string big;
  for (int r = 0; r < 20000; ++r) big += HostRecord("R" + std::to_string(r));
  WriteFile(host + "/BIG.DAT", big);
  frontend.onPercent = [](int percent) {
    if (percent == 50) CurrentRun.cancelFlag = true;
  };
  EXPECT_EQ(Run(CmdGetText, "A:BIG.DAT\tbig.txt\t/EOF"), -1);
  EXPECT_EQ(zq::Errors.lastHxErrorCode, kHxCancelled);
  std::string out = ReadFile(work + "/big.txt");
  // Whole lines up to the cancel, no end mark.
  ASSERT_GT(out.size(), 0u);
  EXPECT_EQ(out.substr(out.size() - 2), "\r\n");
  EXPECT_LT(out.size(), 20000u * 4);
  EXPECT_EQ(ReadFile(host + "/BIG.DAT"), big);
}

TEST_F(DriverTest, ProgressAndStatusLines) {
  std::string data;
  for (int r = 0; r < 200; ++r) data += HostRecord("P");
  WriteFile(host + "/P.DAT", data);
  ASSERT_EQ(Run(CmdGetText, "A:P.DAT\tp.txt"), 0);
  // Every percentage once, in order, ending at 100.
  ASSERT_GE(frontend.percents.size(), 100u);
  EXPECT_EQ(frontend.percents.front(), 0);
  EXPECT_EQ(frontend.percents.back(), 100);
  for (size_t i = 1; i + 1 < frontend.percents.size(); ++i)
    EXPECT_EQ(frontend.percents[i], frontend.percents[i - 1] + 1);
  auto status = frontend.Lines(kPmStatus2);
  std::string title = frontend.Lines(kPmLogLine)[1];
  // The bound folder is shown as the Linux path it is.
  EXPECT_EQ(title, U8(host) + "/P.DAT → p.txt ﾃｷｽﾄﾌｧｲﾙ変換．");
  EXPECT_EQ(status.front(), " P.DAT → p.txt 変換中...");
  EXPECT_EQ(status[1], title + "0%");
  EXPECT_EQ(status.back(), title + "100%");

  // Without a window nothing is logged, but the percentages still go out.
  frontend.shown.clear();
  frontend.percents.clear();
  CurrentRun.windowOpen = false;
  ASSERT_EQ(Run(CmdGetText, "A:P.DAT\tp.txt"), 0);
  EXPECT_TRUE(frontend.shown.empty());
  EXPECT_EQ(frontend.percents.back(), 100);
  // A quiet run shows no status either.
  CurrentRun.windowOpen = true;
  CurrentRun.runFlags = kRunQuiet;
  frontend.shown.clear();
  ASSERT_EQ(Run(CmdGetText, "A:P.DAT\tp.txt"), 0);
  EXPECT_TRUE(frontend.shown.empty());
  CurrentRun.runFlags = 0;
}

TEST_F(DriverTest, FullDeviceIsAWriteError) {
  WriteFile(host + "/IN.DAT", HostRecord("A"));
  WriteFile(work + "/in.txt", "A\n");
  EXPECT_EQ(Run(CmdGetText, "A:IN.DAT\t\\dev\\full"), -1);
  EXPECT_EQ(LastError(), "Ｗｉｎｄｏｗｓファイルの書き込みでエラーになりました．");
  EXPECT_EQ(zq::Errors.lastHxErrorCode, kHxWinWrite);
  EXPECT_EQ(zq::Errors.lastWinError, ENOSPC);
  zq::Errors = ErrorState{};
  EXPECT_EQ(Run(CmdPutText, "in.txt\t\\dev\\full"), -1);
  EXPECT_EQ(LastError(), "ホストファイルの書き込みでエラーになりました．");
  EXPECT_EQ(zq::Errors.lastWinError, ENOSPC);
  EXPECT_EQ(ReadFile(host + "/IN.DAT"), HostRecord("A"));
}

TEST_F(DriverTest, ReadErrorOfTheInput) {
  // /proc/self/mem is a regular file whose first page cannot be read.
  EXPECT_EQ(Run(CmdGetText, "\\proc\\self\\mem\tmem.txt"), -1);
  EXPECT_EQ(LastError(), "Ｗｉｎｄｏｗｓファイルの読み込みでエラーになりました．");
  EXPECT_EQ(zq::Errors.lastHxErrorCode, kHxWinRead);
  EXPECT_EQ(Run(CmdPutText, "\\proc\\self\\mem\tA:MEM"), -1);
  EXPECT_EQ(LastError(), "Ｗｉｎｄｏｗｓファイルの読み込みでエラーになりました．");
}

TEST_F(DriverTest, LongPathsAreRefused) {
  std::string deep = host;
  while (deep.size() < 230) {
    deep += "/dddddddddd";
    ASSERT_EQ(RunShell("mkdir -p '" + deep + "'"), 0);
  }
  VirtualDriveTable[DriveIndex('L')] = deep + "\\";
  std::string name(255 - deep.size() - 1, 'F');  // folder + name = 255
  WriteFile(deep + "/" + name, HostRecord("X"));
  EXPECT_EQ(Run(CmdGetText, "L:" + name + "\tout.txt"), -1);
  EXPECT_EQ(LastError(), "ホストファイル名が長すぎます．");
  name.pop_back();  // 254: accepted
  WriteFile(deep + "/" + name, HostRecord("X"));
  EXPECT_EQ(Run(CmdGetText, "L:" + name + "\tout.txt"), 0) << LastError();
  WriteFile(work + "/in.txt", "X\n");
  EXPECT_EQ(Run(CmdPutText, "in.txt\tL:" + name + "F"), -1);
  EXPECT_EQ(LastError(), "ホストファイル名が長すぎます．");
}

TEST_F(DriverTest, NameResolutionOnly) {
  WriteFile(host + "/R2.DAT", "x");
  WriteFile(host + "/R1.DAT", "x");
  ConversionJob& job = JobOf(Direction::HostToWin);
  ResetConversionJob(job, Direction::HostToWin, 'D', nullptr);
  job.inputOperand = "A:R*.DAT";
  std::string out = "prefix:";
  ASSERT_EQ(ResolveFirstInput(job, out), 0);
  EXPECT_EQ(out, "prefix:" + host + "\\R1.DAT");
  job.inputOperand = "A:NONE*";
  EXPECT_EQ(ResolveFirstInput(job, out), -1);
  EXPECT_EQ(LastError(), "ホストファイルがありません．");
}

TEST_F(DriverTest, NameResolutionWithoutATrace) {
  WriteFile(host + "/R1.DAT", "x");
  ConversionJob& job = JobOf(Direction::HostToWin);
  ResetConversionJob(job, Direction::HostToWin, 'D', nullptr);
  job.inputOperand = "A:R*.DAT";
  std::string out, failure;
  ASSERT_EQ(ResolveFirstInputQuiet(job, out, &failure), 0);
  EXPECT_EQ(out, host + "\\R1.DAT");
  EXPECT_TRUE(failure.empty());

  const std::string log = install + "/ZQ.ERR";
  const std::string logBefore = RunShell("test -e '" + log + "'") == 0 ? ReadFile(log) : "";
  zq::Errors = ErrorState{};
  frontend.shown.clear();
  CurrentRun.windowOpen = false;  // a report would be a box
  job.inputOperand = "A:NONE*";
  EXPECT_EQ(ResolveFirstInputQuiet(job, out, &failure), -1);
  EXPECT_EQ(U8(failure), "ホストファイルがありません．");
  EXPECT_TRUE(frontend.boxes.empty());
  EXPECT_TRUE(frontend.shown.empty());
  EXPECT_EQ(zq::Errors.reportCount, 0u);
  EXPECT_EQ(zq::Errors.lastHxErrorCode, 0);
  EXPECT_EQ(RunShell("test -e '" + log + "'") == 0 ? ReadFile(log) : "", logBefore);
  // The loud one still reports.
  EXPECT_EQ(ResolveFirstInput(job, out), -1);
  EXPECT_EQ(zq::Errors.reportCount, 1u);
  EXPECT_EQ(frontend.boxes.size(), 1u);
  EXPECT_NE(ReadFile(log), logBefore);
}

TEST_F(DriverTest, NameListBound) {
  // 300 names of 250 bytes do not fit the 65,536-byte list: the first 262 do.
  std::string dirName = dir / "many";
  ASSERT_EQ(RunShell("mkdir '" + dirName + "'"), 0);
  for (int i = 0; i < 300; ++i) {
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "%03d", i);
    WriteFile(dirName + "/" + prefix + std::string(247, 'x'), "");
  }
  VirtualDriveTable[DriveIndex('M')] = dirName + "\\";
  ConversionJob& job = JobOf(Direction::HostToWin);
  ResetConversionJob(job, Direction::HostToWin, 'T', nullptr);
  job.inputOperand = "M:*";
  std::string out;
  ASSERT_EQ(ResolveFirstInput(job, out), 0);
  EXPECT_EQ(job.inputNames.size(), 65536u / 251);
  EXPECT_EQ(job.inputNames.front().substr(0, 3), "000");
}

}  // namespace
}  // namespace zq
