/*
 * Formats the current local time as a bracketed log stamp, with a fixed placeholder when the clock
 * or the local-time conversion fails.
 */
#include "platform/local_time.h"

#include <cstdio>
#include <ctime>

namespace zq {

std::string LogTimeStamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &tm) == nullptr)
    return "[ ---- unknown ---- ]";
  char text[48];
  // tm_year counts from 1900 and tm_mon from 0, hence the offsets.
  std::snprintf(text, sizeof text, "[%04d/%02d/%02d,%02d:%02d:%02d]", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

}  // namespace zq
