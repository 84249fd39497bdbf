// The map compiler: reads the map text once, left to right, and emits the
// byte-code as it goes; jump addresses of Loop, Select and Case are patched
// at their closing statements. One compilation is one Compiler object: the
// program it fills and its working tables belong to it alone.
#include <algorithm>
#include <cstring>
#include <memory>

#include "command/errors.h"
#include "command/keywords.h"
#include "command/messages.h"
#include "command/options.h"
#include "command/run_state.h"
#include "map/dates.h"
#include "map/map_lexer.h"
#include "map/map_program.h"
#include "platform/encoding.h"

namespace zq {

namespace {

// The symbol table of one compilation (hashed, open addressing).
enum MapSymbolKind : uint8_t {
  // A kind of 0 marks a slot never taken; FindSlot stops probing there, and no shown code sets a
  // slot back to this kind.
  kSymFree = 0,
  kSymCalledProc = 18,  // called, not yet defined
  kSymReserved = 32,    // value: number 1-25 in kMapReservedWords order
  kSymSysVar = 33,      // value: 128-130
  kSymProc = 34,        // value: procedure number
  kSymLabel = 35,       // value: nesting level of its Loop or Select
};

// One slot of the open-addressing table; names are compared over all kMapNameBytes bytes, padding
// included.
struct MapSymbol {
  char name[kMapNameBytes];  // upper-cased, zero-padded
  uint8_t kind;
  uint8_t closed;            // 1: a label whose structure has ended (its slot may be reused by the same name)
  uint16_t value;
};

// The raw parameter texts of the last item compiled (for ReadMapItemAt).
struct ItemTexts {
  // The table row of the matched item keyword; it stays null when no keyword matched.
  const MapItemKeyword* row = nullptr;
  int count = 0;
  // Source offsets [start, end) of each parameter's text; slots never read stay 0,0, which
  // ReadMapItemAt turns into empty views.
  struct Range {
    size_t start = 0, end = 0;
  } param[2];
};

// Inherits the cursor `pos` and token reading from MapLexer; the constructor resets the program
// and seeds the symbol table with the 25 reserved words and 3 system variables before any compile
// method runs.
class Compiler : public MapLexer {
 public:
  Compiler(const char* text, size_t start, MapDirection direction, MapProgram& program)
      : MapLexer(reinterpret_cast<const uint8_t*>(text), start), direction_(direction), prog_(program) {
    prog_.direction = direction;
    // The buffer takes its full capacity at once, so code_ stays a valid pointer while bytes are
    // emitted; Finish trims it to the size used.
    prog_.code.assign(kMapProgramSize, 0);
    prog_.size = 0;
    prog_.names.clear();
    code_ = prog_.code.data();
    // Procedures are numbered from 1, so slot 0 holds no procedure; Finish still copies it, so the
    // program's procAddress is indexed directly by procedure number.
    procAddress_[0] = 0;
    // Reserved words are numbered from 1 in kMapReservedWords order; the kRw* numbers compared in
    // IsReserved rely on that order.
    for (int i = 0; i < 25; ++i) Predefine(kMapReservedWords[i], kSymReserved, static_cast<uint16_t>(i + 1));
    // The system variable codes run upward from kSysVarRecNum in this order.
    static constexpr const char* kUpperSysVars[3] = {"SYSRECNUM", "SYSRETURN", "SYSBREAK"};
    for (int i = 0; i < 3; ++i)
      Predefine(kUpperSysVars[i], kSymSysVar, static_cast<uint16_t>(kSysVarRecNum + i));
  }

  // The whole map: a structured map after its "{", else an item list.
  int CompileWholeMap() {
    // The TABs skipped while looking for "{" are given back, so an item list is read from the
    // original start.
    size_t start = pos;
    SkipTab();
    if (Cur() == '{') return CompileStructured();
    pos = start;
    return CompileItemList();
  }

  // Closes the program: a failed one is cut back to its whole instructions.
  void Finish(int result) {
    // On failure the size falls back to committed_, which drops a partly emitted item or Case
    // list; the end byte is then written right after the code that is kept.
    if (result != 0) prog_.size = committed_;
    prog_.code.resize(prog_.size + 1);
    prog_.code[prog_.size] = kOpEnd;
    // Entries 0 to procCount_ are copied, so a procedure that was called but never defined keeps
    // address 0.
    prog_.procAddress.assign(procAddress_, procAddress_ + procCount_ + 1);
    prog_.symbolCount = symbolsUsed_;
    prog_.error = result;
    // Fail moves the cursor to a fault's position, so this is where a message is shown; on success
    // it is where compiling stopped, and for a full buffer wherever the cursor stood.
    prog_.errorPosition = pos;
  }

  // Filled by each CompileItem and public so that ReadMapItemAt can read the parameter texts.
  ItemTexts item;

 private:
  MapDirection direction_;
  MapProgram& prog_;
  uint8_t* code_ = nullptr;
  // The end of the last whole instruction: a failed compilation is cut back
  // to it, so that the program (and its dumps) holds only whole instructions.
  uint32_t committed_ = 0;
  // Fixed table of kMapSymbolSlots slots, probed linearly from the hash of the name.
  MapSymbol symbols_[kMapSymbolSlots] = {};
  int symbolsUsed_ = 0;
  uint32_t procAddress_[kMapProcMax + 1] = {};    // by procedure number (1-based)
  uint32_t procFirstCall_[kMapProcMax + 1] = {};  // source position of its first Call, + 1
  int procCount_ = 0;
  // Each Call's procedure number and source position, kept so that an undefined procedure is
  // reported at the earliest Call listed for it.
  struct Call {
    uint16_t procedure;
    uint32_t position;
  } calls_[kMapCallMax] = {};                     // MapCallList
  int callCount_ = 0;
  // 0 outside procedures, 1 in a procedure body, and one more inside each Loop or Select; label
  // values and Break targets are these levels.
  int level_ = 0;                                 // nesting level
  // Counts the Proc statements compiled; a structured map with none fails.
  int procsDefined_ = 0;

  // Moves the cursor to the fault, so that Finish records it as the error position, and returns
  // the message number as the nonzero result every caller passes up.
  int Fail(MapMsg message, size_t position) {
    pos = position;
    return static_cast<int>(message);
  }

  // One byte of kMapProgramSize is held back from every emission, because all of them go through
  // this check, for the end byte that Finish writes.
  bool Fits(size_t n) const { return prog_.size + n <= kMapProgramSize - 1; }  // room for the 0xFF

  // ---- emission ------------------------------------------------------------------------

  bool EmitBytes(const uint8_t* p, size_t n) {
    if (!Fits(n)) return false;
    std::memcpy(code_ + prog_.size, p, n);
    prog_.size += static_cast<uint32_t>(n);
    return true;
  }

  // Emits a statement; *address receives its code address. False: no room.
  bool EmitStatement(uint8_t op, int32_t a0, int32_t a1, int32_t a2, uint32_t* address = nullptr) {
    uint8_t s[kMapStatementSize];
    WriteMapStatement(s, op, a0, a1, a2);
    // The address is the offset of the op byte; PatchJumpTarget writes the first argument one byte
    // after it.
    if (address != nullptr) *address = prog_.size;
    if (!EmitBytes(s, sizeof s)) return false;
    if (op != kOpCase) committed_ = prog_.size;  // a Case ends with its value list
    return true;
  }

  // Loop, Case and Select statements are emitted before their end is known;
  // their first operand gets the address past the end when it is reached.
  void PatchJumpTarget(uint32_t address, int32_t value) { PutMapArg(code_ + address + 1, value); }

  // ---- names ----------------------------------------------------------------------------

