// The conversion preview on the simple map editor's grid: a thin controller
// over the core's MapPreview (app/map_preview.h) that borrows three columns
// of the grid while the preview is on and gives them back when it ends.
//
// The grid is the editor's QTableWidget with its layout outside Didoz mode
// (the preview is not available in Didoz mode), grid row i being table row
// i + 1:
//   0 "No.", 1 "ﾎﾟｼﾞｼｮﾝ", 2 "ﾃﾞｰﾀ形式", 3 "入力幅", 4 "出力幅",
//   5 the quote column   -> "入力桁" while previewing
//   6 "改行"/"漢字ｲﾝ/ｱｳﾄ"  -> "出力桁" while previewing
//   7 "ｺﾒﾝﾄ"              -> the record heading while previewing
// (PreviewColumns says otherwise for another layout).
//
// Wiring in the editor (the check box, the menu item and the context menu
// item "変換ﾌﾟﾚﾋﾞｭｰ" all toggle):
//   MapPreviewController preview(grid, guideLabel, this);
//   on:  if (!preview.Start(subject, rows, recordControl->value())) {
//          uncheck; if (preview.LastBox().focusRecordControl) focus the control;
//          else if (preview.LastBox().row > 0) select that row;
//        } else disable the edit commands and buttons;
//   off: preview.Stop(); enable them again;
//   connect(&preview, &MapPreviewController::Stopped, ...) to uncheck and
//   enable them when the preview ends by itself (the source could not be read).
// While on, the controller takes the grid's key presses: "0", "1", "2" move
// through the records; any other character key, Delete, Backspace and the
// Ctrl editing keys show "※ 変換データのプレビュー中は編集できません" and beep;
// the arrow and page keys still move the selection. In-cell editing is off.
// Boxes go through gui/common/boxes.h, beeps through Beep().
#pragma once
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <vector>

#include "app/map_preview.h"

class QLabel;
class QTableWidget;

namespace zq {

struct PreviewColumns {
  int quote = 5;
  int mark = 6;
  int comment = 7;
};

class MapPreviewController : public QObject {
  Q_OBJECT

 public:
  // `guide` (may be nullptr) is the editor's guide area; its text is kept
  // and put back when the preview ends.
  MapPreviewController(QTableWidget* grid, QLabel* guide, QObject* parent = nullptr,
                       PreviewColumns columns = PreviewColumns{});
  ~MapPreviewController() override;

  // Switches on (the core's steps; a failure shows its box, if it has one,
  // and leaves everything as it was). True when on.
  bool Start(const MapPreviewSubject& subject, const MapGridRows& rows, int recordControlValue);
  // Switches off and restores headings, cells, widths, edit triggers and the guide.
  void Stop();
  bool On() const { return preview_.On(); }
  // The box of the last failed Start (its focus and row hints).
  const PreviewBox& LastBox() const { return lastBox_; }
  const MapPreview& Preview() const { return preview_; }

  static constexpr int kPreviewColumnWidth = 45;

 signals:
  // The preview ended by itself (the source could not be read any more).
  void Stopped();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowScreen();
  void HandleKey(char key);

  QTableWidget* grid_;
  QLabel* guide_;
  PreviewColumns columns_;
  MapPreview preview_;
  PreviewBox lastBox_;
  // What the preview borrowed.
  QStringList headings_;
  std::vector<int> widths_;
  std::vector<QStringList> cells_;  // per borrowed column, one text per table row
  int editTriggers_ = 0;
  QString guideText_;
  std::vector<int> shownRows_;
};

}  // namespace zq
