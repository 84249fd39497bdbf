// Script documents: the file format written and read back, every refusal of
// opening with its message, old files without the show-result line, and
// running with placeholders filled and the map appended.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/document.h"
#include "command/dispatch.h"
#include "command/errors.h"
#include "command/frontend.h"
#include "command/handlers.h"
#include "command/run_state.h"
#include "platform/drive_names.h"
#include "platform/encoding.h"
#include "tests/support.h"

namespace zq {
namespace {

using test::Sj;
using test::U8;

// The conversion commands of the test table record what they were given.
std::vector<std::string> gRan;
// Records the entry's name and the rest of the buffer, then moves the cursor to its end so that
// the dispatcher finds nothing further to run.
int CmdRecord(const char* buffer) {
  gRan.push_back(std::string(CurrentEntry->name) + "|" + (buffer + ParseCursor));
  ParseCursor += std::strlen(buffer + ParseCursor);
  return 0;
}
// Fails without setting an error code; used for PutRand to show that a failing command fails the
// document run.
int CmdFails(const char*) { return -1; }

// Replaces the built-in table: cLoad runs the real handler, so a document's code-table line really
// loads its file, while the conversion rows only record what they were given; the all-null row
// ends the table.
const CommandEntry kTable[] = {
    {"t", nullptr, 0x0040, "cLoad", nullptr, nullptr, nullptr, CmdCLoad},
    {"t", nullptr, 0x0040, "GetText", nullptr, nullptr, nullptr, CmdRecord},
    {"t", nullptr, 0x0040, "GetData", nullptr, nullptr, nullptr, CmdRecord},
    {"t", nullptr, 0x0040, "PutText", nullptr, nullptr, nullptr, CmdRecord},
    {"t", nullptr, 0x0040, "PutRand", nullptr, nullptr, nullptr, CmdFails},
    {"t", nullptr, 0x0040, "iDiskCopy", nullptr, nullptr, nullptr, CmdRecord},
    {nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr},
};

// An options line with the window shown, not closed, a wait of 0 and no title; the command follows
// on the same line after the last TAB.
constexpr char kHead[] = "/WindowDisplay\t/NoWindowClose\t/AfterWait\t0\t/NoTitle/\t";

class DocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The code table, the kanji file and both .KCT files are copied from the build directory into
    // the temporary directory that is then given to ResetProcessState, so that the document's
    // cLoad line finds them.
    for (const char* name : {"host.cct", "Hx.knj", "IBMtoWIN.KCT", "WINtoIBM.KCT"})
      test::WriteFile(dir / name, test::ReadFile(std::string(ZQ_BINARY_DIR) + "/" + name));
    test::ResetProcessState(dir.path() + "/");
    Process.currentCodeTableName = "host.cct";
    CurrentRun.closeState = true;
    ReplaceTopCommandTable(kTable);
    // The recording frontend stores each message box in frontend.boxes, which the tests compare.
    SetFrontend(&frontend);
    gRan.clear();
  }
  void TearDown() override {
    ReplaceTopCommandTable(nullptr);
    SetFrontend(nullptr);
  }
  // Writes a document (UTF-8 text, stored as CP932) and returns its path.
  std::string Doc(const std::string& text, const char* name = "job.zq5") {
    test::WriteFile(dir / name, Sj(text));
    return dir / name;
  }
  test::TempDir dir;
  test::RecordingFrontend frontend;
};

