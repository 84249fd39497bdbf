/*
 * Edits one kanji method record of the live code tables in a dialog that shows only the controls
 * of the chosen kind. The constructor builds the common controls and then either the mainframe
 * controls or the Shift-JIS/EUC ones, leaving the controls of the other kinds null; later code
 * tests those pointers to know which kind is shown. Fill puts a KanjiMethodForm into the controls
 * and Collect reads them back over a copy of form_. OnOk normalises the fields, checks the form
 * against the tables and stores it into record index_, while OnDelete removes that record; both
 * then accept. The reference list copies another record's values into the controls without storing
 * anything.
 */
#include "gui/kanji_method_dialog.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include "codes/code_tables.h"
#include "command/frontend.h"
#include "command/messages.h"
#include "gui/common/accessible_names.h"
#include "gui/common/boxes.h"
#include "gui/common/fonts.h"
#include "gui/common/qt_text.h"
#include "gui/common/typed_text.h"

namespace zq {
namespace {

// These captions are indexed by the dialog kind and are used only for a record whose state is 'D'.
// Any other state gets the 新規 caption.
const char* const kCaptions[3] = {"漢字変換方式設定 (汎用機･ｵﾌｺﾝ)", "漢字変換方式設定 （ｼﾌﾄJIS）",
                                  "漢字変換方式設定 （EUC）"};

QComboBox* Combo(const QStringList& items) {
  auto* combo = new QComboBox;
  combo->addItems(items);
  return combo;
}

// The text of a field as CP932 (the fields take nothing without a form).
std::string TextOf(const QLineEdit* edit) { return edit ? ToCp932(edit->text()) : std::string(); }

}  // namespace

KanjiMethodDialog::KanjiMethodDialog(int index, MethodDialogKind dialog, QWidget* parent)
    : QDialog(parent), index_(index) {
  const KanjiMethod& record = CurrentCodeTables.kanjiMethodList[index];
  form_ = FormFromMethod(record, dialog);
  // The same 'D' test enables the 削除 button further down.
  setWindowTitle(record.state == 'D' ? QString::fromUtf8(kCaptions[dialog])
                                     : QStringLiteral("漢字変換方式設定 （新規）"));
  setAccessibleName(windowTitle());
  const bool mainframe = dialog == kMethodDialogMainframe;
  const bool euc = dialog == kMethodDialogEuc;

  name_ = new QLineEdit;
  // setMaxLength counts characters, while LimitTypedText below limits the CP932 byte count the
  // record stores.
  name_->setMaxLength(8);
  comment_ = new QLineEdit;
  comment_->setMaxLength(40);
  hostBlank_ = new QComboBox;
  winBlank_ = Combo({QStringLiteral("全角    (8140)"), QStringLiteral("半角×２(2020)")});
  winSubstitute_ = new QLineEdit;
  winSubstitute_->setMaxLength(2);
  hostSubstitute_ = new QLineEdit;
  hostSubstitute_->setMaxLength(2);
  reference_ = new QComboBox;
  // The 新規 row is left out. The activated handler uses the chosen row index directly as the
  // kanjiMethodList index, so the rows kept here must stay in list order.
  for (const std::string& row : KanjiMethodRows(CurrentCodeTables))
    if (row != MsgText(Msg::NewListItem)) reference_->addItem(FromCp932(row));
  reference_->setCurrentIndex(-1);  // nothing chosen: the list drops down without a blank row
  hint_ = new QLabel;
  auto* referenceButton = new QPushButton(QStringLiteral("参照(&R)..."));
  delete_ = new QPushButton(QStringLiteral("削除(&D)"));
  delete_->setEnabled(record.state == 'D');

  auto* grid = new QGridLayout(this);
  int row = 0;
  grid->addWidget(NamedLabel(QStringLiteral("名前(&N)："), name_), row, 0);
  grid->addWidget(name_, row++, 1);
  grid->addWidget(NamedLabel(QStringLiteral("コメント(&C)："), comment_), row, 0);
  grid->addWidget(comment_, row++, 1, 1, 3);
  // On the mainframe kind, the items of hostBlank_ depend on the ANK and kanji codes, so
  // RefreshHostBlanks fills them rather than Fill.
  if (mainframe) {
    ankCode_ = Combo({QStringLiteral("JIS8/ASCII"), QStringLiteral("EBCDIC")});
    kanjiCode_ = new QComboBox;
    ki_ = new QLineEdit;
    ki_->setMaxLength(6);
    ko_ = new QLineEdit;
    ko_->setMaxLength(6);
    economy_ = Combo({QStringLiteral("弱"), QStringLiteral("中"), QStringLiteral("強")});
    extended_ = Combo({QStringLiteral("\"〓\"変換"), QStringLiteral("\"？xxxx\"変換"),
                       QStringLiteral("0Exxxx変換")});
    grid->addWidget(NamedLabel(QStringLiteral("ANKコード(&A)："), ankCode_), row, 0);
    grid->addWidget(ankCode_, row++, 1);
    grid->addWidget(NamedLabel(QStringLiteral("漢字コード(&K)："), kanjiCode_), row, 0);
    grid->addWidget(kanjiCode_, row++, 1);
    grid->addWidget(NamedLabel(QStringLiteral("漢字イン(&I)："), ki_), row, 0);
    grid->addWidget(ki_, row, 1);
    grid->addWidget(NamedLabel(QStringLiteral("漢字アウト(&O)："), ko_), row, 2);
    grid->addWidget(ko_, row++, 3);
    grid->addWidget(NamedLabel(QStringLiteral("シフト節約度(&S)："), economy_), row, 0);
    grid->addWidget(economy_, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("(Win→ﾎｽﾄﾌｧｲﾙ変換時)")), row++, 2, 1, 2);
    grid->addWidget(NamedLabel(QStringLiteral("ホスト漢字スペース(&B)："), hostBlank_), row, 0);
    grid->addWidget(hostBlank_, row++, 1);
    grid->addWidget(NamedLabel(QStringLiteral("Ｗｉｎ漢字スペース(&W)："), winBlank_), row, 0);
    grid->addWidget(winBlank_, row++, 1);
  } else {
    hostReplace_ = new QCheckBox(QStringLiteral("置換する(&A)"));
    winReplace_ = new QCheckBox(QStringLiteral("置換する(&S)"));
    grid->addWidget(NamedLabel(QStringLiteral("ホスト漢字スペース(&B)：\n(Win→ﾎｽﾄ)  "), hostBlank_), row, 0);
    grid->addWidget(hostBlank_, row, 1);
    grid->addWidget(hostReplace_, row++, 2);
    grid->addWidget(NamedLabel(QStringLiteral("Ｗｉｎ漢字スペース(&W)：\n(ﾎｽﾄ→Win)  "), winBlank_), row, 0);
    grid->addWidget(winBlank_, row, 1);
    grid->addWidget(winReplace_, row++, 2);
    if (euc) {
      kana_ = Combo({QStringLiteral("SS2(8E)+ｶﾅｺｰﾄﾞ"), QStringLiteral("全角化"),
                     QStringLiteral("\"=\"変換")});
      kanaSubstitute_ = new QLineEdit;
      kanaSubstitute_->setMaxLength(1);
      undefinedSubstitute_ = new QLineEdit;
      undefinedSubstitute_->setMaxLength(1);
      grid->addWidget(NamedLabel(QStringLiteral("半角カタカナ(&K)：\n(Win→ﾎｽﾄ)  "), kana_), row, 0);
      grid->addWidget(kana_, row, 1);
      grid->addWidget(NamedLabel(QStringLiteral("=の代替(&I)："), kanaSubstitute_), row, 2);
      grid->addWidget(kanaSubstitute_, row++, 3);
      grid->addWidget(new QLabel(QStringLiteral("未定義カタカナ：\n(ﾎｽﾄ→Win)  ")), row, 0);
      grid->addWidget(new QLabel(QStringLiteral("\"=\"変換 固定")), row, 1);
      grid->addWidget(NamedLabel(QStringLiteral("=の代替(&O)："), undefinedSubstitute_), row, 2);
      grid->addWidget(undefinedSubstitute_, row++, 3);
      extended_ = Combo({QStringLiteral("\"〓\"変換"), QStringLiteral("\"？xxxx\"変換")});
    }
  }
  // extended_ exists only on the mainframe and EUC kinds. On Shift-JIS, its row is not shown and
  // winSubstitute_ always stays enabled.
  if (extended_ != nullptr) {
    grid->addWidget(NamedLabel(QStringLiteral("ホスト拡張漢字(&F)："), extended_), row, 0);
    grid->addWidget(extended_, row, 1);
  }
  grid->addWidget(NamedLabel(QStringLiteral("〓の代替(&G)："), winSubstitute_), row, 2);
  grid->addWidget(winSubstitute_, row++, 3);
  grid->addWidget(new QLabel(QStringLiteral("Ｗｉｎ拡張漢字：")), row, 0);
  grid->addWidget(new QLabel(QStringLiteral("\"〓\"変換 固定")), row, 1);
  grid->addWidget(NamedLabel(QStringLiteral("〓の代替(&H)："), hostSubstitute_), row, 2);
  grid->addWidget(hostSubstitute_, row++, 3);
  grid->addWidget(hint_, row++, 0, 1, 4);
  // Two fields share each label text; the names tell them apart.
  winSubstitute_->setAccessibleName(QStringLiteral("ホスト拡張漢字 〓の代替"));
  hostSubstitute_->setAccessibleName(QStringLiteral("Ｗｉｎ拡張漢字 〓の代替"));
  if (hostReplace_ != nullptr) {
    hostReplace_->setAccessibleName(QStringLiteral("ホスト漢字スペース 置換する"));
    winReplace_->setAccessibleName(QStringLiteral("Ｗｉｎ漢字スペース 置換する"));
  }
  if (kanaSubstitute_ != nullptr) {
    kanaSubstitute_->setAccessibleName(QStringLiteral("半角カタカナ =の代替"));
    undefinedSubstitute_->setAccessibleName(QStringLiteral("未定義カタカナ =の代替"));
  }
  reference_->setAccessibleName(QStringLiteral("漢字変換方式"));
  referenceButton->setAccessibleName(QStringLiteral("漢字変換方式 参照"));
  grid->addWidget(reference_, row, 0, 1, 3);
  grid->addWidget(referenceButton, row++, 3);
  auto* buttons = new QDialogButtonBox;
  buttons->addButton(delete_, QDialogButtonBox::ActionRole);
  ok_ = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
  ok_->setDefault(true);
  grid->addWidget(buttons, row++, 0, 1, 4);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);
  const QFont font = FixedDialogFont();
  // This runs after the layout has made every field a child of the dialog, so each line edit gets
  // the fixed font.
  for (QWidget* w : findChildren<QLineEdit*>()) w->setFont(font);
  NameButtons(this);
  // Limits in CP932 bytes, as the record stores them.
  LimitTypedText(name_, kKanjiMethodNameSize);
  LimitTypedText(comment_, kCommentSize);
  // ki_ and ko_ exist only on the mainframe kind, and the kana fields only on EUC, hence the null
  // tests.
  for (QLineEdit* edit : {ki_, ko_})
    if (edit != nullptr) LimitTypedText(edit, 6);
  for (QLineEdit* edit : {winSubstitute_, hostSubstitute_}) LimitTypedText(edit, 2);
  for (QLineEdit* edit : {kanaSubstitute_, undefinedSubstitute_})
    if (edit != nullptr) LimitTypedText(edit, 1);

  // kanjiCode_ exists only on the mainframe kind. Changing the ANK code rebuilds the kanji code
  // list, because two item names depend on EBCDIC (index 1), and it keeps the kanji code's index.
  // For example, index 4 stays 4 with the (E) name, while -1 from an empty list becomes 0.
  if (kanjiCode_ != nullptr) {
    connect(ankCode_, &QComboBox::currentIndexChanged, this, [this] {
      const int code = kanjiCode_->currentIndex();
      const bool e = ankCode_->currentIndex() == 1;
      kanjiCode_->clear();
      kanjiCode_->addItems({QStringLiteral("JIS"), QStringLiteral("JIS + 8080"),
                            QStringLiteral("JIS + 8080(ユニシス)"), QStringLiteral("東芝"),
                            e ? QStringLiteral("NEC - JIPS(E)") : QStringLiteral("NEC - JIPS(J)"),
                            e ? QStringLiteral("NEC - 内部コード(E)")
                              : QStringLiteral("NEC - 内部コード(J)"),
                            QStringLiteral("IBM")});
      kanjiCode_->setCurrentIndex(code < 0 ? 0 : code);
      RefreshHostBlanks();
    });
    // activated fires only for a choice made by the user. Changes made in code, as in Fill, call
    // RefreshHostBlanks themselves.
    connect(kanjiCode_, &QComboBox::activated, this, [this] { RefreshHostBlanks(); });
  }
  // The 〓 substitute is used only with "〓" conversion (index 0), so the field is disabled for the
  // other choices.
  if (extended_ != nullptr)
    connect(extended_, &QComboBox::currentIndexChanged, this,
            [this](int i) { winSubstitute_->setEnabled(i == 0); });
  for (QLineEdit* edit : findChildren<QLineEdit*>())
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] { NormaliseField(edit); });
  // focusChanged is application-wide. Focus on any widget that is not one of the hinted fields,
  // including those of other windows, clears the hint.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { ShowHint(now); });
  connect(referenceButton, &QPushButton::clicked, reference_, &QComboBox::showPopup);
  // The chosen record is read as this dialog's kind, and form_ and index_ stay as they were, so OK
  // still writes to the record being edited.
  connect(reference_, &QComboBox::activated, this, [this](int i) {
    if (i < 0) return;
    Fill(FormFromMethod(CurrentCodeTables.kanjiMethodList[i], form_.dialog));
  });
  connect(ok_, &QPushButton::clicked, this, [this] { OnOk(); });
  connect(delete_, &QPushButton::clicked, this, [this] { OnDelete(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Fill runs after the connections, so the ANK handler is in place to build the kanji code list.
  Fill(form_);
}

void KanjiMethodDialog::Fill(const KanjiMethodForm& f) {
  name_->setText(FromCp932(f.name));
  comment_->setText(FromCp932(f.comment));
  if (ankCode_ != nullptr) {
    // On the first call kanjiCode_ is still empty, so this set has no effect. Setting the ANK code
    // to -1 and then to f.ankCode makes the handler run even when f.ankCode equals the current
    // index, and the second pass builds the list with the right (E)/(J) names. The kanji code is
    // then set again once the list exists.
    kanjiCode_->setCurrentIndex(f.kanjiCode);
    ankCode_->setCurrentIndex(-1);  // refills the kanji code list
    ankCode_->setCurrentIndex(f.ankCode);
    kanjiCode_->setCurrentIndex(f.kanjiCode);
    // The handler has already refilled the host blanks, but with an earlier kanji code. This
    // refills them for the final one, and the f.hostBlank index below then replaces the default.
    RefreshHostBlanks();
    ki_->setText(FromCp932(f.ki));
    ko_->setText(FromCp932(f.ko));
    economy_->setCurrentIndex(f.economy);
  } else {
    // Without a mainframe kind, nothing else fills the host blank list, so it is rebuilt from the
    // form here.
    hostBlank_->clear();
    for (const std::string& item : HostBlankItems(f)) hostBlank_->addItem(FromCp932(item));
    hostReplace_->setChecked(f.hostBlankReplace);
    winReplace_->setChecked(f.winBlankReplace);
  }
  hostBlank_->setCurrentIndex(f.hostBlank);
  winBlank_->setCurrentIndex(f.winBlank);
  if (extended_ != nullptr) extended_->setCurrentIndex(f.extended);
  // This is set directly because setCurrentIndex emits no change signal when the index is already
  // f.extended.
  winSubstitute_->setEnabled(extended_ == nullptr || f.extended == 0);
  winSubstitute_->setText(FromCp932(f.winSubstitute));
  hostSubstitute_->setText(FromCp932(f.hostSubstitute));
  if (kana_ != nullptr) {
    kana_->setCurrentIndex(f.kana);
    kanaSubstitute_->setText(FromCp932(f.kanaSubstitute));
    undefinedSubstitute_->setText(FromCp932(f.undefinedSubstitute));
  }
}

KanjiMethodForm KanjiMethodDialog::Collect() const {
  // Starting from form_ keeps the values of fields that this kind has no control for, such as the
  // kana fields on Shift-JIS, together with the dialog kind.
  KanjiMethodForm f = form_;
  f.name = TextOf(name_);
  f.comment = TextOf(comment_);
  if (ankCode_ != nullptr) {
    f.ankCode = ankCode_->currentIndex();
    f.kanjiCode = kanjiCode_->currentIndex();
    f.ki = TextOf(ki_);
    f.ko = TextOf(ko_);
    f.economy = economy_->currentIndex();
  } else {
    f.hostBlankReplace = hostReplace_->isChecked();
    f.winBlankReplace = winReplace_->isChecked();
  }
  f.hostBlank = hostBlank_->currentIndex();
  f.winBlank = winBlank_->currentIndex();
  // A kind without the extended control always stores 0, the "〓" conversion.
  f.extended = extended_ != nullptr ? extended_->currentIndex() : 0;
  f.winSubstitute = TextOf(winSubstitute_);
  f.hostSubstitute = TextOf(hostSubstitute_);
  if (kana_ != nullptr) {
    f.kana = kana_->currentIndex();
    f.kanaSubstitute = TextOf(kanaSubstitute_);
    f.undefinedSubstitute = TextOf(undefinedSubstitute_);
  }
  return f;
}

// The list is rebuilt from form_ with the ANK and kanji codes now shown. A selected last item
// stays last, and anything else falls back to 0. For example, with 3 items and index 2 selected, a
// new list of 4 selects index 3; with index 1 selected, it selects 0.
void KanjiMethodDialog::RefreshHostBlanks() {
  const int was = hostBlank_->currentIndex();
  const bool wasLast = was >= 0 && was == hostBlank_->count() - 1;
  KanjiMethodForm f = form_;
  f.ankCode = ankCode_->currentIndex();
  f.kanjiCode = kanjiCode_->currentIndex();
  hostBlank_->clear();
  for (const std::string& item : HostBlankItems(f)) hostBlank_->addItem(FromCp932(item));
  hostBlank_->setCurrentIndex(wasLast ? hostBlank_->count() - 1 : 0);
}

// Only the name, comment, kanji in/out and 〓 substitute fields have a normal form; the kana
// substitute fields are left as typed.
void KanjiMethodDialog::NormaliseField(QLineEdit* edit) {
  const std::string text = TextOf(edit);
  std::string normal = text;
  if (edit == name_) normal = NormaliseNameField(text);
  else if (edit == comment_) normal = NormaliseCommentField(text);
  else if (edit == ki_ || edit == ko_) normal = NormaliseHexField(text);
  else if (edit == winSubstitute_ || edit == hostSubstitute_) normal = NormaliseSubstituteField(text);
  // The field is rewritten only when normalising changed it.
  if (normal != text) edit->setText(FromCp932(normal));
}

void KanjiMethodDialog::ShowHint(QWidget* now) {
  if (now == name_) hint_->setText(QStringLiteral("８文字以内"));
  else if (now == comment_) hint_->setText(QStringLiteral("４０文字以内"));
  else if (now != nullptr && (now == ki_ || now == ko_)) hint_->setText(QStringLiteral("１６進６桁以内"));
  else if (now == winSubstitute_ || now == hostSubstitute_)
    hint_->setText(QStringLiteral("全角１文字または半角スペース２個 （\"=\"で〓に戻る）"));
  else if (now != nullptr && (now == kanaSubstitute_ || now == undefinedSubstitute_))
    hint_->setText(QStringLiteral("半角１文字"));
  else hint_->clear();
}

void KanjiMethodDialog::OnOk() {
  // Every field is normalised here because a field still being edited has not yet sent
  // editingFinished.
  for (QLineEdit* edit : findChildren<QLineEdit*>()) NormaliseField(edit);
  KanjiMethodForm f = Collect();
  NormaliseForm(&f);
  // The check is made against the live tables, with index_ passed alongside.
  const FormVerdict verdict = CheckKanjiMethodForm(f, CurrentCodeTables, index_);
  if (!verdict.ok) {
    ShowMessageBox(this, UiText(verdict.message), UiText(Msg::CaptionKanjiMethod),
                   kMbOk | kMbIconWarning);
    // A failure in a field without its own case, for example the name or comment, puts focus on
    // the name field.
    QLineEdit* focus = verdict.field == kFieldKi ? ki_
                       : verdict.field == kFieldKo ? ko_
                       : verdict.field == kFieldWinSubstitute ? winSubstitute_
                       : verdict.field == kFieldHostSubstitute ? hostSubstitute_
                                                               : name_;
    // A rejected substitute field is reset to 〓 before it takes focus.
    if (focus == winSubstitute_ || focus == hostSubstitute_) focus->setText(QStringLiteral("〓"));
    focus->setFocus();
    return;
  }
  // The checked form is written straight into the live record, and only then is the dialog
  // accepted.
  StoreKanjiMethodForm(f, &CurrentCodeTables.kanjiMethodList[index_]);
  accept();
}

void KanjiMethodDialog::OnDelete() {
  if (ShowMessageBox(this, UiText(Msg::DeleteMethodQuestion), UiText(Msg::CaptionKanjiMethod),
                     kMbYesNo | kMbIconQuestion) != kIdYes)
    return;
  // The deletion also acts on the live tables, and the dialog is accepted afterwards.
  DeleteKanjiMethod(&CurrentCodeTables, index_);
  accept();
}

}  // namespace zq
