// Field items of GetData and GetRand: each item compiled in a map, run over
// one host record, and the Windows record checked.
#include <cstring>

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

class HostToWinItems : public test::ItemsTest {
 protected:
  // Runs `map` on `input`; the output record is `capacity` bytes.
  std::string Run(const std::string& map, const std::string& input, uint32_t capacity = 100) {
    return H2w(Sj(map), input, capacity);
  }
};

struct Row {
  const char* map;
  std::string input;
  std::string want;
};

void ExpectRows(HostToWinItems& t, std::initializer_list<Row> rows, uint32_t capacity = 100);

TEST_F(HostToWinItems, CharacterItemsUseTheirTablesAndPads) {
  Tweak([](CodeTables& c) {
    c.ankTables[kUserA].map[0xC1] = 'u';
    c.ankTables[kUserB].map[0xC1] = 'v';
  });
  const std::string in = H("C1 C2 81");
  const std::string kana = Through("CP932", "IBM930", in);   // A B ｱ
  const std::string small = Through("CP932", "IBM939", in);  // A B a
  ASSERT_EQ(small, "ABa");
  ExpectRows(*this, {
      {"Ank\t3:5", in, kana + "  "},
      {"Ebcdic\t3:5", in, kana + "  "},
      {"EbcdicKana\t3:5", in, kana + "  "},
      {"EbcdicSmall\t3:5", in, small + "  "},
      {"Jis\t3:5", in, in + "  "},
      {"Binary\t2:4", in, in.substr(0, 2) + "  "},
      {"UserA\t1:3", in, "u  "},
      {"UserB\t1:3", in, "v  "},
      {"Ank\t3:1\tJis\t1", in + "Z", "AZ"},  // the whole input count is consumed
      {"Ank\t9:2", in, "AB"},                 // a width beyond the record takes what is left
      {"Ank", in, kana},
  });
  MapRun.settings.randomFile = true;  // Binary and the user tables pad with 0x00 there
  ExpectRows(*this, {
      {"Binary\t2:4", in, in.substr(0, 2) + std::string(2, '\0')},
      {"UserA\t1:3", in, "u" + std::string(2, '\0')},
      {"UserB\t1:3", in, "v" + std::string(2, '\0')},
      {"Ank\t1:3", in, "A  "},
  });
}

TEST_F(HostToWinItems, Jis8HostLeavesAnkAlone) {
  UseJis8Host();
  ExpectRows(*this, {
      {"Ank\t3", "AB\xB1", "AB\xB1"},
      {"Ebcdic\t2", H("C1 C2"), "AB"},  // Ebcdic always translates
  });
}

TEST_F(HostToWinItems, StrSelectCapturesTranslatedText) {
  const std::string map = "{Select\tStr}%s\t3{Case\t'ABa'}Jis\t1{Case\tSpace}Jis\t3{ElseCase}Jis\t2{EndSelect}";
  auto with = [&](const char* item) {
    char text[200];
    std::snprintf(text, sizeof text, map.c_str(), item);
    return Run(HostToWinItems::Proc(text), H("C1 C2 81"));
  };
  EXPECT_EQ(with("EbcdicSmall"), H("C1"));        // "ABa"
  EXPECT_EQ(with("Ebcdic"), H("C1 C2"));          // "ABｱ"
  EXPECT_EQ(with("UserA"), H("C1 C2 81"));        // stores nothing: compares as blank
  EXPECT_EQ(with("Binary"), H("C1 C2 81"));
}

TEST_F(HostToWinItems, NumericKeepsTheNumberFromTheRight) {
  const std::string digits20 = Ebcdic("12345678901234567890");
  ExpectRows(*this, {
      {"Numeric\t7:5", Ebcdic(" 1,234-"), "1234-"},
      {"Numeric\t7:8", Ebcdic(" 1,234-"), "   1234-"},
      {"Numeric\t5", Ebcdic("-1.5e"), "-1.5e"},
      {"Numeric\t6:2", Ebcdic("+3.0D9"), "D9"},
      {"Numeric", digits20, "123456789012345"},           // default input width 15
      {"Numeric\t50", Ebcdic("42"), "42"},                 // the width beyond the record: what is left
      {"Numeric\t3\tJis\t1", Ebcdic("12ab"), " 12" + Ebcdic("b")},
  });
  // In a Select it writes nothing and stores nothing.
  EXPECT_EQ(Run(Proc("{Select\tInt}Numeric\t2{Case\t12}Jis\t1{ElseCase}Jis\t2{EndSelect}"), Ebcdic("12")),
            Ebcdic("12"));
}

