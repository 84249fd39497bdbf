// Conversion of one double-byte character, the NEC byte tables, full-width
// kana, and the per-code memo that keeps the field loops to a table look-up.
#include "codes/kanji_convert.h"

#include <array>
#include <cstring>

#include "codes/code_tables.h"
#include "codes/kanji_tables.h"
#include "codes/unconverted_log.h"

namespace zq {

// Applied to each byte of an NEC kanji code when the method has kMethodEbcdic (see
// ConvertHostCode). InvertNecEbcdic builds the reverse map from the same 256 values.
const uint8_t NecEbcdicTable[256] = {
    0x00, 0x01, 0x02, 0x03, 0x9C, 0x09, 0x86, 0x7F, 0x97, 0x8D, 0x8E, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,  // 0_
    0x10, 0x11, 0x12, 0x13, 0x9D, 0x0A, 0x08, 0x87, 0x18, 0x19, 0x92, 0x8F, 0x1C, 0x1D, 0x1E, 0x1F,  // 1_
    0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x17, 0x1B, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x05, 0x06, 0x07,  // 2_
    0x90, 0x91, 0x16, 0x93, 0x94, 0x95, 0x96, 0x04, 0x98, 0x99, 0x9A, 0x9B, 0x14, 0x15, 0x9E, 0x1A,  // 3_
    0x20, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0x5B, 0x2E, 0x3C, 0x28, 0x2B, 0x21,  // 4_
    0x26, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, 0x61, 0xB0, 0x62, 0x5D, 0x5C, 0x2A, 0x29, 0x3B, 0x5E,  // 5_
    0x2D, 0x2F, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x7C, 0x2C, 0x25, 0x5F, 0x3E, 0x3F,  // 6_
    0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x72, 0x73, 0x60, 0x3A, 0x23, 0x40, 0x27, 0x3D, 0x22,  // 7_
    0x74, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0x75, 0xBB, 0xBC, 0xBD, 0xBE,  // 8_
    0xBF, 0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0x76, 0x77, 0xCA, 0xCB, 0xCC,  // 9_
    0x78, 0x7E, 0xCD, 0xCE, 0xCF, 0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0x79, 0xD6, 0xD7, 0xD8, 0xD9,  // A_
    0x7A, 0xA0, 0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF,  // B_
    0x7B, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED,  // C_
    0x7D, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x52, 0xEE, 0xEF, 0xF0, 0xF1, 0xF2, 0xF3,  // D_
    0x24, 0x9F, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9,  // E_
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,  // F_
};

namespace {

// Writes inverse[forward[i]] = i for every i. The result undoes forward exactly when each byte
// value appears once in it; a value that appears twice keeps the later index.
constexpr std::array<uint8_t, 256> InvertNecEbcdic() {
  constexpr uint8_t forward[256] = {
      0x00, 0x01, 0x02, 0x03, 0x9C, 0x09, 0x86, 0x7F, 0x97, 0x8D, 0x8E, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
      0x10, 0x11, 0x12, 0x13, 0x9D, 0x0A, 0x08, 0x87, 0x18, 0x19, 0x92, 0x8F, 0x1C, 0x1D, 0x1E, 0x1F,
      0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x17, 0x1B, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x05, 0x06, 0x07,
      0x90, 0x91, 0x16, 0x93, 0x94, 0x95, 0x96, 0x04, 0x98, 0x99, 0x9A, 0x9B, 0x14, 0x15, 0x9E, 0x1A,
      0x20, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0x5B, 0x2E, 0x3C, 0x28, 0x2B, 0x21,
      0x26, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, 0x61, 0xB0, 0x62, 0x5D, 0x5C, 0x2A, 0x29, 0x3B, 0x5E,
      0x2D, 0x2F, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x7C, 0x2C, 0x25, 0x5F, 0x3E, 0x3F,
      0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x72, 0x73, 0x60, 0x3A, 0x23, 0x40, 0x27, 0x3D, 0x22,
      0x74, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0x75, 0xBB, 0xBC, 0xBD, 0xBE,
      0xBF, 0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0x76, 0x77, 0xCA, 0xCB, 0xCC,
      0x78, 0x7E, 0xCD, 0xCE, 0xCF, 0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0x79, 0xD6, 0xD7, 0xD8, 0xD9,
      0x7A, 0xA0, 0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF,
      0x7B, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED,
      0x7D, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x52, 0xEE, 0xEF, 0xF0, 0xF1, 0xF2, 0xF3,
      0x24, 0x9F, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9,
      0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,
  };
  std::array<uint8_t, 256> inverse{};
  for (int i = 0; i < 256; ++i) inverse[forward[i]] = static_cast<uint8_t>(i);
  return inverse;
}

// NEC internal code: lead bytes 0x60-0x7C, 0x7E, 0x80-0x9F and 0xE0-0xFF stand
// for the JIS rows 0x21-0x7E in that order.
struct NecLeadMaps {
  std::array<uint8_t, 256> leadToRow{};
  std::array<uint8_t, 256> rowToLead{};
};
// The four lead ranges hold 29 + 1 + 32 + 32 = 94 bytes, one per JIS row 0x21-0x7E. 0x60 gives
// 0x21, 0x7E gives 0x3E, 0x80 gives 0x3F, 0xE0 gives 0x5F and 0xFF gives 0x7E. Every byte outside
// these ranges, 0x7D among them, maps to 0 in both directions.
constexpr NecLeadMaps MakeNecLeadMaps() {
  NecLeadMaps m;
  uint8_t row = 0x21;
  auto add = [&](int from, int to) {
    for (int lead = from; lead <= to; ++lead, ++row) {
      m.leadToRow[lead] = row;
      m.rowToLead[row] = static_cast<uint8_t>(lead);
    }
  };
  add(0x60, 0x7C);
  add(0x7E, 0x7E);
  add(0x80, 0x9F);
  add(0xE0, 0xFF);
  return m;
}
constexpr NecLeadMaps kNecLeadMaps = MakeNecLeadMaps();
static_assert(kNecLeadMaps.leadToRow[0xFF] == 0x7E && kNecLeadMaps.leadToRow[0x7D] == 0);

// Full-width forms of JIS8 0x20-0x7E. The quotes become ” and ’, the forms
// JIS X 0208 has (the straight full-width quotes exist only as IBM extensions).
constexpr uint16_t kFullAscii[95] = {
    0x8140, 0x8149, 0x8168, 0x8194, 0x8190, 0x8193, 0x8195, 0x8166,  // ' ' ! " # $ % & '
    0x8169, 0x816A, 0x8196, 0x817B, 0x8143, 0x817C, 0x8144, 0x815E,  // ( ) * + , - . /
    0x824F, 0x8250, 0x8251, 0x8252, 0x8253, 0x8254, 0x8255, 0x8256,  // 0-7
    0x8257, 0x8258, 0x8146, 0x8147, 0x8183, 0x8181, 0x8184, 0x8148,  // 8 9 : ; < = > ?
    0x8197, 0x8260, 0x8261, 0x8262, 0x8263, 0x8264, 0x8265, 0x8266,  // @ A-G
    0x8267, 0x8268, 0x8269, 0x826A, 0x826B, 0x826C, 0x826D, 0x826E,  // H-O
    0x826F, 0x8270, 0x8271, 0x8272, 0x8273, 0x8274, 0x8275, 0x8276,  // P-W
    0x8277, 0x8278, 0x8279, 0x816D, 0x818F, 0x816E, 0x814F, 0x8151,  // X Y Z [ \ ] ^ _
    0x814D, 0x8281, 0x8282, 0x8283, 0x8284, 0x8285, 0x8286, 0x8287,  // ` a-g
    0x8288, 0x8289, 0x828A, 0x828B, 0x828C, 0x828D, 0x828E, 0x828F,  // h-o
    0x8290, 0x8291, 0x8292, 0x8293, 0x8294, 0x8295, 0x8296, 0x8297,  // p-w
    0x8298, 0x8299, 0x829A, 0x816F, 0x8162, 0x8170, 0x8150,          // x y z { | } ~
};
// Full-width forms of the half-width katakana 0xA1-0xDF.
constexpr uint16_t kFullKana[63] = {
    0x8142, 0x8175, 0x8176, 0x8141, 0x8145, 0x8392, 0x8340, 0x8342,  // 。「」、・ヲァィ
    0x8344, 0x8346, 0x8348, 0x8383, 0x8385, 0x8387, 0x8362, 0x815B,  // ゥェォャュョッー
    0x8341, 0x8343, 0x8345, 0x8347, 0x8349, 0x834A, 0x834C, 0x834E,  // アイウエオカキク
    0x8350, 0x8352, 0x8354, 0x8356, 0x8358, 0x835A, 0x835C, 0x835E,  // ケコサシスセソタ
    0x8360, 0x8363, 0x8365, 0x8367, 0x8369, 0x836A, 0x836B, 0x836C,  // チツテトナニヌネ
    0x836D, 0x836E, 0x8371, 0x8374, 0x8377, 0x837A, 0x837D, 0x837E,  // ノハヒフヘホマミ
    0x8380, 0x8381, 0x8382, 0x8384, 0x8386, 0x8388, 0x8389, 0x838A,  // ムメモヤユヨラリ
    0x838B, 0x838C, 0x838D, 0x838F, 0x8393, 0x814A, 0x814B,          // ルレロワン゛゜
};
// Bytes outside 0x20-0x7E and 0xA1-0xDF keep 0x81A0. The 95 and 63 entries of the two lists fill
// exactly those ranges.
constexpr std::array<uint16_t, 256> MakeFullWidth() {
  std::array<uint16_t, 256> t{};
  for (auto& e : t) e = 0x81A0;  // □ for bytes without a full-width form
  for (int i = 0; i < 95; ++i) t[0x20 + i] = kFullAscii[i];
  for (int i = 0; i < 63; ++i) t[0xA1 + i] = kFullKana[i];
  return t;
}
constexpr auto kFullWidth = MakeFullWidth();
constexpr auto kNecJis8ToEbcdic = InvertNecEbcdic();

}  // namespace

// Each exported table spells out its 256 entries through ZQ_ROW over ZQ_AT. ZQ_AT is redefined
// just before each closing brace to pick the source of the next table, so these four definitions
// must stay in this order.
const uint8_t NecJis8ToEbcdic[256] = {
#define ZQ_AT(i) kNecJis8ToEbcdic[i]
#define ZQ_ROW(b) ZQ_AT(b), ZQ_AT(b + 1), ZQ_AT(b + 2), ZQ_AT(b + 3), ZQ_AT(b + 4), ZQ_AT(b + 5), \
    ZQ_AT(b + 6), ZQ_AT(b + 7), ZQ_AT(b + 8), ZQ_AT(b + 9), ZQ_AT(b + 10), ZQ_AT(b + 11),         \
    ZQ_AT(b + 12), ZQ_AT(b + 13), ZQ_AT(b + 14), ZQ_AT(b + 15)
    ZQ_ROW(0x00), ZQ_ROW(0x10), ZQ_ROW(0x20), ZQ_ROW(0x30), ZQ_ROW(0x40), ZQ_ROW(0x50),
    ZQ_ROW(0x60), ZQ_ROW(0x70), ZQ_ROW(0x80), ZQ_ROW(0x90), ZQ_ROW(0xA0), ZQ_ROW(0xB0),
    ZQ_ROW(0xC0), ZQ_ROW(0xD0), ZQ_ROW(0xE0), ZQ_ROW(0xF0)
#undef ZQ_AT
#define ZQ_AT(i) kNecLeadMaps.leadToRow[i]
};
const uint8_t NecLeadToRow[256] = {
    ZQ_ROW(0x00), ZQ_ROW(0x10), ZQ_ROW(0x20), ZQ_ROW(0x30), ZQ_ROW(0x40), ZQ_ROW(0x50),
    ZQ_ROW(0x60), ZQ_ROW(0x70), ZQ_ROW(0x80), ZQ_ROW(0x90), ZQ_ROW(0xA0), ZQ_ROW(0xB0),
    ZQ_ROW(0xC0), ZQ_ROW(0xD0), ZQ_ROW(0xE0), ZQ_ROW(0xF0)
#undef ZQ_AT
#define ZQ_AT(i) kNecLeadMaps.rowToLead[i]
};
const uint8_t NecRowToLead[256] = {
    ZQ_ROW(0x00), ZQ_ROW(0x10), ZQ_ROW(0x20), ZQ_ROW(0x30), ZQ_ROW(0x40), ZQ_ROW(0x50),
    ZQ_ROW(0x60), ZQ_ROW(0x70), ZQ_ROW(0x80), ZQ_ROW(0x90), ZQ_ROW(0xA0), ZQ_ROW(0xB0),
    ZQ_ROW(0xC0), ZQ_ROW(0xD0), ZQ_ROW(0xE0), ZQ_ROW(0xF0)
#undef ZQ_AT
#define ZQ_AT(i) kFullWidth[i]
};
const uint16_t FullWidthTable[256] = {
    ZQ_ROW(0x00), ZQ_ROW(0x10), ZQ_ROW(0x20), ZQ_ROW(0x30), ZQ_ROW(0x40), ZQ_ROW(0x50),
    ZQ_ROW(0x60), ZQ_ROW(0x70), ZQ_ROW(0x80), ZQ_ROW(0x90), ZQ_ROW(0xA0), ZQ_ROW(0xB0),
    ZQ_ROW(0xC0), ZQ_ROW(0xD0), ZQ_ROW(0xE0), ZQ_ROW(0xF0)
#undef ZQ_AT
#undef ZQ_ROW
};

// Has no range check of its own: callers test the lead and trail (ConvertHostCode) or the result
// (ConvertWinCode). Each lead covers two rows, and a trail of 0x9F or above selects the second.
// 0x8140 gives row 0x21 and cell 0x40 − 0x1F = 0x21, so 0x2121. 0x889F gives row 0x2F + 1 = 0x30
// and cell 0x21, so 0x3021. Leads from 0xE0 continue at row 0x5F.
uint16_t ShiftJisToJis(uint16_t sjis) {
  const unsigned lead = sjis >> 8;
  const unsigned trail = sjis & 0xFF;
  unsigned row = lead <= 0x9F ? (lead - 0x81) * 2 + 0x21 : (lead - 0xE0) * 2 + 0x5F;
  unsigned cell;
  if (trail >= 0x9F) {
    ++row;
    cell = trail - 0x7E;
  } else {
    // Trails at or above 0x80 subtract one more, because Shift JIS skips 0x7F as a trail.
    cell = trail >= 0x80 ? trail - 0x20 : trail - 0x1F;
  }
  return static_cast<uint16_t>((row & 0xFF) << 8 | (cell & 0xFF));
}

// Inverse of ShiftJisToJis. 0x2121, an odd row, gives lead 0x81 and trail 0x21 + 0x1F = 0x40.
// 0x3021, an even row, gives lead 0x88 and trail 0x21 + 0x7E = 0x9F. Row 0x5F starts again at lead
// 0xE0. An odd-row trail that reaches 0x7F is raised past it, so cell 0x60 gives 0x80.
uint16_t JisToShiftJis(uint16_t jis) {
  const unsigned row = jis >> 8;
  const unsigned cell = jis & 0xFF;
  const unsigned lead = row <= 0x5E ? (row - 0x21) / 2 + 0x81 : (row - 0x5F) / 2 + 0xE0;
  unsigned trail;
  if (row & 1) {
    trail = cell + 0x1F;
    if (trail >= 0x7F) ++trail;
  } else {
    trail = cell + 0x7E;
  }
  return static_cast<uint16_t>((lead & 0xFF) << 8 | (trail & 0xFF));
}

namespace {

// The geometry of one area of the ranges in force. A reversed or empty area
// (possible in a damaged "Hx.knj" or KKT header) has size 0 and holds nothing.
struct Area {
  unsigned lowLead, lowTrail, highLead, highTrail;
  unsigned width, size;
  bool present;
  bool Holds(unsigned lead, unsigned trail) const {
    return size != 0 && lead >= lowLead && lead <= highLead && trail >= lowTrail &&
           trail <= highTrail;
  }
  // Row-major: with low bytes 0x21/0x21 and width 94, code 0x2222 has index 1 × 94 + 1 = 95.
  unsigned IndexOf(unsigned lead, unsigned trail) const {
    return (lead - lowLead) * width + (trail - lowTrail);
  }
};

// An area is present when any of its four bytes is nonzero. Its width and size stay 0 unless both
// high bounds reach the low ones, and Holds then refuses every code. For example, 0x21 0x21 0x7E
// 0x7E gives width 94 and size 94 × 94 = 8836.
Area AreaOf(int k) {
  const uint8_t* a = KanjiTables.ranges.area[k];
  Area r{a[0], a[1], a[2], a[3], 0, 0, (a[0] | a[1] | a[2] | a[3]) != 0};
  if (r.highLead >= r.lowLead && r.highTrail >= r.lowTrail) {
    r.width = r.highTrail - r.lowTrail + 1;
    r.size = (r.highLead - r.lowLead + 1) * r.width;
  }
  return r;
}

int32_t WinIndexToJis(unsigned w) {
  return static_cast<int32_t>((0x21 + w / 94) << 8 | (0x21 + w % 94));
}

// HostKanjiToJis without the recording: a JIS code or kUnconverted.
int32_t ConvertHostCode(uint32_t code) {
  const CodeWorkingValues& v = CodeValues;
  const KanjiTableState& t = KanjiTables;
  unsigned lead = (code >> 8) & 0xFF;
  unsigned trail = code & 0xFF;
  // Bits 16-23 equal to kSs3Mark tag a three-byte EUC code, which is looked up only in the
  // extension areas.
  const bool ss3 = (code & 0xFF0000) == kSs3Mark;

  if (v.hostKanjiCode == kKanjiShiftJis) {
    if (!IsShiftJisLead(static_cast<uint8_t>(lead)) || !IsShiftJisTrail(static_cast<uint8_t>(trail))) {
      return kUnconverted;
    }
    const uint16_t jis = ShiftJisToJis(static_cast<uint16_t>(code));
    lead = jis >> 8;
    trail = jis & 0xFF;
  } else if (v.hostKanjiCode == kKanjiNecJips || v.hostKanjiCode == kKanjiNecInternal) {
    if (v.method.flags & kMethodEbcdic) {
      lead = NecEbcdicTable[lead];
      trail = NecEbcdicTable[trail];
    }
    // For NEC internal code the lead becomes its JIS row, and a lead outside the four ranges
    // becomes 0.
    if (v.hostKanjiCode == kKanjiNecInternal) lead = NecLeadToRow[lead];
  }

  // NEC internal is searched in area one only, which matches the areaOneOnly argument
  // ConvertWinCode passes to IndexToCode on the way back.
  const int selector = ss3 ? kExtensionAreasOnly
                           : (v.hostKanjiCode == kKanjiNecInternal ? kAreaOneOnly : kAllAreas);
  const int32_t index = CodeToIndex(static_cast<uint8_t>(lead), static_cast<uint8_t>(trail), selector);
  if (index == kNoIndex) return kUnconverted;
  const unsigned plain = static_cast<unsigned>(index & 0xFFFF);

  // The KKT table is consulted first and only for indexes below kHostIndexLimit, so it can map
  // codes the ranges mark as extensions.
  if (t.kktLoaded && plain < kHostIndexLimit && t.kktHostToWin[plain] != kNoEntry) {
    return WinIndexToJis(t.kktHostToWin[plain]);
  }
  if (index & kExtensionMark) return kUnconverted;
  unsigned w = plain;
  if (v.hostKanjiCode == kKanjiIbm) {
    // Without the IBM tables (their load failure has been reported) IBM
    // codes have no counterpart.
    if (!t.ibmLoaded || plain >= kIbmIndexCount) return kUnconverted;
    w = t.ibmToWin[plain];
  }
  // An index past the Windows table, for example from an area larger than it, has no counterpart.
  if (w >= kWinIndexCount) return kUnconverted;
  return WinIndexToJis(w);
}

// One attempt of JisToHostKanji: the finished host code, or 0.
uint32_t ConvertWinCode(uint16_t sjis) {
  const CodeWorkingValues& v = CodeValues;
  const KanjiTableState& t = KanjiTables;
  const uint16_t jis = ShiftJisToJis(sjis);
  const unsigned row = jis >> 8;
  const unsigned cell = jis & 0xFF;
  // Rows 0x7F-0x98 come from Shift JIS leads 0xF0 and above. They pass this check, but only a KKT
  // entry or a Shift JIS host keeps them.
  if (row < 0x21 || row > 0x98 || cell < 0x21 || cell > 0x7E) return 0;
  const unsigned w = (row - 0x21) * 94 + (cell - 0x21);

  unsigned host;
  if (t.kktLoaded && t.kktWinToHost[w] != kNoEntry) {
    host = t.kktWinToHost[w];
  } else if (v.hostKanjiCode == kKanjiIbm) {
    if (!t.ibmLoaded || t.winToIbm[w] == kNoEntry) return 0;
    host = t.winToIbm[w];
  } else if (v.hostKanjiCode == kKanjiShiftJis || row < 0x7F) {
    host = w;
  } else {
    return 0;  // a user-defined row without a KKT entry
  }

  const bool necInternal = v.hostKanjiCode == kKanjiNecInternal;
  uint32_t code = IndexToCode(static_cast<int32_t>(host), necInternal);
  if (code == 0) return 0;
  // The SS3 mark of an area two or three code is kept aside and put back at the end, and the byte
  // transforms below work on the two low bytes only.
  const uint32_t mark = code & 0xFF0000;
  unsigned lead = (code >> 8) & 0xFF;
  unsigned trail = code & 0xFF;
  switch (v.hostKanjiCode) {
    case kKanjiShiftJis: {
      const uint16_t s = JisToShiftJis(static_cast<uint16_t>(code));
      lead = s >> 8;
      trail = s & 0xFF;
      break;
    }
    case kKanjiNecInternal:
      lead = NecRowToLead[lead];
      // A row with no NEC lead maps to 0 and counts as a failure.
      if (lead == 0) return 0;
      [[fallthrough]];
    case kKanjiNecJips:
      if (v.method.flags & kMethodEbcdic) {
        lead = NecJis8ToEbcdic[lead];
        trail = NecJis8ToEbcdic[trail];
      }
      break;
    default:
      break;
  }
  code = mark | lead << 8 | trail;
  // A host code of 0x0000 cannot be told from "none"; no kind writes one.
  return code;
}

bool IsBlankCharacter(const uint8_t pair[2]) {
  return (pair[0] == 0x20 && pair[1] == 0x20) || (pair[0] == 0x81 && pair[1] == 0x40);
}

uint32_t HostKanjiBlankCode() {
  return static_cast<uint32_t>(CodeValues.hostKanjiBlank[0] << 8 | CodeValues.hostKanjiBlank[1]);
}

// The fallbacks of JisToHostKanji after the first attempt failed (the
// character has been recorded by then).
uint32_t SubstituteHostCode() {
  const uint8_t* s = CodeValues.hostSubstitute;
  if (IsBlankCharacter(s)) return HostKanjiBlankCode();
  const uint32_t code = ConvertWinCode(static_cast<uint16_t>(s[0] << 8 | s[1]));
  return code != 0 ? code : HostKanjiBlankCode();
}

// Memo of results per code for the method and tables in force. Host codes:
// 0 unknown, 0xFFFF unconverted, else the JIS code. Windows characters:
// 0 unknown, kWinFails when the character needs the substitute, else the
// host code.
constexpr uint16_t kHostUnconverted = 0xFFFF;
constexpr uint32_t kWinFails = 0xFFFFFFFF;
// Each memo has one entry per 16-bit code, so three-byte SS3 codes never go through HostCache. A
// stored JIS code is never 0, since WinIndexToJis starts at 0x2121, which lets 0 mean unknown.
uint16_t HostCache[65536];
uint32_t WinCache[65536];
uint32_t HostPairCache[65536];  // see HostPairMemo
// Whether anything went into the memos since they were last cleared: loading
// tables clears them, and a run that never met a kanji leaves them as they
// were (zero pages never touched, at start-up above all).
bool CachesFilled = false;

}  // namespace

// Area one is tried first unless only the extension areas are wanted. Under kRangeEucThreeByte,
// two-byte codes are found only in area one and SS3 codes only in areas two and three. Area two
// indexes follow area one's, and area three's follow both: with an area one of 8836 codes,
// position 5 of area two gives 8841.
int32_t CodeToIndex(uint8_t lead, uint8_t trail, int selector) {
  const uint8_t flags = KanjiTables.rangeFlags;
  const Area a1 = AreaOf(0);
  if (selector != kExtensionAreasOnly) {
    if (a1.Holds(lead, trail)) return static_cast<int32_t>(a1.IndexOf(lead, trail));
    if (selector == kAreaOneOnly || (flags & kRangeEucThreeByte)) return kNoIndex;
  } else if (!(flags & kRangeEucThreeByte)) {
    return kNoIndex;
  }
  const Area a2 = AreaOf(1);
  // An absent area two ends the search, so area three is never searched on its own.
  if (!a2.present) return kNoIndex;
  unsigned index;
  if (a2.Holds(lead, trail)) {
    index = a1.size + a2.IndexOf(lead, trail);
  } else {
    const Area a3 = AreaOf(2);
    if (!a3.present || !a3.Holds(lead, trail)) return kNoIndex;
    index = a1.size + a2.size + a3.IndexOf(lead, trail);
  }
  if (index > 0xFFFF) return kNoIndex;  // beyond any table; only damaged ranges get here
  // Indexes from areas two and three carry kExtensionMark unless the ranges are direct and not EUC
  // three-byte. Area one indexes, returned earlier, never carry it.
  const bool direct = (flags & kRangeDirect) && !(flags & kRangeEucThreeByte);
  return static_cast<int32_t>(index) | (direct ? 0 : kExtensionMark);
}

// Reverses CodeToIndex: area one first, then areas two and three after subtracting the earlier
// sizes. With area one at 0x21-0x7E in both bytes, index 95 gives 0x2222. A negative index, an
// index past every area, or one past area one with areaOneOnly gives 0.
uint32_t IndexToCode(int32_t index, bool areaOneOnly) {
  if (index < 0) return 0;
  unsigned i = static_cast<unsigned>(index);
  const Area a1 = AreaOf(0);
  if (i < a1.size) return (a1.lowLead + i / a1.width) << 8 | (a1.lowTrail + i % a1.width);
  if (areaOneOnly) return 0;
  i -= a1.size;
  const uint32_t mark = (KanjiTables.rangeFlags & kRangeEucThreeByte) ? kSs3Mark : 0;
  const Area a2 = AreaOf(1);
  if (i < a2.size) return mark | (a2.lowLead + i / a2.width) << 8 | (a2.lowTrail + i % a2.width);
  i -= a2.size;
  const Area a3 = AreaOf(2);
  if (i < a3.size) return mark | (a3.lowLead + i / a3.width) << 8 | (a3.lowTrail + i % a3.width);
  return 0;
}

int32_t HostKanjiToJis(uint32_t code) {
  const int32_t jis = ConvertHostCode(code);
  if (jis == kUnconverted) RecordUnconvertedKanji(kLogHostToWin, code);
  return jis;
}

int32_t LookUpHostKanji(uint32_t code) { return ConvertHostCode(code); }

uint32_t JisToHostKanji(uint16_t sjis) {
  const uint32_t code = ConvertWinCode(sjis);
  if (code != 0) return code;
  RecordUnconvertedKanji(kLogWinToHost, sjis);
  return SubstituteHostCode();
}

namespace {

// The memoised JIS code of a host code, or kHostUnconverted (nothing recorded).
uint16_t MemoHostJis(uint16_t code) {
  uint16_t jis = HostCache[code];
  if (jis == 0) {
    const int32_t r = ConvertHostCode(code);
    jis = r == kUnconverted ? kHostUnconverted : static_cast<uint16_t>(r);
    HostCache[code] = jis;
    CachesFilled = true;
  }
  return jis;
}

}  // namespace

int32_t HostKanjiToJisFast(uint16_t code) {
  const uint16_t jis = MemoHostJis(code);
  if (jis != kHostUnconverted) return jis;
  RecordUnconvertedKanji(kLogHostToWin, code);
  return kUnconverted;
}

// The memo holds only the conversion, so a failing character is recorded and substituted again on
// every call.
uint32_t JisToHostKanjiFast(uint16_t sjis) {
  uint32_t code = WinCache[sjis];
  if (code == 0) {
    code = ConvertWinCode(sjis);
    if (code == 0) code = kWinFails;
    WinCache[sjis] = code;
    CachesFilled = true;
  }
  if (code != kWinFails) return code;
  RecordUnconvertedKanji(kLogWinToHost, sjis);
  return SubstituteHostCode();
}

// An entry of 0 has not been filled, and callers then use FillHostPair.
const uint32_t* HostPairMemo() { return HostPairCache; }

// An unconverted code returns 0 and leaves its entry 0, so it goes through MemoHostJis again on
// each call. 0x2121 becomes kHostPairBlank, and any other JIS code is stored as its Shift JIS form
// with kHostPairPlain.
uint32_t FillHostPair(uint16_t code) {
  const uint16_t jis = MemoHostJis(code);
  if (jis == kHostUnconverted) return 0;
  const uint32_t entry = jis == 0x2121 ? kHostPairBlank : kHostPairPlain | JisToShiftJis(jis);
  HostPairCache[code] = entry;
  CachesFilled = true;
  return entry;
}

// Entries are valid only for the ranges and tables they were filled under. The three memsets are
// skipped while CachesFilled is false.
void ResetKanjiCaches() {
  if (!CachesFilled) return;
  std::memset(HostCache, 0, sizeof HostCache);
  std::memset(WinCache, 0, sizeof WinCache);
  std::memset(HostPairCache, 0, sizeof HostPairCache);
  CachesFilled = false;
}

// Returns the byte count, or −1 when fewer than 2 bytes remain; with out null it only measures.
// Handling 3 writes 0x0E and the code's two low bytes. Handling 2 writes 0x81 0x48 and four hex
// digits, with "8F" before them for SS3 (6 or 8 bytes), so 0x3021 gives 0x81 0x48 "3021". Any
// other handling, or too little room for the chosen form, writes the 2-byte winSubstitute.
int WriteKanjiSubstitute(uint32_t code, uint8_t* out, size_t room) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const int handling = CodeValues.method.extendedHandling;
  uint8_t text[8];
  size_t length = 0;
  const bool ss3 = (code & 0xFF0000) == kSs3Mark;
  if (handling == 3 && room >= 3) {
    text[0] = 0x0E;
    text[1] = static_cast<uint8_t>(code >> 8);
    text[2] = static_cast<uint8_t>(code);
    length = 3;
  } else if (handling == 2 && room >= (ss3 ? 8u : 6u)) {
    text[length++] = 0x81;  // "？"
    text[length++] = 0x48;
    if (ss3) {
      text[length++] = '8';
      text[length++] = 'F';
    }
    for (int shift = 12; shift >= 0; shift -= 4) text[length++] = kHex[(code >> shift) & 0xF];
  } else if (room >= 2) {
    text[0] = CodeValues.winSubstitute[0];
    text[1] = CodeValues.winSubstitute[1];
    length = 2;
  } else {
    return -1;
  }
  if (out) std::memcpy(out, text, length);
  return static_cast<int>(length);
}

