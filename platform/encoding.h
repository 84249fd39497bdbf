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

// CP932 bytes -> UTF-8. A stand-in (see below) comes out as the character it
// stands for (U+FFFD for a byte that was not UTF-8). Bytes iconv cannot map
// come out as U+FFFD so that a bad byte never hides the rest of a message.
std::string Cp932ToUtf8(std::string_view cp932);

// UTF-8 -> CP932. Characters without a CP932 form become '?'.
std::string Utf8ToCp932(std::string_view utf8);

// UTF-8 -> CP932 without stand-ins: false (and `cp932` untouched) when the
// text is not well-formed UTF-8 or holds a character without a CP932 form,
// or one CP932 holds only as another character (U+00A5 would come back as
// '\', U+301C as U+FF5E): the result always converts back to `utf8`. For
// everything a user types or picks in the GUI, which must never turn into
// the wildcard '?' nor into a stand-in a saved document could not keep.
bool Utf8ToCp932Strict(std::string_view utf8, std::string* cp932);

// An entry field's check: true when `utf8` has a strict CP932 form of at
// most `maxBytes` bytes (the limits of the screens count CP932 bytes).
bool FitsCp932Limit(std::string_view utf8, size_t maxBytes);

// ---- Names across the edge ----
// A name may hold a character that CP932 cannot hold (é, ß, Ω, an emoji), or
// one that CP932 holds only as another character (U+00A5 would come back as
// '\', U+301C as U+FF5E). Such a character never becomes '?' (a wildcard) or
// any other character: it gets a stand-in, a double-byte code from rows CP932
// leaves unassigned (lead 0x85, 0x86, 0xEB, 0xEC, 0xEF, trail 0x80-0xFC), so
// no real CP932 text ever holds one and the command language skips it as one
// character whose second byte is never a syntax character. The stand-ins are
// given out on first use and kept for the life of the process; the way back
// (Cp932ToOs, Cp932ToUtf8) gives the exact bytes again. There are 625 of
// them; when they run out the conversion fails (the caller refuses the word).

// Words of the command language from program arguments or D-Bus (UTF-8):
// CP932, with stand-ins as above. A '\' stays the separator. False when the
// text is not UTF-8 or the stand-ins ran out.
bool WordToCp932(std::string_view utf8, std::string* out);

// A path or file name as the OS gives it (current directory, install
// directory, directory entries): every byte kept. Beyond WordToCp932, bytes
// that are not UTF-8 and a '\' (an ordinary character in a Linux name, a
// separator inside) get stand-ins. False when the stand-ins ran out.
bool OsNameToCp932(std::string_view os, std::string* out);

// CP932 name -> the OS bytes: stand-ins give back exactly what they stood
// for, everything else is converted as Cp932ToUtf8 does.
std::string Cp932ToOs(std::string_view cp932);

// True when the two bytes at `p` are a stand-in given out in this process.
bool IsStandIn(const char* p);
// True when the CP932 text holds a stand-in (double-byte characters skipped
// as units). Text written to a file must not: the stand-in would mean
// nothing, or another character, to the next process.
bool HasStandIn(std::string_view cp932);

// Text in the locale's code (program arguments) -> CP932. With a UTF-8 or
// C locale the bytes are taken as UTF-8 when they are valid UTF-8 (through
// WordToCp932), else as CP932 when they are valid CP932, else as OS bytes
// (a byte that is not part of a UTF-8 character gets a stand-in; a '\' stays
// the separator). False when the stand-ins ran out.
bool LocaleToCp932(std::string_view text, std::string* out);

// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view text);

}  // namespace zq