TEST_F(HostToWinItems, ZoneAndPackGiveDisplayText) {
  ExpectRows(*this, {
      {"Zone\ts3.1", H("F1 F2 F3 D4"), "-123.4"},
      {"Zone\ts3.1:4", H("F1 F2 F3 D4"), "23.4"},
      {"Zone\ts3.1:8", H("F1 F2 F3 D4"), "  -123.4"},
      {"Zone\ts3.1:$+2", H("F1 F2 F3 D4"), "  -123.4"},  // "$" is the natural width
      {"Zone\ts3.1:40", H("F1 F2 F3 D4"), std::string(34, ' ') + "-123.4"},
      {"Zone\t5", H("F0 F0 F0 F4 F2"), "   42"},
      {"Zone\t05", H("F0 F0 F0 F4 F2"), "00042"},
      {"Zone\ts3", H("F1 F2 C3"), " 123"},
      {"Zone\t3", H("C1 F2 F3"), "A23"},  // a letter travels as a letter
      {"Pack\ts5", H("12 34 5D"), "-12345"},
      {"Pack\tB4", H("12 34"), "1234"},
      {"Pack\ts3.2", H("12 34 5C"), " 123.45"},
      {"Pack\t3", H("1A 2F"), "1A2"},
      {"Pack\t4", H("00 00 1F"), "   1"},
  });
  ExpectRows(*this, {{"Zone\ts3.1:0-1", H("F1 F2 F3 D4"), "    -123.4"}}, 10);  // failing: the room left
  UseJis8Host();
  ExpectRows(*this, {
      {"Zone\ts3.1", "123\xB4", "-123.4"},
      {"Zone\ts3.1", "1234", " 123.4"},
      {"Pack\ts5", H("12 34 5B"), "-12345"},
      {"Pack\ts5", H("12 34 53"), " 12345"},
  });
  UsePcHost();
  Tweak([](CodeTables& c) { c.hostCobolVendor = 4; });  // NEC: "{ABCDEFGHI" / "}JKLMNOPQR"
  ExpectRows(*this, {
      {"Zone\ts4", "123M", "-1234"},
      {"Zone\ts4", "123D", " 1234"},
      {"Zone\ts4", "123x", " 123x"},  // not in the row: kept, positive
      {"Pack\ts5", H("12 34 5D"), "-12345"},
  });
  MapRun.settings.hostFileData = true;  // a PC-style host read as text: no packed fields
  ExpectRows(*this, {{"Pack\ts5\tJis\t1", H("12 34 5D"), H("12")}});
}

TEST_F(HostToWinItems, ShortFieldDoesNothing) {
  EXPECT_EQ(Run("Ank\t1\tZone\t3", H("C1 F1 F2")), "A");
  EXPECT_EQ(MapInput.position, 1u);
  EXPECT_EQ(Run("Zone\ts3\tJis\t2", H("F1 F2")), H("F1 F2"));
  EXPECT_EQ(Run("Pack\ts5\tJis\t2", H("12 34")), H("12 34"));
}

TEST_F(HostToWinItems, ZonedAndPackedToWindowsFields) {
  Tweak([](CodeTables& c) { c.winCobolVendor = 4; });
  ExpectRows(*this, {
      {"ZZ\ts3:s3", H("F1 F2 D3"), "12L"},
      {"ZoneZone\ts3", H("F1 F2 D3"), "12L"},                // a missing second picture is the first
      {"ZoneZone\t:s3", H("F1 F2 D3"), "12L"},               // an empty first one is the second
      {"ZoneZone\ts3:s5.1", H("F1 F2 D3"), "00123}"},
      {"ZoneZone\ts3:3", H("F1 F2 D3"), "123"},              // unsigned output: plain digits
      {"PackZone\ts5:s5", H("12 34 5D"), "1234N"},
      {"PackZone\ts5:s3", H("12 34 5C"), "34E"},             // excess integer digits lost on the left
      {"DispZone\t6:s5", Ebcdic("  -123"), "0012L"},
      {"DispZone\t4:s2.1", Ebcdic("1.25"), "01B"},           // excess decimals lost on the right
  });
  // Packed and binary Windows fields have no place in a Data file.
  ExpectRows(*this, {
      {"PackPack\ts5:s7\tJis\t1", H("12 34 5D"), H("12")},
      {"ZonePack\ts3:s3\tJis\t1", H("F1 F2 D3"), H("F1")},
      {"DispPack\t3:s3\tJis\t1", Ebcdic("-12"), Ebcdic("-")},
  });
  MapRun.settings.randomFile = true;
  ExpectRows(*this, {
      {"PackPack\ts5:s7", H("12 34 5D"), H("00 12 34 5D")},
      {"PackPack\tB4:s4", H("12 34"), H("01 23 4C")},
      {"ZonePack\ts3:s3", H("F1 F2 D3"), H("12 3D")},
      {"ZonePack\ts3:3", H("F1 F2 D3"), H("12 3F")},
      {"DispPack\t4:s3", Ebcdic("-12 "), H("01 2D")},
  });
}

