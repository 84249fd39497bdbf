// The dispatcher of a command list and the shape of a command table. The
// system's table itself (its rows and handlers) belongs to the application
// (app/command_table.h), which installs it at start-up.
#pragma once
#include <cstdint>

namespace zq {

// A handler runs one command: entered with ParseCursor on the first
// character after the command word (one TAB skipped). 0 success, -1 failure
// already reported.
using CommandHandler = int (*)(const char* buffer);

struct CommandEntry {
  const char* title;              // menu title (CP932); nullptr ends a table walk
  const CommandEntry* subTable;   // group rows only
  uint16_t menuKey;               // high byte: key character; low byte: row flags
  const char* name;
  const char* abbreviation;
  const char* alias;
  const char* secondAlias;
  CommandHandler handler;
};

enum CommandRowFlag : uint8_t {
  kRowExit = 0x01,     // a match counts as not found
  kRowHidden = 0x20,   // a match counts as not found
  kRowOrdinary = 0x40,
  kRowNoKey = 0xC0,
};

extern const CommandEntry* CurrentEntry;

// Installs `table` as the top-level table FindCommand searches (nullptr:
// none, so no command is found); returns the previous one.
const CommandEntry* InstallCommandTable(const CommandEntry* table);
// Puts `table` in front of the installed one (nullptr: the installed one
// again); returns the previous replacement. For tests and tools.
const CommandEntry* ReplaceTopCommandTable(const CommandEntry* table);

// Runs every command from ParseCursor to the end; the last command's result.
int DispatchCommands(const char* buffer);
// Finds the command word at the cursor; on success sets CurrentEntry.
bool FindCommand(const char* buffer);

}  // namespace zq
