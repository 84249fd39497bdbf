// Fault injection: outputs that cannot be written, an error log that cannot
// be written, code table files cut short at every length, input files that
// shrink, grow or disappear while they are converted, and a conversion
// cancelled in the middle of a file. In every case the failure is reported
// with its own message and code, the input file is never changed, and
// nothing is left open.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "app/executor.h"
#include "command/messages.h"
#include "platform/drive_names.h"
#include "tests/convert_setup.h"

namespace zq {
namespace {

using test::HostRecord;
using test::ReadFile;
using test::Sj;
using test::U8;
using test::WriteFile;

// True when the process holds an open descriptor on `path`.
bool HeldOpen(const std::string& path) {
  char want[4096];
  if (realpath(path.c_str(), want) == nullptr) return false;
  DIR* d = opendir("/proc/self/fd");
  if (d == nullptr) return false;
  bool found = false;
  while (dirent* e = readdir(d)) {
    char target[4096];
    std::string link = std::string("/proc/self/fd/") + e->d_name;
    ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    target[n] = '\0';
    if (std::strcmp(target, want) == 0) found = true;
  }
  closedir(d);
  return found;
}

std::string Msg8(Msg id) { return U8(MsgText(id)); }

class FaultTest : public test::ConvertTest {
 protected:
  // `count` records of one EBCDIC line: enough bytes that the reader needs
  // several buffer fills (256 KiB each) and the progress moves many times.
  std::string BigHostFile(size_t count) {
    const std::string record = HostRecord("ABC 漢字 123");
    std::string all;
    all.reserve(record.size() * count);
    for (size_t i = 0; i < count; ++i) all += record;
    return all;
  }
  // The Windows line of that record, as GetText makes it from one record.
  void SetUp() override {
    test::ConvertTest::SetUp();
    WriteFile(host + "/ONE.DAT", BigHostFile(1));
    ASSERT_EQ(Run(CmdGetText, "A:ONE.DAT\tone.txt\t/Code\tKanjimix"), 0) << LastError();
    kLine = ReadFile(work + "/one.txt");
    ASSERT_EQ(kLine, Sj("ABC 漢字 123") + "\r\n");
    unlink((host + "/ONE.DAT").c_str());
    frontend.shown.clear();
  }
  std::string kLine;