  unsigned Hash(const char* name) {
    // FNV-1a over the name up to its first zero byte or kMapNameBytes bytes, reduced to a slot
    // number.
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < kMapNameBytes && name[i] != 0; ++i)
      h = (h ^ static_cast<uint8_t>(name[i])) * 16777619u;
    return h % kMapSymbolSlots;
  }

  // The slot holding `name` (live or closed), else -1 with *freeSlot the first
  // free slot met (-1 when the table is full).
  int FindSlot(const char* name, int* freeSlot) {
    unsigned h = Hash(name);
    *freeSlot = -1;
    // Linear probing: the search can stop at the first free slot, because every insertion uses the
    // first free slot on its probe path and no slot is ever freed.
    for (int i = 0; i < kMapSymbolSlots; ++i) {
      int s = static_cast<int>((h + i) % kMapSymbolSlots);
      MapSymbol& sym = symbols_[s];
      if (sym.kind == kSymFree) {
        *freeSlot = s;
        return -1;
      }
      // A closed label still matches here, so its slot is found again and reused by the same name
      // rather than duplicated.
      if (std::memcmp(sym.name, name, kMapNameBytes) == 0) return s;
    }
    // Reached only when every slot is taken and none holds the name; *freeSlot stays -1, which
    // callers report as too many names.
    return -1;
  }

  // The live symbol of a name, nullptr when absent (a closed label is absent).
  const MapSymbol* Lookup(const char* name) {
    int freeSlot;
    int s = FindSlot(name, &freeSlot);
    // A closed label counts as absent, so a Break or a statement keyword never sees a label whose
    // Loop or Select has ended.
    if (s < 0 || symbols_[s].closed) return nullptr;
    return &symbols_[s];
  }

  bool IsReserved(const MapToken& t, int word) {
    if (t.kind != kTokName) return false;
    const MapSymbol* s = Lookup(t.name);
    return s != nullptr && s->kind == kSymReserved && s->value == word;
  }

  // Relies on the table being empty at construction: each name lands in the first free slot of its
  // probe, with no check for duplicates.
  void Predefine(const char* upperName, uint8_t kind, uint16_t value) {
    char name[kMapNameBytes] = {};
    std::memcpy(name, upperName, strnlen(upperName, kMapNameBytes));  // a fixed field, not a C string
    int freeSlot;
    FindSlot(name, &freeSlot);
    MapSymbol& sym = symbols_[freeSlot];
    std::memcpy(sym.name, name, kMapNameBytes);
    sym.kind = kind;
    sym.closed = 0;
    sym.value = value;
    ++symbolsUsed_;
  }

  // Adds the spelling of a name token to the MapNameList and returns its number.
  // An identical spelling already listed is shared. When the list is full a
  // spelling that differs only in case is shared instead; 0 when there is none,
  // so the list is never written past.
  int AddName(const MapToken& t) {
    MapName spelling = {};
    size_t n = t.end - t.start;
    if (n > kMapNameBytes) n = kMapNameBytes;
    // Bytes are copied from the source text as written, case included, and the copy stops at the
    // first blank or control byte.
    for (size_t i = 0; i < n && At(t.start + i) > 0x20; ++i) spelling[i] = static_cast<char>(At(t.start + i));
    std::vector<MapName>& names = prog_.names;
    // Numbers are 1-based positions in prog_.names, which leaves 0 free to mean that no number was
    // given.
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == spelling) return static_cast<int>(i) + 1;
    if (names.size() < static_cast<size_t>(kMapNameMax)) {
      names.push_back(spelling);
      return static_cast<int>(names.size());
    }
    // When the list is full, a spelling equal to this one ignoring ASCII case lends its number, so
    // the listed spelling may differ in case from the token.
    for (size_t i = 0; i < names.size(); ++i) {
      bool same = true;
      for (size_t k = 0; k < kMapNameBytes && same; ++k)
        same = AsciiUpper(static_cast<uint8_t>(names[i][k])) == AsciiUpper(static_cast<uint8_t>(spelling[k]));
      if (same) return static_cast<int>(i) + 1;
    }
    return 0;
  }

  // ---- statement heads -------------------------------------------------------------------

  struct Head {
    bool hasLabel = false;
    // Set when the token before ":" is not a name, or when nothing stands before it; Loop and
    // Select reject such a label, and Proc reports it as a bad name.
    bool labelBad = false;
    size_t labelPos = 0;
    MapToken label;
    MapToken keyword;
  };

  // After "{": an optional label (a token followed by ":") and the keyword.
  void ReadHead(Head& h) {
    MapToken first;
    Next(first);
    if (first.kind == kTokColon) {  // ":" with no name before it
      h.hasLabel = h.labelBad = true;
      h.labelPos = first.start;
      Next(h.keyword);
      return;
    }
    MapToken colon;
    // Peek leaves the token unread, so without a colon the first token is the keyword and nothing
    // more is consumed.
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
    // Where a wrong closer is reported; e.g. an EndSelect that ends a Loop body gives the
    // missing-EndLoop message at the EndSelect keyword.
    size_t keywordPos = 0;
  };

  // Consumes one token: 0 when it is "}", else `message` at that token.
  int ExpectClose(MapMsg message) {
    MapToken t;
    Next(t);
    return t.kind == kTokClose ? 0 : Fail(message, t.start);
  }

  // ---- field items ------------------------------------------------------------------------

  // The keyword abbreviation rule of the command language (command/keywords.h).
  bool MatchItemKeyword(const char* keyword, size_t* length) {
    *length = KeywordMatchLength(reinterpret_cast<const char*>(Text() + pos), keyword);
    return *length != 0;
  }

  static constexpr size_t kParamMax = 255;  // a parameter's length is one byte

  // A compiled expression at the cursor: >0 bytes, 0 none, -1 malformed.
  int Expression(uint8_t* out, size_t capacity) {
    // Works on a copy of the cursor and moves only when something compiled, so a missing or
    // malformed expression leaves pos at its start.
    size_t cursor = pos;
    int n = CompileExpression(reinterpret_cast<const char*>(Text()), &cursor, out, capacity);
    if (n > 0) pos = cursor;
    return n;
  }

  // An expression evaluated now ("." and "$" are 0): the value, -1 none, -2 bad.
  long ConstantExpression() {
    uint8_t form[kParamMax];
    int n = Expression(form, sizeof form);
    if (n == 0) return -1;
    if (n < 0) return -2;
    // Any negative value becomes -2, so -1 keeps meaning that there was no expression at all.
    long v = EvaluateExpression(form, 0, 0);
    return v < 0 ? -2 : v;
  }

  // Reads every digit but stops adding once the value reaches 1000: "12345" gives 1, 12, 123, 1234
  // and then stops, with the cursor past all five digits, so the value is at most 9999.
  bool ReadSmallNumber(int* value) {
    if (!IsAsciiDigit(Cur())) return false;
    long v = 0;
    while (IsAsciiDigit(Cur())) {
      if (v < 1000) v = v * 10 + (Cur() - '0');
      ++pos;
    }
    *value = static_cast<int>(v);
    return true;
  }

  // Each parameter reader fills data/length (length 0 = empty) and returns 0 or
  // the message number; the cursor ends after what was used.
  int ReadWidth(uint8_t* data, size_t* length) {
    // An absent width is legal and yields length 0; only a malformed expression fails, and it is
    // reported at the width's start.
    size_t start = pos;
    int n = Expression(data, kParamMax);
    if (n < 0) return Fail(MapMsg::BadWidth, start);
    *length = static_cast<size_t>(n);
    return 0;
  }

