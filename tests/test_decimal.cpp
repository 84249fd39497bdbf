// The decimal engine of the numeric map items: readers and writers of zoned,
// packed, binary and display fields on both sides, the Zone/Pack display text,
// Select values, and bounds on garbage input.
#include <gtest/gtest.h>
#include <iconv.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "map/cobol_sign.h"
#include "map/decimal_work.h"
#include "map/host_text.h"

namespace zq {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Hex(const char* text) {
  Bytes out;
  unsigned v;
  int n;
  while (std::sscanf(text, " %2x%n", &v, &n) == 1) {
    out.push_back(static_cast<uint8_t>(v));
    text += n;
  }
  return out;
}

Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }

std::string Show(const Bytes& b) {
  std::string s;
  char buf[4];
  for (uint8_t c : b) {
    std::snprintf(buf, sizeof buf, "%02X ", c);
    s += buf;
  }
  return s;
}

// EBCDIC <-> ASCII from glibc's IBM037, a code page whose digits, blank,
// "-" and "." sit where every EBCDIC host puts them.
struct EbcdicTables {
  uint8_t toAscii[256];
  uint8_t toEbcdic[256];
  EbcdicTables() {
    iconv_t cd = iconv_open("ISO-8859-1", "IBM037");
    for (int i = 0; i < 256; ++i) {
      char in = static_cast<char>(i), out = 0;
      char* ip = &in;
      char* op = &out;
      size_t il = 1, ol = 1;
      iconv(cd, &ip, &il, &op, &ol);
      toAscii[i] = static_cast<uint8_t>(out);
    }
    iconv_close(cd);
    for (int i = 0; i < 256; ++i) toEbcdic[toAscii[i]] = static_cast<uint8_t>(i);
  }
};
const EbcdicTables& Ebcdic() {
  static const EbcdicTables tables;
  return tables;
}

enum HostKind { kEbcdicHost, kJis8Host, kPcHost };

NumericHost Host(HostKind kind, int hostVendor = 0, int winVendor = 0, bool bigEndian = true) {
  NumericHost h;
  h.ebcdic = kind == kEbcdicHost;
  h.pcStyle = kind == kPcHost;
  h.hostVendor = static_cast<uint8_t>(hostVendor);
  h.winVendor = static_cast<uint8_t>(winVendor);
  h.hostBigEndian = bigEndian;
  h.hostToWinAnk = Ebcdic().toAscii;
  h.winToHostAnk = Ebcdic().toEbcdic;
  return h;
}

// Picture text as written in a map: [sS-uUbB][0]int[.dec].
NumericPicture Pic(const char* s) {
  NumericPicture p;
  if (*s == 's' || *s == 'S' || *s == '-') {
    p.isSigned = true;
    ++s;
  } else if (*s == 'b' || *s == 'B') {
    p.noSignNibble = true;
    ++s;
  } else if (*s == 'u' || *s == 'U') {
    ++s;
  }
  if (*s == '0') {
    p.keepZeros = true;
    ++s;
  }
  p.intDigits = static_cast<uint8_t>(std::strtol(s, const_cast<char**>(&s), 10));
  if (*s == '.' || *s == 'v' || *s == 'V') p.decDigits = static_cast<uint8_t>(std::strtol(s + 1, nullptr, 10));
  return p;
}

// Binary picture text: i size [N|X] [s|u] [0] [int] [.dec].
BinaryPicture Bin(const char* s) {
  BinaryPicture b;
  ++s;  // "i"
  b.size = static_cast<uint8_t>(*s++ - '0');
  if (*s == 'N' || *s == 'n') {
    b.bigEndian = true;
    ++s;
  } else if (*s == 'X' || *s == 'x') {
    b.littleEndian = true;
    ++s;
  }
  if (*s == 's' || *s == 'S' || *s == '-') {
    b.isSigned = true;
    ++s;
  } else if (*s == 'u' || *s == 'U') {
    ++s;
  }
  if (*s == '0') {
    b.keepZeros = true;
    ++s;
  }
  if (*s >= '1' && *s <= '9') b.intDigits = static_cast<uint8_t>(std::strtol(s, const_cast<char**>(&s), 10));
  if (*s == '.' || *s == 'v' || *s == 'V') b.decDigits = static_cast<uint8_t>(std::strtol(s + 1, nullptr, 10));
  return b;
}

// The work area as a number text: sign, integer digits without leading
// zeros, "." and the fraction without trailing zeros ("-123.4", "+0").
std::string Value(const DecimalWork& w) {
  std::string ints(w.digit, w.digit + 18), frac(w.digit + 18, w.digit + 36);
  ints.erase(0, std::min(ints.find_first_not_of('0'), size_t{17}));
  frac.erase(frac.find_last_not_of('0') + 1);
  return std::string(1, w.sign) + ints + (frac.empty() ? "" : "." + frac);
}

// Runs a writer into a buffer with guard bytes on both sides.
template <typename F>
Bytes Written(size_t room, F write) {
  std::vector<uint8_t> buf(room + 16, 0xEE);
  const int n = write(OutSpan(buf.data() + 8, room));
  EXPECT_GE(n, 0);
  EXPECT_LE(static_cast<size_t>(n), room);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(buf[i], 0xEE) << "wrote before the field";
  for (size_t i = 8 + room; i < buf.size(); ++i) EXPECT_EQ(buf[i], 0xEE) << "wrote past the field";
  return Bytes(buf.begin() + 8, buf.begin() + 8 + n);
}

// ---- Zone and Pack: host field to Windows text ------------------------------

struct TextCase {
  HostKind host;
  int vendor;
  bool packed;
  const char* picture;
  const char* bytes;
  int width;  // -1: the natural width
  const char* want;
};

