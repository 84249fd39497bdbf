#include "platform/encoding.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>

namespace zq {
namespace {

// One converter per direction, opened once. iconv descriptors are not
// thread-safe, so each use takes the lock (edge conversions are rare).
struct Converter {
  iconv_t cd;
  std::mutex lock;
  Converter(const char* to, const char* from) : cd(iconv_open(to, from)) {}
};

Converter& ToUtf8() {
  static Converter c("UTF-8", "CP932");
  return c;
}
Converter& FromUtf8() {
  static Converter c("CP932", "UTF-8");
  return c;
}

// Converts `in` with `conv`; an input sequence it cannot take is replaced by
// `replacement` and skipped `skip` bytes at a time. With `failed`, such a
// sequence instead sets *failed and ends the conversion.
std::string Run(Converter& conv, std::string_view in, std::string_view replacement, bool utf8Input,
                bool* failed = nullptr) {
  std::string out;
  if (conv.cd == (iconv_t)-1) return std::string(in);
  std::lock_guard<std::mutex> guard(conv.lock);
  iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
  out.resize(in.size() * 4 + 16);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  while (srcLeft > 0) {
    size_t r = iconv(conv.cd, &src, &srcLeft, &dst, &dstLeft);
    if (r != (size_t)-1) break;
    if (errno == E2BIG) {
      size_t used = dst - out.data();
      out.resize(out.size() * 2);
      dst = out.data() + used;
      dstLeft = out.size() - used;
      continue;
    }
    // EILSEQ or EINVAL: put the replacement and step over the bad unit.
    if (failed != nullptr) {
      *failed = true;
      break;
    }
    size_t used = dst - out.data();
    if (dstLeft < replacement.size()) {
      out.resize(out.size() * 2 + replacement.size());
      dst = out.data() + used;
      dstLeft = out.size() - used;
    }
    for (char ch : replacement) *dst++ = ch;
    dstLeft -= replacement.size();
    size_t skip = 1;
    if (utf8Input) {
      unsigned char lead = static_cast<unsigned char>(*src);
      size_t want = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      skip = 1;
      while (skip < want && skip < srcLeft &&
             (static_cast<unsigned char>(src[skip]) & 0xC0) == 0x80)
        ++skip;
    }
    src += skip;
    srcLeft -= skip;
    iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
  }
  out.resize(dst - out.data());
  return out;
}

}  // namespace

std::string Cp932ToUtf8(std::string_view cp932) {
  return Run(ToUtf8(), cp932, "\xEF\xBF\xBD", false);
}

std::string Utf8ToCp932(std::string_view utf8) { return Run(FromUtf8(), utf8, "?", true); }

bool Utf8ToCp932Strict(std::string_view utf8, std::string* cp932) {
  if (!IsValidUtf8(utf8) || FromUtf8().cd == (iconv_t)-1) return false;
  bool failed = false;
  std::string out = Run(FromUtf8(), utf8, "", true, &failed);
  if (failed) return false;
  *cp932 = std::move(out);
  return true;
}

bool IsValidUtf8(std::string_view text) {
  size_t i = 0, n = text.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t len;
    uint32_t cp;
    if (c < 0x80) { ++i; continue; }
    if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
    else return false;
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      unsigned char d = static_cast<unsigned char>(text[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
        cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

std::string LocaleToCp932(std::string_view text) {
  // Linux locales in use are UTF-8 (or C). A word that is not valid UTF-8 was
  // most likely typed or scripted as CP932 already: keep its bytes.
  if (IsValidUtf8(text)) return Utf8ToCp932(text);
  return std::string(text);
}

}  // namespace zq
