// Conversion pages of the main window: the run and save forms of every page,
// type and host kind of both page pairs against lines written out by hand,
// each run form run by the core over small files, the save forms read back
// into the same values, the panel checks, and the type and page pair rules.
#include "app/conversion_page.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "app/executor.h"
#include "platform/drive_names.h"
#include "platform/paths.h"
#include "tests/convert_setup.h"

namespace zq {
namespace {

using test::Sj;
using test::U8;

// All values of a page, for comparing two of them in one go.
std::string Dump(const ConversionPage& p) {
  // Joins every field as name=value so that one EXPECT_EQ compares whole pages and a failure shows
  // which field differs; text fields go through U8 so they print readably.
  std::string s;
  auto add = [&](const char* name, const std::string& value) { s += std::string(name) + "=" + value + " "; };
  add("dir", std::to_string(p.direction));
  add("host", std::string(1, p.hostType));
  add("hostFile", U8(p.hostFile));
  add("winFile", U8(p.winFile));
  add("winType", std::to_string(p.winType));
  add("hostKind", std::to_string(p.hostKind));
  add("query", std::to_string(p.query));
  add("show", std::to_string(p.showResult));
  add("map", U8(p.mapText));
  add("hostSize", std::to_string(p.hostSize));
  add("kanjimix", std::to_string(p.kanjimix));
  add("hostEof", std::to_string(p.hostEof));
  add("hostTab", std::to_string(p.hostTab) + ":" + std::to_string(p.hostTabInterval));
  add("hostSqueeze", std::to_string(p.hostSqueeze));
  add("hostFormat", std::to_string(p.hostFormat));
  add("winEof", std::to_string(p.winEof));
  add("winTab", std::to_string(p.winTab) + ":" + std::to_string(p.winTabInterval));
  add("winFormat", std::to_string(p.winFormat));
  add("squeeze", std::to_string(p.squeeze));
  add("winSize", U8(p.winSize));
  add("other", U8(p.otherOptions));
  return s;
}

// Trims only ASCII spaces: an all-blank text gives empty, and "  ($+0x10)-8 " gives "($+0x10)-8".
std::string Trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

using Tweak = void (*)(ConversionPage*);
// A tweak that leaves the defaults as they are.
void None(ConversionPage*) {}

// One page setting: the options its line must carry (after the file fields)
// and a map the run form folds in (data and random types).
struct LineCase {
  const char* what;
  char hostType;
  int direction;
  int winType;
  int hostKind;
  Tweak tweak;
  const char* options;  // expected, after the file fields
  const char* map;      // map text given to the page ("" none)
  const char* mapField; // its field list in the run form ("" none)
};

// A map with comment lines and blanks of every kind; the run form keeps only
// its items.
constexpr char kMapPlain[] = ";; the whole record\nAnk  -- one item\n";
// The blanks and tab around the comma collapse into single tabs, so the run form carries
// "Ank\t,\tAnk"; kMapPlain gives just "Ank".
constexpr char kMapDelimited[] = "-- two fields\nAnk ,\t Ank\n;; end\n";

// Every line starts with /Query. Unless the page changes them, text lines write /NoEOF toward
// Windows and /EOF toward the host, and a random line with no record length writes /Size $.
const LineCase kLines[] = {
    // Host type '1' (pages 130 and 131).
    {"office, to Windows, text, defaults", '1', 0, kPageText, kPageText, None,
     "\t/Query\t/HostSize\t80\t/NoEOF\t/Code\tKanjimix\t/NoTabCompress", "", ""},
    {"office, to Windows, text, EOF, Ank, tab compression 4", '1', 0, kPageText, kPageText,
     [](ConversionPage* p) {
       p->winEof = true;
       p->kanjimix = false;
       p->winTab = true;
       p->winTabInterval = 4;
       p->query = false;
       // A host size of 120 replaces the default /HostSize 80.
       p->hostSize = 120;
     },
     "\t/NoQuery\t/HostSize\t120\t/EOF\t/Code\tAnk\t/TabCompress\t4", "", ""},
    {"office, to Windows, data, not delimited", '1', 0, kPageData, kPageText, None,
     "\t/Query\t/HostSize\t80\t/NoEOF\t/NonDelimited", kMapPlain, "Ank"},
    {"office, to Windows, data, TAB compressed", '1', 0, kPageData, kPageText,
     [](ConversionPage* p) { p->winFormat = 2; },
     "\t/Query\t/HostSize\t80\t/NoEOF\t/Delimited\tBy\tTAB\tCompress", kMapDelimited, "Ank\t,\tAnk"},
    {"office, to Windows, data, space not compressed, EOF", '1', 0, kPageData, kPageText,
     [](ConversionPage* p) {
       // Toward Windows, winFormat 6 writes "By SPace NoCompress", where winFormat 2 writes "By
       // TAB Compress".
       p->winFormat = 6;
       p->winEof = true;
     },
     "\t/Query\t/HostSize\t80\t/EOF\t/Delimited\tBy\tSPace\tNoCompress", kMapDelimited, "Ank\t,\tAnk"},
    {"office, to Windows, random, empty record length is $", '1', 0, kPageRand, kPageText, None,
     "\t/Query\t/HostSize\t80\t/NoEOF\t/Size\t$", kMapPlain, "Ank"},
    {"office, to Windows, random, expression with blanks around", '1', 0, kPageRand, kPageText,
     [](ConversionPage* p) { p->winSize = "  ($+0x10)-8 "; },
     "\t/Query\t/HostSize\t80\t/NoEOF\t/Size\t($+0x10)-8", kMapPlain, "Ank"},
    {"office, to host, text, defaults", '1', 1, kPageText, kPageText, None,
     "\t/Query\t/HostSize\t80\t/EOF\t/Code\tKanjimix\t/TabExpand\t8", "", ""},
    {"office, to host, text, no EOF check, Ank, no tab expansion", '1', 1, kPageText, kPageText,
     [](ConversionPage* p) {
       p->winEof = false;
       p->kanjimix = false;
       p->winTab = false;
     },
     "\t/Query\t/HostSize\t80\t/NoEOF\t/Code\tAnk\t/NoTabExpand", "", ""},
    {"office, to host, data, comma, squeeze", '1', 1, kPageData, kPageText,
     [](ConversionPage* p) {
       // Toward the host, winFormat 1 writes "By COMma" with no compress word, and squeeze adds
       // /SQueeze.
       p->winFormat = 1;
       p->squeeze = true;
       // 255 is the largest interval the panel check lets through; PanelChecks shows 256 being
       // refused.
       p->winTabInterval = 255;
     },
     "\t/Query\t/HostSize\t80\t/EOF\t/TabExpand\t255\t/Delimited\tBy\tCOMma\t/SQueeze", kMapDelimited,
     "Ank\t,\tAnk"},
    {"office, to host, data, not delimited", '1', 1, kPageData, kPageText, None,
     "\t/Query\t/HostSize\t80\t/EOF\t/TabExpand\t8\t/NonDelimited\t/NoSQueeze", kMapPlain, "Ank"},
    {"office, to host, random", '1', 1, kPageRand, kPageText, [](ConversionPage* p) { p->winSize = "40"; },
     "\t/Query\t/HostSize\t80\t/NoEOF\t/Size\t40", kMapPlain, "Ank"},

    // Host types '2' and '3' (pages 304 and 305).
    {"Unix, to Windows, text: the host EOF is fixed", '2', 0, kPageText, kPageText,
     [](ConversionPage* p) {
       // Host type '2' writes /HostNoEOF whatever hostEof says, while type '3' writes the flag as
       // it is set.
       p->hostTab = true;
       p->hostTabInterval = 2;
     },
     "\t/Query\t/HostNoEOF\t/NoEOF\t/Code\tKanjimix\t/HostTabExpand\t2\t/NoTabCompress", "", ""},
    {"Windows host, to Windows, text, host EOF", '3', 0, kPageText, kPageText,
     [](ConversionPage* p) {
       p->hostEof = true;
       p->winTab = true;
     },
     "\t/Query\t/HostEOF\t/NoEOF\t/Code\tKanjimix\t/HostNoTabExpand\t/TabCompress\t8", "", ""},
    {"Windows host, to Windows, data, host data by TAB", '3', 0, kPageData, kPageData,
     [](ConversionPage* p) {
       // hostFormat uses the same codes as winFormat (2 is TAB), and /HostFile Data comes before
       // the host options.
       p->hostFormat = 2;
       p->hostTab = false;
       p->hostSqueeze = true;
       p->winFormat = 1;
     },
     "\t/Query\t/HostFile\tData\t/HostNoEOF\t/HostNoTabExpand\t/HostSQueeze\t/HostDelimited\tBy\tTAB"
     "\t/NoEOF\t/Delimited\tBy\tCOMma\tCompress",
     kMapDelimited, "Ank\t,\tAnk"},
    {"Unix, to Windows, data, host data: no host EOF option", '2', 0, kPageData, kPageData,
     [](ConversionPage* p) { p->hostTab = true; },
     "\t/Query\t/HostFile\tData\t/HostTabExpand\t8\t/HostNoSQueeze\t/HostNonDelimited\t/NoEOF\t/NonDelimited",
     kMapPlain, "Ank"},
    {"Windows host, to Windows, random, host random", '3', 0, kPageRand, kPageRand,
     [](ConversionPage* p) { p->hostSize = 4; },
     "\t/Query\t/HostFile\tRand\t/HostSize\t4\t/NoEOF\t/Size\t$", kMapPlain, "Ank"},
    {"Unix, to Windows, random, host data", '2', 0, kPageRand, kPageData,
     [](ConversionPage* p) { p->winSize = "6"; },
     "\t/Query\t/HostFile\tData\t/HostNoTabExpand\t/HostNoSQueeze\t/HostNonDelimited\t/NoEOF\t/Size\t6",
     kMapPlain, "Ank"},
    {"Windows host, to host, text, host EOF and tab compression", '3', 1, kPageText, kPageText,
     [](ConversionPage* p) {
       // Toward the host, hostTab writes /HostTabCompress with the default interval of 8.
       p->hostEof = true;
       p->hostTab = true;
     },
     "\t/Query\t/HostEOF\t/EOF\t/Code\tKanjimix\t/HostTabCompress\t8\t/TabExpand\t8", "", ""},
    {"Unix, to host, text", '2', 1, kPageText, kPageText, None,
     "\t/Query\t/HostNoEOF\t/EOF\t/Code\tKanjimix\t/HostNoTabCompress\t/TabExpand\t8", "", ""},
    {"Windows host, to host, data, host data space not compressed", '3', 1, kPageData, kPageData,
     [](ConversionPage* p) {
       // hostFormat 6 writes "By SPace NoCompress" on the host side; toward the host, the
       // host-side options come first in the line.
       p->hostFormat = 6;
       p->winFormat = 2;
       p->squeeze = true;
     },
     "\t/Query\t/HostFile\tData\t/HostDelimited\tBy\tSPace\tNoCompress\t/HostNoEOF"
     "\t/EOF\t/TabExpand\t8\t/SQueeze\t/Delimited\tBy\tTAB",
     kMapDelimited, "Ank\t,\tAnk"},
    {"Unix, to host, data, host data comma compressed", '2', 1, kPageData, kPageData,
     [](ConversionPage* p) {
       p->hostFormat = 1;
       p->winFormat = 1;
     },
     "\t/Query\t/HostFile\tData\t/HostDelimited\tBy\tCOMma\tCompress"
     "\t/EOF\t/TabExpand\t8\t/NoSQueeze\t/Delimited\tBy\tCOMma",
     kMapDelimited, "Ank\t,\tAnk"},
    {"Windows host, to host, random, host random", '3', 1, kPageRand, kPageRand,
     [](ConversionPage* p) {
       // A random host kind with size 3 writes /HostFile Rand and /HostSize 3.
       p->hostSize = 3;
       p->winSize = "3";
     },
     "\t/Query\t/HostFile\tRand\t/HostSize\t3\t/NoEOF\t/Size\t3", kMapPlain, "Ank"},
    {"Unix, to host, data, host random", '2', 1, kPageData, kPageRand,
     [](ConversionPage* p) { p->hostSize = 5; },
     "\t/Query\t/HostFile\tRand\t/HostSize\t5\t/EOF\t/TabExpand\t8\t/NoSQueeze\t/NonDelimited", kMapPlain,
     "Ank"},
};

ConversionPage PageOf(const LineCase& c) {
  // Defaults come first, then type, kind and tweak. The file names are set last so that no tweak
  // can change them, and in both directions the drive-A name goes on the host side.
  ConversionPage p = DefaultConversionPage(c.direction, c.hostType);
  p.winType = c.winType;
  p.hostKind = c.hostKind;
  c.tweak(&p);
  if (c.direction == kPageHostToWin) {
    p.hostFile = "A:IN.DAT";
    p.winFile = "out.txt";
  } else {
    p.winFile = "in.txt";
    p.hostFile = "A:OUT.DAT";
  }
  // An empty map string keeps text pages free of map lines.
  p.mapText = c.map;
  return p;
}

// The values a page written from `page` reads back as: the record length
// without its blanks, and the host kind only where the line carries one.
ConversionPage AsReadBack(const LineCase& c, const ConversionPage& page, const ConversionPage& back) {
  // The line carries the host kind only for PC-style hosts on non-text pages, so elsewhere the
  // kind read back is accepted as it is. The record length is compared trimmed, e.g. "  ($+0x10)-8
  // " against "($+0x10)-8".
  ConversionPage want = page;
  if (!IsPcStyleHost(c.hostType) || c.winType == kPageText) want.hostKind = back.hostKind;
  want.winSize = Trimmed(page.winSize);
  return want;
}

std::string WordOf(const LineCase& c) {
  // Indexed by direction, then by Windows type, both used as numbers.
  static const char* const kWords[2][3] = {{"GetText", "GetData", "GetRand"}, {"PutText", "PutData", "PutRand"}};
  return kWords[c.direction][c.winType];
}

TEST(ConversionPageTest, RunAndSaveFormsOfEveryPageTypeAndHostKind) {
  for (const LineCase& c : kLines) {
    const ConversionPage page = PageOf(c);
    const std::string files = c.direction == 0 ? "\tA:IN.DAT\tout.txt" : "\tin.txt\tA:OUT.DAT";
    std::string run;
    PageFault fault;
    // On failure, the fault's message shows which panel check refused.
    ASSERT_TRUE(BuildRunLine(page, &run, &fault)) << c.what << ": " << U8(MsgText(fault.message));
    // The run form puts "/NoWindowClose/" before the command and adds /Map with the map's items
    // only when the case has a map field.
    std::string wantRun = "/NoWindowClose/\t" + WordOf(c) + files + c.options;
    if (*c.mapField != '\0') wantRun += std::string("\t/Map\t") + c.mapField;
    EXPECT_EQ(run, wantRun) << c.what;

    // The save form: the same command without the map (the document keeps it
    // as its trailing lines), behind the save settings.
    ZurezDocument doc;
    std::string save;
    ASSERT_TRUE(BuildSaveLine(page, doc, &save, &fault)) << c.what;
    // The save form puts the document's window settings in front and never carries the map.
    EXPECT_EQ(save, "/WindowDisplay\t/NoWindowClose\t/AfterWait\t0\t/NoTitle/\t" + WordOf(c) + files + c.options)
        << c.what;

    // Stored in a document and read back: the same values.
    ASSERT_TRUE(StorePageInDocument(page, &doc, &fault)) << c.what;
    // The document keeps the bare command for each direction, without either prefix.
    EXPECT_EQ(doc.command[c.direction], WordOf(c) + files + c.options) << c.what;
    ConversionPage back;
    ASSERT_TRUE(LoadPageFromDocument(doc, c.direction, c.hostType, &back)) << c.what;
    // Read back through the document, every field must equal the stored page, apart from the
    // allowances AsReadBack makes.
    EXPECT_EQ(Dump(back), Dump(AsReadBack(c, page, back))) << c.what;
  }
}

TEST(ConversionPageTest, FileFieldsOfTheSaveForm) {
  // Empty names become placeholders numbered in field order. Toward Windows, an empty trailing
  // Windows name is simply left out; toward the host, the two empty names become %1 and %2.
  struct Case {
    int direction;
    const char* host;
    const char* win;
    const char* fields;
  } cases[] = {
      {0, "", "", "GetText\t%1\t/Query"},
      {0, "A:IN", "", "GetText\tA:IN\t/Query"},
      {0, "", "out.txt", "GetText\t%1\tout.txt\t/Query"},
      {1, "", "", "PutText\t%1\t%2\t/Query"},
      {1, "A:OUT", "", "PutText\t%1\tA:OUT\t/Query"},
      {1, "", "in.txt", "PutText\tin.txt\t%1\t/Query"},
  };
  for (const Case& c : cases) {
    ConversionPage p = DefaultConversionPage(c.direction, '1');
    p.hostFile = c.host;
    p.winFile = c.win;
    std::string command;
    ASSERT_TRUE(BuildPageCommand(p, PageForm::Save, &command, nullptr)) << c.fields;
    // Compares up to the end of "/Query", whose 6 characters are added to its position.
    EXPECT_EQ(command.substr(0, command.find("/Query") + 6), c.fields);
    // The placeholders read back as the fields' text.
    ConversionPage back = DefaultConversionPage(c.direction, '1');
    // Parsing the placeholders and building again gives the same command, so a page saved with
    // placeholders survives being opened and saved again.
    ASSERT_TRUE(ParsePageCommand(command, '1', &back));
    std::string again;
    ASSERT_TRUE(BuildPageCommand(back, PageForm::Save, &again, nullptr));
    EXPECT_EQ(again, command);
  }
  // An empty Windows name runs as an empty field.
  ConversionPage p = DefaultConversionPage(0, '1');
  p.hostFile = "A:IN";
  std::string command;
  ASSERT_TRUE(BuildPageCommand(p, PageForm::Run, &command, nullptr));
  // In the run form, the empty Windows name is written as an empty field between two tabs;
  // "GetText\tA:IN\t\t/" is 15 characters.
  EXPECT_EQ(command.substr(0, 15), "GetText\tA:IN\t\t/");
}

// Each case must fail the check with the given message, caption and field. The matching builder
// must refuse as well, even with no fault to fill.
TEST(ConversionPageTest, PanelChecks) {
  struct Case {
    const char* what;
    int direction;
    int winType;
    Tweak tweak;
    PageForm form;
    Msg message;
    Msg caption;
    PageField field;
  } cases[] = {
      {"run without a host name", 0, kPageText, [](ConversionPage* p) { p->hostFile.clear(); }, PageForm::Run,
       Msg::HostFileRequired, Msg::CaptionHostToWin, PageField::HostFile},
      {"run without a Windows name", 1, kPageText, [](ConversionPage* p) { p->winFile.clear(); }, PageForm::Run,
       Msg::WinFileRequired, Msg::CaptionWinToHost, PageField::WinFile},
      {"host name with a TAB", 0, kPageText, [](ConversionPage* p) { p->hostFile = "A:IN\tx"; }, PageForm::Save,
       Msg::BadNameCharacters, Msg::CaptionHostToWin, PageField::HostFile},
      {"Windows name with ';'", 1, kPageText, [](ConversionPage* p) { p->winFile = "a;Bogus"; }, PageForm::Run,
       Msg::BadNameCharacters, Msg::CaptionWinToHost, PageField::WinFile},
      {"Windows name with '/' (an option would start there)", 0, kPageText,
       [](ConversionPage* p) { p->winFile = "/tmp/out.txt"; }, PageForm::Run, Msg::BadNameCharacters,
       Msg::CaptionHostToWin, PageField::WinFile},
      {"host name with a control character", 1, kPageText, [](ConversionPage* p) { p->hostFile = "a\x01"; },
       PageForm::Run, Msg::BadNameCharacters, Msg::CaptionWinToHost, PageField::HostFile},
      {"host name over 254 bytes", 0, kPageText, [](ConversionPage* p) { p->hostFile.assign(255, 'h'); },
       PageForm::Save, Msg::HostNameTooLong, Msg::CaptionHostToWin, PageField::HostFile},
      {"Windows name over 254 bytes", 1, kPageText, [](ConversionPage* p) { p->winFile.assign(255, 'w'); },
       PageForm::Run, Msg::WinNameTooLong, Msg::CaptionWinToHost, PageField::WinFile},
      {"host record length 0", 0, kPageText, [](ConversionPage* p) { p->hostSize = 0; }, PageForm::Run,
       Msg::HostSizeRange, Msg::CaptionHostSize, PageField::HostSize},
      {"host record length 40,000", 1, kPageRand, [](ConversionPage* p) { p->hostSize = 40000; }, PageForm::Save,
       Msg::HostSizeRange, Msg::CaptionHostSize, PageField::HostSize},
      {"tab compression interval 1", 0, kPageText,
       [](ConversionPage* p) {
         p->winTab = true;
         p->winTabInterval = 1;
       },
       PageForm::Run, Msg::TabIntervalRange, Msg::CaptionTabInterval, PageField::WinTabInterval},
      {"tab expansion interval 256", 1, kPageData, [](ConversionPage* p) { p->winTabInterval = 256; },
       PageForm::Run, Msg::TabIntervalRange, Msg::CaptionTabInterval, PageField::WinTabInterval},
      {"Windows record length with a letter", 0, kPageRand, [](ConversionPage* p) { p->winSize = " 8a "; },
       PageForm::Run, Msg::WinSizeBadCharacters, Msg::CaptionWinSize, PageField::WinSize},
      {"Windows record length with an inner blank", 1, kPageRand, [](ConversionPage* p) { p->winSize = "$ +1"; },
       PageForm::Save, Msg::WinSizeBadCharacters, Msg::CaptionWinSize, PageField::WinSize},
  };
  // The refusals cover names over 254 bytes, host lengths of 0 or 40,000, tab intervals of 1 or
  // 256, and record lengths with letters or inner blanks.
  for (const Case& c : cases) {
    ConversionPage p = DefaultConversionPage(c.direction, '1');
    p.winType = c.winType;
    p.hostFile = "A:IN";
    p.winFile = "out.txt";
    c.tweak(&p);
    PageFault fault;
    std::string line = "untouched";
    EXPECT_FALSE(CheckConversionPage(p, c.form, &fault)) << c.what;
    EXPECT_EQ(fault.message, c.message) << c.what;
    EXPECT_EQ(fault.caption, c.caption) << c.what;
    EXPECT_EQ(fault.field, c.field) << c.what;
    EXPECT_FALSE(c.form == PageForm::Run ? BuildRunLine(p, &line, nullptr)
                                         : BuildSaveLine(p, ZurezDocument{}, &line, nullptr))
        << c.what;
    // The sentinel text shows that a refusing builder writes nothing to its output.
    EXPECT_EQ(line, "untouched") << c.what;
  }

  // Values of panels the line does not write are not checked.
  ConversionPage p = DefaultConversionPage(0, '1');
  // The longest allowed name, kPageFileNameMax bytes, passes.
  p.hostFile.assign(kPageFileNameMax, 'h');  // the longest name
  EXPECT_TRUE(CheckConversionPage(p, PageForm::Run, nullptr));
  p.hostFile = "A:IN";
  p.winTab = false;
  p.winTabInterval = 1;  // compression off
  p.winSize = "bad";     // text type: no record length
  std::string line;
  EXPECT_TRUE(BuildRunLine(p, &line, nullptr));
  p.hostType = '2';
  p.hostSize = 0;        // the text kind writes no host record length
  EXPECT_TRUE(BuildRunLine(p, &line, nullptr));
  // Save form without a host name: no name is required.
  p.hostFile.clear();
  EXPECT_TRUE(BuildPageCommand(p, PageForm::Save, &line, nullptr));
}

TEST(ConversionPageTest, MapTextInTheRunForm) {
  ConversionPage p = DefaultConversionPage(0, '1');
  p.hostFile = "A:IN";
  p.winType = kPageData;
  std::string line;
  // Each map goes through Sj. Comment-only maps add nothing, full-width blanks separate items like
  // ASCII blanks, and a braced item keeps its inner tab while the trailing ";;" comment is
  // dropped.
  struct Case {
    const char* map;
    const char* tail;  // what follows "/NonDelimited"
  } cases[] = {
      {"", ""},
      {";; only comments\n-- and more\n  \n", ""},
      {"　Ank　 Ank\n", "\t/Map\tAnk\tAnk"},  // full-width blanks separate
      {"{Didoz\t98}  ;; comment\n", "\t/Map\t{Didoz\t98}"},
  };
  for (const Case& c : cases) {
    p.mapText = Sj(c.map);
    ASSERT_TRUE(BuildRunLine(p, &line, nullptr));
    // "/NonDelimited" is 13 characters long, so the rest of the line is what the map added.
    EXPECT_EQ(line.substr(line.find("/NonDelimited") + 13), c.tail) << c.map;
  }
  // A text conversion never carries the map.
  p.winType = kPageText;
  p.mapText = "Ank";
  ASSERT_TRUE(BuildRunLine(p, &line, nullptr));
  EXPECT_EQ(line.find("/Map"), std::string::npos);
}

TEST(ConversionPageTest, OptionsThePageCannotShowAreKeptInOrder) {
  struct Case {
    char hostType;
    const char* command;
    const char* other;
  } cases[] = {
      {'1', "GetText\tA:IN\tout\t/LIMit\t100\t/Query\t/HostSize\t0x50\t/Code\tEbcdic\t/MultiVolume",
       "/LIMit\t100\t/HostSize\t0x50\t/Code\tEbcdic\t/MultiVolume"},
      {'1', "PutRand\tin\tA:OUT\t/TabExpand\t4\t/NoEOF\t/Size\t$", "/TabExpand\t4"},
      {'2', "GetText\tA:IN\tout\t/HostEOF\t/Code\tAnk", "/HostEOF\t/Code\tAnk"},
      {'3', "PutData\tin\tA:OUT\t/HostFile\tRand\t/HostSize\t12\t/HostEOF\t/Form\tE\t80\tAuto\tFB",
       "/HostEOF\t/Form\tE\t80\tAuto\tFB"},
      // An option the page cannot show, then the same option in its form:
      // the later one was in force and the earlier one goes.
      {'1', "GetText\tA:IN\tout\t/HostSize\t0x50\t/HOSTSIZE\t100\t/Code\tEbcdic", "/Code\tEbcdic"},
      // The reverse order keeps both: the kept one is written last.
      {'1', "GetText\tA:IN\tout\t/HostSize\t100\t/HostSize\t0x50", "/HostSize\t0x50"},
  };
  // The options a page cannot show land in otherOptions in their original order and are written at
  // the end of the saved command; a second parse and save reproduces it exactly. In the first case
  // /Query is taken into the page and the four other options are kept.
  for (const Case& c : cases) {
    ConversionPage p;
    ASSERT_TRUE(ParsePageCommand(c.command, c.hostType, &p)) << c.command;
    EXPECT_EQ(p.otherOptions, c.other) << c.command;
    std::string again;
    ASSERT_TRUE(BuildPageCommand(p, PageForm::Save, &again, nullptr));
    const std::string tail = std::string("\t") + c.other;
    // Only the tail is compared, because the options the page does show are rewritten in its own
    // order.
    EXPECT_EQ(again.substr(again.size() - tail.size()), tail) << again;
    // Reading the saved command again changes nothing more.
    ConversionPage twice;
    ASSERT_TRUE(ParsePageCommand(again, c.hostType, &twice));
    std::string third;
    ASSERT_TRUE(BuildPageCommand(twice, PageForm::Save, &third, nullptr));
    EXPECT_EQ(third, again);
  }
  // The host kind's full name; the last "/HostFile" decides.
  ConversionPage random;
  // "Random" is accepted for Rand, and the /HostSize that follows fills the page field, leaving
  // nothing over.
  ASSERT_TRUE(ParsePageCommand("GetData\tA:IN\tout\t/HostFile\tRandom\t/HostSize\t9", '2', &random));
  EXPECT_EQ(random.hostKind, kPageRand);
  EXPECT_EQ(random.hostSize, 9);
  EXPECT_EQ(random.otherOptions, "");
  ASSERT_TRUE(ParsePageCommand("GetData\tA:IN\tout\t/HostFile\tRand\t/HostFile\tData", '2', &random));
  EXPECT_EQ(random.hostKind, kPageData);
  EXPECT_EQ(random.otherOptions, "");  // the earlier one was overridden

  // The kept options run as well.
  ConversionPage p;
  // Kept options also end the run line; "\t/LIMit\t100" is its last 11 characters.
  ASSERT_TRUE(ParsePageCommand("GetText\tA:IN\tout\t/LIMit\t100", '1', &p));
  std::string line;
  ASSERT_TRUE(BuildRunLine(p, &line, nullptr));
  EXPECT_EQ(line.substr(line.size() - 11), "\t/LIMit\t100");

  // Not a conversion page command, a second command, a third name.
  for (const char* command : {"iFormat\tA:", "GetTextX\ta\tb", "GetText\ta\tb;PutText\tc\td", "GetText\ta\tb\tc"}) {
    ConversionPage untouched;
    untouched.hostFile = "keep";
    EXPECT_FALSE(ParsePageCommand(command, '1', &untouched)) << command;
    EXPECT_EQ(untouched.hostFile, "keep");
  }
}

TEST(ConversionPageTest, TypeKindAndPagePairRules) {
  // On this host '3' page, a data Windows type pulls the host kind to data, and a random host kind
  // stays when the type changes between data and random. A text kind or type pulls the other side
  // to text, and a data kind pulls a text type to data.
  ConversionPage p = DefaultConversionPage(0, '3');
  SetWinType(&p, kPageData);
  EXPECT_EQ(p.hostKind, kPageData);
  SetHostKind(&p, kPageRand);
  EXPECT_EQ(p.winType, kPageData);  // data stays data
  SetWinType(&p, kPageRand);
  EXPECT_EQ(p.hostKind, kPageRand);  // a random kind stays
  SetHostKind(&p, kPageText);
  EXPECT_EQ(p.winType, kPageText);
  SetHostKind(&p, kPageData);
  EXPECT_EQ(p.winType, kPageData);
  SetWinType(&p, kPageText);
  EXPECT_EQ(p.hostKind, kPageText);
  // Text pages have no map, so the map button is off.
  EXPECT_FALSE(MapButtonEnabled(p));

  // Page pair swap: names, type, query, show-result and map kept; options reset.
  ConversionPage from = DefaultConversionPage(1, '1');
  from.hostFile = "A:OUT";
  from.winFile = "in.txt";
  from.winType = kPageRand;
  from.query = false;
  from.showResult = true;
  from.mapText = "Ank\n";
  from.hostSize = 300;
  from.winSize = "10";
  from.otherOptions = "/LIMit\t1";
  // The swap keeps names, type, query, show-result and map, takes every other value from the
  // target's defaults and drops otherOptions. For host type '2', it pairs the random Windows type
  // with a data host kind.
  ConversionPage to = SwapPagePair(from, '2');
  ConversionPage want = DefaultConversionPage(1, '2');
  want.hostFile = from.hostFile;
  want.winFile = from.winFile;
  want.winType = kPageRand;
  want.hostKind = kPageData;
  want.query = false;
  want.showResult = true;
  want.mapText = from.mapText;
  EXPECT_EQ(Dump(to), Dump(want));
  // A random type keeps the map button on.
  EXPECT_TRUE(MapButtonEnabled(to));
  // Swapping back sets host type '1' again.
  EXPECT_EQ(SwapPagePair(to, '1').hostType, '1');
}

TEST(ConversionPageTest, PanelsByPageTypeAndKind) {
  struct Case {
    char hostType;
    int direction, winType, hostKind;
    HostPanel host;
    WinPanel win;
    bool hostEof;
  } cases[] = {
      {'1', 0, kPageText, kPageText, HostPanel::SizeAndCode, WinPanel::TabCompress, false},
      {'1', 1, kPageData, kPageText, HostPanel::Size, WinPanel::InputFormat, false},
      {'1', 0, kPageRand, kPageText, HostPanel::Size, WinPanel::RecordLength, false},
      {'3', 0, kPageText, kPageText, HostPanel::TabExpand, WinPanel::TabCompress, true},
      {'2', 1, kPageText, kPageText, HostPanel::TabCompress, WinPanel::TabExpand, false},
      {'3', 0, kPageData, kPageData, HostPanel::InputFormat, WinPanel::OutputFormat, true},
      {'3', 1, kPageRand, kPageData, HostPanel::OutputFormat, WinPanel::RecordLength, true},
      {'3', 1, kPageData, kPageRand, HostPanel::Size, WinPanel::InputFormat, false},
  };
  // Panels follow direction, type and kind. Host EOF appears only on host type '3' pages whose
  // host kind is not random, host kinds appear only for PC-style hosts, and the map button appears
  // for every type other than text.
  for (const Case& c : cases) {
    ConversionPage p = DefaultConversionPage(c.direction, c.hostType);
    p.winType = c.winType;
    p.hostKind = c.hostKind;
    PageLayout layout = LayoutOfPage(p);
    EXPECT_EQ(layout.host, c.host);
    EXPECT_EQ(layout.win, c.win);
    EXPECT_EQ(layout.hostEof, c.hostEof);
    EXPECT_EQ(layout.hostKinds, IsPcStyleHost(c.hostType));
    EXPECT_EQ(layout.mapButton, c.winType != kPageText);
  }
}

TEST(ConversionPageTest, ResultViewerTypes) {
  struct Case {
    char hostType;
    int direction, winType, hostKind;
    const char* winSize;
    bool shiftJis;
    int first, second, length;
  } cases[] = {
      {'1', 0, kPageText, kPageText, "", false, 5, 3, 0},
      {'1', 0, kPageData, kPageText, "", false, 3, 5, 0},
      {'1', 0, kPageRand, kPageText, "", false, 4, 5, 80},
      {'1', 0, kPageRand, kPageText, "$*2+1", false, 4, 5, 161},
      {'1', 1, kPageText, kPageText, "", false, 1, 2, 80},
      {'2', 1, kPageData, kPageData, "", false, 0, 2, 0},
      {'3', 1, kPageText, kPageText, "", true, 0, 5, 0},
      {'3', 1, kPageRand, kPageRand, "", true, 1, 2, 80},
  };
  // For random toward Windows, the record length evaluates winSize with $ as the default host size
  // of 80: "$*2+1" gives 80*2+1 = 161, and an empty field gives 80.
  for (const Case& c : cases) {
    ConversionPage p = DefaultConversionPage(c.direction, c.hostType);
    p.winType = c.winType;
    p.hostKind = c.hostKind;
    p.winSize = c.winSize;
    ResultDisplay r = ResultDisplayOf(p, c.shiftJis);
    EXPECT_EQ(r.types[0], c.first);
    EXPECT_EQ(r.types[1], c.second);
    EXPECT_EQ(r.recordLength, c.length);
  }
}

// ------------------------------------------------------------ end to end

class ConversionPageRunTest : public test::ConvertTest {};

TEST_F(ConversionPageRunTest, EveryRunFormLineRunsInStringMode) {
  static const char* const kTables[] = {"host.cct", "unix.cct", "windows.cct"};
  for (const LineCase& c : kLines) {
    // The tables follow the host type: '1' uses host.cct, '2' unix.cct and '3' windows.cct.
    UseTables(kTables[c.hostType - '1']);
    // Small inputs of the host's kind: EBCDIC records, or lines.
    const bool office = !IsPcStyleHost(c.hostType);
    std::string hostData;
    for (int i = 0; i < 3; ++i) {
      // Office hosts read fixed 80-byte records built by HostRecord, while PC-style hosts read
      // newline-ended lines.
      if (office) hostData += test::HostRecord("AB,CD", 80);
      else hostData += "AB,CD\n";
    }
    test::WriteFile(host + "/IN.DAT", hostData);
    test::WriteFile(work + "/in.txt", "AB,CD\r\nEF,GH\r\n");
    // Outputs are removed first, so a non-empty output can only come from this run.
    std::remove((work + "/out.txt").c_str());
    std::remove((host + "/OUT.DAT").c_str());

    std::string line;
    ASSERT_TRUE(BuildRunLine(PageOf(c), &line, nullptr)) << c.what;
    // Errors and shown messages are cleared so that LastError reports only this line's failure.
    zq::Errors = ErrorState{};
    frontend.shown.clear();
    CurrentRun.windowOpen = false;
    // kExecRan only says the line was executed; whether it succeeded is read from runResult.
    ASSERT_EQ(ExecuteCommands(kRunStringMode, line.c_str(), 0, nullptr), kExecRan) << c.what;
    EXPECT_EQ(CurrentRun.runResult, 0) << c.what << ": " << LastError() << "\n" << line;
    const std::string out = test::ReadFile(c.direction == 0 ? work + "/out.txt" : host + "/OUT.DAT");
    EXPECT_FALSE(out.empty()) << c.what;
  }
  // An empty Windows name runs as an empty field: the output gets its
  // default name in the current folder.
  UseTables("host.cct");
  ConversionPage p = DefaultConversionPage(0, '1');
  p.hostFile = "A:IN.DAT";
  test::WriteFile(host + "/IN.DAT", test::HostRecord("XYZ", 80));
  std::string line, before, after;
  ASSERT_TRUE(BuildRunLine(p, &line, nullptr));
  // Listing the folder before and after shows that a new file appeared under the default name.
  ASSERT_EQ(test::RunShell("ls '" + work + "'", &before), 0);
  CurrentRun.windowOpen = false;
  ASSERT_EQ(ExecuteCommands(kRunStringMode, line.c_str(), 0, nullptr), kExecRan);
  EXPECT_EQ(CurrentRun.runResult, 0) << LastError();
  ASSERT_EQ(test::RunShell("ls '" + work + "'", &after), 0);
  EXPECT_NE(before, after);

  // The same harness does see a line the core refuses.
  CurrentRun.windowOpen = false;
  // A bogus option must give a nonzero runResult, which shows the zero results above are not
  // returned regardless of input.
  ASSERT_EQ(ExecuteCommands(kRunStringMode, "/NoWindowClose/\tGetText\tA:IN.DAT\tout.txt\t/Bogus", 0, nullptr),
            kExecRan);
  EXPECT_NE(CurrentRun.runResult, 0);
}

TEST_F(ConversionPageRunTest, SaveOpenSaveGivesTheSameBytes) {
  static const char* const kTables[] = {"host.cct", "unix.cct", "windows.cct"};
  for (const LineCase& c : kLines) {
    ZurezDocument doc;
    doc.page = c.direction;
    doc.codeTableFile = kTables[c.hostType - '1'];
    // Save settings, a Japanese title, show-result and a kept option are all set so that every
    // part of the saved file takes part in the byte comparison.
    SetSaveSettings(&doc, false, true, 5, Sj("変換 ジョブ"));
    ConversionPage page = PageOf(c);
    page.showResult = true;
    page.otherOptions = "/LIMit\t100";
    ASSERT_TRUE(StorePageInDocument(page, &doc, nullptr)) << c.what;
    const std::string first = dir / "first.zq5";
    const std::string second = dir / "second.zq5";
    ASSERT_EQ(SaveDocument(first, doc), 0) << c.what;

    ZurezDocument opened;
    ASSERT_EQ(OpenDocument(first, &opened), 0) << c.what << ": " << LastError();
    ConversionPage back;
    ASSERT_TRUE(LoadPageFromDocument(opened, c.direction, c.hostType, &back)) << c.what;
    EXPECT_EQ(Dump(back), Dump(AsReadBack(c, page, back))) << c.what;
    ASSERT_TRUE(StorePageInDocument(back, &opened, nullptr)) << c.what;
    ASSERT_EQ(SaveDocument(second, opened), 0) << c.what;
    // Opening, reading the page back, storing it again and saving must give identical bytes.
    EXPECT_EQ(test::ReadFile(second), test::ReadFile(first)) << c.what;
  }
}

TEST_F(ConversionPageRunTest, ChosenPathsRunAsCommandNames) {
  // A folder and file with Japanese characters and blanks, chosen as OS paths.
  const std::string folder = dir / "入力 フォルダ";
  ASSERT_EQ(test::RunShell("mkdir -p '" + folder + "'"), 0);
  test::WriteFile(folder + "/ソース 1.dat", test::HostRecord("XYZ", 80));
  ConversionPage p = DefaultConversionPage(0, '1');
  // Paths with Japanese characters and blanks are accepted, and the host operand produced begins
  // with a backslash.
  ASSERT_EQ(ConversionOperandFromPath(folder + "/ソース 1.dat", &p.hostFile), NameRefusal::None);
  ASSERT_EQ(ConversionOperandFromPath(folder + "/結果 表.txt", &p.winFile), NameRefusal::None);
  EXPECT_EQ(p.hostFile[0], '\\');
  std::string line;
  ASSERT_TRUE(BuildRunLine(p, &line, nullptr));
  CurrentRun.windowOpen = false;
  ASSERT_EQ(ExecuteCommands(kRunStringMode, line.c_str(), 0, nullptr), kExecRan);
  EXPECT_EQ(CurrentRun.runResult, 0) << LastError();
  // The output begins with the record's "XYZ", so the run read the chosen input and wrote the
  // chosen output.
  EXPECT_EQ(test::ReadFile(folder + "/結果 表.txt").substr(0, 3), "XYZ");
}

TEST_F(ConversionPageRunTest, CodeTableOperandsSaveWhereChosen) {
  // Outside the install folder: written there through an unbound drive.
  const std::string folder = dir / "設定 保存";
  ASSERT_EQ(test::RunShell("mkdir -p '" + folder + "'"), 0);
  std::string name;
  // A path outside the install folder becomes an operand that csave can write through. The saved
  // bytes are compared against install/host.cct.
  ASSERT_EQ(CodeTableOperandFromPath(folder + "/私の 表.cct", InstallDirectory, &name), NameRefusal::None);
  const std::string save = "csave\t" + name;
  ASSERT_EQ(ExecuteCommands(kRunStringMode | kRunQuiet, save.c_str(), 0, nullptr), kExecRan);
  EXPECT_EQ(CurrentRun.runResult, 0) << LastError();
  EXPECT_EQ(test::ReadFile(folder + "/私の 表.cct"), test::ReadFile(install + "/host.cct"));
  // In the install folder: the bare name, loaded back from there.
  ASSERT_EQ(CodeTableOperandFromPath(install + "/mine.cct", InstallDirectory, &name), NameRefusal::None);
  // Inside the install folder, the operand is the bare file name.
  EXPECT_EQ(name, "mine.cct");
  ASSERT_EQ(ExecuteCommands(kRunStringMode | kRunQuiet, ("csave\t" + name).c_str(), 0, nullptr), kExecRan);
  EXPECT_EQ(CurrentRun.runResult, 0) << LastError();
  ASSERT_EQ(ExecuteCommands(kRunStringMode | kRunQuiet, ("cLoad\t" + name).c_str(), 0, nullptr), kExecRan);
  EXPECT_EQ(CurrentRun.runResult, 0) << LastError();
  // Saving and loading back by that name leaves the file with host.cct's bytes.
  EXPECT_EQ(test::ReadFile(install + "/mine.cct"), test::ReadFile(install + "/host.cct"));
}

}  // namespace
}  // namespace zq
