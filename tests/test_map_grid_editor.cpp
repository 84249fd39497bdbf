// The simple map editor without its window: keys by column, cell checks with
// their guide text, the input dialogs' stores, Didoz mode, the row commands
// with their questions, the undo stack, ﾁｪｯｸ, OK and the record length.
#include <gtest/gtest.h>

#include <string>

#include "app/conversion_page.h"
#include "app/map_grid_editor.h"
#include "app/system_file.h"
#include "map/dates.h"
#include "map/map_flatten.h"
#include "tests/support.h"

namespace zq {
namespace {

using test::Sj;
using C = MapGridColumn;

MapGridEditor Empty(MapDirection d = HostToWin, bool data = true, bool pc = false) {
  return MapGridEditor("", d, data, pc);
}

TEST(MapGridEditor, FormatKeysFollowTheConversionKind) {
  MapGridEditor getData = Empty(HostToWin, true);
  EXPECT_EQ(getData.Key(0, C::Format, 'B').action, MapKeyAction::Beep);
  EXPECT_EQ(getData.Rows()[0].kind, kRowNone);
  EXPECT_FALSE(getData.CanUndo());
  MapGridEditor getRand = Empty(HostToWin, false);
  EXPECT_EQ(getRand.Key(0, C::Format, 'b').action, MapKeyAction::Changed);
  EXPECT_EQ(getRand.CellText(0, C::Format), Sj("ﾊﾟｯｸ･ﾊﾟｯｸ"));
  // The key of a direction: 5 is ｿﾞｰﾝ･表示 on the host side, 表示･ｿﾞｰﾝ on the Windows side.
  MapGridEditor put = Empty(WinToHost, false);
  put.Key(0, C::Format, '5');
  EXPECT_EQ(put.Rows()[0].kind, kRowDispZone);
  // BY only in Didoz mode; the blank steps over refused formats.
  EXPECT_EQ(getRand.Key(1, C::Format, 'H').action, MapKeyAction::Beep);
  getRand.SetDidoz(true);
  EXPECT_EQ(getRand.Key(1, C::Format, 'H').action, MapKeyAction::Changed);
  getData.Key(2, C::Format, 'J');  //: 表示･ﾊﾟｯｸ, refused in GetData
  EXPECT_EQ(getData.Rows()[2].kind, kRowNone);
  getData.Key(2, C::Format, '9');
  getData.Key(2, C::Format, ' ');
  EXPECT_EQ(getData.Rows()[2].kind, kRowZoneZone);
  getData.Key(2, C::Format, ' ');
  EXPECT_EQ(getData.Rows()[2].kind, kRowPackZone) << "ﾊﾟｯｸ･ﾊﾟｯｸ and ｿﾞｰﾝ･ﾊﾟｯｸ are refused in GetData";
  getData.Key(2, C::Format, '0');
  EXPECT_EQ(getData.Rows()[2].kind, kRowNone);
}

TEST(MapGridEditor, ParameterKeysAndCells) {
  MapGridEditor ed = Empty();
  // Without a data format the parameter cells refuse and say why.
  MapKeyOutcome k = ed.Key(0, C::Input, '5');
  EXPECT_EQ(k.action, MapKeyAction::Beep);
  EXPECT_EQ(k.guide, Msg::MapGuideNeedFormat);
  EXPECT_EQ(ed.Key(0, C::Quote, ' ').guide, Msg::MapGuideNeedFormat);
  // A character opens the editor with itself, the blank on the current text.
  ed.Key(0, C::Format, 'E');
  k = ed.Key(0, C::Input, 's');
  EXPECT_EQ(k.action, MapKeyAction::OpenEditor);
  EXPECT_EQ(k.editorText, "s");
  EXPECT_TRUE(ed.CommitCell(0, C::Input, "SH").ok);
  EXPECT_EQ(ed.Rows()[0].input, "S88");
  EXPECT_TRUE(ed.CommitCell(0, C::Output, "ss  ").ok);
  EXPECT_EQ(ed.Rows()[0].output, "S25");
  EXPECT_TRUE(ed.CommitCell(0, C::Output, "w3").ok);
  EXPECT_EQ(ed.Rows()[0].output, "W3");
  EXPECT_EQ(ed.Key(0, C::Output, ' ').editorText, "W3");
  // A bad text keeps the old value; the guide names the row and the text.
  MapCellCommit c = ed.CommitCell(0, C::Input, "X1");
  EXPECT_FALSE(c.ok);
  EXPECT_EQ(c.guide, MsgText(Msg::MapCellBadYear) + "\n" + Sj("    － No.1 \"X1\""));
  EXPECT_EQ(ed.Rows()[0].input, "S88");
  // The cell checks by kind and side.
  struct Case {
    char key;
    C column;
    const char* text;
    Msg failure;
  } cases[] = {
      {'1', C::Input, "abc", Msg::MapCellBadInWidth},   {'1', C::Output, "1x", Msg::MapCellBadOutWidth},
      {'5', C::Input, "q9", Msg::MapCellBadInPicture},  {'A', C::Output, "k", Msg::MapCellBadOutPicture},
      {'L', C::Input, "z", Msg::MapCellBadInBinary},    {'K', C::Output, "9", Msg::MapCellBadOutBinary},
      {'G', C::Input, "YYZ", Msg::MapCellBadInMask},    {'G', C::Output, "MMX", Msg::MapCellBadOutMask},
  };
  for (const Case& t : cases) {
    MapGridEditor e = Empty(HostToWin, false);
    e.Key(3, C::Format, t.key);
    const MapCellCommit f = e.CommitCell(3, t.column, t.text);
    EXPECT_FALSE(f.ok) << t.text;
    EXPECT_EQ(f.guide.substr(0, MsgText(t.failure).size()), MsgText(t.failure)) << t.text;
    EXPECT_NE(f.guide.find(Sj("No.4 \"")), std::string::npos);
  }
  MapGridEditor dates = Empty();
  dates.Key(0, C::Format, 'G');
  EXPECT_TRUE(dates.CommitCell(0, C::Input, "YYmmdd").ok);
  EXPECT_EQ(dates.Rows()[0].input, std::string(DateMaskText(DateMaskIndex("yymmdd"))));
  // The position reads as one item; "@" is dropped from a plain one.
  EXPECT_TRUE(dates.CommitCell(0, C::Position, "@12").ok);
  EXPECT_EQ(dates.Rows()[0].position, "12");
  EXPECT_TRUE(dates.CommitCell(0, C::Position, "@@3").ok);
  EXPECT_EQ(dates.Rows()[0].position, "@@3");
  EXPECT_FALSE(dates.CommitCell(0, C::Position, "1x").ok);
  EXPECT_EQ(dates.Rows()[0].position, "@@3");
  // An empty text clears.
  EXPECT_TRUE(dates.CommitCell(0, C::Position, "").ok);
  EXPECT_EQ(dates.Rows()[0].position, "");
}

TEST(MapGridEditor, DelimiterQuoteAndMarks) {
  MapGridEditor ed = Empty();
  ed.Key(0, C::Format, 'F');
  EXPECT_EQ(ed.Rows()[0].input, MapDelimiterCell(0));
  ed.Key(0, C::Input, ' ');
  EXPECT_EQ(ed.Rows()[0].input, MapDelimiterCell(1));
  ed.Key(0, C::Input, '.');
  EXPECT_EQ(ed.Rows()[0].input, MapDelimiterCell(2));
  EXPECT_EQ(ed.Key(0, C::Output, '1').guide, Msg::MapGuideNoDelimOutput);
  ed.Key(0, C::Quote, ' ');
  EXPECT_TRUE(ed.Rows()[0].quote);
  ed.Key(0, C::Quote, '0');
  EXPECT_FALSE(ed.Rows()[0].quote);
  ed.Key(0, C::Mark, ' ');
  ed.Key(0, C::Mark, ' ');
  EXPECT_EQ(ed.Rows()[0].lineEnd, 2);
  EXPECT_EQ(ed.CellText(0, C::Mark), Sj("強制"));
  // Windows to a mainframe host: kanji marks and the length byte.
  MapGridEditor put = Empty(WinToHost, true, false);
  EXPECT_FALSE(put.MarkIsLineEnd());
  EXPECT_EQ(put.Key(0, C::Mark, '_').action, MapKeyAction::Beep);
  put.Key(0, C::Mark, '3');
  EXPECT_EQ(put.Key(0, C::Mark, '_').action, MapKeyAction::OpenEditor);
  EXPECT_FALSE(put.CommitCell(0, C::Mark, "256", true).ok);
  EXPECT_TRUE(put.CommitCell(0, C::Mark, "14", true).ok);
  EXPECT_EQ(put.CellText(0, C::Mark), Sj("ｲﾝ+ｱｳﾄ 14"));
  EXPECT_TRUE(Empty(WinToHost, true, true).MarkIsLineEnd());
  // The data format dialog's panels: widths required by the format, marks.
  EXPECT_EQ(put.SetFormatFromDialog(1, kRowDate, "YYMMDD", "", false).message, Msg::MapOutputWidthRequired);
  EXPECT_EQ(put.SetFormatFromDialog(1, kRowZoneZone, "", "", false).message, Msg::MapBothWidthsOmitted);
  EXPECT_EQ(put.SetFormatFromDialog(1, kRowAnk, "x", "", false).message, Msg::MapNumberError);
  EXPECT_FALSE(put.SetFormatFromDialog(1, kRowAnk, "4", "", false, 1, "300").ok);
  EXPECT_TRUE(put.SetFormatFromDialog(1, kRowAnk, "4", "", true, 1, "14").ok);
  EXPECT_EQ(put.CellText(1, C::Mark), Sj("ｲﾝ 14"));
  EXPECT_TRUE(put.Rows()[1].quote);
  // Characters the filter drops do nothing.
  EXPECT_EQ(ed.Key(0, C::Format, '#').action, MapKeyAction::Ignored);
}

TEST(MapGridEditor, DidozModeAndStatements) {
  MapGridEditor ed = Empty();
  EXPECT_EQ(ed.Key(0, C::Flow, '3').action, MapKeyAction::Beep);
  ed.SetDidoz(true);
  EXPECT_EQ(ed.Columns().front(), C::Flow);
  MapKeyOutcome k = ed.Key(0, C::Flow, '3');
  EXPECT_EQ(k.action, MapKeyAction::OpenStatement);
  EXPECT_EQ(k.statementChoice, 2);
  EXPECT_TRUE(ed.SetStatementFromDialog(0, {1, "", ""}).ok);
  EXPECT_EQ(ed.Rows()[0].argument, "98");
  EXPECT_EQ(ed.SetStatementFromDialog(1, {2, "", ""}).message, Msg::MapProcNameRequired);
  EXPECT_TRUE(ed.SetStatementFromDialog(1, {2, "Main", ""}).ok);
  EXPECT_EQ(ed.SetStatementFromDialog(2, {4, "L", "40000"}).message, Msg::MapLoopCountRange);
  EXPECT_TRUE(ed.SetStatementFromDialog(2, {4, "L", "3"}).ok);
  ed.Key(3, C::Format, '1');
  ed.CommitCell(3, C::Input, "2");
  EXPECT_TRUE(ed.SetStatementFromDialog(4, {5, "", ""}).ok);
  EXPECT_TRUE(ed.SetStatementFromDialog(5, {3, "", ""}).ok);
  EXPECT_EQ(ed.CellText(1, C::Flow), "Proc Main");
  EXPECT_EQ(ed.CellText(2, C::Flow), "    Loop L,3");
  EXPECT_EQ(ed.CellText(4, C::Flow), "    EndLoop");
  EXPECT_EQ(ed.CellText(5, C::Flow), "EndProc");
  EXPECT_FALSE(ed.SetDidoz(false));
  EXPECT_TRUE(ed.Didoz());
  const MapEditorFinish check = ed.Check();
  EXPECT_TRUE(check.ok) << check.message;
  EXPECT_TRUE(ed.Finish().ok);
  // An unmatched EndLoop fails the compile at a later row.
  ed.Key(2, C::Flow, '0');
  const MapEditorFinish bad = ed.Check();
  EXPECT_FALSE(bad.ok);
  EXPECT_EQ(bad.caption, MsgText(Msg::CaptionSimpleMapEditor));
  EXPECT_GE(bad.row, 3);
  EXPECT_FALSE(ed.Finish().ok);
  // Statements found in the page's map switch Didoz mode on.
  EXPECT_TRUE(MapGridEditor("{Didoz 98}Ank 5", HostToWin, true, false).Didoz());
}

TEST(MapGridEditor, UndoKeepsTwentyEdits) {
  MapGridEditor ed = Empty();
  for (int i = 1; i <= 21; ++i) {
    ed.Key(0, C::Format, '1');
    ASSERT_TRUE(ed.CommitCell(0, C::Input, std::to_string(i)).ok);
  }
  // 22 edits: the format, then 21 widths; the stack holds the last 20.
  EXPECT_EQ(ed.UndoDepth(), kMapUndoDepth);
  for (int i = 0; i < kMapUndoDepth; ++i) EXPECT_TRUE(ed.Undo());
  EXPECT_FALSE(ed.Undo());
  EXPECT_EQ(ed.Rows()[0].input, "1");
  EXPECT_EQ(ed.Rows()[0].kind, kRowAnk);
}

TEST(MapGridEditor, RowCommandsAndTheirQuestions) {
  MapGridEditor ed = Empty();
  for (int r = 0; r < 3; ++r) {
    ed.Key(r, C::Format, '1');
    ed.CommitCell(r, C::Input, std::to_string(r + 1));
  }
  ed.Copy(0, 1);
  EXPECT_TRUE(ed.ClipboardHolds());
  EXPECT_FALSE(ed.PasteQuestion(1).ask);
  ed.Paste(1);
  EXPECT_EQ(ed.Rows()[1].input, "1");
  EXPECT_EQ(ed.Rows()[2].input, "2");
  EXPECT_EQ(ed.Rows()[3].input, "2");
  EXPECT_EQ(ed.Rows()[4].input, "3");
  ed.DeleteRows(1, 2);
  EXPECT_EQ(ed.Rows()[1].input, "2");
  EXPECT_EQ(ed.Rows()[2].input, "3");
  ed.ClearCells(2, 2, {C::Format});
  EXPECT_TRUE(ed.Rows()[2].Empty());
  // Row 2,000 in use: inserting and pasting ask.
  EXPECT_FALSE(ed.InsertQuestion().ask);
  ed.CommitCell(kMapGridRows - 1, C::Comment, "last");
  MapRowQuestion q = ed.InsertQuestion();
  EXPECT_TRUE(q.ask);
  EXPECT_EQ(q.text, Sj("No.2000 のデータが失われますが、続行しますか？"));
  EXPECT_EQ(q.caption, Msg::CaptionMapInsertRow);
  q = ed.PasteQuestion(5);
  EXPECT_EQ(q.text, FormatMsgArgs(Msg::MapPasteLosesRow, {2000}));
  ed.CommitCell(kMapGridRows - 2, C::Comment, "one before");
  q = ed.PasteQuestion(5);
  EXPECT_EQ(q.text, FormatMsgArgs(Msg::MapPasteLosesRows, {1999}));
  EXPECT_EQ(q.caption, Msg::CaptionMapPaste);
  // Held rows that do not fit below the row are no paste at all.
  EXPECT_FALSE(ed.PasteFits(kMapGridRows - 1));
  ed.InsertRow(0);
  EXPECT_TRUE(ed.Rows()[0].Empty());
  EXPECT_EQ(ed.Rows()[kMapGridRows - 1].comment, "one before");
}

TEST(MapGridEditor, OkGeneratesAndNeverShortensAPartialMap) {
  MapGridEditor ed = Empty();
  EXPECT_EQ(ed.Finish().text, "");
  ed.Key(0, C::Format, '1');
  ed.CommitCell(0, C::Input, "10");
  ed.Key(1, C::Format, 'G');
  MapEditorFinish f = ed.Finish();
  EXPECT_FALSE(f.ok);
  EXPECT_EQ(f.message, MsgText(Msg::MapRowMaskRequired));
  EXPECT_EQ(f.caption, FormatMsgArgs(Msg::CaptionMapRowInput, {2}));
  EXPECT_EQ(f.row, 1);
  ed.Key(1, C::Format, '0');
  f = ed.Finish();
  ASSERT_TRUE(f.ok);
  EXPECT_EQ(CheckMapSource(f.text, HostToWin).error, 0);
  EXPECT_NE(f.text.find("ank      10"), std::string::npos);
  // A map that expands only in part: OK without an edit keeps its text.
  const std::string partial = "Ank\t5\t,\tAnk\t1234567890123";
  MapGridEditor p(partial, HostToWin, true, false);
  ASSERT_FALSE(p.Expansion().complete);
  EXPECT_EQ(p.Finish().text, partial);
  p.CommitCell(0, C::Comment, "x");
  f = p.Finish();
  EXPECT_FALSE(f.ok);
  EXPECT_TRUE(f.question);
  EXPECT_TRUE(p.Finish(true).ok);
  // Cancel asks only after an edit.
  EXPECT_TRUE(p.Modified());
  p.Undo();
  EXPECT_FALSE(p.Modified());
}

TEST(MapGridEditor, RecordLengthOfThePage) {
  ConversionPage rand = DefaultConversionPage(kPageWinToHost, '1');
  rand.winType = kPageRand;
  rand.winSize = "120";
  EXPECT_EQ(MapRecordLengthOf(rand).value, 120);
  EXPECT_TRUE(MapRecordLengthOf(rand).windowsSide);
  EXPECT_FALSE(MapRecordLengthAsks(rand, 120));
  EXPECT_TRUE(MapRecordLengthAsks(rand, 100));
  ApplyMapRecordLength(&rand, 100);
  EXPECT_EQ(rand.winSize, "100");
  ConversionPage get = DefaultConversionPage(kPageHostToWin, '1');
  get.winType = kPageData;
  EXPECT_TRUE(MapRecordLengthOf(get).used);
  EXPECT_FALSE(MapRecordLengthAsks(get, 5));
  ApplyMapRecordLength(&get, 5);
  EXPECT_EQ(get.hostSize, 5);
  ConversionPage pcData = DefaultConversionPage(kPageHostToWin, '2');
  pcData.winType = pcData.hostKind = kPageData;
  EXPECT_FALSE(MapRecordLengthOf(pcData).used);
  ConversionPage putData = DefaultConversionPage(kPageWinToHost, '1');
  putData.winType = kPageData;
  EXPECT_FALSE(MapRecordLengthOf(putData).used);
}

}  // namespace
}  // namespace zq
