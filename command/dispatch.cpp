// The dispatcher: a command list is split at ';', each command word is looked
// up by name, abbreviation, alias or menu key in the installed command table
// (app/command_table.cpp installs the system's at start-up), and the row's
// handler runs with the shared cursor after the word.
#include "command/dispatch.h"

#include <cstring>

#include "command/errors.h"
#include "command/keywords.h"
#include "command/messages.h"
#include "command/run_state.h"

namespace zq {

const CommandEntry* CurrentEntry = nullptr;

namespace {

const CommandEntry* gInstalledTable = nullptr;
const CommandEntry* gReplacedTable = nullptr;
const CommandEntry kNoCommands[1] = {};

const CommandEntry* ActiveTable() {
  if (gReplacedTable != nullptr) return gReplacedTable;
  return gInstalledTable != nullptr ? gInstalledTable : kNoCommands;
}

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
    return ReportFailure(kHxGeneral, 0, Msg::NoSuchCommand, buffer + start);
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

const CommandEntry* InstallCommandTable(const CommandEntry* table) {
  const CommandEntry* previous = gInstalledTable;
  gInstalledTable = table;
  return previous;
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