TEST_F(HostToWinItems, BinaryFields) {
  ExpectRows(*this, {
      {"BinDisp\ti2s", H("FF FE"), "    -2"},  // big-endian host, default width 5 + 1
      {"BinDisp\ti2s:3", H("FF FE"), " -2"},
      {"BinDisp\ti2Xs", H("FE FF"), "    -2"},
      {"BinDisp\ti2s5.2", H("00 7B"), "     1.23"},
      {"BinDisp\ti4u0", H("00 00 00 2A"), "0000000042"},
      {"BinDisp\ti1u", H("FF"), "255"},
      {"BinZone\ti2s:s5", H("FF 85"), "0012s"},
      {"BinZone\ti2s3", H("FF 85"), "12s"},  // a missing picture: the binary picture's digits
  });
  Tweak([](CodeTables& c) { c.hostByteOrder = 1; });
  ExpectRows(*this, {
      {"BinDisp\ti2s", H("FE FF"), "    -2"},
      {"BinDisp\ti2Ns", H("FF FE"), "    -2"},
  });
  Tweak([](CodeTables& c) { c.hostByteOrder = 0; });
  // Binary Windows fields are written in a Random file only.
  ExpectRows(*this, {{"BinBin\ti1u:i1s\tJis\t1", H("C8"), H("C8")},
                     {"ZoneBin\ts3:i2s\tJis\t1", H("F1 F2 D3"), H("F1")}});
  MapRun.settings.randomFile = true;
  ExpectRows(*this, {
      // 200 fits the unsigned maximum of one byte: a signed byte gets its bit
      // pattern; only beyond 255 (or 65535 for two bytes) the sign bit alone.
      {"BinBin\ti1u:i1s", H("C8"), H("C8")},
      {"DispBin\t10:i2s", Ebcdic("     65535"), H("FF FF")},
      {"DispBin\t10:i2s", Ebcdic("     65536"), H("00 80")},
      {"BinBin\ti1u:i1u", H("C8"), H("C8")},
      {"BinBin\ti2u:i1u", H("01 2C"), H("80")},
      {"BinBin\ti2s:i2s", H("FF FE"), H("FE FF")},
      {"BinBin\ti2s:i2Ns", H("FF FE"), H("FF FE")},
      {"BinBin\ti2s", H("FF FE"), H("FE FF")},
      {"ZoneBin\ts3:i2s", H("F1 F2 D3"), H("85 FF")},
      {"ZoneBin\t:i2s3", H("F1 F2 D3"), H("85 FF")},
      {"PackBin\ts5:i4s", H("12 34 5D"), H("C7 CF FF FF")},
      {"BinPack\ti2s:s5", H("FF 85"), H("00 12 3D")},
      {"DispBin\t6:i2s", Ebcdic("  -123"), H("85 FF")},
      {"DispBin\t6:i1s", Ebcdic("   300"), H("80")},  // does not fit: the sign bit alone
  });
  // With a PC-style host read as text lines there are no binary host fields.
  UsePcHost();
  MapRun.settings.hostFileData = true;
  ExpectRows(*this, {{"BinDisp\ti2s\tJis\t1", H("FF FE"), H("FF")},
                     {"BinZone\ti2s:s5\tJis\t1", H("FF 85"), H("FF")}});
}

