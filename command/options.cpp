// The option loop, the keyword matcher and the 16-bit numeric expressions.
#include "command/options.h"

#include <cstring>

#include "command/errors.h"
#include "command/keywords.h"
#include "command/run_state.h"

namespace zq {
namespace {

// Keeps ParseText on the text being parsed for the duration of a call.
class ParseTextScope {
 public:
  explicit ParseTextScope(const char* text) : saved_(ParseText) { ParseText = text; }
  ~ParseTextScope() { ParseText = saved_; }
  ParseTextScope(const ParseTextScope&) = delete;
  ParseTextScope& operator=(const ParseTextScope&) = delete;

 private:
  const char* saved_;
};

SystemVariableFn gSystemVariables = nullptr;

constexpr const char* kSystemVariables[] = {"~SysRecNum", "~SysReturn", "~SysBreak"};

constexpr unsigned kMaxValue = 65535;
constexpr int kMaxDigits = 5;
constexpr int kStackDepth = 16;
// Groups nest at most this deep; deeper text could never be evaluated on the
// 16-value stack in any useful form and would only cost compiler stack.
constexpr int kMaxGroupDepth = 64;
constexpr uint8_t kEndByte = 0xFF;
constexpr size_t kReadNumberFormSize = 32768;

struct Compiler {
  const char* text;
  size_t at;
  uint8_t* out;
  size_t capacity;
  size_t length;
  bool failed;

  void Emit(uint8_t byte) {
    if (length >= capacity) {
      failed = true;
      return;
    }
    out[length++] = byte;
  }

  // One operand; false when none starts here (nothing consumed).
  bool Operand(int depth) {
    char c = text[at];
    if (c >= '0' && c <= '9') {
      unsigned value = 0;
      int digits = 0;
      while (text[at] >= '0' && text[at] <= '9') {
        if (++digits > kMaxDigits) {
          failed = true;
          return true;
        }
        value = value * 10 + static_cast<unsigned>(text[at] - '0');
        ++at;
      }
      // A literal above 65535 is refused rather than cut to its low 16 bits,
      // which would silently give a different number than the one written.
      if (value > kMaxValue) {
        failed = true;
        return true;
      }
      if (value < 256) {
        Emit('b');
        Emit(static_cast<uint8_t>(value));
      } else {
        Emit('w');
        Emit(static_cast<uint8_t>(value & 0xFF));
        Emit(static_cast<uint8_t>(value >> 8));
      }
      return true;
    }
    if (c == '.' || c == '$' || c == '*') {
      Emit(static_cast<uint8_t>(c));
      ++at;
      return true;
    }
    if (c == '(') {
      if (depth >= kMaxGroupDepth) {
        failed = true;
        return true;
      }
      ++at;
      if (!Sequence(depth + 1) && !failed) failed = true;  // "()" has no operand
      if (failed) return true;
      if (text[at] != ')') {
        failed = true;
        return true;
      }
      ++at;
      return true;
    }
    if (c == '~') {
      for (int i = 0; i < 3; ++i) {
        const char* name = kSystemVariables[i];
        size_t n = std::strlen(name);
        size_t k = 1;
        while (k < n && FoldAscii(text[at + k]) == FoldAscii(name[k])) ++k;
        if (k == n) {
          at += n;
          Emit('~');
          Emit(static_cast<uint8_t>('0' + i));
          return true;
        }
      }
      // An unknown name after '~' is a malformed expression, not its end.
      failed = true;
      return true;
    }
    return false;
  }

