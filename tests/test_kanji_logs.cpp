// The unconverted-kanji log files "Zqglog.txt" and "Zqplog.txt": their exact
// forms, the 512-entry bound, the last file's log, and failures that are
// reported without changing the conversion's result.
#include <gtest/gtest.h>

#include "codes/kanji_convert.h"
#include "convert/kanji_log_files.h"
#include "tests/convert_setup.h"

namespace zq {
namespace {

using test::HexOf;
using test::ReadFile;
using test::Sj;
using test::U8;
using test::WriteFile;

class KanjiLogTest : public test::ConvertTest {
 protected:
  // A host double-byte code of the IBM method without a Windows counterpart.
  uint16_t UnconvertibleHostCode() {
    for (uint32_t code = 0x4141; code < 0x7FFE; ++code) {
      if ((code & 0xFF) < 0x41 || (code & 0xFF) == 0xFF) continue;
      if (HostKanjiToJis(code) == kUnconverted) {
        ClearUnconvertedKanjiLog(kLogHostToWin);
        return static_cast<uint16_t>(code);
      }
    }
    ADD_FAILURE() << "no unconvertible code";
    return 0;
  }
  std::string Log(const char* name) { return U8(ReadFile(install + "/" + name)); }
};

TEST_F(KanjiLogTest, NothingUnconvertedGivesTwoLines) {
  WriteFile(host + "/IN.DAT", test::HostRecord("漢字"));
  ASSERT_EQ(Run(CmdGetText, "A:IN.DAT\tout.txt\t/Code\tKanjimix"), 0) << LastError();
  EXPECT_EQ(Log("Zqglog.txt"), host + "/IN.DAT → out.txt テキストファイル変換中に\r\n"
                                      "未設定の拡張漢字は検出されませんでした。\r\n");
  WriteFile(work + "/in.txt", "A\n");
  ASSERT_EQ(Run(CmdPutText, "in.txt\tA:OUT"), 0) << LastError();
  EXPECT_EQ(Log("Zqplog.txt"), "in.txt → " + host + "/OUT テキストファイル変換中に\r\n"
                                                     "未設定の拡張漢字は検出されませんでした。\r\n");
}

TEST_F(KanjiLogTest, HostCodeMetThreeTimes) {
  uint16_t code = UnconvertibleHostCode();
  ASSERT_NE(code, 0);
  std::string x = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
  std::string first = "\xC1\xC2\x0E" + x + "\x0F";
  std::string second = "\x0E" + x + x + "\x0F";
  first.resize(80, '\x40');
  second.resize(80, '\x40');
  WriteFile(host + "/EXT.DAT", first + second);
  ASSERT_EQ(Run(CmdGetText, "A:EXT.DAT\text.txt\t/Code\tKanjimix"), 0) << LastError();
  // The substitute stands for each of them.
  EXPECT_EQ(HexOf(ReadFile(work + "/ext.txt")), HexOf(Sj("AB〓\r\n〓〓\r\n")));
  char entry[128];
  std::snprintf(entry, sizeof entry, "   %4X  %8d  %16d  %16d  %13d  %13d\r\n", code, 3, 0, 0, 3, 2);
  EXPECT_EQ(Log("Zqglog.txt"), host + "/EXT.DAT → ext.txt テキストファイル変換中に\r\n"
                                      "1 個の未設定の拡張漢字が検出されました．\r\n\r\n"
                                      "ﾎｽﾄ漢字　出現回数　初出ﾎｽﾄﾚｺｰﾄﾞ番号　初出Winﾚｺｰﾄﾞ番号　初出ﾎｽﾄ桁位置　初出Win桁位置\r\n" +
                                      entry);
}

TEST_F(KanjiLogTest, WindowsCharacterWithoutHostCode) {
  // The circled one (0x8740) has no code in the IBM double-byte set.
  std::string none;
  ASSERT_FALSE(test::Iconv("IBM930", "CP932", "\x87\x40", &none));
  WriteFile(work + "/u.txt", "AB\x87\x40\n" "\x87\x40\n");
  ASSERT_EQ(Run(CmdPutText, "u.txt\tA:U\t/Code\tKanjimix"), 0) << LastError();
  std::string log = ReadFile(install + "/Zqplog.txt");
  char entry[128];
  std::snprintf(entry, sizeof entry, "\x87\x40(%4X)  %8d  %19d  %13d\r\n", 0x8740, 2, 0, 2);
  EXPECT_EQ(HexOf(log.substr(log.size() - std::strlen(entry))), HexOf(entry));
  EXPECT_NE(U8(log).find("1 個の未設定の拡張漢字が検出されました．\r\n\r\n"
                         " Win漢字　出現回数　初出Winレコード番号　初出Win桁位置\r\n"),
            std::string::npos)
      << U8(log);
}

// The 0x00 bytes that complete a short last record are not data: when the
// record ends inside a kanji run they give no substitute and no log entry,
// for every kind of the delivered host methods, in GetText and in the kanji
// items of GetData.
TEST_F(KanjiLogTest, ShortLastRecordFillIsNotData) {
  const char* methods[] = {"IBM", "JIS8080A", "JIS8080B", "JIPS-J", "JIPS-E", "UNISYS", "TOSHIBA", "JIS"};
  for (const char* method : methods) {
    UseTables("host.cct", method);
    const CodeWorkingValues& v = CodeValues;
    const uint32_t a = JisToHostKanji(0x889F);  // 亜
    ASSERT_LT(a, 0x10000u) << method;
    const std::string pair = {static_cast<char>(a >> 8), static_cast<char>(a & 0xFF)};
    // A record of 80 that ends after 40 bytes, inside a run.
    std::string run(reinterpret_cast<const char*>(v.ki), v.kiLength);
    if (v.hostKanjiCode == kKanjiToshiba) run += '\xFE';  // a count reaching into the fill
    std::string kanji, want;
    while (run.size() + kanji.size() + 2 <= 40) {
      kanji += pair;
      want += Sj("亜");
    }
    run += kanji;
    WriteFile(host + "/SHORT.DAT", run);
    ASSERT_EQ(Run(CmdGetText, "A:SHORT.DAT\tshort.txt\t/Code\tKanjimix"), 0) << method << LastError();
    EXPECT_EQ(HexOf(ReadFile(work + "/short.txt")), HexOf(want + "\r\n")) << method;
    EXPECT_EQ(UnconvertedLogs[kLogHostToWin].entryCount, 0) << method;
    EXPECT_NE(Log("Zqglog.txt").find("検出されませんでした"), std::string::npos) << method;

    // GetData: a KanjiMix field over the same record, and a Kanji field over
    // 40 bytes of pure double-byte characters; the rest of each output field
    // is its blank.
    std::string pairs, pureWant;
    for (int k = 0; k < 20; ++k) pairs += pair, pureWant += Sj("亜");
    for (int k = 0; k < 20; ++k) pureWant += Sj("　");
    struct Item {
      std::string record, map, want;
    } items[] = {
        {run, "KanjiMix\t80", want + std::string(80 - want.size(), ' ')},
        {pairs, "Kanji\t80", pureWant},
    };
    for (const Item& item : items) {
      WriteFile(host + "/SHORT.DAT", item.record);
      ASSERT_EQ(Run(CmdGetData, "A:SHORT.DAT\tshort.txt\t/HostSize\t80\t/MAP\t" + item.map), 0)
          << method << LastError();
      EXPECT_EQ(HexOf(ReadFile(work + "/short.txt")), HexOf(item.want + "\r\n")) << method << " " << item.map;
      EXPECT_EQ(UnconvertedLogs[kLogHostToWin].entryCount, 0) << method << " " << item.map;
    }
  }
}

TEST_F(KanjiLogTest, FormsOfTheEntries) {
  ClearUnconvertedKanjiLog(kLogHostToWin);
  for (uint32_t code = 0x100; code < 0x100 + 513; ++code) RecordUnconvertedKanji(kLogHostToWin, code);
  RecordUnconvertedKanji(kLogHostToWin, 0x100);
  std::string text = U8(KanjiLogText(kLogHostToWin, 'T', "H", "W"));
  EXPECT_NE(text.find("512 個の未設定の拡張漢字が検出されました．\n\n"), std::string::npos);
  EXPECT_NE(text.find("\n    100         2"), std::string::npos);
  EXPECT_EQ(text.find(" 300 "), std::string::npos);  // the 513th is not listed

  // Codes above 0xFFFF (EUC three-byte codes) take the wider form; data
  // conversions of a string-mode run add the item column.
  ClearUnconvertedKanjiLog(kLogHostToWin);
  LogSite.item = 7;
  RecordUnconvertedKanji(kLogHostToWin, 0x8FA1A1);
  LogSite = KanjiLogSite{};
  CurrentRun.runFlags = kRunStringMode;
  text = U8(KanjiLogText(kLogHostToWin, 'D', "H", "W"));
  CurrentRun.runFlags = 0;
  EXPECT_NE(text.find("H → W データファイル変換中に\n"), std::string::npos);
  EXPECT_NE(text.find("初出Win桁位置　初出ﾎｽﾄ項番\n"), std::string::npos);
  EXPECT_NE(text.find("\n 8FA1A1         1"), std::string::npos);
  EXPECT_NE(text.find("　          7\n"), std::string::npos) << text;
  // The same in argument mode has no item column.
  text = U8(KanjiLogText(kLogHostToWin, 'R', "H", "W"));
  EXPECT_NE(text.find("ランダムファイル変換中に\n"), std::string::npos);
  EXPECT_EQ(text.find("項番"), std::string::npos);
}

TEST_F(KanjiLogTest, LastFileWithoutErrorLeavesItsLog) {
  uint16_t code = UnconvertibleHostCode();
  std::string bad = "\x0E" + std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)} + "\x0F";
  bad.resize(80, '\x40');
  WriteFile(host + "/L1.DAT", bad);
  WriteFile(host + "/L2.DAT", test::HostRecord("OK"));
  ASSERT_EQ(Run(CmdGetText, "A:L*.DAT\t*.TXT\t/Code\tKanjimix"), 0);
  std::string log = Log("Zqglog.txt");
  EXPECT_NE(log.find("L2.DAT → L2.TXT"), std::string::npos) << log;
  EXPECT_NE(log.find("検出されませんでした"), std::string::npos);
  // A failed file writes no log: the earlier one stays.
  EXPECT_EQ(Run(CmdGetText, "A:L1.DAT\t\\dev\\full\t/Code\tKanjimix"), -1);
  EXPECT_EQ(Log("Zqglog.txt"), log);
}

