// The system's message table: one identifier per text, texts in messages.def.
#pragma once
#include <string>

namespace zq {

enum class Msg : int {
#define ZQ_MSG(id, text) id,
#include "command/messages.def"
#undef ZQ_MSG
  Count
};

// The text of a message as CP932 bytes (converted once, then kept).
const std::string& MsgText(Msg id);

}  // namespace zq