TEST(DecimalWork, HostFieldToPictureText) {
  const TextCase cases[] = {
      {kEbcdicHost, 0, false, "s3.1", "F1 F2 F3 D4", -1, "-123.4"},
      {kEbcdicHost, 0, false, "s3.1", "F1 F2 F3 D4", 4, "23.4"},
      {kEbcdicHost, 0, false, "s3.1", "F1 F2 F3 C4", -1, " 123.4"},
      {kEbcdicHost, 0, false, "5", "F0 F0 F0 F4 F2", -1, "   42"},
      {kEbcdicHost, 0, false, "05", "F0 F0 F0 F4 F2", -1, "00042"},
      {kEbcdicHost, 0, false, "s3", "F0 F0 D5", -1, "  -5"},
      {kEbcdicHost, 0, false, "s03", "F0 F0 D5", -1, "-005"},
      {kEbcdicHost, 0, false, "s3", "F0 F0 D0", -1, "  -0"},
      {kEbcdicHost, 0, false, "2.2", "F0 F0 F0 F5", -1, " 0.05"},
      {kEbcdicHost, 0, false, "3", "F1 F2 F3", 34, "     123"},  // 2 blanks beyond the 32
      {kEbcdicHost, 0, false, "3", "C1 F2 F3", -1, "A23"},         // a letter travels
      {kJis8Host, 0, false, "s3", "31 32 B3", -1, "-123"},
      {kJis8Host, 0, false, "s3", "31 32 33", -1, " 123"},
      {kPcHost, 0, false, "s3", "31 32 73", -1, "-123"},
      {kPcHost, 4, false, "s3", "31 32 4C", -1, "-123"},
      {kPcHost, 4, false, "s3", "31 32 43", -1, " 123"},
      {kPcHost, 4, false, "s3", "31 32 33", -1, " 123"},  // not in the row: kept, positive
      {kPcHost, 2, false, "s3", "31 32 53", -1, "-123"},
      {kEbcdicHost, 0, true, "s5", "12 34 5D", -1, "-12345"},
      {kEbcdicHost, 0, true, "s5", "12 34 5C", -1, " 12345"},
      {kEbcdicHost, 0, true, "5", "12 34 5F", -1, "12345"},
      {kEbcdicHost, 0, true, "B4", "12 34", -1, "1234"},
      {kEbcdicHost, 0, true, "s4", "01 23 4D", -1, "-1234"},  // leading nibble skipped
      {kEbcdicHost, 0, true, "s3.2", "00 12 3D", -1, "  -1.23"},
      {kEbcdicHost, 0, true, "3", "1A 3C", -1, "1A3"},  // a bad nibble becomes a letter
      {kJis8Host, 0, true, "s3", "12 3B", -1, "-123"},    // JIS8: bit 3 of the sign nibble
      {kJis8Host, 0, true, "s3", "12 33", -1, " 123"},
      {kPcHost, 0, true, "s3", "12 3D", -1, "-123"},
  };
  for (const auto& c : cases) {
    const NumericPicture pic = Pic(c.picture);
    const NumericHost host = Host(c.host, c.vendor);
    const Bytes in = Hex(c.bytes);
    DecimalWork w;
    const int used = c.packed ? ReadHostPacked(w, pic, in, host) : ReadHostZoned(w, pic, in, host);
    ASSERT_EQ(used, static_cast<int>(in.size())) << c.picture << " " << c.bytes;
    const int width = c.width < 0 ? NaturalWidth(pic) : c.width;
    const Bytes out = Written(40, [&](OutSpan o) { return WritePictureText(w, pic, width, o); });
    EXPECT_EQ(std::string(out.begin(), out.end()),
              c.width == 34 ? std::string(31, ' ') + "123" : std::string(c.want))
        << c.picture << " on " << c.bytes;
  }
}

TEST(DecimalWork, PictureTextIsCutByTheRoomLeft) {
  DecimalWork w;
  ASSERT_EQ(ReadHostZoned(w, Pic("s3.1"), Hex("F1 F2 F3 D4"), Host(kEbcdicHost)), 4);
  // Width 6 asked for, 3 bytes of room: the width becomes 3, which cuts on the left.
  EXPECT_EQ(Written(3, [&](OutSpan o) { return WritePictureText(w, Pic("s3.1"), 6, o); }), Text("3.4"));
}

TEST(DecimalWork, ShortInputConsumesNothing) {
  DecimalWork w;
  const NumericHost host = Host(kEbcdicHost);
  EXPECT_EQ(ReadHostZoned(w, Pic("s4"), Hex("F1 F2 D3"), host), -1);
  EXPECT_EQ(ReadHostPacked(w, Pic("s5"), Hex("12 34"), host), -1);
  EXPECT_EQ(ReadHostPacked(w, Pic("B5"), Hex("12 34"), host), -1);
  EXPECT_EQ(ReadHostBinary(w, Bin("i4"), Hex("00 00 01"), host), -1);
  EXPECT_EQ(ReadWinZoned(w, Pic("3"), Text("12"), host), -1);
  EXPECT_EQ(ReadWinPacked(w, Pic("B4"), Hex("12 34")), -1);  // "B" does not shorten a Windows field
  EXPECT_EQ(ReadWinBinary(w, Bin("i8"), Hex("01 02 03 04 05 06 07")), -1);
  // The sizes behind these counts.
  EXPECT_EQ(PackedSize(Pic("B5"), true), 3);
  EXPECT_EQ(PackedSize(Pic("B4"), true), 2);
  EXPECT_EQ(PackedSize(Pic("B4"), false), 3);  // Windows packed fields always carry a sign
  EXPECT_EQ(PackedSize(Pic("s5.2"), true), 4);
  EXPECT_EQ(ZonedSize(Pic("s5.2")), 7);
}

// ---- numeric items: reader + writer -----------------------------------------

TEST(DecimalWork, ZoneZoneWithWindowsVendorSigns) {
  // «s3:s3» with Windows vendor row 4 turns F1 F2 D3 into «12L».
  DecimalWork w;
  const NumericHost host = Host(kEbcdicHost, 0, 4);
  ASSERT_EQ(ReadHostZoned(w, Pic("s3"), Hex("F1 F2 D3"), host), 3);
  EXPECT_EQ(Written(3, [&](OutSpan o) { return WriteWinZoned(w, Pic("s3"), o, host); }), Text("12L"));
  // Every vendor row, both signs, the unsigned picture.
  for (int vendor = 0; vendor < kCobolVendorCount; ++vendor) {
    const NumericHost h = Host(kEbcdicHost, 0, vendor);
    for (const char* bytes : {"F1 F2 D3", "F1 F2 C3", "F1 F2 F3"}) {
      ASSERT_EQ(ReadHostZoned(w, Pic("s3"), Hex(bytes), h), 3);
      const bool negative = bytes[6] == 'D';
      Bytes want = Text("123");
      want[2] = static_cast<uint8_t>(negative ? CobolSignTable[vendor].negative[3] : CobolSignTable[vendor].positive[3]);
      EXPECT_EQ(Written(3, [&](OutSpan o) { return WriteWinZoned(w, Pic("s3"), o, h); }), want) << vendor;
      EXPECT_EQ(Written(3, [&](OutSpan o) { return WriteWinZoned(w, Pic("3"), o, h); }), Text("123"));
    }
  }
}

