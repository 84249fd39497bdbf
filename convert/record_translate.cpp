#include "convert/record_translate.h"

#include <bit>
#include <cstring>

#include "convert/line_services.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ZQ_HAVE_VBMI_WAY 1
#endif

namespace zq {
namespace {

inline uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// Input bytes that become single-byte blanks at the end are never translated;
// the rest goes eight bytes at a time through the table of byte pairs (four
// lookups), the last few through the byte table.
size_t TranslatePortable(const RecordTable& t, const uint8_t* in, size_t n, uint8_t* out, unsigned* flags) {
  if (t.blankWord != 0)
    while (n >= 8 && Load64(in + n - 8) == t.blankWord) n -= 8;
  while (n > 0 && t.blank[in[n - 1]]) --n;
  const uint8_t* map = t.map;
  uint64_t zero = 0;
  size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    const uint16_t* pairs = t.pairs;
    for (; i + 8 <= n; i += 8) {
      const uint64_t w = Load64(in + i);
      const uint64_t v = static_cast<uint64_t>(pairs[w & 0xFFFF]) |
                         static_cast<uint64_t>(pairs[(w >> 16) & 0xFFFF]) << 16 |
                         static_cast<uint64_t>(pairs[(w >> 32) & 0xFFFF]) << 32 |
                         static_cast<uint64_t>(pairs[w >> 48]) << 48;
      std::memcpy(out + i, &v, 8);
      zero |= (v - 0x0101010101010101ULL) & ~v & 0x8080808080808080ULL;
    }
  }
  for (; i < n; ++i) {
    uint8_t b = map[in[i]];
    out[i] = b;
    zero |= b == 0;
  }
  *flags = (zero != 0 ? kRecordNul : 0) | (n >= 2 && out[n - 1] == 0x40 && out[n - 2] == 0x81 ? kRecordWideBlank : 0);
  return n;
}

// What a kernel's flags ask of its line: the full-width blank at the end
// trimmed, NUL bytes removed. Returns the line's length.
size_t FinishLine(uint8_t* out, size_t n, unsigned flags) {
  if (flags & kRecordWideBlank) n = TrimTrailingBlanks(out, n, kTrimShiftJis);
  if (flags & kRecordNul) n -= RemoveNulBytes(out, n);
  return n;
}

// Whole records into lines, the portable way.
size_t LinesPortable(const RecordTable& t, const uint8_t* in, size_t length, size_t count, uint8_t* out) {
  const size_t n = length < kLineRoom ? length : kLineRoom;
  uint8_t* at = out;
  for (size_t k = 0; k < count; ++k, in += length) {
    unsigned flags = 0;
    size_t kept = TranslatePortable(t, in, n, at, &flags);
    if (flags != 0) kept = FinishLine(at, kept, flags);
    at[kept] = '\r';
    at[kept + 1] = '\n';
    at += kept + 2;
  }
  return static_cast<size_t>(at - out);
}

#ifdef ZQ_HAVE_VBMI_WAY
// 0xFF at the single-byte blanks below 64 (NUL, TAB, LF, CR, space).
alignas(64) constexpr uint8_t kBlankBelow64[64] = {
    0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0, 0,  //
    0,    0, 0, 0, 0, 0, 0, 0, 0, 0,    0,    0, 0, 0,    0, 0,  //
    0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0,    0,    0, 0, 0,    0, 0,  //
    0,    0, 0, 0, 0, 0, 0, 0, 0, 0,    0,    0, 0, 0,    0, 0,
};

// 64 bytes a step: the low and high halves of the table are looked up with one
// two-register permute each (seven index bits), the input's top bit picks the
// half. Blanks are found on the translated bytes with a third permute; the
// kept length ends after the last byte that is not one. A masked load never
// touches a byte past n, so a short last step is safe at the end of the input
// buffer; the output is stored whole (masked stores are slow on some
// processors), which is what the room past the line is for. Mask-register work is kept to a minimum (it is what limits the
// speed here); NULs are found from the running byte minimum, and the 0x81 0x40
// ending from the input (reading the output back just after a masked store
// would wait for the store).
// The table and the blank test in registers, loaded once per call.
struct VbmiTable {
  __m512i t0, t1, t2, t3, blanks, below;
};

__attribute__((target("avx512f,avx512bw,avx512vbmi"), always_inline)) inline VbmiTable LoadVbmiTable(
    const RecordTable& t) {
  return VbmiTable{_mm512_load_si512(t.map),       _mm512_load_si512(t.map + 64),
                   _mm512_load_si512(t.map + 128), _mm512_load_si512(t.map + 192),
                   _mm512_load_si512(kBlankBelow64), _mm512_set1_epi8(64)};
}

__attribute__((target("avx512f,avx512bw,avx512vbmi"), always_inline)) inline size_t VbmiRecord(
    const VbmiTable& r, const uint8_t* map, const uint8_t* in, size_t n, uint8_t* out, unsigned* flags) {
  __m512i least = _mm512_set1_epi8(-1);
  uint64_t lastSolid = 0;  // the non-blank bytes of the last step that had one
  size_t lastStep = 0;
  for (size_t i = 0; i < n; i += 64) {
    const size_t left = n - i;
    const __mmask64 live = left >= 64 ? ~0ULL : (1ULL << left) - 1;
    const __m512i v = _mm512_maskz_loadu_epi8(live, in + i);
    const __m512i low = _mm512_permutex2var_epi8(r.t0, v, r.t1);
    const __m512i high = _mm512_permutex2var_epi8(r.t2, v, r.t3);
    const __m512i x = _mm512_mask_blend_epi8(_mm512_movepi8_mask(v), low, high);
    _mm512_storeu_si512(out + i, x);
    least = _mm512_mask_min_epu8(least, live, least, x);
    const __m512i b = _mm512_permutex2var_epi8(r.blanks, x, r.blanks);
    const __mmask64 blank = _mm512_mask_test_epi8_mask(_mm512_cmplt_epu8_mask(x, r.below), b, b);
    const uint64_t solid = static_cast<uint64_t>(~blank & live);
    if (solid != 0) {
      lastSolid = solid;
      lastStep = i;
    }
  }
  size_t kept = 0;
  if (lastSolid != 0) kept = lastStep + 64 - static_cast<size_t>(std::countl_zero(lastSolid));
  unsigned f = 0;
  if (n > 0 && _mm512_cmpeq_epi8_mask(least, _mm512_setzero_si512()) != 0) f |= kRecordNul;
  if (kept >= 2 && map[in[kept - 1]] == 0x40 && map[in[kept - 2]] == 0x81) f |= kRecordWideBlank;
  *flags = f;
  return kept;
}

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) size_t TranslateVbmi(const RecordTable& t,
                                                                              const uint8_t* in, size_t n,
                                                                              uint8_t* out, unsigned* flags) {
  return VbmiRecord(LoadVbmiTable(t), t.map, in, n, out, flags);
}

