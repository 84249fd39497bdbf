/*
 * Turns the first kDisplayInputMax bytes of a file into display text, either as characters in
 * Windows (CP932) or host encoding, or as dumps. A dump splits the bytes into records (line ends
 * for text dumps, a fixed length for random dumps), each record into chunks of kDisplayChunk
 * bytes, and each chunk into a block: title, ruler, hex high and low lines, then character lines.
 * Conversion reads the global CodeValues (kanji code, ANK table, blanks, method flags), so that
 * must be set first. Text is capped at kDisplayTextMax bytes on a character boundary;
 * BuildFileDisplayOutput adds a header, and two helpers read and write the files.
 */
#include "tools/file_display.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "app/system_file.h"
#include "codes/code_tables.h"
#include "codes/kanji_convert.h"
#include "platform/encoding.h"

namespace zq {

namespace {

// Every line, including those ending a dump block, ends in CR LF.
constexpr const char* kCrLf = "\r\n";

// Only the two random dumps use fixed-length records; the text dumps end records at line breaks.
bool IsFixedType(DisplayType t) {
  return t == DisplayType::kHostRandomDump || t == DisplayType::kWinRandomDump;
}

// Writes the high byte first, as a Shift_JIS pair is stored.
void AppendShiftJis(std::string* out, uint16_t sjis) {
  out->push_back(static_cast<char>(sjis >> 8));
  out->push_back(static_cast<char>(sjis & 0xFF));
}

void AppendWinKanjiBlank(std::string* out) {
  out->push_back(static_cast<char>(CodeValues.winKanjiBlank[0]));
  out->push_back(static_cast<char>(CodeValues.winKanjiBlank[1]));
}

// A host double-byte code as the dump's kanji lines show it (two columns).
void AppendHostKanji(std::string* out, uint32_t code) {
  const int32_t jis = LookUpHostKanji(code);
  // A code with no conversion shows as ".." so it still fills two columns; the single JIS code
  // 0x2121 becomes the configured Windows kanji blank rather than its JisToShiftJis value.
  if (jis == kUnconverted) {
    *out += "..";
  } else if (jis == 0x2121) {
    AppendWinKanjiBlank(out);
  } else {
    AppendShiftJis(out, JisToShiftJis(static_cast<uint16_t>(jis)));
  }
}

// record[pos, end) read as double-byte characters from `pos`.
void AppendKanjiReading(std::string* out, std::span<const uint8_t> record, size_t pos, size_t end) {
  // Reads byte pairs from pos; a lone last byte before end shows as '.'. In EUC, 0x8F with two
  // more bytes in range is a three-byte code, marked with kSs3Mark and preceded by a space so
  // three bytes take three columns. A pair of the method's ANK blank, or two 0x20 bytes when
  // kMethodUnisysBlank2020 is set, becomes the Windows kanji blank. Example: end - pos = 3 with no
  // 0x8F gives one pair, then '.'.
  const bool euc = CodeValues.hostKanjiCode == kKanjiEuc;
  const uint8_t blank = CodeValues.methodAnkBlank;
  const bool blank2020 = (CodeValues.method.flags & kMethodUnisysBlank2020) != 0;
  while (pos < end) {
    if (pos + 1 >= end) {
      out->push_back('.');
      ++pos;
      continue;
    }
    const uint8_t first = record[pos];
    const uint8_t second = record[pos + 1];
    if (euc && first == 0x8F && pos + 2 < end) {
      out->push_back(' ');
      AppendHostKanji(out, kSs3Mark | static_cast<uint32_t>(second) << 8 | record[pos + 2]);
      pos += 3;
      continue;
    }
    if ((first == blank && second == blank) || (blank2020 && first == 0x20 && second == 0x20)) {
      AppendWinKanjiBlank(out);
    } else {
      AppendHostKanji(out, static_cast<uint32_t>(first) << 8 | second);
    }
    pos += 2;
  }
}

// Pads with spaces until the line begun at lineStart is column characters wide; a line already
// that wide or wider is left as it is.
void PadTo(std::string* out, size_t lineStart, size_t column) {
  const size_t now = out->size() - lineStart;
  if (now < column) out->append(column - now, ' ');
}

// Title line: the record title (first chunk only) and a "%5d" label ending
// above every full hundred's byte.
void AppendTitleLine(std::string* out, std::string_view title, size_t chunkStart, size_t chunkLength,
                     int origin) {
  // For each full 100 bytes in the chunk, a five-wide label holding chunkStart + 100m is padded so
  // its last character lands at column 100m - origin + kDumpDataColumn; origin 1 moves every label
  // one column left. A chunk under 100 bytes gets only the title, and a title longer than the pad
  // column pushes the label right.
  const size_t lineStart = out->size();
  *out += title;
  for (size_t m = 1; m <= chunkLength / 100; ++m) {
    char label[16];
    std::snprintf(label, sizeof label, "%5zu", chunkStart + 100 * m);
    const size_t end = 100 * m - static_cast<size_t>(origin) + kDumpDataColumn;
    PadTo(out, lineStart, end + 1 - 5);
    *out += label;
  }
  *out += kCrLf;
}

// Starts with the first and last byte numbers with the origin added, e.g. chunkStart 0, length 100
// and origin 1 give 1 and 100. Then comes one character per byte: a digit where (kDumpDataColumn +
// n) % 10 + origin is 3, '+' where it is 8, '-' elsewhere; the digits count up from '0' or '1' and
// wrap from '9' to '0'.
void AppendRuler(std::string* out, size_t chunkStart, size_t chunkLength, int origin) {
  char head[32];
  std::snprintf(head, sizeof head, "%5zu", chunkStart + static_cast<size_t>(origin));
  *out += head;
  *out += MsgText(Msg::DumpRulerFrom);
  std::snprintf(head, sizeof head, "%5zu ", chunkStart + chunkLength - 1 + static_cast<size_t>(origin));
  *out += head;
  char digit = origin == 1 ? '1' : '0';
  for (size_t n = 0; n < chunkLength; ++n) {
    const size_t mark = (kDumpDataColumn + n) % 10 + static_cast<size_t>(origin);
    if (mark == 3) {
      out->push_back(digit);
      digit = digit == '9' ? '0' : static_cast<char>(digit + 1);
    } else {
      out->push_back(mark == 8 ? '+' : '-');
    }
  }
  *out += kCrLf;
}

// One column per byte: the high nibble on the first line and the low nibble directly under it, so
// 0x4A reads as '4' over 'A'.
void AppendHexLines(std::string* out, std::span<const uint8_t> chunk) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  *out += MsgText(Msg::DumpHigh);
  for (uint8_t b : chunk) out->push_back(kHex[b >> 4]);
  *out += kCrLf;
  *out += MsgText(Msg::DumpLow);
  for (uint8_t b : chunk) out->push_back(kHex[b & 0x0F]);
  *out += kCrLf;
}

// "ﾚｺｰﾄﾞ " and the record number.
std::string RecordTitle(int recordNumber) {
  char number[16];
  // "%3d" keeps record numbers below 1000 three columns wide; larger numbers widen the title.
  std::snprintf(number, sizeof number, "%3d", recordNumber);
  return MsgText(Msg::DumpRecordTitle) + number;
}

// The four lines every dump block starts with: title, ruler, High, Low.
void AppendBlockHead(std::string* out, std::string_view title, std::span<const uint8_t> chunk, size_t chunkStart,
                     int origin) {
  AppendTitleLine(out, title, chunkStart, chunk.size(), origin);
  AppendRuler(out, chunkStart, chunk.size(), origin);
  AppendHexLines(out, chunk);
}

// The record split of a dump type: the length of the record at `pos`.
size_t NextRecordLength(std::span<const uint8_t> bytes, size_t pos, DisplayType type, size_t fixed) {
  // Requires pos < bytes.size(). Random dumps take fixed bytes, a fixed length of 0 counting as 1
  // so the caller always advances. Text dumps stop after the line end, LF for host and CR LF for
  // Windows, or after limit bytes when none is found; e.g. the Windows bytes "ab\r\ncd" give 4.
  const size_t left = bytes.size() - pos;
  if (IsFixedType(type)) return std::min(left, fixed == 0 ? size_t{1} : fixed);
  const size_t limit = std::min(left, kDisplayRecordMax);
  for (size_t n = 0; n < limit; ++n) {
    const uint8_t b = bytes[pos + n];
    if (type == DisplayType::kHostTextDump && b == 0x0A) return n + 1;
    // The LF is looked for up to left, not limit, so a CR at the last allowed byte still matches;
    // the min then caps the length at kDisplayRecordMax and the LF starts the next record.
    if (type == DisplayType::kWinTextDump && b == 0x0D && n + 1 < left && bytes[pos + n + 1] == 0x0A) {
      return std::min(n + 2, kDisplayRecordMax);
    }
  }
  return limit;
}

// A CR LF pair and a CP932 lead and trail pair are copied as they are, a tab is kept, and every
// other byte goes through DisplayMapByte. The loop stops once the text reaches kDisplayTextMax,
// and CutText trims any overshoot afterwards.
void AppendWinCharacters(std::string* out, std::span<const uint8_t> bytes) {
  for (size_t i = 0; i < bytes.size() && out->size() < kDisplayTextMax; ++i) {
    const uint8_t b = bytes[i];
    if (b == 0x0D && i + 1 < bytes.size() && bytes[i + 1] == 0x0A) {
      *out += kCrLf;
      ++i;
    } else if (IsCp932Lead(b) && i + 1 < bytes.size() && IsCp932Trail(bytes[i + 1])) {
      out->push_back(static_cast<char>(b));
      out->push_back(static_cast<char>(bytes[++i]));
    } else {
      out->push_back(b == '\t' ? '\t' : DisplayMapByte(b));
    }
  }
}

// LF becomes CR LF and a tab is kept. 0x8E with a byte after it shows that next byte in one
// column; 0x8F with two bytes after it forms a kSs3Mark code; two bytes both in 0xA1..0xFE form a
// double-byte code; anything else goes through DisplayMapByte. Unconverted codes show as "..", and
// JIS 0x2121 becomes the pair 0x8140 here rather than the configured blank.
void AppendHostCharacters(std::string* out, std::span<const uint8_t> bytes) {
  for (size_t i = 0; i < bytes.size() && out->size() < kDisplayTextMax; ++i) {
    const uint8_t b = bytes[i];
    const size_t left = bytes.size() - i;
    uint32_t code = 0;
    if (b == 0x0A) {
      *out += kCrLf;
      continue;
    }
    if (b == '\t') {
      out->push_back('\t');
      continue;
    }
    if (b == 0x8E && left >= 2) {
      out->push_back(DisplayMapByte(bytes[++i]));
      continue;
    }
    if (b == 0x8F && left >= 3) {
      code = kSs3Mark | static_cast<uint32_t>(bytes[i + 1]) << 8 | bytes[i + 2];
      i += 2;
    } else if (left >= 2 && b > 0xA0 && b != 0xFF && bytes[i + 1] > 0xA0 && bytes[i + 1] != 0xFF) {
      code = static_cast<uint32_t>(b) << 8 | bytes[i + 1];
      i += 1;
    } else {
      out->push_back(DisplayMapByte(b));
      continue;
    }
    const int32_t jis = LookUpHostKanji(code);
    if (jis == kUnconverted) {
      *out += "..";
    } else {
      AppendShiftJis(out, jis == 0x2121 ? 0x8140 : JisToShiftJis(static_cast<uint16_t>(jis)));
    }
  }
}

// Cuts the text to kDisplayTextMax bytes without splitting a double-byte character.
void CutText(std::string* out) {
  // Walks from the start so every lead byte is seen in its place; a pair whose second byte would
  // fall past kDisplayTextMax is dropped whole, leaving kDisplayTextMax - 1 bytes.
  if (out->size() <= kDisplayTextMax) return;
  size_t keep = 0;
  for (size_t i = 0; i < kDisplayTextMax;) {
    const bool pair = IsCp932Lead(static_cast<uint8_t>((*out)[i])) && i + 1 < out->size();
    const size_t next = i + (pair ? 2 : 1);
    if (next > kDisplayTextMax) break;
    keep = i = next;
  }
  out->resize(keep);
}

// kWinCharacters and any value outside the enum share the last return.
Msg OutputTypeMsg(DisplayType type) {
  switch (type) {
    case DisplayType::kHostTextDump: return Msg::OutputTypeHostTextDump;
    case DisplayType::kHostRandomDump: return Msg::OutputTypeHostRandomDump;
    case DisplayType::kHostCharacters: return Msg::OutputTypeHostCharacters;
    case DisplayType::kWinTextDump: return Msg::OutputTypeWinTextDump;
    case DisplayType::kWinRandomDump: return Msg::OutputTypeWinRandomDump;
    case DisplayType::kWinCharacters: break;
  }
  return Msg::OutputTypeWinCharacters;
}

}  // namespace