TEST(DecimalWork, ZonedAndPackedPicturesRealign) {
  struct Case { const char* in; const char* bytes; const char* out; bool packedOut; const char* want; };
  const Case cases[] = {
      // Excess integer digits are lost on the left, excess decimals on the right.
      {"s5.2", "F1 F2 F3 F4 F5 F6 D7", "s3.1", false, "33 34 35 76"},
      {"s3.1", "F1 F2 F3 D4", "s5.3", false, "30 30 31 32 33 34 30 70"},
      // An even digit count leaves a pad nibble in front: it stays 0.
      {"s5.2", "F1 F2 F3 F4 F5 F6 D7", "s3.1", true, "03 45 6D"},
      {"s3", "F1 F2 D3", "5", true, "00 12 3F"},
      {"s3", "F1 F2 D3", "3", false, "31 32 33"},  // an unsigned picture drops the sign
  };
  const NumericHost host = Host(kEbcdicHost);
  for (const auto& c : cases) {
    DecimalWork w;
    ASSERT_GT(ReadHostZoned(w, Pic(c.in), Hex(c.bytes), host), 0);
    const NumericPicture out = Pic(c.out);
    const Bytes got = Written(20, [&](OutSpan o) {
      return c.packedOut ? WriteWinPacked(w, out, o) : WriteWinZoned(w, out, o, host);
    });
    EXPECT_EQ(Show(got), Show(Hex(c.want))) << c.in << " -> " << c.out;
  }
}

struct BinCase {
  const char* inPic;
  const char* bytes;  // host bytes (host order big-endian)
  const char* outPic;
  const char* want;   // Windows bytes
};

TEST(DecimalWork, BinBinHostToWindows) {
  const BinCase cases[] = {
      {"i1u", "C8", "i1u", "C8"},
      {"i2u", "01 2C", "i1u", "80"},           // 300 does not fit one byte
      {"i1u", "C8", "i1s", "C8"},              // 200 fits the unsigned maximum: its bit pattern
      {"i1s", "81", "i1s", "81"},              // -127
      {"i1s", "80", "i1s", "80"},              // -128: magnitude not below 128, the pattern
      {"i2s", "FF FE", "i2s", "FE FF"},        // -2, now little-endian
      {"i2s", "FF FE", "i2u", "02 00"},  // an unsigned field takes the magnitude
      {"i2s", "FF FE", "i2Ns", "FF FE"},       // "N": big-endian on the Windows side
      {"i2s", "FF FE", "i4s", "FE FF FF FF"},
      {"i4s", "FF FF FF FF", "i1s", "FF"},
      {"i4u", "FF FF FF FF", "i4u", "FF FF FF FF"},
      {"i4u", "FF FF FF FF", "i3u", "00 00 80"},
      {"i2Xs", "FE FF", "i2s", "FE FF"},       // "X": little-endian on the host side too
      {"i8u", "FF FF FF FF FF FF FF FF", "i8u", "FF FF 63 A7 B3 B6 E0 0D"},  // clamped to 18 nines
      {"i8s", "80 00 00 00 00 00 00 00", "i8s", "01 00 9C 58 4C 49 1F F2"},  // -(18 nines)
      {"i2s.2", "FF 38", "i2s.1", "EC FF"},    // -2.00 -> -2.0 (scaled by ten)
      {"i2s.2", "FF 35", "i2s.1", "EC FF"},    // -2.03 -> -2.0: fraction digits cut, not rounded
      {"i4u", "00 0F 42 40", "i2u.2", "00 80"},  // 1000000 x 100 does not fit
      {"i2s", "7F FF", "i2s3", "FF 7F"},       // integer digits of a binary picture do not limit it
  };
  const NumericHost host = Host(kEbcdicHost);
  for (const auto& c : cases) {
    DecimalWork w;
    const BinaryPicture in = Bin(c.inPic), out = Bin(c.outPic);
    ASSERT_EQ(ReadHostBinary(w, in, Hex(c.bytes), host), in.size) << c.inPic;
    EXPECT_EQ(Show(Written(8, [&](OutSpan o) { return WriteWinBinary(w, out, o); })), Show(Hex(c.want)))
        << c.inPic << ":" << c.outPic << " on " << c.bytes;
  }
}

// A value fits a binary field up to the size's unsigned maximum, signed
// picture or not: a signed field then holds its bit pattern. Beyond that
// maximum, and for a negative value whose magnitude reaches the sign bit,
// the field gets the pattern with only the sign bit set.
TEST(DecimalWork, BinaryFitsUpToTheUnsignedMaximum) {
  struct FitCase {
    const char* text;
    const char* picture;
    const char* windows;  // little-endian
    const char* host;     // big-endian
  } cases[] = {
      {"65535", "i2s", "FF FF", "FF FF"},  {"65536", "i2s", "00 80", "80 00"},
      {"32768", "i2s", "00 80", "80 00"},  {"-32767", "i2s", "01 80", "80 01"},
      {"-32768", "i2s", "00 80", "80 00"}, {"200", "i1s", "C8", "C8"},
      {"255", "i1s", "FF", "FF"},          {"256", "i1s", "80", "80"},
      {"-1", "i1s", "FF", "FF"},           {"65535", "i2u", "FF FF", "FF FF"},
      {"4294967295", "i4s", "FF FF FF FF", "FF FF FF FF"},
      {"4294967296", "i4s", "00 00 00 80", "80 00 00 00"},
  };
  const NumericHost host = Host(kEbcdicHost);
  for (const auto& c : cases) {
    DecimalWork w;
    ReadDisplay(w, Text(c.text), nullptr);
    const BinaryPicture pic = Bin(c.picture);
    EXPECT_EQ(Show(Written(8, [&](OutSpan o) { return WriteWinBinary(w, pic, o); })), Show(Hex(c.windows)))
        << c.text << " as " << c.picture;
    EXPECT_EQ(Show(Written(8, [&](OutSpan o) { return WriteHostBinary(w, pic, o, host); })), Show(Hex(c.host)))
        << c.text << " as host " << c.picture;
  }
}

TEST(DecimalWork, BinaryByteOrders) {
  DecimalWork w;
  // WinToHost «i2:i2» on the Windows bytes 34 12 writes 12 34 to a big-endian host.
  ASSERT_EQ(ReadWinBinary(w, Bin("i2"), Hex("34 12")), 2);
  EXPECT_EQ(Value(w), "+4660");
  EXPECT_EQ(Written(2, [&](OutSpan o) { return WriteHostBinary(w, Bin("i2"), o, Host(kEbcdicHost)); }), Hex("12 34"));
  EXPECT_EQ(Written(2, [&](OutSpan o) { return WriteHostBinary(w, Bin("i2"), o, Host(kEbcdicHost, 0, 0, false)); }),
            Hex("34 12"));
  EXPECT_EQ(Written(2, [&](OutSpan o) { return WriteHostBinary(w, Bin("i2X"), o, Host(kEbcdicHost)); }), Hex("34 12"));
  EXPECT_EQ(Written(2, [&](OutSpan o) { return WriteHostBinary(w, Bin("i2N"), o, Host(kEbcdicHost, 0, 0, false)); }),
            Hex("12 34"));
  // A little-endian host reads without reversing; "N" on the Windows side reverses.
  ASSERT_EQ(ReadHostBinary(w, Bin("i2"), Hex("34 12"), Host(kEbcdicHost, 0, 0, false)), 2);
  EXPECT_EQ(Value(w), "+4660");
  ASSERT_EQ(ReadWinBinary(w, Bin("i2N"), Hex("12 34")), 2);
  EXPECT_EQ(Value(w), "+4660");
  // Odd sizes.
  ASSERT_EQ(ReadHostBinary(w, Bin("i3s"), Hex("FF FF FE"), Host(kEbcdicHost)), 3);
  EXPECT_EQ(Value(w), "-2");
  ASSERT_EQ(ReadHostBinary(w, Bin("i5s"), Hex("80 00 00 00 00"), Host(kEbcdicHost)), 5);
  EXPECT_EQ(Value(w), "-549755813888");
  EXPECT_EQ(Written(8, [&](OutSpan o) { return WriteWinBinary(w, Bin("i5s"), o); }), Hex("00 00 00 00 80"));
  EXPECT_EQ(Written(8, [&](OutSpan o) { return WriteWinBinary(w, Bin("i6s"), o); }), Hex("00 00 00 00 80 FF"));
}