  int ReadPicture(uint8_t* data, size_t* length) {
    size_t start = pos;
    uint8_t flags = 0, isSigned = 0;
    bool any = false;
    // At most one prefix letter: "-" or "S" for signed, "U" for unsigned, "B" for
    // kPicNoSignNibble; an optional "0" for kPicKeepZeros may follow.
    switch (Cur()) {
      case '-': case 'S': case 's': flags |= kPicSigned; isSigned = 1; any = true; ++pos; break;
      case 'U': case 'u': any = true; ++pos; break;
      case 'B': case 'b': flags |= kPicNoSignNibble; any = true; ++pos; break;
      default: break;
    }
    if (Cur() == '0') {
      flags |= kPicKeepZeros;
      any = true;
      ++pos;
    }
    // The digit count is a constant expression; with no expression and no prefix the picture is
    // empty, and CheckClass decides whether that is allowed.
    long digits = ConstantExpression();
    if (digits == -1 && !any) {
      *length = 0;  // empty picture
      return 0;
    }
    // A prefix with no digit count also fails here, since both -1 and -2 are below 1; e.g. "S"
    // alone is a bad picture.
    if (digits < 1 || digits > kMapNumberDigits) return Fail(MapMsg::BadPicture, start);
    long decimals = 0;
    // The decimal count follows ".", "V" or "v" and may be 0; together the two counts must fit
    // kMapNumberDigits.
    if (Cur() == '.' || Cur() == 'V' || Cur() == 'v') {
      ++pos;
      decimals = ConstantExpression();
      if (decimals < 0 || decimals > kMapNumberDigits) return Fail(MapMsg::BadPicture, start);
    }
    if (digits + decimals > kMapNumberDigits) return Fail(MapMsg::BadPicture, start);
    // hasDecimals is set only for a nonzero count, so a decimal count of 0 encodes the same as no
    // decimal part.
    EncodeMapPicture({kPictureMark, flags, isSigned != 0, static_cast<uint8_t>(digits), decimals > 0,
                      static_cast<uint8_t>(decimals)},
                     data);
    *length = kPictureDataSize;
    return 0;
  }

  // After "I" come a byte width from 1 to 8, stored in flags as 0 to 7, an optional "N" or "X"
  // byte order, an optional sign letter and "0", then digit and decimal counts read as plain
  // numbers rather than expressions.
  int ReadBinaryPicture(uint8_t* data, size_t* length) {
    size_t start = pos;
    if (Cur() != 'I' && Cur() != 'i') {
      *length = 0;
      return 0;
    }
    ++pos;
    // E.g. "I4" stores 3; a missing or out-of-range width digit fails at the start of the picture.
    if (Cur() < '1' || Cur() > '8') return Fail(MapMsg::BadBinaryPicture, start);
    uint8_t flags = static_cast<uint8_t>(Cur() - '1');
    ++pos;
    if (Cur() == 'N' || Cur() == 'n') {
      flags |= kBinBigEndian;
      ++pos;
    } else if (Cur() == 'X' || Cur() == 'x') {
      flags |= kBinLittleEndian;
      ++pos;
    }
    uint8_t isSigned = 0;
    if (Cur() == '-' || Cur() == 'S' || Cur() == 's') {
      flags |= kBinSigned;
      isSigned = 1;
      ++pos;
    } else if (Cur() == 'U' || Cur() == 'u') {
      ++pos;
    }
    if (Cur() == '0') {
      flags |= kBinKeepZeros;
      ++pos;
    }
    int digits = 0;
    // The digit count may be left out and stays 0; when given it must be from 1 to
    // kMapNumberDigits.
    if (IsAsciiDigit(Cur()) && (!ReadSmallNumber(&digits) || digits < 1 || digits > kMapNumberDigits))
      return Fail(MapMsg::BadBinaryPicture, start);
    int decimals = 0;
    if (Cur() == '.' || Cur() == 'V' || Cur() == 'v') {
      ++pos;
      // A "." must be followed by digits; a decimal count of 0 is accepted.
      if (!ReadSmallNumber(&decimals) || decimals > kMapNumberDigits) return Fail(MapMsg::BadBinaryPicture, start);
    }
    if (digits + decimals > kMapNumberDigits) return Fail(MapMsg::BadBinaryPicture, start);
    EncodeMapPicture({kBinaryPictureMark, flags, isSigned != 0, static_cast<uint8_t>(digits), decimals > 0,
                      static_cast<uint8_t>(decimals)},
                     data);
    *length = kPictureDataSize;
    return 0;
  }

  // The letters (and, for masks, '-') at the cursor.
  size_t WordLength(bool withHyphen) {
    size_t n = 0;
    while (IsAsciiLetter(At(pos + n)) || (withHyphen && At(pos + n) == '-')) ++n;
    return n;
  }

  bool SameWord(size_t n, const char* word) {
    if (std::strlen(word) != n) return false;
    for (size_t i = 0; i < n; ++i)
      if (AsciiUpper(At(pos + i)) != AsciiUpper(static_cast<uint8_t>(word[i]))) return false;
    return true;
  }

  // A year rule is "W" or "S" followed by a value, encoded as the side (0 for W, 1 for S) and the
  // value byte; any other first letter leaves the parameter empty.
  int ReadYear(uint8_t* data, size_t* length) {
    size_t start = pos;
    uint8_t c = AsciiUpper(Cur());
    if (c != 'W' && c != 'S') {
      *length = 0;  // left empty: that side keeps its rule
      return 0;
    }
    ++pos;
    long value;
    size_t n = WordLength(false);
    // Letters after "S" are matched, ignoring case, against the start of each era word; e.g. the
    // text "SHEI" leaves "HEI", which matches the start of "HEISEI" and so takes that entry of
    // kShift.
    if (c == 'S' && n > 0) {
      // "S" with a leading part of "Showa" or "Heisei".
      static constexpr const char* kEras[2] = {"SHOWA", "HEISEI"};
      static constexpr long kShift[2] = {25, 88};
      value = -2;
      for (int e = 0; e < 2; ++e) {
        bool prefix = n <= std::strlen(kEras[e]);
        for (size_t i = 0; prefix && i < n; ++i) prefix = AsciiUpper(At(pos + i)) == kEras[e][i];
        if (prefix) value = kShift[e];
      }
      if (value < 0) return Fail(MapMsg::BadArgument, start);
      pos += n;
    } else {
      // For "W", or "S" with no letters after it, the value is a constant expression and must lie
      // from 0 to 99.
      value = ConstantExpression();
      if (value < 0 || value > 99) return Fail(MapMsg::BadArgument, start);
    }
    data[0] = c == 'W' ? 0 : 1;
    data[1] = static_cast<uint8_t>(value);
    *length = 2;
    return 0;
  }

  // A letter word that must match one of the three kMapDelimiters names ignoring case, stored as
  // its index 0 to 2; no letters means an empty parameter.
  int ReadDelimiter(uint8_t* data, size_t* length) {
    size_t n = WordLength(false);
    if (n == 0) {
      *length = 0;
      return 0;
    }
    for (int i = 0; i < 3; ++i) {
      if (SameWord(n, kMapDelimiters[i])) {
        pos += n;
        data[0] = static_cast<uint8_t>(i);
        *length = 1;
        return 0;
      }
    }
    return Fail(MapMsg::BadArgument, pos);
  }

  // The word may contain "-"; DateMaskIndex gives its index, and an unknown word fails at the
  // word's start.
  int ReadMask(uint8_t* data, size_t* length) {
    size_t n = WordLength(true);
    if (n == 0) {
      *length = 0;
      return 0;
    }
    const int mask = DateMaskIndex(std::string_view(reinterpret_cast<const char*>(Text() + pos), n));
    if (mask < 0) return Fail(MapMsg::BadArgument, pos);
    pos += n;
    data[0] = static_cast<uint8_t>(mask);
    *length = 1;
    return 0;
  }

