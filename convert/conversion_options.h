// The options of the six file conversion commands: the common ones of both
// directions, the end of an option, the host allocation options of the Put
// commands, the text code keywords, and the parse of a whole conversion
// command (default option strings, the user's options, the file operands).
#pragma once
#include "command/options.h"

namespace zq {

struct ConversionJob;

// The common options of a direction, by their two-character codes: "Q+",
// "Q-", "L+", "L-", "E+", "E-", "IS", "X+", "X-", "O+", "O-", "MV", "SV", "VR" (HostVariable).
// Returns 0, -1 after reporting "オプションに誤りがあります．", or 1 when the
// code is not a common one. The cursor stands on the parameter.
int CommonOption(ConversionJob& job, const char* text, const char* code);

// The end of an option: after its parameter (one TAB passed over) the cursor
// must stand at ';', '/' or the end; before the file operands it may also
// stand on the first operand. 0, or -1 after "オプションに誤りがあります．".
int EndOfOption(const ConversionJob& job, const char* text);

// The diskette allocation options of the Put commands, checked without effect
// on a file (the host file is always created anew), by their codes: "F "
// (Form items), "BB", "EB", "ES", "NW", "OD", "R+", "R-". Returns 0, -1 after
// "オプションに誤りがあります．", or 1 when the code is none of them.
int HostAllocationOption(const ConversionJob& job, const char* text, const char* code);
// The items of "Form" (allocation kinds, record formats, record lengths 1 to
// 9999, "Size" and "Records" with an optional count), each after a TAB, up to
// ';', '/' or the end. 0, or -1 after the report.
int ReadFormItems(const char* text);

// The code keywords of the text conversions ("Code" parameter).
enum TextCode : int {
  kTextAnk,          // the ANK conversion in force
  kTextJis,          // none
  kTextEbcdicKana,   // Ek-Jis8 / Jis8-Ek
  kTextEbcdicSmall,  // Es-Ascii / Ascii-Es
  kTextEbcdic,       // HostToWinAnk / WinToHostAnk
  kTextKanjimix,     // mixed conversion with the kanji method in force
};
// Reads a code keyword at the cursor and checks the end of the option.
// 0, or -1 after the report.
int ReadTextCode(const ConversionJob& job, const char* text, TextCode* code);

// Parses a conversion command at ParseCursor of `buffer`: the command's
// default option strings (each from its start), then the user's options,
// the file operands, further options and the end of the command. 0 or -1.
int ParseConversionCommand(ConversionJob& job, const char* buffer, const char* const* defaults,
                           int defaultCount, OptionCallback callback, const OptionEntry* table);

// Reads a tab width at the cursor (default 8, one TAB after it passed over)
// and checks 2-255; -1 when wrong (not reported).
int ReadTabWidth(const char* text);

}  // namespace zq
