// GnuCOBOL as the reference for packed, binary and zoned fields: a COBOL
// program (tests/cobol/fields.cob) writes records of COMP-3, COMP-6,
// big-endian BINARY, COMP-5 and DISPLAY fields holding known values and
// prints every field. Our readers must give the printed numbers from the
// bytes, and our writers must give the bytes from the printed numbers.
//
// The program is built twice: with the ASCII sign convention (negative last
// digits "p"-"y") and with -fsign=EBCDIC ("{A-I" / "}J-R"). The second one,
// taken through glibc's IBM037, is also the EBCDIC zoned reference: "{" is
// 0xC0, "A" 0xC1, "}" 0xD0, "J" 0xD1 there.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "map/cobol_sign.h"
#include "map/decimal_work.h"
#include "tests/support.h"

namespace zq {
namespace {

using Bytes = std::vector<uint8_t>;

enum Kind {
  kPacked,            // COMP-3
  kPackedNoSign,      // COMP-6: a "B" host picture
  kBinaryBig,         // BINARY, big-endian
  kBinaryNative,      // COMP-5, little-endian on this machine
  kZoned,             // DISPLAY, sign trailing (overpunch)
  kLeadingSeparate,   // DISPLAY SIGN LEADING SEPARATE: display text
  kTrailingSeparate,  // DISPLAY SIGN TRAILING SEPARATE: not a form the system reads
  kLeadingOverpunch,  // DISPLAY SIGN LEADING: not a form the system reads
};

struct Field {
  const char* name;
  Kind kind;
  const char* picture;  // our picture for the field
  int size;
};

// In the order and sizes of OUT-REC in fields.cob.
const Field kFields[] = {
    {"P1", kPacked, "s5.2", 4},        {"P2", kPacked, "4", 3},
    {"P3", kPacked, "s18", 10},        {"P4", kPacked, "s3.4", 4},
    {"Q1", kPackedNoSign, "B5", 3},    {"Q2", kPackedNoSign, "B4", 2},
    {"B1", kBinaryBig, "i2s", 2},      {"B2", kBinaryBig, "i2u", 2},
    {"B3", kBinaryBig, "i4s7.2", 4},   {"B4", kBinaryBig, "i8s", 8},
    {"B5", kBinaryBig, "i4u", 4},      {"B6", kBinaryBig, "i1s", 1},
    {"C1", kBinaryNative, "i2s", 2},   {"C2", kBinaryNative, "i8s", 8},
    {"Z1", kZoned, "s5.2", 7},         {"Z2", kZoned, "5", 5},
    {"Z3", kZoned, "s18", 18},         {"Z4", kLeadingSeparate, "s05", 6},
    {"Z5", kTrailingSeparate, "s5", 6}, {"Z6", kLeadingOverpunch, "s5", 5},
};
constexpr int kRecordLength = 104;
constexpr int kRecordCount = 12;
// The values fields.cob moves into the fields of each record, in order.
const char* const kSources[kRecordCount] = {
    "-12345.67", "0", "999999999999999999", "-999999999999999999", "1.5", "-0.01",
    "42",        "123456789012.3456", "-7", "32768", "-1", "99"};

NumericPicture Pic(const char* s) {
  NumericPicture p;
  if (*s == 's') {
    p.isSigned = true;
    ++s;
  } else if (*s == 'B') {
    p.noSignNibble = true;
    ++s;
  }
  if (*s == '0') {
    p.keepZeros = true;
    ++s;
  }
  char* end;
  p.intDigits = static_cast<uint8_t>(std::strtol(s, &end, 10));
  if (*end == '.') p.decDigits = static_cast<uint8_t>(std::strtol(end + 1, nullptr, 10));
  return p;
}

BinaryPicture Bin(const char* s, bool bigEndian) {
  BinaryPicture b;
  b.size = static_cast<uint8_t>(s[1] - '0');
  s += 2;
  b.bigEndian = bigEndian;
  if (*s == 's') {
    b.isSigned = true;
    ++s;
  } else if (*s == 'u') {
    ++s;
  }
  char* end;
  b.intDigits = static_cast<uint8_t>(std::strtol(s, &end, 10));
  if (*end == '.') b.decDigits = static_cast<uint8_t>(std::strtol(end + 1, nullptr, 10));
  return b;
}

// A number text as "-123.45": sign, integer digits without leading zeros,
// the fraction without trailing zeros. Accepts GnuCOBOL's DISPLAY forms
// ("-00123.45", "12345-", "0042").
std::string Canonical(std::string_view text) {
  char sign = '+';
  std::string ints, frac;
  bool inFrac = false;
  for (char c : text) {
    if (c == '-') {
      sign = '-';
    } else if (c == '.') {
      inFrac = true;
    } else if (c >= '0' && c <= '9') {
      (inFrac ? frac : ints) += c;
    }
  }
  ints.erase(0, std::min(ints.find_first_not_of('0'), ints.empty() ? 0 : ints.size() - 1));
  if (ints.empty()) ints = "0";
  frac.erase(frac.find_last_not_of('0') + 1);
  return std::string(1, sign) + ints + (frac.empty() ? "" : "." + frac);
}

// GnuCOBOL keeps the sign of the source when a MOVE leaves only zeros
// (-0.01 into S9(18) COMP-3 stores 0D) but DISPLAY prints such a zero as +0;
// the value a field holds is the printed one with the source's sign.
std::string Expected(const std::string& printed, int record) {
  std::string v = Canonical(printed);
  if (v == "+0" && kSources[record][0] == '-') v = "-0";
  return v;
}

// Numbers compare without regard to the sign of zero (binary fields have none).
std::string Numeric(std::string v) { return v == "-0" ? "+0" : v; }

std::string Value(const DecimalWork& w) {
  return Canonical(std::string(1, w.sign) + std::string(w.digit, 18) + "." + std::string(w.digit + 18, 18));
}

std::string Show(ByteSpan b) {
  std::string s;
  char buf[4];
  for (uint8_t c : b) {
    std::snprintf(buf, sizeof buf, "%02X ", c);
    s += buf;
  }
  return s;
}

struct Ibm037 {
  uint8_t toEbcdic[256];
  uint8_t toAscii[256];
  Ibm037() {
    iconv_t cd = iconv_open("IBM037", "ISO-8859-1");
    for (int i = 0; i < 256; ++i) {
      char in = static_cast<char>(i), out = 0;
      char* ip = &in;
      char* op = &out;
      size_t il = 1, ol = 1;
      iconv(cd, &ip, &il, &op, &ol);
      toEbcdic[i] = static_cast<uint8_t>(out);
    }
    iconv_close(cd);
    for (int i = 0; i < 256; ++i) toAscii[toEbcdic[i]] = static_cast<uint8_t>(i);
  }
};

struct CobolRun {
  Bytes records;
  std::vector<std::map<std::string, std::string>> printed;  // per record: name -> DISPLAY text
};

// Compiles fields.cob with `options`, runs it in a folder of its own and
// collects the record file and the printed lines.
bool RunCobol(const test::TempDir& dir, const std::string& name, const std::string& options, CobolRun* run) {
  const std::string work = dir / name;
  const std::string source = std::string(ZQ_SOURCE_DIR) + "/tests/cobol/fields.cob";
  std::string out;
  if (test::RunShell("mkdir -p '" + work + "' && cd '" + work + "' && cobc -x " + options + " -o fields '" + source +
                         "' 2>&1 && ./fields",
                     &out) != 0) {
    ADD_FAILURE() << "cobc " << options << ": " << out;
    return false;
  }
  const std::string data = test::ReadFile(work + "/fields.dat");
  run->records.assign(data.begin(), data.end());
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    if (key == kFields[0].name) run->printed.emplace_back();
    if (!run->printed.empty()) run->printed.back()[key] = line.substr(eq + 1);
  }
  return true;
}

class CobolOracle : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (test::RunShell("command -v cobc >/dev/null 2>&1") != 0) return;
    haveCobc = true;
    dir = new test::TempDir;
    okAscii = RunCobol(*dir, "ascii", "-fbinary-byteorder=big-endian", &ascii);
    okEbcdic = RunCobol(*dir, "ebcdic", "-fbinary-byteorder=big-endian -fsign=EBCDIC", &ebcdic);
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
  void SetUp() override {
    if (!haveCobc) GTEST_SKIP() << "cobc (GnuCOBOL) is not installed";
    ASSERT_TRUE(okAscii && okEbcdic);
    for (const CobolRun* run : {&ascii, &ebcdic}) {
      ASSERT_EQ(run->records.size(), static_cast<size_t>(kRecordLength * kRecordCount));
      ASSERT_EQ(run->printed.size(), static_cast<size_t>(kRecordCount));
    }
  }

