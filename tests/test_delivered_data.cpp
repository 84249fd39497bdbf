// The delivered data: "zq.sys" and the code table files load cleanly, their
// kanji methods are usable, and their ANK tables agree with glibc iconv on
// every byte iconv maps.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "codes/code_tables.h"
#include "command/errors.h"
#include "command/handlers.h"
#include "command/run_state.h"
#include "platform/drive_names.h"
#include "tests/support.h"

namespace zq {
namespace {

using test::ReadFile;

const std::string kDataDir = std::string(ZQ_SOURCE_DIR) + "/data/";
const char* const kTableFiles[] = {"host.cct", "unix.cct", "windows.cct"};

// One byte decoded alone by iconv(3): its code point, or nothing when iconv
// refuses it or gives no single character (shift codes of stateful sets).
std::optional<uint32_t> Decode(const char* charset, uint8_t byte) {
  // Converting to UTF-32BE makes each decoded character exactly four big-endian bytes, so the
  // checks below can count output bytes and build the code point by shifting.
  iconv_t cd = iconv_open("UTF-32BE", charset);
  // iconv_open reports failure as (iconv_t)-1; the test is marked failed, but nothing is returned
  // so that callers simply skip the byte.
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "iconv does not know " << charset;
    return std::nullopt;
  }
  char in[1] = {static_cast<char>(byte)};
  char out[16];
  char* ip = in;
  char* op = out;
  size_t il = 1, ol = sizeof out;
  size_t r = iconv(cd, &ip, &il, &op, &ol);
  // Once the byte has converted, a second call with null input flushes any pending output or shift
  // state; if either call fails, r stays -1 for the check below.
  if (r != static_cast<size_t>(-1)) r = iconv(cd, nullptr, nullptr, &op, &ol);
  iconv_close(cd);
  // A result is kept only when iconv succeeded, consumed the byte and wrote one four-byte
  // character; a shift code writes zero bytes and is dropped here.
  if (r == static_cast<size_t>(-1) || il != 0 || sizeof out - ol != 4) return std::nullopt;
  auto* u = reinterpret_cast<unsigned char*>(out);
  // Example: output bytes 00 00 FF 61 give 0xFF61.
  return (uint32_t{u[0]} << 24) | (uint32_t{u[1]} << 16) | (uint32_t{u[2]} << 8) | u[3];
}

// The single-byte side of a table: code point -> byte, from iconv's decoding
// of the bytes 0x00-0x7F and 0xA1-0xDF, plus the C1 controls at 0x80-0x9F.
std::map<uint32_t, uint8_t> PcBytes(const char* charset) {
  // Keyed by code point so that a character decoded from EBCDIC can be looked up to find the byte
  // it should map to.
  std::map<uint32_t, uint8_t> bytes;
  for (int b = 0; b < 256; ++b) {
    // 0x80-0x9F map to themselves without asking iconv; 0xA0 and 0xE0-0xFF are never entered.
    if (b >= 0x80 && b <= 0x9F) {
      bytes[b] = static_cast<uint8_t>(b);
    } else if (b < 0x80 || (b >= 0xA1 && b <= 0xDF)) {
      // emplace keeps the first, lowest byte when two bytes decode to the same code point; bytes
      // iconv refuses are left out.
      if (auto u = Decode(charset, static_cast<uint8_t>(b))) bytes.emplace(*u, b);
    }
  }
  return bytes;
}

// Full-width forms of the JIS8 katakana 0xA1-0xDF, in byte order: glibc's
// IBM290 decodes to these, JIS8 holds their half-width forms.
std::map<uint32_t, uint8_t> FullWidthKana() {
  const char32_t kana[] =
      U"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテト"
      U"ナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン゛゜";
  std::map<uint32_t, uint8_t> folds;
  // Position i in the literal is byte 0xA1 + i, so the first character maps to 0xA1 and the 63rd
  // to 0xDF.
  for (size_t i = 0; kana[i] != 0; ++i) folds[kana[i]] = static_cast<uint8_t>(0xA1 + i);
  // 63 is 0xDF - 0xA1 + 1; a repeated character in the literal would merge two keys and fail this
  // check.
  EXPECT_EQ(folds.size(), 63u);
  return folds;
}

const uint8_t* Map(const CodeTables& t, int index) { return t.ankTables[index].map; }

void ExpectInversePair(const uint8_t* forward, const uint8_t* back, const char* what) {
  // The set of the 256 outputs has 256 members only when no two input bytes share an output, that
  // is when forward is a permutation.
  std::set<uint8_t> seen(forward, forward + 256);
  EXPECT_EQ(seen.size(), 256u) << what << " is not one-to-one";
  for (int b = 0; b < 256; ++b) {
    // With forward a permutation, back must undo it for every byte: back[forward[b]] == b.
    EXPECT_EQ(back[forward[b]], b) << what << " byte " << b;
  }
}

class DeliveredDataTest : public ::testing::TestWithParam<const char*> {
 protected:
  // Resets the globals cLoad reads and writes, so that each parameterised run starts quiet, with
  // no pending error and from the data directory.
  void SetUp() override {
    InstallDirectory = kDataDir;
    Process.currentCodeTableName = "";
    CurrentRun.runFlags = kRunQuiet;
    ClearHxError();
    // Zeroing the tables keeps a failed load from passing on data left by the previous file.
    std::memset(&CurrentCodeTables, 0, sizeof CurrentCodeTables);
  }

