// Mixed field conversion. The method's values are read once per field into a
// small struct so that the per-byte loops work from registers and tables.
#include "codes/mixed_field.h"

#include <algorithm>
#include <cstring>

#include "codes/code_tables.h"
#include "codes/kanji_convert.h"
#include "codes/kanji_tables.h"
#include "codes/unconverted_log.h"

namespace zq {

namespace {

constexpr size_t kToshibaRunLimit = 254;  // a run is closed once it holds this many data bytes

// The values of the method in force that the cutters and writers need.
struct Method {
  uint8_t kind;
  uint8_t flags;
  uint8_t pcOptions;
  uint8_t blank;  // MethodAnkBlank
  uint8_t kiLength, koLength;
  const uint8_t* ki;
  const uint8_t* ko;
  bool toshiba;
  bool loneBlankSingle;  // a blank not followed by a blank is a single byte in a run
  bool rawForms;         // "？xxxx" and 0x0E forms are read back (handling 2 or 3)
};

Method CurrentMethod() {
  const CodeWorkingValues& v = CodeValues;
  Method m;
  m.kind = v.hostKanjiCode;
  m.flags = v.method.flags;
  m.pcOptions = v.method.pcOptions;
  m.blank = v.methodAnkBlank;
  m.kiLength = v.kiLength;
  m.koLength = v.koLength;
  m.ki = v.ki;
  m.ko = v.ko;
  m.toshiba = m.kind == kKanjiToshiba;
  m.loneBlankSingle = !(m.flags & kMethodEbcdic) || (m.flags & kMethod8080);
  m.rawForms = v.method.extendedHandling == 2 || v.method.extendedHandling == 3;
  return m;
}

// True when the bytes after `pos` continue a shift sequence whose first byte
// has matched.
bool Follows(const uint8_t* in, size_t pos, size_t length, const uint8_t* seq, size_t seqLength) {
  if (length - pos < seqLength - 1) return false;
  for (size_t k = 1; k < seqLength; ++k) {
    if (in[pos + k - 1] != seq[k]) return false;
  }
  return true;
}

inline uint32_t CutHost(MixedFieldJob& job, const Method& m) {
  const uint8_t* in = job.input;
  const size_t length = job.inputLength;
  size_t pos = job.inputPosition;

  if (m.kind == kKanjiNecInternal) {
    if (pos >= length) return kCharEnd;
    const uint8_t b = in[pos++];
    const uint8_t lead = (m.flags & kMethodEbcdic) ? NecEbcdicTable[b] : b;
    if (NecLeadToRow[lead] == 0) {
      job.inputPosition = pos;
      return b;
    }
    if (pos >= length) {
      job.inputPosition = length;
      return kCharEnd;
    }
    job.inputPosition = pos + 1;
    return kCharDouble | b << 8 | in[pos];
  }

  while (pos < length) {
    const uint8_t b = in[pos++];
    if (m.kiLength != 0 && b == m.ki[0] && Follows(in, pos, length, m.ki, m.kiLength) &&
        (!m.toshiba || pos + m.kiLength - 1 < length)) {
      pos += m.kiLength - 1;
      if (m.toshiba) job.runCount = in[pos++];
      job.kanji = true;
      continue;
    }
    if (m.koLength != 0 && b == m.ko[0] && Follows(in, pos, length, m.ko, m.koLength)) {
      pos += m.koLength - 1;
      job.kanji = false;
      continue;
    }
    if (m.toshiba && job.kanji && job.runCount <= 0) {
      // The run's count is used up: the byte belongs to what follows it.
      job.kanji = false;
      --pos;
      continue;
    }
    if (!job.kanji) {
      job.inputPosition = pos;
      return b;
    }
    --job.runCount;
    if (pos >= length) {
      job.inputPosition = length;
      return kCharEnd;  // half a character at the end is dropped
    }
    const uint8_t c = in[pos];
    if (b == m.blank && c != m.blank && m.loneBlankSingle) {
      job.inputPosition = pos;
      return b;
    }
    --job.runCount;
    job.inputPosition = pos + 1;
    return kCharDouble | b << 8 | c;
  }
  job.inputPosition = pos;
  return kCharEnd;
}

inline uint32_t CutPc(MixedFieldJob& job, const Method& m) {
  const uint8_t* in = job.input;
  const size_t length = job.inputLength;
  const size_t pos = job.inputPosition;
  if (pos >= length) return kCharEnd;
  const uint8_t b = in[pos];

  if (m.kind == kKanjiShiftJis) {
    if (pos + 1 >= length) {
      job.inputPosition = pos + 1;
      return b;
    }
    const uint8_t c = in[pos + 1];
    if (!(b == m.blank && c == m.blank) && (!IsShiftJisLead(b) || !IsShiftJisTrail(c))) {
      job.inputPosition = pos + 1;
      return b;
    }
    job.inputPosition = pos + 2;
    return kCharDouble | b << 8 | c;
  }

  if (m.kind == kKanjiEuc) {
    if (b == 0x8E || b == 0x8F) {
      const size_t size = b == 0x8E ? 2 : 3;
      if (length - pos < size) {
        job.inputPosition = length;
        return kCharEnd;
      }
      job.inputPosition = pos + size;
      if (b == 0x8E) return kCharSs2 | in[pos + 1];
      return kCharDouble | kSs3Mark | in[pos + 1] << 8 | in[pos + 2];
    }
    if (pos + 1 < length) {
      const uint8_t c = in[pos + 1];
      const uint8_t* a = KanjiTables.ranges.area[0];
      if ((b == m.blank && c == m.blank) || (b >= a[0] && b <= a[2] && c >= a[1] && c <= a[3])) {
        job.inputPosition = pos + 2;
        return kCharDouble | b << 8 | c;
      }
    }
    job.inputPosition = pos + 1;
    return b;
  }

  // A pure double-byte field of a mainframe kind.
  if (length - pos < 2) {
    job.inputPosition = length;
    return kCharEnd;
  }
  const uint8_t c = in[pos + 1];
  if (b == m.blank && c != m.blank && m.loneBlankSingle) {
    job.inputPosition = pos + 1;
    return b;
  }
  job.inputPosition = pos + 2;
  return kCharDouble | b << 8 | c;
}

int HexValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Four hexadecimal digits at `p`, or -1.
int32_t HexCode(const uint8_t* p) {
  int32_t value = 0;
  for (int k = 0; k < 4; ++k) {
    const int d = HexValue(p[k]);
    if (d < 0) return -1;
    value = value << 4 | d;
  }
  return value;
}

inline uint32_t CutWin(MixedFieldJob& job, const Method& m, bool pairBlanks) {
  const uint8_t* in = job.input;
  const size_t length = job.inputLength;
  const size_t pos = job.inputPosition;
  if (pos >= length) return kCharEnd;
  const uint8_t b = in[pos];
  const size_t left = length - pos;

  if (m.rawForms) {
    if (b == 0x0E && left >= 3) {
      job.inputPosition = pos + 3;
      return kCharRaw | in[pos + 1] << 8 | in[pos + 2];
    }
    if (b == 0x81 && left >= 6 && in[pos + 1] == 0x48) {
      // "？8Fxxxx" is an EUC three-byte code; only EUC has them, so for the
      // other kinds the same text reads as "？8Fxx" and two more characters.
      if (m.kind == kKanjiEuc && left >= 8 && in[pos + 2] == '8' &&
          (in[pos + 3] == 'F' || in[pos + 3] == 'f')) {
        const int32_t code = HexCode(in + pos + 4);
        if (code >= 0) {
          job.inputPosition = pos + 8;
          return kCharRaw | kSs3Mark | static_cast<uint32_t>(code);
        }
      }
      const int32_t code = HexCode(in + pos + 2);
      if (code >= 0) {
        job.inputPosition = pos + 6;
        return kCharRaw | static_cast<uint32_t>(code);
      }
    }
  }
  if (IsShiftJisLead(b) && left >= 2) {
    job.inputPosition = pos + 2;
    return kCharDouble | b << 8 | in[pos + 1];
  }
  if (pairBlanks && b == 0x20 && left >= 2 && in[pos + 1] == 0x20) {
    job.inputPosition = pos + 2;
    return kCharDouble | 0x2020;
  }
  job.inputPosition = pos + 1;
  return b;
}

// The output of one field: width, length, and whether bytes are stored.
struct Sink {
  uint8_t* out;
  size_t size;
  size_t length;
  bool store;