TEST(DecimalWork, BinDispDisplayText) {
  struct Case { const char* pic; const char* bytes; int width; const char* want; };
  const Case cases[] = {
      {"i2s", "FF FE", -1, "    -2"},  // default width 5 + 1
      {"i2u", "FF FE", -1, "65534"},
      {"i2s0", "FF FE", -1, "-00002"},
      {"i2s0", "00 02", -1, "000002"},
      {"i2s.2", "FF 38", -1, "  -2.00"},
      {"i2s.2", "00 05", -1, "   0.05"},
      {"i1", "07", 2, " 7"},
      {"i2s", "FF FE", 1, "2"},  // a narrow width cuts from the left
      {"i8s", "F2 1F 49 4C 58 9C 00 01", -1, "-999999999999999999"},
      {"i8s", "F2 1F 49 4C 58 9C 00 01", 22, "   -999999999999999999"},
      {"i8s0", "F2 1F 49 4C 58 9C 00 01", 22, "-000999999999999999999"},
      {"i4s9", "00 00 00 01", -1, "          1"},  // natural width of 9 digits is smaller than 11
      {"i1s9.8", "FF", -1, "        -0.00000001"},         // the natural width 1+9+1+8 wins over 3+1+1
  };
  for (const auto& c : cases) {
    const BinaryPicture b = Bin(c.pic);
    DecimalWork w;
    ASSERT_EQ(ReadHostBinary(w, b, Hex(c.bytes), Host(kEbcdicHost)), b.size);
    const int width = c.width < 0 ? BinaryDisplayWidth(b) : c.width;
    const Bytes out = Written(40, [&](OutSpan o) { return WriteDisplay(w, PictureOfBinary(b), width, o, nullptr); });
    EXPECT_EQ(std::string(out.begin(), out.end()), c.want) << c.pic << " on " << c.bytes;
  }
  EXPECT_EQ(BinaryDisplayWidth(Bin("i2s")), 6);
  EXPECT_EQ(BinaryDisplayWidth(Bin("i8")), 18);
  EXPECT_EQ(BinaryDisplayWidth(Bin("i8s.2")), 20);
  EXPECT_EQ(BinaryDisplayWidth(Bin("i1s9.8")), 19);
}

// ---- display reader ------------------------------------------------------------

struct DispCase {
  const char* text;
  const char* value;
  bool valid;
};

TEST(DecimalWork, DisplayReader) {
  const DispCase cases[] = {
      {"  -123.456", "-123.456", true},
      {"42", "+42", true},
      {"+42  ", "+42", true},
      {"1,234.5", "+1234.5", true},
      {".5", "+0.5", true},
      {"12.5.3", "+12.5", true},   // a second "." ends the number
      {"12 x", "+12", true},       // a blank ends it; what follows is not read
      {"", "+0", true},
      {"      ", "+0", true},
      {"12a", "+12", false},
      {"$12", "+0", false},
      {"123-", "+123", false},     // trailing signs are not display numbers
      {"1.2x", "+1.2", false},
      {"9999999999999999999", "+999999999999999999", false},  // 19 digits: the low 18, invalid
      {"1234567890123456789", "+234567890123456789", false},
      {"0.1234567890123456789", "+0.123456789012345678", true},  // decimals cut on the right
  };
  for (const auto& c : cases) {
    DecimalWork w;
    const Bytes in = Text(c.text);
    EXPECT_EQ(ReadDisplay(w, in, nullptr), static_cast<int>(in.size()));
    EXPECT_EQ(Value(w), c.value) << "'" << c.text << "'";
    EXPECT_EQ(!w.invalid, c.valid) << "'" << c.text << "'";
    EXPECT_EQ(WorkValue(w).valid, c.valid) << "'" << c.text << "'";
  }
  // A NUL byte before the number.
  DecimalWork w;
  ReadDisplay(w, Hex("00 31"), nullptr);
  EXPECT_TRUE(w.invalid);
  // EBCDIC display text on the host side goes through the table.
  ReadDisplay(w, Hex("40 60 F1 F2 4B F5"), Ebcdic().toAscii);
  EXPECT_EQ(Value(w), "-12.5");
  EXPECT_FALSE(w.invalid);
}

// ---- Windows to host -------------------------------------------------------------

struct PutCase {
  HostKind host;
  int vendor;
  char kind;  // 'z' zoned, 'p' packed
  const char* text;
  const char* picture;
  const char* want;
};

TEST(DecimalWork, DisplayTextToHostFields) {
  const PutCase cases[] = {
      {kEbcdicHost, 0, 'z', "  -123.456", "s5.2", "F0 F0 F1 F2 F3 F4 D5"},
      {kEbcdicHost, 0, 'z', "123.456", "s5.2", "F0 F0 F1 F2 F3 F4 C5"},
      {kEbcdicHost, 0, 'z', "123.456", "5.2", "F0 F0 F1 F2 F3 F4 F5"},
      {kJis8Host, 0, 'z', "  -123.456", "s5.2", "30 30 31 32 33 34 B5"},
      {kJis8Host, 0, 'z', "123.456", "s5.2", "30 30 31 32 33 34 35"},
      {kPcHost, 0, 'z', "-123", "s4", "30 31 32 73"},
      {kPcHost, 4, 'z', "-123", "s4", "30 31 32 4C"},
      {kPcHost, 4, 'z', "123", "s4", "30 31 32 43"},
      {kPcHost, 4, 'z', "123", "4", "30 31 32 33"},
      {kEbcdicHost, 0, 'p', "42", "s5", "00 04 2C"},
      {kEbcdicHost, 0, 'p', "-42", "s5", "00 04 2D"},
      {kEbcdicHost, 0, 'p', "42", "5", "00 04 2F"},
      {kEbcdicHost, 0, 'p', "42", "B4", "00 42"},
      {kEbcdicHost, 0, 'p', "42", "B3", "00 42"},
      {kEbcdicHost, 0, 'p', "-1.5", "s3.2", "00 15 0D"},
      {kJis8Host, 0, 'p', "42", "s5", "00 04 23"},
      {kJis8Host, 0, 'p', "-42", "s5", "00 04 2B"},
      {kJis8Host, 0, 'p', "42", "5", "00 04 20"},
      {kPcHost, 0, 'p', "-42", "s5", "00 04 2D"},
      {kEbcdicHost, 0, 'p', "123456", "s3", "45 6C"},   // excess integer digits lost on the left
  };
  for (const auto& c : cases) {
    DecimalWork w;
    ReadDisplay(w, Text(c.text), nullptr);
    const NumericPicture pic = Pic(c.picture);
    const NumericHost host = Host(c.host, c.vendor);
    const Bytes got = Written(20, [&](OutSpan o) {
      return c.kind == 'z' ? WriteHostZoned(w, pic, o, host) : WriteHostPacked(w, pic, o, host);
    });
    EXPECT_EQ(Show(got), Show(Hex(c.want))) << c.text << " as " << c.picture;
  }
}