// Whole records into lines with the table in registers throughout.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) size_t LinesVbmi(const RecordTable& t, const uint8_t* in,
                                                                          size_t length, size_t count,
                                                                          uint8_t* out) {
  const VbmiTable r = LoadVbmiTable(t);
  const size_t n = length < kLineRoom ? length : kLineRoom;
  uint8_t* at = out;
  for (size_t k = 0; k < count; ++k, in += length) {
    unsigned flags;
    size_t kept = VbmiRecord(r, t.map, in, n, at, &flags);
    if (flags != 0) kept = FinishLine(at, kept, flags);
    at[kept] = '\r';
    at[kept + 1] = '\n';
    at += kept + 2;
  }
  return static_cast<size_t>(at - out);
}
#endif

}  // namespace

bool HasVbmiWay() {
#ifdef ZQ_HAVE_VBMI_WAY
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                          __builtin_cpu_supports("avx512vbmi");
  return has;
#else
  return false;
#endif
}

void PrepareRecordTable(RecordTable& t, const uint8_t* map, RecordWay way) {
  const bool sameMap = std::memcmp(t.map, map, sizeof t.map) == 0;
  if (!sameMap) {
    std::memcpy(t.map, map, sizeof t.map);
    t.pairsBuilt = false;
  }
  t.blankWord = 0;
  for (int b = 0; b < 256; ++b) t.blank[b] = IsSingleBlank(map[b]);
  for (int b = 255; b >= 0; --b)
    if (map[b] == ' ') t.blankWord = 0x0101010101010101ULL * static_cast<uint64_t>(b);
  t.kernel = TranslatePortable;
  t.lines = LinesPortable;
#ifdef ZQ_HAVE_VBMI_WAY
  if (way != RecordWay::Portable && HasVbmiWay()) {
    t.kernel = TranslateVbmi;
    t.lines = LinesVbmi;
  }
#else
  (void)way;
#endif
  // The pair table (128 KiB) only serves the portable way, and is made once
  // per table rather than once per file.
  if (t.kernel == TranslatePortable && !t.pairsBuilt) {
    for (unsigned p = 0; p < 65536; ++p) t.pairs[p] = static_cast<uint16_t>(map[p & 0xFF] | map[p >> 8] << 8);
    t.pairsBuilt = true;
  }
}

size_t TranslateRecord(const RecordTable& t, const uint8_t* in, size_t length, uint8_t* out) {
  size_t n = length < kLineRoom ? length : kLineRoom;
  unsigned flags = 0;
  n = t.kernel(t, in, n, out, &flags);
  return FinishLine(out, n, flags);
}

size_t TranslateRecordsToLines(const RecordTable& t, const uint8_t* in, size_t length, size_t count, uint8_t* out) {
  return t.lines(t, in, length, count, out);
}

}  // namespace zq
