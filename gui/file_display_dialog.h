// "ファイル内容表示": the beginning of the file a page run wrote first, as
// characters or as a dump (tools/file_display), with the display type list
// of the page (tools/result_display), the column origin button, the font
// and the file output. Opened modally after a run with 変換結果表示 on.
#pragma once
#include <QtWidgets/QDialog>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/result_display.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace zq {

class FileDisplayDialog : public QDialog {
  Q_OBJECT

 public:
  // Reads the file (CP932 name as the run reported it); false after the
  // failure's box ("ファイルが開けません．" ...), when nothing is shown.
  static bool Show(QWidget* owner, const std::string& nameCp932,
                   const std::vector<ResultDisplayChoice>& choices);

  QComboBox* TypeList() const { return types_; }
  QPlainTextEdit* TextBox() const { return text_; }
  QPushButton* OriginButton() const { return origin_; }
  QLineEdit* RecordLengthField() const { return length_; }
  // The file output (public for the tests): the save dialog, then the file.
  void OutputToFile();

 private:
  FileDisplayDialog(QWidget* owner, const std::string& nameCp932, std::vector<uint8_t> bytes,
                    const std::vector<ResultDisplayChoice>& choices);
  FileDisplaySettings Settings() const;
  void Redraw();
  void ChooseFont();

  std::string name_;
  std::vector<uint8_t> bytes_;
  std::vector<ResultDisplayChoice> choices_;
  int originValue_ = 0;
  std::string shown_;  // CP932, as written by the file output
  QLineEdit* length_;
  QComboBox* types_;
  QPushButton* origin_;
  QPlainTextEdit* text_;
};

}  // namespace zq
