// Variable-length host records (/HostVariable): records behind descriptor
// words with and without blocks through the six conversion commands, the
// writers' blocks, every kind of bad descriptor with its record number and
// offset, and the option tables: the new keyword takes no input an older
// keyword or abbreviation took, and its own abbreviation reaches it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command/options.h"
#include "tests/convert_setup.h"

namespace zq {
namespace {

using test::HostRecord;
using test::ReadFile;
using test::WriteFile;

std::string Rdw(size_t length) {
  return std::string{static_cast<char>(length >> 8), static_cast<char>(length & 0xFF), '\0', '\0'};
}
// A record behind its RDW: the text in EBCDIC, `n` bytes long.
std::string V(const std::string& text, size_t n) { return Rdw(n + 4) + HostRecord(text, n); }
std::string V(const std::string& text) { return V(text, text.size()); }
std::string Block(const std::string& records) { return Rdw(records.size() + 4) + records; }

class VariableTest : public test::ConvertTest {
 protected:
  std::string Get(CommandHandler handler, const std::string& file, const std::string& options, int want = 0) {
    WriteFile(host + "/IN.DAT", file);
    std::remove((work + "/out").c_str());
    EXPECT_EQ(Run(handler, "A:IN.DAT\tout\t" + options), want) << options << " " << LastError();
    return ReadFile(work + "/out");
  }
  std::string Put(CommandHandler handler, const std::string& file, const std::string& options, int want = 0) {
    WriteFile(work + "/in", file);
    std::remove((host + "/OUT.DAT").c_str());
    EXPECT_EQ(Run(handler, "in\tA:OUT.DAT\t" + options), want) << options << " " << LastError();
    return ReadFile(host + "/OUT.DAT");
  }
};

TEST_F(VariableTest, ReadingRecordsWithAndWithoutBlocks) {
  const std::string records = V("ABC") + V("") + V("A LONGER ONE  ", 14) + V("Z");
  const std::string lines = "ABC\r\n\r\nA LONGER ONE\r\nZ\r\n";
  EXPECT_EQ(Get(CmdGetText, records, "/HostVariable"), lines);
  // HostSize neither cuts nor pads a variable record.
  EXPECT_EQ(Get(CmdGetText, records, "/HostSize\t2\t/HostVariable"), lines);
  EXPECT_EQ(Get(CmdGetText, Block(V("ABC") + V("")) + Block(V("A LONGER ONE  ", 14)) + Rdw(4) + Block(V("Z")),
                "/HostVariable\tBlocked"),
            lines);
  EXPECT_EQ(Get(CmdGetText, records, "/HV\t/LIMit\t2"), "ABC\r\n\r\n");
  EXPECT_EQ(Get(CmdGetData, records, "/HostVariable\t/Delimited\t/MAP\tAnk\t3\t,\tAnk"),
            "ABC,\r\n,\r\nA L,ONGER ONE\r\nZ,\r\n");
  EXPECT_EQ(Get(CmdGetRand, Block(records), "/Size\t4\t/HostVariable\tBlocked\t/MAP\tAnk\t4"),
            std::string("ABC\0\0\0\0\0A LOZ\0\0\0", 16));
  EXPECT_EQ(Get(CmdGetText, "", "/HostVariable\tBlocked"), "");
  // A file size that is no multiple of /HostSize says nothing of such records.
  zq::Errors = ErrorState{};
  Get(CmdGetText, V("ABC"), "/HostSize\t80\t/HostVariable");
  EXPECT_EQ(zq::Errors.lastHxErrorCode, 0) << LastError();
}

TEST_F(VariableTest, WritingRecordsAndBlocks) {
  EXPECT_EQ(Put(CmdPutText, "ABC\r\n\r\nA LONGER ONE   \r\n", "/HostVariable"),
            V("ABC") + Rdw(4) + V("A LONGER ONE"));
  // Greedy blocks: a record that would pass the size starts the next block.
  EXPECT_EQ(Put(CmdPutText, "ABC\r\nDEFGH\r\nIJ\r\n", "/HostVariable\tBlocked\t20"),
            Block(V("ABC") + V("DEFGH")) + Block(V("IJ")));
  EXPECT_EQ(Put(CmdPutText, "ABC\r\nDEFGH\r\nIJ\r\n", "/HostVariable\tBlocked"),
            Block(V("ABC") + V("DEFGH") + V("IJ")));
  // A data record ends where the map stopped writing.
  EXPECT_EQ(Put(CmdPutData, "AB,CDE\r\nX\r\n", "/HostSize\t20\t/Delimited\t/MAP\tAnk\t:2\t,\tAnk\t:5\t/HostVariable"),
            V("ABCDE", 7) + V("X", 7));
  EXPECT_EQ(Put(CmdPutRand, "ABCDEFGH", "/Size\t4\t/HostSize\t10\t/MAP\tAnk\t4:3\t/HostVariable\tBlocked"),
            Block(V("ABC") + V("EFG")));
  // A record longer than its block allows stops the file.
  Put(CmdPutText, "ABCDEFGHIJKLMNOP\r\n", "/HostVariable\tBlocked\t16", -1);
  EXPECT_EQ(LastError(), "可変長レコードに収まらない長さです． →  16");
}

TEST_F(VariableTest, BadDescriptorsStopTheFileWithRecordAndOffset) {
  const std::string good = V("GOOD");
  struct Case {
    const char* what;
    std::string file;
    const char* options;
    const char* message;
    std::string before;  // the lines written before the stop
  } cases[] = {
      {"length below 4", good + Rdw(3) + "XYZ", "/HostVariable", "レコード記述語に誤りがあります． →  レコード 2，オフセット 8",
       "GOOD\r\n"},
      {"length above 32,760", good + good + Rdw(32761) + std::string(32757, '\x40'), "/HostVariable",
       "レコード記述語に誤りがあります． →  レコード 3，オフセット 16", "GOOD\r\nGOOD\r\n"},
      {"past the end of the file", Rdw(20) + "AB", "/HostVariable",
       "レコード記述語に誤りがあります． →  レコード 1，オフセット 0", ""},
      {"a cut descriptor", good + std::string("\0", 1), "/HostVariable",
       "レコード記述語に誤りがあります． →  レコード 2，オフセット 8", "GOOD\r\n"},
      {"the two bytes after the length", good + Rdw(8).substr(0, 2) + "\x01" + '\0' + "GOOD", "/HostVariable",
       "レコード記述語に誤りがあります． →  レコード 2，オフセット 8", "GOOD\r\n"},
      {"block below 4", Block(good) + Rdw(2), "/HostVariable\tBlocked",
       "ブロック記述語に誤りがあります． →  レコード 2，オフセット 12", "GOOD\r\n"},
      {"block past the end", Block(good) + Rdw(40) + good, "/HostVariable\tBlocked",
       "ブロック記述語に誤りがあります． →  レコード 2，オフセット 12", "GOOD\r\n"},
      {"record past its block", Block(good) + Rdw(10) + good + "XX", "/HostVariable\tBlocked",
       "レコード記述語に誤りがあります． →  レコード 2，オフセット 16", "GOOD\r\n"},
      {"a block ending inside a descriptor", Rdw(14) + good + std::string(2, '\0'), "/HostVariable\tBlocked",
       "レコード記述語に誤りがあります． →  レコード 2，オフセット 12", "GOOD\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zq::Errors = ErrorState{};
    frontend.shown.clear();
    EXPECT_EQ(Get(CmdGetText, c.file, c.options, -1), c.before);
    EXPECT_EQ(LastError(), c.message);
    EXPECT_EQ(zq::Errors.lastHxErrorCode, kHxBadContent);
  }
  // The data commands stop the same way.
  Get(CmdGetData, good + Rdw(3), "/HostVariable", -1);
  EXPECT_EQ(LastError(), "レコード記述語に誤りがあります． →  レコード 2，オフセット 8");
}

TEST_F(VariableTest, OptionParameters) {
  ExpectRefused({
      {CmdGetText, "A:IN.DAT\tout\t/HostVariable\tBlocked\t7", "オプションに誤りがあります． →  7"},
      {CmdPutText, "in\tA:OUT\t/HostVariable\tBlocked\t32761", "オプションに誤りがあります． →  32761"},
  });
  // A file operand after the option is an operand, not a parameter.
  WriteFile(host + "/B.DAT", V("ABC"));
  EXPECT_EQ(Run(CmdGetText, "/HostVariable\tA:B.DAT\t123.txt"), 0) << LastError();
  EXPECT_EQ(ReadFile(work + "/123.txt"), "ABC\r\n");
}

// Every input an abbreviation of an older keyword can take: each segment
// (a capital or mark and its lower-case letters) cut after 1 to all of its
// letters, in every combination up to 64 per keyword.
std::vector<std::string> Abbreviations(const std::string& keyword) {
  std::vector<std::string> segments;
  for (char c : keyword) {
    const bool optional = (c >= 'a' && c <= 'z') || c == '-' || c == '_';
    if (!optional || segments.empty()) segments.emplace_back();
    segments.back() += c;
  }
  std::vector<std::string> out{""};
  for (const std::string& s : segments) {
    std::vector<std::string> next;
    for (const std::string& head : out)
      for (size_t n = 1; n <= s.size() && next.size() < 64; ++n) next.push_back(head + s.substr(0, n));
    out = next;
  }
  return out;
}

TEST(VariableOption, LeavesEveryOlderKeywordResolvingAsBefore) {
  const OptionEntry* tables[] = {GetTextOptionTable(),     PutTextOptionTable(),     GetDataOptionTable(false),
                                 GetDataOptionTable(true), PutDataOptionTable(false), PutDataOptionTable(true)};
  for (const OptionEntry* table : tables) {
    size_t rows = 0;
    while (table[rows].keyword[0] != '\0') ++rows;
    ASSERT_GT(rows, 1u);
    // The new row is the last one: first match wins, so no older input can
    // reach it; and the older rows without it resolve the same inputs.
    ASSERT_STREQ(table[rows - 1].keyword, "HostVariable");
    std::vector<OptionEntry> older(table, table + rows - 1);
    older.push_back({"", ""});
    for (size_t r = 0; r + 1 < rows; ++r) {
      for (const std::string& input : Abbreviations(table[r].keyword)) {
        for (const std::string& text : {input, input + "\tX"}) {
          ParseCursor = 0;
          const char* now = MatchKeyword(text.c_str(), table);
          const size_t nowCursor = ParseCursor;
          ParseCursor = 0;
          const char* before = MatchKeyword(text.c_str(), older.data());
          EXPECT_EQ(now == nullptr ? "-" : std::string(now, 2), before == nullptr ? "-" : std::string(before, 2))
              << input;
          EXPECT_EQ(nowCursor, ParseCursor) << input;
        }
      }
    }
    // Its own shortest and full forms reach it, with nothing left over.
    for (const std::string text : {"HV", "hostvariable", "HostV", "HVariable"}) {
      ParseCursor = 0;
      const char* code = MatchKeyword(text.c_str(), table);
      ASSERT_NE(code, nullptr) << text;
      EXPECT_STREQ(code, "VR") << text;
      EXPECT_EQ(ParseCursor, text.size()) << text;
    }
  }
}

}  // namespace
}  // namespace zq
