// Shared set-up of the conversion tests: the delivered code table files in a
// scratch install directory, a scratch working directory, the recording front
// end of tests/support.h, and a way to run a conversion command as the
// dispatcher would.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "codes/code_tables.h"
#include "codes/kanji_tables.h"
#include "codes/unconverted_log.h"
#include "command/errors.h"
#include "command/dispatch.h"
#include "command/frontend.h"
#include "command/handlers.h"
#include "command/run_state.h"
#include "convert/driver.h"
#include "platform/drive_names.h"
#include "tests/support.h"

namespace zq::test {

class ConvertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install = dir / "install";
    work = dir / "work";
    host = dir / "host";
    for (const std::string& d : {install, work, host}) ASSERT_EQ(RunShell("mkdir -p '" + d + "'"), 0);
    for (const char* name : {"host.cct", "unix.cct", "windows.cct", "Hx.knj", "IBMtoWIN.KCT", "WINtoIBM.KCT"})
      WriteFile(install + "/" + name, ReadFile(std::string(ZQ_BINARY_DIR) + "/" + name));
    ResetProcessState(install + "/");
    CurrentRun.windowOpen = true;
    VirtualDriveTable[DriveIndex('A')] = host + "\\";
    char cwd[4096];
    saved = getcwd(cwd, sizeof cwd) ? cwd : "/";
    ASSERT_EQ(chdir(work.c_str()), 0);
    SetFrontend(&frontend);
    UseTables("host.cct");
  }
  void TearDown() override {
    SetFrontend(nullptr);
    if (chdir(saved.c_str()) != 0) ADD_FAILURE() << "chdir back";
    CurrentRun.cancelFlag = false;
  }

  // Loads a delivered code table file; with `method`, that kanji method of the
  // file is put in force.
  void UseTables(const char* file, const char* method = nullptr) {
    std::string bytes = ReadFile(install + "/" + file);
    ASSERT_EQ(DecodeCodeTableImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                   &CurrentCodeTables),
              0);
    if (method != nullptr) {
      bool found = false;
      for (KanjiMethod& m : CurrentCodeTables.kanjiMethodList) {
        std::string name(m.name, kKanjiMethodNameSize);
        name = name.substr(0, name.find(' '));
        if (m.state == 'D' && name == method) {
          std::swap(m, CurrentCodeTables.kanjiMethodList[0]);
          found = true;
          break;
        }
      }
      ASSERT_TRUE(found) << method;
    }
    ApplyCodeTables();
  }

  // Runs a handler on a command text (UTF-8, TAB-separated, without the
  // command word), as the dispatcher calls it.
  int Run(CommandHandler handler, const std::string& text) {
    std::string cp = Sj(text);
    EXPECT_LT(cp.size(), kCommandBufferSize);
    std::memset(CommandBuffer, 0, sizeof CommandBuffer);
    std::memcpy(CommandBuffer, cp.data(), cp.size());
    ParseCursor = 0;
    ParseText = CommandBuffer;
    return handler(CommandBuffer);
  }

  // The last reported error line (UTF-8), "" when none.
  std::string LastError() const {
    auto errors = frontend.Errors();
    return errors.empty() ? std::string() : errors.back();
  }

  // A command that must fail with a report (UTF-8) and code 9001.
  struct Refusal {
    CommandHandler handler;
    const char* text;
    const char* message;
  };
  void ExpectRefused(std::initializer_list<Refusal> cases) {
    for (const Refusal& c : cases) {
      zq::Errors = ErrorState{};
      frontend.shown.clear();
      EXPECT_EQ(Run(c.handler, c.text), -1) << c.text;
      EXPECT_EQ(LastError(), c.message) << c.text;
      EXPECT_EQ(zq::Errors.lastHxErrorCode, kHxGeneral) << c.text;
    }
  }

  TempDir dir;
  std::string install, work, host, saved;
  RecordingFrontend frontend;
};

// A structured map whose third record (SysRecNum 3 while it runs) meets
// `quit`; every record runs `item` after the selection.
inline std::string QuitOnThird(const std::string& quit, const std::string& item = "Ank") {
  return "{Didoz\t98}{Main:Proc}{Select\tInt}BY\t~SysRecNum{Case\t3}" + quit + "{EndSelect}" + item + "{EndProc}";
}

// An EBCDIC record of `length` bytes: the text through iconv (IBM930), then
// EBCDIC blanks.
inline std::string HostRecord(const std::string& utf8, size_t length = 80) {
  std::string ebcdic;
  if (!Iconv("IBM930", "UTF-8", utf8, &ebcdic)) ADD_FAILURE() << "iconv IBM930: " << utf8;
  if (ebcdic.size() > length) ADD_FAILURE() << "record too long: " << utf8;
  ebcdic.resize(length, '\x40');
  return ebcdic;
}

}  // namespace zq::test
