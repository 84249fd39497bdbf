/*
 * Converts the UTF-8 texts of messages.def to CP932 on the first MsgText call, only once per
 * process even across threads, and keeps them.
 */
#include "command/messages.h"

#include <array>
#include <mutex>

#include "platform/encoding.h"

namespace zq {
namespace {

constexpr const char* kUtf8Texts[] = {
#define ZQ_MSG(id, text) text,
#include "command/messages.def"
#undef ZQ_MSG
};
constexpr size_t kCount = static_cast<size_t>(Msg::Count);
static_assert(sizeof(kUtf8Texts) / sizeof(kUtf8Texts[0]) == kCount);

}  // namespace

const std::string& MsgText(Msg id) {
  static std::array<std::string, kCount> texts;
  static std::once_flag once;
  std::call_once(once, [] {
    for (size_t i = 0; i < kCount; ++i) texts[i] = Utf8ToCp932(kUtf8Texts[i]);
  });
  size_t index = static_cast<size_t>(id);
  // An identifier outside the table, such as Msg::Count, falls back to the ProgramError text.
  return texts[index < kCount ? index : static_cast<size_t>(Msg::ProgramError)];
}

}  // namespace zq