  size_t Room() const { return size - length; }
  void Put(uint8_t b) {
    if (store) out[length] = b;
    ++length;
  }
  void Put2(uint8_t a, uint8_t b) {
    if (store) {
      out[length] = a;
      out[length + 1] = b;
    }
    length += 2;
  }
  void Fill(uint8_t b) {
    if (store && length < size) std::memset(out + length, b, size - length);
    length = size;
  }
};

}  // namespace

uint32_t NextHostChar(MixedFieldJob& job) { return CutHost(job, CurrentMethod()); }
uint32_t NextPcChar(MixedFieldJob& job) { return CutPc(job, CurrentMethod()); }
uint32_t NextWinChar(MixedFieldJob& job, bool pairBlanks) {
  return CutWin(job, CurrentMethod(), pairBlanks);
}

namespace {

// Host -> Windows of one field: the values read once per field, the general
// step (one character of any kind) and the fast runs of the common host form.
struct HostToWinField {
  MixedFieldJob& job;
  const Method m;
  const CodeWorkingValues& v;
  Sink out;
  const uint8_t* ank;
  bool pc, euc;
  uint16_t ankBlankPair;
  bool unisys2020;
  bool nativeBlankIn;

  // One character of any kind; false when the field is done.
  bool Step() {
    const uint32_t c = pc ? CutPc(job, m) : CutHost(job, m);
    if (c == kCharEnd) return false;
    if (!(c & kCharDouble)) {
      uint8_t b = ank[c & 0xFF];
      if (euc) {
        const bool undefined = (c & kCharSs2) ? (b < 0xA1 || b > 0xDF)
                                              : ((b >= 0x80 && b <= 0x8D) || (b >= 0x90 && b <= 0x9F) || b == 0xFF);
        if (undefined) b = v.method.eucUndefinedSubstitute;
      }
      if (out.Room() < 1) return false;
      out.Put(b);
      return true;
    }
    const uint16_t code = static_cast<uint16_t>(c);
    const bool ss3 = (c & 0xFF0000) == kSs3Mark;
    if (!ss3 && ((unisys2020 && code == 0x2020) || code == ankBlankPair)) {
      if (out.Room() < 2) return false;
      out.Put2(0x20, 0x20);
      return true;
    }
    LogSite.inputPosition = LogSite.inputBase + static_cast<int64_t>(job.inputPosition) - 2;
    LogSite.outputPosition = LogSite.outputBase + static_cast<int64_t>(out.length);
    const int32_t jis = ss3 ? HostKanjiToJis(kSs3Mark | code) : HostKanjiToJisFast(code);
    if (jis == kUnconverted) {
      const int n = WriteKanjiSubstitute(ss3 ? (kSs3Mark | code) : code,
                                         out.store ? out.out + out.length : nullptr, out.Room());
      if (n < 0) return false;
      out.length += static_cast<size_t>(n);
      return true;
    }
    if (out.Room() < 2) return false;
    if (jis == 0x2121 && !nativeBlankIn) {
      out.Put2(v.winKanjiBlank[0], v.winKanjiBlank[1]);
    } else {
      const uint16_t sjis = JisToShiftJis(static_cast<uint16_t>(jis));
      out.Put2(static_cast<uint8_t>(sjis >> 8), static_cast<uint8_t>(sjis));
    }
    return true;
  }