// `previous` is the Shift JIS character produced just before. 0xDE after a voiceable kana gives
// the next JIS code, and 0xDF after one of the last five gives the code two further on, both with
// kMergeMark. The step is taken in JIS because Shift JIS trails skip 0x7F: 0x834A is JIS 0x252B,
// plus 1 gives 0x252C, which is 0x834B. Every other case returns FullWidthTable[byte].
uint32_t HalfKanaToFull(uint8_t byte, uint16_t previous) {
  // The kana that take the voiced mark (the next code point) and, the last
  // five, the semi-voiced mark (two code points further on).
  static constexpr uint16_t kVoiceable[] = {
      0x834A, 0x834C, 0x834E, 0x8350, 0x8352, 0x8354, 0x8356, 0x8358, 0x835A, 0x835C,
      0x835E, 0x8360, 0x8363, 0x8365, 0x8367, 0x836E, 0x8371, 0x8374, 0x8377, 0x837A};
  static constexpr size_t kSemiVoicedFrom = 15;
  constexpr uint16_t kU = 0x8345, kVu = 0x8394;
  // kU is not in kVoiceable, and kVu is not its next code, so this pair is handled apart.
  if (byte == 0xDE && previous == kU) return kVu | kMergeMark;
  if (byte == 0xDE || byte == 0xDF) {
    const size_t from = byte == 0xDE ? 0 : kSemiVoicedFrom;
    for (size_t i = from; i < std::size(kVoiceable); ++i) {
      if (kVoiceable[i] != previous) continue;
      const uint16_t jis = static_cast<uint16_t>(ShiftJisToJis(previous) + (byte == 0xDE ? 1 : 2));
      return JisToShiftJis(jis) | kMergeMark;
    }
  }
  return FullWidthTable[byte];
}

}  // namespace zq