TEST_F(HostToWinItems, BinaryXReversesInARandomFileOnly) {
  EXPECT_EQ(Run("BinaryX\t2\tJis\t1", H("01 02 03")), H("01"));
  MapRun.settings.randomFile = true;
  EXPECT_EQ(Run("BinaryX\t4", H("01 02 03 04 05")), H("04 03 02 01"));
  EXPECT_EQ(Run("BinaryX", H("01 02 03 04 05")), H("05 04 03 02 01"));
  EXPECT_EQ(Run("BinaryX", H("01 02 03 04 05"), 3), H("03 02 01"));
}

TEST_F(HostToWinItems, DatesWithRulesAndEras) {
  ExpectRows(*this, {
      {"Date\tyymmdd:yyyy-mm-dd", Ebcdic("991231"), "1999/12/31"},
      {"Date\tyymmdd:yyyy-mm-dd", Ebcdic("291231"), "2029/12/31"},
      {"Date\tyymmdd:yyyy-mm-dd", Ebcdic("301231"), "1930/12/31"},
      {"DateDelim\tHYPHEN\tDate\tyymmdd:yyyy-mm-dd", Ebcdic("991231"), "1999-12-31"},
      {"DateDelim\tPERIOD\tDate\tyymmdd:yyyy-mm-dd", Ebcdic("991231"), "1999.12.31"},
      {"Date\tyyyymmdd:nyy-mm-dd", Ebcdic("19890108"), "H01/01/08"},
      {"Date\tyyyymmdd:gyymmdd", Ebcdic("19890108"), "4010108"},
      {"Date\tyyyymmdd:nyy-mm-dd", Ebcdic("18680101"), "M01/01/01"},
      {"Date\tyyyymmdd:nyy-mm-dd", Ebcdic("19120730"), "T01/07/30"},
      {"Date\tyyyymmdd:nyy-mm-dd", Ebcdic("19261225"), "S01/12/25"},
      {"Date\tyyyymmdd:nyy-mm-dd", Ebcdic("19881231"), "S63/12/31"},
      {"Date\tnyy-mm-dd:yyyymmdd", Ebcdic("H01-01-08"), "19890108"},
      {"Date\tgyymmdd:yyyy-mm-dd", Ebcdic("3640107"), "1989/01/07"},
      {"Year\tW50\tDate\tyymmdd:yyyymmdd", Ebcdic("491231"), "20491231"},
      {"Year\tW50\tDate\tyymmdd:yyyymmdd", Ebcdic("501231"), "19501231"},
      {"Year\tSHeisei\tDate\tyymmdd:yyyymmdd", Ebcdic("010108"), "19890108"},
      {"Year\t:S88\tDate\tyyyymmdd:yymmdd", Ebcdic("19890108"), "010108"},
      {"Date\tyyyymmdd:yyyy-mm-dd\tJis\t1", Ebcdic("1999123"), "1999/12/03"},  // short input: a one-digit day
  });
  // The rules and the delimiter start afresh with every record.
  Compile(Sj("Date\tyymmdd:yy-mm-dd\tYear\tS25:S25\tDateDelim\tHYPHEN"), zq::HostToWin);
  EXPECT_EQ(RunRecord(Ebcdic("991231"), zq::HostToWin), "99/12/31");
  EXPECT_EQ(RunRecord(Ebcdic("991231"), zq::HostToWin), "99/12/31");
  // In a Select a Date stores and writes nothing.
  EXPECT_EQ(Run(Proc("{Select\tStr}Date\tyymmdd:yyyymmdd{Case\tSpace}Jis\t1{EndSelect}"), Ebcdic("991231")),
            Ebcdic("9"));
}

TEST_F(HostToWinItems, Positions) {
  const std::string in = "ABCDEF";
  ExpectRows(*this, {
      {"@\t3\tJis\t2", in, "DE"},
      {"@\t:5\tJis\t1", in, "     A"},
      {"@\t.+2:.+3\tJis\t1", in, "   C"},
      {"@\t99\tJis\t1", in, ""},
      {"@\t1-2\tJis\t1", in, ""},                 // an invalid value: the end of the input
      {"@\t:1-2", in, std::string(10, ' ')},     // an invalid output value: the capacity
      {"@\t:99\tJis\t1", in, std::string(10, ' ')},
      {"Jis\t3\t@\t0\tJis\t1", in, "ABCA"},
      {"^\tJis\t1", in, "B"},
      {"^\t3\tJis\t1", in, "D"},
      {"@\t5\t^\tJis\t1", in, "F"},              // a bare "^" does not step onto the end
      {"^\t99\tJis\t1", in, ""},
      {"^\t0-1\tJis\t1", in, ""},
      {"_\tJis\t1", in, " A"},
      {"_\t3\tJis\t1", in, "   A"},
      {"_\t99", in, std::string(10, ' ')},
      {"Jis\t2\t_\t$-1\tJis\t1", in, "AB C"},      // "$" of an output width: the used length
  }, 10);
  // A selector moves no output.
  EXPECT_EQ(Run(Proc("{Select\tInt}@\t1:5\t_\t3\tBY\t.{Case\t1}Jis\t1{EndSelect}"), in), "A");
}

