// The Windows file editor: a file opened by its OS path, cut into records of
// a chosen length, edited byte by byte through a window of at most 256 bytes.
//
// Contract:
// - Windows: each record is shown in parts of EditorWindowSize bytes (the
//   smaller of the record length and 256); window i is part i % P of record
//   i / P (P parts per record). A window holds the bytes that were read: the
//   last window of a file may be short.
// - Nothing is written unless WriteEditorWindow is called. It writes the
//   window's bytes at its offset into the existing file and never extends it:
//   a short window writes only what it read, and if the file has shrunk since,
//   only what still lies inside the file.
// - Moving, reloading or changing the record length drops the edits: the
//   screen asks EditsWillBeLost first while `modified` is set.
// - Failures are warnings with the caption CaptionWinFileEditor.
// - Hexadecimal digits are upper case; addresses "%08x" as the file offset.
//   In the export, a record's last line keeps its character column in place
//   (missing bytes are blanks in the hexadecimal area).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "command/messages.h"
#include "tools/result_display.h"

namespace zq {

inline constexpr size_t kEditorWindowMax = 256;
inline constexpr size_t kEditorRecordLengthMax = 32767;
inline constexpr size_t kEditorDefaultRecordLength = 256;
inline constexpr size_t kEditorBytesPerLine = 16;
inline constexpr int64_t kEditorScrollMax = 32767;
// Editors open at once; one more gets EditorTooMany.
inline constexpr int kEditorOpenMax = 8;

// How bytes are shown as characters: through no table ("標準" pairs Shift-JIS
// bytes into double-byte characters, "ASCII" and "JIS8/ASCII" do not) or
// through the host's EBCDIC table of that variant.
enum class EditorMode : int { kStandard, kAscii, kJis8Ascii, kEbcdicKana, kEbcdicSmall };

// The modes of the "Win" side (hostSide false) or of the host side.
std::vector<EditorMode> EditorModes(bool hostSide);
// The host side's first mode, from the code tables in force.
EditorMode DefaultHostEditorMode();
std::string EditorModeName(EditorMode mode);

struct WinFileEditor {
  std::string osPath;
  uint64_t fileSize = 0;
  size_t recordLength = kEditorDefaultRecordLength;
  uint64_t windowOffset = 0;
  std::array<uint8_t, kEditorWindowMax + 1> window{};
  size_t windowLength = 0;  // bytes read into the window
  bool modified = false;
};

// Opens `osPath`: its size, record length 256, the first window read. 0, or
// -1 with FileCannotOpen / FileReadFailed.
int OpenWinFileEditor(const std::string& osPath, WinFileEditor* editor, Msg* failure);

size_t EditorWindowSize(const WinFileEditor& e);
uint64_t EditorRecordCount(const WinFileEditor& e);    // ⌈size / record length⌉
uint64_t EditorCurrentRecord(const WinFileEditor& e);  // from 1
std::string EditorPositionText(const WinFileEditor& e);  // "%d/%d" ("0/0" for an empty file)
// "1,000 ﾊﾞｲﾄ": decimal digits grouped by commas in threes.
std::string EditorSizeText(uint64_t size);

// Windows over the whole file and the one shown.
uint64_t EditorWindowCount(const WinFileEditor& e);
uint64_t EditorWindowIndex(const WinFileEditor& e);
uint64_t EditorWindowOffset(const WinFileEditor& e, uint64_t index);
// Window targets of the scroll bar: a line step is the next or previous
// window, a page step the next record's first window or the current (else
// the previous) record's first window.
uint64_t EditorPageTarget(const WinFileEditor& e, bool forward);
// The scroll range and position, scaled down when the windows exceed 32,767.
int64_t EditorScrollMaximum(const WinFileEditor& e);
int64_t EditorScrollPosition(const WinFileEditor& e);
uint64_t EditorWindowAtThumb(const WinFileEditor& e, int64_t thumb);

// Moves to window `index` (clamped) and reads it; the edits are dropped.
int MoveEditorWindow(WinFileEditor* e, uint64_t index, Msg* failure);
// Reads the window again from the file at its offset; the file size is taken
// again (a window beyond a shortened end becomes the last window).
int ReadEditorWindow(WinFileEditor* e, Msg* failure);
// A new record length (clamped to 1-32,767): the record holding the current
// window's offset is shown from its start.
int SetEditorRecordLength(WinFileEditor* e, size_t length, Msg* failure);
// Changes one byte of the window (false outside the bytes read).
bool SetEditorByte(WinFileEditor* e, size_t index, uint8_t value);
// One hexadecimal digit of a byte of the window (`high`: the first digit).
bool SetEditorNibble(WinFileEditor* e, size_t index, bool high, int digit);
// The byte that a character typed into the character area stands for in
// `mode`: the character itself, or its host byte through the EBCDIC table of
// the mode (false when the character has no single-byte form there, or no
// host byte shows as it).
bool EditorByteOfCharacter(uint8_t shown, EditorMode mode, uint8_t* byte);
// "内容表示": the display types offered for the file (the Win side's dumps
// with the record length and characters, or the host side's).
std::vector<ResultDisplayChoice> EditorDisplayChoices(const WinFileEditor& e, bool hostSide);
// Writes the window back; clears `modified`. 0, or -1 with FileCannotOpen /
// FileWriteFailed.
int WriteEditorWindow(WinFileEditor* e, Msg* failure);

// One 16-byte line of the screen: address "%08x", hexadecimal digits in four
// groups, characters by `mode` (one column per byte).
std::string EditorAddressText(uint64_t offset);
std::string EditorHexText(const uint8_t* bytes, size_t count);
std::string EditorCharacterText(const uint8_t* bytes, size_t count, EditorMode mode);

// The "ﾌｧｲﾙ出力" text: header lines, then `records` records from the start of
// the current record (the window's edits included), 16 bytes a line, the rule
// after each record when `separators`. `nameCp932` is the file's name as shown.
int BuildEditorExport(const WinFileEditor& e, std::string_view nameCp932, EditorMode mode, uint64_t records,
                      bool separators, std::string* text, Msg* failure);
// The same written to `outOsPath` a record at a time (any number of records
// without holding the text). 0, or -1 with OutputCannotOpen, FileCannotOpen,
// FileReadFailed or FileWriteFailed.
int WriteEditorExport(const WinFileEditor& e, std::string_view nameCp932, EditorMode mode, uint64_t records,
                      bool separators, const std::string& outOsPath, Msg* failure);

}  // namespace zq
