/*
 * Converts a conversion page to and from the TAB-separated line of a GetText/GetData/GetRand or
 * PutText/PutData/PutRand command. SlotsOf derives the ordered option slots of a line from the
 * host type, direction, Windows type and host kind. WriteSlot writes each slot, and ReadSlot
 * accepts only that exact spelling, so building and parsing share one list. BuildPageCommand first
 * checks the page with CheckConversionPage, then writes the command word, file fields, slots and
 * leftover options. ParsePageCommand splits a line into option groups, lets the slots take the
 * groups they recognise and keeps the rest verbatim in otherOptions. The remaining functions
 * derive layout and result display and keep winType and hostKind consistent.
 */
#include "app/conversion_page.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "command/options.h"
#include "command/run_state.h"
#include "platform/paths.h"

namespace zq {
namespace {

// One option of a page's command line, in the order the line writes them.
// Each slot writes its option from the page values and reads exactly that
// spelling back, so the build and the parse cannot drift apart.
enum class Slot {
  Query,            // "/Query" | "/NoQuery"
  HostSize,         // "/HostSize" n
  WinEof,           // "/EOF" | "/NoEOF"
  FixedNoEof,       // "/NoEOF" (random types)
  Code,             // "/Code" "Kanjimix" | "Ank"
  CodeKanjimix,     // "/Code" "Kanjimix" (hosts '2'/'3')
  WinTabCompress,   // "/TabCompress" n | "/NoTabCompress"
  WinTabExpand,     // "/TabExpand" n | "/NoTabExpand"
  OutputFormat,     // "/NonDelimited" | "/Delimited" "By" sep "Compress"|"NoCompress"
  InputFormat,      // "/NonDelimited" | "/Delimited" "By" sep
  Squeeze,          // "/SQueeze" | "/NoSQueeze"
  Size,             // "/Size" text
  HostEof,          // host '3': "/HostEOF" | "/HostNoEOF"; host '2': "/HostNoEOF"
  HostEofOn3,       // host '3': "/HostEOF" | "/HostNoEOF"; host '2': nothing
  HostTabExpand,    // "/HostTabExpand" n | "/HostNoTabExpand"
  HostTabCompress,  // "/HostTabCompress" n | "/HostNoTabCompress"
  HostSqueeze,      // "/HostSQueeze" | "/HostNoSQueeze"
  HostFileData,     // "/HostFile" "Data"
  HostFileRand,     // "/HostFile" "Rand"
  HostInputFormat,  // "/HostNonDelimited" | "/HostDelimited" "By" sep
  HostOutputFormat, // "/HostNonDelimited" | "/HostDelimited" "By" sep "Compress"|"NoCompress"
};

// The longest row uses 6 slots. Entries past count are zero (Slot::Query) and are never read,
// since SlotsOf copies only count of them.
constexpr int kMaxSlots = 10;
struct SlotRow {
  int count;
  Slot slots[kMaxSlots];
};

// Hosts '1': by direction and Windows type.
constexpr SlotRow kOfficeRows[2][3] = {
    {
        {5, {Slot::Query, Slot::HostSize, Slot::WinEof, Slot::Code, Slot::WinTabCompress}},
        {4, {Slot::Query, Slot::HostSize, Slot::WinEof, Slot::OutputFormat}},
        {4, {Slot::Query, Slot::HostSize, Slot::FixedNoEof, Slot::Size}},
    },
    {
        {5, {Slot::Query, Slot::HostSize, Slot::WinEof, Slot::Code, Slot::WinTabExpand}},
        {6, {Slot::Query, Slot::HostSize, Slot::WinEof, Slot::WinTabExpand, Slot::InputFormat, Slot::Squeeze}},
        {4, {Slot::Query, Slot::HostSize, Slot::FixedNoEof, Slot::Size}},
    },
};

// Hosts '2'/'3', text type: by direction.
constexpr SlotRow kPcTextRows[2] = {
    {6, {Slot::Query, Slot::HostEof, Slot::WinEof, Slot::CodeKanjimix, Slot::HostTabExpand, Slot::WinTabCompress}},
    {6, {Slot::Query, Slot::HostEof, Slot::WinEof, Slot::CodeKanjimix, Slot::HostTabCompress, Slot::WinTabExpand}},
};
// Hosts '2'/'3', data and random types: the host part by direction and host
// kind (data, random), then the Windows part by direction and type.
constexpr SlotRow kPcHostRows[2][2] = {
    {
        {5, {Slot::HostFileData, Slot::HostEofOn3, Slot::HostTabExpand, Slot::HostSqueeze, Slot::HostInputFormat}},
        {2, {Slot::HostFileRand, Slot::HostSize}},
    },
    {
        {3, {Slot::HostFileData, Slot::HostOutputFormat, Slot::HostEofOn3}},
        {2, {Slot::HostFileRand, Slot::HostSize}},
    },
};
// For data and random types on hosts '2'/'3', SlotsOf appends Query, then the host part, then this
// part. For example, Windows-to-host data with host kind data gives Query, HostFileData,
// HostOutputFormat, HostEofOn3, WinEof, WinTabExpand, Squeeze, InputFormat.
constexpr SlotRow kPcWinRows[2][2] = {
    {
        {2, {Slot::WinEof, Slot::OutputFormat}},
        {2, {Slot::FixedNoEof, Slot::Size}},
    },
    {
        {4, {Slot::WinEof, Slot::WinTabExpand, Slot::Squeeze, Slot::InputFormat}},
        {2, {Slot::FixedNoEof, Slot::Size}},
    },
};

// Indexed by [DirectionOf][WinTypeOf]: row 0 is host to Windows (Get...), row 1 is Windows to host
// (Put...).
constexpr const char* kCommandWords[2][3] = {{"GetText", "GetData", "GetRand"},
                                             {"PutText", "PutData", "PutRand"}};
// Indexed by (format index - 1) % 3. When read back they are compared without regard to case.
constexpr const char* kSeparators[3] = {"COMma", "TAB", "SPace"};
// Characters of a Windows record length besides digits.
constexpr std::string_view kExpressionCharacters = "$%()*+-.x";

// If low exceeds high the result is high, since the max is applied before the min.
int Clamp(int value, int low, int high) { return std::min(std::max(value, low), high); }
int DirectionOf(const ConversionPage& page) { return page.direction == kPageWinToHost ? 1 : 0; }
// Keeps the type within kPageText..kPageRand, the range the three-entry tables are indexed by.
int WinTypeOf(const ConversionPage& page) { return Clamp(page.winType, kPageText, kPageRand); }

// The host kind the line uses: text with the Windows type text, else data
// or random (a text kind with a data type counts as data).
int HostKindOf(const ConversionPage& page) {
  if (WinTypeOf(page) == kPageText) return kPageText;
  // A text host kind paired with a data or random Windows type falls through to data here.
  return page.hostKind == kPageRand ? kPageRand : kPageData;
}

// The slots of the page's line in order.
std::vector<Slot> SlotsOf(const ConversionPage& page) {
  const int dir = DirectionOf(page);
  const int type = WinTypeOf(page);
  std::vector<Slot> slots;
  auto add = [&](const SlotRow& row) { slots.insert(slots.end(), row.slots, row.slots + row.count); };
  // Hosts that are not PC style use one office row. PC-style text uses one row, and other PC-style
  // types are built from three parts.
  if (!IsPcStyleHost(page.hostType)) {
    add(kOfficeRows[dir][type]);
  } else if (type == kPageText) {
    add(kPcTextRows[dir]);
  } else {
    slots.push_back(Slot::Query);
    add(kPcHostRows[dir][HostKindOf(page) == kPageRand ? 1 : 0]);
    add(kPcWinRows[dir][type == kPageRand ? 1 : 0]);
  }
  return slots;
}

// Only spaces and TABs are removed, from both ends.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The Windows record length as written: blanks around removed, "$" when empty.
std::string SizeText(const ConversionPage& page) {
  // For example, "  12+$ " becomes "12+$", and an empty or all-blank field becomes "$".
  std::string_view text = TrimBlanks(page.winSize);
  return text.empty() ? std::string("$") : std::string(text);
}

// ---- writing ----

void Put(std::string* out, std::string_view option) {
  *out += "\t/";
  *out += option;
}
// A parameter is its own TAB field with no '/', which is how ParsePageCommand tells it apart from
// an option.
void PutField(std::string* out, std::string_view field) {
  *out += '\t';
  *out += field;
}
void PutSwitch(std::string* out, bool on, const char* yes, const char* no) { Put(out, on ? yes : no); }
// Off writes only the no keyword. On writes the keyword and the interval, for example TAB
// "/TabExpand" TAB "8".
void PutTab(std::string* out, bool on, int interval, const char* yes, const char* no) {
  if (!on) return Put(out, no);
  Put(out, yes);
  PutField(out, std::to_string(interval));
}
// Index 0 not delimited; 1-3 (and 4-6 with `compress`) by comma, TAB, space.
void PutDelimiter(std::string* out, int index, bool withCompress, const char* prefix) {
  const std::string host = prefix;
  const int formats = withCompress ? kOutputFormats : kInputFormats;
  // An index above the last format falls back to the last one, and a negative index to 0.
  index = Clamp(index, 0, formats - 1);
  if (index == 0) return Put(out, host + "NonDelimited");
  Put(out, host + "Delimited");
  PutField(out, "By");
  // For example, index 5 with compress: (5-1)%3 = 1 selects TAB, and 5 > 3 selects NoCompress, so
  // the output is "/Delimited By TAB NoCompress".
  PutField(out, kSeparators[(index - 1) % 3]);
  if (withCompress) PutField(out, index <= 3 ? "Compress" : "NoCompress");
}

// The office flag matters only to Slot::Code.
void WriteSlot(const ConversionPage& page, Slot slot, std::string* out) {
  const bool office = !IsPcStyleHost(page.hostType);
  switch (slot) {
    case Slot::Query: return PutSwitch(out, page.query, "Query", "NoQuery");
    case Slot::HostSize:
      Put(out, "HostSize");
      return PutField(out, std::to_string(page.hostSize));
    case Slot::WinEof: return PutSwitch(out, page.winEof, "EOF", "NoEOF");
    case Slot::FixedNoEof: return Put(out, "NoEOF");
    case Slot::Code:
      Put(out, "Code");
      // For a host that is not office style the word is always Kanjimix; for an office host it
      // follows page.kanjimix.
      return PutField(out, page.kanjimix || !office ? "Kanjimix" : "Ank");
    case Slot::CodeKanjimix:
      Put(out, "Code");
      return PutField(out, "Kanjimix");
    case Slot::WinTabCompress:
      return PutTab(out, page.winTab, page.winTabInterval, "TabCompress", "NoTabCompress");
    case Slot::WinTabExpand: return PutTab(out, page.winTab, page.winTabInterval, "TabExpand", "NoTabExpand");
    case Slot::OutputFormat: return PutDelimiter(out, page.winFormat, true, "");
    case Slot::InputFormat: return PutDelimiter(out, page.winFormat, false, "");
    case Slot::Squeeze: return PutSwitch(out, page.squeeze, "SQueeze", "NoSQueeze");
    case Slot::Size:
      Put(out, "Size");
      return PutField(out, SizeText(page));
    case Slot::HostEof:
      return PutSwitch(out, page.hostType == '3' && page.hostEof, "HostEOF", "HostNoEOF");
    case Slot::HostEofOn3:
      // Any host type other than '3' writes nothing for this slot.
      if (page.hostType != '3') return;
      return PutSwitch(out, page.hostEof, "HostEOF", "HostNoEOF");
    case Slot::HostTabExpand:
      return PutTab(out, page.hostTab, page.hostTabInterval, "HostTabExpand", "HostNoTabExpand");
    case Slot::HostTabCompress:
      return PutTab(out, page.hostTab, page.hostTabInterval, "HostTabCompress", "HostNoTabCompress");
    case Slot::HostSqueeze: return PutSwitch(out, page.hostSqueeze, "HostSQueeze", "HostNoSQueeze");
    case Slot::HostFileData:
      Put(out, "HostFile");
      return PutField(out, "Data");
    case Slot::HostFileRand:
      Put(out, "HostFile");
      return PutField(out, "Rand");
    case Slot::HostInputFormat: return PutDelimiter(out, page.hostFormat, false, "Host");
    case Slot::HostOutputFormat: return PutDelimiter(out, page.hostFormat, true, "Host");
  }
}

// ---- reading ----

bool SameWord(std::string_view a, std::string_view b) {
  // The comparison ignores ASCII letter case and needs equal lengths, so "query" matches "Query"
  // but "Q" does not. Bytes outside a-z are compared unchanged.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// One option as written: its keyword (without '/') and its parameters.
struct OptionGroup {
  // These views point into the parsed command text and are valid only while that text lives.
  std::string_view keyword;
  std::vector<std::string_view> params;
  std::string_view text;  // the whole option, TAB-separated, as it stood
};

// Both the keyword and the exact parameter count must match; "/HostSize" with two parameters
// fails.
bool Is(const OptionGroup& g, const char* keyword, size_t params) {
  return SameWord(g.keyword, keyword) && g.params.size() == params;
}

// A decimal number within [low, high] (the page can show only those).
bool ReadInt(std::string_view text, int low, int high, int* value) {
  // Six digits at most keep n below 1,000,000, so it cannot overflow an int. A sign or any other
  // character is refused, and "08" reads as 8.
  if (text.empty() || text.size() > 6) return false;
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (n < low || n > high) return false;
  *value = n;
  return true;
}

bool ReadSwitch(const OptionGroup& g, const char* yes, const char* no, bool* value) {
  // The comma expression stores the value and then returns true.
  if (Is(g, yes, 0)) return *value = true, true;
  if (Is(g, no, 0)) return *value = false, true;
  return false;
}

bool ReadTab(const OptionGroup& g, const char* yes, const char* no, bool* on, int* interval) {
  // The no form leaves the interval as it was. The yes form needs exactly one in-range parameter,
  // and nothing is stored when it fails.
  if (Is(g, no, 0)) return *on = false, true;
  if (Is(g, yes, 1) && ReadInt(g.params[0], kTabIntervalMin, kTabIntervalMax, interval)) return *on = true, true;
  return false;
}

bool ReadDelimiter(const OptionGroup& g, bool withCompress, const char* prefix, int* index) {
  const std::string host = prefix;
  if (Is(g, (host + "NonDelimited").c_str(), 0)) return *index = 0, true;
  // The option must be followed by "By", a separator name and, for output, a compress word; that
  // is three parameters with compress and two without.
  if (!Is(g, (host + "Delimited").c_str(), withCompress ? 3 : 2) || !SameWord(g.params[0], "By")) return false;
  int separator = -1;
  for (int i = 0; i < 3; ++i)
    if (SameWord(g.params[1], kSeparators[i])) separator = i;
  if (separator < 0) return false;
  int compressOffset = 0;
  if (withCompress) {
    if (SameWord(g.params[2], "NoCompress")) compressOffset = 3;
    else if (!SameWord(g.params[2], "Compress")) return false;
  }
  *index = 1 + separator + compressOffset;
  return true;
}

// "/HostFile Rand" as the page writes it, or with the kind's full name.
bool IsHostFileRand(const OptionGroup& g) {
  return Is(g, "HostFile", 1) && (SameWord(g.params[0], "Rand") || SameWord(g.params[0], "Random"));
}

bool IsSizeText(std::string_view text) {
  // Only digits and kExpressionCharacters are allowed, so "$" passes. Whether the expression is
  // well formed is not checked.
  if (text.empty()) return false;
  for (char c : text)
    if (!(c >= '0' && c <= '9') && kExpressionCharacters.find(c) == std::string_view::npos) return false;
  return true;
}

// Takes the option into the page when it is exactly what `slot` writes.
bool ReadSlot(Slot slot, const OptionGroup& g, ConversionPage* page) {
  // FixedNoEof, CodeKanjimix, HostFileData and HostFileRand store nothing, because their values
  // follow from the slot list itself.
  switch (slot) {
    case Slot::Query: return ReadSwitch(g, "Query", "NoQuery", &page->query);
    case Slot::HostSize:
      return Is(g, "HostSize", 1) && ReadInt(g.params[0], kHostSizeMin, kHostSizeMax, &page->hostSize);
    case Slot::WinEof: return ReadSwitch(g, "EOF", "NoEOF", &page->winEof);
    case Slot::FixedNoEof: return Is(g, "NoEOF", 0);
    case Slot::Code:
      if (!Is(g, "Code", 1)) return false;
      if (SameWord(g.params[0], "Kanjimix")) return page->kanjimix = true, true;
      if (SameWord(g.params[0], "Ank")) return page->kanjimix = false, true;
      return false;
    case Slot::CodeKanjimix: return Is(g, "Code", 1) && SameWord(g.params[0], "Kanjimix");
    case Slot::WinTabCompress:
      return ReadTab(g, "TabCompress", "NoTabCompress", &page->winTab, &page->winTabInterval);
    case Slot::WinTabExpand: return ReadTab(g, "TabExpand", "NoTabExpand", &page->winTab, &page->winTabInterval);
    case Slot::OutputFormat: return ReadDelimiter(g, true, "", &page->winFormat);
    case Slot::InputFormat: return ReadDelimiter(g, false, "", &page->winFormat);
    case Slot::Squeeze: return ReadSwitch(g, "SQueeze", "NoSQueeze", &page->squeeze);
    case Slot::Size:
      if (!Is(g, "Size", 1) || !IsSizeText(g.params[0])) return false;
      // A "$" is stored as an empty winSize, which SizeText writes back as "$", so the round trip
      // is exact.
      page->winSize = g.params[0] == "$" ? std::string() : std::string(g.params[0]);
      return true;
    case Slot::HostEof:
      // On a host other than '3' only "/HostNoEOF" is accepted, and hostEof is not touched.
      if (page->hostType != '3') return Is(g, "HostNoEOF", 0);
      return ReadSwitch(g, "HostEOF", "HostNoEOF", &page->hostEof);
    case Slot::HostEofOn3:
      return page->hostType == '3' && ReadSwitch(g, "HostEOF", "HostNoEOF", &page->hostEof);
    case Slot::HostTabExpand:
      return ReadTab(g, "HostTabExpand", "HostNoTabExpand", &page->hostTab, &page->hostTabInterval);
    case Slot::HostTabCompress:
      return ReadTab(g, "HostTabCompress", "HostNoTabCompress", &page->hostTab, &page->hostTabInterval);
    case Slot::HostSqueeze: return ReadSwitch(g, "HostSQueeze", "HostNoSQueeze", &page->hostSqueeze);
    case Slot::HostFileData: return Is(g, "HostFile", 1) && SameWord(g.params[0], "Data");
    case Slot::HostFileRand: return IsHostFileRand(g);
    case Slot::HostInputFormat: return ReadDelimiter(g, false, "Host", &page->hostFormat);
    case Slot::HostOutputFormat: return ReadDelimiter(g, true, "Host", &page->hostFormat);
  }
  return false;
}

// Empty fields are kept: "a\t\tb" gives "a", "", "b", an empty text gives one empty field, and a
// trailing TAB gives a trailing empty field.
std::vector<std::string_view> SplitFields(std::string_view text) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    size_t tab = text.find('\t', start);
    fields.push_back(text.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

// ---- checks ----

bool Fail(PageFault* fault, Msg message, Msg caption, PageField field) {
  // The fault is optional, and the function always returns false so callers can return its result
  // directly.
  if (fault != nullptr) *fault = PageFault{message, caption, field};
  return false;
}

bool CheckTab(bool on, int interval, PageFault* fault, PageField field) {
  // The interval is range-checked only while its tab option is on.
  if (!on || (interval >= kTabIntervalMin && interval <= kTabIntervalMax)) return true;
  return Fail(fault, Msg::TabIntervalRange, Msg::CaptionTabInterval, field);
}

std::string MapFieldList(const ConversionPage& page) {
  // The map applies only to data and random types, and an empty map text gives nothing.
  if (WinTypeOf(page) == kPageText || page.mapText.empty()) return {};
  return FoldMapText(page.mapText, true);
}

}  // namespace

ConversionPage DefaultConversionPage(int direction, char hostType) {
  ConversionPage page;
  // Any direction other than kPageWinToHost becomes kPageHostToWin. Only the Windows-to-host page
  // starts with winEof and winTab on.
  page.direction = direction == kPageWinToHost ? kPageWinToHost : kPageHostToWin;
  page.hostType = hostType;
  if (page.direction == kPageWinToHost) {
    page.winEof = true;
    page.winTab = true;
  }
  return page;
}

Msg PageCaption(int direction) {
  return direction == kPageWinToHost ? Msg::CaptionWinToHost : Msg::CaptionHostToWin;
}

bool CheckConversionPage(const ConversionPage& page, PageForm form, PageFault* fault) {
  const int dir = DirectionOf(page);
  const Msg caption = PageCaption(dir);
  // File fields in line order: the source first.
  const PageField fields[2] = {dir == 0 ? PageField::HostFile : PageField::WinFile,
                               dir == 0 ? PageField::WinFile : PageField::HostFile};
  const std::string* names[2] = {dir == 0 ? &page.hostFile : &page.winFile,
                                 dir == 0 ? &page.winFile : &page.hostFile};
  // Only the Run form needs a source name. The Save form lets empty names become placeholders in
  // BuildPageCommand.
  if (form == PageForm::Run && names[0]->empty())
    return Fail(fault, dir == 0 ? Msg::HostFileRequired : Msg::WinFileRequired, caption, fields[0]);
  for (int i = 0; i < 2; ++i) {
    if (CheckTypedName(*names[i]) != NameRefusal::None)
      return Fail(fault, Msg::BadNameCharacters, caption, fields[i]);
    if (names[i]->size() > kPageFileNameMax)
      return Fail(fault, fields[i] == PageField::HostFile ? Msg::HostNameTooLong : Msg::WinNameTooLong, caption,
                  fields[i]);
  }

  // Only the slots the line will actually carry are range-checked, so a page without a HostSize
  // slot is not refused for its hostSize.
  for (Slot slot : SlotsOf(page)) {
    switch (slot) {
      case Slot::HostSize:
        if (page.hostSize < kHostSizeMin || page.hostSize > kHostSizeMax)
          return Fail(fault, Msg::HostSizeRange, Msg::CaptionHostSize, PageField::HostSize);
        break;
      case Slot::WinTabCompress:
      case Slot::WinTabExpand:
        if (!CheckTab(page.winTab, page.winTabInterval, fault, PageField::WinTabInterval)) return false;
        break;
      case Slot::HostTabCompress:
      case Slot::HostTabExpand:
        if (!CheckTab(page.hostTab, page.hostTabInterval, fault, PageField::HostTabInterval)) return false;
        break;
      case Slot::Size:
        if (!IsSizeText(SizeText(page)))
          return Fail(fault, Msg::WinSizeBadCharacters, Msg::CaptionWinSize, PageField::WinSize);
        break;
      default:
        break;
    }
  }
  return true;
}

bool BuildPageCommand(const ConversionPage& page, PageForm form, std::string* command, PageFault* fault) {
  if (!CheckConversionPage(page, form, fault)) return false;
  const int dir = DirectionOf(page);
  std::string line = kCommandWords[dir][WinTypeOf(page)];
  const std::string& first = dir == 0 ? page.hostFile : page.winFile;
  const std::string& second = dir == 0 ? page.winFile : page.hostFile;
  // The Run form writes both name fields, even an empty second one.
  if (form == PageForm::Run) {
    PutField(&line, first);
    PutField(&line, second);
  } else {
    // In the Save form, empty names become "%1" and "%2" in order. Host to Windows with no names
    // writes only "%1"; Windows to host writes "%1" and "%2"; a named first file with an empty
    // second, Windows to host, writes the name and "%1".
    int placeholder = 1;
    auto named = [&](const std::string& name) {
      if (!name.empty()) return name;
      std::string mark(1, '%');  // appended: GCC 12 -O2 warns falsely (-Wrestrict) on "%" + to_string
      mark += std::to_string(placeholder++);
      return mark;
    };
    PutField(&line, named(first));
    if (dir == 1 || !second.empty()) PutField(&line, named(second));
  }
  for (Slot slot : SlotsOf(page)) WriteSlot(page, slot, &line);
  // The leftover options are appended verbatim as one field, which may itself contain TABs.
  if (!page.otherOptions.empty()) PutField(&line, page.otherOptions);
  // The whole line must stay shorter than kCommandBufferSize.
  if (line.size() >= kCommandBufferSize)
    return Fail(fault, Msg::ParameterBufferFull, PageCaption(dir), PageField::None);
  *command = std::move(line);
  return true;
}

bool BuildRunLine(const ConversionPage& page, std::string* line, PageFault* fault) {
  std::string command;
  if (!BuildPageCommand(page, PageForm::Run, &command, fault)) return false;
  // The limit is checked again after the prefix and the map are added, since both lengthen the
  // line.
  std::string text = "/NoWindowClose/\t" + command;
  std::string map = MapFieldList(page);
  if (!map.empty()) text += "\t/Map\t" + map;
  if (text.size() >= kCommandBufferSize)
    return Fail(fault, Msg::ParameterBufferFull, PageCaption(DirectionOf(page)), PageField::None);
  *line = std::move(text);
  return true;
}

bool BuildSaveLine(const ConversionPage& page, const ZurezDocument& settings, std::string* line,
                   PageFault* fault) {
  std::string command;
  if (!BuildPageCommand(page, PageForm::Save, &command, fault)) return false;
  *line = SaveFormOptions(settings) + "\t" + command;
  return true;
}

bool StorePageInDocument(const ConversionPage& page, ZurezDocument* doc, PageFault* fault) {
  std::string command;
  if (!BuildPageCommand(page, PageForm::Save, &command, fault)) return false;
  const int dir = DirectionOf(page);
  // The stored command is the Save form, with placeholders, and goes in the slot of the page's
  // direction.
  doc->command[dir] = std::move(command);
  doc->mapText[dir] = page.mapText;
  doc->showResult[dir] = page.showResult ? 1 : 0;
  return true;
}

bool ParsePageCommand(std::string_view command, char hostType, ConversionPage* page) {
  const int type = ConversionTypeOf(command);
  // A negative conversion type or any ';' in the line refuses it before anything is read.
  if (type < 0 || command.find(';') != std::string_view::npos) return false;
  // Only the first letter decides the direction: 'P' or 'p' (Put) is Windows to host.
  const int dir = (command[0] == 'P' || command[0] == 'p') ? kPageWinToHost : kPageHostToWin;
  std::vector<std::string_view> fields = SplitFields(command);

  ConversionPage result = DefaultConversionPage(dir, hostType);
  result.winType = type;
  // The map text and the result flag are not part of the line, so they are carried over from the
  // caller's page.
  result.mapText = page->mapText;
  result.showResult = page->showResult;

  // The file fields: up to two before the first option.
  size_t at = 1;
  std::string_view files[2];
  int fileCount = 0;
  // Fields before the first '/' field are the names. An empty field counts as a name while fewer
  // than two are seen: "PutText\t\tB" gives winFile "" and hostFile "B". A third non-empty name
  // refuses the line.
  while (at < fields.size() && (fields[at].empty() || fields[at][0] != '/')) {
    if (fileCount == 2) {
      // An empty field after the names is no third name.
      if (!fields[at].empty()) return false;
      ++at;
      continue;
    }
    files[fileCount++] = fields[at++];
  }
  (dir == 0 ? result.hostFile : result.winFile) = std::string(files[0]);
  (dir == 0 ? result.winFile : result.hostFile) = std::string(files[1]);

  std::vector<OptionGroup> groups;
  while (at < fields.size()) {
    if (fields[at].empty()) {  // an empty field between options
      ++at;
      continue;
    }
    OptionGroup g;
    const char* begin = fields[at].data();
    // The keyword drops the leading '/'. Empty fields among the parameters are skipped.
    g.keyword = fields[at].substr(1);
    ++at;
    while (at < fields.size() && (fields[at].empty() || fields[at][0] != '/')) {
      if (!fields[at].empty()) g.params.push_back(fields[at]);
      ++at;
    }
    const std::string_view& last = g.params.empty() ? g.keyword : g.params.back();
    // The text runs from the '/' to the end of the last parameter, including any empty fields in
    // between, so a kept option reproduces its original spelling.
    g.text = std::string_view(begin, static_cast<size_t>(last.data() + last.size() - begin));
    groups.push_back(std::move(g));
  }

  // The host kind decides the slots of hosts '2'/'3'.
  if (IsPcStyleHost(hostType) && type != kPageText) {
    result.hostKind = kPageData;
    // The last "/HostFile" decides, as the command reads them in order.
    for (const OptionGroup& g : groups)
      if (Is(g, "HostFile", 1)) result.hostKind = IsHostFileRand(g) ? kPageRand : kPageData;
  }

  const std::vector<Slot> slots = SlotsOf(result);
  std::vector<const OptionGroup*> kept;
  // Each group goes to the first slot that accepts it. A later group for the same slot overwrites
  // the earlier value, as a later option would in the command.
  for (const OptionGroup& g : groups) {
    bool taken = false;
    for (Slot slot : slots)
      if (ReadSlot(slot, g, &result)) {
        taken = true;
        break;
      }
    if (!taken) {
      kept.push_back(&g);
      continue;
    }
    // An earlier spelling of the same option the page could not show is
    // overridden by this one; kept, it would be written after the page's
    // value and win.
    kept.erase(std::remove_if(kept.begin(), kept.end(),
                              [&](const OptionGroup* k) { return SameWord(k->keyword, g.keyword); }),
               kept.end());
  }
  // Kept groups are joined with TABs in their original order.
  for (const OptionGroup* g : kept) {
    if (!result.otherOptions.empty()) result.otherOptions += '\t';
    result.otherOptions += g->text;
  }
  *page = std::move(result);
  return true;
}

bool LoadPageFromDocument(const ZurezDocument& doc, int direction, char hostType, ConversionPage* page) {
  const int dir = direction == kPageWinToHost ? 1 : 0;
  ConversionPage result = DefaultConversionPage(dir, hostType);
  result.showResult = doc.showResult[dir] != 0;
  result.mapText = doc.mapText[dir];
  if (doc.command[dir].empty()) {
    *page = std::move(result);
    return true;
  }
  // A line that parses but belongs to the other direction is refused as well. Because parsing has
  // already written into result, it is rebuilt from the defaults.
  bool ok = ParsePageCommand(doc.command[dir], hostType, &result) && result.direction == dir;
  if (!ok) {
    result = DefaultConversionPage(dir, hostType);
    result.showResult = doc.showResult[dir] != 0;
    result.mapText = doc.mapText[dir];
  }
  *page = std::move(result);
  return ok;
}

ConversionPage SwapPagePair(const ConversionPage& page, char newHostType) {
  // The names, type, query, result flag and map are kept. Host-specific options return to the new
  // host type's defaults, and a random host kind becomes data.
  ConversionPage swapped = DefaultConversionPage(page.direction, newHostType);
  swapped.hostFile = page.hostFile;
  swapped.winFile = page.winFile;
  swapped.winType = WinTypeOf(page);
  swapped.hostKind = swapped.winType == kPageText ? kPageText : kPageData;
  swapped.query = page.query;
  swapped.showResult = page.showResult;
  swapped.mapText = page.mapText;
  return swapped;
}

// On PC-style hosts a text type pairs with a text host kind, and leaving text moves a text host
// kind to data. On other hosts hostKind is left alone.
void SetWinType(ConversionPage* page, int winType) {
  page->winType = Clamp(winType, kPageText, kPageRand);
  if (!IsPcStyleHost(page->hostType)) return;
  if (page->winType == kPageText)
    page->hostKind = kPageText;
  else if (page->hostKind == kPageText)
    page->hostKind = kPageData;
}

// This is the mirror of SetWinType, applied whatever the host type.
void SetHostKind(ConversionPage* page, int hostKind) {
  page->hostKind = Clamp(hostKind, kPageText, kPageRand);
  if (page->hostKind == kPageText)
    page->winType = kPageText;
  else if (page->winType == kPageText)
    page->winType = kPageData;
}

bool MapButtonEnabled(const ConversionPage& page) { return WinTypeOf(page) != kPageText; }

PageLayout LayoutOfPage(const ConversionPage& page) {
  PageLayout layout;
  const int dir = DirectionOf(page);
  const int type = WinTypeOf(page);
  const bool pc = IsPcStyleHost(page.hostType);
  layout.hostKinds = pc;
  layout.mapButton = MapButtonEnabled(page);
  // The Windows panel depends on type and direction. For example, a data page going host to
  // Windows gets OutputFormat.
  if (type == kPageText)
    layout.win = dir == 0 ? WinPanel::TabCompress : WinPanel::TabExpand;
  else if (type == kPageData)
    layout.win = dir == 0 ? WinPanel::OutputFormat : WinPanel::InputFormat;
  else
    layout.win = WinPanel::RecordLength;
  // Hosts that are not PC style choose their host panel by type alone.
  if (!pc) {
    layout.host = type == kPageText ? HostPanel::SizeAndCode : HostPanel::Size;
    return layout;
  }
  const int kind = HostKindOf(page);
  if (kind == kPageText)
    layout.host = dir == 0 ? HostPanel::TabExpand : HostPanel::TabCompress;
  else if (kind == kPageData)
    layout.host = dir == 0 ? HostPanel::InputFormat : HostPanel::OutputFormat;
  else
    layout.host = HostPanel::Size;
  // The host EOF control appears only on host '3' and never for a random host kind.
  layout.hostEof = page.hostType == '3' && kind != kPageRand;
  return layout;
}

ResultDisplay ResultDisplayOf(const ConversionPage& page, bool hostShiftJis) {
  ResultDisplay shown;
  const int type = WinTypeOf(page);
  if (DirectionOf(page) == 0) {
    // Rows are indexed by Windows type, with one pair of type numbers per row.
    static constexpr int kTypes[3][2] = {{5, 3}, {3, 5}, {4, 5}};
    shown.types[0] = kTypes[type][0];
    shown.types[1] = kTypes[type][1];
    if (type == kPageRand) {
      // The Windows record length as the conversion evaluates it ('$' is
      // the host record length).
      long value = EvaluateExpressionText(SizeText(page), 0,
                                          static_cast<unsigned>(Clamp(page.hostSize, 0, kHostSizeMax)));
      shown.recordLength = value > 0 ? static_cast<int>(value) : 0;
    }
    return shown;
  }
  const bool pc = IsPcStyleHost(page.hostType);
  // Hosts that are not PC style, and random host kinds, show the host record length. Other pages
  // show none, and their second type depends on hostShiftJis.
  if (!pc || HostKindOf(page) == kPageRand) {
    shown.types[0] = 1;
    shown.types[1] = 2;
    shown.recordLength = page.hostSize;
  } else {
    shown.types[0] = 0;
    shown.types[1] = hostShiftJis ? 5 : 2;
  }
  return shown;
}

}  // namespace zq