TEST_F(KanjiLogTest, LogFailureKeepsTheResult) {
  // A folder where the log file should be: it cannot be created.
  ASSERT_EQ(test::RunShell("mkdir '" + install + "/Zqglog.txt'"), 0);
  WriteFile(host + "/IN.DAT", test::HostRecord("A"));
  EXPECT_EQ(Run(CmdGetText, "A:IN.DAT\tout.txt"), 0);
  EXPECT_EQ(LastError(), "ログファイルを作成できません． →  " + install + "/Zqglog.txt");
  EXPECT_EQ(zq::Errors.lastHxErrorCode, kHxWarning);
  EXPECT_EQ(ReadFile(work + "/out.txt"), "A\r\n");
  // The write failure: a log file on a full device.
  ASSERT_EQ(symlink("/dev/full", (install + "/Zqplog.txt").c_str()), 0);
  WriteFile(work + "/in.txt", "A\n");
  zq::Errors = ErrorState{};
  EXPECT_EQ(Run(CmdPutText, "in.txt\tA:OUT"), 0);
  EXPECT_EQ(LastError(), "ログファイル書き込み中にエラーが発生しました． →  " + install + "/Zqplog.txt");
  EXPECT_EQ(zq::Errors.lastHxErrorCode, kHxWarning);
}

}  // namespace
}  // namespace zq