TEST(DecimalWork, HostWritersStopAtTheRoomLeft) {
  DecimalWork w;
  ReadDisplay(w, Text("-12345.67"), nullptr);
  const NumericHost host = Host(kEbcdicHost);
  EXPECT_EQ(Written(2, [&](OutSpan o) { return WriteHostPacked(w, Pic("s5.2"), o, host); }), Hex("12 34"));
  EXPECT_EQ(Written(3, [&](OutSpan o) { return WriteHostZoned(w, Pic("s5.2"), o, host); }), Hex("F1 F2 F3"));
  EXPECT_EQ(Written(1, [&](OutSpan o) { return WriteHostBinary(w, Bin("i4s.2"), o, host); }), Hex("FF"));
  EXPECT_EQ(Written(0, [&](OutSpan o) { return WriteWinPacked(w, Pic("s5.2"), o); }), Bytes{});
  // The room left limits a display width, and a narrower width cuts on the left.
  EXPECT_EQ(Written(4, [&](OutSpan o) { return WriteDisplay(w, Pic("s5.2"), 9, o, nullptr); }), Text("5.67"));
}

TEST(DecimalWork, HostDisplayWriterTranslates) {
  // ZoneDisp in PutData: the natural width of the input picture, every
  // character (blanks, "-" and "." too) through the EBCDIC table.
  DecimalWork w;
  ASSERT_EQ(ReadWinZoned(w, Pic("s5.2"), Text("001234t"), Host(kEbcdicHost)), 7);
  EXPECT_EQ(Value(w), "-123.44");
  const Bytes got = Written(20, [&](OutSpan o) {
    return WriteDisplay(w, Pic("s5.2"), NaturalWidth(Pic("s5.2")), o, Ebcdic().toEbcdic);
  });
  EXPECT_EQ(Show(got), Show(Hex("40 40 60 F1 F2 F3 4B F4 F4")));
}

// ---- Windows-side readers ----------------------------------------------------------

TEST(DecimalWork, WindowsZonedReader) {
  struct Case { int vendor; const char* pic; const char* text; const char* value; bool valid; };
  const Case cases[] = {
      {0, "s3", "12s", "-123", true},
      {0, "s3", "123", "+123", true},
      {4, "s3", "12L", "-123", true},
      {4, "s3", "12C", "+123", true},
      {4, "s3", "12{", "+120", true},
      {4, "s3", "12}", "-120", true},
      {4, "s3", "123", "+123", false},  // not in the row: its own digit, invalid
      {4, "3", "123", "+123", true},    // an unsigned field ends in a plain digit
      {4, "3", "12L", "+123", true},    // the sign counts only for a signed picture
      {2, "s3", "12S", "-123", true},
      {5, "s3", "123", "+123", true},
      {5, "s3", "12L", "-123", true},
      {0, "s3", "1x3", "+103", false},  // a non-digit before the last byte is held as 0
      {0, "s3", "12#", "+120", false},
      {9, "s3", "12s", "-123", true},   // vendor codes above 7 use row 0
      {0, "s2.1", "12s", "-12.3", true},
  };
  for (const auto& c : cases) {
    DecimalWork w;
    ASSERT_EQ(ReadWinZoned(w, Pic(c.pic), Text(c.text), Host(kEbcdicHost, 0, c.vendor)), 3);
    EXPECT_EQ(Value(w), c.value) << c.vendor << " " << c.text;
    EXPECT_EQ(!w.invalid, c.valid) << c.vendor << " " << c.text;
  }
}

TEST(DecimalWork, WindowsPackedReader) {
  struct Case { const char* pic; const char* bytes; const char* value; bool valid; };
  const Case cases[] = {
      {"s5", "12 34 5D", "-12345", true},
      {"5", "12 34 5D", "+12345", true},   // the sign counts only for a signed picture
      {"s5", "12 34 5C", "+12345", true},
      {"s5", "12 34 5F", "+12345", true},
      {"B4", "01 23 4C", "+1234", true},   // "B" is ignored on the Windows side
      {"s3.2", "12 34 5D", "-123.45", true},
      {"s5", "1A 34 5C", "", false},       // digit nibble above 9
      {"s5", "12 34 56", "+12345", false}, // a digit where the sign belongs
  };
  for (const auto& c : cases) {
    DecimalWork w;
    const NumericPicture pic = Pic(c.pic);
    ASSERT_EQ(ReadWinPacked(w, pic, Hex(c.bytes)), PackedSize(pic, false));
    if (*c.value) {
      EXPECT_EQ(Value(w), c.value) << c.bytes;
    }
    EXPECT_EQ(!w.invalid, c.valid) << c.bytes;
  }
}

// ---- Select values -------------------------------------------------------------------

