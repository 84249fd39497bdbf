// Program words and "++" parameter files into the CommandBuffer: separators,
// comments, braces and quoted strings, double-byte characters, where a
// parameter file is looked for, reading in pieces, and the buffer limit.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "command/arguments.h"
#include "command/errors.h"
#include "command/run_state.h"
#include "platform/drive_names.h"
#include "tests/support.h"

namespace zq {
namespace {

using test::Sj;
using test::U8;

class ArgumentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ResetProcessState(dir.path() + "/", false);
  }
  void TearDown() override {
    for (auto& folder : VirtualDriveTable) folder.clear();
  }
  // Builds from the words (the program name is added as element 0).
  int Build(const std::vector<std::string>& words) {
    std::vector<const char*> argv{"zq"};
    for (const auto& w : words) argv.push_back(w.c_str());
    return BuildFromArguments(static_cast<int>(argv.size()), argv.data());
  }
  std::string Buffer() const { return std::string(CommandBuffer); }
  test::TempDir dir;
};

struct WordsCase {
  std::vector<std::string> words;
  std::string want;
};

TEST_F(ArgumentsTest, ProgramWords) {
  const std::string hyo = Sj("表");    // 0x95 0x5C: its second byte is '\'
  const std::string plus = Sj("＋");   // 0x81 0x7B: its second byte is '{'
  const WordsCase cases[] = {
      {{}, ""},
      {{"GetText", "A:X", "B:Y"}, "GetText\tA:X\tB:Y"},
      {{"GetText", "my file.txt"}, "GetText\tmy file.txt"},  // a space is part of the word
      {{"a\x01\x02" "b", "\x1f" "c"}, "a\tb\tc"},
      {{"a\t", "b"}, "a\tb"},
      {{"", "a", "", "b", ""}, "a\tb"},
      {{"a;b", "-c", "+d", "e;", "f-", "g+"}, "a;b\t-c\t+d\te;\tf-\tg+"},
      {{"iList", "A:--x", "B:"}, "iList\tA:"},   // a comment ends all words
      {{"iList", ";;", "B:"}, "iList"},
      {{"--", "x"}, ""},
      {{"/MAP", "{'a;;b--c++d e'}", "x"}, "/MAP\t{'a;;b--c++d e'}\tx"},
      {{"{'it\\'s;;'}"}, "{'it\\'s;;'}"},       // \' does not close the string
      {{"{'a\\'b';;c}"}, "{'a\\'b'"},            // after the string, ;; is a comment
      {{"{a;;b}"}, "{a"},                        // braces alone do not protect
      {{"'a;;b'"}, "'a"},                        // a quote outside braces is ordinary
      {{"{'a\x01" "b'}", "c"}, "{'a\x01" "b'}\tc"},  // nothing is recognised when quoted
      {{"{'" + hyo + "';;x}"}, "{'" + hyo + "'"},  // 0x5C as a second byte is no escape
      {{plus + "';;x"}, plus + "'"},               // 0x7B as a second byte opens no braces
      {{"ab\x95"}, "ab\x95"},                       // a lone first byte at the end
  };
  for (const auto& c : cases) {
    Errors = ErrorState{};
    ASSERT_EQ(Build(c.words), 0) << U8(c.want);
    EXPECT_EQ(Buffer(), c.want);
    EXPECT_EQ(ParseCursor, 0u);
    EXPECT_EQ(Errors.lastHxErrorCode, 0);
  }
  const char* only[] = {"zq"};
  EXPECT_EQ(BuildFromArguments(1, only), 0);
  EXPECT_EQ(Buffer(), "");
  EXPECT_EQ(BuildFromArguments(0, nullptr), 0);
  EXPECT_EQ(Buffer(), "");
}

