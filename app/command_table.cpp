// The system's command table: one row per command with its title, name,
// abbreviation, aliases, menu key and handler. Installed at start-up as the
// table the dispatcher (command/dispatch.h) searches.
#include "app/command_table.h"

#include <mutex>

#include "command/handlers.h"
#include "command/messages.h"

namespace zq {

// The handler of the Shell, dPrompt, Pause and Remark rows and of every AnkAnk row; it ignores the
// buffer and returns 0.
int CmdNoOp(const char* /*buffer*/) { return 0; }

namespace {

// One row as written in the source: the title is a message identifier (the
// text is CP932 only after conversion), kNoTitle for rows without one.
constexpr int kNoTitle = -1;
// Rows that open a sub table (Convert, Setup, AnkAnk) have a null handler, and so does Exit. Fill
// packs key and flags into one 16-bit field.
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

// Turns a Msg into an int so it can share RowSpec's title field with kNoTitle (-1) in a constexpr
// array.
constexpr int T(Msg m) { return static_cast<int>(m); }

// The four tables; each ends in an all-empty row. Filled once from the specs below.
CommandEntry gConvertTable[7];
// Each size is its row count plus the end row: Convert 6+1=7, Setup 9+1=10, AnkAnk 6+1=7, Top
// 13+1=14. Fill's static_assert rejects any other size at compile time.
CommandEntry gSetupTable[10];
CommandEntry gAnkAnkTable[7];
CommandEntry gTopTable[14];

// The keys run '1' through '9' and then '0'. Pause and Remark share 'n' with kRowNoKey, and Exit
// has 'X' with kRowExit.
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

// Four of these rows also carry an alias pair (for example IMTEXT and IMT) in alias and
// secondAlias.
constexpr RowSpec kConvertRows[] = {
    {T(Msg::TitleGetText), nullptr, '1', kRowOrdinary, "GetText", "gt", "IMTEXT", "IMT", CmdGetText},
    {T(Msg::TitleGetData), nullptr, '2', kRowOrdinary, "GetData", "gd", nullptr, nullptr, CmdGetData},
    {T(Msg::TitleGetRand), nullptr, '3', kRowOrdinary, "GetRand", "gr", "IMDATA", "IMD", CmdGetRand},
    {T(Msg::TitlePutText), nullptr, '4', kRowOrdinary, "PutText", "pt", "MITEXT", "MIT", CmdPutText},
    {T(Msg::TitlePutData), nullptr, '5', kRowOrdinary, "PutData", "pd", nullptr, nullptr, CmdPutData},
    {T(Msg::TitlePutRand), nullptr, '6', kRowOrdinary, "PutRand", "pr", "MIDATA", "MID", CmdPutRand},
};

// Ebcdic takes 'n' with kRowNoKey, so the numbered keys skip it: Ank is '1' and Kanji is '2'.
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

// N and M are deduced from the array types, so a table and its spec list can only be paired when
// their sizes agree.
template <size_t N, size_t M>
void Fill(CommandEntry (&table)[M], const RowSpec (&rows)[N]) {
  static_assert(M == N + 1, "a table is its rows plus the all-empty end row");
  for (size_t i = 0; i < N; ++i) {
    const RowSpec& r = rows[i];
    // A row with kNoTitle gets a null title pointer. Every other row gets the text MsgText returns
    // for its message.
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
  // The value-initialized end row has every pointer null and every number zero.
  table[N] = CommandEntry{};
}

}  // namespace

// call_once fills all four tables once, even when several threads call at the same time; later
// calls only return the pointer. The top rows store the sub-table arrays' addresses, which never
// change, so the order of the Fill calls does not matter to them.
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

// The tables are filled here on first use, through TopCommandTable, before the dispatcher receives
// the pointer.
void InstallSystemCommandTable() { InstallCommandTable(TopCommandTable()); }

}  // namespace zq