TEST(FoldMapTextTest, CommentsAndBlanksFoldIntoFields) {
  // With fullWidth true an ideographic space counts as a blank and becomes a field break; with
  // false it stays inside the field.
  struct Case { const char* in; const char* out; bool fullWidth; } cases[] = {
      {"a b\n c", "a\tb\tc", false},
      {"  lead\t\t trail  \r\n", "lead\ttrail", false},
      {"x ;; comment\ny", "x\ty", false},
      {"x -- comment\r\ny", "x\ty", false},
      {"x;y-z", "x;y-z", false},
      {"{ 'a ;; b -- c' }", "{\t'a ;; b -- c'\t}", false},
      {"{ 'it\\'s ;;' } ;; gone", "{\t'it\\'s ;;'\t}", false},
      {"'a ;; b'", "'a", false},  // quotes count only inside braces
      {"{ '表' x }", "{\t'表'\tx\t}", false},  // 表 ends in 0x5C, which is no escape
      {"a　b", "a\tb", true},
      {"a　b", "a　b", false},
      {"", "", false},
      {";; only a comment\n", "", false},
  };
  // Inputs go through Sj to CP932 before folding, and the result goes back to UTF-8 for the
  // comparison.
  for (const auto& c : cases)
    EXPECT_EQ(U8(FoldMapText(Sj(c.in), c.fullWidth)), c.out) << c.in;
}

TEST(ConversionTypeTest, ByCommandWord) {
  // Only the first word counts: GetText gives 0, PutData 1 and GetRand 2, while a longer word such
  // as GetTexts, or a non-conversion command, gives -1.
  EXPECT_EQ(ConversionTypeOf("GetText\tA:X"), 0);
  EXPECT_EQ(ConversionTypeOf("PutData"), 1);
  EXPECT_EQ(ConversionTypeOf("GetRand\t%1"), 2);
  EXPECT_EQ(ConversionTypeOf("GetTexts\tA"), -1);
  EXPECT_EQ(ConversionTypeOf("iFormat\tA:"), -1);
}

TEST_F(DocumentTest, SavedDocumentsReadBackTheSame) {
  ZurezDocument doc;
  doc.page = kDocHostToWin;
  doc.codeTableFile = "host.cct";
  doc.showResult[0] = 1;
  doc.command[0] = "GetData\t%1\tOUT.CSV\t/NoQuery\t/HostSize\t80";
  doc.mapText[0] = Sj("{ A x(10) ;; 名前\n  B 9(5) }\n");
  // Trailing spaces are trimmed from the title, and the trimmed title also becomes RunTitle.
  SetSaveSettings(&doc, true, true, 3, Sj("給与変換  "));
  EXPECT_EQ(U8(CurrentRun.runTitle), "給与変換");
  const std::string path = dir / "pay.zq5";
  ASSERT_EQ(SaveDocument(path, doc), 0);
  // Layout: header line, page number, show-result flag, cLoad line, options and command on one
  // line, then the map text; a title is closed by '/'.
  EXPECT_EQ(U8(test::ReadFile(path)),
            "200:200\n1\n1\ncLoad\thost.cct\n"
            "/WindowDisplay\t/WindowClose\t/AfterWait\t3\t/Title\t給与変換/\t"
            "GetData\t%1\tOUT.CSV\t/NoQuery\t/HostSize\t80\n"
            "{ A x(10) ;; 名前\n  B 9(5) }\n");

  // RunTitle is reset first, so the check after opening proves that OpenDocument set it from the
  // file.
  CurrentRun.runTitle = kProductTitle;
  ZurezDocument read;
  // On failure the first message box, if any, is printed.
  ASSERT_EQ(OpenDocument(path, &read), 0) << (frontend.boxes.empty() ? "" : frontend.boxes[0]);
  EXPECT_EQ(read.page, doc.page);
  EXPECT_EQ(read.showWindow, doc.showWindow);
  EXPECT_EQ(read.closeWindow, doc.closeWindow);
  EXPECT_EQ(read.waitSeconds, doc.waitSeconds);
  EXPECT_EQ(read.title, doc.title);
  EXPECT_EQ(read.showResult[0], 1);
  EXPECT_EQ(read.codeTableFile, doc.codeTableFile);
  EXPECT_EQ(read.command[0], doc.command[0]);
  EXPECT_EQ(read.mapText[0], doc.mapText[0]);
  EXPECT_TRUE(read.hasFile);
  EXPECT_EQ(read.path, path);
  EXPECT_EQ(U8(CurrentRun.runTitle), "給与変換");
  // The window title is the product name plus the file's base name.
  EXPECT_EQ(DocumentWindowTitle(read), "HALVEX+ - pay.zq5");
  EXPECT_TRUE(frontend.boxes.empty());
}

