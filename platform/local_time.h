// Local time for log stamps.
#pragma once
#include <string>

namespace zq {

// "[YYYY/MM/DD,hh:mm:ss]" of the local time now, or "[ ---- unknown ---- ]"
// when the local time is not available.
std::string LogTimeStamp();

}  // namespace zq
