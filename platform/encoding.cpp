#include "platform/encoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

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

// Length of the UTF-8 character at text[i] (its code point in *cp), or 0
// when the bytes there are not a well-formed UTF-8 character.
size_t Utf8Unit(std::string_view text, size_t i, uint32_t* cp) {
  unsigned char c = static_cast<unsigned char>(text[i]);
  size_t len;
  uint32_t v;
  if (c < 0x80) { *cp = c; return 1; }
  if ((c & 0xE0) == 0xC0) { len = 2; v = c & 0x1F; }
  else if ((c & 0xF0) == 0xE0) { len = 3; v = c & 0x0F; }
  else if ((c & 0xF8) == 0xF0) { len = 4; v = c & 0x07; }
  else return 0;
  if (i + len > text.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    unsigned char d = static_cast<unsigned char>(text[i + k]);
    if ((d & 0xC0) != 0x80) return 0;
    v = (v << 6) | (d & 0x3F);
  }
  if ((len == 2 && v < 0x80) || (len == 3 && v < 0x800) || (len == 4 && v < 0x10000) ||
      v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
    return 0;
  *cp = v;
  return len;
}

// ---- stand-ins ----
// A key is a code point, or kRawByte + the byte for a byte of an OS name
// that is not UTF-8.
constexpr unsigned char kStandInLeads[] = {0x85, 0x86, 0xEB, 0xEC, 0xEF};
constexpr unsigned kTrailFirst = 0x80;
constexpr unsigned kTrailCount = 0xFC - 0x80 + 1;
constexpr size_t kStandInCount = sizeof kStandInLeads * kTrailCount;
constexpr uint32_t kRawByte = 0x110000;

struct StandIns {
  std::mutex lock;
  std::unordered_map<uint32_t, uint32_t> numberOf;  // key -> stand-in number
  std::vector<uint32_t> keyOf;                      // stand-in number -> key
};

StandIns& Table() {
  static StandIns table;
  return table;
}

// Appends the stand-in of `key`, giving one out when the key has none yet.
bool AppendStandIn(uint32_t key, std::string* out) {
  StandIns& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.numberOf.find(key);
  uint32_t number;
  if (it != t.numberOf.end()) {
    number = it->second;
  } else {
    if (t.keyOf.size() >= kStandInCount) return false;
    number = static_cast<uint32_t>(t.keyOf.size());
    t.keyOf.push_back(key);
    t.numberOf.emplace(key, number);
  }
  *out += static_cast<char>(kStandInLeads[number / kTrailCount]);
  *out += static_cast<char>(kTrailFirst + number % kTrailCount);
  return true;
}

bool IsStandInLead(unsigned char c) {
  for (unsigned char lead : kStandInLeads)
    if (c == lead) return true;
  return false;
}

// The key of the stand-in at p[0..1]; false when the two bytes are not one
// given out in this process.
bool StandInKey(const char* p, uint32_t* key) {
  unsigned char lead = static_cast<unsigned char>(p[0]);
  unsigned char trail = static_cast<unsigned char>(p[1]);
  if (trail < kTrailFirst || trail >= kTrailFirst + kTrailCount) return false;
  size_t row = 0;
  while (row < sizeof kStandInLeads && kStandInLeads[row] != lead) ++row;
  if (row == sizeof kStandInLeads) return false;
  size_t number = row * kTrailCount + (trail - kTrailFirst);
  StandIns& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  if (number >= t.keyOf.size()) return false;
  *key = t.keyOf[number];
  return true;
}

void AppendUtf8(uint32_t cp, std::string* out) {
  if (cp < 0x80) {
    *out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out += static_cast<char>(0xC0 | (cp >> 6));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out += static_cast<char>(0xE0 | (cp >> 12));
    *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (cp >> 18));
    *out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// CP932 -> UTF-8 with the stand-ins given back; `exact` gives the raw bytes
// they stood for (OS names), otherwise U+FFFD for those (text to show).
std::string Decode(std::string_view cp932, bool exact) {
  bool any = false;
  for (size_t i = 0; i + 1 < cp932.size() && !any; ++i)
    any = IsStandInLead(static_cast<unsigned char>(cp932[i]));
  if (!any) return Run(ToUtf8(), cp932, kReplacement, false);
  std::string out;
  size_t segment = 0, i = 0;
  while (i < cp932.size()) {
    unsigned char c = static_cast<unsigned char>(cp932[i]);
    uint32_t key;
    if (IsCp932Lead(c) && i + 1 < cp932.size()) {
      if (StandInKey(cp932.data() + i, &key)) {
        out += Run(ToUtf8(), cp932.substr(segment, i - segment), kReplacement, false);
        if (key < kRawByte) AppendUtf8(key, &out);
        else if (exact) out += static_cast<char>(key - kRawByte);
        else out += kReplacement;
        i += 2;
        segment = i;
        continue;
      }
      i += 2;
      continue;
    }
    ++i;
  }
  out += Run(ToUtf8(), cp932.substr(segment), kReplacement, false);
  return out;
}

// UTF-8 -> CP932 with stand-ins. `rawBytes`: a byte that is not part of a
// UTF-8 character gets a stand-in (else the text is refused); `osName`: so
// does a '\'.
bool Encode(std::string_view text, bool rawBytes, bool osName, std::string* out) {
  out->clear();
  // Most names convert as a whole and come back unchanged.
  bool ascii = true;
  for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80 && !(osName && c == '\\');
  if (ascii) {
    out->assign(text);
    return true;
  }
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80 && !(osName && c == '\\')) {
      *out += static_cast<char>(c);
      ++i;
      continue;
    }
    uint32_t cp;
    size_t len = Utf8Unit(text, i, &cp);
    if (len == 0) {
      if (!rawBytes || !AppendStandIn(kRawByte + c, out)) return false;
      ++i;
      continue;
    }
    std::string_view ch = text.substr(i, len);
    std::string cp932 = cp == '\\' ? std::string() : Run(FromUtf8(), ch, "", true);
    if (!cp932.empty() && Run(ToUtf8(), cp932, "", false) == ch) {
      *out += cp932;
    } else if (!AppendStandIn(cp, out)) {
      return false;
    }
    i += len;
  }
  return true;
}

}  // namespace