  // Operand (operator operand)*; false when not even the first operand starts.
  bool Sequence(int depth) {
    uint8_t pending = 0;
    bool first = true;
    for (;;) {
      if (!Operand(depth)) {
        if (first) return false;
        failed = true;  // an operator with nothing after it
        return true;
      }
      if (failed) return true;
      first = false;
      if (pending != 0) Emit(pending);
      char c = text[at];
      if (c == '+' || c == '-' || c == 'x' || c == '%') {
        pending = static_cast<uint8_t>(c);
        ++at;
      } else if (c == '*') {
        pending = 'x';
        ++at;
      } else if (c == '/' && text[at + 1] == '/') {
        pending = '%';
        at += 2;
      } else if (c == '\\' && text[at + 1] == '\\') {
        pending = '\\';
        at += 2;
      } else {
        return true;
      }
    }
  }
};

}  // namespace

const char* MatchKeyword(const char* text, const OptionEntry* table) {
  size_t start = ParseCursor;
  if (text[start] == '\t') ++start;
  for (const OptionEntry* row = table; row->keyword[0] != '\0'; ++row) {
    size_t used = KeywordMatchLength(text + start, row->keyword);
    if (used != 0) {
      ParseCursor = start + used;
      return row->code;
    }
  }
  return nullptr;
}

int ParseOptions(const char* text, OptionCallback callback, const OptionEntry* table) {
  ParseTextScope scope(text);
  const size_t length = std::strlen(text);
  while (ParseCursor < length && text[ParseCursor] != '\0') {
    if (text[ParseCursor] == '\t') ++ParseCursor;
    if (text[ParseCursor] != '/') return 0;
    char next = text[ParseCursor + 1];
    if (next == '\0') return 0;
    if (next == '\t') {
      ParseCursor += 2;  // an empty option
      continue;
    }
    if (next == '/') {
      ++ParseCursor;  // a doubled slash reads as one
      continue;
    }
    size_t slash = ParseCursor;
    ++ParseCursor;
    const char* code = MatchKeyword(text, table);
    if (code == nullptr) {
      return ReportFailure(kHxGeneral, 0, Msg::NoSuchOption, text + slash);
    }
    if (text[ParseCursor] == '\t') ++ParseCursor;
    int rc = callback(text, code);
    // A callback that stepped past the text's end leaves nothing to read.
    if (ParseCursor > length) ParseCursor = length;
    if (text[ParseCursor] == '\t') ++ParseCursor;
    if (rc != 0) return -1;
  }
  return 0;
}

int CompileExpression(const char* text, size_t* cursor, uint8_t* out, size_t capacity) {
  Compiler c{text, *cursor, out, capacity, 0, false};
  c.Emit('E');
  if (!c.Sequence(0)) return 0;  // no expression: cursor unchanged
  c.Emit(kEndByte);
  *cursor = c.at;  // on failure, where the compiler stopped
  if (c.failed) return -1;
  return static_cast<int>(c.length);
}

void SetSystemVariableSource(SystemVariableFn fn) { gSystemVariables = fn; }

long EvaluateExpression(const uint8_t* form, unsigned a, unsigned b) {
  if (form == nullptr || form[0] != 'E') return -1;
  unsigned stack[kStackDepth];
  int depth = 0;
  auto push = [&](unsigned long value) {
    if (value > kMaxValue || depth >= kStackDepth) return false;
    stack[depth++] = static_cast<unsigned>(value);
    return true;
  };
  for (size_t p = 1;;) {
    uint8_t op = form[p++];
    switch (op) {
      case 'b':
        if (!push(form[p])) return -1;
        p += 1;
        break;
      case 'w':
        if (!push(form[p] | (static_cast<unsigned>(form[p + 1]) << 8))) return -1;
        p += 2;
        break;
      case '.':
        if (!push(a)) return -1;
        break;
      case '$':
        if (!push(b)) return -1;
        break;
      case '*':
        if (b < a || !push(b - a)) return -1;
        break;
      case '~': {
        int index = form[p++] - '0';
        if (index < 0 || index > 2) return -1;
        long value = gSystemVariables != nullptr ? gSystemVariables(index) : 0;
        if (value < 0 || !push(static_cast<unsigned long>(value))) return -1;
        break;
      }
      case '+':
      case '-':
      case 'x':
      case '%':
      case '\\': {
        if (depth < 2) return -1;
        unsigned y = stack[--depth];
        unsigned x = stack[--depth];
        unsigned long r;
        switch (op) {
          case '+': r = static_cast<unsigned long>(x) + y; break;
          case '-':
            if (x < y) return -1;
            r = x - y;
            break;
          case 'x': r = static_cast<unsigned long>(x) * y; break;
          case '%':
            if (y == 0) return -1;
            r = x / y;
            break;
          default:
            if (y == 0) return -1;
            r = x % y;
            break;
        }
        if (!push(r)) return -1;
        break;
      }
      case kEndByte:
        return depth > 0 ? static_cast<long>(stack[depth - 1]) : -1;
      default:
        return -1;
    }
  }
}

bool ExpressionReadsSystemVariable(std::span<const uint8_t> form) {
  if (form.empty() || form[0] != 'E') return true;
  for (size_t p = 1; p < form.size();) {
    switch (form[p++]) {
      case 'b': p += 1; break;
      case 'w': p += 2; break;
      case '.': case '$': case '*': case '+': case '-': case 'x': case '%': case '\\': break;
      case kEndByte: return false;
      default: return true;  // '~' and anything unknown
    }
  }
  return true;
}

long EvaluateExpressionText(std::string_view text, unsigned a, unsigned b) {
  const std::string copy(text);  // the compiler reads up to a NUL
  uint8_t form[256];
  size_t cursor = 0;
  if (CompileExpression(copy.c_str(), &cursor, form, sizeof form) <= 0 || cursor != copy.size()) return -1;
  return EvaluateExpression(form, a, b);
}

long ReadNumber(const char* text, long defaultValue) {
  uint8_t form[kReadNumberFormSize];
  size_t at = ParseCursor;
  int n = CompileExpression(text, &at, form, sizeof form);
  if (n == 0) return defaultValue;
  // On failure the cursor stays on the expression, so that the caller's
  // report shows the text that was wrong.
  if (n < 0) return -1;
  long value = EvaluateExpression(form, 0, 0);
  if (value < 0) return -1;
  ParseCursor = at;
  if (text[ParseCursor] == '\t') ++ParseCursor;
  return value;
}

int ExpectCommandEnd(const char* text) {
  size_t at = ParseCursor;
  // A TAB directly before ';' or the end belongs to the separator.
  if (text[at] == '\t' && (text[at + 1] == ';' || text[at + 1] == '\0')) ParseCursor = ++at;
  if (text[at] == ';' || text[at] == '\0') return 0;
  if (CurrentRun.runFlags & kRunStringMode) return -1;
  SetHxError(kHxGeneral, 0);
  size_t fragment = at;  // the left-over text itself, not the TABs before it
  while (text[fragment] == '\t') ++fragment;
  ReportError(Msg::ExtraParameter, text + fragment);
  return -1;
}

int ReportOptionError(const char* text, size_t at) {
  ParseCursor = at;
  if (text[at] == '\0') {
    // The option stood at the very end of the text: its parameter is
    // missing. Report the option as written, from its '/' to the end.
    size_t slash = at;
    while (slash > 0 && text[slash] != '/') --slash;
    return ReportPathFailure(kHxGeneral, 0, Msg::MissingOptionParameter,
                             std::string_view(text + slash, at - slash));
  }
  return ReportFailure(kHxGeneral, 0, Msg::BadOption, text + at);
}

int ReportOptionError(const char* text) { return ReportOptionError(text, ParseCursor); }

bool ReadTextParameter(const char* text, size_t max, std::string* out) {
  const char* p = text + ParseCursor;
  if (*p == '\0' || *p == '/') return false;
  size_t n = 0;
  while (p[n] != '\0' && p[n] != '/' && p[n] != '\t') ++n;
  if (n > max) return false;
  out->assign(p, n);
  ParseCursor += n;
  return true;
}

}  // namespace zq
