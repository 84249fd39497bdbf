#include <array>
#include <mutex>
#include <string>

#include "command/errors.h"
#include "map/map_program.h"
#include "platform/encoding.h"

namespace zq {
namespace {

// The map compiler's messages by number (UTF-8 here, CP932 when handed out).
constexpr const char* kMapMessages[] = {
#define ZQ_MAP_MSG(name, text) text,
#include "map/map_messages.def"
#undef ZQ_MAP_MSG
};
static_assert(sizeof kMapMessages / sizeof kMapMessages[0] == kMapMessageCount);

}  // namespace

const std::string& MapErrorText(int index) {
  static std::array<std::string, kMapMessageCount> texts;
  static std::once_flag once;
  std::call_once(once, [] {
    for (size_t i = 0; i < texts.size(); ++i) texts[i] = Utf8ToCp932(kMapMessages[i]);
  });
  if (index < 0 || index >= kMapMessageCount) index = 0;
  return texts[index];
}

}  // namespace zq
