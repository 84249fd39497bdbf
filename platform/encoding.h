// Text crosses the system's edge here: inside, every text is CP932 bytes;
// terminals, program arguments and D-Bus speak UTF-8 (or the locale's code).
#pragma once
#include <string>
#include <string_view>

namespace zq {

// True when the byte starts a CP932 (Shift-JIS) double-byte character.
inline bool IsCp932Lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
// True when the byte can be the second byte of one.
inline bool IsCp932Trail(unsigned char c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

// CP932 bytes -> UTF-8. Bytes iconv cannot map come out as U+FFFD so that a
// bad byte never hides the rest of a message.
std::string Cp932ToUtf8(std::string_view cp932);

// UTF-8 -> CP932. Characters without a CP932 form become '?'.
std::string Utf8ToCp932(std::string_view utf8);

// UTF-8 -> CP932 without stand-ins: false (and `cp932` untouched) when the
// text is not well-formed UTF-8 or holds a character without a CP932 form.
// For everything a user types or picks in the GUI, which must never turn
// into the wildcard '?'.
bool Utf8ToCp932Strict(std::string_view utf8, std::string* cp932);

// Text in the locale's code (program arguments) -> CP932. With a UTF-8 or
// C locale the bytes are taken as UTF-8 when they are valid UTF-8, else as CP932.
std::string LocaleToCp932(std::string_view text);

// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view text);

}  // namespace zq