TEST_F(ArgumentsTest, ParameterFilesFromTheInstallDirectory) {
  test::WriteFile(dir / "params.p", "GetText\r\n  A:X   B:Y\r\n\r\n");
  test::WriteFile(dir / "notes.txt", "iList ;; list it\r\nPutText -- and this\nB:Z");
  test::WriteFile(dir / "map.p", "GetData {'a b;;c'} {x y}\n");
  const WordsCase cases[] = {
      {{"++params"}, "GetText\tA:X\tB:Y"},
      {{"/Title", "T", "++params", "iList"}, "/Title\tT\tGetText\tA:X\tB:Y\tiList"},
      {{"++params;iList"}, "GetText\tA:X\tB:Y\t;iList"},
      {{"++params/Code\tx"}, "GetText\tA:X\tB:Y\t/Code\tx"},
      {{"pre++params"}, "pre\tGetText\tA:X\tB:Y"},
      {{"++params++params"}, "GetText\tA:X\tB:Y\tGetText\tA:X\tB:Y"},
      {{"++notes.txt"}, "iList\tPutText\tB:Z"},
      {{"++map"}, "GetData\t{'a b;;c'}\t{x\ty}"},
  };
  for (const auto& c : cases) {
    Errors = ErrorState{};
    ASSERT_EQ(Build(c.words), 0) << c.words[0] << " " << U8(Errors.lastMessage);
    EXPECT_EQ(Buffer(), c.want) << c.words[0];
  }
}

TEST_F(ArgumentsTest, ParameterFilesThroughDrivesAndPaths) {
  test::TempDir other;
  test::WriteFile(other / "params.p", "iList\tA:");
  VirtualDriveTable[DriveIndex('A')] = other.path() + "\\";
  ASSERT_EQ(Build({"++A:params"}), 0) << U8(Errors.lastMessage);
  EXPECT_EQ(Buffer(), "iList\tA:");
  ASSERT_EQ(Build({"++a:params"}), 0);
  EXPECT_EQ(Buffer(), "iList\tA:");

  // A name with a '\' after its first character is taken as written,
  // relative to the current directory.
  char saved[PATH_MAX];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);
  test::WriteFile(dir / "sub/p2.p", "PutText");
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  int rc = Build({"++sub\\p2"});
  std::string got = Buffer();
  // An unbound drive is dropped on the way to the OS: the current directory.
  int rcDrive = Build({"++B:sub\\p2"});
  std::string gotDrive = Buffer();
  ASSERT_EQ(chdir(saved), 0);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(got, "PutText");
  EXPECT_EQ(rcDrive, 0);
  EXPECT_EQ(gotDrive, "PutText");
}

struct FailCase {
  std::vector<std::string> words;
  int code;
  std::string message;  // UTF-8; "" when only the code is checked
  bool prefix = false;  // the message begins so (a long fragment is cut in the message)
};

