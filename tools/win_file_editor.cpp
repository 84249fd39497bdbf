/*
 * Edits a file through a window of at most kEditorWindowMax bytes. Records of recordLength are
 * split into parts of EditorWindowSize, and window indexes map to and from file offsets through
 * PartsPerRecord. Every read reopens the file and takes its size as it is now, pulling
 * windowOffset back when the file has shrunk. Edits stay in the window until WriteEditorWindow
 * puts them back with pwrite, never past the file's current end. The text helpers build the
 * address, hexadecimal and character columns, and the export reads records from the current
 * record's start, lays the window's edits over them, and hands each record's text to a sink that
 * either collects it or writes it.
 */
#include "tools/win_file_editor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>

#include "app/system_file.h"
#include "codes/code_tables.h"
#include "platform/encoding.h"
#include "tools/file_display.h"

namespace zq {

namespace {

constexpr const char* kCrLf = "\r\n";

// Reads up to `count` bytes at `offset`; the number read, or -1.
// Opens the editor's file with `flags` and takes its size as it is now;
// the descriptor, or -1 with `failure` set (FileCannotOpen, or `statFailure`
// when the size cannot be read).
int OpenWithSize(const std::string& osPath, int flags, uint64_t* size, Msg statFailure, Msg* failure) {
  // Any non-negative descriptor is success; there is no O_CREAT, so a missing file fails here.
  const int fd = ::open(osPath.c_str(), flags | O_CLOEXEC);
  if (fd < 0) {
    *failure = Msg::FileCannotOpen;
    return -1;
  }
  struct stat st;
  // The size comes from the opened descriptor, so it belongs to the same file that is then read or
  // written.
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    *failure = statFailure;
    return -1;
  }
  *size = static_cast<uint64_t>(st.st_size);
  return fd;
}

// Loops because pread may return fewer bytes than asked; EINTR retries, and a 0 return (end of
// file) stops early. The count returned can therefore be below `count` when the file has shrunk
// since its size was taken.
ssize_t ReadAt(int fd, uint8_t* out, size_t count, uint64_t offset) {
  size_t got = 0;
  while (got < count) {
    const ssize_t n = ::pread(fd, out + got, count - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

// Ceiling of record length over window size: length 600 gives window 256 and 3 parts (256, 256,
// 88); any length up to 256 gives 1 part.
uint64_t PartsPerRecord(const WinFileEditor& e) {
  const size_t w = EditorWindowSize(e);
  return (e.recordLength + w - 1) / w;
}

// Bytes of the window at `offset`: the window size, cut at the record's and the file's end.
size_t WindowLengthAt(const WinFileEditor& e, uint64_t offset) {
  if (offset >= e.fileSize) return 0;
  // End of the record holding `offset`: with length 600, offset 1112 (record 1, part 2) gives
  // recordEnd 1200, so the window is min(256, 88, fileSize - 1112).
  const uint64_t recordEnd = (offset / e.recordLength + 1) * e.recordLength;
  return static_cast<size_t>(std::min<uint64_t>({EditorWindowSize(e), recordEnd - offset, e.fileSize - offset}));
}

// Only the two EBCDIC modes read bytes through a table; null tells the callers to show bytes as
// they are.
const uint8_t* ModeTable(EditorMode mode) {
  if (mode == EditorMode::kEbcdicKana) return CodeValues.ankTables[kEkToJis8];
  if (mode == EditorMode::kEbcdicSmall) return CodeValues.ankTables[kEsToAscii];
  return nullptr;
}

// A Shift-JIS pair is shown as one character only when it is one: an
// unassigned code would show as a replacement mark one column wide and
// shift the rest of the line.
bool ShowsAsCharacter(const uint8_t* pair) {
  const char bytes[2] = {static_cast<char>(pair[0]), static_cast<char>(pair[1])};
  if (IsStandIn(bytes)) return false;
  // A pair whose UTF-8 form contains U+FFFD (EF BF BD) is treated as not a character.
  return Cp932ToUtf8(std::string_view(bytes, 2)).find("\xEF\xBF\xBD") == std::string::npos;
}

}  // namespace

std::vector<EditorMode> EditorModes(bool hostSide) {
  // The Windows side, or either side when hostPlatform is 1, gets standard and ASCII; otherwise
  // the host side gets JIS8/ASCII and the two EBCDIC modes.
  if (!hostSide || CodeValues.hostPlatform == 1) return {EditorMode::kStandard, EditorMode::kAscii};
  return {EditorMode::kJis8Ascii, EditorMode::kEbcdicKana, EditorMode::kEbcdicSmall};
}

// Picks from the same lists EditorModes gives: kStandard for hostPlatform 1; otherwise ankCode 'J'
// picks JIS8/ASCII, and ebcdicVariant 'S' kEbcdicSmall, with any other variant giving kEbcdicKana.
EditorMode DefaultHostEditorMode() {
  if (CodeValues.hostPlatform == 1) return EditorMode::kStandard;
  if (CodeValues.ankCode == 'J') return EditorMode::kJis8Ascii;
  return CodeValues.ebcdicVariant == 'S' ? EditorMode::kEbcdicSmall : EditorMode::kEbcdicKana;
}

std::string EditorModeName(EditorMode mode) {
  switch (mode) {
    case EditorMode::kStandard: return MsgText(Msg::EditorModeStandard);
    case EditorMode::kAscii: return MsgText(Msg::AnkAscii);
    case EditorMode::kJis8Ascii: return MsgText(Msg::AnkJis8Ascii);
    case EditorMode::kEbcdicKana: return MsgText(Msg::AnkEbcdicKana);
    case EditorMode::kEbcdicSmall: return MsgText(Msg::AnkEbcdicSmall);
  }
  return std::string();
}

// Works on a local copy and moves it into *editor only on success, so a failed open leaves *editor
// untouched. Directories are refused before any read.
int OpenWinFileEditor(const std::string& osPath, WinFileEditor* editor, Msg* failure) {
  WinFileEditor e;
  e.osPath = osPath;
  struct stat st;
  if (::stat(osPath.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
    *failure = Msg::FileCannotOpen;
    return -1;
  }
  e.fileSize = static_cast<uint64_t>(st.st_size);
  if (ReadEditorWindow(&e, failure) != 0) return -1;
  *editor = std::move(e);
  return 0;
}

size_t EditorWindowSize(const WinFileEditor& e) { return std::min(e.recordLength, kEditorWindowMax); }

uint64_t EditorRecordCount(const WinFileEditor& e) {
  // Ceiling division, 0 for an empty file; it needs recordLength above 0, which the clamp in
  // SetEditorRecordLength keeps.
  return (e.fileSize + e.recordLength - 1) / e.recordLength;
}

uint64_t EditorCurrentRecord(const WinFileEditor& e) { return e.windowOffset / e.recordLength + 1; }

std::string EditorPositionText(const WinFileEditor& e) {
  const uint64_t count = EditorRecordCount(e);
  // An empty file has no record to be at.
  return FormatMsgArgs(Msg::EditorPosition,
                       {static_cast<unsigned long long>(count == 0 ? 0 : EditorCurrentRecord(e)),
                        static_cast<unsigned long long>(count)});
}

std::string EditorSizeText(uint64_t size) {
  std::string digits = std::to_string(size);
  // Inserts commas from the right: "1234567" becomes "1234,567" at at=7, then "1,234,567" at at=4,
  // and the loop stops at at=1.
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return FormatMsgArgs(Msg::EditorFileSize, {digits});
}

uint64_t EditorWindowCount(const WinFileEditor& e) {
  const uint64_t records = EditorRecordCount(e);
  if (records == 0) return 1;  // an empty file has one empty window
  // Size 1150 with length 600 gives 2 records and a last length of 550; with 3 parts per record
  // the count is 3 + ceil(550/256) = 6.
  const uint64_t lastLength = e.fileSize - (records - 1) * e.recordLength;
  const size_t w = EditorWindowSize(e);
  return (records - 1) * PartsPerRecord(e) + (lastLength + w - 1) / w;
}

uint64_t EditorWindowIndex(const WinFileEditor& e) {
  const uint64_t record = e.windowOffset / e.recordLength;
  // Offset 1112 with length 600 is record 1, part 512/256 = 2, so index 1*3 + 2 = 5.
  return record * PartsPerRecord(e) + (e.windowOffset % e.recordLength) / EditorWindowSize(e);
}

uint64_t EditorWindowOffset(const WinFileEditor& e, uint64_t index) {
  const uint64_t parts = PartsPerRecord(e);
  // The inverse of EditorWindowIndex: index 5 with 3 parts gives 1*600 + 2*256 = 1112.
  return index / parts * e.recordLength + index % parts * EditorWindowSize(e);
}

// Returns a window index. From index 5 with 3 parts, first is 3: forward gives min(6, last
// window), and back gives 3. From 3, back gives 0, the previous record's first window.
uint64_t EditorPageTarget(const WinFileEditor& e, bool forward) {
  const uint64_t parts = PartsPerRecord(e);
  const uint64_t index = EditorWindowIndex(e);
  const uint64_t first = index / parts * parts;
  if (forward) return std::min(first + parts, EditorWindowCount(e) - 1);
  if (index != first) return first;
  return first >= parts ? first - parts : 0;
}

int64_t EditorScrollMaximum(const WinFileEditor& e) {
  return static_cast<int64_t>(std::min<uint64_t>(EditorWindowCount(e) - 1, kEditorScrollMax));
}

int64_t EditorScrollPosition(const WinFileEditor& e) {
  const uint64_t last = EditorWindowCount(e) - 1;
  if (last <= static_cast<uint64_t>(kEditorScrollMax)) return static_cast<int64_t>(EditorWindowIndex(e));
  // Scales the index into 0..kEditorScrollMax: with 65,535 windows (last 65534), index 65534 shows
  // at 32767.
  return static_cast<int64_t>(EditorWindowIndex(e) * kEditorScrollMax / last);
}

uint64_t EditorWindowAtThumb(const WinFileEditor& e, int64_t thumb) {
  const uint64_t last = EditorWindowCount(e) - 1;
  // Out-of-range thumbs land on the first or last window.
  const uint64_t t = static_cast<uint64_t>(std::clamp<int64_t>(thumb, 0, EditorScrollMaximum(e)));
  if (last <= static_cast<uint64_t>(kEditorScrollMax)) return t;
  // Maps back by the same ratio: with last 65534, thumb t gives window 2t, so odd windows cannot
  // be reached by dragging.
  return t * last / kEditorScrollMax;
}

int ReadEditorWindow(WinFileEditor* e, Msg* failure) {
  // The file may have changed size since it was opened: the window follows
  // the file as it is now (a window beyond a shortened end becomes the last).
  const int fd = OpenWithSize(e->osPath, O_RDONLY, &e->fileSize, Msg::FileReadFailed, failure);
  if (fd < 0) return -1;
  // Pulls an offset past a shortened end back to the last window. Offset 0 is left alone, so an
  // empty file keeps offset 0, reads 0 bytes and gets windowLength 0.
  if (e->windowOffset >= e->fileSize && e->windowOffset > 0)
    e->windowOffset = EditorWindowOffset(*e, EditorWindowCount(*e) - 1);
  const ssize_t got = ReadAt(fd, e->window.data(), WindowLengthAt(*e, e->windowOffset), e->windowOffset);
  ::close(fd);
  if (got < 0) {
    *failure = Msg::FileReadFailed;
    return -1;
  }
  e->windowLength = static_cast<size_t>(got);
  // The fresh read replaces any edits, so modified is cleared.
  e->modified = false;
  return 0;
}

int MoveEditorWindow(WinFileEditor* e, uint64_t index, Msg* failure) {
  // The index is clamped before it becomes an offset, so any index past the end shows the last
  // window.
  e->windowOffset = EditorWindowOffset(*e, std::min(index, EditorWindowCount(*e) - 1));
  return ReadEditorWindow(e, failure);
}

int SetEditorRecordLength(WinFileEditor* e, size_t length, Msg* failure) {
  length = std::clamp<size_t>(length, 1, kEditorRecordLengthMax);
  // Realigns with the new length before storing it: offset 1112 with new length 500 becomes 1000,
  // the start of record 3 counted from 1.
  e->windowOffset = e->windowOffset / length * length;
  e->recordLength = length;
  return ReadEditorWindow(e, failure);
}

bool SetEditorByte(WinFileEditor* e, size_t index, uint8_t value) {
  if (index >= e->windowLength) return false;
  // Writing a byte's current value leaves modified as it was.
  if (e->window[index] != value) {
    e->window[index] = value;
    e->modified = true;
  }
  return true;
}

bool SetEditorNibble(WinFileEditor* e, size_t index, bool high, int digit) {
  if (index >= e->windowLength || digit < 0 || digit > 15) return false;
  const uint8_t old = e->window[index];
  // Old 0x3A with high digit 0xF gives 0xFA; with low digit 5 it gives 0x35.
  const uint8_t value = high ? static_cast<uint8_t>((old & 0x0F) | (digit << 4))
                             : static_cast<uint8_t>((old & 0xF0) | digit);
  return SetEditorByte(e, index, value);
}

bool EditorByteOfCharacter(uint8_t shown, EditorMode mode, uint8_t* byte) {
  // Only bytes that the display map shows as themselves can be typed; a control byte or 0x80 is
  // refused.
  if (DisplayMapByte(shown) != static_cast<char>(shown)) return false;
  const uint8_t* back = mode == EditorMode::kEbcdicKana    ? CodeValues.ankTables[kJis8ToEk]
                        : mode == EditorMode::kEbcdicSmall ? CodeValues.ankTables[kAsciiToEs]
                                                           : nullptr;
  if (back == nullptr) {
    *byte = shown;
    return true;
  }
  // The host byte must show as the character typed (a table that maps it
  // elsewhere, or to the blank shown as '.', has no host form for it).
  const uint8_t host = back[shown];
  const uint8_t* forth = ModeTable(mode);
  // The host byte must map back to the typed character through the forward table. A space is
  // accepted only from host byte '@' (0x40), matching EditorCharacterText, which shows any other
  // byte that maps to a space as '.'.
  if (forth[host] != shown || (shown == ' ' && host != '@')) return false;
  *byte = host;
  return true;
}

std::vector<ResultDisplayChoice> EditorDisplayChoices(const WinFileEditor& e, bool hostSide) {
  const bool pcStyle = CodeValues.hostPlatform != 0;
  // The host side offers the host random dump with the editor's record length and host characters
  // (Windows characters under the Shift-JIS switch); the Windows side offers three Windows types.
  if (hostSide) {
    return {{DisplayType::kHostRandomDump, e.recordLength, DisplayTypeName(DisplayType::kHostRandomDump, pcStyle)},
            {EffectiveDisplayType(DisplayType::kHostCharacters), 0,
             DisplayTypeName(DisplayType::kHostCharacters, pcStyle)}};
  }
  return {{DisplayType::kWinRandomDump, e.recordLength, DisplayTypeName(DisplayType::kWinRandomDump, false)},
          {DisplayType::kWinTextDump, 0, DisplayTypeName(DisplayType::kWinTextDump, false)},
          {DisplayType::kWinCharacters, 0, DisplayTypeName(DisplayType::kWinCharacters, false)}};
}

int WriteEditorWindow(WinFileEditor* e, Msg* failure) {
  uint64_t size = 0;
  // Opened without O_CREAT or O_TRUNC, so a deleted file fails to open, and bytes outside the
  // window keep their values.
  const int fd = OpenWithSize(e->osPath, O_WRONLY, &size, Msg::FileWriteFailed, failure);
  if (fd < 0) return -1;
  // Only bytes that lie inside the file now: the file never grows.
  size_t count = e->windowOffset >= size ? 0 : std::min<uint64_t>(e->windowLength, size - e->windowOffset);
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::pwrite(fd, e->window.data() + done, count - done, static_cast<off_t>(e->windowOffset + done));
    if (n < 0 && errno == EINTR) continue;
    // A 0 return also ends the loop so it cannot spin; done < count then reports the failure.
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0 || done < count) {
    *failure = Msg::FileWriteFailed;
    return -1;
  }
  // Cleared only on full success, so a failed write keeps the edits marked.
  e->modified = false;
  return 0;
}

std::string EditorAddressText(uint64_t offset) {
  char text[24];
  // Pads to eight lower-case hexadecimal digits: 0x1A gives "0000001a". Larger offsets just take
  // more digits.
  std::snprintf(text, sizeof text, "%08llx", static_cast<unsigned long long>(offset));
  return text;
}

std::string EditorHexText(const uint8_t* bytes, size_t count) {
  std::string out;
  char two[4];
  for (size_t i = 0; i < count; ++i) {
    // One space between bytes and two before every fourth: "00 01 02 03  04 ...".
    if (i != 0) out += i % 4 == 0 ? "  " : " ";
    std::snprintf(two, sizeof two, "%02X", bytes[i]);
    out += two;
  }
  return out;
}

std::string EditorCharacterText(const uint8_t* bytes, size_t count, EditorMode mode) {
  std::string out;
  const uint8_t* table = ModeTable(mode);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t b = bytes[i];
    // In standard mode a pair that shows as one character is pushed as its two bytes, keeping one
    // column per byte. A lead byte that is the last of `count` falls to the single-byte path.
    if (mode == EditorMode::kStandard && IsCp932Lead(b) && i + 1 < count && IsCp932Trail(bytes[i + 1]) &&
        ShowsAsCharacter(bytes + i)) {
      out.push_back(static_cast<char>(b));
      out.push_back(static_cast<char>(bytes[++i]));
    } else if (table != nullptr) {
      const uint8_t v = table[b];
      // Only '@' (0x40) may show as a blank; any other byte whose table value is a space shows as
      // '.'.
      out.push_back(v == ' ' && b != '@' ? '.' : DisplayMapByte(v));
    } else {
      out.push_back(DisplayMapByte(b));
    }
  }
  return out;
}

namespace {

// The export, handed to `sink` a record at a time (false from the sink stops
// it with FileWriteFailed).
int ExportEditor(const WinFileEditor& e, std::string_view nameCp932, EditorMode mode, uint64_t records,
                 bool separators, const std::function<bool(std::string_view)>& sink, Msg* failure) {
  const int fd = ::open(e.osPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *failure = Msg::FileCannotOpen;
    return -1;
  }
  // The header lines go out with the first record's text, or alone at the end when no record is
  // read.
  std::string out = MsgText(Msg::EditorExportFileName);
  out += nameCp932;
  out += kCrLf;
  out += EditorModeName(mode) + kCrLf;
  out += MsgText(Msg::EditorExportHeader) + kCrLf;
  out += MsgText(Msg::EditorExportRule) + kCrLf;
  std::vector<uint8_t> record(e.recordLength);
  // Starts at the current record's start, not at the window: offset 1112 with length 600 starts at
  // 600.
  uint64_t start = (EditorCurrentRecord(e) - 1) * e.recordLength;
  for (uint64_t r = 0; r < records && start < e.fileSize; ++r, start += e.recordLength) {
    const ssize_t got = ReadAt(fd, record.data(), record.size(), start);
    if (got < 0) {
      ::close(fd);
      *failure = Msg::FileReadFailed;
      return -1;
    }
    if (got == 0) break;  // the file has shrunk
    // The window's edits stand in for the file's bytes.
    for (size_t i = 0; i < e.windowLength; ++i) {
      const uint64_t at = e.windowOffset + i;
      // Window bytes that fall inside this record's read bytes replace the file's bytes, so
      // unsaved edits appear in the export.
      if (at >= start && at < start + static_cast<uint64_t>(got)) record[at - start] = e.window[i];
    }
    // Each line takes 16 byte slots of three columns each ("XX "); slots past the record's bytes
    // are three spaces, so the character column stays aligned.
    for (size_t line = 0; line < static_cast<size_t>(got); line += kEditorBytesPerLine) {
      const size_t n = std::min(kEditorBytesPerLine, static_cast<size_t>(got) - line);
      out += EditorAddressText(start + line) + "  ";
      char two[4];
      for (size_t i = 0; i < kEditorBytesPerLine; ++i) {
        if (i < n) {
          std::snprintf(two, sizeof two, "%02X ", record[line + i]);
          out += two;
        } else {
          out += "   ";
        }
      }
      out += " ";
      out += EditorCharacterText(record.data() + line, n, mode);
      out += kCrLf;
    }
    if (separators) out += MsgText(Msg::EditorExportRule) + kCrLf;
    if (!sink(out)) {
      ::close(fd);
      *failure = Msg::FileWriteFailed;
      return -1;
    }
    // Each record's text is passed on and then dropped, so only one record's text is held at a
    // time.
    out.clear();
  }
  ::close(fd);
  // Reached with text left only when no record was handed on: records 0, an offset at or past the
  // end, or a first read of 0 bytes.
  if (!out.empty() && !sink(out)) {
    *failure = Msg::FileWriteFailed;
    return -1;
  }
  return 0;
}

}  // namespace

int BuildEditorExport(const WinFileEditor& e, std::string_view nameCp932, EditorMode mode, uint64_t records,
                      bool separators, std::string* text, Msg* failure) {
  std::string out;
  const int result = ExportEditor(e, nameCp932, mode, records, separators, [&](std::string_view part) {
    out += part;
    return true;
  }, failure);
  // *text is set only on success, so a failure leaves it unchanged.
  if (result == 0) *text = std::move(out);
  return result;
}

int WriteEditorExport(const WinFileEditor& e, std::string_view nameCp932, EditorMode mode, uint64_t records,
                      bool separators, const std::string& outOsPath, Msg* failure) {
  // Binary mode, so the CR LF line ends are written as they are; an existing output file is
  // truncated.
  std::FILE* file = std::fopen(outOsPath.c_str(), "wb");
  if (file == nullptr) {
    *failure = Msg::OutputCannotOpen;
    return -1;
  }
  int result = ExportEditor(e, nameCp932, mode, records, separators, [&](std::string_view part) {
    return std::fwrite(part.data(), 1, part.size(), file) == part.size();
  }, failure);
  // A failed fclose is reported only when the export had succeeded, so an earlier failure keeps
  // its own message.
  if (std::fclose(file) != 0 && result == 0) {
    *failure = Msg::FileWriteFailed;
    result = -1;
  }
  return result;
}

}  // namespace zq
