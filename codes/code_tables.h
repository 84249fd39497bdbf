// The code conversion settings of the process: the 4,928-byte image of a code
// table file (".cct"), the working values every conversion reads, and the
// loading and saving of the image.
//
// The image is held as a plain struct whose layout is the file's, byte for
// byte, so that a file is read and written with one copy and a field is read
// where the file has it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

namespace zq {

inline constexpr size_t kCodeTablesSize = 4928;     // current layout (version '4')
inline constexpr size_t kOldCodeTablesSize = 2944;  // layout of version '3' and lower
inline constexpr int kKanjiMethodCount = 15;
inline constexpr int kAnkTableCount = 8;            // six used, two carried
inline constexpr int kUsedAnkTableCount = 6;
inline constexpr size_t kKanjiMethodNameSize = 8;
inline constexpr size_t kCommentSize = 40;
inline constexpr size_t kKktFileNameSize = 256;

// Kind of host kanji code (KanjiMethod::hostKanjiCode).
enum HostKanjiCode : uint8_t {
  kKanjiJis = 0x20,          // "JIS", "JIS + 8080", "JIS + 8080(ユニシス)" by the flags
  kKanjiToshiba = 0x21,
  kKanjiNecJips = 0x22,      // (E) with flags 0x40|0x80
  kKanjiNecInternal = 0x23,  // (E) with flags 0x40|0x80
  kKanjiIbmOld = 0x24,       // read exactly as kKanjiIbm
  kKanjiIbm = 0x25,
  kKanjiShiftJis = 0x26,
  kKanjiEuc = 0x27,
};

// Method flags (KanjiMethod::flags).
enum KanjiMethodFlag : uint8_t {
  kMethodEbcdic = 0x80,          // ANK part EBCDIC; NEC codes through the NEC EBCDIC table
  kMethod8080 = 0x40,            // JIS kanji bytes carry the high bit; NEC (E) together with 0x80
  kMethodHostBlankAnk = 0x20,    // host kanji blank = two host ANK blanks
  kMethodWinBlankHalf = 0x10,    // Windows kanji blank = 0x20 0x20
  kMethodEconomyMask = 0x0C,     // shift economy: 0x00 weak, 0x04 middle, 0x08 strong
  kMethodUnisysBlank2020 = 0x02, // Unisys: host kanji blank 0x20 0x20
  kMethodUnisys = 0x01,          // Unisys variant of JIS + 8080
};

// PC-style option flags (KanjiMethod::pcOptions).
enum KanjiPcOption : uint8_t {
  kPcNativeBlankOut = 0x80,  // Windows -> host: kanji blank written as the code's own blank
  kPcNativeBlankIn = 0x40,   // host -> Windows: JIS 0x2121 becomes 0x81 0x40
  kPcEucKanaReplace = 0x20,  // EUC, Windows -> host: half-width kana -> byte at offset 65
  kPcEucKanaFull = 0x10,     // EUC, Windows -> host: half-width kana made full-width
};

// Kanji classes that select the code ranges (kanji tables).
enum KanjiClass : uint8_t {
  kClassJis = 0x10,
  kClassJis8080 = 0x20,
  kClassUnisys = 0x28,
  kClassNec = 0x30,
  kClassIbm = 0x40,
  kClassShiftJis = 0x50,
  kClassEuc = 0x80,
};

// One kanji conversion method (128 bytes). Text fields are CP932, blank-padded.
struct KanjiMethod {
  char name[8];                     // 0: upper case
  char comment[40];                 // 8
  uint8_t state;                    // 48: 'D' defined, 'U' unused
  uint8_t hostKanjiCode;            // 49: HostKanjiCode
  uint8_t flags;                    // 50: KanjiMethodFlag
  uint8_t extendedHandling;         // 51: 1 "〓", 2 "？xxxx", 3 0E+code; 0 counts as 1
  uint8_t winSubstitute[2];         // 52: [0] second byte, [1] first byte; both 0 = 0x81 0xAC
  uint8_t hostSubstitute[2];        // 54: same order
  uint8_t kiLength;                 // 56: 0-3
  uint8_t ki[3];                    // 57
  uint8_t koLength;                 // 60: 0-3
  uint8_t ko[3];                    // 61
  uint8_t pcOptions;                // 64: KanjiPcOption
  uint8_t eucKanaSubstitute;        // 65: Windows -> host half-width kana (EUC)
  uint8_t eucUndefinedSubstitute;   // 66: host -> Windows undefined single byte (EUC)
  uint8_t reserved67[61];
};

// One single-byte code map (320 bytes).
struct AnkTable {
  uint8_t map[256];     // 0: entry i is the output byte for input byte i
  char name[4];         // 256: "ANK" + 0 in upgraded records
  char inTag[2];        // 260: "EK" EBCDIC katakana, "ES" EBCDIC lower case, else JIS8/ASCII
  char outTag[2];       // 262
  char comment[40];     // 264: blank-padded
  uint8_t reserved304[16];
};

// Records of CodeTables::ankTables, named after the AnkAnk sub-commands.
enum AnkTableIndex : int {
  kJis8ToEk = 0,   // "Jis8-Ek"
  kEkToJis8 = 1,   // "Ek-Jis8"
  kAsciiToEs = 2,  // "Ascii-Es"
  kEsToAscii = 3,  // "Es-Ascii"
  kUserA = 4,      // "User-A"
  kUserB = 5,      // "User-B"
};

// The image of a code table file (4,928 bytes).
struct CodeTables {
  char magic[3];                 // 0: "CCT"
  char version;                  // 3: '4'; '3' or lower = old layout
  char ankCode;                  // 4: 'E' EBCDIC, 'J' JIS8/ASCII
  char ebcdicVariant;            // 5: 'S' lower case; anything else (written 'K') katakana
  char hostKind;                 // 6: 'G' general, 'H' Hitachi block placement; 0 = 'G'
  uint8_t reserved7;             // 7: kept as read
  char comment[40];              // 8
  uint8_t winCobolVendor;        // 48: 0-7
  uint8_t kktEnabled;            // 49: 1 = use the KKT file named at 4608
  uint8_t reserved50;            // 50: kept as read
  uint8_t hostPlatform;          // 51: 0 mainframe/office computer, 1 Unix, 2 Windows
  uint8_t hostCobolVendor;       // 52: 0-7
  uint8_t hostByteOrder;         // 53: 0 big-endian, 1 little-endian
  uint8_t reserved54[74];        // 54
  KanjiMethod kanjiMethodList[kKanjiMethodCount];  // 128: record 0 is in force
  AnkTable ankTables[kAnkTableCount];              // 2048
  char kktFileName[kKktFileNameSize];              // 4608: no folder, blank-padded
  uint8_t reserved4864[64];                        // 4864
};

static_assert(sizeof(KanjiMethod) == 128);
static_assert(offsetof(KanjiMethod, state) == 48);
static_assert(offsetof(KanjiMethod, hostKanjiCode) == 49);
static_assert(offsetof(KanjiMethod, winSubstitute) == 52);
static_assert(offsetof(KanjiMethod, hostSubstitute) == 54);
static_assert(offsetof(KanjiMethod, kiLength) == 56);
static_assert(offsetof(KanjiMethod, koLength) == 60);
static_assert(offsetof(KanjiMethod, pcOptions) == 64);
static_assert(offsetof(KanjiMethod, eucUndefinedSubstitute) == 66);
static_assert(sizeof(AnkTable) == 320);
static_assert(offsetof(AnkTable, name) == 256);
static_assert(offsetof(AnkTable, inTag) == 260);
static_assert(offsetof(AnkTable, outTag) == 262);
static_assert(offsetof(AnkTable, comment) == 264);
static_assert(offsetof(AnkTable, reserved304) == 304);
static_assert(offsetof(CodeTables, ankCode) == 4);
static_assert(offsetof(CodeTables, comment) == 8);
static_assert(offsetof(CodeTables, winCobolVendor) == 48);
static_assert(offsetof(CodeTables, hostPlatform) == 51);
static_assert(offsetof(CodeTables, hostByteOrder) == 53);
static_assert(offsetof(CodeTables, kanjiMethodList) == 128);
static_assert(offsetof(CodeTables, ankTables) == 2048);
static_assert(offsetof(CodeTables, kktFileName) == 4608);
static_assert(offsetof(CodeTables, reserved4864) == 4864);
static_assert(sizeof(CodeTables) == kCodeTablesSize);
static_assert(std::is_trivially_copyable_v<CodeTables>);

// The one image of the process. Starts zeroed.
extern CodeTables CurrentCodeTables;

// Set when the image in memory no longer matches the file it was loaded from.
extern bool TablesModified;

// The values ApplyCodeTables derives; conversions read only these. Pairs of
// bytes are in output order (first byte, second byte).
struct CodeWorkingValues {
  char ankCode = 0;           // 'E' or 'J'
  char ebcdicVariant = 0;     // 'S' or other (katakana)
  char hostKind = 'G';        // 'G' or 'H'
  uint8_t winCobolVendor = 0;
  uint8_t kktEnabled = 0;
  uint8_t hostPlatform = 0;   // `HostPlatform`
  uint8_t hostCobolVendor = 0;
  uint8_t hostByteOrder = 0;
  uint8_t hostAnkBlank = 0x40;  // `HostAnkBlank`: 0x20 for 'J', else 0x40

