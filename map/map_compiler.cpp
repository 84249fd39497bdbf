// The map compiler: reads the map text once, left to right, and emits the
// byte-code as it goes; jump addresses of Loop, Select and Case are patched
// at their closing statements. Every table is a fixed array (no allocation).
#include <cstring>

#include "command/errors.h"
#include "command/messages.h"
#include "command/options.h"
#include "command/run_state.h"
#include "map/dates.h"
#include "map/map_program.h"
#include "platform/encoding.h"

namespace zq {

MapProgram CompiledMap;
MapCompilerState MapCompiler;

namespace {

// ---- characters ------------------------------------------------------------

bool IsAsciiLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
uint8_t Upper(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 32) : c; }
bool IsMapEnd(uint8_t c) { return c == 0 || c == ';' || c == '/'; }

// ---- compiler context ------------------------------------------------------------

struct Context {
  const uint8_t* text;
  size_t pos;
  MapDirection direction;
};
Context g;

uint8_t At(size_t p) { return g.text[p]; }
uint8_t Cur() { return g.text[g.pos]; }
void SkipTab() {
  if (Cur() == '\t') ++g.pos;
}

int Fail(int message, size_t position) {
  g.pos = position;
  return message;
}

// ---- tokens ------------------------------------------------------------------------

enum TokKind { kTokEnd, kTokOpen, kTokClose, kTokName, kTokInt, kTokDec, kTokStr, kTokComma,
               kTokColon, kTokRange, kTokBad, kTokOther };

struct Token {
  TokKind kind = kTokEnd;
  size_t start = 0;
  size_t end = 0;
  char name[kMapNameBytes] = {};  // upper-cased, zero-padded (names)
  int64_t value = 0;              // integer part (numbers)
  int64_t fraction = 0;           // 18-digit fraction, carrying the sign of the number
  uint16_t length = 0;            // string bytes, held in gString
};

// The bytes of the last string token read (only one is ever in use: a Case
// value is emitted before the next token is read). Kept out of Token so that
// the compiler's recursion over nested structures stays small on the stack.
uint8_t gString[kMapStringBytes];

// Reads the token after one optional TAB. End characters are not consumed.
void Next(Token& t) {
  SkipTab();
  t.start = g.pos;
  t.value = t.fraction = 0;
  t.length = 0;
  uint8_t c = Cur();
  size_t p = g.pos;
  if (IsMapEnd(c)) {
    t.kind = kTokEnd;
    t.end = p;
    return;
  }
  auto done = [&](TokKind kind, size_t end) {
    t.kind = kind;
    t.end = end;
    g.pos = end;
  };
  switch (c) {
    case '{': return done(kTokOpen, p + 1);
    case '}': return done(kTokClose, p + 1);
    case ',': return done(kTokComma, p + 1);
    case ':': return done(kTokColon, p + 1);
    case '.': return done(At(p + 1) == '.' ? kTokRange : kTokBad, p + (At(p + 1) == '.' ? 2 : 1));
    default: break;
  }
  if (c == '\'') {
    ++p;
    int chars = 0;
    for (;;) {
      uint8_t d = At(p);
      if (d == '\'') break;
      if (d == '\\') {
        ++p;
        d = At(p);
        if (d == 0) return done(kTokBad, p);
      } else if (d < 0x20 || d == '*' || d == '?') {
        return done(kTokBad, p);  // the string breaks off without its closing apostrophe
      }
      int width = (IsCp932Lead(d) && IsCp932Trail(At(p + 1))) ? 2 : 1;
      if (++chars > kMapStringChars) return done(kTokBad, p);
      for (int i = 0; i < width; ++i) gString[t.length++] = At(p++);
    }
    if (t.length == 0) return done(kTokBad, p + 1);  // '' is no string
    return done(kTokStr, p + 1);
  }
  if (c == '-' || IsDigit(c)) {
    bool negative = c == '-';
    if (negative) ++p;
    if (!IsDigit(At(p))) return done(kTokBad, p);
    int digits = 0;
    uint64_t whole = 0;
    while (IsDigit(At(p))) {
      whole = whole * 10 + (At(p++) - '0');
      if (++digits > kMapNumberDigits) {
        while (IsDigit(At(p))) ++p;
        return done(kTokBad, p);
      }
    }
    TokKind kind = kTokInt;
    uint64_t fraction = 0;
    if (At(p) == '.' && At(p + 1) != '.') {
      ++p;
      if (!IsDigit(At(p))) return done(kTokBad, p);
      int places = 0;
      while (IsDigit(At(p))) {
        fraction = fraction * 10 + (At(p++) - '0');
        ++places;
        if (++digits > kMapNumberDigits) {
          while (IsDigit(At(p))) ++p;
          return done(kTokBad, p);
        }
      }
      for (; places < kMapNumberDigits; ++places) fraction *= 10;
      kind = kTokDec;
    }
    // A negative number keeps its sign in both parts, so that -0.5 stays below 0.
    t.value = negative ? -static_cast<int64_t>(whole) : static_cast<int64_t>(whole);
    t.fraction = negative ? -static_cast<int64_t>(fraction) : static_cast<int64_t>(fraction);
    return done(kind, p);
  }
  bool lead = IsCp932Lead(c) && IsCp932Trail(At(p + 1));
  if (IsAsciiLetter(c) || lead) {
    int chars = 0;
    size_t bytes = 0;
    std::memset(t.name, 0, sizeof t.name);
    for (;;) {
      uint8_t d = At(p);
      int width;
      if (IsAsciiLetter(d) || IsDigit(d)) {
        width = 1;
      } else if (IsCp932Lead(d) && IsCp932Trail(At(p + 1))) {
        width = 2;
      } else {
        break;
      }
      if (++chars > kMapNameChars) {
        // Too long: the whole run is one malformed token.
        for (;;) {
          d = At(p);
          if (IsAsciiLetter(d) || IsDigit(d)) ++p;
          else if (IsCp932Lead(d) && IsCp932Trail(At(p + 1))) p += 2;
          else break;
        }
        return done(kTokBad, p);
      }
      for (int i = 0; i < width; ++i) {
        t.name[bytes++] = static_cast<char>(width == 1 ? Upper(At(p)) : At(p));
        ++p;
      }
    }
    return done(kTokName, p);
  }
  return done(kTokOther, p + ((IsCp932Lead(c) && At(p + 1) != 0) ? 2 : 1));
}

void Peek(Token& t) {
  size_t save = g.pos;
  Next(t);
  g.pos = save;
}

// ---- emission ------------------------------------------------------------------------

bool Fits(size_t n) { return CompiledMap.size + n <= kMapProgramSize - 1; }  // room for the 0xFF

bool EmitBytes(const uint8_t* p, size_t n) {
  if (!Fits(n)) return false;
  std::memcpy(CompiledMap.code + CompiledMap.size, p, n);
  CompiledMap.size += static_cast<uint32_t>(n);
  return true;
}

void PutArg(uint8_t* p, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  p[0] = u & 0xFF;
  p[1] = (u >> 8) & 0xFF;
  p[2] = (u >> 16) & 0xFF;
  p[3] = (u >> 24) & 0xFF;
}

// Emits a statement; *address receives its code address. False: no room.
bool EmitStatement(uint8_t op, int32_t a0, int32_t a1, int32_t a2, uint32_t* address = nullptr) {
  uint8_t s[kMapStatementSize];
  s[0] = op;
  PutArg(s + 1, a0);
  PutArg(s + 5, a1);
  PutArg(s + 9, a2);
  if (address != nullptr) *address = CompiledMap.size;
  return EmitBytes(s, sizeof s);
}

void PatchA0(uint32_t address, int32_t value) { PutArg(CompiledMap.code + address + 1, value); }

// ---- names ----------------------------------------------------------------------------

unsigned Hash(const char* name) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < kMapNameBytes && name[i] != 0; ++i)
    h = (h ^ static_cast<uint8_t>(name[i])) * 16777619u;
  return h % kMapSymbolSlots;
}

