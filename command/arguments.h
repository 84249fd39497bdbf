// Command text from program words and "++" parameter files: the words (CP932,
// converted at the program's edge) become one TAB-separated CommandBuffer.
#pragma once

namespace zq {

// Fills CommandBuffer from argv[1] onward (argv[0], the program, is ignored),
// expanding "++name" parameter files. ParseCursor is the write position while
// building and is 0 again on return. 0, or -1 after the failure was reported
// (buffer full 9006, "++" without a name 9001, file errors 9034/9035/9036).
int BuildFromArguments(int argc, const char* const* argv);

// Reads the parameter file named at *name into CommandBuffer at ParseCursor.
// The name runs to the first ';', '/', '+', control character or the end;
// on return *name points at the character that ended it. 0 or -1.
int ReadParameterFile(const char** name);

}  // namespace zq
