// Text line services.
#include "convert/line_services.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "codes/code_tables.h"
#include "command/errors.h"
#include "convert/driver.h"
#include "platform/encoding.h"

namespace zq {

// One global reader per direction; each carries its own kLineMax line buffer, so a line stays
// valid only until the next read of that reader.
LineReader HostLineReader;
LineReader WinLineReader;

namespace {

// Bytes the reader must look at one by one; all others are copied in runs.
enum : uint8_t { kPlain = 0, kSpecial = 1 };
// Built at compile time: LF, CR, NUL, TAB and kEofMark are kSpecial, every other byte kPlain.
constexpr auto kSpecialBytes = [] {
  std::array<uint8_t, 256> t{};
  for (uint8_t b : {uint8_t{'\n'}, uint8_t{'\r'}, uint8_t{0}, uint8_t{'\t'}, kEofMark}) t[b] = kSpecial;
  return t;
}();

}  // namespace

void ResetLineReader(LineReader& reader, FileReader* file, bool stopAtEofMark, bool keepNul,
                     int tabWidth) {
  reader.file = file;
  reader.stopAtEofMark = stopAtEofMark;
  reader.keepNul = keepNul;
  reader.tabWidth = tabWidth;
  reader.atEofMark = false;
  reader.lastConsumed = 0;
}

void ResetLineReader(ConversionJob& job) {
  if (job.direction == Direction::HostToWin) {
    ResetLineReader(HostLineReader, &job.input, HostLinesEndAtEofMark(job), job.kind == 'T', job.hostTab);
  } else {
    ResetLineReader(WinLineReader, &job.input, job.eof, job.kind == 'D', 0);
  }
}

bool HostLinesEndAtEofMark(const ConversionJob& job) {
  return job.hostEof && CodeValues.hostKanjiCode == kKanjiShiftJis;
}

int ReadHostLine() { return ReadLine(HostLineReader); }
int ReadWinLine() { return ReadLine(WinLineReader); }

// The file's buffered bytes are peeked and consumed only when a chunk is used up or at the line's
// end, so bytes after the LF stay in the file for the next call; lastConsumed sums what this call
// used.
int ReadLine(LineReader& r) {
  r.lastConsumed = 0;
  if (r.atEofMark || r.file == nullptr) return -2;
  size_t stored = 0;
  bool any = false;  // a byte was consumed: the line exists even if empty
  for (;;) {
    std::span<const uint8_t> chunk;
    if (int err = r.file->Peek(1, chunk); err != 0) {
      return ReportFailure(kHxWinRead, err, Msg::WinReadError);
    }
    // An empty file, or the end right after the last LF, gives -2; a last line without LF is still
    // returned.
    if (chunk.empty()) return any ? static_cast<int>(stored) : -2;
    any = true;
    const uint8_t* p = chunk.data();
    const size_t n = chunk.size();
    size_t i = 0;
    while (i < n) {
      // A run of ordinary bytes goes in with one copy (bytes past the limit
      // are consumed and dropped).
      size_t j = i;
      // Every special byte is below 0x20: eight bytes at a time are passed
      // over while none of them is; a word holding one goes to the byte loop.
      while (j + 8 <= n) {
        uint64_t v;
        std::memcpy(&v, p + j, 8);
        // Subtracting 0x20 from each byte borrows into its high bit for a byte below 0x20, and ~v
        // drops bytes whose high bit was already set; a hit only sends the word to the byte loop,
        // which decides exactly.
        if (((v - 0x2020202020202020ULL) & ~v & 0x8080808080808080ULL) != 0) break;
        j += 8;
      }
      while (j < n && kSpecialBytes[p[j]] == kPlain) ++j;
      if (j > i) {
        // Once the line is full, take is 0 but i still moves to j, so the extra bytes are consumed
        // and dropped.
        const size_t take = std::min(j - i, kLineMax - stored);
        std::memcpy(r.line + stored, p + i, take);
        stored += take;
        i = j;
        continue;
      }
      const uint8_t b = p[i];
      if (b == kEofMark && r.stopAtEofMark) {
        r.atEofMark = true;
        r.file->Consume(i + 1);
        r.lastConsumed += i + 1;
        // A 0x1A with nothing stored before it gives -2 rather than an empty line; atEofMark makes
        // every later call return -2.
        return stored > 0 ? static_cast<int>(stored) : -2;
      }
      ++i;
      if (b == '\n') {
        r.file->Consume(i);
        r.lastConsumed += i;
        return static_cast<int>(stored);
      }
      // A CR is dropped wherever it stands, not only before LF.
      if (b == '\r' || (b == 0 && !r.keepNul)) continue;
      if (b == '\t' && r.tabWidth > 0) {
        const size_t width = static_cast<size_t>(r.tabWidth);
        // Next tab stop: width 8 with 10 bytes stored gives (10 / 8 + 1) * 8 = 16, six blanks; a
        // stop at or past kLineMax drops the TAB.
        const size_t next = (stored / width + 1) * width;
        if (next < kLineMax) {
          std::memset(r.line + stored, ' ', next - stored);
          stored = next;
        }
        continue;
      }
      if (stored < kLineMax) r.line[stored++] = b;
    }
    r.file->Consume(n);
    r.lastConsumed += n;
  }
}

size_t TrimTrailingBlanks(const uint8_t* text, size_t length, int code) {
  size_t end = 0;  // end of the last character that is not blank
  size_t i = 0;
  while (i < length) {
    const uint8_t b = text[i];
    size_t size = 1;
    bool blank;
    if (code == kTrimEuc) {
      // EUC: 0x8E starts two bytes and 0x8F three when they fit; a byte above 0xA0 pairs with a
      // following 0xA1 to 0xFE; anything incomplete counts as one byte.
      if (b == 0x8E && i + 1 < length) {
        size = 2;
      } else if (b == 0x8F && i + 2 < length) {
        size = 3;
      } else if (b > 0xA0 && b != 0xFF && i + 1 < length && text[i + 1] >= 0xA1 && text[i + 1] <= 0xFE) {
        size = 2;
      }
      blank = size == 2 && b == 0xA1 && text[i + 1] == 0xA1;
    } else {
      if (IsCp932Lead(b) && i + 1 < length && IsCp932Trail(text[i + 1])) {
        size = 2;
      }
      blank = size == 2 && b == 0x81 && text[i + 1] == 0x40;
    }
    // A single byte is judged by IsSingleBlank; end only moves past characters that are not blank.
    if (size == 1) blank = IsSingleBlank(b);
    i += size;
    if (!blank) end = i;
  }
  return end;
}

size_t RemoveNulBytes(uint8_t* text, size_t length) {
  // Most texts hold no NUL at all: nothing moves before the first one.
  const void* first = std::memchr(text, 0, length);
  if (first == nullptr) return 0;
  size_t out = static_cast<size_t>(static_cast<const uint8_t*>(first) - text);
  for (size_t i = out + 1; i < length; ++i) {
    if (text[i] != 0) text[out++] = text[i];
  }
  // Example: "a\0b\0" of length 4 becomes "ab\0\0", and 2 is returned.
  std::memset(text + out, 0, length - out);
  return length - out;
}

size_t CompressTabs(uint8_t* text, size_t length, int width) {
  if (width <= 0) return length;
  const size_t w = static_cast<size_t>(width);
  // Only whole blocks are looked at; a tail shorter than the width stays as it is.
  for (size_t block = 0; block + w <= length; block += w) {
    uint8_t* b = text + block;
    bool stop = false;
    for (size_t k = 0; k < w; ++k) {
      // A quote or TAB anywhere in a block stops the compression there, leaving that block and all
      // later ones unchanged.
      if (b[k] == '\'' || b[k] == '"' || b[k] == '\t') stop = true;
    }
    if (stop) break;
    size_t blanks = 0;
    while (blanks < w && b[w - 1 - blanks] == ' ') ++blanks;
    // A single blank stays, since a TAB would save nothing. Width 8, block "ab" plus six blanks
    // becomes "ab", TAB and five NULs, later 3 bytes.
    if (blanks >= 2) {
      b[w - blanks] = '\t';
      std::memset(b + w - blanks + 1, 0, blanks - 1);
    }
  }
  // The NULs put in by the loop are removed together with any NUL the text already held.
  return length - RemoveNulBytes(text, length);
}

}  // namespace zq