  // Any other kind reads nothing and yields an empty parameter without moving the cursor.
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
    auto fault = [&](MapMsg message, int s) {
      *slot = s;
      return static_cast<int>(message);
    };
    switch (itemClass) {
      // For a class named after one side, the slot holding that side's picture depends on
      // direction: host-to-Windows puts the host parameter first, the other direction second.
      case kClassHostPicture:  // the picture is required
        if (h2w ? blank(0) : blank(1)) return fault(MapMsg::BadPicture, h2w ? 0 : 1);
        break;
      case kClassWinPicture:
        if (h2w ? blank(1) : blank(0)) return fault(MapMsg::BadPicture, h2w ? 1 : 0);
        break;
      case kClassPictures:  // at least one picture
        if (blank(0) && blank(1)) return fault(MapMsg::BadPicture, 1);
        break;
      case kClassDateDelim:
        if (blank(0)) return fault(MapMsg::BadArgument, 0);
        break;
      case kClassDate:
        if (blank(0)) return fault(MapMsg::BadArgument, 0);
        // A date needs both masks: a second slot never reached gets its own message, while an
        // empty one gets the general one.
        if (given[1] == 0) return fault(MapMsg::DateNeedsTwoMasks, 1);
        if (blank(1)) return fault(MapMsg::BadArgument, 1);
        break;
      case kClassDispBin:
      case kClassPictureBin:
        if (blank(1)) return fault(MapMsg::BadBinaryPicture, 1);
        break;
      case kClassBinDisp:
      case kClassBinPicture:
        if (blank(0)) return fault(MapMsg::BadBinaryPicture, 0);
        break;
      case kClassBinBin:
        if (blank(0) && blank(1)) return fault(MapMsg::BadBinaryPicture, 1);
        break;
      default:
        break;
    }
    return 0;
  }

  int CompileItem() {
    size_t itemStart = pos;
    item = ItemTexts{};
    const MapItemKeyword* row = MapItemTable(direction_);
    size_t used = 0;
    // Keywords are tried in table order and the first to match under the abbreviation rule wins,
    // so the table's order settles an abbreviation that fits two keywords.
    for (; row->keyword != nullptr; ++row)
      if (MatchItemKeyword(row->keyword, &used)) break;
    if (row->keyword == nullptr) return Fail(MapMsg::UnknownItem, itemStart);
    item.row = row;
    pos += used;
    uint32_t itemAddress = prog_.size;
    // The slot count is written as 0 and patched at the end, once the number of parameters
    // actually read is known.
    uint8_t head[2] = {row->opcode, 0};
    if (!EmitBytes(head, 2)) return kMapErrorCodeFull;
    const MapParamKind* kinds = MapClassKinds(row->itemClass, direction_);
    // An item whose class takes no parameters is just its two head bytes.
    if (kinds[0] == kParamNone) return 0;
    SkipTab();
    int given[2] = {0, 0};
    size_t paramStart[2] = {itemStart, itemStart};
    int count = 0;
    // At most two slots are read; the next parameter follows ":" or a TAB and ":", and anything
    // else ends the item, leaving the later slots missing.
    for (int i = 0; i < 2 && kinds[i] != kParamNone; ++i) {
      paramStart[i] = pos;
      uint8_t data[kParamMax + 1];
      size_t length = 0;
      int r = ReadParam(kinds[i], data, &length);
      if (r != 0) return r;
      item.param[i] = {paramStart[i], pos};
      uint8_t len = static_cast<uint8_t>(length);
      // Room for the length byte and the data is checked together, so the two EmitBytes calls
      // below cannot fail.
      if (!Fits(1 + length)) return kMapErrorCodeFull;
      EmitBytes(&len, 1);
      EmitBytes(data, length);
      // 2 for a slot with data, 1 for one that was present but compiled empty; slots never reached
      // stay 0.
      given[i] = length > 0 ? 2 : 1;
      ++count;
      if (i == 1 || kinds[i + 1] == kParamNone) break;
      if (Cur() == ':') {
        ++pos;
      } else if (Cur() == '\t' && At(pos + 1) == ':') {
        pos += 2;
      } else {
        break;  // the item ends before its next parameter
      }
      SkipTab();
    }
    // An empty parameter is shown where it stands, a missing one with its item.
    int slot = 0;
    if (int check = CheckClass(row->itemClass, direction_, given, &slot))
      return Fail(static_cast<MapMsg>(check), given[slot] == 0 ? itemStart : paramStart[slot]);
    // The slot count is patched and the item committed only after the class check, so an item that
    // fails the check is cut from a failed program.
    code_[itemAddress + 1] = static_cast<uint8_t>(count);
    item.count = count;
    committed_ = prog_.size;
    return 0;
  }

  // Items until the next "{" or the end of the text (left at the cursor).
  int CompileItems() {
    for (;;) {
      int r = CompileItem();
      if (r != 0) return r;
      // Looks past TABs; before "{" or the map's end the cursor goes back, so the caller starts at
      // those TABs.
      size_t save = pos;
      SkipTab();
      uint8_t c = Cur();
      if (c == '{' || IsMapEnd(c)) {
        pos = save;
        return 0;
      }
      // The TAB before the next item stays skipped: an item starts with its keyword.
    }
  }

  // ---- statements -------------------------------------------------------------------------

  // Enters a Loop or Select label at the current level; *number gets its name number.
  int EnterLabel(const Head& h, int* number) {
    *number = 0;
    if (!h.hasLabel) return 0;
    int freeSlot;
    int s = FindSlot(h.label.name, &freeSlot);
    // A name already in the table may become a label only if it is a closed label; reserved words
    // and system variables are refused, and any other live symbol, a procedure included, counts as
    // defined twice.
    if (s >= 0) {
      MapSymbol& sym = symbols_[s];
      if (sym.kind == kSymReserved || sym.kind == kSymSysVar) return Fail(MapMsg::ReservedName, h.labelPos);
      if (!sym.closed) return Fail(MapMsg::LabelDefinedTwice, h.labelPos);
    } else {
      if (freeSlot < 0) return Fail(MapMsg::TooManyNames, h.labelPos);
      s = freeSlot;
      std::memcpy(symbols_[s].name, h.label.name, kMapNameBytes);
      ++symbolsUsed_;
    }
    MapSymbol& sym = symbols_[s];
    sym.kind = kSymLabel;
    sym.closed = 0;
    // The label's value is the nesting level just entered, which a Break naming the label takes as
    // its target.
    sym.value = static_cast<uint16_t>(level_);
    *number = AddName(h.label);
    if (*number == 0) return Fail(MapMsg::TooManyNames, h.labelPos);
    return 0;
  }

  // Marks a label closed when its structure ends: only the same name may take the slot again.
  int CloseLabel(const Head& h) {
    if (!h.hasLabel) return 0;
    int freeSlot;
    int s = FindSlot(h.label.name, &freeSlot);
    if (s < 0 || symbols_[s].kind != kSymLabel || symbols_[s].closed)
      return Fail(MapMsg::LabelNotClosed, h.labelPos);
    symbols_[s].closed = 1;
    return 0;
  }

  int CompileLoop(const Head& h) {
    // The level is raised before the label is entered, so the label holds the Loop's own level.
    ++level_;
    int labelNumber;
    if (int r = EnterLabel(h, &labelNumber)) return r;
    MapToken count;
    Next(count);
    // The count must be an integer literal from 0 to kMapLoopCountMax, not an expression.
    if (count.kind != kTokInt) return Fail(MapMsg::LoopCount, count.start);
    if (count.value < 0 || count.value > kMapLoopCountMax) return Fail(MapMsg::LoopCountRange, count.start);
    if (int r = ExpectClose(MapMsg::LoopNotClosed)) return r;
    uint32_t loopAddress;
    // The first argument is a placeholder for the address past the EndLoop, patched after the
    // body; the count is the second argument and the label's name number the third.
    if (!EmitStatement(kOpLoop, 0, static_cast<int32_t>(count.value), labelNumber, &loopAddress))
      return kMapErrorCodeFull;
    Closer closer;
    if (int r = CompileBody(closer)) return r;
    if (closer.word != kRwEndLoop) return Fail(MapMsg::NoEndLoop, closer.keywordPos);
    if (closer.hasLabel) return Fail(MapMsg::LabelNotAllowed, closer.labelPos);
    if (int r = ExpectClose(MapMsg::EndLoopNotClosed)) return r;
    if (!EmitStatement(kOpEndLoop, 0, 0, 0)) return kMapErrorCodeFull;
    // The patched address is the offset just after the EndLoop statement.
    PatchJumpTarget(loopAddress, static_cast<int32_t>(prog_.size));
    if (int r = CloseLabel(h)) return r;
    --level_;
    return 0;
  }

  // Messages of the value lists by type: bad value, other name, bad range, no value, too many.
  static constexpr MapMsg kCaseMessages[3][5] = {{MapMsg::IntCaseValue, MapMsg::IntCaseName, MapMsg::IntCaseRange, MapMsg::IntCaseEmpty, MapMsg::IntCaseTooMany}, {MapMsg::DecCaseValue, MapMsg::DecCaseName, MapMsg::DecCaseRange, MapMsg::DecCaseEmpty, MapMsg::DecCaseTooMany}, {MapMsg::StrCaseValue, MapMsg::StrCaseName, MapMsg::StrCaseRange, MapMsg::StrCaseEmpty, MapMsg::StrCaseTooMany}};

  // One value of the Select type; 0 emitted, -1 not a value, else a message/full code.
  int EmitCaseValue(int type, const MapToken& t, uint32_t* kindAddress) {
    uint8_t entry[3 + kMapStringBytes];
    size_t n = 0;
    int word = 0;
    // A name token counts toward a value only when it is a reserved word; otherwise word stays 0.
    if (t.kind == kTokName) {
      const MapSymbol* s = Lookup(t.name);
      if (s != nullptr && s->kind == kSymReserved) word = s->value;
    }
    if (type == 0 || type == 1) {
      int64_t value, fraction = 0;
      // A Dec Select also takes integer literals, with fraction 0, while an Int Select rejects a
      // decimal token with the bad-value message.
      if (t.kind == kTokInt || (type == 1 && t.kind == kTokDec)) {
        entry[0] = kCaseLiteral;
        value = t.value;
        fraction = t.kind == kTokDec ? t.fraction : 0;
      } else if (word == kRwMin) {
        // Min and Max are stored as kCaseMinValue and kCaseMaxValue, one inside each int64 limit,
        // under their own kind bytes.
        entry[0] = kCaseMin;
        value = kCaseMinValue;
      } else if (word == kRwMax) {
        entry[0] = kCaseMax;
        value = kCaseMaxValue;
      } else {
        // A name that is neither Min nor Max gets the other-name message, any other token the
        // bad-value one.
        return static_cast<int>(t.kind == kTokName ? kCaseMessages[type][1] : kCaseMessages[type][0]);
      }
      PutMapInt64(entry + 1, value);
      n = 9;
      if (type == 1) {
        PutMapInt64(entry + 9, fraction);
        n = 17;
      }
    } else {
      if (t.kind == kTokStr) {
        entry[0] = kCaseLiteral;
        // The string length goes into two bytes big-endian, unlike the little-endian numbers of
        // Int and Dec entries.
        entry[1] = static_cast<uint8_t>(t.length >> 8);
        entry[2] = static_cast<uint8_t>(t.length & 0xFF);
        std::memcpy(entry + 3, string, t.length);
        n = 3 + t.length;
      } else if (word == kRwSpace || word == kRwLowValue || word == kRwHighValue) {
        // Space, LowValue and HighValue are entries of a kind byte and a zero length, with no
        // text.
        entry[0] = word == kRwSpace ? kCaseSpace : word == kRwLowValue ? kCaseLowValue : kCaseHighValue;
        entry[1] = entry[2] = 0;
        n = 3;
      } else {
        return static_cast<int>(t.kind == kTokName ? kCaseMessages[type][1] : kCaseMessages[type][0]);
      }
    }
    *kindAddress = prog_.size;
    return EmitBytes(entry, n) ? 0 : kMapErrorCodeFull;
  }

  // The values of a Case up to (not including) its "}".
  int CompileCaseValues(int type) {
    const MapMsg* msg = kCaseMessages[type];
    int count = 0;
    bool expectUpper = false;
    for (;;) {
      MapToken t;
      Next(t);
      // Each of these tokens stands where a value was needed: after ".." the range message, a
      // leading ".." too, an empty list at "}" or the end the no-value message, and otherwise,
      // e.g. "1,}", the bad-value message.
      if (t.kind == kTokClose || t.kind == kTokRange || t.kind == kTokEnd || t.kind == kTokComma) {
        if (expectUpper) return Fail(msg[2], t.start);
        if (t.kind == kTokRange) return Fail(msg[2], t.start);
        if (t.kind == kTokClose && count == 0) return Fail(msg[3], t.start);
        if (t.kind == kTokEnd && count == 0) return Fail(msg[3], t.start);
        return Fail(msg[0], t.start);
      }
      // The upper bound of a range is not counted, so "1..5" counts as one value toward
      // kMapCaseValuesMax.
      if (!expectUpper && ++count > kMapCaseValuesMax) return Fail(msg[4], t.start);
      uint32_t kindAddress = 0;
      int r = EmitCaseValue(type, t, &kindAddress);
      if (r != 0) return r == kMapErrorCodeFull ? r : Fail(static_cast<MapMsg>(r), t.start);
      bool wasUpper = expectUpper;
      expectUpper = false;
      MapToken sep;
      Peek(sep);
      if (sep.kind == kTokComma) {
        Next(sep);
      } else if (sep.kind == kTokRange) {
        // A range ORs kCaseRangeLow into its low entry's kind byte and the next value becomes its
        // upper bound; a further ".." after that bound, as in "1..5..9", is a range error.
        Next(sep);
        if (wasUpper) return Fail(msg[2], sep.start);
        code_[kindAddress] |= kCaseRangeLow;
        expectUpper = true;
      } else {
        // Any other token after a value ends the list unread, for the caller to expect "}".
        return 0;
      }
    }
  }

  int CompileSelect(const Head& h) {
    ++level_;
    int labelNumber;
    if (int r = EnterLabel(h, &labelNumber)) return r;
    MapToken typeToken;
    Next(typeToken);
    // The type is 0, 1 or 2 for Int, Dec and Str, matching the kSelectType* values and the rows of
    // kCaseMessages.
    int type = IsReserved(typeToken, kRwInt) ? 0 : IsReserved(typeToken, kRwDec) ? 1
               : IsReserved(typeToken, kRwStr) ? 2 : -1;
    if (type < 0) return Fail(MapMsg::SelectType, typeToken.start);
    if (int r = ExpectClose(MapMsg::SelectNotClosed)) return r;
    uint32_t selectAddress;
    // The first argument will hold the address past the EndSelect; the type is the second, the
    // label's name number the third.
    if (!EmitStatement(kOpSelect, 0, type, labelNumber, &selectAddress)) return kMapErrorCodeFull;
    SkipTab();
    // At least one item must stand between the Select statement and the first "{"; CompileItems
    // reads all of them.
    if (Cur() == '{' || IsMapEnd(Cur())) return Fail(MapMsg::NoSelector, pos);
    if (int r = CompileItems()) return r;
    SkipTab();
    if (IsMapEnd(Cur())) return Fail(MapMsg::TextEndsInSelect, pos);
    ++pos;  // the "{" of the first clause
    Head clause;
    ReadHead(clause);
    if (clause.keyword.kind != kTokName) return Fail(MapMsg::BadCase, clause.keyword.start);
    if (!IsReserved(clause.keyword, kRwCase)) return Fail(MapMsg::NoCase, clause.keyword.start);
    if (clause.hasLabel) return Fail(MapMsg::LabelNotAllowed, clause.labelPos);
    Closer closer;
    for (;;) {
      uint32_t caseAddress;
      // Each Case's first argument is patched after its body to the address where the next Case,
      // ElseCase or EndSelect statement begins.
      if (!EmitStatement(kOpCase, 0, type, 0, &caseAddress)) return kMapErrorCodeFull;
      if (int r = CompileCaseValues(type)) return r;
      if (int r = ExpectClose(MapMsg::CaseNotClosed)) return r;
      uint8_t end = kOpEnd;
      // The end byte closes the value list; only then is the Case committed, since EmitStatement
      // leaves a Case statement uncommitted.
      if (!EmitBytes(&end, 1)) return kMapErrorCodeFull;
      committed_ = prog_.size;
      if (int r = CompileBody(closer)) return r;
      PatchJumpTarget(caseAddress, static_cast<int32_t>(prog_.size));
      // Another Case repeats the loop; any other closer falls through to the ElseCase and
      // EndSelect checks.
      if (closer.word != kRwCase) break;
      if (closer.hasLabel) return Fail(MapMsg::LabelNotAllowed, closer.labelPos);
    }
    if (closer.word == kRwElseCase) {
      if (closer.hasLabel) return Fail(MapMsg::LabelNotAllowed, closer.labelPos);
      if (int r = ExpectClose(MapMsg::ElseCaseNotClosed)) return r;
      if (!EmitStatement(kOpElseCase, 0, 0, 0)) return kMapErrorCodeFull;
      if (int r = CompileBody(closer)) return r;
    }
    // An EndLoop or EndProc here, or a second ElseCase, is reported at its keyword as a missing
    // EndSelect.
    if (closer.word != kRwEndSelect) return Fail(MapMsg::NoEndSelect, closer.keywordPos);
    if (closer.hasLabel) return Fail(MapMsg::LabelNotAllowed, closer.labelPos);
    if (int r = ExpectClose(MapMsg::EndSelectNotClosed)) return r;
    if (!EmitStatement(kOpEndSelect, 0, 0, 0)) return kMapErrorCodeFull;
    PatchJumpTarget(selectAddress, static_cast<int32_t>(prog_.size));
    if (int r = CloseLabel(h)) return r;
    --level_;
    return 0;
  }

  int CompileCall(size_t keywordPos) {
    MapToken name;
    Next(name);
    if (name.kind != kTokName) return Fail(MapMsg::CallName, name.start);
    if (int r = ExpectClose(MapMsg::CallNotClosed)) return r;
    int freeSlot;
    int s = FindSlot(name.name, &freeSlot);
    int procedure;
    // A live procedure, whether only called so far or already defined, keeps its number; any other
    // live symbol cannot be called.
    if (s >= 0 && !symbols_[s].closed) {
      const MapSymbol& sym = symbols_[s];
      if (sym.kind != kSymProc && sym.kind != kSymCalledProc) return Fail(MapMsg::CallNotProc, name.start);
      procedure = sym.value;
    } else {
      // A new name, or the slot of a closed label, becomes a called-but-undefined procedure with
      // the next number; CompileProcedure later marks it defined.
      if (s < 0) {
        if (freeSlot < 0) return Fail(MapMsg::CallTooManyNames, name.start);
        s = freeSlot;
        ++symbolsUsed_;
      }
      if (procCount_ >= kMapProcMax) return Fail(MapMsg::CallTooManyNames, name.start);
      procedure = ++procCount_;
      // Address 0 marks a procedure not yet defined, which CompileStructured checks for at the
      // end.
      procAddress_[procedure] = 0;
      procFirstCall_[procedure] = 0;
      MapSymbol& sym = symbols_[s];
      std::memcpy(sym.name, name.name, kMapNameBytes);
      sym.kind = kSymCalledProc;
      sym.closed = 0;
      sym.value = static_cast<uint16_t>(procedure);
    }
    int number = AddName(name);
    if (number == 0) return Fail(MapMsg::CallTooManyNames, name.start);
    // The Call statement carries the procedure number and the name number of this spelling.
    if (!EmitStatement(kOpCall, procedure, number, 0)) return kMapErrorCodeFull;
    // Only the first kMapCallMax Calls are listed; procFirstCall_ below stores a first Call's
    // position plus one, so that 0 can mean none recorded.
    if (callCount_ < kMapCallMax)
      calls_[callCount_++] = {static_cast<uint16_t>(procedure),
                                                    static_cast<uint32_t>(keywordPos)};
    // The first Call of every procedure is also kept with the procedure, so that
    // Calls beyond the list's 2,000 are checked too.
    if (procFirstCall_[procedure] == 0)
      procFirstCall_[procedure] = static_cast<uint32_t>(keywordPos) + 1;
    return 0;
  }

  // A system variable name token: its code 128-130, or 0.
  int SystemVariable(const MapToken& t) {
    // The predefined codes are nonzero, so 0 means the token is no system variable.
    if (t.kind != kTokName) return 0;
    const MapSymbol* s = Lookup(t.name);
    return (s != nullptr && s->kind == kSymSysVar) ? s->value : 0;
  }

  // The operand of Return and of a Break code: an integer from -32768 to 32767
  // or a system variable. 0 with *value (the number or the variable code) and
  // *sysVar set; `rangeMessage` or `nameMessage` at the token; -1 when the
  // token is neither a number nor a name.
  int ReadStatementValue(const MapToken& t, MapMsg rangeMessage, MapMsg nameMessage, int32_t* value, bool* sysVar) {
    *sysVar = false;
    if (t.kind == kTokInt) {
      // The value must fit 16 signed bits; e.g. 40000 fails with rangeMessage at the token.
      if (t.value < -32768 || t.value > 32767) return Fail(rangeMessage, t.start);
      *value = static_cast<int32_t>(t.value);
      return 0;
    }
    // -1 lets the caller pick its own message for a token of the wrong kind.
    if (t.kind != kTokName) return -1;
    *value = SystemVariable(t);
    if (*value == 0) return Fail(nameMessage, t.start);
    *sysVar = true;
    return 0;
  }

  int CompileReturn() {
    MapToken t;
    Next(t);
    // A bare Return emits a zero flag and a zero value.
    if (t.kind == kTokClose) return EmitStatement(kOpReturn, 0, 0, 0) ? 0 : kMapErrorCodeFull;
    int32_t value = 0;
    bool sysVar;
    int r = ReadStatementValue(t, MapMsg::ReturnRange, MapMsg::ReturnNotSysVar, &value, &sysVar);
    if (r < 0) return Fail(MapMsg::ReturnValue, t.start);
    if (r > 0) return r;
    if (int c = ExpectClose(MapMsg::ReturnNotClosed)) return c;
    // The first argument tells whether the second is a system variable code rather than a literal.
    return EmitStatement(kOpReturn, sysVar ? 1 : 0, value, 0) ? 0 : kMapErrorCodeFull;
  }

  // After the first operand of Break or Quit: "," (*comma set, a second operand
  // follows) or the closing "}"; anything else is `message`.
  int CommaOrClose(MapMsg message, bool* comma) {
    MapToken t;
    Next(t);
    *comma = t.kind == kTokComma;
    return *comma || t.kind == kTokClose ? 0 : Fail(message, t.start);
  }

  int CompileBreak(size_t keywordPos) {
    // A Break needs an enclosing Loop or Select: a procedure body is level 1, and each structure
    // adds one.
    if (level_ < 2) return Fail(MapMsg::BreakOutside, keywordPos);
    // Without a label the target is the innermost structure's level.
    int32_t target = level_, code = 0, labelNumber = 0;
    bool sysVar = false;
    MapToken t;
    Next(t);
    bool readCode = false;
    if (t.kind == kTokName) {
      const MapSymbol* s = Lookup(t.name);
      if (s == nullptr || s->kind != kSymLabel) return Fail(MapMsg::BreakLabel, t.start);
      // A label's value is its structure's level, which becomes the target.
      target = s->value;
      labelNumber = AddName(t);
      if (int r = CommaOrClose(MapMsg::BreakAfterLabel, &readCode)) return r;
    } else if (t.kind == kTokComma) {
      readCode = true;
    } else if (t.kind != kTokClose) {
      return Fail(MapMsg::BreakTarget, t.start);
    }
    // After a comma the code may still be left out, as in "{Break ,}".
    if (readCode) {
      MapToken c;
      Next(c);
      if (c.kind != kTokClose) {
        int r = ReadStatementValue(c, MapMsg::BreakCodeRange, MapMsg::BreakCodeNotSysVar, &code, &sysVar);
        if (r < 0) return Fail(MapMsg::BreakCode, c.start);
        if (r > 0) return r;
        if (int e = ExpectClose(MapMsg::BreakNotClosed)) return e;
      }
    }
    // The target level and the system-variable flag share the first argument; the code is the
    // second, the label's name number the third.
    uint32_t a0 = static_cast<uint32_t>(target) | (sysVar ? kBreakSysVarFlag : 0);
    return EmitStatement(kOpBreak, static_cast<int32_t>(a0), code, labelNumber) ? 0
                                                                                : kMapErrorCodeFull;
  }

  int CompileQuit() {
    int32_t mode = 0;
    MapToken t;
    Next(t);
    bool afterComma = false;
    if (t.kind == kTokName) {
      // The mode adds RecSkip (0) or RecDone (2) to Eof (1) or Continue (0); e.g. "RecDone, Eof"
      // compiles to 3 and a bare Quit to 0.
      if (IsReserved(t, kRwRecSkip)) mode = 0;
      else if (IsReserved(t, kRwRecDone)) mode = 2;
      else return Fail(MapMsg::QuitModeName, t.start);
      if (int r = CommaOrClose(MapMsg::QuitAfterMode, &afterComma)) return r;
    } else if (t.kind == kTokComma) {
      afterComma = true;
    } else if (t.kind != kTokClose) {
      return Fail(MapMsg::QuitMode, t.start);
    }
    if (afterComma) {
      MapToken e;
      Next(e);
      if (e.kind == kTokName) {
        if (IsReserved(e, kRwEof)) mode += 1;
        else if (!IsReserved(e, kRwContinue)) return Fail(MapMsg::QuitEndName, e.start);
        if (int r = ExpectClose(MapMsg::QuitNotClosed)) return r;
      } else if (e.kind != kTokClose) {
        return Fail(MapMsg::QuitEnd, e.start);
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
    const MapToken& kw = h.keyword;
    if (kw.kind != kTokName) return Fail(MapMsg::UnknownStatement, kw.start);
    const MapSymbol* sym = Lookup(kw.name);
    if (sym == nullptr) return Fail(MapMsg::UnknownStatement, kw.start);
    // Only reserved words start statements; a procedure or label name here is refused.
    if (sym->kind != kSymReserved) return Fail(MapMsg::NotAStatement, kw.start);
    int word = sym->value;
    switch (word) {
      case kRwLoop:
      case kRwSelect:
        if (h.hasLabel && h.labelBad) return Fail(MapMsg::BadLabel, h.labelPos);
        return word == kRwLoop ? CompileLoop(h) : CompileSelect(h);
      case kRwCall:
      case kRwReturn:
      case kRwBreak:
      case kRwQuit:
        if (h.hasLabel) return Fail(MapMsg::LabelNotAllowed, h.labelPos);
        if (word == kRwCall) return CompileCall(kw.start);
        if (word == kRwReturn) return CompileReturn();
        if (word == kRwBreak) return CompileBreak(kw.start);
        return CompileQuit();
      // Closing and clause keywords are not compiled here but handed up, so the construct owning
      // the body judges them; e.g. a Case inside a Loop body ends up as a missing EndLoop.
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
      // Other reserved words, such as Int or Min, are not statements.
      default:
        return Fail(MapMsg::NotAStatement, kw.start);
    }
  }

  int CompileBody(Closer& closer) {
    for (;;) {
      SkipTab();
      uint8_t c = Cur();
      // Reaching the map's end inside any body, a Loop or Select included, gives the procedure-end
      // message.
      if (IsMapEnd(c)) return Fail(MapMsg::TextEndsInProc, pos);
      if (c == '{') {
        ++pos;
        bool closes;
        if (int r = CompileStatement(closer, &closes)) return r;
        if (closes) return 0;
        continue;
      }
      // Anything other than "{" is read as items up to the next "{" or the end.
      if (int r = CompileItems()) return r;
    }
  }

  int CompileProcedure() {
    Head h;
    ReadHead(h);
    if (!IsReserved(h.keyword, kRwProc)) return Fail(MapMsg::OnlyProcHere, h.keyword.start);
    // The procedure's name is its label; a missing or malformed one is reported at the label, or
    // at Proc when there is none.
    if (!h.hasLabel || h.labelBad) return Fail(MapMsg::ProcName, h.hasLabel ? h.labelPos : h.keyword.start);
    if (int r = ExpectClose(MapMsg::ProcNotClosed)) return r;
    int freeSlot;
    int s = FindSlot(h.label.name, &freeSlot);
    int procedure;
    // A name seen only in Calls becomes defined and keeps the number those Calls emitted; a
    // procedure already defined is refused as defined twice.
    if (s >= 0 && !symbols_[s].closed) {
      MapSymbol& sym = symbols_[s];
      if (sym.kind == kSymReserved || sym.kind == kSymSysVar) return Fail(MapMsg::ReservedName, h.labelPos);
      if (sym.kind != kSymCalledProc) return Fail(MapMsg::ProcDefinedTwice, h.labelPos);
      procedure = sym.value;
      sym.kind = kSymProc;
    } else {
      if (s < 0) {
        if (freeSlot < 0) return Fail(MapMsg::TooManyNames, h.labelPos);
        s = freeSlot;
        ++symbolsUsed_;
      }
      if (procCount_ >= kMapProcMax) return Fail(MapMsg::TooManyNames, h.labelPos);
      procedure = ++procCount_;
      procFirstCall_[procedure] = 0;
      MapSymbol& sym = symbols_[s];
      std::memcpy(sym.name, h.label.name, kMapNameBytes);
      sym.kind = kSymProc;
      sym.closed = 0;
      sym.value = static_cast<uint16_t>(procedure);
    }
    int number = AddName(h.label);
    if (number == 0) return Fail(MapMsg::TooManyNames, h.labelPos);
    uint32_t address;
    // The Proc statement holds the name number; its code address is recorded by procedure number
    // for the program's procAddress.
    if (!EmitStatement(kOpProc, number, 0, 0, &address)) return kMapErrorCodeFull;
    procAddress_[procedure] = address;
    ++procsDefined_;
    // Every body starts at level 1, and the level returns to 0 after EndProc.
    level_ = 1;
    Closer closer;
    if (int r = CompileBody(closer)) return r;
    if (closer.word != kRwEndProc) return Fail(MapMsg::NoEndProc, closer.keywordPos);
    if (closer.hasLabel) return Fail(MapMsg::LabelNotAllowed, closer.labelPos);
    if (int r = ExpectClose(MapMsg::ProcNotClosed)) return r;
    if (!EmitStatement(kOpEndProc, 0, 0, 0)) return kMapErrorCodeFull;
    level_ = 0;
    return 0;
  }

  int CompileStructured() {
    ++pos;  // "{"
    MapToken name;
    Next(name);
    // The first statement must be Didoz with the literal 98; it compiles to a Didoz statement
    // whose first argument is 1998.
    if (!IsReserved(name, kRwDidoz)) return Fail(MapMsg::DidozFirst, name.start);
    MapToken version;
    Next(version);
    if (version.kind != kTokInt || version.value != 98) return Fail(MapMsg::BadDidoz, version.start);
    if (int r = ExpectClose(MapMsg::BadDidoz)) return r;
    if (!EmitStatement(kOpDidoz, 1998, 0, 0)) return kMapErrorCodeFull;
    for (;;) {
      SkipTab();
      uint8_t c = Cur();
      if (IsMapEnd(c)) break;
      // Between procedures only TABs may stand; anything else is extra text.
      if (c != '{') return Fail(MapMsg::ExtraText, pos);
      ++pos;
      if (int r = CompileProcedure()) return r;
    }
    if (procsDefined_ == 0) return Fail(MapMsg::NoProcedure, pos);
    // A procedure still at address 0 was called but never defined; it is reported at its earliest
    // listed Call, or at the first Call kept in procFirstCall_ when the list had no room.
    for (int p = 1; p <= procCount_; ++p) {
      if (procAddress_[p] != 0) continue;
      for (int i = 0; i < callCount_; ++i)
        if (calls_[i].procedure == p) return Fail(MapMsg::UndefinedCall, calls_[i].position);
      return Fail(MapMsg::UndefinedCall, procFirstCall_[p] - 1);
    }
    return 0;
  }

  int CompileItemList() {
    for (;;) {
      SkipTab();
      uint8_t c = Cur();
      if (IsMapEnd(c)) return 0;
      // A plain item list holds no statements; a "{" after its start asks for Didoz first.
      if (c == '{') return Fail(MapMsg::DidozFirst, pos);
      if (int r = CompileItem()) return r;
    }
  }

 public:
  // One item at the cursor (the editors' ReadMapItemAt).
  int CompileOneItem() { return CompileItem(); }
  // One parameter of `kind` at the cursor; *length the bytes it compiled to.
  int ReadOneParameter(MapParamKind kind, size_t* length, uint8_t* out = nullptr) {
    uint8_t data[kParamMax + 1];
    const int r = ReadParam(kind, data, length);
    // At most kPictureDataSize bytes are copied, the size of a compiled picture.
    if (r == 0 && out != nullptr) std::memcpy(out, data, std::min<size_t>(*length, kPictureDataSize));
    return r;
  }
};

}  // namespace

