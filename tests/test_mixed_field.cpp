// Whole mixed fields: the edge cases of each kind, and glibc iconv as the
// reference for the IBM, EUC and JIS kinds.
#include <gtest/gtest.h>

#include <random>

#include "tests/test_kanji_setup.h"

namespace zq {
namespace {

using test::Bytes;
using test::HexOf;
using test::M;
using test::MethodSpec;
using test::Sj;

class MixedFieldTest : public ::testing::Test, public test::KanjiFixture {};

const std::string kKi = "\x0E";
const std::string kKo = "\x0F";

// Host 41 0E 30 21 0F 42 becomes A, 88 9F, B: four bytes, so width 4 fits exactly and width 6 adds
// two 0x20 pads. The other way, "A亜B" needs six bytes. Width 5 keeps the KO but drops the B. Width
// 4 pads everything after the A, because KI, a two-byte code and KO do not fit in the three bytes
// left, so a run is only opened when it can also be closed.
TEST_F(MixedFieldTest, ShiftCodesIntoFieldsOfEveryWidth) {
  Use(M(kKanjiJis, 0, kKi, kKo));
  EXPECT_EQ(HexOf(test::HostToWin(Bytes({0x41, 0x0E, 0x30, 0x21, 0x0F, 0x42}), 4)), "41 88 9F 42");
  EXPECT_EQ(HexOf(test::HostToWin(Bytes({0x41, 0x0E, 0x30, 0x21, 0x0F, 0x42}), 6)), "41 88 9F 42 20 20");
  struct Case { size_t width; const char* want; } cases[] = {
      {8, "41 0E 30 21 0F 42 20 20"},
      {6, "41 0E 30 21 0F 42"},  // the B fits after the KO
      {7, "41 0E 30 21 0F 42 20"},
      {5, "41 0E 30 21 0F"},
      {4, "41 20 20 20"},
      {1, "41"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HexOf(test::WinToHost(Sj("A亜B"), c.width)), c.want) << c.width;
  }
}

// The second argument of M carries the economy flags. With 0x04 or 0x08, a full-width blank right
// after ANK is written as two 0x20 instead of opening the run early. With 0x04, two half-width
// blanks between kanji become one 21 21 so the run stays open, while a single blank closes and
// reopens it. With 0x08 a single blank stays inside the run as a bare 0x20. With 0x00 half-width
// blanks always close the run.
TEST_F(MixedFieldTest, ShiftEconomy) {
  struct Case { uint8_t economy; const char* text; const char* want; } cases[] = {
      {0x04, "A　Ｂ", "41 20 20 0E 23 42 0F"},
      {0x00, "A　Ｂ", "41 0E 21 21 23 42 0F"},
      {0x08, "A　Ｂ", "41 20 20 0E 23 42 0F"},
      {0x04, "亜　亜", "0E 30 21 21 21 30 21 0F"},   // a blank inside a run
      {0x04, "亜  亜", "0E 30 21 21 21 30 21 0F"},   // two blanks pair up
      {0x04, "亜 亜", "0E 30 21 0F 20 0E 30 21 0F"},
      {0x08, "亜 亜", "0E 30 21 20 30 21 0F"},       // strong: one blank stays in the run
      {0x00, "亜  亜", "0E 30 21 0F 20 20 0E 30 21 0F"},
  };
  for (const auto& c : cases) {
    // Each case installs its own method, since the economy flags belong to the method.
    Use(M(kKanjiJis, c.economy, kKi, kKo));
    EXPECT_EQ(HexOf(test::WinToHost(Sj(c.text))), c.want) << test::U8(Sj(c.text)) << " economy " << int(c.economy);
  }
}

TEST_F(MixedFieldTest, ToshibaRunsAreCountedAndSplitAt254) {
  Use(M(kKanjiToshiba, 0, kKi, kKo));
  std::string text;
  for (int i = 0; i < 200; ++i) text += Sj("亜");
  const std::string host = test::WinToHost(text);
  // 200 characters make 400 code bytes. They form a run of KI, count 0xFE (254 bytes, 127
  // characters) and KO, then a run of KI, count 0x92 (146 bytes, 73 characters) and a final KO, so
  // the count is in bytes.
  ASSERT_EQ(host.size(), 2 + 254 + 1 + 2 + 146 + 1);
  EXPECT_EQ(HexOf(host.substr(0, 2)), "0E FE");
  // Offset 256 is just past the first KI, count and 254 code bytes, where the first KO and the
  // second KI and count sit.
  EXPECT_EQ(HexOf(host.substr(256, 3)), "0F 0E 92");
  EXPECT_EQ(HexOf(host.substr(host.size() - 1)), "0F");
  // The counted runs read back to the same text even with ANK on both sides.
  EXPECT_EQ(test::HostToWin("A" + host + "B"), "A" + text + "B");

  // Without room for another run after the first, the field is padded
  // from there on and nothing is written past it.
  const std::string cut = test::WinToHost(text, 2 + 254 + 1 + 3);
  // The width 260 leaves only three bytes after the first KO. That is too few for KI, count, one
  // character and KO, so those bytes are blanks.
  EXPECT_EQ(HexOf(cut.substr(254 + 2)), "0F 20 20 20");

  // Without a KO sequence a run ends when its count is used up.
  Use(M(kKanjiToshiba, 0, kKi, ""));
  // The count 02 covers exactly one character, so B follows the code with no KO.
  EXPECT_EQ(HexOf(test::WinToHost(Sj("亜B"))), "0E 02 30 21 42");
  // A count of zero opens an empty run, and the next byte is ANK again.
  EXPECT_EQ(test::U8(test::HostToWin(Bytes({0x0E, 0x02, 0x30, 0x21, 0x42, 0x0E, 0x00, 0x43}))), "亜BC");
}

TEST_F(MixedFieldTest, EucKanaAndUndefinedBytes) {
  MethodSpec euc = M(kKanjiEuc, 0);
  euc.eucKanaSubstitute = '#';
  euc.eucUndefinedSubstitute = '?';
  Use(euc);
  // By default a half-width kana byte is written with the 8E prefix before it.
  EXPECT_EQ(HexOf(test::WinToHost("\xB1")), "8E B1");
  EXPECT_EQ(HexOf(test::WinToHost("\xB1", 1)), "20");  // SS2 needs two bytes
  // An 8E followed by a byte outside the kana range, and the bytes 80, 9F and FF, each become the
  // undefined substitute '?'. The pair 8E B1 yields B1, so eight input bytes give six output
  // bytes.
  EXPECT_EQ(HexOf(test::HostToWin(Bytes({0x8E, 0x41, 0x8E, 0xB1, 0x80, 0x9F, 0xFF, 0x41}))), "3F B1 3F 3F 3F 41");
  EXPECT_EQ(HexOf(test::HostToWin(Bytes({0x41, 0x8E}))), "41");       // SS2 cut off
  EXPECT_EQ(HexOf(test::HostToWin(Bytes({0x41, 0x8F, 0xA1}))), "41");  // SS3 cut off
  // With this option the kana is replaced by the kana substitute '#' instead of being prefixed.
  euc.pcOptions = kPcEucKanaReplace;
  Use(euc);
  EXPECT_EQ(HexOf(test::WinToHost("\xB1")), "23");
  // Full mode turns half-width kana into full-width codes. A voiced mark merges where a composed
  // character exists (ｶﾞ, ｳﾞ, ﾊﾟ). After ｱ it stays a separate ゛.
  euc.pcOptions = kPcEucKanaFull;
  Use(euc);
  EXPECT_EQ(test::U8(test::HostToWin(test::WinToHost(Sj("ｶﾞｳﾞﾊﾟｱﾞ")))), "ガヴパア゛");
  EXPECT_EQ(HexOf(test::WinToHost(Sj("ｶﾞ"))), "A5 AC");
  // Native blanks: 0x81 0x40 is the code's own blank when option 0x80 is set.
  MethodSpec sjis = M(kKanjiShiftJis, 0x10);  // Windows blank = two half-width blanks
  Use(sjis);
  // Without the native-blank option, host 81 40 becomes two half-width blanks, following flag
  // 0x10.
  EXPECT_EQ(HexOf(test::HostToWin(Bytes({0x81, 0x40, 0x41}))), "20 20 41");
  sjis.pcOptions = kPcNativeBlankIn;
  Use(sjis);
  EXPECT_EQ(HexOf(test::HostToWin(Bytes({0x81, 0x40, 0x41}))), "81 40 41");
}

// Under handlings 2 and 3, a full-width question mark followed by four hex digits, in either case,
// is written as that raw host code inside a run. Under handling 1, or when a digit is not hex (G),
// the mark and digits are converted as ordinary characters. Under handling 3, the input bytes 0E
// 7F 21 come out with a KO after them. Under handling 1 they come out unchanged.
TEST_F(MixedFieldTest, RawHostCodesOnlyUnderHandlings2And3) {
  struct Case { uint8_t handling; std::string text; const char* want; } cases[] = {
      {2, Sj("？3021"), "0E 30 21 0F"},
      {3, Sj("？3021"), "0E 30 21 0F"},
      {2, Sj("？3a2b"), "0E 3A 2B 0F"},
      {1, Sj("？3021"), "0E 21 29 0F 33 30 32 31"},
      {2, Sj("？30G1"), "0E 21 29 0F 33 30 47 31"},
      {3, std::string("\x0E\x7F\x21", 3), "0E 7F 21 0F"},
      {1, std::string("\x0E\x7F\x21", 3), "0E 7F 21"},
  };
  for (const auto& c : cases) {
    MethodSpec m = M(kKanjiJis, 0, kKi, kKo);
    m.handling = c.handling;
    Use(m);
    EXPECT_EQ(HexOf(test::WinToHost(c.text)), c.want) << int(c.handling) << " " << HexOf(c.text);
  }
  // An unconverted host code written as "？7F21" comes back as itself.
  MethodSpec m = M(kKanjiJis, 0, kKi, kKo);
  m.handling = 2;
  Use(m);
  // 7F21 has no Windows character, so under handling 2 it becomes the text "？7F21" and is logged
  // once. Its input position 2 is the 7F after 41 0E, and its output position 1 is right after the
  // A. Converting that text back must rebuild the host bytes exactly.
  const std::string host = Bytes({0x41, 0x0E, 0x7F, 0x21, 0x30, 0x21, 0x0F});
  const std::string win = test::HostToWin(host);
  EXPECT_EQ(test::U8(win), "A？7F21亜");
  EXPECT_EQ(test::WinToHost(win), host);
  EXPECT_EQ(UnconvertedLogs[kLogHostToWin].entryCount, 1);
  EXPECT_EQ(UnconvertedLogs[kLogHostToWin].entries[0].code, 0x7F21u);
  EXPECT_EQ(UnconvertedLogs[kLogHostToWin].entries[0].firstInputPosition, 2);
  EXPECT_EQ(UnconvertedLogs[kLogHostToWin].entries[0].firstOutputPosition, 1);
  // EUC three-byte codes as "？8Fxxxx".
  MethodSpec euc = M(kKanjiEuc, 0);
  euc.handling = 2;
  Use(euc);
  // A three-byte EUC code with the 8F prefix takes the "？8Fxxxx" form, and that text converts back
  // to the same three bytes.
  EXPECT_EQ(test::U8(test::HostToWin(Bytes({0x8F, 0xB0, 0xA1}))), "？8FB0A1");
  EXPECT_EQ(HexOf(test::WinToHost(Sj("？8FB0A1"))), "8F B0 A1");
}

TEST_F(MixedFieldTest, TextModeCountAndCapture) {
  Use(M(kKanjiJis, 0, kKi, kKo));
  // A KI at the end of the input with nothing after it adds nothing. With a width given, the rest
  // is padded with 0x20. A lone first byte of a code is dropped too.
  EXPECT_EQ(HexOf(test::HostToWin(Bytes({0x41, 0x0E}))), "41");
  EXPECT_EQ(HexOf(test::HostToWin(Bytes({0x41, 0x0E}), 3)), "41 20 20");
  EXPECT_EQ(HexOf(test::HostToWin(Bytes({0x41, 0x0E, 0x30}))), "41");  // half a character

  const std::string host = Bytes({0x41, 0x0E, 0x30, 0x21, 0x0F});
  // Count mode gets only outputSize and no output buffer. It reports the bytes the field needs (41
  // 88 9F, three) and moves inputPosition to the end of the input.
  MixedFieldJob count;
  count.input = reinterpret_cast<const uint8_t*>(host.data());
  count.inputLength = host.size();
  count.outputSize = 100;
  count.mode = MixedMode::kCount;
  ConvertHostMixed(count);
  EXPECT_EQ(count.outputLength, 3u);
  EXPECT_EQ(count.inputPosition, host.size());

  const std::string win = Sj("A亜B");
  MixedFieldJob wcount;
  wcount.input = reinterpret_cast<const uint8_t*>(win.data());
  wcount.inputLength = win.size();
  wcount.outputSize = 8;
  wcount.mode = MixedMode::kCount;
  ConvertWinMixed(wcount);
  // Windows "A亜B" needs 41 0E 30 21 0F 42, six bytes. The count stays 6 even though outputSize is
  // 8.
  EXPECT_EQ(wcount.outputLength, 6u);

  // In capture mode the converted bytes 41 88 9F follow the header bytes at the start of the
  // capture buffer. Only the first eight bytes are checked.
  uint8_t capture[kCaptureHeader + kCaptureMax];
  MixedFieldJob cap;
  cap.input = reinterpret_cast<const uint8_t*>(host.data());
  cap.inputLength = host.size();
  cap.mode = MixedMode::kCapture;
  cap.capture = capture;
  ConvertHostMixed(cap);
  EXPECT_EQ(HexOf(std::string(reinterpret_cast<char*>(capture), 8)), "01 00 05 41 88 9F 20 20");
}

TEST_F(MixedFieldTest, NecInternalCode) {
  Use(M(kKanjiNecInternal, 0));
  // Host 60 21 is the full-width blank, 7D passes through as }, and 8F 21 is 痢.
  EXPECT_EQ(test::U8(test::HostToWin(Bytes({0x41, 0x60, 0x21, 0x7D, 0x8F, 0x21, 0x42}))), "A　}痢B");
  // Lowercase letters are uppercased. The five characters ' ` | { ~ each become '#', and } is
  // kept.
  EXPECT_EQ(test::WinToHost("a'`|{~}z"), "A#####}Z");
  EXPECT_EQ(HexOf(test::WinToHost(Sj("A　痢"))), "41 60 21 8F 21");
  // Flags 0xC0 select the EBCDIC form, in which the full-width blank is 79 4F.
  Use(M(kKanjiNecInternal, 0xC0));  // EBCDIC form
  EXPECT_EQ(HexOf(test::WinToHost(Sj("　"))), "79 4F");
  EXPECT_EQ(test::U8(test::HostToWin(Bytes({0x79, 0x4F}))), "　");
}

TEST_F(MixedFieldTest, IbmBlankAndLoneBlankRule) {
  MethodSpec ibm = M(kKanjiIbm, 0x80, kKi, kKo);
  ibm.ankCode = 'E';
  Use(ibm);
  // Under the IBM kind the full-width blank is 40 40 inside KI and KO, and it reads back as two
  // 0x20. This is why the round-trip test below leaves the blank out for this kind.
  EXPECT_EQ(HexOf(test::WinToHost(Sj("　"), 4)), "0E 40 40 0F");
  EXPECT_EQ(HexOf(test::HostToWin(Bytes({0x0E, 0x40, 0x40, 0x0F}))), "20 20");
  // With EBCDIC and no 0x40 flag a lone blank in a run still starts a code.
  EXPECT_EQ(HexOf(test::HostToWin(Bytes({0x0E, 0x40, 0x41, 0x0F}))), "81 AC");
  Use(M(kKanjiJis, 0, kKi, kKo));
  // In a JIS run a single 0x20 is a blank on its own, and the 30 21 after it is still read as one
  // character.
  EXPECT_EQ(HexOf(test::HostToWin(Bytes({0x0E, 0x20, 0x30, 0x21, 0x0F}))), "20 88 9F");
}

// Random fields of every kind never write past their output, whatever the
// input (AddressSanitizer watches the exact-size buffers).
TEST_F(MixedFieldTest, NeverWritesPastTheField) {
  // A fixed seed makes any failing input repeat on every run.
  std::mt19937 rng(12345);
  const MethodSpec methods[] = {
      M(kKanjiJis, 0x08, kKi, kKo),    M(kKanjiJis, 0x44, "\x1B\x24\x42", "\x1B\x28\x42"),
      M(kKanjiToshiba, 0, kKi, kKo),   M(kKanjiToshiba, 0x08, kKi, ""),
      M(kKanjiNecInternal, 0xC0),      M(kKanjiNecJips, 0, "\x1A\x70", "\x1A\x71"),
      M(kKanjiIbm, 0x80, kKi, kKo),    M(kKanjiShiftJis, 0), M(kKanjiEuc, 0),
  };
  for (MethodSpec m : methods) {
    for (uint8_t handling : {1, 2, 3}) {
      m.handling = handling;
      // Handling 3 is paired with full kana conversion, and the other handlings use no PC options.
      m.pcOptions = static_cast<uint8_t>(handling == 3 ? kPcEucKanaFull : 0);
      Use(m);
      for (int round = 0; round < 300; ++round) {
        std::string in(rng() % 40, '\0');
        // About one byte in four falls in 0x81..0x88, which are CP932 lead bytes, so
        // half-characters and bad pairs turn up often.
        for (char& c : in) c = static_cast<char>(rng() % 4 == 0 ? 0x81 + rng() % 8 : rng() % 256);
        // Widths run from 0 to 11, so an empty field is tested too.
        const size_t width = rng() % 12;
        std::vector<uint8_t> out(width);
        MixedFieldJob h;
        h.input = reinterpret_cast<const uint8_t*>(in.data());
        h.inputLength = in.size();
        h.output = out.data();
        h.outputSize = width;
        ConvertHostMixed(h);
        // Whatever the input, the whole field is filled, by conversion or by padding.
        ASSERT_EQ(h.outputLength, width);
        std::vector<uint8_t> out2(width);
        MixedFieldJob w;
        // The same random bytes are then fed to the Windows-to-host direction.
        w.input = h.input;
        w.inputLength = in.size();
        w.output = out2.data();
        w.outputSize = width;
        ConvertWinMixed(w);
        ASSERT_EQ(w.outputLength, width);
      }
    }
  }
}

// The fast runs of the one-byte shift forms against the character-by-character
// conversion, on random fields thick with shift bytes, blanks, lone blanks,
// unconverted codes, halves at the end and outputs that fill up: the same
// bytes, lengths, end positions and unconverted-kanji log.
TEST_F(MixedFieldTest, FastRunsGiveWhatTheStepwiseConversionGives) {
  std::mt19937 rng(2027);
  MethodSpec ibm = M(kKanjiIbm, 0x80, kKi, kKo);
  ibm.ankCode = 'E';
  MethodSpec ibmHalfBlank = M(kKanjiIbm, 0x80 | 0x10 | 0x20, kKi, kKo);
  ibmHalfBlank.ankCode = 'E';
  MethodSpec ibmNative = ibm;
  ibmNative.pcOptions = kPcNativeBlankIn;
  const MethodSpec methods[] = {ibm, ibmHalfBlank, ibmNative, M(kKanjiJis, 0, kKi, kKo),
                                M(kKanjiJis, 0x01, kKi, kKo), M(kKanjiJis, 0x10, "\x0F", "\x0F")};
  // These bytes are the ones the blank, shift and unconverted-code rules single out, so they are
  // chosen for half of all input bytes.
  const uint8_t pieces[] = {0x0E, 0x0F, 0x40, 0x20, 0x00, 0x21, 0x30, 0x45, 0x7F, 0xFF};
  for (MethodSpec m : methods) {
    for (uint8_t handling : {1, 2, 3}) {
      m.handling = handling;
      Use(m);
      for (int round = 0; round < 400; ++round) {
        std::string in(rng() % 48, '\0');
        for (char& c : in) {
          const unsigned r = rng() % 8;
          // Half the bytes come from the pieces, three eighths from 0x21..0x7E, and the rest from
          // any value.
          c = static_cast<char>(r < 4 ? pieces[rng() % sizeof pieces] : r < 7 ? 0x21 + rng() % 0x5E : rng() % 256);
        }
        // One field in three gets a narrow width below 20, so the output fills up. The others get
        // 64.
        const size_t width = rng() % 3 == 0 ? rng() % 20 : 64;
        const bool textMode = rng() % 2 == 0;
        MixedFieldJob jobs[2];
        // Both buffers start as 0xEE, so a byte written by only one path shows up as a difference.
        std::vector<uint8_t> outs[2] = {std::vector<uint8_t>(width, 0xEE), std::vector<uint8_t>(width, 0xEE)};
        int logged[2];
        for (int k = 0; k < 2; ++k) {
          // The log is cleared before each path, so entryCount counts only that conversion.
          ClearUnconvertedKanjiLog(kLogHostToWin);
          MixedFieldJob& j = jobs[k];
          j.input = reinterpret_cast<const uint8_t*>(in.data());
          j.inputLength = in.size();
          j.output = outs[k].data();
          j.outputSize = width;
          j.textMode = textMode;
          if (k == 0) {
            ConvertHostMixed(j);
          } else {
            ConvertHostMixedStepwise(j);
          }
          logged[k] = UnconvertedLogs[kLogHostToWin].entryCount;
        }
        ASSERT_EQ(HexOf(std::string(outs[0].begin(), outs[0].end())), HexOf(std::string(outs[1].begin(), outs[1].end())))
            << "method kind " << int(m.kind) << " flags " << int(m.flags) << " input " << HexOf(in) << " width " << width;
        ASSERT_EQ(jobs[0].outputLength, jobs[1].outputLength) << HexOf(in);
        ASSERT_EQ(jobs[0].inputPosition, jobs[1].inputPosition) << HexOf(in);
        ASSERT_EQ(logged[0], logged[1]) << HexOf(in);
      }
    }
  }
}

// ---- iconv as the reference ----

// ANK bytes that iconv maps one to one between CP932 and the code page.
std::string RoundTripAnk(const char* page, bool kana) {
  // A byte is kept only if iconv turns it into exactly one host byte and turns that byte back into
  // the same character. Any byte that fails either step is skipped.
  std::string ank;
  auto add = [&](int b) {
    std::string host, back;
    std::string c(1, static_cast<char>(b));
    if (test::Iconv(page, "CP932", c, &host) && host.size() == 1 &&
        test::Iconv("CP932", page, host, &back) && back == c) {
      ank += c;
    }
  };
  for (int b = 0x21; b <= 0x7E; ++b) add(b);
  if (kana) {
    for (int b = 0xA1; b <= 0xDF; ++b) add(b);
  }
  return ank;
}

// A text of every given character, broken into runs by ANK characters.
std::string MixedText(const std::vector<std::string>& chars, const std::string& ank) {
  // After every fifth character an ANK pair is inserted, with a space between them when the index
  // is a multiple of 3. For example, i=4 adds a pair and i=9 adds a pair with a space. This closes
  // and reopens runs across the text. ank must not be empty, because it is indexed modulo its
  // size.
  std::string text = "A";
  for (size_t i = 0; i < chars.size(); ++i) {
    text += chars[i];
    if (i % 5 == 4) {
      text += ank[i % ank.size()];
      if (i % 3 == 0) text += ' ';
      text += ank[(i * 7) % ank.size()];
    }
  }
  return text + "Z";
}

TEST_F(MixedFieldTest, IbmAgainstIconvIbm930And939) {
  struct Page { const char* name; char variant; bool kana; } pages[] = {
      {"IBM930", 'K', true}, {"IBM939", 'S', false}};
  const auto chars = test::JisX0208Characters(false);
  // The bound makes sure the character list was fully built before it is compared.
  ASSERT_GT(chars.size(), 6800u);
  for (const auto& p : pages) {
    MethodSpec ibm = M(kKanjiIbm, 0x80, kKi, kKo);
    ibm.ankCode = 'E';
    ibm.ebcdicVariant = p.variant;
    Use(ibm);
    const std::string text = MixedText(chars, RoundTripAnk(p.name, p.kana));
    std::string host;
    ASSERT_TRUE(test::Iconv(p.name, "CP932", text, &host)) << p.name;
    // The width is the reference length, so padding cannot hide a short result.
    const std::string ours = test::WinToHost(text, host.size());
    const size_t at = std::mismatch(ours.begin(), ours.end(), host.begin()).first - ours.begin();
    EXPECT_TRUE(ours == host) << p.name << " first difference at " << at << ": "
                              << HexOf(ours.substr(at > 8 ? at - 8 : 0, 16)) << " / "
                              << HexOf(host.substr(at > 8 ? at - 8 : 0, 16));
    const std::string back = test::HostToWin(host);
    std::string reference;
    ASSERT_TRUE(test::Iconv("CP932", p.name, host, &reference));
    // The reverse conversion must match both iconv's reverse and the original text.
    EXPECT_TRUE(back == reference && back == text)
        << p.name << " first difference at " << std::mismatch(back.begin(), back.end(), text.begin()).first - back.begin();
    EXPECT_EQ(UnconvertedLogs[kLogHostToWin].entryCount, 0);
    EXPECT_EQ(UnconvertedLogs[kLogWinToHost].entryCount, 0);
  }
}

TEST_F(MixedFieldTest, EucAgainstIconvEucJp) {
  std::vector<std::string> chars;
  for (const std::string& c : test::JisX0208Characters(true)) {
    std::string e, back;
    // glibc writes a few of them as JIS X 0212 (～ 0x8160 as 8F A2 B7): those
    // are not JIS X 0208 codes and are left out.
    if (test::Iconv("EUC-JP", "CP932", c, &e) && e.size() == 2 && test::Iconv("CP932", "EUC-JP", e, &back) &&
        back == c) {
      chars.push_back(c);
    }
  }
  ASSERT_GT(chars.size(), 6800u);
  Use(M(kKanjiEuc, 0));
  std::string ank = RoundTripAnk("EUC-JP", false);
  // All half-width kana are added, since EUC writes them behind the 8E prefix rather than dropping
  // them.
  for (int b = 0xA1; b <= 0xDF; ++b) ank += static_cast<char>(b);  // SS2 katakana
  const std::string text = MixedText(chars, ank);
  std::string host;
  ASSERT_TRUE(test::Iconv("EUC-JP", "CP932", text, &host));
  const std::string ours = test::WinToHost(text);
  const size_t at = std::mismatch(ours.begin(), ours.end(), host.begin()).first - ours.begin();
  EXPECT_TRUE(ours == host) << at << ": " << HexOf(ours.substr(at > 8 ? at - 8 : 0, 16)) << " / "
                            << HexOf(host.substr(at > 8 ? at - 8 : 0, 16));
  std::string reference;
  ASSERT_TRUE(test::Iconv("CP932", "EUC-JP", host, &reference));
  EXPECT_TRUE(test::HostToWin(host) == reference);
}

TEST_F(MixedFieldTest, JisKindsAgainstIconv) {
  std::vector<std::string> chars;
  for (const std::string& c : test::JisX0208Characters(true)) {
    std::string e;
    // Characters iconv does not write as two EUC bytes are left out.
    if (test::Iconv("EUC-JP", "CP932", c, &e) && e.size() == 2) chars.push_back(c);
  }
  const std::string ank = RoundTripAnk("EUC-JP", false);
  const std::string text = MixedText(chars, ank);

  // "JIS" with the ISO-2022-JP escapes as KI and KO is ISO-2022-JP itself.
  Use(M(kKanjiJis, 0, "\x1B\x24\x42", "\x1B\x28\x42"));
  std::string iso;
  ASSERT_TRUE(test::Iconv("ISO-2022-JP", "CP932", text, &iso));
  EXPECT_TRUE(test::WinToHost(text) == iso);
  EXPECT_TRUE(test::HostToWin(iso) == text);

  // "JIS + 8080" and its Unisys variant: EUC bytes framed by KI and KO.
  std::string framed;
  {
    // The expected host field is built by hand. KI goes before each run of double-byte characters
    // and KO after it, and each character is converted to EUC by iconv.
    bool inRun = false;
    for (size_t i = 0; i < text.size();) {
      const bool dbcs = IsShiftJisLead(static_cast<uint8_t>(text[i]));
      if (dbcs != inRun) framed += dbcs ? kKi : kKo;
      inRun = dbcs;
      if (dbcs) {
        std::string e;
        ASSERT_TRUE(test::Iconv("EUC-JP", "CP932", text.substr(i, 2), &e));
        framed += e;
        i += 2;
      } else {
        framed += text[i++];
      }
    }
    // If the text ends inside a run, the run still gets its KO.
    if (inRun) framed += kKo;
  }
  // Flags 0x40 and 0x41 must both give exactly this framing in both directions.
  for (uint8_t flags : {0x40, 0x41}) {
    Use(M(kKanjiJis, flags, kKi, kKo));
    EXPECT_TRUE(test::WinToHost(text) == framed) << int(flags);
    EXPECT_TRUE(test::HostToWin(framed) == text) << int(flags);
  }
}

// Every JIS X 0208 character of CP932 goes Windows -> host -> Windows
// unchanged for each mainframe kind.
TEST_F(MixedFieldTest, EveryJisX0208CharacterRoundTripsForEachKind) {
  struct Kind { const char* name; MethodSpec method; bool blank; } kinds[] = {
      {"JIS", M(kKanjiJis, 0, kKi, kKo), true},
      {"JIS + 8080", M(kKanjiJis, 0xC0, "\x28", "\x29"), true},
      {"Unisys", M(kKanjiJis, 0x41, "\x93\x70", "\x93\xF1"), true},
      {"Toshiba", M(kKanjiToshiba, 0, kKi, kKo), true},
      {"NEC JIPS (J)", M(kKanjiNecJips, 0, "\x1A\x70", "\x1A\x71"), true},
      {"NEC JIPS (E)", M(kKanjiNecJips, 0xC0, "\x3F\x75", "\x3F\x76"), true},
      {"NEC internal (J)", M(kKanjiNecInternal, 0), true},
      {"NEC internal (E)", M(kKanjiNecInternal, 0xC0), true},
      {"IBM", M(kKanjiIbm, 0x80, kKi, kKo), false},  // its blank comes back as two blanks
  };
  for (const auto& k : kinds) {
    Use(k.method);
    std::string text;
    // The blank field decides whether the full-width blank is part of the character list.
    for (const std::string& c : test::JisX0208Characters(k.blank)) text += c;
    const std::string host = test::WinToHost(text);
    EXPECT_TRUE(test::HostToWin(host) == text) << k.name;
    EXPECT_EQ(UnconvertedLogs[kLogWinToHost].entryCount, 0) << k.name;
    EXPECT_EQ(UnconvertedLogs[kLogHostToWin].entryCount, 0) << k.name;
  }
}

}  // namespace
}  // namespace zq
