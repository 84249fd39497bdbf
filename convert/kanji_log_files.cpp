/*
 * Builds the unconverted-kanji log of one direction from its UnconvertedLogs entry and writes it
 * to a file in the install directory. KanjiLogText assembles a title, the entry count, a heading
 * and one formatted row per entry through Append. WriteKanjiLogFile turns each "\n" into CR LF
 * with WithCrLf, converts the shown CP932 path to the OS form, and writes the bytes in binary
 * mode, reporting open, write, flush and close failures as warnings. WriteKanjiLog derives the
 * direction and both shown file names from a job.
 */
#include "convert/kanji_log_files.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>

#include "codes/unconverted_log.h"
#include "command/errors.h"
#include "command/messages.h"
#include "command/run_state.h"
#include "convert/driver.h"
#include "platform/drive_names.h"
#include "platform/encoding.h"

namespace zq {
namespace {

// Appends printf output to `out`; the formats are the system's CP932 texts.
void Append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string& out, const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  // vsnprintf returns the length the whole text would have had, so a text of 512 bytes or more was
  // cut to 511 plus the terminator, and only those 511 are appended; a negative or zero result
  // appends nothing.
  if (n > 0) out.append(line, static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1);
}

// The log is a text file: each "\n" of the formats becomes CR LF on disk.
std::string WithCrLf(const std::string& text) {
  std::string out;
  // About one extra byte per sixteen is reserved for the inserted CRs; more line ends only make
  // the string grow.
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    // Every LF gets a CR put before it, whatever byte precedes it.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace

std::string KanjiLogText(int direction, char kind, const std::string& from, const std::string& to) {
  // Index 1 holds the Windows-to-host log; any other direction value reads index 0.
  const UnconvertedKanjiLog& log = UnconvertedLogs[direction == kLogWinToHost ? 1 : 0];
  std::string text;
  // Only 'D' and 'R' pick their own titles; any other kind, 'T' included, takes the text title.
  Msg title = kind == 'D' ? Msg::LogTitleData : kind == 'R' ? Msg::LogTitleRand : Msg::LogTitleText;
  Append(text, MsgText(title).c_str(), from.c_str(), to.c_str());
  // With no entries the text ends after the title and the none-found message, without headings.
  if (log.entryCount == 0) {
    text += MsgText(Msg::LogNoneFound);
    return text;
  }
  Append(text, MsgText(Msg::LogCountFormat).c_str(), log.entryCount);
  // Data and random conversions started from a page or document also tell
  // the map item at which a character was first met.
  bool items = kind != 'T' && (CurrentRun.runFlags & kRunStringMode);
  bool host = direction != kLogWinToHost;
  text += MsgText(host ? Msg::LogHostHeading : Msg::LogWinHeading);
  text += items ? MsgText(host ? Msg::LogHostItemHeading : Msg::LogWinItemHeading) : std::string("\n");
  for (int i = 0; i < log.entryCount; ++i) {
    const UnconvertedKanjiEntry& e = log.entries[i];
    long long count = e.count, record = e.firstRecord, winRecord = e.firstWinRecord;
    long long inPos = e.firstInputPosition, outPos = e.firstOutputPosition;
    if (host) {
      // Codes up to 0xFFFF get three spaces and a four-wide hex column, larger ones one space and
      // six columns, so both kinds of row keep the same width: 3 + 4 = 1 + 6 = 7.
      Append(text, e.code <= 0xFFFF ? "   %4X  %8lld  %16lld  %16lld  %13lld  %13lld"
                                    : " %6X  %8lld  %16lld  %16lld  %13lld  %13lld",
             static_cast<unsigned>(e.code), count, record, winRecord, inPos, outPos);
    } else {
      // The character itself, as the two bytes of its Shift-JIS code.
      char character[3] = {static_cast<char>((e.code >> 8) & 0xFF), static_cast<char>(e.code & 0xFF), 0};
      // A code of 0xFF or less has a zero first byte, which would end the string at once, so the
      // text starts one byte on: code 0x00B1 gives {0x00, 0xB1, 0} and shows only 0xB1.
      const char* shown = e.code > 0xFF ? character : character + 1;
      Append(text, "%s(%4X)  %8lld  %19lld  %13lld", shown, static_cast<unsigned>(e.code), count, record, inPos);
    }
    // In item mode the item format ends the row; otherwise a bare line end does.
    if (items)
      Append(text, MsgText(Msg::LogItemFormat).c_str(), e.firstItem);
    else
      text += '\n';
  }
  return text;
}

int WriteKanjiLogFile(int direction, char kind, const std::string& from, const std::string& to) {
  const char* name = direction == kLogWinToHost ? kWinToHostLogName : kHostToWinLogName;
  std::string shownPath = InstallPath(name);
  std::string osPath = Cp932ToOs(shownPath);
  std::string bytes = WithCrLf(KanjiLogText(direction, kind, from, to));

  // Binary mode lets the CR LF built above reach the disk unchanged; an earlier log of the same
  // name is truncated.
  std::FILE* file = std::fopen(osPath.c_str(), "wb");
  if (file == nullptr) return ReportPathFailure(kHxWarning, errno, Msg::LogCreateFailed, shownPath);
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // errno is saved right after fwrite, before fflush or fclose can change it.
  int writeError = errno;
  // Buffered bytes may fail only when flushed; flushing before fclose lets that failure be
  // reported as a write error rather than a close error.
  if (written && std::fflush(file) != 0) {
    written = false;
    writeError = errno;
  }
  if (!written) {
    // The file is closed after a failed write too; its close result is ignored, since the write
    // error is the one reported.
    std::fclose(file);
    return ReportPathFailure(kHxWarning, writeError, Msg::LogWriteFailed, shownPath);
  }
  if (std::fclose(file) != 0) return ReportPathFailure(kHxWarning, errno, Msg::LogCloseFailed, shownPath);
  return 0;
}

int WriteKanjiLog(const ConversionJob& job) {
  int direction = job.direction == Direction::WinToHost ? kLogWinToHost : kLogHostToWin;
  return WriteKanjiLogFile(direction, job.kind, ShownPath(job.inputFolder + job.inputName),
                           ShownPath(job.outputFolder + job.outputName));
}

}  // namespace zq
