// The conversion preview of the simple map editor, without any widget: it
// runs the map of the editor's rows over the real source file of the
// conversion page, one record at a time, and says for each grid row where
// its item read and wrote and what its data look like before and after the
// conversion.
//
//   MapPreview preview;
//   PreviewBox box;
//   if (!preview.Start(subject, rows, controlValue, &box)) {
//     if (!box.text.empty()) show box (box.focusRecordControl: focus the record control;
//                                      box.row > 0: select that row, as for OK)
//   } else {
//     show preview.Heading(), preview.Cells(), preview.GuideLines()
//   }
//   key in the grid: PreviewKeyResult r = preview.Key(ch);  r.beep -> beep;
//                    r.ended -> show r.box, then stop as below; else show the screen again
//   preview.Stop();   // the editor restores its grid
//
// Contract:
//  - Every text handed out is CP932 bytes.
//  - The source file is found as the conversion would find it: the page's
//    input operand in the driver's name-resolution-only mode, quietly
//    (ResolveFirstInputQuiet: no box, nothing in "ZQ.ERR"); a name that does
//    not resolve, or a file whose state cannot be read, gives the preview's
//    own message only. The file is only ever opened for reading.
//  - Fixed records (host records; the Windows records of a random Windows to
//    host conversion) are read with one open, one positioned read and one
//    close each; a short record is completed with 0x00 and marks the end of
//    the data, and on the Windows side with the EOF check a 0x1A and
//    everything after it become 0x00 and mark the end. Line sources are read
//    from the start of the file, passing over the lines before the record,
//    with the readers of the data conversions (LineReader, ReadDelimitedLine).
//  - The map runs in a run state of its own (not MapRun), from a fresh state
//    per record, with a bound on the instructions a record may execute, and
//    the unconverted-kanji logs are left as they were.
//  - Items that only steer (IsMapSteeringItem) are run but not shown. Every
//    other item goes on the next row after the previous shown one whose
//    data format is one with an item of its own (a BY row, whose item only
//    steers, and rows without a format are passed over); when no row is
//    left, showing stops. Input bytes the map left unconsumed are shown on
//    the row after the last shown one, in the input's form, in both views.
//  - Input positions are those of the runtime: in a delimited line, counted
//    within the current field.
//  - Host bytes are shown as "XX " per byte, at most 30 then "..."; Windows
//    bytes as text, at most 60 characters (a double-byte character counts
//    one) then " ..."; a control byte, or a byte that is no CP932 character,
//    shows as '.'; trailing blanks are removed.
//  - The record count is known for host fixed records only (the file size
//    divided by the record length, rounded up); the heading shows "n/count"
//    then, else "n".
//
// Guide layout while previewing (GuideLines), the editor shows the lines in
// its guide area from the top:
//   1. "変換プレビュー"
//   2. "変換元データ ： " + the source file as a person reads it
//   3. the state: "※ 変換データのプレビュー中は編集できません", or after a
//      refused move "※ データの先頭です" / "※ データの終わりです"
//   4. the key legend: the view "0" switches to ("変換後(0)" in the before
//      view, "変換前(0)" in the after view), "前ﾚｺｰﾄﾞ(1)", "次ﾚｺｰﾄﾞ(2)",
//      four blanks apart.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/conversion_page.h"
#include "command/direction.h"
#include "map/map_table.h"

namespace zq {

// What the preview works on: the editor's subject.
struct MapPreviewSubject {
  Direction direction = Direction::HostToWin;
  bool random = false;       // random conversion (GetRand/PutRand); data otherwise
  bool pcStyleHost = false;  // host kanji system '2'/'3' (Shift-JIS/EUC style)
  ConversionPage page;
};

// The record control of the editor: the record length ("入力ﾚｺｰﾄﾞ長(&I)：",
// 1-32767) for fixed records, the input form ("入力形式(&I)：") for lines.
enum class PreviewRecordControl { RecordLength, InputForm };
// Input forms, in the order of the control's list.
enum PreviewInputForm : int { kPreviewPrint = 0, kPreviewComma, kPreviewTab, kPreviewSpace };

PreviewRecordControl RecordControlOf(const MapPreviewSubject& subject);
// The control's first value: the host record length of the page, the Windows
// record length of a random Windows to host page (its "/Size" evaluated, 0
// when it does not evaluate to 1-32767), or the input form from the page's
// delimiter options.
int PresetRecordControl(const MapPreviewSubject& subject);

// A message box the editor shows (CP932), with the Windows style bits of
// command/frontend.h.
struct PreviewBox {
  std::string text;
  std::string caption;
  unsigned style = 0;
  bool focusRecordControl = false;  // the record length is out of range
  int row = 0;                      // a row check of the map failed: its row (1-based)
};

// Finds the source file of the subject's page (the host file for HostToWin,
// the Windows file for WinToHost) in the driver's name-resolution-only mode,
// quietly: its name (CP932, Windows form; ToOsPath gives the OS path), or
// false with the preview's own box ("変換元ファイルを読み込めないため…") when
// the name does not resolve or the file's state cannot be read. The
// "WIN ｴﾃﾞｨﾀ(&E)" command resolves its file with this too (a WinToHost subject).
bool ResolvePreviewSource(const MapPreviewSubject& subject, std::string* name, PreviewBox* box);

// One grid row's cells while previewing; `row` counts from 0.
struct PreviewCell {
  int row = 0;
  std::string input;   // "入力桁"
  std::string output;  // "出力桁"
  std::string data;    // the comment column
};

struct PreviewKeyResult {
  bool beep = false;
  bool ended = false;  // the source could not be read: show `box`, then Stop
  PreviewBox box;
};

class MapPreview {
 public:
  MapPreview();
  ~MapPreview();
  MapPreview(const MapPreview&) = delete;
  MapPreview& operator=(const MapPreview&) = delete;

  // Switches the preview on and shows record 1 in the before view. False
  // when a step fails: the preview stays off and `box` holds its message
  // (an empty text when the map does not compile, which ends the attempt
  // without one).
  bool Start(const MapPreviewSubject& subject, const MapGridRows& rows, int recordControlValue,
             PreviewBox* box);
  void Stop();
  bool On() const { return on_; }

  // A key in the grid: '0' flips the view, '1' the previous record, '2' the
  // next; any other key is refused with the no-editing text and a beep.
  PreviewKeyResult Key(char key);

  const std::string& Heading() const { return heading_; }
  const std::vector<PreviewCell>& Cells() const { return cells_; }
  std::vector<std::string> GuideLines() const;
  const std::string& SourceName() const { return sourceName_; }
  int Record() const { return record_; }          // from 0
  bool AfterView() const { return after_; }

  // The texts of a data cell (exposed for the tests).
  static std::string HexText(const uint8_t* bytes, size_t n);
  static std::string WinText(const uint8_t* bytes, size_t n);

 private:
  struct State;
  enum class ReadResult { Read, End, OpenFailed, CloseFailed };
  ReadResult ReadRecord(int number);
  void Show();

  std::unique_ptr<State> state_;
  bool on_ = false;
  int record_ = 0;
  bool after_ = false;
  std::string heading_;
  std::vector<PreviewCell> cells_;
  std::string sourceName_;
  std::string status_;
};

}  // namespace zq