TEST(DecimalWork, SelectValues) {
  DecimalWork w;
  ReadDisplay(w, Text("-0.5"), nullptr);
  NumericValue v = WorkValue(w);
  EXPECT_TRUE(v.valid);
  EXPECT_TRUE(v.negative);
  EXPECT_EQ(v.integerPart, 0);
  EXPECT_EQ(v.fraction, 500000000000000000ULL);

  ReadDisplay(w, Text("-12.25"), nullptr);
  v = WorkValue(w);
  EXPECT_EQ(v.integerPart, -12);
  EXPECT_EQ(v.fraction, 250000000000000000ULL);

  ReadDisplay(w, Text("999999999999999999.999999999999999999"), nullptr);
  v = WorkValue(w);
  EXPECT_EQ(v.integerPart, 999999999999999999LL);
  EXPECT_EQ(v.fraction, 999999999999999999ULL);

  // "Pack" on "12a" is invalid: the invalid Select value lies above Max.
  ReadDisplay(w, Text("12a"), nullptr);
  v = WorkValue(w);
  EXPECT_FALSE(v.valid);
  EXPECT_EQ(v.integerPart, kInvalidSelectInteger);
  EXPECT_EQ(v.fraction, 0u);

  // A zoned selector holding a non-digit is invalid; so is a bad packed nibble.
  ASSERT_EQ(ReadHostZoned(w, Pic("s3"), Hex("C1 F2 C3"), Host(kEbcdicHost)), 3);
  EXPECT_FALSE(WorkValue(w).valid);
  ASSERT_EQ(ReadHostPacked(w, Pic("s3"), Hex("1A 3C"), Host(kEbcdicHost)), 2);
  EXPECT_FALSE(WorkValue(w).valid);

  // Zone and Pack parse their display text.
  ASSERT_EQ(ReadHostZoned(w, Pic("s3.1"), Hex("F1 F2 F3 D4"), Host(kEbcdicHost)), 4);
  v = PictureTextValue(w, Pic("s3.1"));
  EXPECT_TRUE(v.valid);
  EXPECT_EQ(v.integerPart, -123);
  EXPECT_EQ(v.fraction, 400000000000000000ULL);
  v = PictureTextValue(w, Pic("3.1"));  // unsigned picture: no "-" in the text
  EXPECT_EQ(v.integerPart, 123);
  EXPECT_FALSE(v.negative);
  ASSERT_EQ(ReadHostZoned(w, Pic("3"), Hex("F1 40 F3"), Host(kEbcdicHost)), 3);  // a blank inside
  EXPECT_FALSE(PictureTextValue(w, Pic("3")).valid);
  ASSERT_EQ(ReadHostPacked(w, Pic("s5"), Hex("00 00 5D"), Host(kEbcdicHost)), 3);
  v = PictureTextValue(w, Pic("s5"));
  EXPECT_EQ(v.integerPart, -5);
}

TEST(DecimalWork, DecodesCompiledPictures) {
  NumericPicture p;
  const uint8_t s09v2[6] = {'p', 0xC0, 1, 9, 1, 2};
  ASSERT_TRUE(DecodeNumericPicture(s09v2, &p));
  EXPECT_TRUE(p.isSigned);
  EXPECT_TRUE(p.keepZeros);
  EXPECT_FALSE(p.noSignNibble);
  EXPECT_EQ(p.intDigits, 9);
  EXPECT_EQ(p.decDigits, 2);
  const uint8_t b4[6] = {'p', 0x20, 0, 4, 0, 0};
  ASSERT_TRUE(DecodeNumericPicture(b4, &p));
  EXPECT_TRUE(p.noSignNibble);
  EXPECT_EQ(PackedSize(p, true), 2);
  const uint8_t tooMany[6] = {'p', 0, 0, 10, 1, 9};
  EXPECT_FALSE(DecodeNumericPicture(tooMany, &p));
  const uint8_t noDigits[6] = {'p', 0, 0, 0, 0, 0};
  EXPECT_FALSE(DecodeNumericPicture(noDigits, &p));
  EXPECT_FALSE(DecodeNumericPicture(std::span<const uint8_t>(s09v2, 5), &p));

  BinaryPicture b;
  const uint8_t i1s41[6] = {'i', 0x80, 1, 4, 1, 1};
  ASSERT_TRUE(DecodeBinaryPicture(i1s41, &b));
  EXPECT_EQ(b.size, 1);
  EXPECT_TRUE(b.isSigned);
  EXPECT_EQ(b.intDigits, 4);
  EXPECT_EQ(b.decDigits, 1);
  const uint8_t i8n[6] = {'i', 0x27, 0, 0, 0, 0};
  ASSERT_TRUE(DecodeBinaryPicture(i8n, &b));
  EXPECT_EQ(b.size, 8);
  EXPECT_TRUE(b.bigEndian);
  EXPECT_FALSE(b.isSigned);
  EXPECT_FALSE(DecodeBinaryPicture(s09v2, &b));
}

// ---- round trips and garbage ------------------------------------------------------------

// A value written by one side's writer reads back the same with that side's
// reader, for every host kind, vendor, picture shape and binary size.
TEST(DecimalWork, RoundTrips) {
  std::mt19937_64 rng(20240611);
  for (int round = 0; round < 4000; ++round) {
    NumericPicture pic;
    pic.intDigits = static_cast<uint8_t>(1 + rng() % 18);
    pic.decDigits = static_cast<uint8_t>(rng() % (19 - pic.intDigits));
    pic.isSigned = true;
    const int digits = pic.intDigits + pic.decDigits;
    std::string text = (rng() % 2) ? "-" : "";
    for (int i = 0; i < digits; ++i) {
      if (i == pic.intDigits) text += '.';
      text += static_cast<char>('0' + rng() % 10);
    }
    DecimalWork w, back;
    ReadDisplay(w, Text(text), nullptr);
    ASSERT_FALSE(w.invalid) << text;
    const std::string want = Value(w);
    const NumericHost host = Host(static_cast<HostKind>(rng() % 3), rng() % 8, rng() % 8);
    uint8_t buf[20];

    int n = WriteHostZoned(w, pic, buf, host);
    ASSERT_EQ(ReadHostZoned(back, pic, ByteSpan(buf, n), host), n);
    EXPECT_EQ(Value(back), want) << "host zoned " << text;

    n = WriteHostPacked(w, pic, buf, host);
    ASSERT_EQ(ReadHostPacked(back, pic, ByteSpan(buf, n), host), n);
    EXPECT_EQ(Value(back), want) << "host packed " << text;

    n = WriteWinZoned(w, pic, buf, host);
    ASSERT_EQ(ReadWinZoned(back, pic, ByteSpan(buf, n), host), n);
    EXPECT_EQ(Value(back), want) << "win zoned " << text;
    EXPECT_FALSE(back.invalid);

    n = WriteWinPacked(w, pic, buf);
    ASSERT_EQ(ReadWinPacked(back, pic, ByteSpan(buf, n)), n);
    EXPECT_EQ(Value(back), want) << "win packed " << text;
    EXPECT_FALSE(back.invalid);

    // Binary: 8 bytes hold every 18-digit value.
    BinaryPicture bin;
    bin.size = 8;
    bin.isSigned = true;
    bin.decDigits = pic.decDigits;
    bin.bigEndian = rng() % 2;
    n = WriteHostBinary(w, bin, buf, host);
    ASSERT_EQ(ReadHostBinary(back, bin, ByteSpan(buf, n), host), 8);
    EXPECT_EQ(Value(back) == "-0" ? "+0" : Value(back), want == "-0" ? "+0" : want) << "binary " << text;

    char shown[40];
    n = WriteDisplay(w, pic, NaturalWidth(pic), OutSpan(reinterpret_cast<uint8_t*>(shown), sizeof shown), nullptr);
    ReadDisplay(back, ByteSpan(reinterpret_cast<uint8_t*>(shown), n), nullptr);
    EXPECT_EQ(Value(back), want) << "display " << std::string(shown, n);
  }
}

