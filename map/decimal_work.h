// The decimal engine of the numeric field items: every zoned, packed, binary
// and display field is read into a DecimalWork and written from it.
//
// How an item handler uses it (one reader, then one writer or a Select value):
//
//   DecimalWork w;
//   int used = ReadHostZoned(w, inPic, input.subspan(inPos), host);
//   if (used < 0) return;                       // short input: the item does nothing
//   inPos += used;
//   if (selectMode == kSelectInt || selectMode == kSelectDec) {
//     NumericValue v = WorkValue(w);            // becomes the SelectValue
//   } else if (selectMode == 0) {
//     outPos += WriteWinPacked(w, outPic, output.subspan(outPos), host);
//   }
//
// Readers clear the work area first, check that the whole field is in `in`
// (else they return -1 and consume nothing) and return the bytes consumed.
// Writers return the bytes written and never write more than `out.size()`:
// pass the room left in the record and a field that does not fit is cut on
// the right, as every item's "at most the room left" asks.
//
// Sides: "Host" functions read and write the host record (EBCDIC or JIS8,
// host byte order, the host COBOL vendor); "Win" functions the Windows record
// (ASCII digits, little-endian binary, the Windows COBOL vendor). A GetData
// item is a Host reader plus a Win writer, a PutData item a Win reader plus a
// Host writer. The display reader and writer serve both sides through the
// translation table given (nullptr = the bytes are taken as they are).
//
// All functions are pure (apart from their output arguments), allocate
// nothing and make no system call: they run per field of every record.
#pragma once
#include <cstdint>
#include <span>

