// Field items of PutData and PutRand: each item compiled in a map, run over
// one Windows record, and the host record checked.
#include <cstring>
#include <random>

#include "codes/unconverted_log.h"
#include "tests/test_items_setup.h"

namespace zq {
namespace {

using test::Ebcdic;
using test::H;
using test::HexOf;
using test::IbmKanji;
using test::Sj;
using test::Through;
using test::U8;

class WinToHostItems : public test::ItemsTest {
 public:
  std::string Run(const std::string& map, const std::string& input, uint32_t capacity = 100) {
    return W2h(Sj(map), input, capacity);
  }
};

struct Row {
  const char* map;
  std::string input;
  std::string want;
};

void ExpectRows(WinToHostItems& t, std::initializer_list<Row> rows, uint32_t capacity = 100) {
  for (const Row& r : rows) {
    const std::string got = t.Run(r.map, r.input, capacity);
    EXPECT_EQ(HexOf(got), HexOf(r.want)) << r.map << " on " << U8(r.input);
  }
}

TEST_F(WinToHostItems, CharacterItemsUseTheirTablesAndPads) {
  Tweak([](CodeTables& c) {
    c.ankTables[kUserA].map['A'] = 0x91;
    c.ankTables[kUserB].map['A'] = 0x92;
  });
  const std::string kana = Through("IBM930", "CP932", "ABa");
  const std::string small = Through("IBM939", "CP932", "ABa");
  ASSERT_EQ(HexOf(small), "C1 C2 81");
  const std::string hb(2, '\x40');  // two host ANK blanks
  ExpectRows(*this, {
      {"Ank\t3:5", "ABa", kana + hb},
      {"Ebcdic\t3:5", "ABa", kana + hb},
      {"EbcdicKana\t3:5", "ABa", kana + hb},
      {"EbcdicSmall\t3:5", "ABa", small + hb},
      {"Jis\t3:5", "ABa", "ABa  "},
      {"Binary\t2:4", "ABa", "AB" + std::string(2, '\0')},  // a mainframe pads binary with 0x00
      {"UserA\t1:3", "ABa", "\x91" + hb},
      {"UserB\t1:3", "ABa", "\x92" + hb},
      {"Ank\t3:1\tJis\t1", "ABaZ", H("C1") + "Z"},
      {"Ank\t:$", "AB", H("C1 C2") + std::string(98, '\x40')},  // "$" is the host record length
  });
  MapRun.settings.randomFile = true;
  ExpectRows(*this, {
      {"UserA\t1:3", "ABa", "\x91" + std::string(2, '\0')},
      {"Ank\t1:3", "ABa", H("C1") + hb},
  });
  Tweak([](CodeTables& c) { c.hostPlatform = 1; });  // a Unix host pads binary with blanks
  ExpectRows(*this, {{"Binary\t2:4", "ABa", "AB  "}});
  UseJis8Host();
  ExpectRows(*this, {
      {"Ank\t3:4", "AB\xB1", "AB\xB1 "},
      {"Ebcdic\t2:3", "AB", H("C1 C2 40")},  // Ebcdic translates and pads with 0x40 whatever the host
  });
}

TEST_F(WinToHostItems, StrSelectCapturesTranslatedText) {
  // The value is the host bytes: EBCDIC "ABC" is C1 C2 C3, the text "ﾁﾂﾃ".
  const std::string map = "{Select\tStr}%s\t3{Case\t'ﾁﾂﾃ'}_\t1{Case\t'ABC'}_\t2{Case\tSpace}_\t3{ElseCase}_\t4{EndSelect}";
  auto sel = [&](const char* item) {
    char text[300];
    std::snprintf(text, sizeof text, map.c_str(), item);
    return Run(Proc(text), "ABC").size();
  };
  EXPECT_EQ(sel("Ebcdic"), 1u);
  EXPECT_EQ(sel("Ank"), 1u);
  EXPECT_EQ(sel("Jis"), 2u);
  EXPECT_EQ(sel("UserA"), 3u);  // stores nothing
  EXPECT_EQ(sel("Binary"), 3u);
}

TEST_F(WinToHostItems, NumericWritesHostCharactersFromTheRight) {
  const std::string b4(4, '\x40');
  ExpectRows(*this, {
      {"Numeric", "12345678901234567890", Ebcdic("123456789012345")},  // default width 15
      {"Numeric\t7:9", " 1,234-", b4 + Ebcdic("1234-")},
      {"Numeric", "-12.5", std::string(10, '\x40') + Ebcdic("-12.5")},  // the width as given
      {"Numeric\t6:2", "+3.0D9", Ebcdic("D9")},
      {"Numeric\t3\tJis\t1", "12ab", H("40") + Ebcdic("12") + "b"},
  });
  ExpectRows(*this, {{"Numeric\t2:0-1", "12", b4 + Ebcdic("12")}}, 6);  // failing: the room left
  UseJis8Host();
  ExpectRows(*this, {{"Numeric\t3:4", "-12", " -12"}});
}

TEST_F(WinToHostItems, DisplayTextToZonedAndPacked) {
  ExpectRows(*this, {
      {"Zone\t10:s5.2", "  -123.456", H("F0 F0 F1 F2 F3 F4 D5")},
      {"Zone\t:5", "42", H("F0 F0 F0 F4 F2")},
      {"Zone\t:s3", "12,345  rest of it", H("F3 F4 C5")},  // excess integer digits lost on the left
      {"Zone\t2:s3\tJis\t1", "-12", H("F0 F0 D1") + "2"},
      {"Pack\t10:s5", "42", H("00 04 2C")},
      {"Pack\t10:B4", "42", H("00 42")},
      {"Pack\t:s5", "-42", H("00 04 2D")},
      {"Pack\t:5", "42", H("00 04 2F")},
  });
  UseJis8Host();
  ExpectRows(*this, {
      {"Zone\t10:s5.2", "  -123.456", "001234\xB5"},
      {"Zone\t10:s5.2", "  123.456", "0012345"},
      {"Pack\t:s3", "-42", H("04 2B")},
      {"Pack\t:s3", "42", H("04 23")},
      {"Pack\t:3", "42", H("04 20")},
  });
  UsePcHost();
  Tweak([](CodeTables& c) { c.hostCobolVendor = 4; });  // NEC: negative digits "}JKLMNOPQR"
  ExpectRows(*this, {
      {"Zone\t:s3", "-123", "12L"},
      {"Zone\t:s3", "123", "12C"},
      {"Pack\t:s3", "-42", H("04 2D")},
  });
  MapRun.settings.hostFileData = true;  // host text lines hold no packed fields
  ExpectRows(*this, {{"Pack\t:s3\tJis\t1", "-42", "-"}, {"Zone\t2:s3", "-4", "00M"}});
}

// DispZone, DispPack and DispBin take plain display text ("  -1234.56") by a
// way of their own; the same number with a "," among its integer digits goes
// the general way (NumericItem), which reads it to the same value. Both must
// give the same host bytes: every host kind, signed and unsigned pictures,
// decimals cut or padded, values too wide, and records too short.
TEST_F(WinToHostItems, PlainDisplayTextGivesWhatTheGeneralWayGives) {
  std::mt19937 rng(5412);
  const char* items[] = {"DispZone\t*:s7.2", "DispZone\t*:5", "DispZone\t*:s3", "DispZone\t*:018",
                         "DispPack\t*:s9.2", "DispPack\t*:s5", "DispPack\t*:s13.2", "DispPack\t*:B4",
                         "DispBin\t*:i4s", "DispBin\t*:i2s", "DispBin\t*:i8s.2",
                         "DispBin\t*:i2u", "DispBin\t*:i1s", "DispBin\t*:i4Ns3.1", "DispBin\t*:i8"};
  for (int host = 0; host < 3; ++host) {
    if (host == 0) UseEbcdicHost();
    if (host == 1) UseJis8Host();
    if (host == 2) UsePcHost();
    for (const char* item : items) {
      Compile(Sj(item), zq::WinToHost);
      for (int round = 0; round < 150; ++round) {
        std::string ints = std::to_string(rng() % 1000000000ULL) + std::to_string(rng() % 1000000000ULL);
        ints = ints.substr(ints.size() - std::min<size_t>(ints.size(), 2 + rng() % 19));
        std::string fraction = std::to_string(rng()) + std::to_string(rng());
        fraction.resize(rng() % 5 == 0 ? 0 : rng() % fraction.size());
        const std::string sign = rng() % 3 == 0 ? "-" : rng() % 4 == 0 ? "+" : "";
        const std::string lead(rng() % 3, ' ');
        const std::string tail = fraction.empty() && rng() % 2 ? "." : rng() % 3 == 0 ? " " : "";
        const std::string point = fraction.empty() ? "" : ".";
        const size_t comma = 1 + rng() % (ints.size() - 1);
        const std::string plain = lead + sign + ints + point + fraction + tail;
        const std::string general = lead + sign + ints.substr(0, comma) + "," + ints.substr(comma) + point + fraction + tail;
        const uint32_t capacity = round % 7 == 0 ? rng() % 10 : 40;
        const std::string fast = RunRecord(plain, zq::WinToHost, capacity, CodeValues.hostAnkBlank);
        const std::string want = RunRecord(general, zq::WinToHost, capacity, CodeValues.hostAnkBlank);
        ASSERT_EQ(HexOf(fast), HexOf(want)) << item << " '" << plain << "' '" << general << "' host " << host
                                            << " capacity " << capacity;
      }
    }
  }
}

TEST_F(WinToHostItems, NumericItemsAndWhereTheyStop) {
  Tweak([](CodeTables& c) { c.winCobolVendor = 4; });
  // In PutData: Windows zoned and display fields only.
  ExpectRows(*this, {
      {"ZZ\ts3:s3", "12L", H("F1 F2 D3")},
      {"ZoneZone\ts3:s5", "12C", H("F0 F0 F1 F2 C3")},
      {"ZonePack\ts3:s3", "12L", H("12 3D")},
      {"ZoneDisp\ts3", "12L", Ebcdic("-123")},
      {"ZoneDisp\ts3.1:7", "123L", Ebcdic(" -123.3")},
      {"ZoneDisp\ts03", "01K", Ebcdic("-012")},
      {"DispBin\t6:i2s", "  -123", H("FF 85")},
      {"ZoneBin\ts3:i2s", "12L", H("FF 85")},
      {"ZoneBin\ts3:i2Xs", "12L", H("85 FF")},
      {"PackZone\ts3:s3\tJis\t1", H("12 3D"), H("12")},
      {"PackDisp\ts5\tJis\t1", H("12 34 5D"), H("12")},
      {"BinDisp\ti2s\tJis\t1", H("FE FF"), H("FE")},
      {"BinBin\ti2:i2\tJis\t1", H("34 12"), H("34")},
      {"BinaryX\t2\tJis\t1", H("01 02"), H("01")},
  });
  MapRun.settings.randomFile = true;
  ExpectRows(*this, {
      {"BinBin\ti2:i2", H("34 12"), H("12 34")},  // big-endian host byte order
      {"BinBin\ti2:i2X", H("34 12"), H("34 12")},
      {"PackZone\ts3:s3", H("12 3D"), H("F1 F2 D3")},
      {"PackPack\ts5:B6", H("12 34 5D"), H("01 23 45")},
      {"PackDisp\ts5", H("12 34 5D"), Ebcdic("-12345")},
      {"BinDisp\ti2s", H("FE FF"), Ebcdic("    -2")},
      {"BinZone\ti2s:s5", H("85 FF"), H("F0 F0 F1 F2 D3")},
      {"BinPack\ti2s:s5", H("85 FF"), H("00 12 3D")},
      {"PackBin\ts5:i4s", H("12 34 5D"), H("FF FF CF C7")},
      {"BinaryX\t2", H("01 02"), H("02 01")},
  });
  Tweak([](CodeTables& c) { c.hostByteOrder = 1; });
  ExpectRows(*this, {{"BinBin\ti2:i2", H("34 12"), H("34 12")}, {"BinBin\ti2:i2N", H("34 12"), H("12 34")}});
  // A PC-style host written as text lines takes no packed or binary fields (a
  // Random Windows file still).
  UsePcHost();
  Tweak([](CodeTables& c) { c.hostCobolVendor = 4; });
  MapRun.settings.hostFileData = true;
  ExpectRows(*this, {
      {"ZZ\ts3:s3", "12s", "12L"},  // Windows vendor 0: "s" is -3
      {"ZonePack\ts3:s3\tJis\t1", "12s", "1"},
      {"DispBin\t3:i2s\tJis\t1", "-12", "-"},
      {"BinaryX\t2\tJis\t1", "AB", "A"},
      {"BinZone\ti2s:s5", H("85 FF"), "0012L"},  // a Random file: zoned host text is fine
  });
}

TEST_F(WinToHostItems, SelectValues) {
  const std::string intMap = "{Select\tInt}%s{Case\t-123}_\t1{Case\t42}_\t2{ElseCase}_\t3{EndSelect}";
  auto sel = [&](const std::string& pattern, const char* item, const std::string& in) {
    char text[300];
    std::snprintf(text, sizeof text, pattern.c_str(), item);
    return Run(Proc(text), in).size();
  };
  EXPECT_EQ(sel(intMap, "Zone\t6:s3", "  -123"), 1u);
  EXPECT_EQ(sel(intMap, "Pack\t2:s3", "42"), 2u);
  EXPECT_EQ(sel(intMap, "Pack\t3:s3", "12a"), 3u);  // not a number: only ElseCase
  EXPECT_EQ(sel(intMap, "ZoneZone\ts3", "12s"), 1u);
  EXPECT_EQ(sel(intMap, "ZoneZone\ts3", "1x2"), 3u);
  EXPECT_EQ(sel(intMap, "BY\t42", ""), 2u);
  const std::string decMap = "{Select\tDec}%s{Case\t-0.5}_\t1{Case\t0.5}_\t2{ElseCase}_\t3{EndSelect}";
  EXPECT_EQ(sel(decMap, "Zone\t4:s1.1", "-0.5"), 1u);
  EXPECT_EQ(sel(decMap, "Zone\t4:s1.1", " .5"), 2u);
  const std::string strMap = "{Select\tStr}%s{Case\tSpace}_\t1{ElseCase}_\t2{EndSelect}";
  EXPECT_EQ(sel(strMap, "Zone\t3:s3", "123"), 1u);
  EXPECT_EQ(sel(strMap, "KanjiMix\t3", Sj("A亜")), 1u);
  EXPECT_EQ(sel(strMap, "Numeric\t3", "123"), 1u);
  EXPECT_EQ(sel(strMap, "Date\tyymmdd:yyyymmdd", "991231"), 1u);
}

TEST_F(WinToHostItems, KanjiFields) {
  const std::string a = IbmKanji("亜"), i = IbmKanji("伊");
  ExpectRows(*this, {
      {"Kanji\t4:5", Sj("亜伊"), a + i + H("40")},
      {"Kanji\t4:3", Sj("亜伊"), a + H("40")},
      {"Kanji\t6:4", Sj("亜　伊"), a + H("40 40")},
      {"Kanji\t2:4", "\xB6\xDE", IbmKanji("ガ") + H("40 40")},  // the voiced mark joins its kana
      {"Kanji\t1:2", "A", IbmKanji("Ａ")},
      {"Kanji\t1", "A", H("40")},  // one byte of room holds no kanji
      {"Kanji\t3:6", "\x01" + Sj("亜"), a + H("40 40 40 40")},  // control characters are skipped
      {"Kanji\t2:4", "  ", H("40 40 40 40")},
      {"KanjiMix\t3:8", Sj("A亜"), H("C1 0E") + a + H("0F 40 40 40")},
  });
  Tweak([](CodeTables& c) { c.kanjiMethodList[0].flags |= kMethodWinBlankHalf; });
  ExpectRows(*this, {{"Kanji\t4:4", "  " + Sj("亜"), H("40 40") + a}});  // two blanks are one kanji blank
  UseEbcdicHost();
  // A character without a host counterpart: the host form of the substitute, logged.
  ClearUnconvertedKanjiLog(kLogWinToHost);
  LogSite = KanjiLogSite{};
  EXPECT_EQ(HexOf(Run("Jis\t1\tKanji\t2", "A\x87\x40")), HexOf("A" + IbmKanji("〓")));  // ① has no IBM code
  ASSERT_EQ(UnconvertedLogs[kLogWinToHost].entryCount, 1);
  const UnconvertedKanjiEntry& e = UnconvertedLogs[kLogWinToHost].entries[0];
  EXPECT_EQ(e.code, 0x8740u);
  EXPECT_EQ(e.firstItem, 2);
  EXPECT_EQ(e.firstInputPosition, 1);
  // In a Str Select the host characters are the value.
  ASSERT_EQ(a.size(), 2u);
  ASSERT_TRUE(a[0] >= 'A' && a[0] <= 'z' && a[1] >= 'A' && a[1] <= 'z') << HexOf(a);
  const std::string strMap = "{Select\tStr}Kanji\t2{Case\t'" + a + "'}_\t1{ElseCase}_\t2{EndSelect}";
  EXPECT_EQ(Run(Proc(strMap), Sj("亜")).size(), 1u);
  EXPECT_EQ(Run(Proc(strMap), Sj("伊")).size(), 2u);
}

TEST_F(WinToHostItems, ShiftCodes) {
  ExpectRows(*this, {
      {"!I", "", H("0E")},
      {"!I\t5", "", H("0E 05")},
      {"!I\t.", "", H("0E 02")},  // "." counts the length byte
      {"!I\t0-1", "", H("0E FF")},
      {"!O", "", H("0F")},
      {"!I\tKanji\t2\t!O", Sj("亜"), H("0E") + IbmKanji("亜") + H("0F")},
  });
  // With one byte of room the shift-in fits and its length byte not; with none, nothing.
  ExpectRows(*this, {{"Jis\t1\t!I\t5", "A", "A\x0E"}, {"Jis\t2\t!I\t5", "AB", "AB"}}, 2);
  ExpectRows(*this, {{"Jis\t2\t!I\t5", "AB", H("41 42 0E")}}, 3);
  // A method without shift codes writes only the length byte.
  UsePcHost();
  ExpectRows(*this, {{"!I\t5\t!O", "", H("05")}});
  // In a Select nothing is written.
  UseEbcdicHost();
  EXPECT_EQ(Run(Proc("{Select\tInt}!I\t5\t!O\tBY\t1{Case\t1}Jis\t1{EndSelect}"), "A"), "A");
}

TEST_F(WinToHostItems, DelimitedHostText) {
  UsePcHost();
  MapRun.settings.hostFileData = true;
  MapRun.settings.hostDelimited = true;
  MapRun.settings.compress = true;
  ExpectRows(*this, {
      {"Ank\t5\t,\tAnk\t5", "AB   XY   ", "AB\xFFXY   "},
      {"Ank\t5\t,\tAnk\t5\t,", "AB   XY   ", "AB\xFFXY\xFF"},
      {"Ank\t2\t\"", "AB", "AB\""},
      {"Ank\t2\t!R\tAnk\t1", "ABC", "AB\xFF\r\nC"},
      {"Ank\t2\t!N", "AB", "AB\xFF\r\n"},
      {"Jis\t,", Sj("A　 "), "A\xFF"},
  });
  MapRun.settings.compress = false;
  ExpectRows(*this, {{"Ank\t3\t,", "AB ", "AB \xFF"}});
  MapRun.settings.hostDelimited = false;  // plain host text lines
  ExpectRows(*this, {
      {"Ank\t2\t,\tAnk\t1", "ABC", "ABC"},
      {"Ank\t2\t!R\tAnk\t1", "ABC", "ABC"},
      {"Ank\t2\t!N\tAnk\t1", "ABC", "AB\r\nC"},
  });
  MapRun.settings.hostFileData = false;  // fixed records: "!R" ends a line too
  ExpectRows(*this, {{"Ank\t2\t!R\tAnk\t1", "ABC", "AB\r\nC"}});
  UsePcHost(kKanjiEuc);  // EUC lines end in LF; its full-width blank is A1 A1
  MapRun.settings.hostFileData = true;
  MapRun.settings.hostDelimited = true;
  MapRun.settings.compress = true;
  ExpectRows(*this, {
      {"Ank\t2\t!N", "AB", "AB\xFF\n"},
      {"Jis\t,", "A\xA1\xA1 ", "A\xFF"},
      {"Jis\t,", "\xB0\xA1\xA1\xA1", "\xB0\xA1\xFF"},
      {"Jis\t,", "\xB0\xA1\xA1", "\xB0\xA1\xA1\xFF"},  // A1 A1 across two characters is no blank
      {"Jis\t,", "\x8F\xA1\xA1", "\x8F\xA1\xA1\xFF"},  // nor inside a three-byte character
  });
  // A mainframe host has no line ends and no delimited text.
  UseEbcdicHost();
  ExpectRows(*this, {{"Jis\t1\t,\t!R\t!N\t\"\tJis\t1", "AB", "AB"}});
}

TEST_F(WinToHostItems, DelimitedWindowsInput) {
  auto run = [&](const char* map, std::vector<std::string> fields, uint32_t capacity = 100) {
    Compile(Sj(map), zq::WinToHost);
    RunFields(fields, zq::WinToHost, capacity, 0x40);
    return WholeRecord();
  };
  EXPECT_EQ(HexOf(run("Zone\t:5\t,\tAnk\t:10", {"12", "XYZ"}, 20)),
            HexOf(H("F0 F0 F0 F1 F2") + Ebcdic("XYZ") + std::string(12, '\x40')));
  EXPECT_EQ(HexOf(run("@@\t2\tJis", {"A", "B", "C"}, 2)), HexOf("C\x40"));
  EXPECT_EQ(HexOf(run("@@\t$\tJis\t:1", {"A", "B", "C"}, 2)), HexOf(" \x40"));
}

TEST_F(WinToHostItems, Dates) {
  ExpectRows(*this, {
      {"Date\tyymmdd:yyyy-mm-dd", "991231", Ebcdic("1999/12/31")},
      {"DateDelim\tHYPHEN\tDate\tyyyymmdd:nyy-mm-dd", "19890108", Ebcdic("H01-01-08")},
      {"Year\tS25\tDate\tyymmdd:yyyymmdd", "640107", Ebcdic("19890107")},
  });
  UseJis8Host();
  ExpectRows(*this, {{"Date\tyymmdd:yyyy-mm-dd", "991231", "1999/12/31"}});
}

TEST_F(WinToHostItems, Positions) {
  ExpectRows(*this, {
      {"@\t2:3\tJis\t1", "ABCD", H("40 40 40") + "C"},
      {"^\t2\t_\t2\tJis\t1", "ABCD", H("40 40") + "C"},
      {"_\t$-1\tJis\t1", "AB", std::string(9, '\x40') + "A"},  // "$" is the host record length
      {"@\t:99", "AB", std::string(10, '\x40')},
  }, 10);
}

// Whatever the map and the record, nothing is written past the host record.
TEST_F(WinToHostItems, NeverWritesPastTheRecord) {
  const char* maps[] = {
      "Zone\t:s9",   "Pack\t:s17",   "Numeric",      "Numeric\t3:9",  "Kanji\t8",
      "Kanji\t2:9",  "KanjiMix\t8",  "Ank\t9",       "EbcdicSmall\t2:9", "_\t9\tAnk",
      "@\t:9\tAnk",  "ZoneDisp\ts9", "BinDisp\ti8s:30", "Date\tyyyymmdd:yyyy-mm-dd", "ZoneZone\ts9",
      "!I\t5\t!I\t5", "!O\t!O\t!O\t!O", "Ank\t2\t,\t,\t!R", "Ank\t3\t!N", "UserA\t1:9",
      "BinBin\ti8:i8", "BinaryX",     "PackBin\ts9:i8",
  };
  const std::string input = "123456789" + Sj("亜伊宇") + "12345678";
  for (bool random : {false, true}) {
    MapRun.settings.randomFile = random;
    MapRun.settings.hostFileData = !random;
    MapRun.settings.hostDelimited = !random;
    if (random) UseEbcdicHost(); else UsePcHost();
    for (const char* map : maps) {
      std::memset(MapOutput.bytes, 0xEE, 64);
      Compile(Sj(map), zq::WinToHost);
      LoadInputRecord(reinterpret_cast<const uint8_t*>(input.data()), static_cast<uint32_t>(input.size()));
      ResetOutputRecord(3, 0x40);
      RunMapRecord(program_);
      EXPECT_LE(MapOutput.used, 3u) << map;
      EXPECT_LE(MapOutput.position, 3u) << map;
      for (int k = 3; k < 64; ++k) ASSERT_EQ(MapOutput.bytes[k], 0xEE) << map << " byte " << k;
    }
  }
}

}  // namespace
}  // namespace zq