TEST_F(ArgumentsTest, ParameterFileFailures) {
  test::WriteFile(dir / "nest.p", "iList ++params\n");
  test::WriteFile(dir / "params.p", "PutText");
  const std::string inst = dir.path() + "/";
  const FailCase cases[] = {
      {{"iList", "++"}, 9001, " ++ の後にパラメータファイルを指定してください．"},
      {{"++;x"}, 9001, " ++ の後にパラメータファイルを指定してください．"},
      {{"++missing"}, 9034, "オープンできません． →  " + inst + "missing.p"},
      {{"++missing.txt"}, 9034, "オープンできません． →  " + inst + "missing.txt"},
      // Files that exist or names that cannot be opened at all are never
      // reported as files that cannot be opened.
      {{"++nest"}, 9001, "パラメータファイルの中では ++ は使えません． →  ++params"},
      {{"++1:params"}, 9001, "パラメータファイルのドライブ名に誤りがあります． →  1:params"},
      {{"++A:"}, 9001, "パラメータファイルのドライブ名に誤りがあります． →  A:"},
      {{"++" + std::string(255, 'n')}, 9001, "パラメータファイル名が長すぎます． →  nnnnnnnnnn", true},
      // the install path makes it too long
      {{"++" + std::string(250, 'n')}, 9001, "パラメータファイル名が長すぎます． →  " + inst + "nnnnnnnnnn", true},
  };
  for (const auto& c : cases) {
    Errors = ErrorState{};
    EXPECT_EQ(Build(c.words), -1) << c.words.back().substr(0, 20);
    EXPECT_EQ(Errors.lastHxErrorCode, c.code) << c.words.back().substr(0, 20);
    if (!c.message.empty()) {
      const std::string shown = U8(Errors.lastMessage);
      EXPECT_EQ(c.prefix ? shown.substr(0, c.message.size()) : shown, c.message);
    }
  }
  Errors = ErrorState{};
  Build({"++missing"});
  EXPECT_EQ(Errors.lastWinError, ENOENT);
  // A directory opens but cannot be read.
  ASSERT_EQ(mkdir((dir / "dir.p").c_str(), 0755), 0);
  Errors = ErrorState{};
  EXPECT_EQ(Build({"++dir.p"}), -1);
  EXPECT_NE(Errors.lastHxErrorCode, 0);
}

// A character CP932 cannot hold reaches the buffer as its stand-in in a file
// name; inside braces (map text, which becomes data) it is refused with its
// message, naming it.
TEST_F(ArgumentsTest, CharactersCp932CannotHoldOnlyInNames) {
  std::vector<std::string> words = {"GetText", "é*.DAT", "out.txt"};
  ASSERT_TRUE(EdgeWordsToCp932(&words));
  ASSERT_EQ(Build(words), 0) << U8(Errors.lastMessage);
  EXPECT_EQ(Buffer(), "GetText\t" + words[1] + "\tout.txt");
  EXPECT_EQ(U8(Buffer()), "GetText\té*.DAT\tout.txt");
  for (const char* word : {"{'é'}", "{é}", "x{a;'b\\'é'}"}) {
    std::vector<std::string> map = {"GetData", "A:X", "b.csv", "/MAP", word};
    ASSERT_TRUE(EdgeWordsToCp932(&map));
    Errors = ErrorState{};
    EXPECT_EQ(Build(map), -1) << word;
    EXPECT_EQ(Errors.lastHxErrorCode, 9001) << word;
    const std::string msg = U8(Errors.lastMessage);
    EXPECT_EQ(msg.rfind("ＣＰ９３２で表せない文字はファイル名にだけ使えます． →  é", 0), 0u) << msg;
  }
}

TEST_F(ArgumentsTest, LongNamesUpToTheLimit) {
  // A drive path of exactly 254 characters is accepted.
  test::TempDir other;
  std::string folder = other.path() + "\\";
  std::string name = std::string(254 - folder.size() - 2, 'q');  // + ".p"
  test::WriteFile(other / (name + ".p"), "ok");
  VirtualDriveTable[DriveIndex('Q')] = folder;
  ASSERT_EQ(Build({"++Q:" + name}), 0) << U8(Errors.lastMessage);
  EXPECT_EQ(Buffer(), "ok");
  EXPECT_EQ(Build({"++Q:" + name + "q"}), -1);
}

