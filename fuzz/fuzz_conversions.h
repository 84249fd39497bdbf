// What the conversion targets (text and data commands over a fuzzed file)
// share: the code table files with their kanji methods, options picked from a
// table with numbers from the input, and a command line run as a batch run's
// program words.
#pragma once
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "command/errors.h"
#include "app/executor.h"
#include "fuzz/fuzz_support.h"

namespace zq::fuzz {

struct TableFile {
  const char* name;
  std::vector<const char*> methods;
};

// Up to four options of `table`; "#" in one takes a number from the input.
template <size_t N>
std::string PickOptions(FuzzedDataProvider& in, const char* const (&table)[N]) {
  std::string out;
  const int count = in.ConsumeIntegralInRange<int>(0, 4);
  for (int i = 0; i < count; ++i) {
    std::string option = table[in.ConsumeIntegralInRange<size_t>(0, N - 1)];
    const size_t hash = option.find('#');
    if (hash != std::string::npos)
      option.replace(hash, 1, std::to_string(in.ConsumeIntegralInRange<int>(0, 33000)));
    out += "\t" + option;
  }
  return out;
}

// Runs `line` in argument mode, as a batch run: its TABs separate the program
// words, the run loads the table file first, and every failure, left-over
// text included, is reported. The frontend's count and the error state start
// afresh. Returns ExecuteCommands' code.
inline int RunAsProgramWords(const std::string& line) {
  std::vector<std::string> words{"zq"};
  size_t at = 0;
  for (size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1)
    words.push_back(line.substr(at, tab - at));
  words.push_back(line.substr(at));
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  gFrontend.shown = 0;
  Errors = ErrorState{};
  return ExecuteCommands(0, nullptr, static_cast<int>(argv.size()), argv.data());
}

}  // namespace zq::fuzz