// With a Shift_JIS host, host characters go through the Windows character path; both builders call
// this, so the header names the type the text was built with.
DisplayType EffectiveDisplayType(DisplayType type) {
  if (type == DisplayType::kHostCharacters && CodeValues.hostKanjiCode == kKanjiShiftJis) {
    return DisplayType::kWinCharacters;
  }
  return type;
}

// pcStyleHost changes only the names of the two host dumps; kWinCharacters and values outside the
// enum fall through to the last return.
Msg DisplayTypeListName(DisplayType type, bool pcStyleHost) {
  switch (type) {
    case DisplayType::kHostTextDump: return pcStyleHost ? Msg::DisplayHostTextDumpPc : Msg::DisplayHostTextDump;
    case DisplayType::kHostRandomDump: return pcStyleHost ? Msg::DisplayHostRandomDump : Msg::DisplayHostDump;
    case DisplayType::kHostCharacters: return Msg::DisplayHostCharacters;
    case DisplayType::kWinTextDump: return Msg::DisplayWinTextDump;
    case DisplayType::kWinRandomDump: return Msg::DisplayWinRandomDump;
    case DisplayType::kWinCharacters: break;
  }
  return Msg::DisplayWinCharacters;
}

// The button names the other origin: 0 gives 1, and any other value gives 0.
std::string OriginButtonText(int origin) {
  return FormatMsgArgs(Msg::OriginButton, {origin == 0 ? 1 : 0});
}

