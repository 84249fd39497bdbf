// The data format dialog's panels composed into cell texts and read back
// through the map compiler's parsers, its digit checks, and the statement
// dialog's Case list and Quit choices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/map_input_forms.h"
#include "map/map_opcodes.h"
#include "map/map_program.h"
#include "tests/support.h"

namespace zq {
namespace {

// One round-trip case: the dialog's digit panel, whether it is the binary-picture panel, and the
// letters that ComposeMapPicture must write for it.
struct PictureCase {
  MapDigits digits;
  bool binary;
  const char* text;  // the letters written
};

// Each panel must compose to the expected letters. The matching Check function must accept those
// letters, and the compiler's reader must return the same digits, sign and flags. Reading the
// letters back into a panel must compose the same letters again.
TEST(MapInputForms, PicturesComposedReadBackTheSame) {
  // integer, decimals, signed, zeros, bcd, size, endian
  const std::vector<PictureCase> cases = {
      {{"4", "", false, false, false}, false, "4"},
      {{"4", "1", true, false, false}, false, "s4.1"},
      {{"9", "2", true, true, false}, false, "s09.2"},
      {{"05", "0", false, true, false}, false, "05"},
      {{"4", "", false, false, true}, false, "b4"},
      {{"4", "", true, false, true}, false, "b4"},  // BCD is the sign mode
      {{"10", "8", false, true, true}, false, "b010.8"},
      {{"18", "", false, false, false}, false, "18"},
      {{"1", "17", true, false, false}, false, "s1.17"},
      {{"", "", false, false, false, 2, 0}, true, "i2"},
      {{"", "", true, false, false, 4, 1}, true, "i4ns"},
      {{"", "", false, true, false, 8, 2}, true, "i8x0"},
      {{"4", "1", true, false, false, 1, 0}, true, "i1s4.1"},
      {{"5", "", false, true, false, 2, 1}, true, "i2n05"},
      {{"", "2", false, false, false, 3, 2}, true, "i3x.2"},
      {{"12", "6", true, true, false, 8, 0}, true, "i8s012.6"},
  };
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(c.text);
    const MapPictureText t = ComposeMapPicture(c.digits, c.binary);
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.text, c.text);
    // Plain and binary pictures go through separate checkers and readers, so each case picks the
    // pair for its kind.
    EXPECT_EQ(c.binary ? CheckMapBinaryPicture(t.text) : CheckMapPicture(t.text), 0);
    // The compiler's reading of the text.
    MapPictureData p;
    ASSERT_TRUE(c.binary ? ReadMapBinaryPicture(t.text, &p) : ReadMapPicture(t.text, &p));
    // An empty panel field counts as zero digits. For example, "i3x.2" has no integer digits, so
    // p.digits is 0 and p.decimals is 2.
    const int digits = c.digits.integer.empty() ? 0 : std::stoi(c.digits.integer);
    const int places = c.digits.decimals.empty() ? 0 : std::stoi(c.digits.decimals);
    EXPECT_EQ(p.digits, digits);
    EXPECT_EQ(p.decimals, places);
    EXPECT_EQ(p.hasDecimals, places > 0);
    if (c.binary) {
      EXPECT_EQ(p.isSigned, c.digits.isSigned);
      // The reader keeps the byte size minus one in the size bits. The case "i8x0" therefore holds
      // 7 there, and adding one gives back the panel's 8.
      EXPECT_EQ((p.flags & kBinSizeMask) + 1, c.digits.size);
      EXPECT_EQ((p.flags & kBinKeepZeros) != 0, c.digits.keepZeros);
      // The panel's endian value 0 sets neither flag, 1 sets the big-endian flag and 2 the
      // little-endian flag. In the cases, 'n' gives 1 and 'x' gives 2.
      EXPECT_EQ((p.flags & kBinBigEndian) != 0, c.digits.endian == 1);
      EXPECT_EQ((p.flags & kBinLittleEndian) != 0, c.digits.endian == 2);
    } else {
      // For a plain picture, BCD takes the place of the sign. The 's' is not written ("b4" for
      // both signed and unsigned BCD), so the reader reports it as unsigned with kPicNoSignNibble
      // set.
      EXPECT_EQ(p.isSigned, c.digits.isSigned && !c.digits.bcd);
      EXPECT_EQ((p.flags & kPicNoSignNibble) != 0, c.digits.bcd);
      EXPECT_EQ((p.flags & kPicKeepZeros) != 0, c.digits.keepZeros);
    }
    // And the panel shown again from the text composes the same text.
    const MapDigits back = MapDigitsOf(t.text, c.binary);
    EXPECT_EQ(ComposeMapPicture(back, c.binary).text, t.text);
  }
}

