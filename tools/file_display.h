// The file content display: the beginning of a Windows file or of a host
// file (host records in a plain file) as text, either as characters or as a
// dump that puts under each record its hexadecimal digits and its reading as
// host ANK and host kanji characters. The dialog shows what
// BuildFileDisplayText returns and writes what BuildFileDisplayOutput returns.
//
// Contract:
// - At most the first kDisplayInputMax bytes of a file are read; the text is
//   at most kDisplayTextMax bytes (CP932, lines ended by CR LF) and is cut at
//   a character boundary when it would be longer.
// - Host kanji are read through LookUpHostKanji: viewing a file never writes
//   to the unconverted-kanji log.
// - The texts come from the code tables in force (`CodeValues`).
// Decisions where the layout leaves room:
// - A position label is placed for every full hundred of a chunk (length /
//   100 labels), the last one possibly over the column after the chunk.
// - In the Windows dump a Shift-JIS pair whose lead byte is a chunk's last
//   byte takes the column before it when that holds a single-byte character
//   (else the lead shows as '.'); the next chunk starts with the trail byte.
// - Host characters: a code the kanji method cannot convert shows "..", as
//   in the dump.
// - The file output's display type line names the type shown (after the
//   Shift-JIS switch); the undefined leading "%s" of its lines is empty.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "command/messages.h"

namespace zq {

inline constexpr size_t kDisplayInputMax = 60000;
inline constexpr size_t kDisplayTextMax = 59999;
// A record is shown in blocks of at most this many bytes.
inline constexpr size_t kDisplayChunk = 1000;
// A record ended by a delimiter is cut after this many bytes.
inline constexpr size_t kDisplayRecordMax = 65535;
// Data columns of a dump block start here (column 0 is the first).
inline constexpr size_t kDumpDataColumn = 13;

enum class DisplayType : int {
  kHostTextDump = 0,     // records ended by LF, host dump
  kHostRandomDump = 1,   // fixed-length records, host dump
  kHostCharacters = 2,   // host characters
  kWinTextDump = 3,      // records ended by CR LF, Windows dump
  kWinRandomDump = 4,    // fixed-length records, Windows dump
  kWinCharacters = 5,    // Windows characters
};

struct FileDisplaySettings {
  DisplayType type = DisplayType::kWinCharacters;
  size_t recordLength = 256;  // types 1 and 4; 0 is read as 1
  int origin = 0;             // column origin, 0 or 1
};

// The display map: bytes 0x20-0x7E and 0xA1-0xDF are shown as themselves,
// every other byte as '.'.
inline char DisplayMapByte(uint8_t b) {
  return (b >= 0x20 && b <= 0x7E) || (b >= 0xA1 && b <= 0xDF) ? static_cast<char>(b) : '.';
}

// The type that is actually shown: host characters become Windows characters
// when the host kanji code is Shift-JIS.
DisplayType EffectiveDisplayType(DisplayType type);

// The name of a display type in the dialog's list. Hosts '2'/'3'
// (`pcStyleHost`) name the host dumps after their text/data and random
// files; the mainframe host's fixed records are "(ﾎｽﾄ)".
Msg DisplayTypeListName(DisplayType type, bool pcStyleHost);

// The origin button's label: "%d～" with the other origin.
std::string OriginButtonText(int origin);

// The first kDisplayInputMax bytes of the file at `osPath`. 0 on success,
// otherwise the failure's message (FileCannotOpen, FileReadFailed) in
// `failure` and -1; the caption is CaptionFileDisplay.
int ReadDisplayBytes(const std::string& osPath, std::vector<uint8_t>* bytes, Msg* failure);

// The display text of `bytes` (already limited by ReadDisplayBytes).
std::string BuildFileDisplayText(std::span<const uint8_t> bytes, const FileDisplaySettings& settings);

// One dump block, for a chunk of a record: `chunkStart` is the chunk's offset
// in the record, `record` the whole record (the odd kanji line reads the byte
// before the chunk), `recordNumber` from 0.
void AppendHostDumpBlock(std::string* out, std::span<const uint8_t> record, size_t chunkStart,
                         size_t chunkLength, int recordNumber, int origin);
void AppendWinDumpBlock(std::string* out, std::span<const uint8_t> record, size_t chunkStart,
                        size_t chunkLength, int recordNumber, int origin);

// The ANK and kanji names of the host dump's record title.
std::string HostAnkName();
std::string HostKanjiName();

// The file output: "ファイル名： " line, the record length line for the
// fixed-length types, the display type line, an empty line, then `text`.
// `fileNameCp932` is the displayed file's name.
std::string BuildFileDisplayOutput(std::string_view fileNameCp932, const FileDisplaySettings& settings,
                                   std::string_view text);
// Writes `content` to `osPath` as it is (no line-end translation). 0, or -1
// with OutputCannotOpen (or FileWriteFailed) in `failure`.
int WriteToolOutputFile(const std::string& osPath, std::string_view content, Msg* failure);

}  // namespace zq