  // Percentages of the status line ("...NN%"), in order.
  std::vector<int> Percents() const {
    std::vector<int> out;
    for (const std::string& s : frontend.Lines(kPmStatus2)) {
      if (s.empty() || s.back() != '%') continue;
      size_t digits = s.size() - 1;
      while (digits > 0 && std::isdigit(static_cast<unsigned char>(s[digits - 1]))) --digits;
      out.push_back(std::stoi(s.substr(digits, s.size() - 1 - digits)));
    }
    return out;
  }
};

// ---------------------------------------------------------------- outputs

struct FullCase {
  const char* label;
  CommandHandler handler;
  const char* text;
  Msg message;
};

TEST_F(FaultTest, OutputOnAFullDeviceIsAWriteError) {
  WriteFile(host + "/IN.DAT", BigHostFile(100));
  WriteFile(work + "/in.txt", std::string(5000, 'x') + "\r\n");
  const FullCase cases[] = {
      {"GetText", CmdGetText, "A:IN.DAT\tX:\\dev\\full\t/Code\tKanjimix", Msg::WinWriteError},
      {"PutText", CmdPutText, "in.txt\tX:\\dev\\full", Msg::HostWriteError},
      {"GetData", CmdGetData, "A:IN.DAT\tX:\\dev\\full\t/MAP\tAnk\t10", Msg::WinWriteError},
      {"PutData", CmdPutData, "in.txt\tX:\\dev\\full\t/MAP\tAnk\t10", Msg::HostWriteError},
  };
  for (const FullCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string hostBefore = ReadFile(host + "/IN.DAT");
    const std::string winBefore = ReadFile(work + "/in.txt");
    zq::Errors = ErrorState{};
    frontend.shown.clear();
    EXPECT_EQ(Run(c.handler, c.text), -1);
    EXPECT_EQ(zq::Errors.lastHxErrorCode, kHxWinWrite);
    EXPECT_EQ(zq::Errors.lastWinError, ENOSPC);
    EXPECT_NE(LastError().find(Msg8(c.message)), std::string::npos) << LastError();
    EXPECT_EQ(ReadFile(host + "/IN.DAT"), hostBefore);
    EXPECT_EQ(ReadFile(work + "/in.txt"), winBefore);
    EXPECT_FALSE(HeldOpen("/dev/full"));
    EXPECT_FALSE(HeldOpen(host + "/IN.DAT"));
  }
}

TEST_F(FaultTest, OutputInAFolderWithoutWriteAccessCannotBeCreated) {
  // Root passes every permission check; /proc refuses new files to everyone.
  WriteFile(host + "/IN.DAT", HostRecord("A"));
  WriteFile(work + "/in.txt", "A\r\n");
  const FullCase cases[] = {
      {"GetText", CmdGetText, "A:IN.DAT\tX:\\proc\\OUT.TXT", Msg::WinCreateFailed},
      {"PutText", CmdPutText, "in.txt\tX:\\proc\\OUT.DAT", Msg::HostCreateFailed},
  };
  for (const FullCase& c : cases) {
    SCOPED_TRACE(c.label);
    zq::Errors = ErrorState{};
    EXPECT_EQ(Run(c.handler, c.text), -1);
    EXPECT_EQ(zq::Errors.lastHxErrorCode, kHxCreate);
    EXPECT_NE(zq::Errors.lastWinError, 0);
    EXPECT_NE(LastError().find(Msg8(c.message)), std::string::npos) << LastError();
  }
  EXPECT_EQ(ReadFile(host + "/IN.DAT"), HostRecord("A"));
  EXPECT_EQ(ReadFile(work + "/in.txt"), "A\r\n");

  // cSave there: "作成できません．" with the path, code 9033.
  zq::Errors = ErrorState{};
  EXPECT_LT(Run(CmdCSave, "X:\\proc\\SAVED.CCT"), 0);
  EXPECT_EQ(zq::Errors.lastHxErrorCode, kHxOtherCreate);
  EXPECT_NE(LastError().find(Msg8(Msg::CannotCreate)), std::string::npos) << LastError();
}

// ---------------------------------------------------------------- error log

TEST_F(FaultTest, ReportIsShownAndRememberedWhenTheLogCannotBeWritten) {
  // "ZQ.ERR" is a folder here: the log cannot be opened.
  ASSERT_EQ(mkdir((install + "/ZQ.ERR").c_str(), 0755), 0);
  EXPECT_EQ(Run(CmdGetText, "A:MISSING.DAT\tout.txt"), -1);
  EXPECT_EQ(zq::Errors.lastHxErrorCode, kHxHostOpen);
  EXPECT_NE(LastError().find(Msg8(Msg::HostOpenFailed)), std::string::npos) << LastError();
  EXPECT_NE(U8(zq::Errors.lastMessage).find(Msg8(Msg::HostOpenFailed)), std::string::npos);

  // The same with the install folder somewhere nothing can be created.
  InstallDirectory = "/proc/";
  zq::Errors = ErrorState{};
  frontend.shown.clear();
  EXPECT_EQ(ReportError(Msg::BadOption, "xyz"), -1);
  ASSERT_EQ(frontend.Errors().size(), 1u);
  EXPECT_NE(frontend.Errors()[0].find(Msg8(Msg::BadOption)), std::string::npos);
  EXPECT_NE(U8(zq::Errors.lastMessage).find(Msg8(Msg::BadOption)), std::string::npos);
  EXPECT_NE(U8(zq::Errors.lastMessage).find("xyz"), std::string::npos);
}

// ---------------------------------------------------------------- code tables

TEST_F(FaultTest, CodeTableFileCutAtEveryLengthIsRefusedAndTablesStay) {
  const std::string whole = ReadFile(install + "/host.cct");
  ASSERT_EQ(whole.size(), kCodeTablesSize);
  UseTables("windows.cct");
  const CodeTables before = CurrentCodeTables;
  const std::string name = Process.currentCodeTableName;
  const std::string path = work + "/cut.cct";
  VirtualDriveTable[DriveIndex('B')] = work + "\\";
  const std::string line = "cLoad\tB:cut.cct";
  CurrentRun.windowOpen = false;
  // The reports of this loop need not be recorded one by one.
  SetFrontend(nullptr);
  int refused = 0;
  // Cut from the end, one byte at a time, down to nothing.
  WriteFile(path, whole);
  for (size_t length = whole.size(); length-- > 0;) {
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(length)), 0);
    zq::Errors = ErrorState{};
    ASSERT_EQ(ExecuteCommands(kRunStringMode | kRunQuiet, line.c_str(), 0, nullptr), kExecRan);
    if (CurrentRun.runResult >= 0 || zq::Errors.lastHxErrorCode != kHxBadContent ||
        std::memcmp(&before, &CurrentCodeTables, sizeof before) != 0 ||
        Process.currentCodeTableName != name) {
      ADD_FAILURE() << "length " << length << ": result " << CurrentRun.runResult << ", code "
                    << zq::Errors.lastHxErrorCode;
      break;
    }
    ++refused;
  }
  SetFrontend(&frontend);
  EXPECT_EQ(refused, static_cast<int>(kCodeTablesSize));
  EXPECT_NE(U8(zq::Errors.lastMessage).find(Msg8(Msg::NotCodeTable)), std::string::npos);
  // Whole, it loads.
  WriteFile(path, whole);
  ASSERT_EQ(ExecuteCommands(kRunStringMode | kRunQuiet, line.c_str(), 0, nullptr), kExecRan);
  EXPECT_EQ(CurrentRun.runResult, 0);
  EXPECT_EQ(std::memcmp(whole.data(), &CurrentCodeTables, kCodeTablesSize), 0);
}

