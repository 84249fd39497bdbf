// Whole-field conversion of mixed single-byte (ANK) and double-byte (kanji)
// text between the host form of the kanji method in force and Windows
// Shift-JIS: cutting the input into characters, shift sequences and counted
// runs, blanks, substitutes and padding. The field loops allocate nothing.
#pragma once
#include <cstddef>
#include <cstdint>

namespace zq {

enum class MixedMode : uint8_t {
  kWrite,    // convert into output[0..outputSize)
  kCount,    // consume the input and count the output, store nothing
  kCapture,  // host -> Windows: convert into `capture` (see below)
};

// Capture buffer: byte 0 is 1, bytes 1-2 the captured length (big-endian),
// then the characters; the field width is the input length, at most 512.
inline constexpr size_t kCaptureMax = 512;
inline constexpr size_t kCaptureHeader = 3;

// One field conversion; plain values, set up by the caller for every field.
struct MixedFieldJob {
  const uint8_t* input = nullptr;
  size_t inputLength = 0;
  size_t inputPosition = 0;   // advanced by the conversion

  uint8_t* output = nullptr;
  size_t outputSize = 0;      // field width (count mode: the width to count against)
  size_t outputLength = 0;    // bytes written (or counted) so far

  MixedMode mode = MixedMode::kWrite;
  bool textMode = false;      // GetText: the host -> Windows output is not padded
  bool putTextLine = false;   // PutText: Shift-JIS and EUC host lines are not padded
  uint8_t* capture = nullptr; // capture mode: kCaptureHeader + kCaptureMax bytes

  // Conversion state (reset by every call).
  bool kanji = false;         // host -> Windows: inside a KI ... KO run; Windows -> host: run open
  int runCount = 0;           // Toshiba: data bytes left to read / written into the run
  uint16_t previous = 0;      // Windows -> host, EUC full-width kana: the last one written
  uint8_t previousLength = 0; // its host bytes
  uint32_t pending = 0;       // Windows -> host: a character read but not written yet
};

// Characters as the cutters return them: a single byte (0-255), or marked.
inline constexpr uint32_t kCharEnd = 0x80000000;
inline constexpr uint32_t kCharDouble = 0x01000000;  // | the 16-bit code
inline constexpr uint32_t kCharSs2 = 0x02000000;     // | the byte after 0x8E (EUC)
inline constexpr uint32_t kCharRaw = 0x04000000;     // | a host code typed on Windows ("？xxxx", 0x0E)
// EUC three-byte codes carry kSs3Mark (codes/kanji_convert.h) with kCharDouble or kCharRaw.

// Converts the whole input field host -> Windows. Returns when the input or
// the output is used up; pads with 0x20 unless in text or count mode.
// Host forms with one-byte KI and KO and no run counts go through fast runs
// (an ANK table loop up to the next shift byte, a kanji run pair by pair
// through the flat table of kanji_convert.h) that give the same bytes.
void ConvertHostMixed(MixedFieldJob& job);
// The same conversion character by character without the fast runs, for the
// tests that compare both.
void ConvertHostMixedStepwise(MixedFieldJob& job);

// Converts the whole input field Windows -> host; pads with MethodAnkBlank
// unless counting, or a PutText line of a Shift-JIS or EUC host.
void ConvertWinMixed(MixedFieldJob& job);

// The cutters, exposed for the pure double-byte (Kanji) items.
// NextHostChar: shift-sequence kinds and NEC internal code.
uint32_t NextHostChar(MixedFieldJob& job);
// NextPcChar: Shift-JIS and EUC fields, and pure double-byte fields of any kind.
uint32_t NextPcChar(MixedFieldJob& job);
// NextWinChar: pairBlanks makes two half-width blanks one 0x2020 character.
uint32_t NextWinChar(MixedFieldJob& job, bool pairBlanks);

}  // namespace zq
