// The command tables and the dispatcher: a command list is split at ';', each
// command word is looked up by name, abbreviation, alias or menu key, and the
// row's handler runs with the shared cursor after the word.
#include "command/dispatch.h"

#include <cstring>
#include <mutex>

#include "command/errors.h"
#include "command/handlers.h"
#include "command/messages.h"
#include "command/run_state.h"

namespace zq {

const CommandEntry* CurrentEntry = nullptr;

int CmdNoOp(const char* /*buffer*/) { return 0; }

namespace {

// One row as written in the source: the title is a message identifier (the
// text is CP932 only after conversion), kNoTitle for rows without one.
constexpr int kNoTitle = -1;
struct RowSpec {
  int title;
  const CommandEntry* subTable;
  char key;
  uint8_t flags;
  const char* name;
  const char* abbreviation;
  const char* alias;
  const char* secondAlias;
  CommandHandler handler;
};

constexpr int T(Msg m) { return static_cast<int>(m); }

// The four tables; each ends in an all-empty row. Filled once from the specs below.
CommandEntry gConvertTable[7];
CommandEntry gSetupTable[10];
CommandEntry gAnkAnkTable[7];
CommandEntry gTopTable[14];

constexpr RowSpec kTopRows[] = {
    {T(Msg::TitleConvert), gConvertTable, '1', kRowOrdinary, "Convert", "cv", nullptr, nullptr, nullptr},
    {T(Msg::TitleVirDrive), nullptr, '2', kRowOrdinary, "VirDrive", "vd", nullptr, nullptr, CmdVirDrive},
    {T(Msg::TitleIList), nullptr, '3', kRowOrdinary, "iList", "il", nullptr, nullptr, CmdIList},
    {T(Msg::TitleIDelete), nullptr, '4', kRowOrdinary, "iDelete", "idel", nullptr, nullptr, CmdIDelete},
    {T(Msg::TitleIEdit), nullptr, '5', kRowOrdinary, "iEdit", "ie", nullptr, nullptr, CmdIEdit},
    {T(Msg::TitleIFormat), nullptr, '6', kRowOrdinary, "iFormat", "ifo", nullptr, nullptr, CmdIFormat},
    {T(Msg::TitleIDiskCopy), nullptr, '7', kRowOrdinary, "iDiskCopy", "idc", nullptr, nullptr, CmdIDiskCopy},
    {T(Msg::TitleShell), nullptr, '8', kRowOrdinary, "Shell", "sh", "*", nullptr, CmdNoOp},
    {T(Msg::TitleDPrompt), nullptr, '9', kRowOrdinary, "dPrompt", "dp", "#", nullptr, CmdNoOp},
    {T(Msg::TitleSetup), gSetupTable, '0', kRowOrdinary, "Setup", "su", "ChgCode", "cc", nullptr},
    // Pause and Remark carry no title, so the walk over this table ends at
    // Pause: neither they nor Exit are ever found (see FindCommand).
    {kNoTitle, nullptr, 'n', kRowNoKey, "Pause", "pau", "***", nullptr, CmdNoOp},
    {kNoTitle, nullptr, 'n', kRowNoKey, "Remark", "rem", nullptr, nullptr, CmdNoOp},
    {T(Msg::TitleExit), nullptr, 'X', kRowExit, "Exit", nullptr, nullptr, nullptr, nullptr},
};

constexpr RowSpec kConvertRows[] = {
    {T(Msg::TitleGetText), nullptr, '1', kRowOrdinary, "GetText", "gt", "IMTEXT", "IMT", CmdGetText},
    {T(Msg::TitleGetData), nullptr, '2', kRowOrdinary, "GetData", "gd", nullptr, nullptr, CmdGetData},
    {T(Msg::TitleGetRand), nullptr, '3', kRowOrdinary, "GetRand", "gr", "IMDATA", "IMD", CmdGetRand},
    {T(Msg::TitlePutText), nullptr, '4', kRowOrdinary, "PutText", "pt", "MITEXT", "MIT", CmdPutText},
    {T(Msg::TitlePutData), nullptr, '5', kRowOrdinary, "PutData", "pd", nullptr, nullptr, CmdPutData},
    {T(Msg::TitlePutRand), nullptr, '6', kRowOrdinary, "PutRand", "pr", "MIDATA", "MID", CmdPutRand},
};

constexpr RowSpec kSetupRows[] = {
    {T(Msg::TitleAnk), nullptr, '1', kRowOrdinary, "Ank", "an", nullptr, nullptr, CmdAnk},
    {T(Msg::TitleEbcdic), nullptr, 'n', kRowNoKey, "Ebcdic", "ebc", nullptr, nullptr, CmdEbcdic},
    {T(Msg::TitleKanji), nullptr, '2', kRowOrdinary, "Kanji", "kan", nullptr, nullptr, CmdKanji},
    {T(Msg::TitleBlockMap), nullptr, '3', kRowOrdinary, "BlockMap", "bm", nullptr, nullptr, CmdBlockMap},
    {T(Msg::TitleComment), nullptr, '4', kRowOrdinary, "Comment", "com", nullptr, nullptr, CmdComment},
    {T(Msg::TitleAnkAnk), gAnkAnkTable, '5', kRowOrdinary, "AnkAnk", "aa", nullptr, nullptr, nullptr},
    {T(Msg::TitleCTemp), nullptr, '6', kRowOrdinary, "cTemp", "ct", nullptr, nullptr, CmdCTemp},
    {T(Msg::TitleCLoad), nullptr, '7', kRowOrdinary, "cLoad", "cl", nullptr, nullptr, CmdCLoad},
    {T(Msg::TitleCSave), nullptr, '8', kRowOrdinary, "cSave", "cs", nullptr, nullptr, CmdCSave},
};

constexpr RowSpec kAnkAnkRows[] = {
    {T(Msg::TitleEkJis8), nullptr, '1', kRowOrdinary, "Ek-Jis8", "ej", nullptr, nullptr, CmdNoOp},
    {T(Msg::TitleJis8Ek), nullptr, '2', kRowOrdinary, "Jis8-Ek", "je", nullptr, nullptr, CmdNoOp},
    {T(Msg::TitleEsAscii), nullptr, '3', kRowOrdinary, "Es-Ascii", "ea", nullptr, nullptr, CmdNoOp},
    {T(Msg::TitleAsciiEs), nullptr, '4', kRowOrdinary, "Ascii-Es", "ae", nullptr, nullptr, CmdNoOp},
    {T(Msg::TitleUserA), nullptr, '5', kRowOrdinary, "User-A", "ua", nullptr, nullptr, CmdNoOp},
    {T(Msg::TitleUserB), nullptr, '6', kRowOrdinary, "User-B", "ub", nullptr, nullptr, CmdNoOp},
};

template <size_t N, size_t M>
void Fill(CommandEntry (&table)[M], const RowSpec (&rows)[N]) {
  static_assert(M == N + 1, "a table is its rows plus the all-empty end row");
  for (size_t i = 0; i < N; ++i) {
    const RowSpec& r = rows[i];
    table[i] = CommandEntry{
        r.title == kNoTitle ? nullptr : MsgText(static_cast<Msg>(r.title)).c_str(),
        r.subTable,
        static_cast<uint16_t>((static_cast<uint8_t>(r.key) << 8) | r.flags),
        r.name,
        r.abbreviation,
        r.alias,
        r.secondAlias,
        r.handler};
  }
  table[N] = CommandEntry{};
}

const CommandEntry* gReplacedTable = nullptr;

const CommandEntry* ActiveTable() { return gReplacedTable ? gReplacedTable : TopCommandTable(); }

char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EndsWord(char c) { return c == '\0' || c == '\t' || c == '/' || c == ';'; }

// Length of `word` when the text at `at` is exactly that word (ASCII case
// ignored) followed by an end mark; 0 otherwise.
size_t MatchWord(const char* at, const char* word) {
  size_t i = 0;
  for (; word[i] != '\0'; ++i) {
    if (FoldAscii(at[i]) != FoldAscii(word[i])) return 0;
  }
  return EndsWord(at[i]) ? i : 0;
}

bool RefusedRow(const CommandEntry& row) {
  return (row.menuKey & (kRowExit | kRowHidden)) != 0;
}

enum class Search { kNotFound, kFound, kRefused };

// Depth-first search by name; the walk over a table ends at its first row
// without a title.
Search SearchByName(const char* buffer, const CommandEntry* table, const CommandEntry** found) {
  for (const CommandEntry* row = table; row->title != nullptr; ++row) {
    const char* words[] = {row->name, row->abbreviation, row->alias, row->secondAlias};
    for (const char* word : words) {
      if (word == nullptr) break;
      size_t length = MatchWord(buffer + ParseCursor, word);
      if (length == 0) continue;
      ParseCursor += length;
      if (RefusedRow(*row)) return Search::kRefused;
      *found = row;
      return Search::kFound;
    }
    if (row->subTable != nullptr) {
      Search sub = SearchByName(buffer, row->subTable, found);
      if (sub != Search::kNotFound) return sub;
    }
  }
  return Search::kNotFound;
}

// Search by menu key: the first row whose key matches decides; the cursor is
// left where the keys led even when the search fails.
const CommandEntry* SearchByKey(const char* buffer, const CommandEntry* table) {
  for (const CommandEntry* row = table; row->title != nullptr; ++row) {
    char key = static_cast<char>(row->menuKey >> 8);
    if (buffer[ParseCursor] != key) continue;
    ++ParseCursor;
    if (buffer[ParseCursor] == '\t') ++ParseCursor;
    char next = buffer[ParseCursor];
    if (next >= '0' && next <= '9') {
      return row->subTable != nullptr ? SearchByKey(buffer, row->subTable) : nullptr;
    }
    return RefusedRow(*row) ? nullptr : row;
  }
  return nullptr;
}

bool StringMode() { return (CurrentRun.runFlags & kRunStringMode) != 0; }

// Runs the command at the cursor; the command's result.
int RunOneCommand(const char* buffer) {
  size_t start = ParseCursor;
  if (!FindCommand(buffer)) {
    if (StringMode()) return -1;
    SetHxError(kHxGeneral, 0);
    ReportError(Msg::NoSuchCommand, buffer + start);
    return -1;
  }
  if (CurrentEntry->handler == nullptr) {
    SetHxError(kHxGeneral, 0);
    // The report shows the text after the word, not the TAB that ends it.
    const char* after = buffer + ParseCursor;
    ReportError(Msg::UndefinedCommand, *after == '\t' ? after + 1 : after);
    return -1;
  }
  if (buffer[ParseCursor] == '\t') ++ParseCursor;
  ParseText = buffer;
  return CurrentEntry->handler(buffer);
}

}  // namespace

const CommandEntry* TopCommandTable() {
  static std::once_flag once;
  std::call_once(once, [] {
    Fill(gConvertTable, kConvertRows);
    Fill(gSetupTable, kSetupRows);
    Fill(gAnkAnkTable, kAnkAnkRows);
    Fill(gTopTable, kTopRows);
  });
  return gTopTable;
}

const CommandEntry* ReplaceTopCommandTable(const CommandEntry* table) {
  const CommandEntry* previous = gReplacedTable;
  gReplacedTable = table;
  return previous;
}

bool FindCommand(const char* buffer) {
  const CommandEntry* table = ActiveTable();
  const CommandEntry* found = nullptr;
  switch (SearchByName(buffer, table, &found)) {
    case Search::kFound:
      CurrentEntry = found;
      return true;
    case Search::kRefused:
      // The word ended at an end mark, which no menu key can match.
      return false;
    case Search::kNotFound:
      break;
  }
  found = SearchByKey(buffer, table);
  if (found == nullptr) return false;
  CurrentEntry = found;
  return true;
}

int DispatchCommands(const char* buffer) {
  if (buffer == nullptr) return 0;
  const size_t length = std::strlen(buffer);
  if (ParseCursor > length) ParseCursor = length;
  int result = 0;
  while (buffer[ParseCursor] != '\0') {
    ParseText = buffer;
    char c = buffer[ParseCursor];
    if (c != '!') {
      if (c == '-' || c == '@') ++ParseCursor;
      result = RunOneCommand(buffer);
      // A handler must not leave the cursor beyond the text; if one did,
      // the list ends here instead of reading past it.
      if (ParseCursor > length) ParseCursor = length;
    }
    if (CurrentRun.cancelFlag.load()) {
      SetCancelled();
      return -1;
    }
    // Resynchronise: a TAB means the next field is the next command;
    // otherwise the rest of this command is discarded.
    if (buffer[ParseCursor] == '\t') {
      ++ParseCursor;
    } else {
      while (buffer[ParseCursor] != '\0' && buffer[ParseCursor] != ';') ++ParseCursor;
    }
    if (buffer[ParseCursor] == ';') ++ParseCursor;
    if (buffer[ParseCursor] == '\t') ++ParseCursor;
  }
  return result;
}

}  // namespace zq
