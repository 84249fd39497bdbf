// The tokens of map text, read left to right over a NUL-terminated CP932
// text: braces, names, integers and decimals, quoted strings, ',' ':' and
// '..'. A map ends at NUL, ';' or '/'.
#pragma once
#include <cstddef>
#include <cstdint>

#include "command/keywords.h"
#include "map/map_program.h"

namespace zq {

enum MapTokenKind { kTokEnd, kTokOpen, kTokClose, kTokName, kTokInt, kTokDec, kTokStr, kTokComma,
                    kTokColon, kTokRange, kTokBad, kTokOther };

struct MapToken {
  MapTokenKind kind = kTokEnd;
  size_t start = 0;
  size_t end = 0;
  char name[kMapNameBytes] = {};  // upper-cased, zero-padded (names)
  int64_t value = 0;              // integer part (numbers)
  int64_t fraction = 0;           // 18-digit fraction, carrying the sign of the number
  uint16_t length = 0;            // string bytes, held in the lexer's `string`
};

inline bool IsMapEnd(uint8_t c) { return c == 0 || c == ';' || c == '/'; }
inline bool IsAsciiDigit(uint8_t c) { return c >= '0' && c <= '9'; }
inline bool IsAsciiLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline uint8_t AsciiUpper(uint8_t c) { return FoldAscii(c); }

class MapLexer {
 public:
  MapLexer(const uint8_t* text, size_t start) : pos(start), text_(text) {}

  // Reads the token after one optional TAB. End characters are not consumed.
  void Next(MapToken& t);
  // The token Next would read, without moving.
  void Peek(MapToken& t);

  uint8_t At(size_t p) const { return text_[p]; }
  uint8_t Cur() const { return text_[pos]; }
  void SkipTab() {
    if (Cur() == '\t') ++pos;
  }
  const uint8_t* Text() const { return text_; }

  size_t pos;  // the read position
  // The bytes of the last string token read (only one is ever in use: a Case
  // value is emitted before the next token is read).
  uint8_t string[kMapStringBytes] = {};

 private:
  const uint8_t* text_;
};

}  // namespace zq
