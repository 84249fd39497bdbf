// Options ('/' keyword [TAB parameter]), keyword matching and the 16-bit
// numeric expressions of options and map widths.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zq {

// One row of an option or keyword table. The keyword's capitals (and every
// character that is not a lower-case letter, '-' or '_') are the minimum
// abbreviation. A table ends with a row whose keyword is empty ("").
struct OptionEntry {
  const char* keyword;
  char code[3];  // two characters the callback switches on, e.g. "C ", "T+"
};

// Called once per option with the cursor on its parameter (one TAB skipped).
// Returns 0, or -1 after reporting through ReportError.
using OptionCallback = int (*)(const char* text, const char* code);

// Reads options at ParseCursor of `text` until a field that does not begin
// with '/'. Sets ParseText to `text` while it runs (restored on return).
int ParseOptions(const char* text, OptionCallback callback, const OptionEntry* table);

// At ParseCursor of `text` (one TAB skipped first), the first row whose
// keyword matches: moves the cursor past the used input and returns the row's
// code; nullptr and the cursor unchanged when no row matches.
const char* MatchKeyword(const char* text, const OptionEntry* table);

// Reads a numeric expression at ParseCursor: 0-65535, `defaultValue` when no
// expression starts there, -1 when one starts but is malformed or fails.
// A TAB after the expression is skipped.
long ReadNumber(const char* text, long defaultValue);

// Compiles the expression at *cursor of `text` into its postfix form in
// `out` (at most `capacity` bytes). Returns the number of bytes written,
// 0 when no expression starts there (cursor unchanged), -1 when malformed or
// too long. Advances *cursor past the expression.
int CompileExpression(const char* text, size_t* cursor, uint8_t* out, size_t capacity);

// Values the map runtime gives the system variables "~SysRecNum",
// "~SysReturn", "~SysBreak" (index 0, 1, 2) while it evaluates.
using SystemVariableFn = long (*)(int index);
void SetSystemVariableSource(SystemVariableFn fn);

// Evaluates a compiled form with the context values a ('.') and b ('$'; '*'
// is b - a). Returns 0-65535, or -1 on overflow, underflow, division by 0,
// stack overflow (16 values), a missing operand or a form not starting with 'E'.
long EvaluateExpression(const uint8_t* form, unsigned a, unsigned b);

// True unless the compiled form in `form` (its 'E' to its end byte) is
// read whole without meeting a system variable: its value then depends only
// on a and b. A form cut short or holding unknown bytes counts as reading one.
bool ExpressionReadsSystemVariable(std::span<const uint8_t> form);

// Compiles and evaluates an expression given as a whole text (a screen's
// field): the value, or -1 when the text is not wholly one expression or
// the evaluation fails.
long EvaluateExpressionText(std::string_view text, unsigned a, unsigned b);

// Reports "オプションに誤りがあります．" (kHxGeneral) with the text from `at`,
// where the cursor is left. Returns -1. The one-argument form reports from
// the cursor. At the very end of the text the option's parameter is missing:
// "オプションのパラメータがありません．" with the option as written, from its
// '/' to the end. (Every option error comes through here.)
int ReportOptionError(const char* text, size_t at);
int ReportOptionError(const char* text);

// A text parameter ended by '/', TAB or the end, at most `max` bytes; the
// cursor moves past it. False (cursor unchanged) when missing (the end or a
// '/' at the cursor) or too long.
bool ReadTextParameter(const char* text, size_t max, std::string* out);

// "パラメータが余分です．" unless the cursor stands on ';' or the end of the
// text (silent in string mode). Returns 0 or -1.
int ExpectCommandEnd(const char* text);

}  // namespace zq