  // Whether the fast runs apply: written output of a host form with one-byte
  // KI and KO and no run counts, cut as CutHost cuts it.
  bool FastForm() const {
    return out.store && !pc && m.kind != kKanjiNecInternal && !m.toshiba && m.kiLength == 1 && m.koLength == 1;
  }

  // The fast runs: single bytes straight through the ANK table up to the
  // next KI or KO, and a kanji run pair by pair through the flat table of
  // host codes, with the shift handling outside both loops. The same bytes
  // and end position as Step, character for character. Returns true when the
  // field is done, false when the character at job.inputPosition needs Step
  // (a code not looked up yet, an unconverted one: these are recorded).
  bool Runs(const uint32_t* pairs) {
    const uint8_t* in = job.input;
    const size_t length = job.inputLength;
    const uint8_t ki = m.ki[0], ko = m.ko[0], blank = m.blank;
    const bool loneBlank = m.loneBlankSingle;
    const uint16_t kanjiBlank = static_cast<uint16_t>(
        nativeBlankIn ? 0x8140 : (v.winKanjiBlank[0] << 8 | v.winKanjiBlank[1]));
    uint8_t* o = out.out;
    const size_t size = out.size;
    size_t n = out.length;
    size_t pos = job.inputPosition;
    auto done = [&](size_t at) {
      job.inputPosition = at;
      out.length = n;
      return true;
    };
    for (;;) {
      if (!job.kanji) {
        for (;;) {
          if (pos >= length) return done(pos);
          const uint8_t b = in[pos];
          if (b == ki || b == ko) break;
          if (n >= size) return done(pos + 1);
          o[n++] = ank[b];
          ++pos;
        }
        if (in[pos] == ki) job.kanji = true;
        ++pos;
        continue;
      }
      for (;;) {
        if (pos >= length) return done(pos);
        const uint8_t b = in[pos];
        if (b == ki) {
          ++pos;
          continue;
        }
        if (b == ko) {
          ++pos;
          job.kanji = false;
          break;
        }
        if (pos + 1 >= length) return done(length);  // half a character at the end is dropped
        const uint8_t c = in[pos + 1];
        if (b == blank && c != blank && loneBlank) {
          if (n >= size) return done(pos + 1);
          o[n++] = ank[b];
          ++pos;
          continue;
        }
        const uint16_t code = static_cast<uint16_t>(b << 8 | c);
        uint16_t sjis;
        if ((unisys2020 && code == 0x2020) || code == ankBlankPair) {
          sjis = 0x2020;
        } else {
          const uint32_t e = pairs[code];
          if (e & kHostPairPlain) {
            sjis = static_cast<uint16_t>(e);
          } else if (e == kHostPairBlank) {
            sjis = kanjiBlank;
          } else {
            job.inputPosition = pos;
            out.length = n;
            return false;
          }
        }
        if (size - n < 2) return done(pos + 2);
        o[n] = static_cast<uint8_t>(sjis >> 8);
        o[n + 1] = static_cast<uint8_t>(sjis);
        n += 2;
        pos += 2;
      }
    }
  }
};

void ConvertHostField(MixedFieldJob& job, bool fastRuns) {
  job.kanji = false;
  job.runCount = 0;
  job.pending = 0;

  const bool capture = job.mode == MixedMode::kCapture && job.capture != nullptr;
  if (capture) {
    job.output = job.capture + kCaptureHeader;
    job.outputSize = std::min(job.inputLength, kCaptureMax);
    job.outputLength = 0;
  }
  const Method m = CurrentMethod();
  const CodeWorkingValues& v = CodeValues;
  HostToWinField f{job,
                   m,
                   v,
                   Sink{job.output, job.outputSize, std::min(job.outputLength, job.outputSize),
                        job.mode != MixedMode::kCount && job.output != nullptr},
                   (m.flags & kMethodEbcdic) && v.hostToWinAnk ? v.hostToWinAnk : kIdentityAnk,
                   m.kind == kKanjiShiftJis || m.kind == kKanjiEuc,
                   m.kind == kKanjiEuc,
                   static_cast<uint16_t>(m.blank * 0x101),
                   (m.flags & kMethodUnisys) != 0,
                   (m.pcOptions & kPcNativeBlankIn) != 0};

  if (fastRuns && f.FastForm()) {
    const uint32_t* pairs = HostPairMemo();
    while (!f.Runs(pairs)) {
      // A code the table does not hold yet: looked up once, then the runs go
      // on; an unconverted one (0) takes the step that records it.
      const size_t at = job.inputPosition;
      if (at + 1 < job.inputLength && FillHostPair(static_cast<uint16_t>(job.input[at] << 8 | job.input[at + 1])) != 0) continue;
      if (!f.Step()) break;
    }
  } else {
    while (f.Step()) {
    }
  }

  Sink& out = f.out;
  if (!job.textMode && job.mode != MixedMode::kCount) out.Fill(0x20);
  job.outputLength = out.length;
  if (capture) {
    job.capture[0] = 1;
    job.capture[1] = static_cast<uint8_t>(out.length >> 8);
    job.capture[2] = static_cast<uint8_t>(out.length);
  }
}

}  // namespace

void ConvertHostMixed(MixedFieldJob& job) { ConvertHostField(job, true); }
void ConvertHostMixedStepwise(MixedFieldJob& job) { ConvertHostField(job, false); }

namespace {

// Windows -> host of one field: the pieces of ConvertWinMixed over one set of
// values read once per field. Each Write... returns false when the field is
// full and the conversion ends there.
class WinToHostField {
 public:
  explicit WinToHostField(MixedFieldJob& job)
      : job_(job),
        m_(CurrentMethod()),
        v_(CodeValues),
        out_{job.output, job.outputSize, std::min(job.outputLength, job.outputSize),
             job.mode != MixedMode::kCount && job.output != nullptr},
        ank_((m_.flags & kMethodEbcdic) && v_.winToHostAnk ? v_.winToHostAnk : kIdentityAnk),
        economy_(m_.flags & kMethodEconomyMask),
        pairBlanks_(economy_ != 0),
        strong_(economy_ == 0x08),
        euc_(m_.kind == kKanjiEuc),
        pc_(m_.kind == kKanjiShiftJis || euc_),
        necInternalJis_(m_.kind == kKanjiNecInternal && !(m_.flags & kMethodEbcdic)),
        needClose_(m_.koLength + 2 + (m_.toshiba ? 1 : 0)),
        needOpen_(needClose_ + m_.kiLength) {
    job.kanji = false;
    job.runCount = 0;
    job.previous = 0;
    job.previousLength = 0;
    job.pending = 0;
  }