// The slot holding `name` (live or deleted), else -1 with *freeSlot the first
// free slot met (-1 when the table is full).
int FindSlot(const char* name, int* freeSlot) {
  unsigned h = Hash(name);
  *freeSlot = -1;
  for (int i = 0; i < kMapSymbolSlots; ++i) {
    int s = static_cast<int>((h + i) % kMapSymbolSlots);
    MapSymbol& sym = MapCompiler.symbols[s];
    if (sym.kind == kSymFree) {
      *freeSlot = s;
      return -1;
    }
    if (std::memcmp(sym.name, name, kMapNameBytes) == 0) return s;
  }
  return -1;
}

// The live symbol of a name, nullptr when absent (a deleted label is absent).
const MapSymbol* Lookup(const char* name) {
  int freeSlot;
  int s = FindSlot(name, &freeSlot);
  if (s < 0 || MapCompiler.symbols[s].deleted) return nullptr;
  return &MapCompiler.symbols[s];
}

bool IsReserved(const Token& t, int word) {
  if (t.kind != kTokName) return false;
  const MapSymbol* s = Lookup(t.name);
  return s != nullptr && s->kind == kSymReserved && s->value == word;
}

void Predefine(const char* upperName, uint8_t kind, uint16_t value) {
  char name[kMapNameBytes] = {};
  std::memcpy(name, upperName, strnlen(upperName, kMapNameBytes));  // a fixed field, not a C string
  int freeSlot;
  FindSlot(name, &freeSlot);
  MapSymbol& sym = MapCompiler.symbols[freeSlot];
  std::memcpy(sym.name, name, kMapNameBytes);
  sym.kind = kind;
  sym.deleted = 0;
  sym.value = value;
  ++MapCompiler.symbolsUsed;
}

// Adds the spelling of a name token to the MapNameList and returns its number.
// An identical spelling already listed is shared. When the list is full a
// spelling that differs only in case is shared instead; 0 when there is none,
// so the list is never written past.
int AddName(const Token& t) {
  char spelling[kMapNameBytes] = {};
  size_t n = t.end - t.start;
  if (n > kMapNameBytes) n = kMapNameBytes;
  for (size_t i = 0; i < n && g.text[t.start + i] > 0x20; ++i)
    spelling[i] = static_cast<char>(g.text[t.start + i]);
  for (int i = 0; i < MapCompiler.nameCount; ++i)
    if (std::memcmp(MapCompiler.names[i], spelling, kMapNameBytes) == 0) return i + 1;
  if (MapCompiler.nameCount < kMapNameMax) {
    std::memcpy(MapCompiler.names[MapCompiler.nameCount], spelling, kMapNameBytes);
    return ++MapCompiler.nameCount;
  }
  for (int i = 0; i < MapCompiler.nameCount; ++i) {
    bool same = true;
    for (size_t k = 0; k < kMapNameBytes && same; ++k)
      same = Upper(static_cast<uint8_t>(MapCompiler.names[i][k])) ==
             Upper(static_cast<uint8_t>(spelling[k]));
    if (same) return i + 1;
  }
  return 0;
}

// ---- statement heads -------------------------------------------------------------------

struct Head {
  bool hasLabel = false;
  bool labelBad = false;
  size_t labelPos = 0;
  Token label;
  Token keyword;
};

// After "{": an optional label (a token followed by ":") and the keyword.
void ReadHead(Head& h) {
  Token first;
  Next(first);
  if (first.kind == kTokColon) {  // ":" with no name before it
    h.hasLabel = h.labelBad = true;
    h.labelPos = first.start;
    Next(h.keyword);
    return;
  }
  Token colon;
  Peek(colon);
  if (colon.kind == kTokColon) {
    Next(colon);
    h.hasLabel = true;
    h.labelBad = first.kind != kTokName;
    h.labelPos = first.start;
    h.label = first;
    Next(h.keyword);
    return;
  }
  h.keyword = first;
}

// The statement that ended a body, handed to the enclosing construct.
struct Closer {
  int word = 0;  // reserved word number
  bool hasLabel = false;
  size_t labelPos = 0;
  size_t keywordPos = 0;
};

int ExpectClose(int message) {
  Token t;
  Next(t);
  return t.kind == kTokClose ? 0 : Fail(message, t.start);
}

// ---- field items ------------------------------------------------------------------------