std::string Cp932ToUtf8(std::string_view cp932) { return Decode(cp932, false); }

std::string Cp932ToOs(std::string_view cp932) { return Decode(cp932, true); }

std::string Utf8ToCp932(std::string_view utf8) { return Run(FromUtf8(), utf8, "?", true); }

bool Utf8ToCp932Strict(std::string_view utf8, std::string* cp932) {
  if (!IsValidUtf8(utf8) || FromUtf8().cd == (iconv_t)-1) return false;
  bool failed = false;
  std::string out = Run(FromUtf8(), utf8, "", true, &failed);
  // A character CP932 holds only as another one does not come back.
  if (failed || Cp932ToUtf8(out) != utf8) return false;
  *cp932 = std::move(out);
  return true;
}

bool FitsCp932Limit(std::string_view utf8, size_t maxBytes) {
  std::string cp932;
  return Utf8ToCp932Strict(utf8, &cp932) && cp932.size() <= maxBytes;
}

bool IsValidUtf8(std::string_view text) {
  uint32_t cp;
  for (size_t i = 0, len; i < text.size(); i += len)
    if ((len = Utf8Unit(text, i, &cp)) == 0) return false;
  return true;
}

bool WordToCp932(std::string_view utf8, std::string* out) {
  return IsValidUtf8(utf8) && Encode(utf8, false, false, out);
}

bool OsNameToCp932(std::string_view os, std::string* out) { return Encode(os, true, true, out); }

bool IsStandIn(const char* p) {
  uint32_t key;
  return p[0] != '\0' && StandInKey(p, &key);
}

bool HasStandIn(std::string_view cp932) {
  for (size_t i = 0; i + 1 < cp932.size(); ++i) {
    if (!IsCp932Lead(static_cast<unsigned char>(cp932[i]))) continue;
    uint32_t key;
    if (StandInKey(cp932.data() + i, &key)) return true;
    ++i;
  }
  return false;
}

bool LocaleToCp932(std::string_view text, std::string* out) {
  // Linux locales in use are UTF-8 (or C). A word that is not valid UTF-8 but
  // is valid CP932 was most likely typed or scripted as CP932 already: keep
  // its bytes. A word that is neither holds bytes of an OS name in no code
  // (a Latin-1 folder, say): they travel as stand-ins.
  if (IsValidUtf8(text)) return Encode(text, false, false, out);
  if (Run(ToUtf8(), text, kReplacement, false).find(kReplacement) == std::string::npos) {
    out->assign(text);
    return true;
  }
  return Encode(text, true, false, out);
}

}  // namespace zq