  void Convert() {
    for (;;) {
      const uint32_t c = Next();
      if (c == kCharEnd) break;
      if (c & (kCharDouble | kCharRaw)) {
        if (!WriteDouble(c)) break;
        continue;
      }
      continueRun_ = false;
      const uint8_t b = static_cast<uint8_t>(c);
      if (!(euc_ && b >= 0xA1 && b <= 0xDF ? WriteEucKana(b) : WriteSingle(b))) break;
    }
    const bool unpadded = job_.putTextLine && pc_;
    if (!unpadded && job_.mode != MixedMode::kCount) out_.Fill(m_.blank);
    job_.outputLength = out_.length;
  }

 private:
  uint32_t Next() {
    if (job_.pending != 0) {
      const uint32_t c = job_.pending;
      job_.pending = 0;
      return c;
    }
    return CutWin(job_, m_, pairBlanks_);
  }

  void OpenRun() {
    for (size_t k = 0; k < m_.kiLength; ++k) out_.Put(m_.ki[k]);
    if (m_.toshiba) {
      countAt_ = out_.length;
      out_.Put(0);
    }
    job_.runCount = 0;
    job_.kanji = true;
  }

  // Room for the KO has been kept by every write inside the run.
  void CloseRun() {
    for (size_t k = 0; k < m_.koLength; ++k) out_.Put(m_.ko[k]);
    if (m_.toshiba && out_.store) out_.out[countAt_] = static_cast<uint8_t>(job_.runCount);
    job_.kanji = false;
  }

