// The map trace: entries in a ring buffer, and their text form.
//
// Entry layout (internal): length (16-bit big-endian, whole entry), opcode,
// level (16-bit), code address (32-bit), then
//   statement: SysRecNum, SysReturn, SysBreak, extra (16-bit each), the
//              instruction's bytes (a Case with its value list);
//   item:      direction, byte-code length (16-bit) and byte-code, consumed
//              input count (16-bit) and bytes, written output count and bytes.
#include "map/map_trace.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <new>

#include "codes/code_tables.h"
#include "codes/kanji_convert.h"
#include "command/frontend.h"
#include "command/messages.h"
#include "command/run_state.h"
#include "map/map_dump.h"
#include "platform/encoding.h"

namespace zq {

// Set only by BeginMapTraceFile while tracing is on and the buffers exist; cleared by
// EndMapTraceFile, by switching off and by ResetMapTrace. TraceStatement and TraceItem test it
// together with gTrace.
bool MapTraceRecording = false;

namespace {

// One entry's bytes stay below 64 KiB so that its 16-bit length holds: an
// item shows at most this many of the bytes it consumed and of those it wrote.
constexpr size_t kTraceBytesShown = 32256;
// The largest value the 16-bit length field holds. An item entry spends 9 + 1 + 2 = 12 bytes on
// its fixed fields and 2 × (2 + 32256) = 64516 on its two byte lists, 64528 in all, which leaves
// 1007 bytes for its byte-code.
constexpr size_t kEntryMax = 65535;

// Allocated on the first switch-on. Entries sit back to back in `ring` and may wrap past its end;
// `head` is the offset of the oldest entry and `used` is the number of bytes held.
struct TraceBuffers {
  char header[kTraceHeaderBytes];
  size_t headerLength = 0;
  MapName names[kMapNameMax];
  int nameCount = 0;
  uint8_t ring[kTraceRingBytes];
  size_t head = 0;  // oldest entry
  size_t used = 0;
};
// Ties the name array's byte size, kMapNameMax names, to the header's kTraceNameBytes.
static_assert(sizeof(TraceBuffers::names) == kTraceNameBytes);

// Non-null once allocated, which is what MapTraceHasData reports; kept when tracing is switched
// off, so the data can still be written.
TraceBuffers* gTrace = nullptr;
// The menu state; recording also needs MapTraceRecording.
bool gOn = false;
// TraceStatement and TraceItem both build their entry here before Push copies it into the ring.
uint8_t gEntry[kEntryMax];  // the entry being built

// Big-endian, as in the entry layout.
void Put16(uint8_t* p, unsigned v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v >> 16);
  Put16(p + 2, v & 0xFFFF);
}
unsigned Get16(const uint8_t* p) { return static_cast<unsigned>(p[0]) << 8 | p[1]; }
uint32_t Get32(const uint8_t* p) { return static_cast<uint32_t>(Get16(p)) << 16 | Get16(p + 2); }

// `offset` counts from the oldest entry and wraps at the ring's end.
uint8_t RingAt(size_t offset) { return gTrace->ring[(gTrace->head + offset) % kTraceRingBytes]; }

void DropOldest() {
  unsigned length = static_cast<unsigned>(RingAt(0)) << 8 | RingAt(1);
  // A zero length, or one running past the held bytes, empties the ring, so each call removes
  // something while bytes remain.
  if (length == 0 || length > gTrace->used) length = static_cast<unsigned>(gTrace->used);
  gTrace->head = (gTrace->head + length) % kTraceRingBytes;
  gTrace->used -= length;
}

// Stores the entry's total length in its first two bytes, drops the oldest entries until `n` bytes
// are free, then copies in one or two pieces. For example, at = 999990 and n = 30 copies 10 bytes
// to the end and 20 to the start.
void Push(size_t n) {
  Put16(gEntry, static_cast<unsigned>(n));
  while (kTraceRingBytes - gTrace->used < n) DropOldest();
  size_t at = (gTrace->head + gTrace->used) % kTraceRingBytes;
  size_t first = n < kTraceRingBytes - at ? n : kTraceRingBytes - at;
  std::memcpy(gTrace->ring + at, gEntry, first);
  std::memcpy(gTrace->ring, gEntry + first, n - first);
  gTrace->used += n;
}

// Fills bytes 2-8 and leaves bytes 0-1 for Push; a negative level is stored as 0. Returns 9, the
// offset where the body starts.
size_t EntryHead(uint8_t opcode, int level, uint32_t address) {
  gEntry[2] = opcode;
  Put16(gEntry + 3, static_cast<unsigned>(level < 0 ? 0 : level));
  Put32(gEntry + 5, address);
  return 9;
}

// ---- text output --------------------------------------------------------------

// The trace's own texts, by name (UTF-8 here, CP932 when written).
enum class TraceText : int {
  Continuing,  // an EndLoop that goes round again
  Completed,   // an EndLoop of the last iteration
  BrokenOut,   // an EndLoop left by Break, Return or Quit
  Matched,     // a Case whose values hold the selector
  NotMatched,  // a Case whose values do not
  EndOfFile,   // the last line
};
// Indexed by TraceText, so the order must match the enum; the assert checks only the count.
constexpr const char* kTraceTexts[] = {"継続", "満了", "脱出", "成立", "不成立", "<End Of File>"};
constexpr size_t kTraceTextCount = sizeof kTraceTexts / sizeof kTraceTexts[0];
static_assert(kTraceTextCount == static_cast<size_t>(TraceText::EndOfFile) + 1);

// Converted to CP932 once, on first use.
const std::string& Text(TraceText which) {
  static const auto texts = [] {
    std::array<std::string, kTraceTextCount> t;
    for (size_t i = 0; i < kTraceTextCount; ++i) t[i] = Utf8ToCp932(kTraceTexts[i]);
    return t;
  }();
  return texts[static_cast<size_t>(which)];
}
// An EndLoop's end state (0 continue, 1 completed, 2 broken out) as its text.
const std::string& EndLoopText(int state) {
  return Text(state == 1 ? TraceText::Completed : state == 2 ? TraceText::BrokenOut : TraceText::Continuing);
}

// ASCII graphic characters and the single-byte katakana range.
bool Printable(uint8_t c) { return (c >= 0x20 && c <= 0x7E) || (c >= 0xA1 && c <= 0xDF); }

void Indent(std::string& out, size_t n) { out.append(n, ' '); }

// Writes a ruler, a line of high nibbles and a line of low nibbles, one column per byte, then the
// characters. The ruler shows the tens digit at every 10th byte, '+' at every 5th and '-'
// elsewhere: byte 0 gives '0', 5 '+', 10 '1', 100 '0'.
void AppendBytes(std::string& out, size_t indent, const uint8_t* b, size_t n, bool host,
                 const TraceCharset& cs) {
  static const char kHex[] = "0123456789ABCDEF";
  Indent(out, indent);
  for (size_t i = 0; i < n; ++i)
    out += i % 10 == 0 ? static_cast<char>('0' + (i / 10) % 10) : i % 5 == 0 ? '+' : '-';
  out += "\r\n";
  Indent(out, indent);
  for (size_t i = 0; i < n; ++i) out += kHex[b[i] >> 4];
  out += "\r\n";
  Indent(out, indent);
  for (size_t i = 0; i < n; ++i) out += kHex[b[i] & 15];
  out += "\r\n";
  Indent(out, indent);
  // Host bytes go singly through the ANK table, then as two lines of double-byte pairs, one from
  // even and one from odd offsets. The odd line starts with a blank and a byte left without a
  // partner gets a blank, so each pair stays under its two ruler columns.
  if (host) {
    for (size_t i = 0; i < n; ++i) {
      if (cs.euc && b[i] == 0x8E) {
        out += ' ';
        continue;
      }
      uint8_t c = cs.hostToWinAnk != nullptr ? cs.hostToWinAnk[b[i]] : b[i];
      out += Printable(c) ? static_cast<char>(c) : '.';
    }
    out += "\r\n";
    // The bytes as double-byte characters, pairs from even and from odd positions.
    for (size_t start = 0; start < 2; ++start) {
      Indent(out, indent);
      if (start == 1 && n > 0) out += ' ';
      size_t i = start;
      for (; i + 1 < n; i += 2) {
        uint8_t sj[2];
        if (cs.hostPairToShiftJis != nullptr && cs.hostPairToShiftJis(b[i], b[i + 1], sj) &&
            IsCp932Lead(sj[0]) && IsCp932Trail(sj[1])) {
          out += static_cast<char>(sj[0]);
          out += static_cast<char>(sj[1]);
        } else {
          out += "..";
        }
      }
      if (i < n) out += ' ';
      out += "\r\n";
    }
  } else {
    // Windows bytes keep a CP932 lead and trail byte together, taking their two columns.
    for (size_t i = 0; i < n; ++i) {
      if (IsCp932Lead(b[i]) && i + 1 < n && IsCp932Trail(b[i + 1])) {
        out += static_cast<char>(b[i]);
        out += static_cast<char>(b[i + 1]);
        ++i;
      } else {
        out += Printable(b[i]) ? static_cast<char>(b[i]) : '.';
      }
    }
    out += "\r\n";
  }
}

// Entries too short for their fixed fields are skipped or cut off. The "%06X%3d " head is 10
// characters wide, so the lines below the first are indented by level × 4 + 10, which is 18 at
// level 2.
void AppendEntry(std::string& out, const uint8_t* e, size_t n, const MapNames& names,
                 const TraceCharset& cs) {
  if (n < 9) return;
  uint8_t op = e[2];
  int level = static_cast<int>(Get16(e + 3));
  uint32_t address = Get32(e + 5);
  char head[32];
  std::snprintf(head, sizeof head, "%06X%3d ", address, level);
  out += head;
  size_t indent = static_cast<size_t>(level) * 4 + 10;
  Indent(out, static_cast<size_t>(level) * 4);
  if (!IsMapItemOpcode(op)) {
    // 9 head bytes plus four 16-bit values.
    if (n < 17) return;
    unsigned recNum = Get16(e + 9);
    // Stored masked to 16 bits and read back as signed, so negative values come back as they were;
    // SysRecNum is read unsigned and shows modulo 65536.
    int sysReturn = static_cast<int16_t>(Get16(e + 11));
    int sysBreak = static_cast<int16_t>(Get16(e + 13));
    int extra = static_cast<int16_t>(Get16(e + 15));
    const uint8_t* instruction = e + 17;
    uint32_t length = static_cast<uint32_t>(n - 17);
    std::string text;
    FormatMapInstruction(instruction, length, HostToWin, names, text);
    if (op == kOpLoop) {
      // From the second iteration on, the first and last characters become '<' and '>'.
      if (extra > 1 && text.size() >= 2) {
        text.front() = '<';
        text.back() = '>';
      }
      char it[24];
      std::snprintf(it, sizeof it, " (%d)", extra);
      text += it;
    } else if (op == kOpEndLoop) {
      text += " (";
      text += EndLoopText(extra);
      text += ')';
    } else if (op == kOpCase) {
      text += ' ';
      text += Text(extra == 0 ? TraceText::Matched : TraceText::NotMatched);
    }
    out += text;
    out += "\r\n";
    Indent(out, indent);
    char vars[96];
    std::snprintf(vars, sizeof vars, "SysRecNum=%u SysReturn=%d SysBreak=%d", recNum, sysReturn,
                  sysBreak);
    out += vars;
    out += "\r\n";
  } else {
    // 9 head bytes, the direction and the byte-code length; each count after them is checked
    // against `n`, so a cut-short entry ends the output early.
    if (n < 12) return;
    MapDirection direction = e[9] == static_cast<uint8_t>(WinToHost) ? WinToHost : HostToWin;
    size_t p = 10;
    size_t codeLength = Get16(e + p);
    p += 2;
    if (p + codeLength > n) return;
    FormatMapInstruction(e + p, static_cast<uint32_t>(codeLength), direction, names, out);
    out += "\r\n";
    p += codeLength;
    for (int side = 0; side < 2 && p + 2 <= n; ++side) {
      size_t count = Get16(e + p);
      p += 2;
      if (p + count > n) return;
      // Host bytes: the input of host-to-Windows items, the output of the others.
      bool host = (side == 0) == (direction == HostToWin);
      if (count > 0) AppendBytes(out, indent, e + p, count, host, cs);
      p += count;
    }
  }
  Indent(out, indent);
  out.append(40, '-');
  out += "\r\n";
}

}  // namespace

