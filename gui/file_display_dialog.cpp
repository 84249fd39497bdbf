/*
 * Shows a file's bytes in a read-only text view, laid out by the display type chosen from a given
 * list. Show reads the whole file once and runs the dialog modally. Each change of type or of the
 * origin button calls Redraw, which rebuilds the text from the kept bytes through Settings() and
 * stores it in shown_. The file output writes that same stored text, so the saved text matches
 * what is on screen.
 */
#include "gui/file_display_dialog.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QFontDialog>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include "command/frontend.h"
#include "platform/paths.h"
#include "gui/common/boxes.h"
#include "gui/common/fonts.h"
#include "gui/common/qt_text.h"

namespace zq {

bool FileDisplayDialog::Show(QWidget* owner, const std::string& nameCp932,
                             const std::vector<ResultDisplayChoice>& choices) {
  std::vector<uint8_t> bytes;
  Msg failure = Msg::FileCannotOpen;
  // An empty choice list is refused with the default message before any read, because Settings()
  // needs at least one choice.
  if (choices.empty() || ReadDisplayBytes(ToOsPath(nameCp932), &bytes, &failure) != 0) {
    ShowMessageBox(owner, UiText(failure), UiText(Msg::CaptionFileDisplay), kMbOk | kMbIconWarning);
    return false;
  }
  // The bytes are moved into the dialog, and the dialog keeps them for every redraw.
  FileDisplayDialog dialog(owner, nameCp932, std::move(bytes), choices);
  RunModal(&dialog);
  return true;
}

FileDisplayDialog::FileDisplayDialog(QWidget* owner, const std::string& nameCp932,
                                     std::vector<uint8_t> bytes,
                                     const std::vector<ResultDisplayChoice>& choices)
    : QDialog(owner), name_(nameCp932), bytes_(std::move(bytes)), choices_(choices) {
  setWindowTitle(UiText(Msg::CaptionFileDisplay));
  setAccessibleName(windowTitle());

  auto* nameField = new QLineEdit(FromCp932(name_));
  nameField->setReadOnly(true);
  auto* nameLabel = new QLabel(QStringLiteral("ファイル名："));
  nameLabel->setBuddy(nameField);
  nameField->setAccessibleName(QStringLiteral("ファイル名"));
  length_ = new QLineEdit;
  length_->setReadOnly(true);
  length_->setMaximumWidth(90);
  auto* lengthLabel = new QLabel(QStringLiteral("レコード長："));
  lengthLabel->setBuddy(length_);
  length_->setAccessibleName(QStringLiteral("レコード長"));
  types_ = new QComboBox;
  // The combo's item index is the index into choices_, in the order the caller gave.
  for (const ResultDisplayChoice& c : choices_) types_->addItem(UiText(c.name));
  auto* typeLabel = new QLabel(QStringLiteral("表示タイプ(&T)："));
  typeLabel->setBuddy(types_);
  types_->setAccessibleName(QStringLiteral("表示タイプ"));
  // The origin button's label is filled in by Redraw.
  origin_ = new QPushButton;
  text_ = new QPlainTextEdit;
  text_->setReadOnly(true);
  text_->setFont(FixedDialogFont());
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  text_->setAccessibleName(windowTitle());
  auto* font = new QPushButton(QStringLiteral("フォント(&F)..."));
  font->setAccessibleName(QStringLiteral("フォント..."));
  auto* output = new QPushButton(QStringLiteral("ファイル出力(&P)..."));
  output->setAccessibleName(QStringLiteral("ファイル出力..."));
  auto* ok = new QPushButton(QStringLiteral("OK"));
  ok->setDefault(true);

  auto* grid = new QGridLayout(this);
  grid->addWidget(nameLabel, 0, 0);
  grid->addWidget(nameField, 0, 1, 1, 4);
  grid->addWidget(lengthLabel, 1, 0);
  grid->addWidget(length_, 1, 1);
  grid->addWidget(typeLabel, 1, 2);
  grid->addWidget(types_, 1, 3);
  grid->addWidget(origin_, 1, 4);
  grid->addWidget(text_, 2, 0, 1, 5);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(font);
  buttons->addWidget(output);
  buttons->addStretch(1);
  buttons->addWidget(ok);
  grid->addLayout(buttons, 3, 0, 1, 5);
  grid->setColumnStretch(3, 1);
  grid->setRowStretch(2, 1);

  // This connection is made after the items are added, so adding them triggers no redraw before
  // every control exists. The explicit Redraw below fills in the first view.
  connect(types_, &QComboBox::currentIndexChanged, this, [this] { Redraw(); });
  connect(origin_, &QPushButton::clicked, this, [this] {
    // The origin value flips between 0 and 1: 0 becomes 1, and 1 becomes 0.
    originValue_ = 1 - originValue_;
    Redraw();
  });
  connect(font, &QPushButton::clicked, this, [this] { ChooseFont(); });
  connect(output, &QPushButton::clicked, this, [this] { OutputToFile(); });
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  Redraw();
  types_->setFocus();
  resize(860, 520);
}

FileDisplaySettings FileDisplayDialog::Settings() const {
  FileDisplaySettings settings;
  // A current index of -1 (no item) is treated as the first choice.
  const int index = std::max(0, types_->currentIndex());
  settings.type = choices_[static_cast<size_t>(index)].type;
  settings.recordLength = choices_[static_cast<size_t>(index)].recordLength;
  settings.origin = originValue_;
  return settings;
}

void FileDisplayDialog::Redraw() {
  const FileDisplaySettings settings = Settings();
  const QString originText = FromCp932(OriginButtonText(settings.origin));
  origin_->setText(originText);
  origin_->setAccessibleName(originText);
  // A record length of 0 or less leaves the field blank.
  length_->setText(settings.recordLength > 0 ? QString::number(settings.recordLength) : QString());
  shown_ = BuildFileDisplayText(bytes_, settings);
  QString text = FromCp932(shown_);
  // The built text has CR LF line ends, and the view gets plain "\n".
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text_->setPlainText(text);
}

void FileDisplayDialog::ChooseFont() {
  QFontDialog dialog(text_->font(), this);
  // The font changes only the view, not the built text or the file output.
  if (RunModal(&dialog) == QDialog::Accepted) text_->setFont(dialog.selectedFont());
}

void FileDisplayDialog::OutputToFile() {
  const QString path = ShowSaveFileDialog(this, UiText(Msg::CaptionFileOutput), UiText(Msg::DefaultTextFileName),
                                          UiText(Msg::TextFileFilter), QStringLiteral("txt"));
  if (path.isEmpty()) return;
  Msg failure = Msg::OutputCannotOpen;
  // The output is built from the file name, the current settings and the text on screen, so it
  // needs no rebuild from the bytes.
  if (WriteToolOutputFile(OsPathOf(path), BuildFileDisplayOutput(name_, Settings(), shown_), &failure) != 0)
    ShowMessageBox(this, UiText(failure), UiText(Msg::CaptionFileOutput), kMbOk | kMbIconWarning);
}

}  // namespace zq