  KanjiMethod method{};         // copy of KanjiMethodList record 0: the method in force
  uint8_t hostKanjiCode = 0;    // method.hostKanjiCode with 0x24 read as 0x25
  uint8_t kanjiClass = 0;       // `KanjiClass` of the method in force
  uint8_t methodAnkBlank = 0x20;     // `MethodAnkBlank`
  uint8_t winKanjiBlank[2] = {0x81, 0x40};   // `WinKanjiBlank`
  uint8_t hostKanjiBlank[2] = {0x21, 0x21};  // `HostKanjiBlank`
  uint8_t winSubstitute[2] = {0x81, 0xAC};   // `WinSubstitute`
  uint8_t hostSubstitute[2] = {0x81, 0xAC};  // `HostSubstitute` (a Windows character)
  uint8_t kiLength = 0;         // KI sequence, clamped to 0-3
  uint8_t ki[3] = {};
  uint8_t koLength = 0;         // KO sequence, clamped to 0-3
  uint8_t ko[3] = {};

  std::string kktFileName;      // field 4608 with trailing blanks and NULs removed

  // Handles of the six tables by AnkTableIndex (always valid).
  const uint8_t* ankTables[kUsedAnkTableCount] = {};
  const uint8_t* hostToWinAnk = nullptr;  // `HostToWinAnk`: Es-Ascii for 'S', else Ek-Jis8
  const uint8_t* winToHostAnk = nullptr;  // `WinToHostAnk`: Ascii-Es for 'S', else Jis8-Ek
  // The ANK conversion in force: true when AnkCode is 'E'. The two tables
  // below are then hostToWinAnk / winToHostAnk, otherwise an identity map, so
  // that a hot loop can always index them.
  bool ankConversion = false;
  const uint8_t* ankInHostToWin = nullptr;
  const uint8_t* ankInWinToHost = nullptr;
};
extern CodeWorkingValues CodeValues;

// The identity byte map.
extern const uint8_t kIdentityAnk[256];

// The KanjiClass of a method (HostKanjiCode, and the flags for the JIS kinds).
uint8_t KanjiClassOf(const KanjiMethod& method);

// Derives every working value from CurrentCodeTables, loads the kanji tables the method
// in force needs (LoadKanjiTables) and shows the summary when the run shows a
// window and is not quiet. Never fails.
void ApplyCodeTables();

// Implemented with the kanji tables (codes/kanji_tables.cpp): with the working
// values of ApplyCodeTables in place, loads the IBM tables (IBM kinds, once
// per process), the KKT table (when kktEnabled), and the kanji ranges of the
// current class from the kanji system table when no KKT table is loaded.
// Reports its own errors; never fails.
void LoadKanjiTables();

// The name (CP932) of a COBOL vendor code 0-7; empty for any other code.
const std::string& CobolVendorName(int code);

// The two summary lines (CP932) of the current tables.
void CodeTableSummary(std::string& first, std::string& second);

// The same for the main window's two read-only fields (1211, 1212): the
// first line with the window's own labels, " (" before the comment and a
// "\n" line break; the second line as above.
void MainWindowCodeTableSummary(std::string& first, std::string& second);

// The cLoad and cSave handlers: the operand at ParseCursor of `buffer`.
// Results: 0, or -1 (bad name), -2 (open/size/create), -3 (read/write),
// -4 (close), -5 (not a code table file), each reported.
int LoadCodeTableFile(const char* buffer);
int SaveCodeTableFile(const char* buffer);

// Takes a file's bytes as an image: 0 and *out filled (the old layout
// upgraded, the version byte deciding), -2 for a size other than 2,944 or
// 4,928 bytes, -5 when the magic is not "CCT". Reports nothing.
int DecodeCodeTableImage(const uint8_t* data, size_t size, CodeTables* out);

}  // namespace zq