namespace zq {

using ByteSpan = std::span<const uint8_t>;
using OutSpan = std::span<uint8_t>;

// ---- the work area -------------------------------------------------------

inline constexpr int kWorkDigits = 36;      // 18 integer + 18 fraction positions
inline constexpr int kWorkUnits = 17;       // position of the units digit
inline constexpr int kMaxDigits = 18;       // digits of a picture, and of each half
inline constexpr int kPictureTextWidth = 32; // the text built by Zone and Pack
inline constexpr int kDefaultDisplayWidth = 15;

struct DecimalWork {
  // '0'-'9'; a packed nibble 10-15 is held as 'A'-'F'; a zoned byte that is
  // no digit is held as the character it was translated to.
  char digit[kWorkDigits];
  char sign;     // '+' or '-'
  bool invalid;  // the reader met input that is no number (display text,
                 // Windows zoned and packed fields); Selects store the invalid value
};

// All digits '0', sign '+', valid. Every reader starts with this.
void ClearDecimalWork(DecimalWork& work);

// ---- pictures --------------------------------------------------------------

// A decimal picture ("s5.2", "B4", "09"). A "B" picture (BCD, no sign nibble)
// matters only for packed host fields; Windows packed fields always have a sign.
struct NumericPicture {
  bool isSigned = false;
  bool keepZeros = false;    // "0": no zero suppression on display output
  bool noSignNibble = false; // "B"
  uint8_t intDigits = 0;     // 1-18 in a compiled map
  uint8_t decDigits = 0;     // 0-18, intDigits + decDigits <= 18
};

// A binary picture ("i2s", "i4Ns5.2"): byte size 1-8 and the byte order mark.
struct BinaryPicture {
  uint8_t size = 1;          // 1-8
  bool bigEndian = false;    // "N"
  bool littleEndian = false; // "X"
  bool isSigned = false;
  bool keepZeros = false;
  uint8_t intDigits = 0;     // 0 when the picture gives no digits
  uint8_t decDigits = 0;
};

// Decodes the 6-byte picture data of a compiled item parameter ("p" flags
// signed int hasDec dec, or "i" flags signed int hasDec dec). False for data
// of another kind or length, or digit counts outside the picture rules.
bool DecodeNumericPicture(ByteSpan data, NumericPicture* picture);
bool DecodeBinaryPicture(ByteSpan data, BinaryPicture* picture);

// The decimal view of a binary picture (its sign, "0" flag and digits), as
// the display writer and the pictures missing in classes 12 and 13 take it.
NumericPicture PictureOfBinary(const BinaryPicture& picture);

// Field sizes in bytes. Zoned: one byte per digit. Packed: (digits + 2) / 2,
// or (digits + 1) / 2 for a "B" picture when `honourB` (host side only).
int ZonedSize(const NumericPicture& picture);
int PackedSize(const NumericPicture& picture, bool honourB);
inline int BinarySize(const BinaryPicture& picture) { return picture.size; }

// (1 if signed) + integer digits + (1 if decimals) + decimal digits.
int NaturalWidth(const NumericPicture& picture);
// The default output width of BinDisp: 3, 5, 8, 10, 13, 15, 17, 18 by size,
// + 1 if signed, + 1 with decimals, at least the natural width.
int BinaryDisplayWidth(const BinaryPicture& picture);

// ---- conversion settings -------------------------------------------------

// The code table settings the numeric items read; fixed for a conversion.
// The item handlers fill one from the working values of the code tables.
struct NumericHost {
  bool ebcdic = true;         // AnkCode 'E' (false: JIS8)
  bool pcStyle = false;       // host kanji code Shift-JIS or EUC: ASCII digits,
                              // COBOL vendor signs, overrides `ebcdic` for signs
  uint8_t hostVendor = 0;     // HostCobolVendor
  uint8_t winVendor = 0;      // WinCobolVendor
  bool hostBigEndian = true;  // HostByteOrder 0
  const uint8_t* hostToWinAnk = nullptr;  // 256 bytes; nullptr = identity
  const uint8_t* winToHostAnk = nullptr;
};

// ---- readers -----------------------------------------------------------------

// Host zoned field: ZonedSize bytes, digits from position 18 - intDigits on.
// Mainframe hosts: all but the last byte through hostToWinAnk (EBCDIC only);
// the last byte gives '0' + its low nibble, negative when its zone is 0xD
// (EBCDIC) or its bit 7 is set (JIS8). PC-style hosts: the last byte is
// looked up in the host vendor's sign row; a byte not in the row is kept as
// its own character and counts as positive.
int ReadHostZoned(DecimalWork& work, const NumericPicture& picture, ByteSpan in,
                  const NumericHost& host);

// Host packed field: PackedSize (with "B") bytes; the last digit nibble lands
// at position 17 + decDigits; nibbles 10-15 are held as 'A'-'F'. Negative
// when the sign nibble is 0xD (EBCDIC or PC-style) or has bit 3 set (JIS8).
int ReadHostPacked(DecimalWork& work, const NumericPicture& picture, ByteSpan in,
                   const NumericHost& host);

// Binary field of `picture.size` bytes. Host: big-endian with "N", or with
// neither "N" nor "X" when the host order is big-endian. Windows: big-endian
// only with "N". Signed pictures read two's complement; magnitudes above
// 18 nines become 18 nines; the value is scaled by the decimal digits.
int ReadHostBinary(DecimalWork& work, const BinaryPicture& picture, ByteSpan in,
                   const NumericHost& host);
int ReadWinBinary(DecimalWork& work, const BinaryPicture& picture, ByteSpan in);

// Windows zoned field: all but the last byte must be digits (another byte
// is held as '0' and marks the value invalid); the last byte is looked up in
// the Windows vendor's sign row (a byte not in it is invalid, kept as its
// digit or '0'; an unsigned picture also takes a plain digit, as
// WriteWinZoned writes one). The sign counts only for a signed picture.
int ReadWinZoned(DecimalWork& work, const NumericPicture& picture, ByteSpan in,
                 const NumericHost& host);

// Windows packed field: (digits + 2) / 2 bytes, "B" ignored; digit nibbles
// above 9 and sign nibbles below 0xA mark the value invalid; 0xD is negative
// for a signed picture.
int ReadWinPacked(DecimalWork& work, const NumericPicture& picture, ByteSpan in);

// Display text: reads all of `in` (the caller limits it to the item's width,
// default kDefaultDisplayWidth), each byte through `table` unless nullptr.
// Blanks, an optional "+"/"-", up to 18 integer digits ("," ignored; more
// keep the last 18 and mark the value invalid), "." and up to 18 fraction
// digits. A stray character before the number marks it invalid and ends the
// reading; the first other character after the number ends it and marks it
// invalid unless it is a blank or ".". Returns in.size().
// Plain text without a table ("  -1234.56") is read by a fast way that gives
// the same work area as ReadDisplayStepwise, which reads everything else.
int ReadDisplay(DecimalWork& work, ByteSpan in, const uint8_t* table);
int ReadDisplayStepwise(DecimalWork& work, ByteSpan in, const uint8_t* table);
// The fast way alone: true with the work area of ReadDisplay for plain text
// without a table (blanks, an optional sign, 1 to 18 integer digits,
// optionally "." and up to 18 fraction digits, then the end or a blank);
// false for any other text, the work area then unspecified.
bool ReadPlainDisplay(DecimalWork& work, ByteSpan in);

// ---- writers -----------------------------------------------------------------

// Windows zoned field: ZonedSize bytes from position 18 - intDigits; for a
// signed picture a last digit becomes the Windows vendor's sign character.
// Excess integer digits are lost on the left, excess decimals on the right.
int WriteWinZoned(const DecimalWork& work, const NumericPicture& picture, OutSpan out,
                  const NumericHost& host);

// Windows packed field: (digits + 2) / 2 bytes, sign nibble F / C / D. The
// nibbles in front of the picture's integer digits (the pad nibble of an even
// digit count) are 0: excess integer digits are lost on the left.
int WriteWinPacked(const DecimalWork& work, const NumericPicture& picture, OutSpan out);

// Host zoned field. Mainframe hosts: every byte through winToHostAnk
// (EBCDIC only); for a signed picture the last byte is its digit's low nibble
// with zone 0xC / 0xD (EBCDIC), or with bit 7 set and bit 6 cleared when
// negative (JIS8). PC-style hosts: ASCII digits, the host vendor's sign
// character on the last digit of a signed picture.
int WriteHostZoned(const DecimalWork& work, const NumericPicture& picture, OutSpan out,
                   const NumericHost& host);

// Host packed field: PackedSize (with "B": no sign nibble), pad nibble 0 as
// above. Sign nibble F / C / D (EBCDIC or PC-style), 0 / 3 / B (JIS8).
int WriteHostPacked(const DecimalWork& work, const NumericPicture& picture, OutSpan out,
                    const NumericHost& host);

// Binary field. The value is the 18 digits ending with the d-th fraction
// digit; it must have no integer digits in front of them, must be made of
// digits, and must fit the size: up to the unsigned maximum 2^(8 size) - 1
// (18 nines for 8 bytes), a signed picture included, where such a value is
// written as its bit pattern (200 in i1s is 0xC8); a negative value for a
// signed picture has a magnitude below 2^(8 size - 1). A value that does not
// fit is written as the sign-bit pattern (0x80, 0x8000, ...). Negative values
// go to a signed picture in two's complement and to an unsigned one as their
// magnitude. Byte order as the
// readers above.
int WriteHostBinary(const DecimalWork& work, const BinaryPicture& picture, OutSpan out,
                    const NumericHost& host);
int WriteWinBinary(const DecimalWork& work, const BinaryPicture& picture, OutSpan out);

// Display text of `width` characters (at most out.size()), right-aligned:
// the 18 integer digits, "." and picture.decDigits fraction digits. Unless
// picture.keepZeros, up to 17 leading zeros become blanks and a negative
// value of a signed picture gets "-" just before its first digit; with
// keepZeros the field is zero-filled and "-" is written first. A narrower
// width cuts characters off the left. Each byte written goes through `table`
// unless nullptr (the host side of PutData).
int WriteDisplay(const DecimalWork& work, const NumericPicture& picture, int width, OutSpan out,
                 const uint8_t* table);

// The text of the Zone and Pack items (host field to Windows text): the
// picture's integer digits, "." and decimals right-aligned in 32 characters,
// up to intDigits - 1 leading zeros blanked unless keepZeros, "-" before the
// first integer character of a negative signed value. `width` characters are
// written (blanks first beyond 32; the last `width` characters otherwise),
// at most out.size().
int WritePictureText(const DecimalWork& work, const NumericPicture& picture, int width,
                     OutSpan out);

// ---- fast ways -----------------------------------------------------------

// The commonest GetData items without the work area, for pictures of 1 to 18
// digits: a host zoned or packed field straight into the Zone / Pack text,
// and a host binary field as a 64-bit integer straight into display text.
// Each gives exactly the bytes of the reader and writer it stands for
// (ReadHostZoned or ReadHostPacked + WritePictureText, ReadHostBinary +
// WriteDisplay with the picture of the binary one and no table) and returns
// what that reader returns: the bytes consumed, or -1 when the field is not
// all in `in` (nothing is written then). `*written` gets the writer's result.
int HostZonedToText(const NumericPicture& picture, ByteSpan in, const NumericHost& host, int width,
                    OutSpan out, int* written);
int HostPackedToText(const NumericPicture& picture, ByteSpan in, const NumericHost& host, int width,
                     OutSpan out, int* written);
int HostBinaryToDisplay(const BinaryPicture& picture, ByteSpan in, const NumericHost& host, int width,
                        OutSpan out, int* written);

// The same for a field decoded once (the items of a prepared map): the
// plan holds what HostZonedToText or HostPackedToText derives from the
// picture and the host on every call. HostTextByPlan gives exactly their
// bytes and result for `in` (the `left` bytes at the input position) and an
// output of `room` bytes; a plan that is not `fast` (pictures without
// integer digits or of more than 18) sends the field to them.
struct HostTextPlan {
  bool fast = false;
  bool packed = false;
  NumericPicture picture;
  NumericHost host;
  uint8_t inBytes = 0;       // the field's size
  uint8_t digits = 0;        // integer and decimal digits
  uint8_t skip = 0;          // packed: the nibbles in front of the first digit
  uint8_t length = 0;        // the text's length without its sign
  const uint8_t* table = nullptr;  // zoned: what all but the last byte go through
  bool tableDigits = false;        // the table gives '0'-'9' for 0xF0-0xF9
};
HostTextPlan PlanHostText(const NumericPicture& picture, bool packed, const NumericHost& host);
int HostTextByPlan(const HostTextPlan& plan, const uint8_t* in, size_t left, int width, uint8_t* out,
                   size_t room, int* written);

// ---- Select values -------------------------------------------------------

// A number as Int and Dec Selects compare it.
struct NumericValue {
  int64_t integerPart = 0;  // negated for negative values
  uint64_t fraction = 0;    // 18 fraction digits as an integer (0.5 = 5e17)
  bool negative = false;    // kept for values between -1 and 0
  bool valid = true;
};
inline constexpr int64_t kInvalidSelectInteger = 9223372036854775807LL;
inline constexpr NumericValue kInvalidNumericValue{kInvalidSelectInteger, 0, false, false};

// The value of the work area: positions 0-17 and 18-35; any position that
// is no digit, or an invalid reader result, gives kInvalidNumericValue.
NumericValue WorkValue(const DecimalWork& work);

// The value of the Zone and Pack items in a Select: the 32-character text of
// WritePictureText parsed back (blanks, "-", digits, "."; anything else is
// the invalid value).
NumericValue PictureTextValue(const DecimalWork& work, const NumericPicture& picture);

}  // namespace zq
