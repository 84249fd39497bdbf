// Fields whose text the core stores as CP932 of a limited length: input that
// has no CP932 form, is longer than the limit in CP932 bytes, or that
// `acceptable` refuses is refused as it is typed (a beep, the text before it
// back, the cursor where it was).
#pragma once
#include <cstddef>
#include <functional>
#include <string>

class QLineEdit;

namespace zq {

void LimitTypedText(QLineEdit* edit, size_t maxBytes,
                    std::function<bool(const std::string&)> acceptable = nullptr);

}  // namespace zq