// The compiler lives on the heap with its fixed tables, fills `program` through a reference and is
// discarded once Finish has closed the program.
MapProgram CompileMap(const char* text, size_t start, MapDirection direction) {
  MapProgram program;
  auto compiler = std::make_unique<Compiler>(text, start, direction, program);
  compiler->Finish(compiler->CompileWholeMap());
  return program;
}

// Names are numbered from 1, and an out-of-range number gives an empty view; a name filling all
// kMapNameBytes has no terminator, hence strnlen.
std::string_view MapProgram::NameSpelling(int number) const {
  if (number < 1 || number > NameCount()) return {};
  const MapName& n = names[static_cast<size_t>(number - 1)];
  return std::string_view(n.data(), strnlen(n.data(), kMapNameBytes));
}

// One program per direction, kept for the life of the process and replaced whole by
// CompileMapOption.
MapProgram& ConversionMap(MapDirection direction) {
  static MapProgram programs[2];
  return programs[static_cast<int>(direction)];
}

int CompileMapOption(const char* buffer, MapDirection direction) {
  MapProgram& program = ConversionMap(direction);
  // Compiling starts at the shared ParseCursor, which then moves to where compilation stopped, the
  // fault's position on error.
  program = CompileMap(buffer, ParseCursor, direction);
  ParseCursor = program.errorPosition;
  if (program.error == 0) return 0;
  // A full code buffer is reported as a buffer error; every other nonzero result is a map message
  // shown with the text from the fault on.
  if (program.error == kMapErrorCodeFull) {
    SetHxError(kHxBufferFull, 0);
    ReportError(Msg::MapBufferFull, nullptr);
    return -1;
  }
  // A map error fails the command; the code tells automation clients why.
  SetHxError(kHxGeneral, 0);
  ReportMapError(program.error, buffer + ParseCursor);
  return -1;
}

