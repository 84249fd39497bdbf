// Parameter files of the detailed map editor: the command text rearranged so
// that only its map stays active, reading with the end mark and the size
// limit, writing as the text stands.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "app/map_parameter_file.h"
#include "map/map_flatten.h"
#include "tests/support.h"

namespace zq {
namespace {

using test::Sj;

// Each non-comment line outside the map is shown behind "--". The /MAP option goes on its own
// line, and what follows it starts the next line with its blank or tab kept. The map runs until a
// line beginning with '/'. Line ends become CR LF, and a last line without an end stays without
// one.
TEST(MapParameterFile, CommandTextsKeepOnlyTheirMapActive) {
  struct Case {
    const char* name;
    const char* file;
    const char* shown;
  };
  const Case cases[] = {
      {"one option per line", "GetData\r\n/MAP Ank 10\r\n/Delimited\r\n",
       "--GetData\r\n--/MAP\r\n Ank 10\r\n--/Delimited\r\n"},
      {"the map runs on over lines not beginning with '/'", "getdata\n/map\tAnk 5\nZone s4.1\n  /x\n/Size 80",
       "--getdata\r\n--/map\r\n\tAnk 5\r\nZone s4.1\r\n  /x\r\n--/Size 80"},
      {"comment lines are copied, CR alone ends a line", ";; the job\r-- note\r/MAP\r{Didoz 98}\r",
       ";; the job\r\n-- note\r\n--/MAP\r\n\r\n{Didoz 98}\r\n"},
      {"a second /MAP starts a map again", "/MAP Ank\r\n/Size 4\r\n/MAP Jis 2\r\n",
       "--/MAP\r\n Ank\r\n--/Size 4\r\n--/MAP\r\n Jis 2\r\n"},
      {"/MAP inside a line makes a command text", "GetData a b /MAP Ank\r\n",
       "--GetData a b /MAP Ank\r\n"},
      {"/MAP only in comment lines: the text as it is", "-- /MAP Ank\r\n  ;; /map\nAnk 5\n",
       "-- /MAP Ank\r\n  ;; /map\r\nAnk 5\r\n"},
      {"a map source stays as it is", "Zone s4.1 -- amount\r\n{Case 'A  B'}", "Zone s4.1 -- amount\r\n{Case 'A  B'}"},
  };
  for (const Case& c : cases) {
    std::string shown;
    // Msg::Count stands for "no failure set", so a call that reports nothing leaves it as it is.
    Msg failure = Msg::Count;
    ASSERT_EQ(MapSourceOfParameterFile(c.file, &shown, &failure), 0) << c.name;
    EXPECT_EQ(shown, c.shown) << c.name;
  }
  // The example's map is all the editor's OK compiles.
  std::string shown;
  Msg failure = Msg::Count;
  ASSERT_EQ(MapSourceOfParameterFile("GetData\r\n/MAP Ank 10\r\n/Delimited\r\n", &shown, &failure), 0);
  const MapSourceCheck check = CheckMapSource(shown, HostToWin);
  EXPECT_EQ(check.error, 0);
  // Only the uncommented map reaches the compiler, so the flattened source is just the map.
  EXPECT_EQ(check.flat, "Ank\t10");
}

// The 100,000 "a\n" lines are 200,000 bytes, which become 300,000 once CR LF is added. That goes
// over kMapEditTextMax, so the call returns -1 with ParameterBufferFull and shown keeps "kept". A
// text exactly at the limit is accepted whole.
TEST(MapParameterFile, TheEditLimitHoldsForTheShownText) {
  std::string shown = "kept";
  Msg failure = Msg::Count;
  // Made CR LF, 100,000 LF lines grow past the limit: refused, not cut.
  std::string lines;
  for (int i = 0; i < 100000; ++i) lines += "a\n";
  EXPECT_EQ(MapSourceOfParameterFile(lines, &shown, &failure), -1);
  EXPECT_EQ(failure, Msg::ParameterBufferFull);
  EXPECT_EQ(shown, "kept");
  const std::string full(kMapEditTextMax, 'x');
  ASSERT_EQ(MapSourceOfParameterFile(full, &shown, &failure), 0);
  EXPECT_EQ(shown, full);
}

// Only a final 0x1A is removed, and the size limit is checked after that removal. On failure the
// output text is left untouched.
TEST(MapParameterFile, ReadingDropsTheEndMarkAndRefusesWhatDoesNotFit) {
  test::TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
    int result;
    std::string text;
  };
  const std::string full(kMapEditTextMax, 'a');
  const Case cases[] = {
      {"a final 0x1A is dropped", "Ank 5\r\n\x1A", 0, "Ank 5\r\n"},
      {"only the final one", "A\x1A" "B\x1A", 0, "A\x1A" "B"},
      {"exactly the limit", full, 0, full},
      {"the limit and the end mark", full + "\x1A", 0, full},
      {"one byte over", full + "a", -1, ""},
      {"far over", full + full, -1, ""},
      {"empty", "", 0, ""},
  };
  for (const Case& c : cases) {
    const std::string path = dir / "m.p";
    test::WriteFile(path, c.bytes);
    std::string text = "before";
    Msg failure = Msg::Count;
    ASSERT_EQ(ReadMapParameterFile(path, &text, &failure), c.result) << c.name;
    if (c.result == 0) {
      EXPECT_EQ(text, c.text) << c.name;
    } else {
      EXPECT_EQ(failure, Msg::ParameterBufferFull) << c.name;
      EXPECT_EQ(text, "before") << c.name;
    }
  }
  std::string text;
  Msg failure = Msg::Count;
  EXPECT_EQ(ReadMapParameterFile(dir / "missing.p", &text, &failure), -1);
  EXPECT_EQ(failure, Msg::LogViewCannotOpen);
  // A folder cannot be opened as a file and gets the same failure as a missing file.
  EXPECT_EQ(ReadMapParameterFile(dir.path(), &text, &failure), -1);  // a folder
  EXPECT_EQ(failure, Msg::LogViewCannotOpen);
}

TEST(MapParameterFile, WritingKeepsTheTextExactly) {
  test::TempDir dir;
  const std::string text = Sj("-- 金額\r\nZone s4.1\r\n{Case 'A  B'}\x1A");
  Msg failure = Msg::Count;
  ASSERT_EQ(WriteMapParameterFile(dir / "out.p", text, &failure), 0);
  EXPECT_EQ(test::ReadFile(dir / "out.p"), text);
  // Writing a second time replaces the file's content rather than adding to it.
  ASSERT_EQ(WriteMapParameterFile(dir / "out.p", "A", &failure), 0);  // truncated, not appended
  EXPECT_EQ(test::ReadFile(dir / "out.p"), "A");
  EXPECT_EQ(WriteMapParameterFile(dir / "no/out.p", text, &failure), -1);
  EXPECT_EQ(failure, Msg::LogViewCannotOpen);
  // /dev/full opens but fails on write, and the failure is reported as LogViewCannotClose. The
  // check is skipped where /dev/full is not writable.
  if (access("/dev/full", W_OK) == 0) {
    EXPECT_EQ(WriteMapParameterFile("/dev/full", text, &failure), -1);
    EXPECT_EQ(failure, Msg::LogViewCannotClose);
  }
}

}  // namespace
}  // namespace zq
