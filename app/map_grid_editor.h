// The simple map editor without its window: the 2,000 rows of map/map_table
// with what the keys, the cell editor, the row commands and the input dialogs
// do to them, the undo stack, the internal row clipboard, Didoz mode, the
// guide texts and OK/Cancel. The window only shows CellText/GuideText and
// hands keys and texts in; every box it shows comes from here as a message.
//
//   MapGridEditor ed(pageMap, HostToWin, /*dataConversion=*/true, /*pcStyleHost=*/false);
//   if (!ed.Expansion().complete) info box MapExpandIncomplete
//   MapKeyOutcome k = ed.Key(row, MapGridColumn::Format, 'B');  // k.action, k.guide
//   MapCellCommit c = ed.CommitCell(row, MapGridColumn::Input, "SH");  // stored "S88"
//   MapEditorFinish f = ed.Finish();   // OK: f.text, or f.message/f.caption and f.row
//
// Rows are 0-based here; the screen and the messages count from 1 ("No.").
// Texts are CP932.
//
// Decisions:
// - Every edit (key, cell, dialog, row command) snapshots the rows first and
//   pushes the snapshot on the undo stack (20 deep, the oldest dropped) only
//   when the rows changed; undo pops one.
// - The blank in the data format column steps to the next format in table
//   order that the key would accept here (formats refused in a data
//   conversion and BY outside Didoz mode are passed over).
// - Data format, parameter, quote and mark keys on a statement row beep: a
//   statement row has no item fields.
// - In the position, input, output and comment columns the blank (and F2 in
//   the window) opens the cell editor on the current text; any other taken
//   character opens it with that character as the new text. The comment
//   column takes every character.
// - A comment typed over 80 bytes is refused like any other bad cell, with
//   the limit text as the message.
// - A paste whose clipboard rows would not all fit between the current row
//   and row 2,000 is refused with a beep (the rows pushed down past 2,000 are
//   asked for, as the question says).
// - OK with rows unchanged since opening gives the page's own text back (a
//   map that expanded only partly is never shortened by an OK without an
//   edit). OK after an edit of a partly expanded map asks
//   MapPartialExpansionLost first (No keeps the editor open).
#pragma once
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "command/messages.h"
#include "map/map_table.h"

namespace zq {

// The grid's columns; Flow only in Didoz mode, Mark is the line end
// ("改行") or the kanji mark ("漢字ｲﾝ/ｱｳﾄ") column (MarkIsLineEnd).
enum class MapGridColumn { Flow, Position, Format, Input, Output, Quote, Mark, Comment };

// The statement dialog's choices in order: a comment row, then the 13
// statements (kind kRowDidoz + i - 1 for choice i >= 1).
inline constexpr int kMapStatementChoices = 14;

enum class MapKeyAction {
  Ignored,        // a character the column does not take
  Changed,        // the rows may have changed (redraw)
  Beep,           // refused; `guide` may say why
  OpenEditor,     // open the cell editor with `editorText`
  OpenStatement,  // open the statement dialog on choice `statementChoice`
};
struct MapKeyOutcome {
  MapKeyAction action = MapKeyAction::Ignored;
  std::string editorText;
  int statementChoice = 0;
  Msg guide = Msg::Count;  // Count: none
};

// A cell editor's text stored, or refused.
struct MapCellCommit {
  bool ok = true;
  // On failure: the message, then "    － No.n \"text\"" on a second line.
  std::string guide;
};

// What a statement dialog gives back.
struct MapStatementInput {
  int choice = 0;       // 0 comment, 1-13 Didoz ... Quit
  std::string name;     // comment text; Proc/Call name; Loop/Select/Break label
  std::string value;    // Loop count; Select type ("Int", "Dec", "Str"); Case list;
                        // Return value or system variable; Break code; Quit words
};
struct MapDialogFault {
  bool ok = true;
  Msg message = Msg::Count;
  Msg caption = Msg::Count;
};

// A question before a row command, or none.
struct MapRowQuestion {
  bool ask = false;
  std::string text;  // CP932
  Msg caption = Msg::Count;
};

// The end of OK or ﾁｪｯｸ.
struct MapEditorFinish {
  bool ok = true;
  std::string text;        // OK: the page's new map text
  // On failure: a warning box with `message` (CP932) and `caption` (CP932), the row to select (-1 none).
  std::string message;
  std::string caption;
  int row = -1;
  bool question = false;   // OK of an edited partial map: ask MapPartialExpansionLost first
};

class MapGridEditor {
 public:
  MapGridEditor(std::string_view mapText, MapDirection direction, bool dataConversion,
                bool pcStyleHost);

