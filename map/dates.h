// Date fields of the map items Year, DateDelim and Date: the 28 date masks,
// the year rules (window and shift) and the four eras.
//
// A Date item reads its input with ReadDate into a NormalDate (four-digit
// year, month, day) using the input YearRule, then writes it with WriteDate
// in the output mask using the output YearRule and the current delimiter:
//
//   int width = DateMaskWidth(inMask);          // at most what is left
//   NormalDate d = ReadDate(inMask, state.inYear, input.subspan(pos, n), hostToWin);
//   outPos += WriteDate(d, outMask, state.outYear, DateDelimChar(state.delim),
//                       output.subspan(outPos), nullptr);
//
// Pure functions without allocation, like the decimal engine.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

namespace zq {

// A year rule as the compiled Year item carries it: mode 0 window ("W"),
// 1 shift ("S"), value 0-99. The default of every record is W30.
struct YearRule {
  uint8_t mode = 0;
  uint8_t value = 30;
};
inline constexpr uint8_t kYearWindow = 0;
inline constexpr uint8_t kYearShift = 1;

// DateDelim values: 0 SLASH, 1 HYPHEN, 2 PERIOD; SLASH at the start of a record.
inline constexpr int kDateDelimCount = 3;
constexpr char DateDelimChar(int delim) {
  return delim == 1 ? '-' : delim == 2 ? '.' : '/';
}

inline constexpr int kDateMaskCount = 28;

// The mask text of index 0-27 ("yyyy-mm-dd" ... "gyy"); "" for other indexes.
std::string_view DateMaskText(int mask);
// The index of a mask written in a map (exact, case-insensitive), or -1.
int DateMaskIndex(std::string_view text);
// The field width of a mask (its length); 0 for an unknown index.
int DateMaskWidth(int mask);

// A date between reading and writing. Each part holds digits when it was read
// as a number; parts that were not digits are held as read, right-aligned
// with blanks; a part missing from the input is blanks.
struct NormalDate {
  char year[4];
  char month[2];
  char day[2];
};

// Reads a date field in `mask` (in is the field, normally DateMaskWidth
// bytes, shorter at the end of a record). Each byte goes through `table`
// unless nullptr. An unknown mask gives a blank date.
// A whole field of digits without a table is read by a fast way that gives
// the same date as ReadDateStepwise, which reads everything else.
NormalDate ReadDate(int mask, YearRule rule, std::span<const uint8_t> in, const uint8_t* table);
NormalDate ReadDateStepwise(int mask, YearRule rule, std::span<const uint8_t> in, const uint8_t* table);

// Writes `date` in `mask` with `delim` between the parts of masks that
// contain "-"; DateMaskWidth bytes at most out.size(), each through `table`
// unless nullptr. Returns the bytes written.
int WriteDate(const NormalDate& date, int mask, YearRule rule, char delim, std::span<uint8_t> out,
              const uint8_t* table);

}  // namespace zq