TEST_F(DocumentTest, TextConversionHasFiveLinesAndAnEmptyTitleIsNoTitle) {
  ZurezDocument doc;
  doc.page = kDocWinToHost;
  doc.codeTableFile = "host.cct";
  doc.command[1] = "PutText\t%1\t%2\t/NoQuery";
  doc.mapText[1] = "ignored for a text conversion\n";
  CurrentRun.runTitle = "old";
  // A title of blanks only counts as no title, and RunTitle falls back to the product title.
  SetSaveSettings(&doc, false, false, 0, "   ");
  EXPECT_EQ(CurrentRun.runTitle, kProductTitle);
  const std::string path = dir / "put.ZQ5";
  ASSERT_EQ(SaveDocument(path, doc), 0);
  // The text conversion of this page writes page "2" and no map text, although the model holds
  // one.
  EXPECT_EQ(test::ReadFile(path),
            "200:200\n2\n0\ncLoad\thost.cct\n"
            "/NoWindowDisplay\t/NoWindowClose\t/AfterWait\t0\t/NoTitle/\tPutText\t%1\t%2\t/NoQuery\n");
  ZurezDocument read;
  ASSERT_EQ(OpenDocument(path, &read), 0);
  EXPECT_FALSE(read.showWindow);
  EXPECT_TRUE(read.closeWindow);  // no window: nothing to wait for
  EXPECT_EQ(read.title, kProductTitle);
  EXPECT_EQ(read.page, kDocWinToHost);
  EXPECT_TRUE(read.mapText[1].empty());
}

TEST_F(DocumentTest, FileThatCannotBeWrittenIsReported) {
  ZurezDocument doc;
  doc.command[0] = "GetText\t%1";
  // A missing folder makes the open fail: -1 and exactly one message box.
  EXPECT_EQ(SaveDocument(dir / "no/such/folder/x.zq5", doc), -1);
  ASSERT_EQ(frontend.boxes.size(), 1u);
  EXPECT_EQ(frontend.boxes[0], "ファイルのオープンに失敗しました．");
}

TEST_F(DocumentTest, NamesCp932CannotHoldAreNotSaved) {
  // A name with a character CP932 cannot hold is a stand-in of this process
  // only: the document is not written.
  ZurezDocument doc;
  doc.page = kDocHostToWin;
  // The conversion succeeds, but saving then refuses with -1 and one box, and no file appears at
  // the path (access with F_OK fails).
  ASSERT_TRUE(WordToCp932("GetText\tA:é.DAT\t%2", &doc.command[0]));
  const std::string path = dir / "x.zq5";
  EXPECT_EQ(SaveDocument(path, doc), -1);
  ASSERT_EQ(frontend.boxes.size(), 1u);
  EXPECT_EQ(frontend.boxes[0], "ＣＰ９３２で表せない文字はドキュメントに保存できません．");
  EXPECT_NE(access(path.c_str(), F_OK), 0);
}