  bool IsBlankChar(uint32_t c) const {
    const uint32_t code = c & 0xFFFF;
    return (c & kCharDouble) && !(c & 0xFF0000) && ((pairBlanks_ && code == 0x2020) || code == 0x8140);
  }

  // The host code of a double-byte character inside a run.
  uint32_t HostCodeOf(uint32_t c) {
    if (IsBlankChar(c)) {
      if (!(m_.pcOptions & kPcNativeBlankOut)) return static_cast<uint32_t>(v_.hostKanjiBlank[0] << 8 | v_.hostKanjiBlank[1]);
      if (euc_) return 0xA1A1;
      if (m_.kind == kKanjiShiftJis) return 0x8140;
      return c & 0xFFFF;
    }
    if (c & kCharRaw) return c & 0xFFFFFF;
    LogSite.inputPosition = LogSite.inputBase + static_cast<int64_t>(job_.inputPosition) - 2;
    LogSite.outputPosition = LogSite.outputBase + static_cast<int64_t>(out_.length);
    return JisToHostKanjiFast(static_cast<uint16_t>(c));
  }

  // Writes one double-byte character into the open run; false when the field
  // has no room for it and the KO.
  bool WriteInRun(uint32_t c) {
    const uint32_t host = HostCodeOf(c);
    if ((host & 0xFF0000) == kSs3Mark) {
      if (out_.Room() < 3u + m_.koLength) return false;
      out_.Put(0x8F);
      job_.runCount += 1;
    }
    out_.Put2(static_cast<uint8_t>(host >> 8), static_cast<uint8_t>(host));
    job_.runCount += 2;
    return true;
  }

