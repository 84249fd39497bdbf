// Parameter files (".p") of the detailed map editor: the editor's text kept
// in a file as it stands, comments and line breaks included, and a command
// text written one option per line made into a map source.
//
//   std::string text;
//   Msg failure;
//   if (ReadMapParameterFile(osPath, &text, &failure) == 0 &&
//       MapSourceOfParameterFile(text, &editText, &failure) == 0) ...
//
// Both the file and the edit text hold at most kMapEditTextMax bytes (CP932,
// a line end counted as CR LF). A bigger file is refused, never cut:
// "パラメータバッファがいっぱいです．", the message the command line gives for a
// parameter text that does not fit.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "command/messages.h"

namespace zq {

inline constexpr size_t kMapEditTextMax = 153600;

// Reads the file at `osPath` into *text: a final 0x1A (the old end mark) is
// dropped, and what is left must fit kMapEditTextMax. 0 on success; -1 with
// *failure "ファイルがオープンできません．" (open), "ファイルがクローズできません．"
// (a read or close failure) or the too-big message, *text untouched.
int ReadMapParameterFile(const std::string& osPath, std::string* text, Msg* failure);

// Writes `text` to `osPath` exactly (created or truncated). 0, or -1 with
// *failure "ファイルがオープンできません．" (create) or "ファイルがクローズできません．"
// (a write or close failure).
int WriteMapParameterFile(const std::string& osPath, std::string_view text, Msg* failure);

// True when "/MAP" (any case) stands in a line that is not a comment line.
// A comment line begins, after blanks (spaces and TABs), with "--" or ";;".
bool HasMapOption(std::string_view text);

// A command text written one option per line, made into a map source where
// only the map is active: comment lines are copied as they are; every other
// line gets "--" in front, except that a line beginning with "/MAP" (any
// case) is split into "--/MAP" on a line of its own, then the rest of that
// line and the following lines up to the next line beginning with "/" (or
// the end), copied unchanged. Lines end at CR LF, CR or LF and are written
// with CR LF; a final line without a line end stays without one.
std::string RearrangeCommandText(std::string_view text);

// What the editor shows for a file's text: RearrangeCommandText when
// HasMapOption, else the text as it is with its line ends made CR LF (as the
// editor holds and saves them). 0, or -1 with *failure the too-big message
// when that text would not fit kMapEditTextMax (*source untouched).
int MapSourceOfParameterFile(std::string_view text, std::string* source, Msg* failure);

// `text` with every line end (CR LF, CR or LF) made CR LF.
std::string WithCrLf(std::string_view text);

}  // namespace zq