// Switching off clears both flags but keeps the buffers; the allocation uses nothrow so that a
// failure shows a warning instead.
bool ToggleMapTrace() {
  if (gOn) {
    gOn = false;
    MapTraceRecording = false;
    return false;
  }
  if (gTrace == nullptr) {
    gTrace = new (std::nothrow) TraceBuffers;
    if (gTrace == nullptr) {
      AppMessageBox(1, MsgText(Msg::MapTraceNoMemory), CurrentRun.runTitle, kMbOk | kMbIconWarning);
      return false;
    }
  }
  gOn = true;
  return true;
}

bool MapTraceIsOn() { return gOn; }
bool MapTraceHasData() { return gTrace != nullptr; }

void BeginMapTraceFile(std::string_view header, const MapProgram& program) {
  if (!gOn || gTrace == nullptr) return;
  // One byte short of the buffer.
  size_t n = header.size() < kTraceHeaderBytes - 1 ? header.size() : kTraceHeaderBytes - 1;
  std::memcpy(gTrace->header, header.data(), n);
  gTrace->headerLength = n;
  const size_t count = program.names.size() < kMapNameMax ? program.names.size() : kMapNameMax;
  std::copy_n(program.names.begin(), count, gTrace->names);
  gTrace->nameCount = static_cast<int>(count);
  // Each traced file pair starts with an empty ring.
  gTrace->head = gTrace->used = 0;
  MapTraceRecording = true;
}

