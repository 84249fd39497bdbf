// Binary and text dumps of the compiled map.
#include "map/map_dump.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "command/frontend.h"
#include "command/messages.h"
#include "command/run_state.h"
#include "map/dates.h"
#include "map/map_runtime.h"

namespace zq {
namespace {

// The 32-byte buffer holds the widest long long in decimal: 19 digits, a minus sign and the
// terminating NUL.
void AppendNumber(std::string& out, long long v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lld", v);
  out += buf;
}

// Name numbers are 1-based indexes into the list, so 0, a negative number or one beyond `count`
// appends nothing. A name is at most kMapNameBytes bytes; strnlen stops at the first NUL, or at
// that width when the name fills every byte.
void AppendName(std::string& out, const MapNames& names, int number) {
  if (number < 1 || number > names.count) return;
  const MapName& n = names.names[number - 1];
  out.append(n.data(), strnlen(n.data(), kMapNameBytes));
}

// Codes from kSysVarRecNum to kSysVarBreak index kMapSystemVariables from its start; every other
// code prints "?".
const char* SystemVariableName(int code) {
  if (code >= kSysVarRecNum && code <= kSysVarBreak) return kMapSystemVariables[code - kSysVarRecNum];
  return "?";
}

// Plain bytes are copied as characters, with three escapes: 'b' takes one value byte, 'w' takes
// two bytes low first, and '~' takes a digit '0' to '2' naming a system variable. For example
// 'w',0x2C,0x01 prints 300. An escape whose operand would run past `n` is copied as its letter.
void AppendWidth(std::string& out, const uint8_t* p, uint32_t n) {
  for (uint32_t i = 1; i < n; ++i) {  // p[0] is kWidthMark
    uint8_t c = p[i];
    if (c == kWidthEnd) break;
    if (c == 'b' && i + 1 < n) {
      AppendNumber(out, p[++i]);
    } else if (c == 'w' && i + 2 < n) {
      AppendNumber(out, p[i + 1] | p[i + 2] << 8);
      i += 2;
    } else if (c == '~' && i + 1 < n) {
      out += '~';
      // The '~' is already out, so a digit outside 0 to 2 gives "~?".
      int d = p[++i] - '0';
      out += (d >= 0 && d <= 2) ? kMapSystemVariables[d] : "?";
    } else {
      out += static_cast<char>(c);
    }
  }
}

// For example the tail {s, 5, 1, 2} prints "5.2", and {s, 7, 0, x} prints "7".
void AppendDigits(std::string& out, const uint8_t* p) {
  // p: flags-independent tail: signed, integer digits, has decimals, decimals
  AppendNumber(out, p[1]);
  if (p[2]) {
    out += '.';
    AppendNumber(out, p[3]);
  }
}

// `p` is the parameter's bytes after its length byte, and `n` is their count. A picture or binary
// parameter shorter than kPictureDataSize, or a year shorter than 2, prints nothing.
void AppendParam(std::string& out, MapParamKind kind, const uint8_t* p, uint32_t n) {
  if (n == 0) return;
  switch (kind) {
    case kParamWidth:
      AppendWidth(out, p, n);
      break;
    case kParamPicture:
      if (n < kPictureDataSize) break;
      // The signed flag wins over the no-sign-nibble flag when both are set.
      out += (p[1] & kPicSigned) ? 's' : (p[1] & kPicNoSignNibble) ? 'b' : 'u';
      if (p[1] & kPicKeepZeros) out += '0';
      // The tail starts at p[2], so the digit counts are read from p[3] to p[5].
      AppendDigits(out, p + 2);
      break;
    case kParamBinary:
      if (n < kPictureDataSize) break;
      out += 'i';
      // The size field holds the byte count minus one, so a stored 3 prints "i4". Both endian
      // letters print when both flags are set.
      AppendNumber(out, (p[1] & kBinSizeMask) + 1);
      if (p[1] & kBinBigEndian) out += 'n';
      if (p[1] & kBinLittleEndian) out += 'x';
      out += (p[1] & kBinSigned) ? 's' : 'u';
      if (p[1] & kBinKeepZeros) out += '0';
      if (p[3] > 0) AppendNumber(out, p[3]);
      if (p[4]) {
        out += '.';
        AppendNumber(out, p[5]);
      }
      break;
    case kParamYear:
      if (n < 2) break;
      // Two values of p[1] after a nonzero p[0] are printed as words; all others are printed as
      // numbers.
      out += p[0] ? 'S' : 'W';
      if (p[0] && p[1] == 25) out += "Showa";
      else if (p[0] && p[1] == 88) out += "Heisei";
      else AppendNumber(out, p[1]);
      break;
    case kParamDelim:
      // A delimiter index of 3 or more prints nothing.
      if (p[0] < 3) out += kMapDelimiters[p[0]];
      break;
    case kParamMask:
      out += DateMaskText(p[0]);
      break;
    default:
      break;
  }
}

// The range-low bit is masked out of the kind here because the caller prints the ".." that it
// stands for. A string literal's bytes start at e[3]. A number is an 8-byte whole part at e+1, and
// a decimal adds an 8-byte fraction at e+9.
void AppendCaseValue(std::string& out, int type, const uint8_t* e) {
  uint8_t kind = e[0] & static_cast<uint8_t>(~kCaseRangeLow);
  if (type == kSelectTypeStr) {
    if (kind == kCaseSpace) out += "Space";
    else if (kind == kCaseLowValue) out += "LowValue";
    else if (kind == kCaseHighValue) out += "HighValue";
    else {
      size_t n = CaseTextLength(e);
      out += '\'';
      // Written back as the compiler reads it: marks that end a string are escaped.
      for (size_t i = 0; i < n; ++i) {
        uint8_t c = e[3 + i];
        if (c == '\'' || c == '\\' || c == '*' || c == '?') out += '\\';
        out += static_cast<char>(c);
      }
      out += '\'';
    }
    return;
  }
  if (kind == kCaseMin) {
    out += "Min";
    return;
  }
  if (kind == kCaseMax) {
    out += "Max";
    return;
  }
  int64_t whole = MapInt64(e + 1);
  if (type == kSelectTypeInt) {
    AppendNumber(out, whole);
    return;
  }
  int64_t fraction = MapInt64(e + 9);
  // The magnitudes are taken in unsigned arithmetic, so even the most negative int64 negates
  // without overflow.
  bool negative = whole < 0 || fraction < 0;
  uint64_t w = whole < 0 ? 0 - static_cast<uint64_t>(whole) : static_cast<uint64_t>(whole);
  uint64_t f = fraction < 0 ? 0 - static_cast<uint64_t>(fraction) : static_cast<uint64_t>(fraction);
  char buf[48];
  if (f == 0) {
    std::snprintf(buf, sizeof buf, "%s%" PRIu64 ".0", negative ? "-" : "", w);
  } else {
    char digits[24];
    // The fraction is written as 18 zero-padded digits, with its trailing zeros dropped but at
    // least one digit kept. For example whole 3 and fraction 250000000000000000 print "3.25", and
    // fraction 5 prints "3.000000000000000005".
    std::snprintf(digits, sizeof digits, "%018" PRIu64, f);
    size_t len = std::strlen(digits);
    while (len > 1 && digits[len - 1] == '0') digits[--len] = 0;
    std::snprintf(buf, sizeof buf, "%s%" PRIu64 ".%s", negative ? "-" : "", w, digits);
  }
  out += buf;
}

// A label of 0 or less means none. A label number past the name count still prints the ':'.
void AppendLabelPrefix(std::string& out, const MapNames& names, int label) {
  if (label > 0) {
    AppendName(out, names, label);
    out += ':';
  }
}

}  // namespace

// The result points into `program`'s name storage, so it must not outlive `program`.
MapNames NamesOf(const MapProgram& program) { return {program.names.data(), program.NameCount()}; }

void FormatMapInstruction(const uint8_t* in, uint32_t length, MapDirection direction,
                          const MapNames& names, std::string& out) {
  if (length == 0) return;
  uint8_t op = in[0];
  if (IsMapItemOpcode(op)) {
    const MapItemKeyword* row = MapItemByOpcode(direction, op);
    size_t start = out.size();
    out += row != nullptr ? row->keyword : "?";
    while (out.size() - start < 12) out += ' ';
    const MapParamKind* kinds = MapClassKinds(row != nullptr ? row->itemClass : static_cast<int>(kClassMark), direction);
    uint32_t p = kMapItemHeadSize;
    // Each parameter is a length byte followed by that many bytes. The count in in[1] is used only
    // when the whole head is present.
    int count = length >= kMapItemHeadSize ? in[1] : 0;
    for (int i = 0; i < count && p < length; ++i) {
      if (i > 0) out += ':';
      uint32_t n = in[p];
      // A parameter whose length runs past the instruction ends the list, and the ones before it
      // stay printed.
      if (p + 1 + n > length) break;
      // Parameters after the third use kParamNone and print nothing, but they still get their ':'
      // separator: four parameters print "a:b:c:".
      AppendParam(out, i < 3 ? kinds[i < 2 ? i : 2] : kParamNone, in + p + 1, n);
      p += 1 + n;
    }
    return;
  }
  // A statement shorter than kMapStatementSize prints nothing, not even braces.
  if (length < kMapStatementSize) return;
  int32_t a0 = MapArg(in + 1), a1 = MapArg(in + 5), a2 = MapArg(in + 9);
  out += '{';
  switch (op) {
    case kOpDidoz:
      out += "Didoz ";
      AppendNumber(out, a0 == 1998 ? 98 : a0);
      break;
    case kOpProc:
      AppendName(out, names, a0);
      out += ":Proc";
      break;
    case kOpEndProc: out += "EndProc"; break;
    case kOpLoop:
      AppendLabelPrefix(out, names, a2);
      out += "Loop ";
      AppendNumber(out, a1);
      break;
    case kOpEndLoop: out += "EndLoop"; break;
    case kOpSelect:
      AppendLabelPrefix(out, names, a2);
      out += "Select ";
      out += a1 == kSelectTypeInt ? "Int" : a1 == kSelectTypeDec ? "Dec" : "Str";
      break;
    // Entries follow the fixed statement until a kOpEnd byte or the end of the instruction. Each
    // one is sized by the select type a1. An entry with the range-low bit is joined to the next by
    // "..", so entries 1 (bit set), 5 and 7 print "1..5,7".
    case kOpCase: {
      out += "Case ";
      uint32_t p = kMapStatementSize;
      bool first = true;
      bool upperNext = false;
      while (p < length && in[p] != kOpEnd) {
        uint32_t size = CaseEntrySize(a1, in + p);
        if (p + size > length) break;
        if (!first) out += upperNext ? ".." : ",";
        AppendCaseValue(out, a1, in + p);
        upperNext = (in[p] & kCaseRangeLow) != 0;
        first = false;
        p += size;
      }
      break;
    }
    case kOpElseCase: out += "ElseCase"; break;
    case kOpEndSelect: out += "EndSelect"; break;
    case kOpCall:
      out += "Call ";
      AppendName(out, names, a1);
      break;
    case kOpReturn:
      out += "Return ";
      // a0 of 1 marks a1 as a system variable code; any other a0 prints a1 as a number.
      if (a0 == 1) out += SystemVariableName(a1);
      else AppendNumber(out, a1);
      break;
    case kOpBreak:
      out += "Break ";
      AppendName(out, names, a2);
      out += ',';
      if (static_cast<uint32_t>(a0) & kBreakSysVarFlag) out += SystemVariableName(a1);
      else AppendNumber(out, a1);
      break;
    case kOpQuit:
      out += "Quit ";
      out += (a0 & kQuitRecDone) ? "RecDone" : "RecSkip";
      out += ',';
      out += (a0 & kQuitEof) ? "EOF" : "Continue";
      break;
    default:
      out += '?';
      break;
  }
  out += '}';
}

// `readable` is size + 1 so the walk can read the closing byte at index `size`. The walk stops
// where MapInstructionLength returns 0. If it stops on a kOpEnd byte, that index is the end;
// otherwise the end is `size`.
uint32_t MapProgramEnd(const MapProgram& program) {
  const uint8_t* code = program.Code();
  uint32_t readable = program.size + 1;
  uint32_t p = 0;
  for (;;) {
    uint32_t n = MapInstructionLength(code, readable, p);
    if (n == 0) break;
    p += n;
  }
  return (p < readable && code[p] == kOpEnd) ? p : program.size;
}

// Four spaces are written per level. A Proc line sets level 1 after itself, and EndProc resets to
// 0 before itself. Loop and Select open a level after their line, and EndLoop and EndSelect close
// one before theirs. Case and ElseCase print one level out, so a Proc holding a Select prints at
// depths 0, 1 (Select), 1 (Case), 2 (body), 1 (EndSelect), 0 (EndProc).
std::string MapTextDump(const MapProgram& program) {
  std::string out;
  const uint8_t* code = program.Code();
  MapNames names = NamesOf(program);
  uint32_t end = MapProgramEnd(program);
  int level = 0;
  uint32_t p = 0;
  while (p < end) {
    // Bounding the walk by `end` keeps the closing byte out of the text.
    uint32_t n = MapInstructionLength(code, end, p);
    if (n == 0) break;
    uint8_t op = code[p];
    if (op == kOpEndProc) level = 0;
    // The level > 0 guard keeps an unmatched closer from making the level negative.
    if ((op == kOpEndLoop || op == kOpEndSelect) && level > 0) --level;
    int shown = (op == kOpCase || op == kOpElseCase) && level > 0 ? level - 1 : level;
    out.append(static_cast<size_t>(shown) * 4, ' ');
    FormatMapInstruction(code + p, n, program.direction, names, out);
    out += "\r\n";
    if (op == kOpProc) level = 1;
    if (op == kOpLoop || op == kOpSelect) ++level;
    p += n;
  }
  return out;
}

std::string MapBinaryDump(const MapProgram& program) {
  // end + 1 bytes are copied, so the byte at index `end` is included.
  return std::string(reinterpret_cast<const char*>(program.Code()), MapProgramEnd(program) + 1);
}

// The file is opened in binary mode so that CR LF line ends and the dump's bytes are written
// unchanged. An open failure shows one box. A write failure shows two: its cause, then the general
// failure.
int WriteMapToolFile(const std::string& osPath, const std::string& bytes) {
  auto box = [](Msg m) {
    AppMessageBox(1, MsgText(m), CurrentRun.runTitle, kMbOk | kMbIconWarning);
  };
  std::FILE* f = std::fopen(osPath.c_str(), "wb");
  if (f == nullptr) {
    box(Msg::MapDumpOpenError);
    return -1;
  }
  // errno is cleared first so that `err` reflects only the write and the flush. When those set
  // nothing, the errno left by fclose is used.
  errno = 0;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // ok is tested after the call, so the flush and the close run even when the write failed.
  ok = std::fflush(f) == 0 && ok;
  int err = errno;
  ok = std::fclose(f) == 0 && ok;
  if (ok) return 0;
  if (err == 0) err = errno;
  box(err == ENOENT ? Msg::MapDumpFileNotFound : err == EIO ? Msg::MapDumpHardwareError
                                                           : Msg::MapDumpUnknownError);
  box(Msg::MapDumpWriteFailed);
  return -1;
}

int DumpMap(const char* mapText, MapDirection direction, bool binary, const std::string& osPath) {
  const MapProgram program = CompileMap(mapText, 0, direction);
  // The whole dump is built before the file is opened.
  return WriteMapToolFile(osPath, binary ? MapBinaryDump(program) : MapTextDump(program));
}

}  // namespace zq