// Random bytes and random (even out-of-rule) pictures: every reader and
// writer stays inside its buffers (the sanitizers and the guards check).
TEST(DecimalWork, GarbageStaysInBounds) {
  std::mt19937_64 rng(7);
  for (int round = 0; round < 3000; ++round) {
    uint8_t in[24];
    for (auto& b : in) b = static_cast<uint8_t>(rng());
    const size_t len = rng() % 25;
    NumericPicture pic;
    pic.intDigits = static_cast<uint8_t>(rng() % 21);
    pic.decDigits = static_cast<uint8_t>(rng() % 21);
    pic.isSigned = rng() % 2;
    pic.keepZeros = rng() % 2;
    pic.noSignNibble = rng() % 2;
    BinaryPicture bin;
    bin.size = static_cast<uint8_t>(rng() % 10);
    bin.isSigned = rng() % 2;
    bin.keepZeros = rng() % 2;
    bin.decDigits = static_cast<uint8_t>(rng() % 20);
    bin.bigEndian = rng() % 2;
    const NumericHost host = Host(static_cast<HostKind>(rng() % 3), rng() % 256, rng() % 256, rng() % 2);
    const ByteSpan src(in, len);
    DecimalWork w;
    const int reader = static_cast<int>(rng() % 7);
    int used = 0;
    switch (reader) {
      case 0: used = ReadHostZoned(w, pic, src, host); break;
      case 1: used = ReadHostPacked(w, pic, src, host); break;
      case 2: used = ReadHostBinary(w, bin, src, host); break;
      case 3: used = ReadWinZoned(w, pic, src, host); break;
      case 4: used = ReadWinPacked(w, pic, src); break;
      case 5: used = ReadWinBinary(w, bin, src); break;
      case 6: used = ReadDisplay(w, src, rng() % 2 ? Ebcdic().toAscii : nullptr); break;
    }
    EXPECT_LE(used, static_cast<int>(len));
    if (used < 0) continue;
    (void)WorkValue(w);
    (void)PictureTextValue(w, pic);
    const size_t room = rng() % 24;
    const int width = static_cast<int>(rng() % 60);
    Written(room, [&](OutSpan o) { return WriteWinZoned(w, pic, o, host); });
    Written(room, [&](OutSpan o) { return WriteWinPacked(w, pic, o); });
    Written(room, [&](OutSpan o) { return WriteHostZoned(w, pic, o, host); });
    Written(room, [&](OutSpan o) { return WriteHostPacked(w, pic, o, host); });
    Written(room, [&](OutSpan o) { return WriteHostBinary(w, bin, o, host); });
    Written(room, [&](OutSpan o) { return WriteWinBinary(w, bin, o); });
    Written(room, [&](OutSpan o) { return WriteDisplay(w, pic, width, o, Ebcdic().toEbcdic); });
    Written(room, [&](OutSpan o) { return WritePictureText(w, pic, width, o); });
  }
}

// The fast ways of the commonest GetData items against the reader and writer
// they stand for: every host kind, pictures from 1 to 18 digits (and the
// ones the fast ways hand back: no integer digits, too many digits), widths
// from 0 past 32, rooms too small, short input, and field bytes from random
// through the edges: all nines, negative zero, sign and digit nibbles A-F,
// binary values past 18 nines and at the sign bit.
TEST(DecimalWork, FastWaysGiveWhatTheWorkAreaGives) {
  std::mt19937 rng(4242);
  const NumericHost hosts[] = {Host(kEbcdicHost), Host(kJis8Host), Host(kPcHost, 0), Host(kPcHost, 1),
                               Host(kPcHost, 2), Host(kEbcdicHost, 0, 0, false)};
  const char* pictures[] = {"1", "s1", "5", "s3", "s7.2", "9.2", "s9.2", "s13.2", "018", "s018", "s0.18",
                            "s17.1", "b4", "b5.1", "B18", "u6.3", "s0.3", "s19", "s10.9", "s9.1", "14",
                            "u11.3"};
  const char* binaries[] = {"i1", "i1s", "i2s", "i2Ns", "i2Xs", "i4s", "i4s5.2", "i4Ns.3", "i8s", "i8", "i8s.18",
                            "i8s0", "i3s08.4", "i4s.19", "i4"};
  // Field bytes: random, all 0x99 / 0xF9 (nines), zeros with a minus sign,
  // 0xFF everywhere, and 0x80 then zeros (the sign bit alone).
  auto fill = [&](Bytes& b, int kind) {
    for (size_t i = 0; i < b.size(); ++i) {
      switch (kind) {
        case 0: b[i] = static_cast<uint8_t>(rng()); break;
        case 1: b[i] = i + 1 == b.size() ? 0x9D : 0x99; break;
        case 2: b[i] = i + 1 == b.size() ? 0xD0 : 0xF9; break;
        case 3: b[i] = i + 1 == b.size() ? 0x0D : 0x00; break;
        case 4: b[i] = 0xFF; break;
        case 5: b[i] = i == 0 ? 0x80 : 0x00; break;
        default: b[i] = static_cast<uint8_t>(0xF0 + rng() % 10); break;
      }
    }
  };
  auto same = [](int usedFast, const Bytes& fast, int usedWork, const Bytes& work, const std::string& what) {
    ASSERT_EQ(usedFast, usedWork) << what;
    ASSERT_EQ(Show(fast), Show(work)) << what;
  };
  for (const NumericHost& host : hosts) {
    for (int round = 0; round < 60; ++round) {
      const int kind = round % 7;
      const int width = round % 5 == 0 ? static_cast<int>(rng() % 40) : round % 5 == 1 ? 0 : -1;
      const size_t room = round % 9 == 0 ? rng() % 6 : 48;
      for (const char* text : pictures) {
        const NumericPicture pic = Pic(text);
        const int natural = width < 0 ? NaturalWidth(pic) : width;
        for (bool packed : {false, true}) {
          // Now and then more bytes after the field than the fast way reads
          // at once (16).
          const size_t after = round % 4 == 3 ? 16 + rng() % 4 : rng() % 3;
          Bytes field(static_cast<size_t>(packed ? PackedSize(pic, true) : ZonedSize(pic)) + after);
          fill(field, kind);
          if (round % 11 == 0 && !field.empty()) field.pop_back();  // perhaps short
          const std::string what = std::string(packed ? "packed " : "zoned ") + text + " " + Show(field) +
                                   " width " + std::to_string(natural) + " room " + std::to_string(room);
          int fastUsed = 0, workUsed = 0;
          const Bytes fast = Written(room, [&](OutSpan out) {
            int written = 0;
            fastUsed = packed ? HostPackedToText(pic, field, host, natural, out, &written)
                              : HostZonedToText(pic, field, host, natural, out, &written);
            return fastUsed < 0 ? 0 : written;
          });
          const Bytes work = Written(room, [&](OutSpan out) {
            DecimalWork w;
            workUsed = packed ? ReadHostPacked(w, pic, field, host) : ReadHostZoned(w, pic, field, host);
            return workUsed < 0 ? 0 : WritePictureText(w, pic, natural, out);
          });
          same(fastUsed, fast, workUsed, work, what);
        }
      }
      for (const char* text : binaries) {
        const BinaryPicture bin = Bin(text);
        const int natural = width < 0 ? BinaryDisplayWidth(bin) : width;
        Bytes field(bin.size + rng() % 3);
        fill(field, kind);
        if (round % 11 == 0) field.pop_back();
        const std::string what = std::string("binary ") + text + " " + Show(field) + " width " +
                                 std::to_string(natural) + " room " + std::to_string(room);
        int fastUsed = 0, workUsed = 0;
        const Bytes fast = Written(room, [&](OutSpan out) {
          int written = 0;
          fastUsed = HostBinaryToDisplay(bin, field, host, natural, out, &written);
          return fastUsed < 0 ? 0 : written;
        });
        const Bytes work = Written(room, [&](OutSpan out) {
          DecimalWork w;
          workUsed = ReadHostBinary(w, bin, field, host);
          const int limited = natural < static_cast<int>(out.size()) ? natural : static_cast<int>(out.size());
          return workUsed < 0 ? 0 : WriteDisplay(w, PictureOfBinary(bin), limited, out, nullptr);
        });
        same(fastUsed, fast, workUsed, work, what);
      }
    }
  }
}