// Reads until kDisplayInputMax bytes or end of file, retrying reads interrupted by EINTR, and
// trims the buffer to what arrived. Returns 0 on success, leaving failure untouched; on an open or
// read error it returns -1 with bytes emptied and failure set to the matching message.
int ReadDisplayBytes(const std::string& osPath, std::vector<uint8_t>* bytes, Msg* failure) {
  bytes->clear();
  const int fd = ::open(osPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *failure = Msg::FileCannotOpen;
    return -1;
  }
  bytes->resize(kDisplayInputMax);
  size_t got = 0;
  while (got < kDisplayInputMax) {
    const ssize_t n = ::read(fd, bytes->data() + got, kDisplayInputMax - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      bytes->clear();
      *failure = Msg::FileReadFailed;
      return -1;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  bytes->resize(got);
  return 0;
}

std::string HostAnkName() {
  // For EBCDIC, variant 'S' selects AnkEbcdicSmall and any other variant AnkEbcdicKana; other ANK
  // codes give AnkAscii when hostPlatform is nonzero and AnkJis8Ascii otherwise.
  if (CodeValues.ankCode == 'E') {
    return MsgText(CodeValues.ebcdicVariant == 'S' ? Msg::AnkEbcdicSmall : Msg::AnkEbcdicKana);
  }
  return MsgText(CodeValues.hostPlatform != 0 ? Msg::AnkAscii : Msg::AnkJis8Ascii);
}

std::string HostKanjiName() {
  const uint8_t flags = CodeValues.method.flags;
  // The E form needs both kMethod8080 and kMethodEbcdic set; either one alone gives the J form.
  const bool formE = (flags & (kMethod8080 | kMethodEbcdic)) == (kMethod8080 | kMethodEbcdic);
  switch (CodeValues.hostKanjiCode) {
    // The Unisys flag is checked before kMethod8080, so it wins when both are set.
    case kKanjiJis:
      if (flags & kMethodUnisys) return MsgText(Msg::KanjiNameUnisys);
      return MsgText(flags & kMethod8080 ? Msg::KanjiNameJis8080 : Msg::KanjiNameJis);
    case kKanjiToshiba: return MsgText(Msg::KanjiNameToshiba);
    case kKanjiNecJips: return MsgText(formE ? Msg::KanjiNameJipsE : Msg::KanjiNameJipsJ);
    case kKanjiNecInternal: return MsgText(formE ? Msg::KanjiNameNecInternalE : Msg::KanjiNameNecInternalJ);
    case kKanjiIbmOld:
    case kKanjiIbm: return MsgText(Msg::KanjiNameIbm);
    case kKanjiShiftJis: return MsgText(Msg::KanjiNameShiftJis);
    case kKanjiEuc: return MsgText(Msg::KanjiNameEuc);
    // An unknown kanji code gives an empty name, leaving nothing after the kanji label in the
    // title.
    default: return std::string();
  }
}

void AppendHostDumpBlock(std::string* out, std::span<const uint8_t> record, size_t chunkStart,
                         size_t chunkLength, int recordNumber, int origin) {
  // subspan needs chunkStart + chunkLength <= record.size(). Only a record's first chunk carries
  // the title.
  const std::span<const uint8_t> chunk = record.subspan(chunkStart, chunkLength);
  std::string title;
  if (chunkStart == 0) {
    title = RecordTitle(recordNumber) + MsgText(Msg::DumpAnkTitle) + HostAnkName() +
            MsgText(Msg::DumpKanjiTitle) + HostKanjiName() + " ";
  }
  AppendBlockHead(out, title, chunk, chunkStart, origin);

  *out += MsgText(Msg::DumpAnk);
  // The ANK line maps each byte through ankInHostToWin when set, otherwise shows it unchanged; an
  // EUC 0x8E pair inside the chunk shows as a space and the kana so both bytes keep their columns,
  // while 0x8E as the chunk's last byte goes through the table alone.
  const bool euc = CodeValues.hostKanjiCode == kKanjiEuc;
  const uint8_t* ank = CodeValues.ankInHostToWin;
  for (size_t n = 0; n < chunkLength; ++n) {
    if (euc && chunk[n] == 0x8E && n + 1 < chunkLength) {
      out->push_back(' ');
      out->push_back(DisplayMapByte(chunk[++n]));
    } else {
      out->push_back(DisplayMapByte(ank != nullptr ? ank[chunk[n]] : chunk[n]));
    }
  }
  *out += kCrLf;

  // The two kanji lines read the bytes as pairs from two alignments: the even line from
  // chunkStart, the odd line from one byte earlier, so a character straddling the previous chunk
  // boundary still appears; the first chunk has no earlier byte, so it prints " ." and starts at
  // byte 1.
  const size_t end = chunkStart + chunkLength;
  *out += MsgText(Msg::DumpKanjiEven);
  AppendKanjiReading(out, record, chunkStart, end);
  *out += kCrLf;
  *out += MsgText(Msg::DumpKanjiOdd);
  if (chunkStart == 0) {
    *out += " .";
    AppendKanjiReading(out, record, 1, end);
  } else {
    AppendKanjiReading(out, record, chunkStart - 1, end);
  }
  *out += kCrLf;
}

void AppendWinDumpBlock(std::string* out, std::span<const uint8_t> record, size_t chunkStart,
                        size_t chunkLength, int recordNumber, int origin) {
  // Only a record's first chunk is titled, with " =" after the number.
  const std::string title = chunkStart == 0 ? RecordTitle(recordNumber) + " =" : std::string();
  AppendBlockHead(out, title, record.subspan(chunkStart, chunkLength), chunkStart, origin);

  *out += MsgText(Msg::DumpCharacters);
  const size_t end = chunkStart + chunkLength;
  bool lastSingle = false;  // the column before holds a single-byte character
  // A pair wholly inside the chunk is copied. A pair whose lead is the chunk's last byte is
  // written over the previous single-byte column when there is one, so the line keeps its width,
  // and its trail byte is read from the record past end. Otherwise the byte goes through
  // DisplayMapByte, including a lead whose pair cannot move left.
  for (size_t pos = chunkStart; pos < end; ++pos) {
    const uint8_t b = record[pos];
    const bool pairFollows = IsCp932Lead(b) && pos + 1 < record.size() && IsCp932Trail(record[pos + 1]);
    if (pairFollows && pos + 1 < end) {
      out->push_back(static_cast<char>(b));
      out->push_back(static_cast<char>(record[++pos]));
      lastSingle = false;
    } else if (pairFollows && lastSingle) {
      // A pair that starts in the last column is shifted one column left.
      out->back() = static_cast<char>(b);
      out->push_back(static_cast<char>(record[pos + 1]));
    } else {
      out->push_back(DisplayMapByte(b));
      lastSingle = true;
    }
  }
  *out += kCrLf;
}

std::string BuildFileDisplayText(std::span<const uint8_t> bytes, const FileDisplaySettings& settings) {
  // Input beyond kDisplayInputMax is ignored, and any origin other than 1 counts as 0.
  if (bytes.size() > kDisplayInputMax) bytes = bytes.first(kDisplayInputMax);
  const DisplayType type = EffectiveDisplayType(settings.type);
  const int origin = settings.origin == 1 ? 1 : 0;
  std::string out;
  if (type == DisplayType::kWinCharacters) {
    AppendWinCharacters(&out, bytes);
  } else if (type == DisplayType::kHostCharacters) {
    AppendHostCharacters(&out, bytes);
  } else {
    const bool host = type == DisplayType::kHostTextDump || type == DisplayType::kHostRandomDump;
    int recordNumber = 0;
    // Records are numbered from 0 and each is followed by an empty line; a record longer than
    // kDisplayChunk becomes several blocks. Both loops stop once the text reaches kDisplayTextMax,
    // and CutText then trims the last block.
    for (size_t pos = 0; pos < bytes.size() && out.size() < kDisplayTextMax; ++recordNumber) {
      const size_t length = NextRecordLength(bytes, pos, type, settings.recordLength);
      const std::span<const uint8_t> record = bytes.subspan(pos, length);
      for (size_t start = 0; start < length && out.size() < kDisplayTextMax; start += kDisplayChunk) {
        const size_t chunk = std::min(kDisplayChunk, length - start);
        if (host) {
          AppendHostDumpBlock(&out, record, start, chunk, recordNumber, origin);
        } else {
          AppendWinDumpBlock(&out, record, start, chunk, recordNumber, origin);
        }
      }
      out += kCrLf;
      pos += length;
    }
  }
  CutText(&out);
  return out;
}

std::string BuildFileDisplayOutput(std::string_view fileNameCp932, const FileDisplaySettings& settings,
                                   std::string_view text) {
  const DisplayType type = EffectiveDisplayType(settings.type);
  std::string out = FormatMsgArgs(Msg::OutputFileName, {fileNameCp932}) + kCrLf;
  // The record length line appears only for the random dumps; the first argument of the length and
  // type formats is an empty string.
  if (IsFixedType(type)) {
    out += FormatMsgArgs(Msg::OutputRecordLength, {"", std::to_string(settings.recordLength)}) + kCrLf;
  }
  out += FormatMsgArgs(OutputTypeMsg(type), {""}) + kCrLf;
  out += kCrLf;
  out += text;
  return out;
}

// Creates or truncates the file with mode 0666 before the umask. Partial writes continue where
// they stopped and EINTR is retried; a write returning 0 counts as failure so the loop cannot
// spin. close is checked too, because a write error can be reported there. Returns 0, or -1 with
// failure set.
int WriteToolOutputFile(const std::string& osPath, std::string_view content, Msg* failure) {
  const int fd = ::open(osPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    *failure = Msg::OutputCannotOpen;
    return -1;
  }
  size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      *failure = Msg::FileWriteFailed;
      return -1;
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) {
    *failure = Msg::FileWriteFailed;
    return -1;
  }
  return 0;
}

}  // namespace zq
