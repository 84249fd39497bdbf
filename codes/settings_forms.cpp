/*
 * Backs the settings forms for code tables: a kanji method record is turned into a KanjiMethodForm
 * of CP932 display texts (FormFromMethod), tidied by NormaliseForm, checked by
 * CheckKanjiMethodForm and written back by StoreKanjiMethodForm. Defined methods are kept packed
 * at the front of kanjiMethodList, which DeleteKanjiMethod, DefinedMethodCount, KanjiMethodRows
 * and the duplicate-name check all rely on. Folder listings build the rows for KKT and code table
 * files. A settings session snapshots CurrentCodeTables and Process.currentCodeTableName so they
 * can be compared and restored. The ANK editor works on a copy of six tables that are ordered in
 * inverse pairs.
 */
#include "codes/settings_forms.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "command/run_state.h"
#include "platform/encoding.h"

namespace zq {
namespace {

// Converted once on first use and kept for the process. It is the text of an empty hex field in
// HexOf, PutHex and NormaliseHexField.
const std::string& NoneText() {
  static const std::string text = Utf8ToCp932("なし");
  return text;
}
// The displayed form of a default substitute; SubstituteText and PutSubstitute map it to and from
// the zero byte pair of the record.
const std::string& GetaText() {  // "〓"
  static const std::string text = Utf8ToCp932("〓");
  return text;
}
const std::string& ListSeparator() {  // " … " between a name and its comment
  static const std::string text = Utf8ToCp932(" … ");
  return text;
}

// Record fields are fixed arrays padded with blanks or NULs, so both are stripped from each end; a
// field of padding only gives an empty view.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\0')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return s;
}

// Used to step over the second byte of a double-byte character, so a trail byte that equals a
// letter, '/' or '\\' is never treated as one.
bool IsSjisLead(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool IsSjisTrail(uint8_t c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

template <size_t N>
void PutPadded(char (&field)[N], std::string_view text) {
  // Text longer than N keeps only its first N bytes; no terminating NUL is written.
  std::memset(field, ' ', N);
  std::memcpy(field, text.data(), std::min(N, text.size()));
}

// A substitute field -> record bytes ([0] second byte, [1] first byte).
void PutSubstitute(const std::string& text, bool wasDefault, uint8_t out[2]) {
  // A geta that is still the default is stored as the zero pair, so the record stays on the
  // default; a geta typed over a chosen substitute is stored as its own two bytes.
  if (text == GetaText() && wasDefault) {
    out[0] = out[1] = 0;
    return;
  }
  // The record holds the bytes swapped: text "AB" gives out[1]='A', out[0]='B'. A shorter text
  // leaves the missing bytes zero.
  out[1] = text.size() > 0 ? static_cast<uint8_t>(text[0]) : 0;
  out[0] = text.size() > 1 ? static_cast<uint8_t>(text[1]) : 0;
}

std::string SubstituteText(const uint8_t in[2]) {
  // The zero pair means the default; otherwise the two bytes are put back in display order.
  if (in[0] == 0 && in[1] == 0) return GetaText();
  return std::string{static_cast<char>(in[1]), static_cast<char>(in[0])};
}

// Uppercase hex of at most the first three bytes, e.g. {0x0E} with length 1 gives "0E"; a length
// of zero or less gives the none text.
std::string HexOf(const uint8_t* bytes, int length) {
  if (length <= 0) return NoneText();
  std::string s;
  char buf[3];
  for (int i = 0; i < std::min(length, 3); ++i) {
    std::snprintf(buf, sizeof buf, "%02X", bytes[i]);
    s += buf;
  }
  return s;
}

bool IsHexDigits(std::string_view s) {
  // Only uppercase digits pass, so "0e" and an empty text are refused.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
  });
}

void PutHex(const std::string& text, uint8_t* length, uint8_t* bytes) {
  *length = 0;
  std::memset(bytes, 0, 3);
  // A none text or any non-hex text leaves length 0 and all three bytes zero.
  if (text == NoneText() || !IsHexDigits(text)) return;
  // Digits are taken in pairs up to three bytes: "0E0F" gives length 2 and bytes 0x0E, 0x0F. An
  // odd last digit is ignored, and stoi cannot fail here because every character is a hex digit.
  for (size_t i = 0; i + 1 < text.size() && *length < 3; i += 2) {
    bytes[(*length)++] = static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16));
  }
}