// ---- pieces for the map editors --------------------------------------------------

MapItemText ReadMapItemAt(const char* text, size_t start, MapDirection direction) {
  // Compiles into a scratch program so that only the item's texts and error come back; leading
  // TABs are skipped first.
  MapProgram scratch;
  auto compiler = std::make_unique<Compiler>(text, start, direction, scratch);
  compiler->SkipTab();
  MapItemText result;
  result.error = compiler->CompileOneItem();
  result.errorPosition = compiler->pos;
  const ItemTexts& item = compiler->item;
  result.row = item.row;
  // The count is 0 on error, but parameter texts read before the fault are still returned.
  result.count = result.error == 0 ? item.count : 0;
  for (int i = 0; i < 2; ++i)
    result.param[i] = std::string_view(text + item.param[i].start, item.param[i].end - item.param[i].start);
  result.end = compiler->pos;
  return result;
}

namespace {

// Reads `text` as one parameter of `kind`: 0 when it is wholly one, else its message.
int CheckParameter(std::string_view text, MapParamKind kind, MapMsg bad, bool required,
                   uint8_t* data = nullptr) {
  // The copy gives the compiler a zero-terminated text; reading a lone parameter does not use the
  // direction passed.
  const std::string copy(text);
  MapProgram scratch;
  auto compiler = std::make_unique<Compiler>(copy.c_str(), 0, HostToWin, scratch);
  size_t length = 0;
  int r = compiler->ReadOneParameter(kind, &length, data);
  if (r != 0) return r;
  // The parameter must take up all of the text; e.g. a picture followed by a stray letter fails
  // with `bad`.
  if (compiler->pos != copy.size()) return static_cast<int>(bad);
  // `required` turns an empty result into `bad`, so pictures must be present while widths and year
  // rules may be empty.
  if (required && length == 0) return static_cast<int>(bad);
  return 0;
}

}  // namespace