  // Handlers read their operand from ParseCursor onward, so the cursor starts at 0; text_ keeps
  // the operand alive while the handler holds its c_str pointer.
  int Run(int (*handler)(const char*), const std::string& operand) {
    text_ = operand;
    ParseCursor = 0;
    return handler(text_.c_str());
  }

  std::string text_;
};

TEST_P(DeliveredDataTest, LoadsCleanly) {
  ASSERT_EQ(Run(CmdCLoad, GetParam()), 0);
  EXPECT_EQ(Errors.lastHxErrorCode, 0) << test::U8(Errors.lastMessage);
  EXPECT_EQ(Process.currentCodeTableName, GetParam());
  const CodeTables& t = CurrentCodeTables;
  // magic holds three characters with no terminator, so the string is built with an explicit
  // length.
  EXPECT_EQ(std::string(t.magic, 3), "CCT");
  EXPECT_EQ(t.version, '4');
  EXPECT_TRUE(t.ebcdicVariant == 'K' || t.ebcdicVariant == 'S');
  EXPECT_EQ(t.hostKind, 'G');
  EXPECT_LE(t.winCobolVendor, 7);
  EXPECT_LE(t.hostCobolVendor, 7);
  EXPECT_EQ(t.kktEnabled, 0);
  for (int t6 = 0; t6 < kAnkTableCount; ++t6) {
    // Comparing four bytes includes the terminator, so the name must be exactly "ANK".
    EXPECT_EQ(std::memcmp(t.ankTables[t6].name, "ANK", 4), 0);
  }
}

TEST_P(DeliveredDataTest, EveryKanjiMethodIsUsable) {
  ASSERT_EQ(Run(CmdCLoad, GetParam()), 0);
  const KanjiMethod* list = CurrentCodeTables.kanjiMethodList;
  // At least one method must be defined, and it must come first.
  ASSERT_EQ(list[0].state, 'D');
  std::vector<std::string> names;
  int defined = 0;
  while (defined < kKanjiMethodCount && list[defined].state == 'D') ++defined;
  // defined counts the leading run of 'D' entries; requiring 'U' for all the rest proves that the
  // defined methods are contiguous at the start.
  for (int i = defined; i < kKanjiMethodCount; ++i) EXPECT_EQ(list[i].state, 'U') << i;
  for (int i = 0; i < defined; ++i) {
    // Names are fixed-width and space-padded; the first word, up to a space, is what the Kanji
    // command is given.
    std::string name(list[i].name, kKanjiMethodNameSize);
    for (char c : name) EXPECT_FALSE(c >= 'a' && c <= 'z') << name;
    EXPECT_LE(list[i].kiLength, 3);
    EXPECT_LE(list[i].koLength, 3);
    EXPECT_GE(list[i].hostKanjiCode, kKanjiJis);
    EXPECT_LE(list[i].hostKanjiCode, kKanjiEuc);
    // find returns npos for a name with no space, and substr then keeps the whole name.
    names.push_back(name.substr(0, name.find(' ')));
  }
  // The set is as large as the vector only if every first word differs, so no name selects two
  // methods.
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
  // Each method can be put in force; its kanji tables load without a report.
  for (const std::string& name : names) {
    ClearHxError();
    ASSERT_EQ(Run(CmdKanji, name), 0) << name;
    EXPECT_EQ(Errors.lastHxErrorCode, 0) << name << ": " << test::U8(Errors.lastMessage);
    // The method put in force is read back; its padded name must begin with the word that was
    // given.
    EXPECT_EQ(std::string(CodeValues.method.name, kKanjiMethodNameSize).substr(0, name.size()),
              name);
  }
}

TEST_P(DeliveredDataTest, KatakanaTablesAgreeWithIconv) {
  ASSERT_EQ(Run(CmdCLoad, GetParam()), 0);
  const uint8_t* ekJis8 = Map(CurrentCodeTables, kEkToJis8);
  const uint8_t* jis8Ek = Map(CurrentCodeTables, kJis8ToEk);
  ExpectInversePair(ekJis8, jis8Ek, "Ek-Jis8");

  const auto folds = FullWidthKana();
  // Single-byte Shift_JIS decodes 0xA1-0xDF to half-width katakana, which the folds map below does
  // not hold.
  const auto jis8 = PcBytes("SJIS");  // JIS X 0201: 0x5C yen, 0x7E overline
  // Full-width folds are tried first, so a katakana character that IBM290 decodes in full width
  // maps to its JIS8 byte.
  auto expected = [&](uint32_t u) -> std::optional<uint8_t> {
    if (auto f = folds.find(u); f != folds.end()) return f->second;
    if (auto j = jis8.find(u); j != jis8.end()) return j->second;
    return std::nullopt;
  };
  int checked = 0;
  for (int b = 0; b < 256; ++b) {
    auto u = Decode("IBM290", static_cast<uint8_t>(b));
    // Positions IBM290 leaves empty carry IBM930's single-byte extension.
    if (!u) u = Decode("IBM930", static_cast<uint8_t>(b));
    // Bytes neither code page decodes are not compared.
    if (!u) continue;
    auto j = expected(*u);
    if (!j) continue;  // a character JIS8 lacks (£, ¬, ¦, '~', '\')
    EXPECT_EQ(ekJis8[b], *j) << std::hex << "EBCDIC " << b << " U+" << *u;
    ++checked;
  }
  // A floor on the number of bytes actually compared, so that a run in which iconv decodes almost
  // nothing cannot pass with no comparisons.
  EXPECT_GE(checked, 210);
}

TEST_P(DeliveredDataTest, LowerCaseTablesAgreeWithIconv) {
  ASSERT_EQ(Run(CmdCLoad, GetParam()), 0);
  const uint8_t* esAscii = Map(CurrentCodeTables, kEsToAscii);
  const uint8_t* asciiEs = Map(CurrentCodeTables, kAsciiToEs);
  ExpectInversePair(esAscii, asciiEs, "Es-Ascii");

  // Through PcBytes this map also holds the 0xA1-0xDF bytes and the 0x80-0x9F controls.
  const auto ascii = PcBytes("CP932");  // 0x5C backslash, 0x7E tilde
  int checked = 0;
  for (int b = 0; b < 256; ++b) {
    // IBM code page 1027 is the single-byte part of IBM939.
    auto u = Decode("IBM939", static_cast<uint8_t>(b));
    if (!u) continue;
    auto j = ascii.find(*u);
    if (j == ascii.end()) continue;  // ¢ £ ¥ ¬ ‾ have no ASCII byte
    EXPECT_EQ(esAscii[b], j->second) << std::hex << "EBCDIC " << b << " U+" << *u;
    ++checked;
  }
  // The same floor, here for the lower-case table.
  EXPECT_GE(checked, 215);
  // Lower-case letters, the point of this table.
  EXPECT_EQ(esAscii[0x81], 'a');
  EXPECT_EQ(asciiEs['z'], 0xA9);
}

TEST_P(DeliveredDataTest, UserTablesAreIdentity) {
  ASSERT_EQ(Run(CmdCLoad, GetParam()), 0);
  // Every table from kUserA to the last must map each byte to itself.
  for (int t = kUserA; t < kAnkTableCount; ++t) {
    for (int b = 0; b < 256; ++b) EXPECT_EQ(CurrentCodeTables.ankTables[t].map[b], b);
  }
}

// Runs each TEST_P once for each name in kTableFiles; GetParam() returns that name.
INSTANTIATE_TEST_SUITE_P(Files, DeliveredDataTest, ::testing::ValuesIn(kTableFiles));

TEST(DeliveredData, SystemFileNamesTheThreeTables) {
  const std::string sys = ReadFile(kDataDir + "zq.sys");
  ASSERT_FALSE(sys.empty());
  EXPECT_EQ(sys.find('\r'), std::string::npos);  // a CR would stay in the names
  std::vector<std::string> lines;
  std::istringstream in(sys);
  // getline splits on LF only; a last line without LF is still read.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_GE(lines.size(), 5u);
  EXPECT_FALSE(lines[0].empty());
  EXPECT_EQ(lines[1].substr(0, 2), "h1");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(lines[2 + i], kTableFiles[i]);
}

TEST(DeliveredData, HostTypesOfTheFiles) {
  struct Case {
    const char* file;
    uint8_t platform;
    char ank;
    uint8_t firstKind;
  };
  const Case cases[] = {
      {"host.cct", 0, 'E', kKanjiIbm},
      {"unix.cct", 1, 'J', kKanjiEuc},
      {"windows.cct", 2, 'J', kKanjiShiftJis},
  };
  for (const Case& c : cases) {
    const std::string bytes = ReadFile(kDataDir + c.file);
    // The image must be exactly kCodeTablesSize bytes before it is decoded; the decoder returns 0
    // on success.
    ASSERT_EQ(bytes.size(), kCodeTablesSize) << c.file;
    CodeTables t;
    ASSERT_EQ(DecodeCodeTableImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                   &t), 0);
    EXPECT_EQ(t.hostPlatform, c.platform) << c.file;
    EXPECT_EQ(t.ankCode, c.ank) << c.file;
    EXPECT_EQ(t.kanjiMethodList[0].hostKanjiCode, c.firstKind) << c.file;
    // The build places the same file next to the executable.
    EXPECT_TRUE(ReadFile(std::string(ZQ_BINARY_DIR) + "/" + c.file) == bytes) << c.file;
  }
}