void EndMapTraceFile() { MapTraceRecording = false; }

void TraceStatement(const MapRunState& run, int level, uint32_t address, int extra) {
  if (!MapTraceRecording || gTrace == nullptr) return;
  const MapProgram& program = *run.program;
  // A result of 0 means no instruction could be measured at `address`, and nothing is recorded.
  uint32_t length = MapInstructionLength(program.Code(), program.size + 1, address);
  if (length == 0) return;
  size_t p = EntryHead(program.Code()[address], level, address);
  Put16(gEntry + p, static_cast<unsigned>(run.sysRecNum) & 0xFFFF);
  Put16(gEntry + p + 2, static_cast<unsigned>(run.sysReturn) & 0xFFFF);
  Put16(gEntry + p + 4, static_cast<unsigned>(run.sysBreak) & 0xFFFF);
  Put16(gEntry + p + 6, static_cast<unsigned>(extra) & 0xFFFF);
  p += 8;
  // Cuts the copied instruction so the entry fits within kEntryMax.
  if (p + length > kEntryMax) length = static_cast<uint32_t>(kEntryMax - p);
  std::memcpy(gEntry + p, program.Code() + address, length);
  Push(p + length);
}

void TraceItem(const MapRunState& run, int level, uint32_t address,
               std::span<const uint8_t> consumed, std::span<const uint8_t> written) {
  if (!MapTraceRecording || gTrace == nullptr) return;
  const MapProgram& program = *run.program;
  uint32_t length = MapInstructionLength(program.Code(), program.size + 1, address);
  if (length == 0) return;
  size_t p = EntryHead(program.Code()[address], level, address);
  gEntry[p++] = static_cast<uint8_t>(run.direction);
  Put16(gEntry + p, length);
  p += 2;
  std::memcpy(gEntry + p, program.Code() + address, length);
  p += length;
  for (std::span<const uint8_t> bytes : {consumed, written}) {
    // Each side is capped at kTraceBytesShown, which keeps the entry's length within 16 bits.
    size_t n = bytes.size() < kTraceBytesShown ? bytes.size() : kTraceBytesShown;
    Put16(gEntry + p, static_cast<unsigned>(n));
    p += 2;
    if (n > 0) std::memcpy(gEntry + p, bytes.data(), n);
    p += n;
  }
  Push(p);
}

