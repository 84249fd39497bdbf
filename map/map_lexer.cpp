// The map tokenizer.
#include "map/map_lexer.h"

#include <cstring>

#include "platform/encoding.h"

namespace zq {

void MapLexer::Next(MapToken& t) {
  SkipTab();
  t.start = pos;
  t.value = t.fraction = 0;
  t.length = 0;
  uint8_t c = Cur();
  size_t p = pos;
  // An end character is not consumed, so every later Next keeps returning kTokEnd at the same
  // place.
  if (IsMapEnd(c)) {
    t.kind = kTokEnd;
    t.end = p;
    return;
  }
  auto done = [&](MapTokenKind kind, size_t end) {
    t.kind = kind;
    t.end = end;
    pos = end;
  };
  switch (c) {
    case '{': return done(kTokOpen, p + 1);
    case '}': return done(kTokClose, p + 1);
    case ',': return done(kTokComma, p + 1);
    case ':': return done(kTokColon, p + 1);
    // Two dots make a range token; a single dot is a one-byte bad token.
    case '.': return done(At(p + 1) == '.' ? kTokRange : kTokBad, p + (At(p + 1) == '.' ? 2 : 1));
    default: break;
  }
  if (c == '\'') {
    ++p;
    int chars = 0;
    for (;;) {
      uint8_t d = At(p);
      if (d == '\'') break;
      // A backslash takes the next byte as it stands, so \' puts an apostrophe into the string; a
      // NUL after it makes the token bad.
      if (d == '\\') {
        ++p;
        d = At(p);
        if (d == 0) return done(kTokBad, p);
      } else if (d < 0x20 || d == '*' || d == '?') {
        return done(kTokBad, p);  // the string breaks off without its closing apostrophe
      }
      // A double-byte character counts as one of the kMapStringChars characters, so 256 of them
      // fill the 512-byte `string`.
      int width = (IsCp932Lead(d) && IsCp932Trail(At(p + 1))) ? 2 : 1;
      if (++chars > kMapStringChars) return done(kTokBad, p);
      for (int i = 0; i < width; ++i) string[t.length++] = At(p++);
    }
    if (t.length == 0) return done(kTokBad, p + 1);  // '' is no string
    return done(kTokStr, p + 1);
  }
  if (c == '-' || IsAsciiDigit(c)) {
    bool negative = c == '-';
    if (negative) ++p;
    if (!IsAsciiDigit(At(p))) return done(kTokBad, p);
    int digits = 0;
    uint64_t whole = 0;
    while (IsAsciiDigit(At(p))) {
      whole = whole * 10 + (At(p++) - '0');
      // `digits` counts the integer and fraction digits together, so 12 integer digits leave room
      // for 6 decimals; a longer number is skipped whole and returned as one bad token.
      if (++digits > kMapNumberDigits) {
        while (IsAsciiDigit(At(p))) ++p;
        return done(kTokBad, p);
      }
    }
    MapTokenKind kind = kTokInt;
    uint64_t fraction = 0;
    // In "1..5" the dots are left for the range token, so the 1 stays an integer.
    if (At(p) == '.' && At(p + 1) != '.') {
      ++p;
      if (!IsAsciiDigit(At(p))) return done(kTokBad, p);
      int places = 0;
      while (IsAsciiDigit(At(p))) {
        fraction = fraction * 10 + (At(p++) - '0');
        ++places;
        if (++digits > kMapNumberDigits) {
          while (IsAsciiDigit(At(p))) ++p;
          return done(kTokBad, p);
        }
      }
      // The fraction is scaled to 18 places: "2.5" gives value 2 and fraction 500000000000000000.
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
      if (IsAsciiLetter(d) || IsAsciiDigit(d)) {
        width = 1;
      } else if (IsCp932Lead(d) && IsCp932Trail(At(p + 1))) {
        width = 2;
      } else {
        break;
      }
      // A name holds at most kMapNameChars characters, a double-byte one counting as one.
      if (++chars > kMapNameChars) {
        // Too long: the whole run is one malformed token.
        for (;;) {
          d = At(p);
          if (IsAsciiLetter(d) || IsAsciiDigit(d)) ++p;
          else if (IsCp932Lead(d) && IsCp932Trail(At(p + 1))) p += 2;
          else break;
        }
        return done(kTokBad, p);
      }
      for (int i = 0; i < width; ++i) {
        // ASCII letters and digits go through AsciiUpper, so the name matches case-blind;
        // double-byte characters are kept as written.
        t.name[bytes++] = static_cast<char>(width == 1 ? AsciiUpper(At(p)) : At(p));
        ++p;
      }
    }
    return done(kTokName, p);
  }
  // Any other byte is one token; a lead byte followed by a non-NUL byte takes both.
  return done(kTokOther, p + ((IsCp932Lead(c) && At(p + 1) != 0) ? 2 : 1));
}

// Only the read position is restored; a string token read here still overwrites `string`.
void MapLexer::Peek(MapToken& t) {
  size_t save = pos;
  Next(t);
  pos = save;
}

}  // namespace zq