TEST(MapInputForms, PanelsOfTypedPictures) {
  // Any spelling the compiler takes shows in the panels.
  const MapDigits d = MapDigitsOf("-0(2+3)V2", false);
  EXPECT_EQ(d.integer, "5");
  EXPECT_EQ(d.decimals, "2");
  EXPECT_TRUE(d.isSigned);
  EXPECT_TRUE(d.keepZeros);
  // Upper-case letters are read too. After "I4" the size, 'X' sets endian 2 and 'S' sets signed,
  // ahead of the 7 integer digits.
  EXPECT_EQ(MapDigitsOf("I4XS7", true), (MapDigits{"7", "", true, false, false, 4, 2}));
  // Text the reader cannot parse leaves every panel field at its default.
  EXPECT_EQ(MapDigitsOf("nonsense", false), MapDigits{});
}

// Each panel here must fail to compose with the listed message. The accepted cases above allow 18
// integer digits and 1 + 17 digits. The refused 19, and 10 + 9, put a limit of 18 digits in all.
// Zero digits, letters among the digits and a binary size of 9 are refused too.
TEST(MapInputForms, DigitFaults) {
  struct Fault {
    MapDigits digits;
    bool binary;
    Msg message;
  };
  const std::vector<Fault> faults = {
      {{"", "2"}, false, Msg::MapIntegerDigitsRequired},
      {{"", "", true}, false, Msg::MapIntegerDigitsRequired},
      {{"0", ""}, false, Msg::MapNumberError},
      {{"19", ""}, false, Msg::MapNumberError},
      {{"10", "9"}, false, Msg::MapNumberError},
      {{"4a", ""}, false, Msg::MapNumberError},
      {{"4", "x"}, true, Msg::MapNumberError},
      {{"4", "", false, false, false, 9}, true, Msg::MapNumberError},
  };
  for (const Fault& f : faults) {
    const MapPictureText t = ComposeMapPicture(f.digits, f.binary);
    EXPECT_FALSE(t.ok);
    EXPECT_EQ(t.message, f.message);
  }
  // A panel left entirely empty is not a fault. It composes to an empty picture, meaning the
  // picture is omitted.
  EXPECT_TRUE(ComposeMapPicture({}, false).ok);  // a picture left out
  EXPECT_EQ(ComposeMapPicture({}, false).text, "");
}

// Every pair of number forms, in the order display, zone, pack and binary, maps through
// MapCrossedFormat to a row kind. MapFormsOfFormat gives the same pair back, and the kind's input
// and output cell types follow the two forms.
TEST(MapInputForms, CrossedFormats) {
  MapNumberForm in, out;
  for (int i = 0; i < kMapNumberForms; ++i)
    for (int o = 0; o < kMapNumberForms; ++o) {
      const int kind = MapCrossedFormat(static_cast<MapNumberForm>(i), static_cast<MapNumberForm>(o));
      ASSERT_TRUE(MapFormsOfFormat(kind, &in, &out));
      EXPECT_EQ(static_cast<int>(in), i);
      EXPECT_EQ(static_cast<int>(out), o);
      // The format's cells follow its forms: 表示 a width, ｿﾞｰﾝ/ﾊﾟｯｸ a picture, 2進 a binary picture.
      const MapCell cells[4] = {kCellWidth, kCellPicture, kCellPicture, kCellBinary};
      EXPECT_EQ(MapFormatOf(kind)->input, cells[i]);
      EXPECT_EQ(MapFormatOf(kind)->output, cells[o]);
    }
  EXPECT_EQ(MapCrossedFormat(MapNumberForm::Display, MapNumberForm::Display), kRowNumeric);
  // Ank has no number forms, so it has no pair to report.
  EXPECT_FALSE(MapFormsOfFormat(kRowAnk, &in, &out));
  // kRowPackPack is refused when the third argument is true. kRowBy is offered only when the
  // fourth argument is true.
  EXPECT_FALSE(MapFormatOffered(kRowPackPack, HostToWin, true, false));
  EXPECT_TRUE(MapFormatOffered(kRowPackPack, HostToWin, false, false));
  EXPECT_FALSE(MapFormatOffered(kRowBy, HostToWin, false, false));
  EXPECT_TRUE(MapFormatOffered(kRowBy, HostToWin, false, true));
}

// For each format form, ComposeMapFormat must produce the expected cell texts. The editor must
// take them through SetFormatFromDialog. Rebuilding the form from the stored row must compose to
// what the row holds.
TEST(MapInputForms, FormatFormComposesTheRowCells) {
  MapGridEditor ed("", HostToWin, false, false);
  struct Case {
    MapFormatForm form;
    const char* input;
    const char* output;
  };
  MapFormatForm zoneDisp;
  zoneDisp.kind = kRowZoneDisp;
  zoneDisp.input = {"4", "1", true};
  zoneDisp.outputWidth = "8";
  MapFormatForm packBin;
  packBin.kind = kRowPackBin;
  packBin.output = {"5", "", true, false, false, 4, 1};
  MapFormatForm year;
  year.kind = kRowYear;
  // For year panels, choice 0 writes 'W' and choice 1 writes 'S', and the number is padded to two
  // digits, so "5" becomes "S05".
  year.inputYear = {0, "30"};
  year.outputYear = {1, "5"};
  MapFormatForm date;
  date.kind = kRowDate;
  date.inputMask = 3;
  date.outputMask = 0;
  MapFormatForm delim;
  delim.kind = kRowDateDelim;
  delim.delimiter = 1;
  const std::vector<Case> cases = {{zoneDisp, "s4.1", "8"},
                                   {packBin, "", "i4ns5"},
                                   {year, "W30", "S05"},
                                   {date, "yymmdd", "yyyy-mm-dd"},
                                   {delim, "", ""}};
  const std::string delimiter = test::Sj("年-月-日");
  for (const Case& c : cases) {
    const MapFormatTexts t = ComposeMapFormat(c.form);
    ASSERT_TRUE(t.fault.ok) << c.input;
    // The delimiter cell is written in Shift JIS, so its expected text comes from Sj rather than
    // from the case table.
    EXPECT_EQ(t.input, c.form.kind == kRowDateDelim ? delimiter : std::string(c.input));
    EXPECT_EQ(t.output, c.output);
    // The editor takes them, and the row shows the same panels again.
    ASSERT_TRUE(ed.SetFormatFromDialog(0, c.form.kind, t.input, t.output, false).ok) << c.input;
    const MapFormatTexts again = ComposeMapFormat(MapFormatFormOf(ed.Rows()[0]));
    EXPECT_EQ(again.input, ed.Rows()[0].input);
    EXPECT_EQ(again.output, ed.Rows()[0].output);
  }
}