TEST(DeliveredData, HostMethodsCarryTheirShiftSequences) {
  struct Case {
    const char* name;
    uint8_t kind, flags;
    std::string ki, ko;
  };
  // Expected kanji kind, flags byte and shift-in and shift-out bytes of named methods in host.cct.
  const Case cases[] = {
      {"IBM", kKanjiIbm, 0x80, "\x0e", "\x0f"},
      {"JIS8080A", kKanjiJis, 0xC0, "\x28", "\x29"},
      {"JIS8080B", kKanjiJis, 0xC0, "\x0a\x42", "\x0a\x41"},
      {"JIPS-J", kKanjiNecJips, 0x00, "\x1a\x70", "\x1a\x71"},
      {"JIPS-E", kKanjiNecJips, 0xC0, "\x3f\x75", "\x3f\x76"},
      {"UNISYS", kKanjiJis, 0x41, "\x93\x70", "\x93\xf1"},
      {"TOSHIBA", kKanjiToshiba, 0x00, "\x0e", "\x0f"},
  };
  const std::string bytes = ReadFile(kDataDir + "host.cct");
  ASSERT_EQ(bytes.size(), kCodeTablesSize);
  CodeTables t;
  ASSERT_EQ(DecodeCodeTableImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &t),
            0);
  for (const Case& c : cases) {
    const KanjiMethod* found = nullptr;
    // The whole list is scanned: among defined entries whose first word matches, the last one
    // wins, and 'U' entries are ignored.
    for (const KanjiMethod& m : t.kanjiMethodList) {
      std::string name(m.name, kKanjiMethodNameSize);
      if (m.state == 'D' && name.substr(0, name.find(' ')) == c.name) found = &m;
    }
    ASSERT_NE(found, nullptr) << c.name;
    EXPECT_EQ(found->hostKanjiCode, c.kind) << c.name;
    EXPECT_EQ(found->flags, c.flags) << c.name;
    // Only the first kiLength bytes of the fixed array count, so the string gets an explicit
    // length.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(found->ki), found->kiLength), c.ki);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(found->ko), found->koLength), c.ko);
  }
}

}  // namespace
}  // namespace zq