int CheckMapPicture(std::string_view text) {
  return CheckParameter(text, kParamPicture, MapMsg::BadPicture, true);
}
int CheckMapBinaryPicture(std::string_view text) {
  return CheckParameter(text, kParamBinary, MapMsg::BadBinaryPicture, true);
}
bool ReadMapPicture(std::string_view text, MapPictureData* picture) {
  uint8_t data[kPictureDataSize] = {};
  if (CheckParameter(text, kParamPicture, MapMsg::BadPicture, true, data) != 0) return false;
  // The six compiled bytes are decoded back into fields; false when the text is not wholly one
  // picture.
  return DecodeMapPicture(data, kPictureMark, picture);
}
bool ReadMapBinaryPicture(std::string_view text, MapPictureData* picture) {
  uint8_t data[kPictureDataSize] = {};
  if (CheckParameter(text, kParamBinary, MapMsg::BadBinaryPicture, true, data) != 0) return false;
  return DecodeMapPicture(data, kBinaryPictureMark, picture);
}
int CheckMapWidth(std::string_view text) { return CheckParameter(text, kParamWidth, MapMsg::BadWidth, false); }
int CheckMapYearRule(std::string_view text) {
  return CheckParameter(text, kParamYear, MapMsg::BadArgument, false);
}

}  // namespace zq