  // Calls `check(field, bytes, value)` for every record's field of `kind`.
  template <typename F>
  static void ForEach(const CobolRun& run, Kind kind, F check) {
    int offset = 0;
    int seen = 0;
    for (const Field& f : kFields) {
      if (f.kind == kind) {
        for (int r = 0; r < kRecordCount; ++r) {
          const ByteSpan bytes(run.records.data() + r * kRecordLength + offset, static_cast<size_t>(f.size));
          const std::string& printed = run.printed[r].at(f.name);
          SCOPED_TRACE(std::string(f.name) + " record " + std::to_string(r + 1) + " = " + printed + " bytes " +
                       Show(bytes));
          check(f, bytes, Expected(printed, r));
          ++seen;
        }
      }
      offset += f.size;
    }
    ASSERT_EQ(offset, kRecordLength);
    ASSERT_GT(seen, 0);
  }

  static NumericHost Host(bool ebcdic, bool pcStyle, int vendor, bool bigEndian = true) {
    NumericHost h;
    h.ebcdic = ebcdic;
    h.pcStyle = pcStyle;
    h.hostVendor = h.winVendor = static_cast<uint8_t>(vendor);
    h.hostBigEndian = bigEndian;
    h.hostToWinAnk = Tables().toAscii;
    h.winToHostAnk = Tables().toEbcdic;
    return h;
  }
  static const Ibm037& Tables() {
    static const Ibm037 t;
    return t;
  }
  static DecimalWork FromText(const std::string& text) {
    DecimalWork w;
    ReadDisplay(w, ByteSpan(reinterpret_cast<const uint8_t*>(text.data()), text.size()), nullptr);
    EXPECT_FALSE(w.invalid) << text;
    return w;
  }
  template <typename F>
  static Bytes Write(size_t size, F write) {
    Bytes out(size + 4, 0xEE);
    const int n = write(OutSpan(out.data(), size));
    EXPECT_EQ(n, static_cast<int>(size));
    EXPECT_EQ(out[size], 0xEE);
    out.resize(static_cast<size_t>(n));
    return out;
  }