  const MapExpansion& Expansion() const { return expansion_; }
  const MapGridRows& Rows() const { return rows_; }
  MapDirection Direction() const { return direction_; }
  bool Didoz() const { return didoz_; }
  bool MarkIsLineEnd() const { return direction_ == HostToWin || pcStyleHost_; }
  bool CanUndo() const { return !undo_.empty(); }
  int UndoDepth() const { return static_cast<int>(undo_.size()); }
  bool ClipboardHolds() const { return !clipboard_.empty(); }
  bool Modified() const { return rows_ != opening_; }

  // The columns shown, left to right (after "No.").
  std::vector<MapGridColumn> Columns() const;
  // A column's heading (UTF-8, a label of the grid).
  const char* Heading(MapGridColumn column) const;
  // The text a cell shows (CP932); the Flow column indents by nesting.
  std::string CellText(int row, MapGridColumn column) const;
  // The text the cell editor starts from (CP932).
  std::string EditText(int row, MapGridColumn column) const;
  // The cell editor's length limit in bytes (0: the cell has no editor).
  size_t EditLimit(int row, MapGridColumn column) const;
  // The guide area for a selected cell: what is typed there, its limit and
  // the key legend (CP932, lines separated by LF).
  std::string GuideText(int row, MapGridColumn column) const;

  // A key typed in a selected cell (no cell editor open): a printable ASCII
  // character. Ctrl keys, Backspace and Delete are row commands (below).
  MapKeyOutcome Key(int row, MapGridColumn column, char key);
  // The cell editor's text (trailing blanks removed) checked and stored;
  // an empty text clears the cell. `kanjiLength`: the length byte editor of
  // the mark column.
  MapCellCommit CommitCell(int row, MapGridColumn column, std::string_view text,
                           bool kanjiLength = false);

  // The input dialogs' results stored on a row (each one undoable edit).
  // Position: the dialog's composed text, which must read as one item.
  MapDialogFault SetPositionFromDialog(int row, std::string_view position);
  // Statement: checked as the dialog's panels require.
  MapDialogFault SetStatementFromDialog(int row, const MapStatementInput& input);
  // Data format: kind, input, output and quote; each parameter checked as
  // the cell would be and the required ones present. `kanjiMark` 0-3 with
  // its length text (the kanji mark column's panel), or -1 to keep the row's.
  MapDialogFault SetFormatFromDialog(int row, int kind, std::string_view input,
                                     std::string_view output, bool quote, int kanjiMark = -1,
                                     std::string_view kanjiLength = {});

  // Didoz mode; switching off is refused (false) while a row is a statement.
  bool SetDidoz(bool on);

  // Row commands over rows first..last (0-based, inclusive).
  bool Undo();
  void Copy(int first, int last);
  void DeleteRows(int first, int last);
  // Clears the given columns of rows first..last.
  void ClearCells(int first, int last, const std::vector<MapGridColumn>& columns);
  // The question a paste at `row` needs; false when the paste cannot be
  // done at all (nothing held, or the held rows do not fit below `row`).
  bool PasteFits(int row) const;
  MapRowQuestion PasteQuestion(int row) const;
  void Paste(int row);
  MapRowQuestion InsertQuestion() const;
  void InsertRow(int row);

  // ﾁｪｯｸ: generate, flatten, compile for the direction.
  MapEditorFinish Check() const;
  // OK: the text the page keeps, or why the editor stays open. With
  // `partialConfirmed` the MapPartialExpansionLost question was answered Yes.
  MapEditorFinish Finish(bool partialConfirmed = false) const;

 private:
  template <typename F>
  bool Edit(F&& change);
  MapEditorFinish Generate(MapGeneration* generation) const;
  int Depth(int row) const;

  std::string original_;
  MapDirection direction_;
  bool dataConversion_;
  bool pcStyleHost_;
  bool didoz_ = false;
  MapExpansion expansion_;
  MapGridRows rows_;
  MapGridRows opening_;
  std::deque<MapGridRows> undo_;
  MapGridRows clipboard_;
};

inline constexpr int kMapUndoDepth = 20;

// The record length control of the editor: the host record length
// (HostToWin with a mainframe host kanji system or a host random kind) or
// the Windows record length of a random WinToHost page; none otherwise.
struct MapRecordLength {
  bool used = false;
  bool windowsSide = false;  // random WinToHost: the Windows record length
  int value = 0;             // the page's value (an expression or "$" shows the host length)
};
struct ConversionPage;
MapRecordLength MapRecordLengthOf(const ConversionPage& page);
// Whether OK asks MapRecordLengthChanged before giving `value` to the page.
bool MapRecordLengthAsks(const ConversionPage& page, int value);
// The page with the record length of the control.
void ApplyMapRecordLength(ConversionPage* page, int value);

}  // namespace zq