TEST_F(HostToWinItems, DelimitedOutputFields) {
  MapRun.settings.delimitedOutput = true;
  MapRun.settings.compress = true;
  const std::string in = Ebcdic("ABCDE  XY ");
  ExpectRows(*this, {
      {"Ank\t5\t,\tAnk\t5", in, "ABCDE\xFF  XY "},
      {"Ank\t5\t,\tAnk\t5\t,", in, "ABCDE\xFF  XY\xFF"},
      {"Ank\t2\t\"", in, "AB\""},
      {"Ank\t2\t!R\tAnk\t1", in, "AB\xFF\r\nC"},
      {"Ank\t2\t!N", in, "AB\xFF\r\n"},
      {"Jis\t,", Sj("A　 　"), "A\xFF"},           // full-width blanks are blanks too
      {"Jis\t3\t,", Sj("ａ@"), Sj("ａ@") + "\xFF"},   // 0x81 0x40 across two characters is none
      {"Jis\t5\t,", Sj("ａ@  "), Sj("ａ@") + "\xFF"},
      {"Jis\t4\t,", Sj("亜　"), Sj("亜") + "\xFF"},
  });
  // The end of the last field is where the next item starts writing.
  Compile(Sj("Ank\t5\t,"), zq::HostToWin);
  RunRecord(in, zq::HostToWin);
  EXPECT_EQ(MapOutput.position, 6u);
  EXPECT_EQ(MapOutput.fieldEnd, 5);
  MapRun.settings.compress = false;
  ExpectRows(*this, {{"Ank\t5\t,\tAnk\t5\t,", in, "ABCDE\xFF  XY \xFF"}});
  // A separator that does not fit is left out.
  ExpectRows(*this, {{"Ank\t2\t,", in, "AB"}, {"Ank\t1\t!N", in, "A\xFF"}}, 2);
  // Outside a delimited output only the line ends act.
  MapRun.settings.delimitedOutput = false;
  ExpectRows(*this, {
      {"Ank\t2\t,\tAnk\t1", in, "ABC"},
      {"Ank\t2\t\"\tAnk\t1", in, "ABC"},
      {"Ank\t2\t!R\tAnk\t1", in, "ABC"},
      {"Ank\t2\t!N\tAnk\t1", in, "AB\r\nC"},
  });
  MapRun.settings.randomFile = true;
  ExpectRows(*this, {{"Ank\t2\t!R\tAnk\t1", in, "AB\r\nC"}});
}

TEST_F(HostToWinItems, DelimitedInputFields) {
  auto run = [&](const char* map, std::vector<std::string> fields) {
    Compile(Sj(map), zq::HostToWin);
    return RunFields(fields, zq::HostToWin);
  };
  const std::vector<std::string> f = {"AB", "CD", "EF"};
  EXPECT_EQ(run("Jis\t,\tJis\t,\tJis", f), "ABCDEF");
  EXPECT_EQ(run("Jis\t,\t,\t,\tJis", f), "AB");
  EXPECT_EQ(run("@@\t2\tJis", f), "EF");
  EXPECT_EQ(run("@@\t.+1\tJis", f), "CD");
  EXPECT_EQ(run("@@\t$-1\tJis", f), "EF");
  EXPECT_EQ(run(",\t@@\t.\tJis", f), "CD");
  EXPECT_EQ(run("@@\t9\tJis", f), "");
  EXPECT_EQ(run("@@\t0-1\tJis", f), "");  // an invalid value passes over all fields
  // Without a delimited input "@@" does nothing.
  EXPECT_EQ(Run("@@\t1\tJis", "AB"), "AB");
  // A selector may move to another field; the Select puts the field back.
  EXPECT_EQ(run("{Didoz\t98}{M:Proc}{Select\tStr}Jis\t,\tJis{Case\t'CD'}Jis\t1{ElseCase}Jis\t2{EndSelect}Jis{EndProc}",
                f),
            "AB");
}

