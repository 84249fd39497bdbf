// Shared set-up of the map tests: a front end that records the message boxes
// the runtime and the trace show, and answers them with OK.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "command/frontend.h"

namespace zq::test {

class BoxRecorder : public Frontend {
 public:
  int MessageBox(int, std::string_view text, std::string_view, unsigned) override {
    texts.emplace_back(text);
    return kIdOk;
  }
  int DialogBox(int, std::string_view, std::string_view, unsigned, int) override { return kIdOk; }
  std::vector<std::string> texts;  // CP932, in the order shown
};

}  // namespace zq::test
