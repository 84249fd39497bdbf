// The Setup commands: change the code tables in memory, load and save them.
#include <cstring>

#include "codes/code_tables.h"
#include "command/errors.h"
#include "command/handlers.h"
#include "command/keywords.h"
#include "command/options.h"
#include "command/run_state.h"
#include "platform/encoding.h"

namespace zq {
namespace {

// Keyword tables: the code's first character says what the keyword sets.
constexpr OptionEntry kAnkKeywords[] = {
    {"Jis", "J "},        {"Ascii", "J "}, {"EbcdicKana", "EK"}, {"Kana", "EK"},
    {"EbcdicSmall", "ES"}, {"Small", "ES"}, {"Ebcdic", "E "},     {"", ""},
};
constexpr OptionEntry kEbcdicKeywords[] = {{"Kana", "K "}, {"Small", "S "}, {"", ""}};
constexpr OptionEntry kBlockMapKeywords[] = {{"General", "G "}, {"Hitachi", "H "}, {"", ""}};
constexpr OptionEntry kCTempKeywords[] = {{"Yes", "Y "}, {"No", "N "}, {"", ""}};

bool AtCommandEnd(const char* buffer) {
  char c = buffer[ParseCursor];
  return c == ';' || c == '\0';
}

int SpecError(const char* buffer, int result) {
  ReportFailure(kHxGeneral, 0, Msg::SpecError, buffer + ParseCursor);
  return result;
}

// Steps shared by the keyword commands: nothing at the end of the command, the
// matched row's code, and nothing but the end after it. Returns 1 when there
// is nothing to do, 0 with *code set, or the error result after a report.
int ReadKeyword(const char* buffer, const OptionEntry* table, int trailingError,
                const char** code) {
  if (AtCommandEnd(buffer)) return 1;
  *code = MatchKeyword(buffer, table);
  if (*code == nullptr) return SpecError(buffer, -1);
  if (buffer[ParseCursor] == '\t') ++ParseCursor;
  if (!AtCommandEnd(buffer)) return SpecError(buffer, trailingError);
  return 0;
}

void Changed() {
  ApplyCodeTables();
  TablesModified = true;
}

}  // namespace

int CmdAnk(const char* buffer) {
  const char* code = nullptr;
  int rc = ReadKeyword(buffer, kAnkKeywords, -1, &code);
  if (rc != 0) return rc > 0 ? 0 : rc;
  CurrentCodeTables.ankCode = code[0];
  // "Ebcdic" alone keeps the variant in force.
  if (code[1] != ' ') CurrentCodeTables.ebcdicVariant = code[1];
  Changed();
  return 0;
}

int CmdEbcdic(const char* buffer) {
  const char* code = nullptr;
  int rc = ReadKeyword(buffer, kEbcdicKeywords, -1, &code);
  if (rc != 0) return rc > 0 ? 0 : rc;
  CurrentCodeTables.ebcdicVariant = code[0];
  Changed();
  return 0;
}

int CmdBlockMap(const char* buffer) {
  const char* code = nullptr;
  int rc = ReadKeyword(buffer, kBlockMapKeywords, -1, &code);
  if (rc != 0) return rc > 0 ? 0 : rc;
  CurrentCodeTables.hostKind = code[0];
  Changed();
  return 0;
}

int CmdCTemp(const char* buffer) {
  const char* code = nullptr;
  int rc = ReadKeyword(buffer, kCTempKeywords, -2, &code);
  if (rc != 0) return rc > 0 ? 0 : rc;
  if (code[0] == 'Y') TablesModified = false;
  return 0;
}

int CmdKanji(const char* buffer) {
  if (AtCommandEnd(buffer)) return 0;
  const char* start = buffer + ParseCursor;
  size_t length = 0;
  while (start[length] != '\0' && start[length] != '\t' && start[length] != ';') ++length;
  auto notFound = [&] {
    return ReportFailure(kHxGeneral, 0, Msg::NoSuchKanjiMethod, start);
  };
  if (length > kKanjiMethodNameSize) return notFound();
  ParseCursor += length;

  char name[kKanjiMethodNameSize];
  std::memset(name, ' ', sizeof name);
  for (size_t i = 0; i < length; ++i) {
    char c = start[i];
    name[i] = FoldAscii(c);
    // The second byte of a double-byte character is not a letter.
    uint8_t u = static_cast<uint8_t>(c);
    if (IsCp932Lead(u) && i + 1 < length) {
      ++i;
      name[i] = start[i];
    }
  }

  KanjiMethod* list = CurrentCodeTables.kanjiMethodList;
  int found = -1;
  for (int i = 0; i < kKanjiMethodCount && list[i].state == 'D'; ++i) {
    if (std::memcmp(list[i].name, name, sizeof name) == 0) {
      found = i;
      break;
    }
  }
  if (found < 0) return notFound();

  // Move to the front; the records before it shift down, the list stays packed.
  KanjiMethod chosen = list[found];
  for (int i = found; i > 0; --i) list[i] = list[i - 1];
  list[0] = chosen;

  if (!(CurrentRun.runFlags & kRunStringMode)) TablesModified = true;
  ApplyCodeTables();
  return 0;
}

int CmdComment(const char* buffer) {
  if (AtCommandEnd(buffer)) return 0;
  const char* start = buffer + ParseCursor;
  size_t length = 0;
  while (start[length] != '\0' && start[length] != ';') ++length;
  if (length > kCommentSize) {
    return ReportFailure(kHxGeneral, 0, Msg::CommentTooLong, start);
  }
  ParseCursor += length;
  std::memset(CurrentCodeTables.comment, ' ', kCommentSize);
  std::memcpy(CurrentCodeTables.comment, start, length);
  Changed();
  return 0;
}

int CmdCLoad(const char* buffer) { return LoadCodeTableFile(buffer); }

int CmdCSave(const char* buffer) { return SaveCodeTableFile(buffer); }

}  // namespace zq