  static inline bool haveCobc = false;
  static inline bool okAscii = false, okEbcdic = false;
  static inline test::TempDir* dir = nullptr;
  static inline CobolRun ascii, ebcdic;
};

TEST_F(CobolOracle, PackedDecimal) {
  ForEach(ascii, kPacked, [](const Field& f, ByteSpan bytes, const std::string& value) {
    const NumericPicture pic = Pic(f.picture);
    for (const NumericHost& host : {Host(true, false, 0), Host(false, true, 0)}) {
      DecimalWork w;
      ASSERT_EQ(ReadHostPacked(w, pic, bytes, host), f.size);
      EXPECT_EQ(Numeric(Value(w)), Numeric(value)) << "host reader";
      EXPECT_EQ(Show(Write(f.size, [&](OutSpan o) { return WriteHostPacked(FromText(value), pic, o, host); })),
                Show(bytes))
          << "host writer";
    }
    DecimalWork w;
    ASSERT_EQ(ReadWinPacked(w, pic, bytes), f.size);
    EXPECT_EQ(Numeric(Value(w)), Numeric(value)) << "Windows reader";
    EXPECT_FALSE(w.invalid);
    EXPECT_EQ(Show(Write(f.size, [&](OutSpan o) { return WriteWinPacked(FromText(value), pic, o); })), Show(bytes))
        << "Windows writer";
  });
}

TEST_F(CobolOracle, PackedWithoutSignNibble) {
  ForEach(ascii, kPackedNoSign, [](const Field& f, ByteSpan bytes, const std::string& value) {
    const NumericPicture pic = Pic(f.picture);
    const NumericHost host = Host(true, false, 0);
    DecimalWork w;
    ASSERT_EQ(ReadHostPacked(w, pic, bytes, host), f.size);
    EXPECT_EQ(Numeric(Value(w)), Numeric(value));
    EXPECT_EQ(Show(Write(f.size, [&](OutSpan o) { return WriteHostPacked(FromText(value), pic, o, host); })),
              Show(bytes));
  });
}

