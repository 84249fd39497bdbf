// The front-end switches that spread a conversion over processes or
// machines (convert/split_conversion.h). They stand before the command list,
// start with "--" (which never starts one) and may be combined:
//
//   --jobs=N         N (1-64) worker processes at most; 1 converts in this
//                    process only. Without it: the machine's cores for an
//                    input of 8 MiB or more.
//   --part=K/N       convert only the K-th of N parts (1 <= K <= N <= 9999)
//   --join-parts=N   join the N parts an earlier --part run of the same
//                    command list left (1 <= N <= 9999)
//
// A bad value ends the run with its message and status 255 before anything
// is converted.
#pragma once
#include <vector>

namespace zq {

// Reads the switches at the front of `words` (words[0] is the program) into
// Process and removes them. 0, or -1 after the message of a bad value.
int ReadSplitSwitches(std::vector<const char*>* words);

}  // namespace zq