TEST_F(DocumentTest, OpenRefusesWithItsMessages) {
  const std::string good = "200:200\n1\n0\ncLoad\thost.cct\n";
  struct Case {
    const char* name;
    const char* content;  // nullptr: no file
    const char* message;  // %s = path
  } cases[] = {
      {"noextension", "", "開けないファイルです．(%s)"},
      {"job.txt", "", "開けないファイルです．(%s)\n拡張子が異なっています．"},
      {"missing.zq5", nullptr, "指定されたドキュメントのオープンに失敗しました．(%s)"},
      {"a.zq5", "200:200\n", "指定されたドキュメントの読み込みに失敗しました．"},
      {"b.zq5", "200:200\n5\n0\ncLoad\thost.cct\nGetText\tA\n", "ファイル形式が違う為、読み込めません．(%s)"},
      {"c.zq5", "200:200\nx\n", "ファイル形式が違う為、読み込めません．(%s)"},
      {"d.zq5", "200:200\n1\n0\nLoad\thost.cct\nGetText\tA\n", "ファイル形式が違う為、読み込めません．(%s)"},
      {"e.zq5", "200:200\n1\n0\n", "ファイル形式が違う為、読み込めません．(%s)"},
      {"f.zq5", "200:200\n1\n0\ncLoad\thost.cct\n", "指定されたドキュメントの読み込みに失敗しました．"},
      {"g.zq5", "200:200\n1\n0\ncLoad\thost.cct\n/NoTitle/\tPutText\tA\tB\n", "ファイル形式が違う為、読み込めません．(%s)"},
      {"h.zq5", "200:200\n2\n0\ncLoad\thost.cct\n/NoTitle/\tPutTexts\tA\tB\n", "ファイル形式が違う為、読み込めません．(%s)"},
      {"i.zq5", "200:200\n1\n0\ncLoad\thost.cct\n/AfterWait\t40000\tGetText\tA\n", "オプションに誤りがあります．"},
      {"j.zq5", "200:200\n1\n0\ncLoad\tnosuch.cct\n/NoTitle/\tGetText\tA\n", "オープンできません．"},
  };
  // In order, the cases cover: no extension, a wrong extension, no file, a file ending after the
  // header, page 5, a non-numeric page, a misspelt cLoad word, no cLoad line, no command line, a
  // command that does not fit the page, an unknown command word, a wait of 40000 and a code table
  // that cannot be opened.
  for (const auto& c : cases) {
    std::string path = dir / c.name;
    if (c.content != nullptr) test::WriteFile(path, c.content);
    frontend.boxes.clear();
    ZurezDocument doc;
    doc.command[0] = "untouched";
    EXPECT_EQ(OpenDocument(path, &doc), -1) << c.name;
    // A refused open must leave the caller's document as it was; nothing is filled in part.
    EXPECT_EQ(doc.command[0], "untouched");
    std::string want = c.message;
    // Only the first %s is replaced, with the full path.
    if (want.find("%s") != std::string::npos) want.replace(want.find("%s"), 2, path);
    ASSERT_FALSE(frontend.boxes.empty()) << c.name;
    // Only a prefix is compared, because some boxes carry further text after the message.
    EXPECT_EQ(frontend.boxes[0].compare(0, want.size(), want), 0) << c.name << ": " << frontend.boxes[0];
  }
  // A title over 64 characters is an option error and then a format error.
  std::string path = Doc(good + "/Title\t" + std::string(65, 't') + "/\tGetText\tA\n");
  frontend.boxes.clear();
  ZurezDocument doc;
  EXPECT_EQ(OpenDocument(path, &doc), -1);
  // The long title gives two boxes: the option error first, then the format error naming the path.
  ASSERT_EQ(frontend.boxes.size(), 2u);
  const std::string badOption = "オプションに誤りがあります．";
  EXPECT_EQ(frontend.boxes[0].compare(0, badOption.size(), badOption), 0);
  EXPECT_EQ(frontend.boxes[1], "ファイル形式が違う為、読み込めません．(" + path + ")");
}

TEST_F(DocumentTest, OldFileWithoutShowResultLineOpensAndRuns) {
  // The page line is followed directly by the cLoad line; the missing show-result flag reads as 0.
  std::string path = Doc("200:200\n1\ncLoad\thost.cct\n/NoTitle/\tGetText\tA:IN\tOUT\n");
  ZurezDocument doc;
  ASSERT_EQ(OpenDocument(path, &doc), 0);
  EXPECT_EQ(doc.showResult[0], 0);
  EXPECT_EQ(doc.codeTableFile, "host.cct");
  EXPECT_EQ(doc.command[0], "GetText\tA:IN\tOUT");
  EXPECT_EQ(RunDocument(path, nullptr, nullptr, DocumentCaller::Startup), 0);
  // The handler receives the command's operands, from the cursor after the command word.
  EXPECT_EQ(gRan, (std::vector<std::string>{"GetText|A:IN\tOUT"}));
}