  // A double-byte character outside a run: ANK blanks for a blank under shift
  // economy, else a run opened for it and every double-byte character after
  // it. False when the field is done.
  bool WriteDouble(uint32_t c) {
    job_.previous = 0;
    if (!continueRun_ && economy_ != 0 && IsBlankChar(c)) {
      if (out_.Room() < 1) return false;
      out_.Put(m_.blank);
      if (out_.Room() < 1) return false;
      out_.Put(m_.blank);
      return true;
    }
    continueRun_ = false;
    if (out_.Room() < needOpen_) return false;
    OpenRun();
    for (;;) {
      if (c == kCharEnd) {
        CloseRun();
        return false;
      }
      const bool single = !(c & (kCharDouble | kCharRaw));
      if (single && !(strong_ && c == 0x20)) {
        // Closing needs only the KO, for which every write kept room: a
        // single byte that fits after it is not lost.
        job_.pending = c;
        CloseRun();
        return true;
      }
      if (out_.Room() < needClose_) {
        CloseRun();
        return false;
      }
      if (single) {
        out_.Put(m_.blank);
        job_.runCount += 1;
      } else if (!WriteInRun(c)) {
        CloseRun();
        return false;
      }
      // Toshiba: a run closed at its limit goes on in a new run when the next
      // character is a double-byte one; nothing is opened for a single byte
      // or the end, so no empty run is written.
      if (m_.toshiba && static_cast<size_t>(job_.runCount) >= kToshibaRunLimit) {
        CloseRun();
        continueRun_ = true;
        return true;
      }
      c = Next();
    }
  }

  // EUC half-width katakana: the substitute, the full-width form (merging a
  // voiced mark into the kana before it), or SS2 and the byte.
  bool WriteEucKana(uint8_t b) {
    if (m_.pcOptions & kPcEucKanaReplace) {
      job_.previous = 0;
      if (out_.Room() < 1) return false;
      out_.Put(v_.method.eucKanaSubstitute);
      return true;
    }
    if (m_.pcOptions & kPcEucKanaFull) {
      const uint32_t full = HalfKanaToFull(b, job_.previous);
      if ((full & kMergeMark) && job_.previous != 0) out_.length -= job_.previousLength;
      const uint16_t sjis = static_cast<uint16_t>(full);
      LogSite.inputPosition = LogSite.inputBase + static_cast<int64_t>(job_.inputPosition) - 2;
      LogSite.outputPosition = LogSite.outputBase + static_cast<int64_t>(out_.length);
      const uint32_t host = JisToHostKanjiFast(sjis);
      const bool ss3 = (host & 0xFF0000) == kSs3Mark;
      if (out_.Room() < (ss3 ? 3u : 2u)) return false;
      if (ss3) out_.Put(0x8F);
      out_.Put2(static_cast<uint8_t>(host >> 8), static_cast<uint8_t>(host));
      job_.previous = sjis;
      job_.previousLength = ss3 ? 3 : 2;
      return true;
    }
    job_.previous = 0;
    if (out_.Room() < 2) return false;
    out_.Put2(0x8E, b);
    return true;
  }

  bool WriteSingle(uint8_t b) {
    job_.previous = 0;
    b = ank_[b];
    if (necInternalJis_) {
      // These bytes are lead bytes of NEC internal code and would be read
      // back as kanji: the lower-case letters become capitals, the rest '#'.
      if (b == '\'' || b == '`' || b == '|' || b == '{' || b == '~') {
        b = '#';
      } else if (b >= 'a' && b <= 'z') {
        b = static_cast<uint8_t>(b - 'a' + 'A');
      }
    }
    if (out_.Room() < 1) return false;
    out_.Put(b);
    return true;
  }

  MixedFieldJob& job_;
  const Method m_;
  const CodeWorkingValues& v_;
  Sink out_;
  const uint8_t* const ank_;
  const unsigned economy_;
  const bool pairBlanks_;
  const bool strong_;
  const bool euc_;
  const bool pc_;
  const bool necInternalJis_;
  const size_t needClose_;
  const size_t needOpen_;
  size_t countAt_ = 0;        // Toshiba: where the open run's count byte is
  bool continueRun_ = false;  // Toshiba: the last run was closed at its limit
};

}  // namespace

void ConvertWinMixed(MixedFieldJob& job) { WinToHostField(job).Convert(); }

}  // namespace zq