// ---------------------------------------------------------------- inputs that change

TEST_F(FaultTest, InputThatShrinksDuringTheRunEndsWhereItEnds) {
  const size_t records = 10000;  // 800,000 bytes: four buffer fills
  WriteFile(host + "/IN.DAT", BigHostFile(records));
  bool cut = false;
  frontend.onProgress = [&](int message, const std::string& text) {
    if (message == kPmStatus2 && !cut && !text.empty() && text.back() == '%') {
      cut = true;
      ASSERT_EQ(truncate((host + "/IN.DAT").c_str(), 1000), 0);
    }
  };
  const int result = Run(CmdGetText, "A:IN.DAT\tout.txt\t/Code\tKanjimix");
  ASSERT_TRUE(cut);
  EXPECT_EQ(result, 0) << LastError();
  // What the reader had already taken in is converted, nothing more, and
  // every line is a whole record's line.
  const std::string out = ReadFile(work + "/out.txt");
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.size() % kLine.size(), 0u);
  EXPECT_LT(out.size() / kLine.size(), records);
  for (size_t at = 0; at < out.size(); at += kLine.size())
    ASSERT_EQ(out.compare(at, kLine.size(), kLine), 0) << "line " << at / kLine.size();
  for (int p : Percents()) EXPECT_LE(p, 100);
  EXPECT_FALSE(HeldOpen(host + "/IN.DAT"));
  EXPECT_FALSE(HeldOpen(work + "/out.txt"));
}

TEST_F(FaultTest, InputThatGrowsDuringTheRunNeverShowsMoreThanAHundredPercent) {
  const size_t records = 5000;
  WriteFile(host + "/IN.DAT", BigHostFile(records));
  bool grown = false;
  frontend.onProgress = [&](int message, const std::string& text) {
    if (message == kPmStatus2 && !grown && !text.empty() && text.back() == '%') {
      grown = true;
      FILE* f = fopen((host + "/IN.DAT").c_str(), "ab");
      ASSERT_NE(f, nullptr);
      std::string more = BigHostFile(records);
      fwrite(more.data(), 1, more.size(), f);
      fclose(f);
    }
  };
  EXPECT_EQ(Run(CmdGetText, "A:IN.DAT\tout.txt\t/Code\tKanjimix"), 0) << LastError();
  ASSERT_TRUE(grown);
  const std::vector<int> percents = Percents();
  ASSERT_FALSE(percents.empty());
  for (int p : percents) EXPECT_LE(p, 100);
  EXPECT_EQ(percents.back(), 100);
  const std::string out = ReadFile(work + "/out.txt");
  EXPECT_EQ(out.size() % kLine.size(), 0u);
  EXPECT_GE(out.size() / kLine.size(), records);
}

TEST_F(FaultTest, InputThatDisappearsDuringTheRun) {
  // The open file is still read to its end; the next file of the wildcard,
  // removed before its turn, cannot be opened and ends the command.
  WriteFile(host + "/IN1.DAT", BigHostFile(5000));
  WriteFile(host + "/IN2.DAT", BigHostFile(10));
  bool removed = false;
  frontend.onProgress = [&](int message, const std::string& text) {
    if (message == kPmStatus2 && !removed && !text.empty() && text.back() == '%') {
      removed = true;
      ASSERT_EQ(unlink((host + "/IN1.DAT").c_str()), 0);
      ASSERT_EQ(unlink((host + "/IN2.DAT").c_str()), 0);
    }
  };
  EXPECT_EQ(Run(CmdGetText, "A:IN*.DAT\t*.txt\t/Code\tKanjimix"), -1);
  ASSERT_TRUE(removed);
  EXPECT_EQ(zq::Errors.lastHxErrorCode, kHxHostOpen);
  EXPECT_EQ(zq::Errors.lastWinError, ENOENT);
  EXPECT_NE(LastError().find(Msg8(Msg::HostOpenFailed)), std::string::npos) << LastError();
  EXPECT_EQ(ReadFile(work + "/IN1.txt").size(), 5000 * kLine.size());
  EXPECT_NE(access((work + "/IN2.txt").c_str(), F_OK), 0);
}

// ---------------------------------------------------------------- cancel