TEST_F(ArgumentsTest, LargeFilesAreReadInPiecesWithoutLosingPairs) {
  // A comment and a double-byte character across the 32,768-byte piece border.
  std::string comment = std::string(32767, 'a') + ";;zzz\nb";
  test::WriteFile(dir / "c.p", comment);
  ASSERT_EQ(Build({"++c"}), 0);
  EXPECT_EQ(Buffer(), std::string(32767, 'a') + "\tb");

  std::string pair = "{'" + std::string(32765, 'a') + "\x95\x5C" + "';;x\ny";
  test::WriteFile(dir / "d.p", pair);
  ASSERT_EQ(Build({"++d"}), 0);
  EXPECT_EQ(Buffer(), "{'" + std::string(32765, 'a') + "\x95\x5C" + "'\ty");

  // Many pieces of comments around a few words: everything is read.
  std::string big;
  std::string want;
  for (int i = 0; i < 5000; ++i) {
    big += ";; a comment line that is read and dropped\r\n";
    if (i % 1000 == 999) {
      std::string w = "w" + std::to_string(i);
      big += w + " ";
      want += (want.empty() ? "" : "\t") + w;
    }
  }
  ASSERT_GT(big.size(), 4u * 32768);
  test::WriteFile(dir / "big.p", big);
  ASSERT_EQ(Build({"++big"}), 0);
  EXPECT_EQ(Buffer(), want);
}

TEST_F(ArgumentsTest, BufferFullExactlyAfter65535Characters) {
  struct Case {
    std::vector<std::string> words;
    int result;
  } cases[] = {
      {{std::string(65535, 'x')}, 0},
      {{std::string(65536, 'x')}, -1},
      {{std::string(65533, 'x'), "y"}, 0},
      {{std::string(65534, 'x'), "y"}, -1},
      {{std::string(65535, 'x') + "\x01"}, 0},  // a trailing separator writes nothing
      {{std::string(65535, 'x'), ""}, 0},
  };
  for (const auto& c : cases) {
    Errors = ErrorState{};
    EXPECT_EQ(Build(c.words), c.result) << c.words[0].size();
    EXPECT_LE(std::strlen(CommandBuffer), 65535u);
    if (c.result == 0) {
      EXPECT_EQ(std::strlen(CommandBuffer), 65535u);
      EXPECT_EQ(Errors.lastHxErrorCode, 0);
    } else {
      EXPECT_EQ(Errors.lastHxErrorCode, 9006);
      EXPECT_EQ(U8(Errors.lastMessage), "パラメータバッファがいっぱいです．");
    }
  }
  test::WriteFile(dir / "full.p", std::string(65535, 'f') + "\r\n");
  EXPECT_EQ(Build({"++full"}), 0);
  EXPECT_EQ(std::strlen(CommandBuffer), 65535u);
  test::WriteFile(dir / "over.p", std::string(65536, 'f'));
  Errors = ErrorState{};
  EXPECT_EQ(Build({"++over"}), -1);
  EXPECT_EQ(Errors.lastHxErrorCode, 9006);
}

TEST_F(ArgumentsTest, RandomBytesNeverCrash) {
  std::mt19937 rng(4711);
  const std::string special = "{}'\\;-+\t\r\n \x81\x95\x5C\x7B\xE0\xFC\x01";
  auto randomText = [&](size_t maxLength) {
    std::string s;
    size_t n = rng() % maxLength;
    for (size_t i = 0; i < n; ++i) {
      s += (rng() % 2) ? special[rng() % special.size()] : static_cast<char>(rng() % 256);
    }
    return s;
  };
  for (int round = 0; round < 300; ++round) {
    test::WriteFile(dir / "r.p", randomText(70000));
    std::vector<std::string> words;
    for (int k = rng() % 4; k >= 0; --k) {
      std::string w = randomText(40);
      w.erase(std::remove(w.begin(), w.end(), '\0'), w.end());
      if (rng() % 3 == 0) w += "++r";
      words.push_back(w);
    }
    Errors = ErrorState{};
    int rc = Build(words);
    ASSERT_TRUE(rc == 0 || rc == -1);
    size_t length = std::strlen(CommandBuffer);
    ASSERT_LE(length, 65535u);
    if (rc == 0 && length > 0) {
      ASSERT_NE(CommandBuffer[0], '\t');
      // (A TAB may end the text only as part of an unterminated quoted string.)
    }
    if (rc == -1) {
      ASSERT_NE(Errors.lastHxErrorCode, 0);
    }
  }
}

}  // namespace
}  // namespace zq
