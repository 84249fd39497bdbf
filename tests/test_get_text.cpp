// GetText: records and host lines into CR LF lines, code keywords, trimming,
// TAB compression, limits, end marks, options; checked against glibc iconv.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "convert/line_services.h"
#include "tests/convert_setup.h"

namespace zq {
namespace {

using test::HexOf;
using test::HostRecord;
using test::ReadFile;
using test::Sj;
using test::WriteFile;

class GetTextTest : public test::ConvertTest {};

TEST_F(GetTextTest, RecordsBecomeTrimmedLines) {
  // ABC and blanks; a record of blanks only; a record with inner blanks.
  WriteFile(host + "/IN.DAT", HostRecord("ABC") + HostRecord("") + HostRecord(" X  Y"));
  ASSERT_EQ(Run(CmdGetText, "A:IN.DAT\tout.txt"), 0) << LastError();
  EXPECT_EQ(ReadFile(work + "/out.txt"), "ABC\r\n\r\n X  Y\r\n");
  EXPECT_EQ(zq::Errors.lastHxErrorCode, 0);
}

TEST_F(GetTextTest, AnkTableMatchesIconv) {
  // Every EBCDIC katakana byte iconv knows as one character, one record each.
  std::string records, want;
  for (int b = 0x41; b < 0xFF; ++b) {
    std::string win;
    std::string one(1, static_cast<char>(b));
    if (!test::Iconv("CP932", "IBM930", one, &win) || win.size() != 1) continue;
    if (win[0] == ' ' || win[0] == '\0') continue;
    // The JIS8 side has ¥ and ‾ at 0x5C and 0x7E, where IBM930 puts '\' and '~'.
    if (win[0] == '\\' || win[0] == '~') continue;
    std::string record = one;
    record.resize(80, '\x40');
    records += record;
    want += win + "\r\n";
  }
  ASSERT_GT(want.size(), 300u);
  WriteFile(host + "/ALL.DAT", records);
  ASSERT_EQ(Run(CmdGetText, "A:ALL.DAT\tall.txt"), 0) << LastError();
  EXPECT_EQ(ReadFile(work + "/all.txt"), want);
}

TEST_F(GetTextTest, KanjimixMatchesIconv) {
  const char* lines[] = {"ABC漢字テスト", "住所　東京都", "ｱｲｳｴｵ 123 商品名", "　全角空白で終わる　　"};
  std::string records, want;
  for (const char* line : lines) {
    records += HostRecord(line);
    std::string win;
    ASSERT_TRUE(test::Iconv("CP932", "IBM930", HostRecord(line), &win));
    // The host double-byte blank becomes two half-width blanks.
    std::string halves;
    for (size_t i = 0; i < win.size();) {
      unsigned char c = static_cast<unsigned char>(win[i]);
      bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
      if (lead && win.compare(i, 2, "\x81\x40") == 0) {
        halves += "  ";
      } else {
        halves.append(win, i, lead ? 2 : 1);
      }
      i += lead ? 2 : 1;
    }
    win = halves;
    // Trailing blanks are trimmed.
    for (;;) {
      if (!win.empty() && win.back() == ' ') {
        win.pop_back();
      } else if (win.size() >= 2 && win.substr(win.size() - 2) == "\x81\x40") {
        win.resize(win.size() - 2);
      } else {
        break;
      }
    }
    want += win + "\r\n";
  }
  WriteFile(host + "/MIX.DAT", records);
  ASSERT_EQ(Run(CmdGetText, "A:MIX.DAT\tmix.txt\t/Code\tKanjimix"), 0) << LastError();
  EXPECT_EQ(HexOf(ReadFile(work + "/mix.txt")), HexOf(want));
}

TEST_F(GetTextTest, CodeKeywords) {
  // EBCDIC lower case "abc" is 81 82 83; the same bytes through each table.
  std::string record = "\x81\x82\x83";
  record.resize(80, '\x40');
  WriteFile(host + "/K.DAT", record);
  auto expect = [&](const char* code, const std::string& want) {
    ASSERT_EQ(Run(CmdGetText, std::string("A:K.DAT\tk.txt\t/Code\t") + code), 0) << code << LastError();
    EXPECT_EQ(HexOf(ReadFile(work + "/k.txt")), HexOf(want)) << code;
  };
  std::string kana, small;
  ASSERT_TRUE(test::Iconv("CP932", "IBM930", "\x81\x82\x83", &kana));
  ASSERT_TRUE(test::Iconv("CP932", "IBM939", "\x81\x82\x83", &small));
  std::string jis = record;
  while (!jis.empty() && jis.back() == '\x40') jis.pop_back();  // not trimmed: 0x40 is '@'
  expect("Ank", kana + "\r\n");
  expect("EbcdicKana", kana + "\r\n");
  expect("EK", kana + "\r\n");
  expect("EbcdicSmall", small + "\r\n");
  expect("Ebcdic", kana + "\r\n");
  expect("Jis", record + "\r\n");
}

TEST_F(GetTextTest, LimitTabsAndEof) {
  std::string twoRecords = HostRecord("ABC     D") + HostRecord("A");
  WriteFile(host + "/T.DAT", twoRecords);
  struct Case {
    const char* options;
    std::string want;
  } cases[] = {
      {"/LIMit\t1", "ABC     D\r\n"},
      {"/TabCompress\t8", "ABC\tD\r\nA\r\n"},
      {"/TabCompress", "ABC\tD\r\nA\r\n"},
      {"/TabCompress\t8\t/NoTabCompress", "ABC     D\r\nA\r\n"},
      {"/EOF", "ABC     D\r\nA\r\n\x1A"},
      {"/EOF\t/LIMit\t0", "\x1A"},
      {"/HostSize\t40", "ABC     D\r\n\r\nA\r\n\r\n"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Run(CmdGetText, std::string("A:T.DAT\tt.txt\t") + c.options), 0) << c.options << LastError();
    EXPECT_EQ(ReadFile(work + "/t.txt"), c.want) << c.options;
  }
}

TEST_F(GetTextTest, ManyBuffersOfLinesKeepEveryByte) {
  // 30,000 records of random length (2.4 MB, lines over many output buffers),
  // converted whole, up to a limit, and cut into 7-byte records, whose last
  // one is short: lines taken many at a time meet the buffer's end, the
  // limit and the end of the file, and must still come out one by one.
  std::mt19937 rng(5);
  const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789   ";
  std::string ascii;
  for (int r = 0; r < 30000; ++r) {
    std::string text(rng() % 81, ' ');
    for (char& c : text) c = kChars[rng() % (sizeof kChars - 1)];
    text.resize(80, ' ');
    ascii += text;
  }
  std::string ebcdic;
  ASSERT_TRUE(test::Iconv("IBM930", "UTF-8", ascii, &ebcdic));
  ASSERT_EQ(ebcdic.size(), ascii.size());
  WriteFile(host + "/M.DAT", ebcdic);
  // The lines of the ASCII stream cut into records of `size`, at most `limit`.
  auto lines = [&](size_t size, size_t limit) {
    std::string out;
    for (size_t at = 0, n = 0; at < ascii.size() && n < limit; at += size, ++n) {
      std::string line = ascii.substr(at, size);
      line.erase(line.find_last_not_of(' ') + 1);
      out += line + "\r\n";
    }
    return out;
  };
  struct Case {
    const char* options;
    size_t size, limit;
  } cases[] = {
      {"", 80, SIZE_MAX},
      {"\t/LIMit\t12345", 80, 12345},
      {"\t/HostSize\t7", 7, SIZE_MAX},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Run(CmdGetText, std::string("A:M.DAT\tm.txt") + c.options), 0) << c.options << LastError();
    std::string got = ReadFile(work + "/m.txt");
    std::string want = lines(c.size, c.limit);
    ASSERT_EQ(got.size(), want.size()) << c.options;
    EXPECT_TRUE(got == want) << c.options;
  }
}

TEST_F(GetTextTest, OptionsBeforeTheOperands) {
  WriteFile(host + "/B.DAT", HostRecord("ABC"));
  ASSERT_EQ(Run(CmdGetText, "/Code\tJis\t/EOF\tA:B.DAT\tb.txt"), 0) << LastError();
  // Jis copies the bytes: the EBCDIC blanks stay as '@'.
  EXPECT_EQ(ReadFile(work + "/b.txt"), HostRecord("ABC") + "\r\n\x1A");
}

TEST_F(GetTextTest, ShortLastRecordIsPaddedWithNul) {
  WriteFile(host + "/S.DAT", HostRecord("AB") + HostRecord("XY").substr(0, 2));
  ASSERT_EQ(Run(CmdGetText, "A:S.DAT\ts.txt"), 0);
  EXPECT_EQ(ReadFile(work + "/s.txt"), "AB\r\nXY\r\n");
  EXPECT_EQ(zq::Errors.lastHxErrorCode, kHxWarning);
}

TEST_F(GetTextTest, ShiftJisHostLines) {
  UseTables("windows.cct");
  struct Case {
    const char* options;
    std::string in, want;
  } cases[] = {
      // A last line without LF still gives CR LF; trailing blanks go.
      {"", Sj("漢字\r\nABC  \nlast"), Sj("漢字\r\nABC\r\nlast\r\n")},
      // HostEOF (default): a 0x1A ends the file.
      {"", "AB\x1A" "CD\n", "AB\r\n"},
      {"/HostNoEOF", "AB\x1A" "CD\n", "AB\x1A" "CD\r\n"},
      // TABs expanded to 8 by default; HostNoTabExpand keeps them.
      {"", "A\tB\n", "A       B\r\n"},
      {"/HostTabExpand\t4", "A\tB\n", "A   B\r\n"},
      {"/HostNoTabExpand", "A\tB\n", "A\tB\r\n"},
      {"", "\n\n", "\r\n\r\n"},
  };
  for (const Case& c : cases) {
    WriteFile(host + "/SJ.TXT", c.in);
    ASSERT_EQ(Run(CmdGetText, std::string("A:SJ.TXT\tsj.txt\t") + c.options), 0) << c.options << LastError();
    EXPECT_EQ(HexOf(ReadFile(work + "/sj.txt")), HexOf(c.want)) << c.options;
  }
  // No record-length warning for a line-oriented host.
  EXPECT_EQ(zq::Errors.lastHxErrorCode, 0);
}

TEST_F(GetTextTest, EucHostLines) {
  UseTables("unix.cct");
  std::string euc;
  ASSERT_TRUE(test::Iconv("EUC-JP", "UTF-8", "漢字ｱｲ\n", &euc));
  WriteFile(host + "/E.TXT", euc);
  ASSERT_EQ(Run(CmdGetText, "A:E.TXT\te.txt"), 0) << LastError();
  EXPECT_EQ(HexOf(ReadFile(work + "/e.txt")), HexOf(Sj("漢字ｱｲ\r\n")));
}

TEST_F(GetTextTest, OptionErrors) {
  WriteFile(host + "/O.DAT", HostRecord("A"));
  ExpectRefused({
      {CmdGetText, "A:O.DAT\to.txt\t/Code\tBogus", "オプションに誤りがあります． →  Bogus"},
      {CmdGetText, "A:O.DAT\to.txt\t/Code\tAnk\tjunk", "オプションに誤りがあります． →  junk"},
      {CmdGetText, "A:O.DAT\to.txt\t/TabCompress\t1", "オプションに誤りがあります． →  1"},
      {CmdGetText, "A:O.DAT\to.txt\t/TabCompress\t256", "オプションに誤りがあります． →  256"},
      {CmdGetText, "A:O.DAT\to.txt\t/HostSize\t0", "オプションに誤りがあります． →  0"},
      {CmdGetText, "A:O.DAT\to.txt\t/HostSize\t32769", "オプションに誤りがあります． →  32769"},
      {CmdGetText, "A:O.DAT\to.txt\t/HostSize", "オプションのパラメータがありません． →  /HostSize"},
      {CmdGetText, "A:O.DAT\to.txt\t/LIMit\tx", "オプションに誤りがあります． →  x"},
      {CmdGetText, "A:O.DAT\to.txt\t/EOF\tjunk", "オプションに誤りがあります． →  junk"},
      {CmdGetText, "A:O.DAT\to.txt\t/Bogus", "オプションはありません． →  /Bogus"},
      {CmdGetText, "A:O.DAT\to.txt\textra", "パラメータが余分です． →  extra"},
  });
  // None of them touched a file.
  EXPECT_FALSE(test::RunShell("test -e '" + work + "/o.txt'") == 0);
  // The largest record length is accepted.
  EXPECT_EQ(Run(CmdGetText, "A:O.DAT\to.txt\t/HostSize\t32768"), 0) << LastError();
  EXPECT_EQ(ReadFile(work + "/o.txt"), "A\r\n");
}

TEST_F(GetTextTest, TrimmingAgreesWithTheLineServices) {
  // Random records full of blanks, NULs, lead bytes and 0x40: the lines must
  // be what TrimTrailingBlanks and RemoveNulBytes make of them.
  const uint8_t alphabet[] = {0x20, 0x20, 0x81, 0x40, 0x40, 0x00, 0x09, 0x0D, 0x0A, 0x41, 0x88, 0x9F, 0xE0};
  uint32_t seed = 12345;
  std::string records, want;
  for (int r = 0; r < 3000; ++r) {
    uint8_t record[16];
    for (uint8_t& b : record) {
      seed = seed * 1103515245 + 12345;
      b = alphabet[(seed >> 16) % sizeof alphabet];
    }
    records.append(reinterpret_cast<char*>(record), sizeof record);
    size_t n = TrimTrailingBlanks(record, sizeof record, kTrimShiftJis);
    n -= RemoveNulBytes(record, n);
    want.append(reinterpret_cast<char*>(record), n);
    want += "\r\n";
  }
  WriteFile(host + "/R.DAT", records);
  ASSERT_EQ(Run(CmdGetText, "A:R.DAT\tr.txt\t/Code\tJis\t/HostSize\t16"), 0) << LastError();
  EXPECT_EQ(HexOf(ReadFile(work + "/r.txt")), HexOf(want));
}

TEST_F(GetTextTest, SampleHostFilesMatchIconv) {
  for (const char* name : {"CUSTOMER.DAT", "PRODUCT.DAT", "NOTICE.DAT"}) {
    std::string data = ReadFile(std::string(ZQ_SOURCE_DIR) + "/sample/host/" + name);
    ASSERT_EQ(data.size() % 80, 0u) << name;
    std::string want;
    for (size_t at = 0; at < data.size(); at += 80) {
      std::string win;
      ASSERT_TRUE(test::Iconv("CP932", "IBM930", data.substr(at, 80), &win));
      std::string halves;  // the host double-byte blank gives two blanks
      for (size_t i = 0; i < win.size();) {
        unsigned char c = static_cast<unsigned char>(win[i]);
        bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        halves += lead && win.compare(i, 2, "\x81\x40") == 0 ? std::string("  ") : win.substr(i, lead ? 2 : 1);
        i += lead ? 2 : 1;
      }
      while (!halves.empty() && halves.back() == ' ') halves.pop_back();
      want += halves + "\r\n";
    }
    WriteFile(host + "/" + name, data);
    ASSERT_EQ(Run(CmdGetText, std::string("A:") + name + "\tsample.txt\t/Code\tKanjimix"), 0) << LastError();
    EXPECT_EQ(HexOf(ReadFile(work + "/sample.txt")), HexOf(want)) << name;
  }
}

TEST_F(GetTextTest, StringModeExtraTextFailsSilently) {
  WriteFile(host + "/O.DAT", HostRecord("A"));
  CurrentRun.runFlags = kRunStringMode;
  EXPECT_EQ(Run(CmdGetText, "A:O.DAT\to.txt\textra"), -1);
  EXPECT_TRUE(frontend.Errors().empty());
  CurrentRun.runFlags = 0;
}

TEST_F(GetTextTest, BusyDirectionRefusesSilently) {
  WriteFile(host + "/O.DAT", HostRecord("A"));
  ASSERT_TRUE(BeginConversion(Direction::HostToWin));
  EXPECT_EQ(Run(CmdGetText, "A:O.DAT\to.txt"), -1);
  EXPECT_TRUE(frontend.Errors().empty());
  // The other direction is free.
  EXPECT_TRUE(BeginConversion(Direction::WinToHost));
  EndConversion(Direction::WinToHost);
  EndConversion(Direction::HostToWin);
  EXPECT_EQ(Run(CmdGetText, "A:O.DAT\to.txt"), 0);
}

}  // namespace
}  // namespace zq
