/*
 * Runs the detailed map editor, a modal dialog for editing the map as free CP932 text.
 * MapSourceEdit holds the text and refuses any insertion that has no CP932 form or would push the
 * whole past kMapEditTextMax bytes. DetailedMapEditor wires eight shared actions into the menus
 * and the picture row, opens and saves parameter files, and checks the text with CheckMapSource on
 * OK before closing. RunDetailedMapEditor builds the dialog over the page's map text and, only
 * when it is accepted, writes back the flattened text from MapText().
 */
#include "gui/detailed_map_editor.h"

#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtGui/QIcon>
#include <QtGui/QInputMethodEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QTextBlock>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

#include "app/map_parameter_file.h"
#include "app/system_file.h"
#include "command/errors.h"
#include "command/frontend.h"
#include "gui/common/boxes.h"
#include "gui/common/fonts.h"
#include "gui/common/qt_text.h"
#include "map/map_flatten.h"

namespace zq {
namespace {

// The edit's text as CP932 with CR LF line ends (Qt's paragraph separator
// of a selection counts as one too); false for a character without a CP932 form.
bool EditTextToCp932(QString text, std::string* cp932) {
  // Paragraph separators are turned into "\n" first so that the next step gives them CR LF as
  // well; "A\nB" becomes "A\r\nB", four bytes.
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return ToCp932Strict(text, cp932);
}

// CP932 text (any line ends) as the edit holds it.
QString EditTextFromCp932(std::string_view cp932) {
  // Whatever line ends the bytes have are brought to CR LF, and those pairs then become the plain
  // "\n" the edit holds.
  QString text = FromCp932(WithCrLf(cp932));
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text;
}

// A function-local static, created on first use and shared by every editor for the rest of the
// program; only a successful open or save changes it.
QString& LastParameterFile() {
  static QString last = UiText(Msg::UntitledParameterFile);
  return last;
}

// The picture of a command: the icon theme's in force. A session without a
// desktop theme (Qt's plain "hicolor", which has no such pictures) looks in
// Adwaita, which GNOME, Xfce and most minimal desktops install. Null when
// none has it. (Qt keeps what a name gave, so the fallback is set before the
// first look.)
QIcon CommandPicture(const QString& name) {
  // The fallback is set only while both the theme and the fallback are plain "hicolor", so a
  // fallback chosen elsewhere is kept.
  if (QIcon::themeName() == QStringLiteral("hicolor") && QIcon::fallbackThemeName() == QStringLiteral("hicolor"))
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
  return QIcon::fromTheme(name);
}

// All of the editor's warnings go through here, with an OK button and a warning icon.
void Warn(QWidget* owner, const QString& text, Msg caption) {
  ShowMessageBox(owner, text, UiText(caption), kMbOk | kMbIconWarning);
}

}  // namespace

// ---- the edit ------------------------------------------------------------------

MapSourceEdit::MapSourceEdit(QWidget* parent) : QPlainTextEdit(parent) {
  setLineWrapMode(QPlainTextEdit::NoWrap);
  // Tab moves the focus on and is never typed into the text.
  setTabChangesFocus(true);
  setFont(FixedDialogFont());
}

bool MapSourceEdit::MayInsert(const QString& inserted) {
  std::string add;
  if (!EditTextToCp932(inserted, &add)) {
    Beep();
    return false;
  }
  std::string whole;
  std::string selected;
  // Counting in CP932 bytes matters because one character can take more than one byte. The
  // selection is counted because the insertion replaces it.
  if (!EditTextToCp932(toPlainText(), &whole) || !EditTextToCp932(textCursor().selectedText(), &selected)) {
    Beep();
    return false;
  }
  // Example: with 10 bytes in the edit, 3 of them selected and 5 to add, the result is 12 bytes,
  // which is then compared with the limit.
  if (whole.size() - selected.size() + add.size() > kMapEditTextMax) {
    Warn(this, UiText(Msg::MapEditBufferFull), Msg::CaptionMapEditor);
    return false;
  }
  return true;
}

void MapSourceEdit::keyPressEvent(QKeyEvent* event) {
  QString inserted;
  // Return and Enter insert a line end, counted as the two bytes CR LF. Other keys that carry no
  // printable text, such as arrows, Backspace or shortcuts, skip the check.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    inserted = QStringLiteral("\n");
  } else if (!event->text().isEmpty() && event->text().at(0).isPrint()) {
    inserted = event->text();
  }
  // A refused key is accepted so that it stops here and never reaches the base class. A read-only
  // edit skips the check because nothing is inserted.
  if (!inserted.isEmpty() && !isReadOnly() && !MayInsert(inserted)) {
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void MapSourceEdit::inputMethodEvent(QInputMethodEvent* event) {
  // Events that only update the pre-edit text have an empty commit string and pass straight
  // through.
  if (!event->commitString().isEmpty() && !MayInsert(event->commitString())) {
    // The composition ends without its text.
    QInputMethodEvent none(QString(), {});
    QPlainTextEdit::inputMethodEvent(&none);
    event->accept();
    return;
  }
  QPlainTextEdit::inputMethodEvent(event);
}

void MapSourceEdit::insertFromMimeData(const QMimeData* source) {
  // Drops and pastes without text are ignored completely; the base class is never called for them.
  if (source == nullptr || !source->hasText()) return;
  if (!MayInsert(source->text())) return;
  QPlainTextEdit::insertFromMimeData(source);
}

// ---- the dialog ----------------------------------------------------------------

DetailedMapEditor::DetailedMapEditor(const MapEditorSubject& subject, const std::string& mapText,
                                     QWidget* parent)
    : QDialog(parent), subject_(subject) {
  // The title names the direction and whether the file is random or data. subject_ keeps the
  // direction for the check on OK.
  const bool hostToWin = subject.direction == Direction::HostToWin;
  setWindowTitle(QStringLiteral("マップ設定（詳細）    ") +
                 (hostToWin ? QStringLiteral("ホスト→Ｗｉｎ ") : QStringLiteral("Ｗｉｎ→ホスト ")) +
                 (subject.random ? QStringLiteral("ランダムファイル変換") : QStringLiteral("データファイル変換")));
  setAccessibleName(windowTitle());
  setSizeGripEnabled(true);
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);

  edit_ = new MapSourceEdit;
  edit_->setAccessibleName(QStringLiteral("マップ"));

  // The eight commands: menu entries and picture buttons share the actions.
  struct Command {
    const char* text;   // menu entry
    const char* tip;    // tool tip of the picture button
    const char* icon;   // freedesktop icon name
    QKeySequence::StandardKey key;
  };
  static const Command kCommands[] = {
      {"開く(&O)", "開く", "document-open", QKeySequence::Open},
      {"保存(&S)", "保存", "document-save", QKeySequence::Save},
      {"元に戻す(&U)", "元に戻す", "edit-undo", QKeySequence::Undo},
      {"切り取り(&T)", "切り取り", "edit-cut", QKeySequence::Cut},
      {"ｺﾋﾟｰ(&C)", "ｺﾋﾟｰ", "edit-copy", QKeySequence::Copy},
      {"貼り付け(&P)", "貼り付け", "edit-paste", QKeySequence::Paste},
      {"削除(&D)", "削除", "edit-delete", QKeySequence::Delete},
      {"すべて選択(&A)", "すべて選択", "edit-select-all", QKeySequence::SelectAll},
  };
  QAction* actions[8];
  bool pictures = true;
  for (int i = 0; i < 8; ++i) {
    const Command& c = kCommands[i];
    QAction* a = new QAction(QString::fromUtf8(c.text), this);
    a->setToolTip(QString::fromUtf8(c.tip));
    a->setShortcut(c.key);
    // The edit handles its own keys while it has the focus; elsewhere in
    // the dialog the shortcuts reach the actions.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    const QIcon icon = CommandPicture(QString::fromLatin1(c.icon));
    // A single missing icon among the eight hides the whole picture row.
    if (icon.isNull()) pictures = false;
    a->setIcon(icon);
    a->setIconVisibleInMenu(false);
    actions[i] = a;
    addAction(a);
  }
  connect(actions[0], &QAction::triggered, this, &DetailedMapEditor::OpenFile);
  connect(actions[1], &QAction::triggered, this, &DetailedMapEditor::SaveFile);
  connect(actions[2], &QAction::triggered, edit_, &QPlainTextEdit::undo);
  connect(actions[3], &QAction::triggered, edit_, &QPlainTextEdit::cut);
  connect(actions[4], &QAction::triggered, edit_, &QPlainTextEdit::copy);
  connect(actions[5], &QAction::triggered, edit_, &QPlainTextEdit::paste);
  // Delete removes only the selection; the lambda puts the cursor back so the edit shows the
  // change.
  connect(actions[6], &QAction::triggered, edit_, [this] {
    QTextCursor cursor = edit_->textCursor();
    cursor.removeSelectedText();
    edit_->setTextCursor(cursor);
  });
  connect(actions[7], &QAction::triggered, edit_, &QPlainTextEdit::selectAll);
  // Undo, cut, copy and delete begin disabled and then follow the edit's undoAvailable and
  // copyAvailable signals. Paste, open, save and select all stay enabled.
  for (QAction* a : {actions[2], actions[3], actions[4], actions[6]}) a->setEnabled(false);
  connect(edit_, &QPlainTextEdit::undoAvailable, actions[2], &QAction::setEnabled);
  for (QAction* a : {actions[3], actions[4], actions[6]})
    connect(edit_, &QPlainTextEdit::copyAvailable, a, &QAction::setEnabled);

  auto* menus = new QMenuBar(this);
  QMenu* file = menus->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
  file->addAction(actions[0]);
  file->addAction(actions[1]);
  QMenu* editMenu = menus->addMenu(QStringLiteral("編集(&E)"));
  editMenu->addAction(actions[2]);
  editMenu->addSeparator();
  for (int i = 3; i < 7; ++i) editMenu->addAction(actions[i]);
  editMenu->addSeparator();
  editMenu->addAction(actions[7]);

  pictures_ = new QToolBar;
  pictures_->setAccessibleName(QStringLiteral("ツールバー"));
  pictures_->setIconSize(QSize(16, 16));
  for (int i = 0; i < 8; ++i) {
    pictures_->addAction(actions[i]);
    // The separators split the row into groups: open and save, undo, the four clipboard commands,
    // and select all.
    if (i == 1 || i == 2 || i == 6) pictures_->addSeparator();
  }
  pictures_->setVisible(pictures);

  auto* ok = new QPushButton(QStringLiteral("OK"));
  auto* cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"));
  // With auto-default off, neither button becomes the dialog's default when it takes the focus.
  ok->setAutoDefault(false);
  cancel->setAutoDefault(false);
  connect(ok, &QPushButton::clicked, this, &DetailedMapEditor::accept);
  connect(cancel, &QPushButton::clicked, this, &DetailedMapEditor::reject);

  auto* top = new QHBoxLayout;
  top->addWidget(pictures_);
  top->addStretch(1);
  top->addWidget(ok);
  top->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(menus);
  layout->addLayout(top);
  layout->addWidget(edit_, 1);

  setTabOrder(edit_, ok);
  setTabOrder(ok, cancel);

  edit_->setPlainText(EditTextFromCp932(mapText));
  // The baseline is taken after loading, so the loaded text does not count as a change when reject
  // compares against it.
  starting_ = edit_->toPlainText();
  edit_->setFocus();
  resize(640, 420);
}

QString DetailedMapEditor::LastFile() { return LastParameterFile(); }

bool DetailedMapEditor::SourceText(std::string* cp932) const {
  return EditTextToCp932(edit_->toPlainText(), cp932);
}

std::string DetailedMapEditor::MapText() const {
  std::string source;
  // An edit holding a character without a CP932 form gives an empty map here. accept never closes
  // in that state.
  if (!SourceText(&source)) return std::string();
  return FlattenMapText(source, true).text;
}

void DetailedMapEditor::SelectLine(uint32_t line) {
  const QTextBlock block = edit_->document()->findBlockByNumber(static_cast<int>(line) - 1);
  if (!block.isValid()) return;
  QTextCursor cursor(block);
  // The anchor stays at the start of the line, so the whole line is selected.
  cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  edit_->setTextCursor(cursor);
  edit_->setFocus();
}

void DetailedMapEditor::ReplaceText(const QString& text) {
  // One step the user can undo.
  QTextCursor cursor = edit_->textCursor();
  cursor.beginEditBlock();
  cursor.select(QTextCursor::Document);
  cursor.insertText(text);
  cursor.endEditBlock();
  // After replacing the text, the cursor goes to the start instead of the end of the inserted
  // text.
  cursor.movePosition(QTextCursor::Start);
  edit_->setTextCursor(cursor);
}

void DetailedMapEditor::accept() {
  std::string source;
  if (!SourceText(&source)) {
    Warn(this, UiText(Msg::ForeignCharInText), Msg::CaptionMapEditor);
    return;
  }
  const MapSourceCheck check = CheckMapSource(source, subject_.direction);
  // An error of 0 means the text passed the check and the dialog closes.
  if (check.error == 0) {
    QDialog::accept();
    return;
  }
  if (check.error == kMapTextAfterMap) {
    Warn(this, UiText(Msg::ExtraParameter), Msg::CaptionMapEditor);
    SelectLine(check.line);
    return;
  }
  // A full code area (and anything outside the table) shows message 0,
  // which names no place in the text.
  const int number = check.error > 0 && check.error < kMapMessageCount ? check.error : 0;
  Warn(this, FromCp932(MapErrorText(number)), Msg::CaptionMapEditor);
  if (number != 0) SelectLine(check.line);
}

void DetailedMapEditor::reject() {
  // The question is asked only when the text differs from the starting text. Any answer other than
  // Yes keeps the dialog open.
  if (edit_->toPlainText() != starting_ &&
      ShowMessageBox(this, UiText(Msg::MapEditDiscardQuestion), UiText(Msg::QueryButtonCancel),
                     kMbYesNo | kMbIconQuestion) != kIdYes)
    return;
  QDialog::reject();
}

void DetailedMapEditor::OpenFile() {
  const QString chosen = ShowOpenFileDialog(this, UiText(Msg::CaptionOpenDocument), LastParameterFile(),
                                            UiText(Msg::ParameterFileFilter));
  if (chosen.isEmpty()) return;
  std::string fileText;
  std::string source;
  // The default failure message stands for any failure the readers do not fill in. A nonzero
  // return from either reader ends the open with no change.
  Msg failure = Msg::LogViewCannotOpen;
  if (ReadMapParameterFile(OsPathOf(chosen), &fileText, &failure) != 0 ||
      MapSourceOfParameterFile(fileText, &source, &failure) != 0) {
    Warn(this, UiText(failure), Msg::CaptionOpenDocument);
    return;
  }
  // Bytes that are no CP932 text would not come back the same when saved.
  const QString shown = EditTextFromCp932(source);
  std::string back;
  // The bytes are decoded and encoded again; any difference from the source means a later save
  // would change the file, so it is refused.
  if (!EditTextToCp932(shown, &back) || back != source) {
    Warn(this, FromCp932(FormatMsg(Msg::DocBadFormat, ToCp932(QFileInfo(chosen).fileName()))),
         Msg::CaptionOpenDocument);
    return;
  }
  // The replace question is asked only when the edit already holds text, and declining leaves both
  // the text and the remembered file unchanged.
  if (!edit_->toPlainText().isEmpty() &&
      ShowMessageBox(this, UiText(Msg::MapEditReplaceQuestion), UiText(Msg::CaptionOpenDocument),
                     kMbYesNo | kMbIconQuestion) != kIdYes)
    return;
  LastParameterFile() = chosen;
  // The replacement is one undo step, so Undo brings back the text that was there before the open.
  ReplaceText(shown);
}

void DetailedMapEditor::SaveFile() {
  std::string text;
  if (!SourceText(&text)) {
    Warn(this, UiText(Msg::ForeignCharInText), Msg::DocSaveCaption);
    return;
  }
  // Empty text is refused before the save dialog appears.
  if (text.empty()) {
    Warn(this, UiText(Msg::MapEditNothingToSave), Msg::DocSaveCaption);
    return;
  }
  const QString chosen = ShowSaveFileDialog(this, UiText(Msg::DocSaveCaption), LastParameterFile(),
                                            UiText(Msg::ParameterFileFilter), QStringLiteral("p"));
  if (chosen.isEmpty()) return;
  Msg failure = Msg::LogViewCannotOpen;
  if (WriteMapParameterFile(OsPathOf(chosen), text, &failure) != 0) {
    Warn(this, UiText(failure), Msg::DocSaveCaption);
    return;
  }
  // The remembered file changes only after the write has succeeded.
  LastParameterFile() = chosen;
}

bool RunDetailedMapEditor(QWidget* parent, const MapEditorSubject& subject, std::string* mapText) {
  DetailedMapEditor editor(subject, *mapText, parent);
  // On cancel mapText is left untouched. On OK it receives the flattened text, which can differ
  // from the source the user typed.
  if (RunModal(&editor) != QDialog::Accepted) return false;
  *mapText = editor.MapText();
  return true;
}

}  // namespace zq