// Lines written on Windows end in CR LF; a line may even carry several CRs.
// All of them go when opening, so that saving and opening again is stable.
TEST_F(DocumentTest, CarriageReturnsBeforeLineEndsAreDroppedOnce) {
  // The file has CR LF line ends and three CRs before the last LF; opening must strip all of them.
  std::string path = Doc("200:200\r\n1\r\n0\r\ncLoad\thost.cct\r\n/NoTitle/\tGetText\tA:IN\tOUT\r\r\r\n");
  ZurezDocument doc;
  ASSERT_EQ(OpenDocument(path, &doc), 0);
  EXPECT_EQ(doc.codeTableFile, "host.cct");
  EXPECT_EQ(doc.command[0], "GetText\tA:IN\tOUT");
  std::string saved = dir / "saved.zq5";
  ASSERT_EQ(SaveDocument(saved, doc), 0);
  ZurezDocument again;
  ASSERT_EQ(OpenDocument(saved, &again), 0);
  EXPECT_EQ(again.command[0], doc.command[0]);
  std::string resaved = dir / "resaved.zq5";
  ASSERT_EQ(SaveDocument(resaved, again), 0);
  // A second save and open must give a byte-identical file.
  EXPECT_EQ(test::ReadFile(resaved), test::ReadFile(saved));
}

TEST_F(DocumentTest, AnEmptyTitleReadsAsNoTitleAndSavesReadably) {
  // "/Title" followed by an empty field.
  std::string path = Doc("200:200\n2\n0\ncLoad\thost.cct\n/Title\t\tPutText\t%1\t%2\n");
  ZurezDocument doc;
  ASSERT_EQ(OpenDocument(path, &doc), 0);
  EXPECT_EQ(doc.title, kProductTitle);
  std::string saved = dir / "saved.zq5";
  ASSERT_EQ(SaveDocument(saved, doc), 0);
  // Saving writes the empty title as /NoTitle/, which opens again.
  EXPECT_NE(test::ReadFile(saved).find("\t/NoTitle/\tPutText\t%1\t%2\n"), std::string::npos);
  ZurezDocument again;
  ASSERT_EQ(OpenDocument(saved, &again), 0);
  EXPECT_EQ(again.command[1], doc.command[1]);

  doc.title.clear();  // a model that holds an empty title still saves one that opens
  ASSERT_EQ(SaveDocument(saved, doc), 0);
  ASSERT_EQ(OpenDocument(saved, &again), 0);
  EXPECT_EQ(again.title, kProductTitle);
}