namespace {

// A pair of host bytes as the kanji method in force converts it, recording
// nothing in the unconverted-kanji log.
bool HostPairToShiftJisQuiet(uint8_t first, uint8_t second, uint8_t out[2]) {
  // The two bytes form one 16-bit host code; kUnconverted means the lookup gave no JIS code.
  const int32_t jis = LookUpHostKanji(static_cast<uint32_t>(first) << 8 | second);
  if (jis == kUnconverted) return false;
  const uint16_t sjis = JisToShiftJis(static_cast<uint16_t>(jis));
  out[0] = static_cast<uint8_t>(sjis >> 8);
  out[1] = static_cast<uint8_t>(sjis & 0xFF);
  return true;
}

}  // namespace

TraceCharset CurrentTraceCharset() {
  TraceCharset cs;
  cs.hostToWinAnk = CodeValues.ankInHostToWin;
  cs.euc = CodeValues.hostKanjiCode == kKanjiEuc;
  cs.hostPairToShiftJis = HostPairToShiftJisQuiet;
  return cs;
}

std::string MapTraceText(const TraceCharset& charset) {
  std::string out;
  if (gTrace == nullptr) return out;
  out.append(gTrace->header, gTrace->headerLength);
  out += "\r\n";
  Indent(out, 10);
  out.append(80, '-');
  out += "\r\n";
  MapNames names{gTrace->names, gTrace->nameCount};
  // A contiguous copy, since an entry can wrap round the ring's end.
  static uint8_t entry[kEntryMax];
  size_t offset = 0;
  while (offset + 2 <= gTrace->used) {
    size_t n = static_cast<size_t>(RingAt(offset)) << 8 | RingAt(offset + 1);
    // Stops at a length below 2 or at one that runs past the held bytes.
    if (n < 2 || offset + n > gTrace->used) break;
    for (size_t i = 0; i < n; ++i) entry[i] = RingAt(offset + i);
    AppendEntry(out, entry, n, names, charset);
    offset += n;
  }
  Indent(out, 10);
  out += Text(TraceText::EndOfFile);
  out += "\r\n";
  return out;
}

void ShowNoTraceData() {
  AppMessageBox(1, MsgText(Msg::MapTraceNoData), CurrentRun.runTitle, kMbOk | kMbIconWarning);
}

int WriteMapTrace(const std::string& osPath, const TraceCharset& charset) {
  if (gTrace == nullptr) {
    ShowNoTraceData();
    return -1;
  }
  // Returns what WriteMapToolFile returns.
  return WriteMapToolFile(osPath, MapTraceText(charset));
}

// Leaves everything as before the first switch-on, so MapTraceHasData is false again.
void ResetMapTrace() {
  delete gTrace;
  gTrace = nullptr;
  gOn = false;
  MapTraceRecording = false;
}

}  // namespace zq