TEST_F(CobolOracle, BigEndianBinary) {
  ForEach(ascii, kBinaryBig, [](const Field& f, ByteSpan bytes, const std::string& value) {
    const NumericHost host = Host(true, false, 0, true);
    const BinaryPicture plain = Bin(f.picture, false), big = Bin(f.picture, true);
    DecimalWork w;
    ASSERT_EQ(ReadHostBinary(w, plain, bytes, host), f.size);
    EXPECT_EQ(Numeric(Value(w)), Numeric(value)) << "host order big-endian";
    ASSERT_EQ(ReadWinBinary(w, big, bytes), f.size);
    EXPECT_EQ(Numeric(Value(w)), Numeric(value)) << "Windows field with N";
    EXPECT_EQ(Show(Write(f.size, [&](OutSpan o) { return WriteHostBinary(FromText(value), plain, o, host); })),
              Show(bytes));
    EXPECT_EQ(Show(Write(f.size, [&](OutSpan o) { return WriteWinBinary(FromText(value), big, o); })), Show(bytes));
  });
}

TEST_F(CobolOracle, NativeBinary) {
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "COMP-5 is little-endian only on such machines");
  ForEach(ascii, kBinaryNative, [](const Field& f, ByteSpan bytes, const std::string& value) {
    const NumericHost host = Host(true, false, 0, false);
    const BinaryPicture pic = Bin(f.picture, false);
    DecimalWork w;
    ASSERT_EQ(ReadWinBinary(w, pic, bytes), f.size);
    EXPECT_EQ(Numeric(Value(w)), Numeric(value)) << "Windows field";
    ASSERT_EQ(ReadHostBinary(w, pic, bytes, host), f.size);
    EXPECT_EQ(Numeric(Value(w)), Numeric(value)) << "host order little-endian";
    EXPECT_EQ(Show(Write(f.size, [&](OutSpan o) { return WriteWinBinary(FromText(value), pic, o); })), Show(bytes));
    EXPECT_EQ(Show(Write(f.size, [&](OutSpan o) { return WriteHostBinary(FromText(value), pic, o, host); })),
              Show(bytes));
  });
}

// Zoned fields in the COBOL sign rows: for every vendor row whose character
// for this digit and sign is the byte GnuCOBOL wrote, both sides' readers and
// writers must agree with GnuCOBOL. The rows that are GnuCOBOL's own
// convention must match every field.
void CheckZonedRows(const CobolRun& run, std::vector<int> mustMatch) {
  std::map<int, int> matched;
  int fields = 0;
  int offset = 0;
  for (const Field& f : kFields) {
    if (f.kind == kZoned) {
      const NumericPicture pic = Pic(f.picture);
      for (int r = 0; r < kRecordCount; ++r) {
        const ByteSpan bytes(run.records.data() + r * kRecordLength + offset, static_cast<size_t>(f.size));
        const std::string value = Expected(run.printed[r].at(f.name), r);
        SCOPED_TRACE(std::string(f.name) + " record " + std::to_string(r + 1) + " = " + value + " bytes " + Show(bytes));
        ++fields;
        const uint8_t last = bytes.back();
        DecimalWork expect;
        ReadDisplay(expect, ByteSpan(reinterpret_cast<const uint8_t*>(value.data()), value.size()), nullptr);
        const int lastDigit = expect.digit[17 + pic.decDigits] - '0';
        for (int vendor = 0; vendor < kCobolVendorCount; ++vendor) {
          // Does this row write GnuCOBOL's last byte for the value?
          const uint8_t rowChar = pic.isSigned ? CobolSignChar(vendor, lastDigit, value[0] == '-')
                                               : static_cast<uint8_t>('0' + lastDigit);
          if (rowChar != last) continue;
          ++matched[vendor];
          NumericHost host;
          host.pcStyle = true;
          host.ebcdic = false;
          host.hostVendor = host.winVendor = static_cast<uint8_t>(vendor);
          DecimalWork w;
          ASSERT_EQ(ReadHostZoned(w, pic, bytes, host), f.size);
          EXPECT_EQ(Numeric(Value(w)), Numeric(value)) << "host reader, vendor " << vendor;
          ASSERT_EQ(ReadWinZoned(w, pic, bytes, host), f.size);
          EXPECT_EQ(Numeric(Value(w)), Numeric(value)) << "Windows reader, vendor " << vendor;
          EXPECT_FALSE(w.invalid);
          uint8_t out[18];
          ASSERT_EQ(WriteHostZoned(expect, pic, OutSpan(out, f.size), host), f.size);
          EXPECT_EQ(Show(ByteSpan(out, f.size)), Show(bytes)) << "host writer, vendor " << vendor;
          ASSERT_EQ(WriteWinZoned(expect, pic, OutSpan(out, f.size), host), f.size);
          EXPECT_EQ(Show(ByteSpan(out, f.size)), Show(bytes)) << "Windows writer, vendor " << vendor;
        }
      }
    }
    offset += f.size;
  }
  ASSERT_GT(fields, 0);
  for (int vendor : mustMatch) EXPECT_EQ(matched[vendor], fields) << "vendor row " << vendor;
}