// The keyword rule: the first character and every character that is not a
// lower-case letter, '-' or '_' must be typed; each run of such optional
// characters after a typed one may be cut short. ASCII case is ignored.
bool MatchItemKeyword(const char* keyword, size_t* length) {
  size_t i = g.pos;
  size_t k = 0;
  while (keyword[k] != 0) {
    int matched = 0;
    while (keyword[k] != 0 && At(i) != 0 &&
           Upper(static_cast<uint8_t>(keyword[k])) == Upper(At(i))) {
      ++i;
      ++k;
      ++matched;
    }
    if (matched == 0) return false;
    while ((keyword[k] >= 'a' && keyword[k] <= 'z') || keyword[k] == '-' || keyword[k] == '_') ++k;
  }
  *length = i - g.pos;
  return true;
}

constexpr size_t kParamMax = 255;  // a parameter's length is one byte

// A compiled expression at the cursor: >0 bytes, 0 none, -1 malformed.
int Expression(uint8_t* out, size_t capacity) {
  size_t cursor = g.pos;
  int n = CompileExpression(reinterpret_cast<const char*>(g.text), &cursor, out, capacity);
  if (n > 0) g.pos = cursor;
  return n;
}

// An expression evaluated now ("." and "$" are 0): the value, -1 none, -2 bad.
long ConstantExpression() {
  uint8_t form[kParamMax];
  int n = Expression(form, sizeof form);
  if (n == 0) return -1;
  if (n < 0) return -2;
  long v = EvaluateExpression(form, 0, 0);
  return v < 0 ? -2 : v;
}

bool ReadSmallNumber(int* value) {
  if (!IsDigit(Cur())) return false;
  long v = 0;
  while (IsDigit(Cur())) {
    if (v < 1000) v = v * 10 + (Cur() - '0');
    ++g.pos;
  }
  *value = static_cast<int>(v);
  return true;
}

// Each parameter reader fills data/length (length 0 = empty) and returns 0 or
// the message number; the cursor ends after what was used.
int ReadWidth(uint8_t* data, size_t* length) {
  size_t start = g.pos;
  int n = Expression(data, kParamMax);
  if (n < 0) return Fail(3, start);
  *length = static_cast<size_t>(n);
  return 0;
}

int ReadPicture(uint8_t* data, size_t* length) {
  size_t start = g.pos;
  uint8_t flags = 0, isSigned = 0;
  bool any = false;
  switch (Cur()) {
    case '-': case 'S': case 's': flags |= 0x80; isSigned = 1; any = true; ++g.pos; break;
    case 'U': case 'u': any = true; ++g.pos; break;
    case 'B': case 'b': flags |= 0x20; any = true; ++g.pos; break;
    default: break;
  }
  if (Cur() == '0') {
    flags |= 0x40;
    any = true;
    ++g.pos;
  }
  long digits = ConstantExpression();
  if (digits == -1 && !any) {
    *length = 0;  // empty picture
    return 0;
  }
  if (digits < 1 || digits > kMapNumberDigits) return Fail(2, start);
  long decimals = 0;
  if (Cur() == '.' || Cur() == 'V' || Cur() == 'v') {
    ++g.pos;
    decimals = ConstantExpression();
    if (decimals < 0 || decimals > kMapNumberDigits) return Fail(2, start);
  }
  if (digits + decimals > kMapNumberDigits) return Fail(2, start);
  data[0] = 'p';
  data[1] = flags;
  data[2] = isSigned;
  data[3] = static_cast<uint8_t>(digits);
  data[4] = decimals > 0 ? 1 : 0;
  data[5] = static_cast<uint8_t>(decimals);
  *length = 6;
  return 0;
}

int ReadBinaryPicture(uint8_t* data, size_t* length) {
  size_t start = g.pos;
  if (Cur() != 'I' && Cur() != 'i') {
    *length = 0;
    return 0;
  }
  ++g.pos;
  if (Cur() < '1' || Cur() > '8') return Fail(77, start);
  uint8_t flags = static_cast<uint8_t>(Cur() - '1');
  ++g.pos;
  if (Cur() == 'N' || Cur() == 'n') {
    flags |= 0x20;
    ++g.pos;
  } else if (Cur() == 'X' || Cur() == 'x') {
    flags |= 0x10;
    ++g.pos;
  }
  uint8_t isSigned = 0;
  if (Cur() == '-' || Cur() == 'S' || Cur() == 's') {
    flags |= 0x80;
    isSigned = 1;
    ++g.pos;
  } else if (Cur() == 'U' || Cur() == 'u') {
    ++g.pos;
  }
  if (Cur() == '0') {
    flags |= 0x40;
    ++g.pos;
  }
  int digits = 0;
  if (IsDigit(Cur()) && (!ReadSmallNumber(&digits) || digits < 1 || digits > kMapNumberDigits))
    return Fail(77, start);
  int decimals = 0;
  if (Cur() == '.' || Cur() == 'V' || Cur() == 'v') {
    ++g.pos;
    if (!ReadSmallNumber(&decimals) || decimals > kMapNumberDigits) return Fail(77, start);
  }
  if (digits + decimals > kMapNumberDigits) return Fail(77, start);
  data[0] = 'i';
  data[1] = flags;
  data[2] = isSigned;
  data[3] = static_cast<uint8_t>(digits);
  data[4] = decimals > 0 ? 1 : 0;
  data[5] = static_cast<uint8_t>(decimals);
  *length = 6;
  return 0;
}

// The letters (and, for masks, '-') at the cursor.
size_t WordLength(bool withHyphen) {
  size_t n = 0;
  while (IsAsciiLetter(At(g.pos + n)) || (withHyphen && At(g.pos + n) == '-')) ++n;
  return n;
}