TEST_F(DocumentTest, RunFillsThePlaceholders) {
  // page1 sets the show-result flag to 1; both headers end with kHead, so the command follows on
  // the same line.
  const std::string page0 = "200:200\n1\n0\ncLoad\thost.cct\n" + std::string(kHead);
  const std::string page1 = "200:200\n2\n1\ncLoad\thost.cct\n" + std::string(kHead);
  const std::string host = "A:IN", win = "OUT.TXT";
  struct Case {
    std::string content;
    const std::string* host;
    const std::string* win;
    const char* ran;
  } cases[] = {
      {page0 + "GetText\t%1\t%2\t/NoQuery\n", &host, &win, "GetText|A:IN\tOUT.TXT\t/NoQuery"},
      {page0 + "GetText\t%1\n", &host, &win, "GetText|A:IN\tOUT.TXT"},
      {page0 + "GetText\t%1\t/NoQuery\n", &host, &win, "GetText|A:IN\tOUT.TXT\t/NoQuery"},
      {page0 + "GetText\t%1\t/NoQuery\n", &host, nullptr, "GetText|A:IN\t/NoQuery"},
      {page0 + "GetText\t%1x\t%2.txt\n", &host, &win, "GetText|A:IN\tOUT.TXT"},
      {page0 + "GetText\tA:FIXED\tW\n", &host, &win, "GetText|A:FIXED\tW"},
      {page1 + "PutText\t%1\t%2\n", &host, &win, "PutText|OUT.TXT\tA:IN"},
      {page0 + "GetData\t%1\t%2\n{ A x(10) ;; 名前\n  -- all of this line\n  B 9(5) }\n", &host, &win,
       "GetData|A:IN\tOUT.TXT\t/Map\t{\tA\tx(10)\tB\t9(5)\t}"},
      {page0 + "GetData\t%1\t%2\n;; nothing but a comment\n", &host, &win, "GetData|A:IN\tOUT.TXT"},
      {"200:200\n4\n/NoTitle/\tiDiskCopy\tA:\tB:", nullptr, nullptr, "iDiskCopy|A:\tB:"},
  };
  for (const auto& c : cases) {
    gRan.clear();
    frontend.boxes.clear();
    std::string path = Doc(c.content);
    EXPECT_EQ(RunDocument(path, c.host, c.win, DocumentCaller::Automation), 0) << c.content;
    // A successful run shows no message box; on failure the first box is printed.
    EXPECT_TRUE(frontend.boxes.empty()) << frontend.boxes.front();
    ASSERT_EQ(gRan.size(), 1u) << c.content;
    EXPECT_EQ(U8(gRan[0]), c.ran);
  }
}

TEST_F(DocumentTest, PlaceholdersLeftOpen) {
  std::string path = Doc("200:200\n1\n0\ncLoad\thost.cct\n" + std::string(kHead) + "GetText\t%1\t%2\n");
  const std::string host = "A:IN";
  std::string missing;
  // Returns 1 and runs nothing when a placeholder has no name; missing gets one line for each
  // placeholder left open, telling which option supplies it.
  EXPECT_EQ(RunDocument(path, &host, nullptr, DocumentCaller::Startup, &missing), 1);
  EXPECT_TRUE(gRan.empty());
  EXPECT_EQ(U8(missing), "Ｗｉｎｄｏｗｓファイル名：-W ファイル名");
  EXPECT_EQ(RunDocument(path, nullptr, nullptr, DocumentCaller::Startup, &missing), 1);
  EXPECT_EQ(U8(missing), "ホストファイル名：-H ファイル名\nＷｉｎｄｏｗｓファイル名：-W ファイル名");
  EXPECT_TRUE(frontend.boxes.empty());
  // The automation method refuses such a document.
  EXPECT_EQ(RunDocument(path, &host, nullptr, DocumentCaller::Automation), -1);
  ASSERT_EQ(frontend.boxes.size(), 1u);
  EXPECT_EQ(frontend.boxes[0], "ファイル形式が違う為、読み込めません．(" + path + ")");
}