// A legal substitute: two blanks, or a Shift-JIS double-byte character.
bool LegalSubstitute(const std::string& s) {
  // Besides one Shift-JIS double-byte character, two half-width blanks are accepted; any other
  // length is refused.
  if (s == "  ") return true;
  return s.size() == 2 && IsSjisLead(static_cast<uint8_t>(s[0])) &&
         IsSjisTrail(static_cast<uint8_t>(s[1]));
}

bool HasNameBreakers(std::string_view cp932) {
  for (size_t i = 0; i < cp932.size(); ++i) {
    const auto c = static_cast<uint8_t>(cp932[i]);
    // Whatever byte follows a lead byte is skipped; a lead byte at the very end is judged as a
    // single byte.
    if (IsSjisLead(c) && i + 1 < cp932.size()) {
      ++i;  // a trail byte is never a separator or control character
      continue;
    }
    // Control bytes, DEL and ';' make the text unusable as a name.
    if (c < 0x20 || c == 0x7F || c == ';') return true;
  }
  return false;
}

// The suffix must be given in lower case; only ASCII capitals of the name are lowered, so ".KKT"
// matches ".kkt".
bool EndsWithNoCase(std::string_view name, std::string_view suffix) {
  if (name.size() < suffix.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i) {
    char c = name[name.size() - suffix.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

// Regular files of a folder whose names end in `suffix` (any case), by name.
std::vector<std::string> FilesEndingIn(const std::string& folderOs, std::string_view suffix) {
  std::vector<std::string> names;
  DIR* dir = opendir(folderOs.c_str());
  // A folder that cannot be opened gives an empty list.
  if (dir == nullptr) return names;
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == ".." || !EndsWithNoCase(name, suffix)) continue;
    struct stat st {};
    // stat follows links, so a link to a regular file is listed; entries that cannot be stat'd are
    // skipped.
    if (stat((folderOs + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

bool ReadPrefix(const std::string& pathOs, size_t max, std::string* out) {
  FILE* f = std::fopen(pathOs.c_str(), "rb");
  if (f == nullptr) return false;
  // The string is cut to what fread returned, so a short file gives a shorter result; false only
  // when the file cannot be opened.
  out->assign(max, '\0');
  out->resize(std::fread(out->data(), 1, max, f));
  std::fclose(f);
  return true;
}

struct AnkEditorRow {
  int table;         // AnkTableIndex
  const char* name;  // the AnkAnk sub-command's name
};
// Each table sits next to its inverse (0/1, 2/3, 4/5), which InverseAnkTable, NextAnkTable and
// PreviousAnkTable rely on.
constexpr AnkEditorRow kAnkEditorRows[kAnkEditorTables] = {
    {kEkToJis8, "Ek-Jis8"},   {kJis8ToEk, "Jis8-Ek"}, {kEsToAscii, "Es-Ascii"},
    {kAsciiToEs, "Ascii-Es"}, {kUserA, "User-A"},     {kUserB, "User-B"},
};

// Form item to vendor code; VendorItemOfCode reverses it by searching, e.g. item 1 gives code 2
// and code 1 gives item 4.
constexpr int kVendorOfItem[8] = {0, 2, 3, 4, 1, 5, 6, 7};

}  // namespace

// ---- kanji method form ----

MethodDialogKind DialogFor(int hostPlatform, const KanjiMethod& method, bool newEuc) {
  if (hostPlatform == 0) return kMethodDialogMainframe;
  if (hostPlatform == 2) return kMethodDialogShiftJis;
  // For other platforms an undefined method takes the dialog from newEuc; a defined one follows
  // its own host kanji code.
  if (method.state != 'D') return newEuc ? kMethodDialogEuc : kMethodDialogShiftJis;
  return method.hostKanjiCode == kKanjiEuc ? kMethodDialogEuc : kMethodDialogShiftJis;
}

KanjiMethodForm FormFromMethod(const KanjiMethod& m, MethodDialogKind dialog) {
  KanjiMethodForm f;
  f.dialog = dialog;
  // These defaults are what an undefined method gets, returned as they are when state is not 'D'.
  f.winSubstitute = GetaText();
  f.hostSubstitute = GetaText();
  f.winSubstituteWasDefault = f.hostSubstituteWasDefault = true;
  f.kanaSubstitute = "=";
  f.undefinedSubstitute = "=";
  if (m.state != 'D') return f;
  f.name = std::string(Trim(std::string_view(m.name, sizeof m.name)));
  f.comment = std::string(Trim(std::string_view(m.comment, sizeof m.comment)));
  f.winSubstitute = SubstituteText(m.winSubstitute);
  f.hostSubstitute = SubstituteText(m.hostSubstitute);
  // Kept so that StoreKanjiMethodForm can write an untouched geta back as the zero pair.
  f.winSubstituteWasDefault = m.winSubstitute[0] == 0 && m.winSubstitute[1] == 0;
  f.hostSubstituteWasDefault = m.hostSubstitute[0] == 0 && m.hostSubstitute[1] == 0;
  f.winBlank = (m.flags & kMethodWinBlankHalf) ? 1 : 0;
  // extendedHandling 1-3 becomes item 0-2 and anything else item 0; StoreKanjiMethodForm adds the
  // 1 back.
  f.extended = m.extendedHandling >= 1 && m.extendedHandling <= 3 ? m.extendedHandling - 1 : 0;
  if (dialog == kMethodDialogMainframe) {
    f.ankCode = (m.flags & kMethodEbcdic) ? 1 : 0;
    switch (m.hostKanjiCode) {
      case kKanjiJis:
        // The three JIS items share one kind and are told apart by the 8080 and Unisys flags.
        f.kanjiCode = !(m.flags & kMethod8080) ? kItemJis
                      : (m.flags & kMethodUnisys) ? kItemUnisys : kItemJis8080;
        break;
      case kKanjiToshiba: f.kanjiCode = kItemToshiba; break;
      case kKanjiNecJips: f.kanjiCode = kItemNecJips; break;
      case kKanjiNecInternal: f.kanjiCode = kItemNecInternal; break;
      default: f.kanjiCode = kItemIbm; break;
    }
    f.ki = HexOf(m.ki, m.kiLength);
    f.ko = HexOf(m.ko, m.koLength);
    // Economy bits are shifted down by 2 and capped at item 2.
    f.economy = std::min(2, (m.flags & kMethodEconomyMask) >> 2);
    // The last host-blank item is the half-width pair; its index depends on the kind, 2 for Unisys
    // and 1 for the rest.
    const int last = static_cast<int>(HostBlankItems(f).size()) - 1;
    if (m.flags & kMethodHostBlankAnk) f.hostBlank = last;
    else if (f.kanjiCode == kItemUnisys) f.hostBlank = (m.flags & kMethodUnisysBlank2020) ? 0 : 1;
    else f.hostBlank = 0;
  } else {
    f.hostBlank = (m.flags & kMethodHostBlankAnk) ? 1 : 0;
    f.hostBlankReplace = !(m.pcOptions & kPcNativeBlankOut);
    f.winBlankReplace = !(m.pcOptions & kPcNativeBlankIn);
    f.kana = (m.pcOptions & kPcEucKanaReplace) ? 2 : (m.pcOptions & kPcEucKanaFull) ? 1 : 0;
    if (m.eucKanaSubstitute >= 0x20 && m.eucKanaSubstitute != 0x7F)
      f.kanaSubstitute = std::string(1, static_cast<char>(m.eucKanaSubstitute));
    if (m.eucUndefinedSubstitute >= 0x20 && m.eucUndefinedSubstitute != 0x7F)
      f.undefinedSubstitute = std::string(1, static_cast<char>(m.eucUndefinedSubstitute));
    // The EUC dialog offers only two extended choices.
    if (dialog == kMethodDialogEuc) f.extended = std::min(f.extended, 1);
  }
  return f;
}

std::vector<std::string> HostBlankItems(const KanjiMethodForm& form) {
  std::vector<std::string> items;
  if (form.dialog == kMethodDialogShiftJis) {
    items = {"全角    (8140)", "半角×２(2020)"};
  } else if (form.dialog == kMethodDialogEuc) {
    items = {"全角    (A1A1)", "半角×２(2020)"};
  } else {
    const bool ebcdic = form.ankCode == 1;
    switch (form.kanjiCode) {
      case kItemJis: case kItemToshiba: items = {"全角    (2121)"}; break;
      case kItemJis8080: items = {"全角    (A1A1)"}; break;
      case kItemUnisys: items = {"全角１  (2020)", "全角２  (A1A1)"}; break;
      case kItemNecJips: items = {ebcdic ? "全角    (4F4F)" : "全角    (2121)"}; break;
      case kItemNecInternal: items = {ebcdic ? "全角    (794F)" : "全角    (6021)"}; break;
      default: items = {"全角    (4040)"}; break;
    }
    // On the mainframe dialog the last item is always the half-width pair, which selects the ANK
    // blank flag.
    items.push_back(ebcdic ? "半角×２(4040)" : "半角×２(2020)");
  }
  for (std::string& item : items) item = Utf8ToCp932(item);
  return items;
}

std::string NormaliseNameField(std::string_view text) {
  std::string s(Trim(text));
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<uint8_t>(s[i]);
    // The byte after a lead byte is skipped, so only single-byte lower-case letters are raised: "
    // abc " gives "ABC".
    if (IsSjisLead(c)) ++i;
    else if (c >= 'a' && c <= 'z') s[i] = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

std::string NormaliseCommentField(std::string_view text) { return std::string(Trim(text)); }

std::string NormaliseHexField(std::string_view text) {
  std::string s(Trim(text));
  // Fewer than two characters or a '.' makes the field empty, and an odd length drops the last
  // character ("0E1" gives "0E"); lower-case digits are kept and later refused by the check.
  if (s == NoneText() || s.size() < 2 || s.find('.') != std::string::npos) return NoneText();
  if (s.size() % 2 != 0) s.pop_back();
  return s;
}

std::string NormaliseSubstituteField(std::string_view text) {
  // An empty text, or '=' alone or with one blank beside it, means the default geta.
  if (text.empty() || text == "=" || text == "= " || text == " =") return GetaText();
  return std::string(text);
}

// Runs before CheckKanjiMethodForm so that the check and the duplicate-name compare see trimmed,
// uppercased text.
void NormaliseForm(KanjiMethodForm* f) {
  f->name = NormaliseNameField(f->name);
  f->comment = NormaliseCommentField(f->comment);
  f->ki = NormaliseHexField(f->ki);
  f->ko = NormaliseHexField(f->ko);
  f->winSubstitute = NormaliseSubstituteField(f->winSubstitute);
  f->hostSubstitute = NormaliseSubstituteField(f->hostSubstitute);
}

bool AcceptableFieldText(std::string_view cp932, size_t maxBytes) {
  return cp932.size() <= maxBytes && !HasNameBreakers(cp932);
}

FormVerdict CheckKanjiMethodForm(const KanjiMethodForm& f, const CodeTables& tables, int index) {
  auto refuse = [](Msg m, KanjiFormField field) { return FormVerdict{false, m, field}; };
  if (f.name.empty()) return refuse(Msg::MethodNameRequired, kFieldName);
  if (!AcceptableFieldText(f.name, kKanjiMethodNameSize))
    return refuse(Msg::MethodNameBadCharacters, kFieldName);
  // The name is padded to the record width so it can be compared byte for byte with stored names.
  char padded[kKanjiMethodNameSize];
  PutPadded(padded, f.name);
  for (int i = 0; i < kKanjiMethodCount; ++i) {
    const KanjiMethod& other = tables.kanjiMethodList[i];
    // Defined methods are packed at the front, so the first undefined slot ends the scan; the
    // form's own slot, index, is skipped.
    if (other.state != 'D') break;
    if (i != index && std::memcmp(other.name, padded, sizeof padded) == 0)
      return refuse(Msg::MethodNameDuplicate, kFieldName);
  }
  if (f.dialog == kMethodDialogMainframe) {
    // Only the mainframe dialog has KI and KO fields.
    if (f.ki != NoneText() && !IsHexDigits(f.ki)) return refuse(Msg::KanjiInInvalid, kFieldKi);
    if (f.ko != NoneText() && !IsHexDigits(f.ko)) return refuse(Msg::KanjiOutInvalid, kFieldKo);
  }
  // The Windows substitute is checked only when extended item 0 is chosen, matching when
  // StoreKanjiMethodForm writes it.
  if (f.extended == 0 && !LegalSubstitute(f.winSubstitute))
    return refuse(Msg::HostSubstituteInvalid, kFieldWinSubstitute);
  if (!LegalSubstitute(f.hostSubstitute))
    return refuse(Msg::WinSubstituteInvalid, kFieldHostSubstitute);
  return {};
}

void StoreKanjiMethodForm(const KanjiMethodForm& f, KanjiMethod* m) {
  PutPadded(m->name, f.name);
  PutPadded(m->comment, f.comment);
  m->state = 'D';
  // With any other extended item the record's Windows substitute is left as it was.
  if (f.extended == 0) PutSubstitute(f.winSubstitute, f.winSubstituteWasDefault, m->winSubstitute);
  PutSubstitute(f.hostSubstitute, f.hostSubstituteWasDefault, m->hostSubstitute);
  uint8_t flags = 0;
  if (f.dialog == kMethodDialogMainframe) {
    const bool ebcdic = f.ankCode == 1;
    static constexpr uint8_t kKinds[] = {kKanjiJis, kKanjiJis, kKanjiJis, kKanjiToshiba,
                                         kKanjiNecJips, kKanjiNecInternal, kKanjiIbm};
    // Items 0-2 all map to the JIS kind; out-of-range items are clamped into the table.
    m->hostKanjiCode = kKinds[std::clamp(f.kanjiCode, 0, 6)];
    if (ebcdic) flags |= kMethodEbcdic;
    if (f.kanjiCode == kItemJis8080) flags |= kMethod8080;
    if (f.kanjiCode == kItemUnisys) flags |= kMethod8080 | kMethodUnisys;
    // The NEC kinds under EBCDIC also carry the 8080 flag.
    if ((f.kanjiCode == kItemNecJips || f.kanjiCode == kItemNecInternal) && ebcdic)
      flags |= kMethod8080;
    flags |= static_cast<uint8_t>(std::clamp(f.economy, 0, 2) << 2);
    const int last = static_cast<int>(HostBlankItems(f).size()) - 1;
    // The last item selects the ANK blank; Unisys item 0 sets the 2020 flag, and Unisys item 1
    // sets neither.
    if (f.hostBlank == last) flags |= kMethodHostBlankAnk;
    else if (f.kanjiCode == kItemUnisys && f.hostBlank == 0) flags |= kMethodUnisysBlank2020;
    PutHex(f.ki, &m->kiLength, m->ki);
    PutHex(f.ko, &m->koLength, m->ko);
    // Item 0-2 is stored as 1-3, the range FormFromMethod reads back.
    m->extendedHandling = static_cast<uint8_t>(std::clamp(f.extended, 0, 2) + 1);
  } else {
    const bool euc = f.dialog == kMethodDialogEuc;
    m->hostKanjiCode = euc ? kKanjiEuc : kKanjiShiftJis;
    if (f.hostBlank == 1) flags |= kMethodHostBlankAnk;
    // Only the four options the form controls are cleared; other pcOptions bits of the record are
    // kept.
    uint8_t options = m->pcOptions & ~(kPcNativeBlankOut | kPcNativeBlankIn | kPcEucKanaReplace |
                                       kPcEucKanaFull);
    if (!f.hostBlankReplace) options |= kPcNativeBlankOut;
    if (!f.winBlankReplace) options |= kPcNativeBlankIn;
    if (euc) {
      if (f.kana == 1) options |= kPcEucKanaFull;
      if (f.kana == 2) {
        options |= kPcEucKanaReplace;
        // The kana substitute is stored only when replacing is chosen and it is one character
        // other than "=".
        if (f.kanaSubstitute.size() == 1 && f.kanaSubstitute != "=")
          m->eucKanaSubstitute = static_cast<uint8_t>(f.kanaSubstitute[0]);
      }
      if (f.undefinedSubstitute.size() == 1)
        m->eucUndefinedSubstitute = static_cast<uint8_t>(f.undefinedSubstitute[0]);
      // EUC stores 1-2; Shift-JIS always stores 0.
      m->extendedHandling = static_cast<uint8_t>(std::clamp(f.extended, 0, 1) + 1);
    } else {
      m->extendedHandling = 0;
    }
    m->pcOptions = options;
  }
  if (f.winBlank == 1) flags |= kMethodWinBlankHalf;
  // Unlike pcOptions, flags are rebuilt from zero, so any bit not set above is cleared.
  m->flags = flags;
}

void DeleteKanjiMethod(CodeTables* tables, int index) {
  if (index < 0 || index >= kKanjiMethodCount) return;
  KanjiMethod* list = tables->kanjiMethodList;
  // Later methods move down one slot, so defined methods stay packed; for the last index zero
  // bytes move.
  std::memmove(&list[index], &list[index + 1],
               sizeof(KanjiMethod) * static_cast<size_t>(kKanjiMethodCount - 1 - index));
  KanjiMethod& last = list[kKanjiMethodCount - 1];
  // The freed last slot becomes an undefined record with blank name and comment.
  std::memset(&last, 0, sizeof last);
  std::memset(last.name, ' ', sizeof last.name);
  std::memset(last.comment, ' ', sizeof last.comment);
  last.state = 'U';
}

int DefinedMethodCount(const CodeTables& tables) {
  int n = 0;
  while (n < kKanjiMethodCount && tables.kanjiMethodList[n].state == 'D') ++n;
  return n;
}

// ---- list rows ----

std::vector<std::string> KanjiMethodRows(const CodeTables& tables) {
  std::vector<std::string> rows;
  const int n = DefinedMethodCount(tables);
  for (int i = 0; i < n; ++i) {
    const KanjiMethod& m = tables.kanjiMethodList[i];
    // The name is not trimmed, so the separator falls in the same column on every row.
    rows.push_back(std::string(m.name, sizeof m.name) + ListSeparator() +
                   std::string(Trim(std::string_view(m.comment, sizeof m.comment))));
  }
  // A new-item row is offered only while a slot is free.
  if (n < kKanjiMethodCount) rows.push_back(MsgText(Msg::NewListItem));
  return rows;
}

std::vector<KktEntry> ListKktFiles(const std::string& folderOs) {
  std::vector<KktEntry> entries;
  for (const std::string& name : FilesEndingIn(folderOs, ".kkt")) {
    std::string head;
    // Files shorter than 128 bytes, unreadable files and names with no CP932 form are skipped.
    if (!ReadPrefix(folderOs + "/" + name, 128, &head) || head.size() < 128) continue;
    KktEntry e;
    if (!OsNameToCp932(name, &e.name)) continue;
    // The description is bytes 24-63 of the file, with NULs shown as blanks.
    e.description = head.substr(24, 40);
    std::replace(e.description.begin(), e.description.end(), '\0', ' ');
    entries.push_back(std::move(e));
  }
  return entries;
}

std::string KktRow(const KktEntry& entry) {
  std::string row = entry.description;
  // The description is padded or cut to 40 columns; KktNameOfRow takes everything after column 40.
  row.resize(40, ' ');
  return row + entry.name;
}

std::string KktNameOfRow(std::string_view row) {
  // Rows of 40 bytes or fewer and the none and new items name no file.
  if (row.size() <= 40 || row == MsgText(Msg::KktNoneItem) || row == MsgText(Msg::NewListItem))
    return {};
  return std::string(row.substr(40));
}

bool AcceptableNewKktName(std::string_view cp932) {
  // The name must leave four bytes of the name field free.
  if (cp932.empty() || cp932.size() > kKktFileNameSize - 4 || HasNameBreakers(cp932)) return false;
  for (size_t i = 0; i < cp932.size(); ++i) {
    const auto c = static_cast<uint8_t>(cp932[i]);
    // A '\\' that is the second byte of a double-byte character is skipped, not refused.
    if (IsSjisLead(c)) ++i;
    else if (c == '/' || c == '\\') return false;
  }
  return true;
}

CodeTableListing ListCodeTableFiles(const std::string& folderOs, int hostPlatform) {
  CodeTableListing listing;
  for (const std::string& name : FilesEndingIn(folderOs, ".cct")) {
    std::string bytes;
    if (!ReadPrefix(folderOs + "/" + name, kCodeTablesSize + 1, &bytes)) {
      // The first file that cannot be opened ends the listing; entries already found are kept.
      listing.openFailed = true;
      break;
    }
    CodeTables image;
    // Files that do not decode or belong to another host platform are left out.
    if (DecodeCodeTableImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                             &image) != 0 ||
        image.hostPlatform != hostPlatform)
      continue;
    CodeTableEntry e;
    if (!OsNameToCp932(name, &e.name)) continue;
    e.comment = std::string(Trim(std::string_view(image.comment, sizeof image.comment)));
    listing.entries.push_back(std::move(e));
  }
  return listing;
}

std::string NameAfterColon(std::string_view line) {
  const size_t colon = line.rfind(':');
  // The text after the last colon, or the whole line when there is none.
  return std::string(colon == std::string_view::npos ? line : line.substr(colon + 1));
}

// ---- conversion settings session ----

void OpenSettingsSession(SettingsSession* session) {
  // RestoreSettingsSession puts both values back and reapplies the tables.
  session->atOpen = CurrentCodeTables;
  session->nameAtOpen = Process.currentCodeTableName;
}

SettingsValues SettingsValuesOf(const CodeTables& t) {
  SettingsValues v;
  v.comment = std::string(Trim(std::string_view(t.comment, sizeof t.comment)));
  v.kktName = std::string(Trim(std::string_view(t.kktFileName, sizeof t.kktFileName)));
  v.kktEnabled = t.kktEnabled == 1;
  v.hostVendorItem = VendorItemOfCode(t.hostCobolVendor);
  v.winVendorItem = VendorItemOfCode(t.winCobolVendor);
  v.byteOrder = t.hostByteOrder == 1 ? 1 : 0;
  // 'J' gives item 0, otherwise EBCDIC variant 'S' gives 2 and any other variant 1.
  v.ankItem = t.ankCode == 'J' ? 0 : t.ebcdicVariant == 'S' ? 2 : 1;
  return v;
}

void ApplySettingsValues(const SettingsValues& v, CodeTables* t) {
  PutPadded(t->kktFileName, v.kktName);
  PutPadded(t->comment, v.comment);
  t->ankCode = v.ankItem == 0 ? 'J' : 'E';
  // Item 0 leaves ebcdicVariant as it was.
  if (v.ankItem == 1) t->ebcdicVariant = 'K';
  if (v.ankItem == 2) t->ebcdicVariant = 'S';
  t->hostCobolVendor = static_cast<uint8_t>(VendorCodeOfItem(v.hostVendorItem));
  t->winCobolVendor = static_cast<uint8_t>(VendorCodeOfItem(v.winVendorItem));
  // KKT use is stored as enabled only when a name is given.
  t->kktEnabled = v.kktEnabled && !v.kktName.empty() ? 1 : 0;
  t->hostByteOrder = static_cast<uint8_t>(v.byteOrder == 1 ? 1 : 0);
}

bool CodeTablesDiffer(const CodeTables& a, const CodeTables& b) {
  auto differ = [&](size_t offset, size_t size) {
    return std::memcmp(reinterpret_cast<const char*>(&a) + offset,
                       reinterpret_cast<const char*>(&b) + offset, size) != 0;
  };
  // Header 0-53; each method's fields (0-66); the six used tables' maps and
  // trailers; the KKT name. Reserved bytes do not count.
  if (differ(0, 54)) return true;
  // Each method is compared only up to reserved67, so its reserved bytes do not count.
  for (int i = 0; i < kKanjiMethodCount; ++i)
    if (differ(offsetof(CodeTables, kanjiMethodList) + sizeof(KanjiMethod) * i,
               offsetof(KanjiMethod, reserved67)))
      return true;
  if (differ(offsetof(CodeTables, ankTables), sizeof(AnkTable) * kUsedAnkTableCount)) return true;
  return differ(offsetof(CodeTables, kktFileName), kKktFileNameSize);
}

void RestoreSettingsSession(const SettingsSession& session) {
  CurrentCodeTables = session.atOpen;
  Process.currentCodeTableName = session.nameAtOpen;
  ApplyCodeTables();
}

std::string KanjiCommandLine(const KanjiMethod& method) {
  return "kanji\t" + std::string(Trim(std::string_view(method.name, sizeof method.name)));
}

// An out-of-range item gives code 0, and an unknown code gives item 0.
int VendorCodeOfItem(int item) { return item >= 0 && item < 8 ? kVendorOfItem[item] : 0; }

int VendorItemOfCode(int code) {
  for (int i = 0; i < 8; ++i)
    if (kVendorOfItem[i] == code) return i;
  return 0;
}

// ---- ANK table editor ----

int AnkTableOfEditorIndex(int index) { return kAnkEditorRows[index].table; }
const char* AnkEditorTableName(int index) { return kAnkEditorRows[index].name; }
// Moves by whole pairs: 0, 2, 4, then back to 0; PreviousAnkTable goes 0 to 4.
int NextAnkTable(int index) { return (index + 2) % kAnkEditorTables; }
int PreviousAnkTable(int index) { return (index + kAnkEditorTables - 2) % kAnkEditorTables; }
// Gives the other table of the pair: 0 and 1, 2 and 3, 4 and 5.
int InverseAnkTable(int index) { return index ^ 1; }

void LoadAnkEditor(const CodeTables& tables, int start, AnkEditorModel* model) {
  // start is clamped; all six maps and their tags are copied, but StoreAnkEditor writes back only
  // the maps.
  model->index = std::clamp(start, 0, kAnkEditorTables - 1);
  for (int i = 0; i < kAnkEditorTables; ++i) {
    const AnkTable& t = tables.ankTables[AnkTableOfEditorIndex(i)];
    std::memcpy(model->maps[i], t.map, 256);
    std::memcpy(model->inTag[i], t.inTag, 2);
    std::memcpy(model->outTag[i], t.outTag, 2);
  }
}

void StoreAnkEditor(const AnkEditorModel& model, CodeTables* tables) {
  for (int i = 0; i < kAnkEditorTables; ++i)
    std::memcpy(tables->ankTables[AnkTableOfEditorIndex(i)].map, model.maps[i], 256);
}

char AnkDisplayChar(const AnkEditorModel& model, bool outputSide, uint8_t byte) {
  const char* tag = outputSide ? model.outTag[model.index] : model.inTag[model.index];
  uint8_t c = byte;
  // Bytes of a table tagged EK or ES are shown through the editor's own copy of map 0 or map 2, so
  // edits there change the display at once.
  if (tag[0] == 'E' && tag[1] == 'K') c = model.maps[0][byte];       // Ek-Jis8
  else if (tag[0] == 'E' && tag[1] == 'S') c = model.maps[2][byte];  // Es-Ascii
  // Printable means ASCII 0x20-0x7E or the half-width kana range 0xA1-0xDF; any other byte shows
  // as '.'.
  const bool printable = (c >= 0x20 && c <= 0x7E) || (c >= 0xA1 && c <= 0xDF);
  return printable ? static_cast<char>(c) : '.';
}

}  // namespace zq