TEST_F(HostToWinItems, SelectValuesOfNumericItems) {
  const std::string intMap = "{Select\tInt}%s{Case\t-123}_\t1{Case\t1}_\t2{Case\tMax}_\t3{ElseCase}_\t4{EndSelect}";
  auto sel = [&](const std::string& pattern, const char* item, const std::string& in) {
    char text[300];
    std::snprintf(text, sizeof text, pattern.c_str(), item);
    return Run(Proc(text), in).size();
  };
  EXPECT_EQ(sel(intMap, "Zone\ts3", H("F1 F2 D3")), 1u);
  EXPECT_EQ(sel(intMap, "Zone\ts3", H("C1 F2 F3")), 4u);  // non-digits: above Max, only ElseCase
  EXPECT_EQ(sel(intMap, "Zone\t1.1", H("F1 F9")), 2u);    // the fraction is ignored
  EXPECT_EQ(sel(intMap, "Pack\ts5", H("00 12 3D")), 1u);
  EXPECT_EQ(sel(intMap, "Pack\ts3", H("1A 2D")), 4u);
  EXPECT_EQ(sel(intMap, "ZoneZone\ts3", H("F1 F2 D3")), 1u);
  EXPECT_EQ(sel(intMap, "BinDisp\ti2s", H("FF 85")), 1u);
  EXPECT_EQ(sel(intMap, "DispZone\t6:s3", Ebcdic("  -123")), 1u);
  EXPECT_EQ(sel(intMap, "DispZone\t6:s3", Ebcdic(" -12a ")), 4u);
  EXPECT_EQ(sel(intMap, "BY\t1", ""), 2u);
  const std::string decMap = "{Select\tDec}%s{Case\t-123.4}_\t1{Case\t0.5}_\t2{Case\t-0.5}_\t3{ElseCase}_\t4{EndSelect}";
  EXPECT_EQ(sel(decMap, "Zone\ts3.1", H("F1 F2 F3 D4")), 1u);
  EXPECT_EQ(sel(decMap, "Zone\ts1.1", H("F0 D5")), 3u);
  EXPECT_EQ(sel(decMap, "Zone\ts1.1", H("F0 C5")), 2u);
  EXPECT_EQ(sel(decMap, "BinDisp\ti2s3.1", H("FF FB")), 3u);
  // A Str Select gets nothing from numeric items: the value stays absent.
  const std::string strMap = "{Select\tStr}%s{Case\tSpace}_\t1{ElseCase}_\t2{EndSelect}";
  EXPECT_EQ(sel(strMap, "Zone\ts3", H("F1 F2 D3")), 1u);
  EXPECT_EQ(sel(strMap, "BinDisp\ti2s", H("FF 85")), 1u);
}