TEST_F(FaultTest, CancelInTheMiddleOfAFile) {
  const std::string first = BigHostFile(10000);
  WriteFile(host + "/IN1.DAT", first);
  WriteFile(host + "/IN2.DAT", BigHostFile(10));
  int statusLines = 0;
  frontend.onProgress = [&](int message, const std::string& text) {
    // A few percent into the first file, the user presses the cancel button.
    if (message == kPmStatus2 && !text.empty() && text.back() == '%' && ++statusLines == 5) {
      EXPECT_TRUE(RequestCancel());
    }
  };
  CurrentRun.windowOpen = false;
  ASSERT_EQ(ExecuteCommands(kRunStringMode, "GetText\tA:IN*.DAT\t*.txt\t/Code\tKanjimix", 0, nullptr),
            kExecRan);
  EXPECT_EQ(CurrentRun.runResult, -1);
  EXPECT_EQ(zq::Errors.lastHxErrorCode, kHxCancelled);
  bool logged = false;
  for (const std::string& line : frontend.Lines(kPmLogLine))
    if (line.find(Msg8(Msg::Cancelled)) != std::string::npos) logged = true;
  EXPECT_TRUE(logged);
  // The output holds whole lines of what was converted, and is closed; the
  // input is unchanged; the second file was never started.
  const std::string out = ReadFile(work + "/IN1.txt");
  EXPECT_GT(out.size(), 0u);
  EXPECT_LT(out.size(), 10000 * kLine.size());
  EXPECT_EQ(out.size() % kLine.size(), 0u);
  EXPECT_FALSE(HeldOpen(work + "/IN1.txt"));
  EXPECT_FALSE(HeldOpen(host + "/IN1.DAT"));
  EXPECT_EQ(ReadFile(host + "/IN1.DAT"), first);
  EXPECT_NE(access((work + "/IN2.txt").c_str(), F_OK), 0);
  CurrentRun.cancelFlag = false;
}

TEST_F(FaultTest, CancelInTheMiddleOfAGetDataFile) {
  const std::string first = BigHostFile(10000);
  WriteFile(host + "/IN1.DAT", first);
  WriteFile(host + "/IN2.DAT", BigHostFile(10));
  int statusLines = 0;
  frontend.onProgress = [&](int message, const std::string& text) {
    if (message == kPmStatus2 && !text.empty() && text.back() == '%' && ++statusLines == 5) {
      EXPECT_TRUE(RequestCancel());
    }
  };
  CurrentRun.windowOpen = false;
  ASSERT_EQ(ExecuteCommands(kRunStringMode, "GetData\tA:IN*.DAT\t*.txt\t/MAP\tAnk\t80", 0, nullptr),
            kExecRan);
  EXPECT_EQ(CurrentRun.runResult, -1);
  EXPECT_EQ(zq::Errors.lastHxErrorCode, kHxCancelled);
  const std::string out = ReadFile(work + "/IN1.txt");
  ASSERT_GT(out.size(), 2u);
  EXPECT_EQ(out.substr(out.size() - 2), "\r\n");  // whole lines only
  EXPECT_LT(std::count(out.begin(), out.end(), '\n'), 10000);
  EXPECT_FALSE(HeldOpen(work + "/IN1.txt"));
  EXPECT_EQ(ReadFile(host + "/IN1.DAT"), first);
  EXPECT_NE(access((work + "/IN2.txt").c_str(), F_OK), 0);
  CurrentRun.cancelFlag = false;
}

TEST_F(FaultTest, CancelInTheMiddleOfAPutTextFile) {
  std::string lines;
  for (int i = 0; i < 20000; ++i) lines += Sj("行 ABC 漢字") + "\r\n";
  WriteFile(work + "/in1.txt", lines);
  WriteFile(work + "/in2.txt", lines);
  int statusLines = 0;
  frontend.onProgress = [&](int message, const std::string& text) {
    if (message == kPmStatus2 && !text.empty() && text.back() == '%' && ++statusLines == 5) {
      EXPECT_TRUE(RequestCancel());
    }
  };
  CurrentRun.windowOpen = false;
  ASSERT_EQ(ExecuteCommands(kRunStringMode, "PutText\tin*.txt\tA:*.DAT\t/Code\tKanjimix", 0, nullptr),
            kExecRan);
  EXPECT_EQ(CurrentRun.runResult, -1);
  EXPECT_EQ(zq::Errors.lastHxErrorCode, kHxCancelled);
  const std::string out = ReadFile(host + "/in1.DAT");
  EXPECT_GT(out.size(), 0u);
  EXPECT_LT(out.size(), 20000u * 80u);
  EXPECT_EQ(out.size() % 80, 0u);  // whole records only
  EXPECT_FALSE(HeldOpen(host + "/in1.DAT"));
  EXPECT_EQ(ReadFile(work + "/in1.txt"), lines);
  EXPECT_NE(access((host + "/in2.DAT").c_str(), F_OK), 0);
  CurrentRun.cancelFlag = false;
}

}  // namespace
}  // namespace zq
