// Command text from program words and "++" parameter files: the words (CP932,
// converted at the program's edge) become one TAB-separated CommandBuffer.
#pragma once
#include <string>
#include <vector>

namespace zq {

// Words at the program's edge (arguments in the locale's code, D-Bus words in
// UTF-8) -> CP932 words, in place, through LocaleToCp932: a character CP932
// cannot hold travels as a stand-in (platform/encoding.h), never as '?'.
// False after reporting 9001 "ＣＰ９３２で表せない文字が多すぎます．" when the
// stand-ins ran out.
bool EdgeWordsToCp932(std::vector<std::string>* words);

// Fills CommandBuffer from argv[1] onward (argv[0], the program, is ignored),
// expanding "++name" parameter files. ParseCursor is the write position while
// building and is 0 again on return. 0, or -1 after the failure was reported
// (buffer full 9006, "++" without a name 9001, file errors 9034/9035/9036, a
// stand-in inside braces 9001: such a character would become map data).
int BuildFromArguments(int argc, const char* const* argv);

// Reads the parameter file named at *name into CommandBuffer at ParseCursor.
// The name runs to the first ';', '/', '+', control character or the end;
// on return *name points at the character that ended it. 0 or -1.
int ReadParameterFile(const char** name);

}  // namespace zq