TEST_F(HostToWinItems, KanjiFields) {
  const std::string a = IbmKanji("亜"), i = IbmKanji("伊");
  ExpectRows(*this, {
      {"Kanji\t4:6", a + i, Sj("亜伊　")},
      {"Kanji\t4:7", a + i, Sj("亜伊　 ")},
      {"Kanji\t4:3", a + i, Sj("亜 ")},          // a character that does not fit is left out
      {"Kanji\t4", a + H("40 40"), Sj("亜　")},  // the host kanji blank
      {"Kanji\t3", a + "\x41", Sj("亜 ")},       // half a character at the end is dropped
      {"KanjiMix\t5:8", H("C1 0E") + a + H("0F"), Sj("A亜     ")},
      {"KanjiMix\t5:2", H("C1 0E") + a + H("0F"), Sj("A ")},
  });
  // The method's Windows kanji blank is two half-width blanks.
  Tweak([](CodeTables& c) { c.kanjiMethodList[0].flags |= kMethodWinBlankHalf; });
  ExpectRows(*this, {{"Kanji\t4:6", a + H("40 40"), Sj("亜    ")}});
  UseEbcdicHost();
  // An unconvertible code: the substitute, and the log tells the item and positions.
  ClearUnconvertedKanjiLog(kLogHostToWin);
  LogSite = KanjiLogSite{};
  EXPECT_EQ(Run("Ank\t1\tKanji\t2:4", H("C1 FF FF")), Sj("A〓　"));
  ASSERT_EQ(UnconvertedLogs[kLogHostToWin].entryCount, 1);
  const UnconvertedKanjiEntry& e = UnconvertedLogs[kLogHostToWin].entries[0];
  EXPECT_EQ(e.code, 0xFFFFu);
  EXPECT_EQ(e.firstItem, 2);
  EXPECT_EQ(e.firstInputPosition, 1);
  EXPECT_EQ(e.firstOutputPosition, 1);
  // In a Str Select the converted characters are the value; Int counts nothing.
  EXPECT_EQ(Run(Proc("{Select\tStr}Kanji\t4{Case\t'亜伊'}Jis\t1{ElseCase}Jis\t2{EndSelect}"), a + i), a.substr(0, 1));
  EXPECT_EQ(Run(Proc("{Select\tStr}KanjiMix\t5{Case\t'A亜'}Jis\t1{ElseCase}Jis\t2{EndSelect}"),
                H("C1 0E") + a + H("0F")),
            H("C1"));
  EXPECT_EQ(Run(Proc("{Select\tInt}KanjiMix\t5{Case\t0}Jis\t1{ElseCase}Jis\t2{EndSelect}"),
                H("C1 0E") + a + H("0F")),
            H("C1 0E"));
}

TEST_F(HostToWinItems, KanjiOfPcStyleHosts) {
  UsePcHost();
  ExpectRows(*this, {
      {"Kanji\t3:6", "\xB6\xDE" "A", Sj("ガＡ　")},  // half-width kana and its voiced mark made one
      {"Kanji\t4", Sj("亜伊"), Sj("亜伊")},
      {"Kanji\t2:4", "\x81\x40", Sj("　　")},
  });
  UsePcHost(kKanjiEuc);
  ExpectRows(*this, {
      {"Kanji\t4", Through("EUC-JP", "UTF-8", "亜伊"), Sj("亜伊")},
      {"Kanji\t2:2", "\x8E\xB1", Sj("ア")},
  });
}

// Whatever the map and the record, nothing is written past the output record.
TEST_F(HostToWinItems, NeverWritesPastTheRecord) {
  const std::string a = IbmKanji("亜");
  const char* maps[] = {
      "Zone\ts9",      "Zone\ts9:40", "Pack\ts9",     "Numeric",   "Numeric\t3:9",
      "Kanji\t8",      "Kanji\t2:9",  "KanjiMix\t8",  "Ank\t9",    "EbcdicSmall\t2:9",
      "_\t9\tAnk",     "@\t:9\tAnk",  "BinDisp\ti8s", "BinDisp\ti2s:30", "Date\tyyyymmdd:yyyy-mm-dd",
      "ZoneZone\ts9",  "DispZone\t9:s9", "Ank\t2\t,\t,\t!R", "Ank\t3\t!N", "UserA\t1:9",
  };
  const std::string input = H("F1 F2 F3 F4 F5 F6 F7 F8 D9") + a + a;
  for (bool random : {false, true}) {
    MapRun.settings.randomFile = random;
    MapRun.settings.delimitedOutput = !random;
    for (const char* map : maps) {
      std::memset(MapOutput.bytes, 0xEE, 64);
      Compile(Sj(map), zq::HostToWin);
      LoadInputRecord(reinterpret_cast<const uint8_t*>(input.data()), static_cast<uint32_t>(input.size()));
      ResetOutputRecord(3, ' ');
      RunMapRecord(program_);
      EXPECT_LE(MapOutput.used, 3u) << map;
      EXPECT_LE(MapOutput.position, 3u) << map;
      for (int k = 3; k < 64; ++k) ASSERT_EQ(MapOutput.bytes[k], 0xEE) << map << " byte " << k;
    }
  }
}

void ExpectRows(HostToWinItems& t, std::initializer_list<Row> rows, uint32_t capacity) {
  for (const Row& r : rows) {
    const std::string got = t.H2w(Sj(r.map), r.input, capacity);
    EXPECT_EQ(HexOf(got), HexOf(r.want)) << r.map << " on " << HexOf(r.input) << " (" << U8(got) << ")";
  }
}

}  // namespace
}  // namespace zq