// BinDisp of whole numbers of 1 to 17 digits, either sign, at every width
// from none to past the text (the "-" kept or cut off): what the work area
// gives.
TEST(DecimalWork, BinaryDisplayOfWholeNumbersAtTheirEdges) {
  const NumericHost host = Host(kEbcdicHost);
  const BinaryPicture bin = Bin("i8s");
  const int64_t values[] = {0,          1,           9,           10,           99999999,        100000000,
                            100000001,  123456789,   999999999999999, 1000000000000000, 9999999999999999,
                            10000000000000000, 1000000000000001};
  for (int64_t magnitude : values) {
    for (int64_t value : {magnitude, -magnitude}) {
      Bytes field(8);
      for (int i = 0; i < 8; ++i) field[static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (56 - 8 * i));
      for (int width = 0; width <= 21; ++width) {
        const std::string what = std::to_string(value) + " width " + std::to_string(width);
        int fastUsed = 0, workUsed = 0;
        const Bytes fast = Written(48, [&](OutSpan out) {
          int written = 0;
          fastUsed = HostBinaryToDisplay(bin, field, host, width, out, &written);
          return written;
        });
        const Bytes work = Written(48, [&](OutSpan out) {
          DecimalWork w;
          workUsed = ReadHostBinary(w, bin, field, host);
          return WriteDisplay(w, PictureOfBinary(bin), width, out, nullptr);
        });
        ASSERT_EQ(fastUsed, workUsed) << what;
        ASSERT_EQ(Show(fast), Show(work)) << what;
      }
    }
  }
}

}  // namespace
}  // namespace zq

namespace zq {
namespace {

// The fast way of ReadDisplay (plain text without a table) against the
// stepwise reader: texts made of blanks, signs, digit runs up to and past 18
// digits, ".", ",", letters and other bytes, at every width, in both orders
// of the usual parts, and the texts a GetData writes.
TEST(DecimalWork, PlainDisplayTextGivesWhatTheStepwiseReaderGives) {
  std::mt19937 rng(1718);
  auto same = [](const std::string& text) {
    const ByteSpan in(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    DecimalWork fast, step;
    std::memset(&fast, 0x55, sizeof fast);
    std::memset(&step, 0xAA, sizeof step);
    ASSERT_EQ(ReadDisplay(fast, in, nullptr), ReadDisplayStepwise(step, in, nullptr)) << "'" << text << "'";
    ASSERT_EQ(std::string(fast.digit, kWorkDigits), std::string(step.digit, kWorkDigits)) << "'" << text << "'";
    ASSERT_EQ(fast.sign, step.sign) << "'" << text << "'";
    ASSERT_EQ(fast.invalid, step.invalid) << "'" << text << "'";
  };
  const char* fixed[] = {"", " ", "   ", "0", "-0", "+0", "  -12345.67", " 4098658.51", "-7342938.39",
                         "87910", "-171", "   31068118117.65", "123456789012345678", "1234567890123456789",
                         "-123456789012345678.123456789012345678", "1.1234567890123456789", "12.", "12. ",
                         "12.5.", "12.5 x", "12 x", "12x", "-", "+", "- 5", "--5", ".5", "-.5", ",5", "1,234.5",
                         "1.2,3", "1e5", "x12", " 12 ", "0000000000000000000001", "1 2", "\t1", "12\t"};
  for (const char* text : fixed) same(text);
  const std::string parts[] = {" ", "  ", "-", "+", ".", ",", "x", "0", "7", "123", "000000000",
                               "99999999999999999", "123456789012345678", "1234567890123456789", "\x82\xA0"};
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    for (int k = static_cast<int>(rng() % 6); k > 0; --k) text += parts[rng() % std::size(parts)];
    same(text);
    // The usual shape: blanks, sign, digits, ".", digits, blanks.
    std::string usual(rng() % 4, ' ');
    if (rng() % 2) usual += rng() % 2 ? '-' : '+';
    usual += std::string(parts[9 + rng() % 5]).substr(0, 1 + rng() % 19);
    if (rng() % 2) usual += "." + std::string(parts[9 + rng() % 5]).substr(0, rng() % 20);
    usual += std::string(rng() % 3, ' ');
    same(usual);
  }
}

}  // namespace
}  // namespace zq

namespace zq {
namespace {

// The digit count the fast display texts size their text by, at every power
// of ten and either side of it, against the number's own text.
TEST(DecimalWork, DecimalDigitsCountsTheDigitsOfTheText) {
  std::vector<uint64_t> values = {0, 1, 2, 7, 8, 15, 16, 1023, 1024, 9223372036854775807ULL};
  uint64_t p = 1;
  for (int k = 0; k <= 18; ++k, p *= 10) {
    values.insert(values.end(), {p - 1, p, p + 1});
  }
  for (uint64_t v : values) EXPECT_EQ(host_text::DecimalDigits(v), static_cast<int>(std::to_string(v).size())) << v;
}

}  // namespace
}  // namespace zq