TEST_F(DocumentTest, RunRefusals) {
  const std::string page0 = "200:200\n1\n0\ncLoad\thost.cct\n";
  struct Case { std::string content; const char* message; } cases[] = {
      // A Code option would take its file name for the command.
      {page0 + "/Code\thost.cct\tGetText\tA\tB\n", "ファイル形式が違う為、読み込めません．"},
      {page0 + "/NoTitle/\tGetText\n", "ファイル形式が違う為、読み込めません．"},
      {page0 + "/NoTitle/\tGetText\t" + std::string(255, 'n') + "\n", "ファイル形式が違う為、読み込めません．"},
      {page0 + "/AfterWait\t32768\tGetText\tA\n", "オプションに誤りがあります．"},
      {"200:200\n3\n/NoTitle/\tiDiskCopy\tA:", "ファイル形式が違う為、読み込めません．"},
  };
  for (const auto& c : cases) {
    frontend.boxes.clear();
    std::string path = Doc(c.content);
    // Each refusal returns -1 before any command runs, which gRan confirms after the loop.
    EXPECT_EQ(RunDocument(path, nullptr, nullptr, DocumentCaller::Startup), -1) << c.content;
    ASSERT_FALSE(frontend.boxes.empty()) << c.content;
    EXPECT_EQ(frontend.boxes[0].compare(0, std::strlen(c.message), c.message), 0) << frontend.boxes[0];
  }
  EXPECT_TRUE(gRan.empty());
  // A failing command fails the run; a title in the document becomes RunTitle.
  std::string path = Doc("200:200\n2\n0\ncLoad\thost.cct\n/Title\tJob/\tPutRand\tA\tB\n");
  EXPECT_EQ(RunDocument(path, nullptr, nullptr, DocumentCaller::Startup), -1);
  EXPECT_EQ(CurrentRun.runTitle, "Job");
  // A 254-character file field is accepted.
  path = Doc(page0 + "/NoTitle/\tGetText\t" + std::string(254, 'n') + "\n");
  // Taken with the 255-character case above, 254 characters is the longest file field that is
  // accepted.
  EXPECT_EQ(RunDocument(path, nullptr, nullptr, DocumentCaller::Startup), 0);
}

TEST(ClassifyArgumentsTest, DocumentsAndTheirFileNames) {
  struct Case {
    std::vector<const char*> args;
    bool document;
    const char* path;
    const char* host;  // nullptr: none
    const char* win;
  } cases[] = {
      {{"zq", "iList", "A:"}, false, "", nullptr, nullptr},
      {{"zq", "job.zq5"}, true, "job.zq5", nullptr, nullptr},
      {{"zq", "JOB.ZQ5", "-W", "out"}, true, "JOB.ZQ5", nullptr, "out"},
      {{"zq", "\"my job.Zq5\""}, true, "my job.Zq5", nullptr, nullptr},
      {{"zq", "job.zq5x"}, true, "job.zq5x", nullptr, nullptr},
      {{"zq", "job.zq", "-H", "x"}, false, "", nullptr, nullptr},
      // Only the text from the last '.' counts, as for any name.
      {{"zq", "dir.zq5/job"}, true, "dir.zq5/job", nullptr, nullptr},
      {{"zq", "job.zq5", "-h", "A:IN", "-w", "OUT"}, true, "job.zq5", "A:IN", "OUT"},
      {{"zq", "job.zq5", "-I", "A:IN"}, true, "job.zq5", "A:IN", nullptr},
      {{"zq", "job.zq5", "-W", "OUT", "-X", "y"}, true, "job.zq5", nullptr, nullptr},
      {{"zq", "job.zq5", "-H"}, true, "job.zq5", nullptr, nullptr},
      {{"zq", "job.zq5", "H", "A:IN"}, true, "job.zq5", nullptr, nullptr},
      {{"zq", "job.zq5", "-H", "A:IN", "-W"}, true, "job.zq5", "A:IN", nullptr},
  };
  for (const auto& c : cases) {
    // argc is the vector's size and argv its data, with the program name first.
    DocumentRequest r = ClassifyArguments(static_cast<int>(c.args.size()), c.args.data());
    EXPECT_EQ(r.isDocument, c.document) << c.args[1];
    if (!c.document) continue;
    EXPECT_EQ(r.path, c.path);
    EXPECT_EQ(r.hasHostName, c.host != nullptr) << c.args[1];
    EXPECT_EQ(r.hasWinName, c.win != nullptr) << c.args[1];
    if (c.host) {
      EXPECT_EQ(r.hostName, c.host);
    }
    if (c.win) {
      EXPECT_EQ(r.winName, c.win);
    }
  }
}

}  // namespace
}  // namespace zq