bool SameWord(size_t n, const char* word) {
  if (std::strlen(word) != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (Upper(At(g.pos + i)) != Upper(static_cast<uint8_t>(word[i]))) return false;
  return true;
}

int ReadYear(uint8_t* data, size_t* length) {
  size_t start = g.pos;
  uint8_t c = Upper(Cur());
  if (c != 'W' && c != 'S') {
    *length = 0;  // left empty: that side keeps its rule
    return 0;
  }
  ++g.pos;
  long value;
  size_t n = WordLength(false);
  if (c == 'S' && n > 0) {
    // "S" with a leading part of "Showa" or "Heisei".
    static constexpr const char* kEras[2] = {"SHOWA", "HEISEI"};
    static constexpr long kShift[2] = {25, 88};
    value = -2;
    for (int e = 0; e < 2; ++e) {
      bool prefix = n <= std::strlen(kEras[e]);
      for (size_t i = 0; prefix && i < n; ++i) prefix = Upper(At(g.pos + i)) == kEras[e][i];
      if (prefix) value = kShift[e];
    }
    if (value < 0) return Fail(4, start);
    g.pos += n;
  } else {
    value = ConstantExpression();
    if (value < 0 || value > 99) return Fail(4, start);
  }
  data[0] = c == 'W' ? 0 : 1;
  data[1] = static_cast<uint8_t>(value);
  *length = 2;
  return 0;
}

int ReadDelimiter(uint8_t* data, size_t* length) {
  size_t n = WordLength(false);
  if (n == 0) {
    *length = 0;
    return 0;
  }
  for (int i = 0; i < 3; ++i) {
    if (SameWord(n, kMapDelimiters[i])) {
      g.pos += n;
      data[0] = static_cast<uint8_t>(i);
      *length = 1;
      return 0;
    }
  }
  return Fail(4, g.pos);
}

int ReadMask(uint8_t* data, size_t* length) {
  size_t n = WordLength(true);
  if (n == 0) {
    *length = 0;
    return 0;
  }
  const int mask = DateMaskIndex(std::string_view(reinterpret_cast<const char*>(g.text + g.pos), n));
  if (mask < 0) return Fail(4, g.pos);
  g.pos += n;
  data[0] = static_cast<uint8_t>(mask);
  *length = 1;
  return 0;
}

int ReadParam(MapParamKind kind, uint8_t* data, size_t* length) {
  switch (kind) {
    case kParamWidth: return ReadWidth(data, length);
    case kParamPicture: return ReadPicture(data, length);
    case kParamBinary: return ReadBinaryPicture(data, length);
    case kParamYear: return ReadYear(data, length);
    case kParamDelim: return ReadDelimiter(data, length);
    case kParamMask: return ReadMask(data, length);
    default: *length = 0; return 0;
  }
}

// What a class asks of its parameters. `given` tells for slots 0 and 1 whether
// the slot was present (0 missing, 1 empty, 2 with data). Returns 0 or the
// message, with *slot the parameter at fault.
int CheckClass(int itemClass, MapDirection dir, const int given[2], int* slot) {
  bool h2w = dir == HostToWin;
  auto blank = [&](int i) { return given[i] < 2; };
  auto fault = [&](int message, int s) {
    *slot = s;
    return message;
  };
  switch (itemClass) {
    case 1:  // the picture is required
      if (h2w ? blank(0) : blank(1)) return fault(2, h2w ? 0 : 1);
      break;
    case 9:
      if (h2w ? blank(1) : blank(0)) return fault(2, h2w ? 1 : 0);
      break;
    case 5:  // at least one picture
      if (blank(0) && blank(1)) return fault(2, 1);
      break;
    case 7:
      if (blank(0)) return fault(4, 0);
      break;
    case 8:
      if (blank(0)) return fault(4, 0);
      if (given[1] == 0) return fault(5, 1);
      if (blank(1)) return fault(4, 1);
      break;
    case 10:
    case 12:
      if (blank(1)) return fault(77, 1);
      break;
    case 11:
    case 13:
      if (blank(0)) return fault(77, 0);
      break;
    case 14:
      if (blank(0) && blank(1)) return fault(77, 1);
      break;
    default:
      break;
  }
  return 0;
}

int CompileItem() {
  size_t itemStart = g.pos;
  const MapItemKeyword* row = MapItemTable(g.direction);
  size_t used = 0;
  for (; row->keyword != nullptr; ++row)
    if (MatchItemKeyword(row->keyword, &used)) break;
  if (row->keyword == nullptr) return Fail(1, itemStart);
  g.pos += used;
  uint32_t itemAddress = CompiledMap.size;
  uint8_t head[2] = {row->opcode, 0};
  if (!EmitBytes(head, 2)) return kMapErrorCodeFull;
  const MapParamKind* kinds = MapClassKinds(row->itemClass, g.direction);
  if (kinds[0] == kParamNone) return 0;
  SkipTab();
  int given[2] = {0, 0};
  size_t paramStart[2] = {itemStart, itemStart};
  int count = 0;
  for (int i = 0; i < 2 && kinds[i] != kParamNone; ++i) {
    paramStart[i] = g.pos;
    uint8_t data[kParamMax + 1];
    size_t length = 0;
    int r = ReadParam(kinds[i], data, &length);
    if (r != 0) return r;
    uint8_t len = static_cast<uint8_t>(length);
    if (!Fits(1 + length)) return kMapErrorCodeFull;
    EmitBytes(&len, 1);
    EmitBytes(data, length);
    given[i] = length > 0 ? 2 : 1;
    ++count;
    if (i == 1 || kinds[i + 1] == kParamNone) break;
    if (Cur() == ':') {
      ++g.pos;
    } else if (Cur() == '\t' && At(g.pos + 1) == ':') {
      g.pos += 2;
    } else {
      break;  // the item ends before its next parameter
    }
    SkipTab();
  }
  // An empty parameter is shown where it stands, a missing one with its item.
  int slot = 0;
  if (int check = CheckClass(row->itemClass, g.direction, given, &slot))
    return Fail(check, given[slot] == 0 ? itemStart : paramStart[slot]);
  CompiledMap.code[itemAddress + 1] = static_cast<uint8_t>(count);
  return 0;
}

// Items until the next "{" or the end of the text (left at the cursor).
int CompileItems() {
  for (;;) {
    int r = CompileItem();
    if (r != 0) return r;
    size_t save = g.pos;
    SkipTab();
    uint8_t c = Cur();
    if (c == '{' || IsMapEnd(c)) {
      g.pos = save;
      return 0;
    }
    // The TAB before the next item stays skipped: an item starts with its keyword.
  }
}

// ---- statements -------------------------------------------------------------------------

int CompileBody(Closer& closer);

// Enters a Loop or Select label at the current level; *number gets its name number.
int EnterLabel(const Head& h, int* number) {
  *number = 0;
  if (!h.hasLabel) return 0;
  int freeSlot;
  int s = FindSlot(h.label.name, &freeSlot);
  if (s >= 0) {
    MapSymbol& sym = MapCompiler.symbols[s];
    if (sym.kind == kSymReserved || sym.kind == kSymSysVar) return Fail(22, h.labelPos);
    if (!sym.deleted) return Fail(21, h.labelPos);
  } else {
    if (freeSlot < 0) return Fail(15, h.labelPos);
    s = freeSlot;
    std::memcpy(MapCompiler.symbols[s].name, h.label.name, kMapNameBytes);
    ++MapCompiler.symbolsUsed;
  }
  MapSymbol& sym = MapCompiler.symbols[s];
  sym.kind = kSymLabel;
  sym.deleted = 0;
  sym.value = static_cast<uint16_t>(MapCompiler.level);
  *number = AddName(h.label);
  if (*number == 0) return Fail(15, h.labelPos);
  return 0;
}

// Marks a label deleted when its structure ends: only the same name may take the slot again.
int CloseLabel(const Head& h) {
  if (!h.hasLabel) return 0;
  int freeSlot;
  int s = FindSlot(h.label.name, &freeSlot);
  if (s < 0 || MapCompiler.symbols[s].kind != kSymLabel || MapCompiler.symbols[s].deleted)
    return Fail(23, h.labelPos);
  MapCompiler.symbols[s].deleted = 1;
  return 0;
}

int CompileLoop(const Head& h) {
  ++MapCompiler.level;
  int labelNumber;
  if (int r = EnterLabel(h, &labelNumber)) return r;
  Token count;
  Next(count);
  if (count.kind != kTokInt) return Fail(25, count.start);
  if (count.value < 0 || count.value > kMapLoopCountMax) return Fail(26, count.start);
  if (int r = ExpectClose(27)) return r;
  uint32_t loopAddress;
  if (!EmitStatement(kOpLoop, 0, static_cast<int32_t>(count.value), labelNumber, &loopAddress))
    return kMapErrorCodeFull;
  Closer closer;
  if (int r = CompileBody(closer)) return r;
  if (closer.word != kRwEndLoop) return Fail(28, closer.keywordPos);
  if (closer.hasLabel) return Fail(24, closer.labelPos);
  if (int r = ExpectClose(29)) return r;
  if (!EmitStatement(kOpEndLoop, 0, 0, 0)) return kMapErrorCodeFull;
  PatchA0(loopAddress, static_cast<int32_t>(CompiledMap.size));
  if (int r = CloseLabel(h)) return r;
  --MapCompiler.level;
  return 0;
}

// Messages of the value lists by type: bad value, other name, bad range, no value, too many.
constexpr int kCaseMessages[3][5] = {{40, 41, 42, 43, 44}, {45, 46, 47, 48, 49}, {50, 51, 52, 53, 54}};

void PutInt64(uint8_t* p, int64_t v) {
  uint64_t u = static_cast<uint64_t>(v);
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

// One value of the Select type; 0 emitted, -1 not a value, else a message/full code.
int EmitCaseValue(int type, const Token& t, uint32_t* kindAddress) {
  uint8_t entry[3 + kMapStringBytes];
  size_t n = 0;
  int word = 0;
  if (t.kind == kTokName) {
    const MapSymbol* s = Lookup(t.name);
    if (s != nullptr && s->kind == kSymReserved) word = s->value;
  }
  if (type == 0 || type == 1) {
    int64_t value, fraction = 0;
    if (t.kind == kTokInt || (type == 1 && t.kind == kTokDec)) {
      entry[0] = kCaseLiteral;
      value = t.value;
      fraction = t.kind == kTokDec ? t.fraction : 0;
    } else if (word == kRwMin) {
      entry[0] = kCaseMin;
      value = static_cast<int64_t>(0x8000000000000001ULL);
    } else if (word == kRwMax) {
      entry[0] = kCaseMax;
      value = 0x7FFFFFFFFFFFFFFELL;
    } else {
      return t.kind == kTokName ? kCaseMessages[type][1] : kCaseMessages[type][0];
    }
    PutInt64(entry + 1, value);
    n = 9;
    if (type == 1) {
      PutInt64(entry + 9, fraction);
      n = 17;
    }
  } else {
    if (t.kind == kTokStr) {
      entry[0] = kCaseLiteral;
      entry[1] = static_cast<uint8_t>(t.length >> 8);
      entry[2] = static_cast<uint8_t>(t.length & 0xFF);
      std::memcpy(entry + 3, gString, t.length);
      n = 3 + t.length;
    } else if (word == kRwSpace || word == kRwLowValue || word == kRwHighValue) {
      entry[0] = word == kRwSpace ? kCaseSpace : word == kRwLowValue ? kCaseLowValue : kCaseHighValue;
      entry[1] = entry[2] = 0;
      n = 3;
    } else {
      return t.kind == kTokName ? kCaseMessages[type][1] : kCaseMessages[type][0];
    }
  }
  *kindAddress = CompiledMap.size;
  return EmitBytes(entry, n) ? 0 : kMapErrorCodeFull;
}

// The values of a Case up to (not including) its "}".
int CompileCaseValues(int type) {
  const int* msg = kCaseMessages[type];
  int count = 0;
  bool expectUpper = false;
  for (;;) {
    Token t;
    Next(t);
    if (t.kind == kTokClose || t.kind == kTokRange || t.kind == kTokEnd || t.kind == kTokComma) {
      if (expectUpper) return Fail(msg[2], t.start);
      if (t.kind == kTokRange) return Fail(msg[2], t.start);
      if (t.kind == kTokClose && count == 0) return Fail(msg[3], t.start);
      if (t.kind == kTokEnd && count == 0) return Fail(msg[3], t.start);
      return Fail(msg[0], t.start);
    }
    if (!expectUpper && ++count > kMapCaseValuesMax) return Fail(msg[4], t.start);
    uint32_t kindAddress = 0;
    int r = EmitCaseValue(type, t, &kindAddress);
    if (r != 0) return r == kMapErrorCodeFull ? r : Fail(r, t.start);
    bool wasUpper = expectUpper;
    expectUpper = false;
    Token sep;
    Peek(sep);
    if (sep.kind == kTokComma) {
      Next(sep);
    } else if (sep.kind == kTokRange) {
      Next(sep);
      if (wasUpper) return Fail(msg[2], sep.start);
      CompiledMap.code[kindAddress] |= kCaseRangeLow;
      expectUpper = true;
    } else {
      return 0;
    }
  }
}

int CompileSelect(const Head& h) {
  ++MapCompiler.level;
  int labelNumber;
  if (int r = EnterLabel(h, &labelNumber)) return r;
  Token typeToken;
  Next(typeToken);
  int type = IsReserved(typeToken, kRwInt) ? 0 : IsReserved(typeToken, kRwDec) ? 1
             : IsReserved(typeToken, kRwStr) ? 2 : -1;
  if (type < 0) return Fail(30, typeToken.start);
  if (int r = ExpectClose(31)) return r;
  uint32_t selectAddress;
  if (!EmitStatement(kOpSelect, 0, type, labelNumber, &selectAddress)) return kMapErrorCodeFull;
  SkipTab();
  if (Cur() == '{' || IsMapEnd(Cur())) return Fail(32, g.pos);
  if (int r = CompileItems()) return r;
  SkipTab();
  if (IsMapEnd(Cur())) return Fail(33, g.pos);
  ++g.pos;  // the "{" of the first clause
  Head clause;
  ReadHead(clause);
  if (clause.keyword.kind != kTokName) return Fail(34, clause.keyword.start);
  if (!IsReserved(clause.keyword, kRwCase)) return Fail(35, clause.keyword.start);
  if (clause.hasLabel) return Fail(24, clause.labelPos);
  Closer closer;
  for (;;) {
    uint32_t caseAddress;
    if (!EmitStatement(kOpCase, 0, type, 0, &caseAddress)) return kMapErrorCodeFull;
    if (int r = CompileCaseValues(type)) return r;
    if (int r = ExpectClose(39)) return r;
    uint8_t end = kOpEnd;
    if (!EmitBytes(&end, 1)) return kMapErrorCodeFull;
    if (int r = CompileBody(closer)) return r;
    PatchA0(caseAddress, static_cast<int32_t>(CompiledMap.size));
    if (closer.word != kRwCase) break;
    if (closer.hasLabel) return Fail(24, closer.labelPos);
  }
  if (closer.word == kRwElseCase) {
    if (closer.hasLabel) return Fail(24, closer.labelPos);
    if (int r = ExpectClose(36)) return r;
    if (!EmitStatement(kOpElseCase, 0, 0, 0)) return kMapErrorCodeFull;
    if (int r = CompileBody(closer)) return r;
  }
  if (closer.word != kRwEndSelect) return Fail(37, closer.keywordPos);
  if (closer.hasLabel) return Fail(24, closer.labelPos);
  if (int r = ExpectClose(38)) return r;
  if (!EmitStatement(kOpEndSelect, 0, 0, 0)) return kMapErrorCodeFull;
  PatchA0(selectAddress, static_cast<int32_t>(CompiledMap.size));
  if (int r = CloseLabel(h)) return r;
  --MapCompiler.level;
  return 0;
}

int CompileCall(size_t keywordPos) {
  Token name;
  Next(name);
  if (name.kind != kTokName) return Fail(55, name.start);
  if (int r = ExpectClose(56)) return r;
  int freeSlot;
  int s = FindSlot(name.name, &freeSlot);
  int procedure;
  if (s >= 0 && !MapCompiler.symbols[s].deleted) {
    const MapSymbol& sym = MapCompiler.symbols[s];
    if (sym.kind != kSymProc && sym.kind != kSymCalledProc) return Fail(57, name.start);
    procedure = sym.value;
  } else {
    if (s < 0) {
      if (freeSlot < 0) return Fail(58, name.start);
      s = freeSlot;
      ++MapCompiler.symbolsUsed;
    }
    if (MapCompiler.procCount >= kMapProcMax) return Fail(58, name.start);
    procedure = ++MapCompiler.procCount;
    MapCompiler.procAddress[procedure] = 0;
    MapCompiler.procFirstCall[procedure] = 0;
    MapSymbol& sym = MapCompiler.symbols[s];
    std::memcpy(sym.name, name.name, kMapNameBytes);
    sym.kind = kSymCalledProc;
    sym.deleted = 0;
    sym.value = static_cast<uint16_t>(procedure);
  }
  int number = AddName(name);
  if (number == 0) return Fail(58, name.start);
  if (!EmitStatement(kOpCall, procedure, number, 0)) return kMapErrorCodeFull;
  if (MapCompiler.callCount < kMapCallMax)
    MapCompiler.calls[MapCompiler.callCount++] = {static_cast<uint16_t>(procedure),
                                                  static_cast<uint32_t>(keywordPos)};
  // The first Call of every procedure is also kept with the procedure, so that
  // Calls beyond the list's 2,000 are checked too.
  if (MapCompiler.procFirstCall[procedure] == 0)
    MapCompiler.procFirstCall[procedure] = static_cast<uint32_t>(keywordPos) + 1;
  return 0;
}

// A system variable name token: its code 128-130, or 0.
int SystemVariable(const Token& t) {
  if (t.kind != kTokName) return 0;
  const MapSymbol* s = Lookup(t.name);
  return (s != nullptr && s->kind == kSymSysVar) ? s->value : 0;
}

// The operand of Return and of a Break code: an integer from -32768 to 32767
// or a system variable. 0 with *value (the number or the variable code) and
// *sysVar set; `rangeMessage` or `nameMessage` at the token; -1 when the
// token is neither a number nor a name.
int ReadStatementValue(const Token& t, int rangeMessage, int nameMessage, int32_t* value, bool* sysVar) {
  *sysVar = false;
  if (t.kind == kTokInt) {
    if (t.value < -32768 || t.value > 32767) return Fail(rangeMessage, t.start);
    *value = static_cast<int32_t>(t.value);
    return 0;
  }
  if (t.kind != kTokName) return -1;
  *value = SystemVariable(t);
  if (*value == 0) return Fail(nameMessage, t.start);
  *sysVar = true;
  return 0;
}

int CompileReturn() {
  Token t;
  Next(t);
  if (t.kind == kTokClose) return EmitStatement(kOpReturn, 0, 0, 0) ? 0 : kMapErrorCodeFull;
  int32_t value = 0;
  bool sysVar;
  int r = ReadStatementValue(t, 61, 62, &value, &sysVar);
  if (r < 0) return Fail(59, t.start);
  if (r > 0) return r;
  if (int c = ExpectClose(60)) return c;
  return EmitStatement(kOpReturn, sysVar ? 1 : 0, value, 0) ? 0 : kMapErrorCodeFull;
}

// After the first operand of Break or Quit: "," (*comma set, a second operand
// follows) or the closing "}"; anything else is `message`.
int CommaOrClose(int message, bool* comma) {
  Token t;
  Next(t);
  *comma = t.kind == kTokComma;
  return *comma || t.kind == kTokClose ? 0 : Fail(message, t.start);
}

int CompileBreak(size_t keywordPos) {
  if (MapCompiler.level < 2) return Fail(63, keywordPos);
  int32_t target = MapCompiler.level, code = 0, labelNumber = 0;
  bool sysVar = false;
  Token t;
  Next(t);
  bool readCode = false;
  if (t.kind == kTokName) {
    const MapSymbol* s = Lookup(t.name);
    if (s == nullptr || s->kind != kSymLabel) return Fail(65, t.start);
    target = s->value;
    labelNumber = AddName(t);
    if (int r = CommaOrClose(66, &readCode)) return r;
  } else if (t.kind == kTokComma) {
    readCode = true;
  } else if (t.kind != kTokClose) {
    return Fail(64, t.start);
  }
  if (readCode) {
    Token c;
    Next(c);
    if (c.kind != kTokClose) {
      int r = ReadStatementValue(c, 69, 68, &code, &sysVar);
      if (r < 0) return Fail(67, c.start);
      if (r > 0) return r;
      if (int e = ExpectClose(70)) return e;
    }
  }
  uint32_t a0 = static_cast<uint32_t>(target) | (sysVar ? 0x80000000u : 0);
  return EmitStatement(kOpBreak, static_cast<int32_t>(a0), code, labelNumber) ? 0
                                                                              : kMapErrorCodeFull;
}

int CompileQuit() {
  int32_t mode = 0;
  Token t;
  Next(t);
  bool afterComma = false;
  if (t.kind == kTokName) {
    if (IsReserved(t, kRwRecSkip)) mode = 0;
    else if (IsReserved(t, kRwRecDone)) mode = 2;
    else return Fail(72, t.start);
    if (int r = CommaOrClose(73, &afterComma)) return r;
  } else if (t.kind == kTokComma) {
    afterComma = true;
  } else if (t.kind != kTokClose) {
    return Fail(71, t.start);
  }
  if (afterComma) {
    Token e;
    Next(e);
    if (e.kind == kTokName) {
      if (IsReserved(e, kRwEof)) mode += 1;
      else if (!IsReserved(e, kRwContinue)) return Fail(75, e.start);
      if (int r = ExpectClose(76)) return r;
    } else if (e.kind != kTokClose) {
      return Fail(74, e.start);
    }
  }
  return EmitStatement(kOpQuit, mode, 0, 0) ? 0 : kMapErrorCodeFull;
}

// A statement inside a body, after its "{". A closing keyword is handed back
// in `closer` (closes = true) for the enclosing construct to check.
int CompileStatement(Closer& closer, bool* closes) {
  *closes = false;
  Head h;
  ReadHead(h);
  const Token& kw = h.keyword;
  if (kw.kind != kTokName) return Fail(19, kw.start);
  const MapSymbol* sym = Lookup(kw.name);
  if (sym == nullptr) return Fail(19, kw.start);
  if (sym->kind != kSymReserved) return Fail(20, kw.start);
  int word = sym->value;
  switch (word) {
    case kRwLoop:
    case kRwSelect:
      if (h.hasLabel && h.labelBad) return Fail(18, h.labelPos);
      return word == kRwLoop ? CompileLoop(h) : CompileSelect(h);
    case kRwCall:
    case kRwReturn:
    case kRwBreak:
    case kRwQuit:
      if (h.hasLabel) return Fail(24, h.labelPos);
      if (word == kRwCall) return CompileCall(kw.start);
      if (word == kRwReturn) return CompileReturn();
      if (word == kRwBreak) return CompileBreak(kw.start);
      return CompileQuit();
    case kRwProc:
    case kRwEndProc:
    case kRwEndLoop:
    case kRwEndSelect:
    case kRwCase:
    case kRwElseCase:
      *closes = true;
      closer.word = word;
      closer.hasLabel = h.hasLabel;
      closer.labelPos = h.labelPos;
      closer.keywordPos = kw.start;
      return 0;
    default:
      return Fail(20, kw.start);
  }
}

int CompileBody(Closer& closer) {
  for (;;) {
    SkipTab();
    uint8_t c = Cur();
    if (IsMapEnd(c)) return Fail(17, g.pos);
    if (c == '{') {
      ++g.pos;
      bool closes;
      if (int r = CompileStatement(closer, &closes)) return r;
      if (closes) return 0;
      continue;
    }
    if (int r = CompileItems()) return r;
  }
}

int CompileProcedure() {
  Head h;
  ReadHead(h);
  if (!IsReserved(h.keyword, kRwProc)) return Fail(12, h.keyword.start);
  if (!h.hasLabel || h.labelBad) return Fail(11, h.hasLabel ? h.labelPos : h.keyword.start);
  if (int r = ExpectClose(13)) return r;
  int freeSlot;
  int s = FindSlot(h.label.name, &freeSlot);
  int procedure;
  if (s >= 0 && !MapCompiler.symbols[s].deleted) {
    MapSymbol& sym = MapCompiler.symbols[s];
    if (sym.kind == kSymReserved || sym.kind == kSymSysVar) return Fail(22, h.labelPos);
    if (sym.kind != kSymCalledProc) return Fail(14, h.labelPos);
    procedure = sym.value;
    sym.kind = kSymProc;
  } else {
    if (s < 0) {
      if (freeSlot < 0) return Fail(15, h.labelPos);
      s = freeSlot;
      ++MapCompiler.symbolsUsed;
    }
    if (MapCompiler.procCount >= kMapProcMax) return Fail(15, h.labelPos);
    procedure = ++MapCompiler.procCount;
    MapCompiler.procFirstCall[procedure] = 0;
    MapSymbol& sym = MapCompiler.symbols[s];
    std::memcpy(sym.name, h.label.name, kMapNameBytes);
    sym.kind = kSymProc;
    sym.deleted = 0;
    sym.value = static_cast<uint16_t>(procedure);
  }
  int number = AddName(h.label);
  if (number == 0) return Fail(15, h.labelPos);
  uint32_t address;
  if (!EmitStatement(kOpProc, number, 0, 0, &address)) return kMapErrorCodeFull;
  MapCompiler.procAddress[procedure] = address;
  ++MapCompiler.procsDefined;
  MapCompiler.level = 1;
  Closer closer;
  if (int r = CompileBody(closer)) return r;
  if (closer.word != kRwEndProc) return Fail(16, closer.keywordPos);
  if (closer.hasLabel) return Fail(24, closer.labelPos);
  if (int r = ExpectClose(13)) return r;
  if (!EmitStatement(kOpEndProc, 0, 0, 0)) return kMapErrorCodeFull;
  MapCompiler.level = 0;
  return 0;
}

int CompileStructured() {
  ++g.pos;  // "{"
  Token name;
  Next(name);
  if (!IsReserved(name, kRwDidoz)) return Fail(6, name.start);
  Token version;
  Next(version);
  if (version.kind != kTokInt || version.value != 98) return Fail(7, version.start);
  if (int r = ExpectClose(7)) return r;
  if (!EmitStatement(kOpDidoz, 1998, 0, 0)) return kMapErrorCodeFull;
  for (;;) {
    SkipTab();
    uint8_t c = Cur();
    if (IsMapEnd(c)) break;
    if (c != '{') return Fail(8, g.pos);
    ++g.pos;
    if (int r = CompileProcedure()) return r;
  }
  if (MapCompiler.procsDefined == 0) return Fail(9, g.pos);
  for (int p = 1; p <= MapCompiler.procCount; ++p) {
    if (MapCompiler.procAddress[p] != 0) continue;
    for (int i = 0; i < MapCompiler.callCount; ++i)
      if (MapCompiler.calls[i].procedure == p) return Fail(10, MapCompiler.calls[i].position);
    return Fail(10, MapCompiler.procFirstCall[p] - 1);
  }
  return 0;
}

int CompileItemList() {
  for (;;) {
    SkipTab();
    uint8_t c = Cur();
    if (IsMapEnd(c)) return 0;
    if (c == '{') return Fail(6, g.pos);
    if (int r = CompileItem()) return r;
  }
}

}  // namespace

void ResetMapCompiler() {
  CompiledMap.size = 0;
  std::memset(MapCompiler.symbols, 0, sizeof MapCompiler.symbols);
  MapCompiler.symbolsUsed = 0;
  MapCompiler.procCount = 0;
  MapCompiler.procsDefined = 0;
  MapCompiler.nameCount = 0;
  MapCompiler.callCount = 0;
  MapCompiler.level = 0;
  MapCompiler.procAddress[0] = 0;
  for (int i = 0; i < 25; ++i) Predefine(kMapReservedWords[i], kSymReserved, static_cast<uint16_t>(i + 1));
  static constexpr const char* kUpperSysVars[3] = {"SYSRECNUM", "SYSRETURN", "SYSBREAK"};
  for (int i = 0; i < 3; ++i) Predefine(kUpperSysVars[i], kSymSysVar, static_cast<uint16_t>(kSysVarRecNum + i));
}

int CompileMap(const char* buffer, MapDirection direction) {
  g.text = reinterpret_cast<const uint8_t*>(buffer);
  g.pos = ParseCursor;
  g.direction = direction;
  CompiledMap.direction = direction;
  size_t start = g.pos;
  SkipTab();
  int r;
  if (Cur() == '{') {
    r = CompileStructured();
  } else {
    g.pos = start;
    r = CompileItemList();
  }
  ParseCursor = g.pos;
  return r;
}

void CloseMapProgram() { CompiledMap.code[CompiledMap.size] = kOpEnd; }

int CompileMapOption(const char* buffer, MapDirection direction) {
  ResetMapCompiler();
  int r = CompileMap(buffer, direction);
  CloseMapProgram();
  if (r == 0) return 0;
  if (r == kMapErrorCodeFull) {
    SetHxError(kHxBufferFull, 0);
    ReportError(Msg::MapBufferFull, nullptr);
    return -1;
  }
  // A map error fails the command; the code tells automation clients why.
  SetHxError(kHxGeneral, 0);
  ReportMapError(r, buffer + ParseCursor);
  return -1;
}

const char* MapNameSpelling(int number) {
  static char spelling[kMapNameBytes + 1];
  if (number < 1 || number > MapCompiler.nameCount) return "";
  std::memcpy(spelling, MapCompiler.names[number - 1], kMapNameBytes);
  spelling[kMapNameBytes] = 0;
  return spelling;
}

uint32_t MapInstructionLength(const uint8_t* code, uint32_t size, uint32_t pos) {
  if (pos >= size || code[pos] == kOpEnd) return 0;
  uint8_t op = code[pos];
  if (op < 0x80) {
    if (pos + 2 > size) return 0;
    uint32_t p = pos + 2;
    for (int i = 0; i < code[pos + 1]; ++i) {
      if (p >= size) return 0;
      p += 1 + code[p];
    }
    return p <= size ? p - pos : 0;
  }
  uint32_t p = pos + kMapStatementSize;
  if (p > size) return 0;
  if (op == kOpCase) {
    int type = MapArg(code + pos + 5);
    while (p < size && code[p] != kOpEnd) {
      if (type == 2) {
        if (p + 3 > size) return 0;
        p += 3 + (static_cast<uint32_t>(code[p + 1]) << 8 | code[p + 2]);
      } else {
        p += type == 1 ? 17 : 9;
      }
    }
    if (p >= size) return 0;
    ++p;  // the 0xFF after the values
  }
  return p - pos;
}

}  // namespace zq