TEST_F(CobolOracle, ZonedAsciiSigns) {
  // "0123456789" / "pqrstuvwxy": rows 0, 1, 3 and 7.
  CheckZonedRows(ascii, {0, 1, 3, 7});
}

TEST_F(CobolOracle, ZonedEbcdicStyleSigns) {
  // "{ABCDEFGHI" / "}JKLMNOPQR": rows 4 and 6; row 5 matches the negative
  // ones, and the unsigned fields of any row.
  CheckZonedRows(ebcdic, {4, 6});
}

TEST_F(CobolOracle, ZonedEbcdicHost) {
  // GnuCOBOL's EBCDIC-style sign characters through IBM037 are the bytes of
  // an EBCDIC host: digits F0-F9, the last zone C or D (F when unsigned).
  ForEach(ebcdic, kZoned, [](const Field& f, ByteSpan ascii, const std::string& value) {
    Bytes host(ascii.size());
    for (size_t i = 0; i < ascii.size(); ++i) host[i] = Tables().toEbcdic[ascii[i]];
    const NumericPicture pic = Pic(f.picture);
    const uint8_t zone = host.back() >> 4;
    EXPECT_EQ(zone, !pic.isSigned ? 0xF : value[0] == '-' ? 0xD : 0xC);
    const NumericHost h = Host(true, false, 0);
    DecimalWork w;
    ASSERT_EQ(ReadHostZoned(w, pic, host, h), f.size);
    EXPECT_EQ(Numeric(Value(w)), Numeric(value));
    EXPECT_EQ(Show(Write(f.size, [&](OutSpan o) { return WriteHostZoned(FromText(value), pic, o, h); })), Show(host));
  });
}

TEST_F(CobolOracle, LeadingSeparateSignIsDisplayText) {
  ForEach(ascii, kLeadingSeparate, [](const Field& f, ByteSpan bytes, const std::string& value) {
    DecimalWork w;
    ReadDisplay(w, bytes, nullptr);
    EXPECT_EQ(Numeric(Value(w)), Numeric(value));
    EXPECT_FALSE(w.invalid);
    // With the "0" flag the display writer writes a negative value the
    // COBOL way ("-" first, zeros kept); a positive one has no "+".
    const Bytes ours = Write(f.size, [&](OutSpan o) { return WriteDisplay(w, Pic(f.picture), f.size, o, nullptr); });
    if (value[0] == '-') {
      EXPECT_EQ(Show(ours), Show(bytes));
    } else {
      EXPECT_EQ(bytes[0], '+');
      EXPECT_EQ(Show(ByteSpan(ours).subspan(1)), Show(bytes.subspan(1)));
    }
  });
}

// Sign forms the system does not read must never pass for another number:
// they are read as invalid (a Select goes to ElseCase) or give the value.
TEST_F(CobolOracle, UnsupportedSignFormsAreNotMisread) {
  ForEach(ascii, kTrailingSeparate, [](const Field&, ByteSpan bytes, const std::string&) {
    DecimalWork w;
    ReadDisplay(w, bytes, nullptr);
    EXPECT_TRUE(w.invalid);
    EXPECT_FALSE(WorkValue(w).valid);
  });
  for (const CobolRun* run : {&ascii, &ebcdic}) {
    const int vendor = run == &ascii ? 0 : 4;
    ForEach(*run, kLeadingOverpunch, [&](const Field& f, ByteSpan bytes, const std::string& value) {
      DecimalWork w;
      ASSERT_EQ(ReadWinZoned(w, Pic(f.picture), bytes, Host(false, true, vendor)), f.size);
      if (!w.invalid) {
        EXPECT_EQ(Numeric(Value(w)), Numeric(value));
      }
    });
  }
}

}  // namespace
}  // namespace zq