// A missing picture is reported with a caption for the side that needs it. ZoneZone fails only
// when both sides are empty, and a single output picture is enough.
TEST(MapInputForms, FormatFormFaults) {
  MapFormatForm f;
  f.kind = kRowZoneDisp;  // the input picture is required
  MapFormatTexts t = ComposeMapFormat(f);
  EXPECT_EQ(t.fault.message, Msg::MapIntegerDigitsRequired);
  EXPECT_EQ(t.fault.caption, Msg::CaptionMapInputDigitsError);
  f.kind = kRowDispZone;
  t = ComposeMapFormat(f);
  EXPECT_EQ(t.fault.caption, Msg::CaptionMapOutputDigitsError);
  f.kind = kRowZoneZone;  // one of two is enough
  t = ComposeMapFormat(f);
  EXPECT_EQ(t.fault.message, Msg::MapBothIntegerDigitsOmitted);
  EXPECT_EQ(t.fault.caption, Msg::CaptionMapInOutDigitsError);
  f.output.integer = "3";
  t = ComposeMapFormat(f);
  EXPECT_TRUE(t.fault.ok);
  EXPECT_EQ(t.input, "");
  EXPECT_EQ(t.output, "3");
  f.kind = kRowYear;
  // The year number "100" is refused, while "30" and "5" are accepted above.
  f.inputYear.number = "100";
  EXPECT_EQ(ComposeMapFormat(f).fault.message, Msg::MapNumberError);
  // The messages stand as the dialog shows them.
  EXPECT_EQ(MsgText(Msg::MapIntegerDigitsRequired), test::Sj("整数部は省略できません．"));
  EXPECT_EQ(MsgText(Msg::CaptionMapInOutDigitsError), test::Sj("入出力桁数 ｴﾗｰ"));
}

// Commas inside quotes do not split ranges, and ".." inside quotes is not a range mark. Composing
// drops blank rows and trims spaces. It refuses a row that has a high bound but no low bound, and
// an empty list composes to an empty argument.
TEST(MapInputForms, CaseRanges) {
  const std::vector<MapCaseRange> ranges = MapCaseRangesOf("1..5, 7,'a,b'..'c..d',-3..-1,1.5..2.5");
  const std::vector<MapCaseRange> expected = {
      {"1", "5"}, {"7", ""}, {"'a,b'", "'c..d'"}, {"-3", "-1"}, {"1.5", "2.5"}};
  EXPECT_EQ(ranges, expected);
  std::string arg;
  ASSERT_TRUE(ComposeMapCaseRanges(ranges, &arg));
  EXPECT_EQ(arg, "1..5,7,'a,b'..'c..d',-3..-1,1.5..2.5");
  ASSERT_TRUE(ComposeMapCaseRanges({{"", ""}, {" 2 ", ""}, {"", ""}}, &arg));
  EXPECT_EQ(arg, "2");
  EXPECT_FALSE(ComposeMapCaseRanges({{"", "4"}}, &arg));
  ASSERT_TRUE(ComposeMapCaseRanges({}, &arg));
  EXPECT_EQ(arg, "");
  EXPECT_TRUE(MapCaseRangesOf("").empty());
}

// ComposeMapQuit writes RecSkip or RecDone, then Continue or EOF. MapQuitOf ignores case, and a
// text with only the record word gives eof false.
TEST(MapInputForms, QuitWays) {
  EXPECT_EQ(ComposeMapQuit(false, false), "RecSkip,Continue");
  EXPECT_EQ(ComposeMapQuit(true, true), "RecDone,EOF");
  bool done = false, eof = false;
  MapQuitOf("recdone", &done, &eof);
  EXPECT_TRUE(done);
  EXPECT_FALSE(eof);
  MapQuitOf("RecSkip,EOF", &done, &eof);
  EXPECT_FALSE(done);
  EXPECT_TRUE(eof);
}

}  // namespace
}  // namespace zq
