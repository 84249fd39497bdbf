// The conversion preview of the simple map editor (see the header).
#include "app/map_preview.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/system_file.h"
#include "codes/code_tables.h"
#include "codes/unconverted_log.h"
#include "command/errors.h"
#include "command/frontend.h"
#include "command/messages.h"
#include "convert/driver.h"
#include "convert/line_services.h"
#include "map/data_commands.h"
#include "map/map_flatten.h"
#include "map/map_program.h"
#include "map/map_runtime.h"
#include "platform/encoding.h"
#include "platform/file_io.h"
#include "platform/paths.h"

namespace zq {

namespace {

// HexText shows at most this many bytes and then appends "...". For example, 31 bytes give 30 hex
// pairs followed by "...".
inline constexpr size_t kHexBytesShown = 30;
// WinText counts characters, not bytes: a CP932 double-byte pair counts as one of these 60.
inline constexpr size_t kTextCharsShown = 60;
// Instructions one previewed record may execute: a map that loops without
// end still shows what it did up to there.
inline constexpr uint64_t kPreviewStepLimit = 1000000;
// This is the output capacity when the preview puts to a host file of lines (hostLines). Start
// caps it at kMapRecordSize.
inline constexpr uint32_t kLinesHostCapacity = 256;

// This decides how ReadRecord reaches a record: fixed forms read at record number × record length,
// while Lines counts lines from the start of the file.
enum class SourceForm { HostFixed, WinFixed, Lines };

// A get reads PC-style host data pages as lines and any other host file as fixed records. A put
// reads a random Windows file as fixed records and anything else as lines.
SourceForm SourceFormOf(const MapPreviewSubject& s) {
  const bool hostData = s.pcStyleHost && s.page.hostKind == kPageData;
  if (s.direction == Direction::HostToWin) return hostData ? SourceForm::Lines : SourceForm::HostFixed;
  return s.random ? SourceForm::WinFixed : SourceForm::Lines;
}

// Only trailing spaces are removed. This drops the space HexText writes after its last pair, and
// the space of " ..." when nothing follows it.
std::string TrimBlanks(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Both texts come from the message table; the caller adds focusRecordControl or row where the box
// needs them.
PreviewBox Box(Msg message, Msg caption, unsigned style) {
  PreviewBox box;
  box.text = MsgText(message);
  box.caption = MsgText(caption);
  box.style = style;
  return box;
}

// A row an item is shown on: one with a data format whose item is not one
// that only steers (BY).
bool ShowsAnItem(const MapGridRow& row) { return IsFormatRow(row.kind) && row.kind != kRowBy; }

// A tab or space input form gives its own character; every other form splits at commas.
uint8_t DelimiterOf(int form) { return form == kPreviewTab ? '\t' : form == kPreviewSpace ? ' ' : ','; }

}  // namespace

// The dialog's record control holds an input form for a lines source and a record length for a
// fixed one.
PreviewRecordControl RecordControlOf(const MapPreviewSubject& subject) {
  return SourceFormOf(subject) == SourceForm::Lines ? PreviewRecordControl::InputForm
                                                    : PreviewRecordControl::RecordLength;
}

// This is the control's initial value, chosen by the same source form that Start later reads it
// with.
int PresetRecordControl(const MapPreviewSubject& subject) {
  const ConversionPage& page = subject.page;
  switch (SourceFormOf(subject)) {
    case SourceForm::HostFixed:
      return page.hostSize;
    case SourceForm::WinFixed: {
      // An empty Windows size text is evaluated as "$", and a negative host size is passed as 0. A
      // result outside kHostSizeMin..kHostSizeMax presets 0.
      std::string text = page.winSize.empty() ? std::string("$") : page.winSize;
      long v = EvaluateExpressionText(text, 0, static_cast<unsigned>(page.hostSize < 0 ? 0 : page.hostSize));
      return v >= kHostSizeMin && v <= kHostSizeMax ? static_cast<int>(v) : 0;
    }
    case SourceForm::Lines: {
      int format = subject.direction == Direction::HostToWin ? page.hostFormat : page.winFormat;
      // A page format outside 0..kInputFormats-1 falls back to kPreviewPrint, the undelimited
      // form.
      return format >= 0 && format < kInputFormats ? format : kPreviewPrint;
    }
  }
  // Reached only for a SourceForm value outside the enum.
  return 0;
}

// Everything a running preview holds; allocated once when it starts.
struct MapPreview::State {
  // This is a copy, so the preview keeps its settings even if the page changes while it runs.
  MapPreviewSubject subject;
  SourceForm form = SourceForm::HostFixed;
  MapGridRows rows;
  MapProgram program;
  std::string osPath;
  // This is set only for the fixed forms, from the record control, which Start checks against
  // kHostSizeMin..kHostSizeMax.
  uint32_t recordLength = 0;  // fixed records
  int inputForm = kPreviewPrint;
  // This is a ceiling division, so a short last record counts. For example, 250 bytes with length
  // 100 give 3. It stays -1 for the other forms, and Show and Key then give no count or limit.
  long recordCount = -1;      // host fixed records only
  // When set, Key refuses to move to the next record.
  bool endMarked = false;     // the record shown ended the data
  // The output record's size and fill byte; Show resets the output record to these before each
  // run.
  uint32_t capacity = 0;
  uint8_t fill = 0x20;
  MapConversionSettings settings;

  InputRecord input;
  OutputRecord output;
  MapRunState run;
  LineReader reader;
  FileReader file;
  std::vector<uint8_t> record;  // a fixed record as read
  // One item the observer kept, with copies of its consumed and written bytes so they outlive the
  // run.
  struct Step {
    uint8_t opcode;
    uint32_t inputPosition, outputPosition;
    std::vector<uint8_t> consumed, written;
  };
  std::vector<Step> steps;
  // This is reset by each Show. The steps vector only grows, so entries are reused across records
  // and views.
  size_t stepCount = 0;  // steps used by the record shown (the vectors are kept)
  // This caps the kept steps: an item beyond the last row that can show one is dropped.
  size_t placeable = 0;  // rows an item can be shown on
};

// A throwaway ConversionJob with the direction and 'R' or 'D' resolves the first input the way the
// conversion would, but quietly. An empty operand, a failed resolution, a failed stat or a
// directory all give the side's unreadable box.
bool ResolvePreviewSource(const MapPreviewSubject& subject, std::string* name, PreviewBox* box) {
  const bool get = subject.direction == Direction::HostToWin;
  auto job = std::make_unique<ConversionJob>();
  ResetConversionJob(*job, subject.direction, subject.random ? 'R' : 'D', nullptr);
  job->inputOperand = get ? subject.page.hostFile : subject.page.winFile;
  std::string found, failure;
  struct stat st;
  if (job->inputOperand.empty() || ResolveFirstInputQuiet(*job, found, &failure) != 0 ||
      stat(ToOsPath(found).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
    *box = Box(get ? Msg::PreviewHostUnreadable : Msg::PreviewWinUnreadable, Msg::CaptionPreview,
               kMbOk | kMbIconError);
    return false;
  }
  *name = std::move(found);
  return true;
}

MapPreview::MapPreview() = default;
MapPreview::~MapPreview() = default;

// Each byte becomes two uppercase hex digits, high nibble first, followed by a space.
std::string MapPreview::HexText(const uint8_t* bytes, size_t n) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (size_t i = 0; i < n && i < kHexBytesShown; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
    text += ' ';
  }
  if (n > kHexBytesShown) text += "...";
  return TrimBlanks(std::move(text));
}

// A CP932 lead byte followed by a valid trail byte is kept as a pair. Printable ASCII and
// half-width katakana (0xA1-0xDF) are kept, and any other byte, including a lead byte at the end,
// becomes '.'. For example, 0x41 0x0A shows "A.". " ..." marks bytes left after 60 characters.
std::string MapPreview::WinText(const uint8_t* bytes, size_t n) {
  std::string text;
  size_t i = 0;
  for (size_t chars = 0; i < n && chars < kTextCharsShown; ++chars) {
    const uint8_t b = bytes[i];
    if (IsCp932Lead(b) && i + 1 < n && IsCp932Trail(bytes[i + 1])) {
      text += static_cast<char>(b);
      text += static_cast<char>(bytes[i + 1]);
      i += 2;
      continue;
    }
    const bool single = (b >= 0x20 && b < 0x7F) || (b >= 0xA1 && b <= 0xDF);
    text += single ? static_cast<char>(b) : '.';
    ++i;
  }
  if (i < n) text += " ...";
  return TrimBlanks(std::move(text));
}

// Stop comes first, so a failed start leaves no earlier preview running. Every failure below
// resets state_ before returning, and on_ is set only once every step has passed.
bool MapPreview::Start(const MapPreviewSubject& subject, const MapGridRows& rows, int recordControlValue,
                       PreviewBox* box) {
  Stop();
  *box = PreviewBox{};
  auto state = std::make_unique<State>();
  State& s = *state;
  s.subject = subject;
  s.form = SourceFormOf(subject);
  const ConversionPage& page = subject.page;
  const bool get = subject.direction == Direction::HostToWin;

  // 1. The record length, where the control holds one.
  if (s.form != SourceForm::Lines) {
    // Out of range, the box asks to focus the record control so the user can correct the value.
    if (recordControlValue < kHostSizeMin || recordControlValue > kHostSizeMax) {
      *box = Box(Msg::HostSizeRange, Msg::CaptionRecordLength, kMbOk | kMbIconWarning);
      box->focusRecordControl = true;
      return false;
    }
    s.recordLength = static_cast<uint32_t>(recordControlValue);
  } else {
    // For a lines source the control holds an input form, and one out of range falls back to
    // kPreviewPrint.
    s.inputForm = recordControlValue >= 0 && recordControlValue < kInputFormats ? recordControlValue : kPreviewPrint;
  }

  // 2. The source file, as the conversion would find it, without a trace.
  std::string name;
  if (!ResolvePreviewSource(subject, &name, box)) return false;
  s.osPath = ToOsPath(name);
  sourceName_ = ShownPath(name);

  // The output capacity and the settings the items read, as the conversion has them.
  const bool hostLines = subject.pcStyleHost && page.hostKind == kPageData;
  // For a get, a random Windows output is sized from the Windows size text evaluated with the host
  // length. Other output uses kMapRecordSize and is filled with ASCII spaces, while random output
  // is filled with zeros.
  if (get) {
    const int hostLength = s.form == SourceForm::HostFixed ? recordControlValue : page.hostSize;
    s.capacity = subject.random ? EvaluateSizeText(page.winSize, hostLength) : kMapRecordSize;
    s.fill = subject.random ? 0x00 : 0x20;
    // Delimited output follows any nonzero Windows format, and compression applies only to formats
    // 1-3.
    s.settings.delimitedOutput = !subject.random && page.winFormat != 0;
    s.settings.compress = s.settings.delimitedOutput && page.winFormat <= 3;
    s.settings.hostFileData = subject.pcStyleHost ? hostLines : !subject.random;
    s.settings.hostDelimited = s.form == SourceForm::Lines && s.inputForm != kPreviewPrint;
  } else {
    // For a put, the output is limited to the host line capacity or the host record size, never
    // more than kMapRecordSize. It is filled with the code table's host ANK blank unless the file
    // is random.
    s.capacity = hostLines ? kLinesHostCapacity : static_cast<uint32_t>(page.hostSize);
    if (s.capacity > kMapRecordSize) s.capacity = kMapRecordSize;
    s.fill = subject.random ? 0x00 : CodeValues.hostAnkBlank;
    s.settings.delimitedOutput = hostLines && page.hostFormat != 0;
    s.settings.compress = s.settings.delimitedOutput && page.hostFormat <= 3;
    s.settings.hostFileData = subject.pcStyleHost ? hostLines : !subject.random;
    s.settings.hostDelimited = s.settings.delimitedOutput;
  }
  s.settings.randomFile = subject.random;
  s.rows = rows;
  for (const MapGridRow& row : rows) s.placeable += ShowsAnItem(row) ? 1 : 0;
  // state_ must be in place here because ReadRecord works through it.
  state_ = std::move(state);

  // 3. The first record.
  switch (ReadRecord(0)) {
    case ReadResult::Read:
      break;
    case ReadResult::End:
      state_.reset();
      *box = Box(Msg::PreviewEmptySource, Msg::CaptionPreview, kMbOk | kMbIconError);
      return false;
    case ReadResult::OpenFailed:
      state_.reset();
      *box = Box(Msg::PreviewCannotOpen, Msg::CaptionPreview, kMbOk | kMbIconError);
      return false;
    case ReadResult::CloseFailed:
      state_.reset();
      *box = Box(Msg::PreviewCannotClose, Msg::CaptionPreview, kMbOk | kMbIconError);
      return false;
  }

  // 4. The map of the rows, as the editor's OK would write it.
  MapGeneration generation = GenerateMapText(rows, subject.direction, subject.pcStyleHost);
  if (!generation.ok) {
    state_.reset();
    box->text = MsgText(generation.message);
    box->caption = FormatMsgArgs(generation.caption, {generation.row});
    box->style = kMbOk | kMbIconWarning;
    box->row = generation.row;
    return false;
  }
  FlatMapText flat = FlattenMapText(generation.text, true);
  state_->program = CompileMap(flat.text.c_str(), 0, subject.direction);
  // Compilation must succeed and stop at the text's terminating zero. Otherwise the preview ends
  // with the box still cleared from the start.
  if (state_->program.error != 0 || flat.text[state_->program.errorPosition] != '\0') {
    state_.reset();
    return false;
  }

  // 5, 6. Record 1 in the before view.
  on_ = true;
  record_ = 0;
  after_ = false;
  status_.clear();
  Show();
  return true;
}

void MapPreview::Stop() {
  on_ = false;
  state_.reset();
  cells_.clear();
  heading_.clear();
  status_.clear();
}

// Each call reads one record by its zero-based number into s.input and sets endMarked. End means
// that no record is there.
MapPreview::ReadResult MapPreview::ReadRecord(int number) {
  State& s = *state_;
  if (s.form != SourceForm::Lines) {
    // One open, one positioned read and one close per record.
    const int fd = open(s.osPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ReadResult::OpenFailed;
    struct stat st;
    if (fstat(fd, &st) == 0 && s.form == SourceForm::HostFixed)
      s.recordCount = static_cast<long>((static_cast<uint64_t>(st.st_size) + s.recordLength - 1) / s.recordLength);
    s.record.assign(s.recordLength, 0);
    const off_t at = static_cast<off_t>(number) * static_cast<off_t>(s.recordLength);
    size_t got = 0;
    bool failed = false;
    // pread retries on EINTR. A read error or end of file stops the loop with what was gathered,
    // and a failure or no bytes at all is End.
    while (got < s.recordLength) {
      ssize_t n = pread(fd, s.record.data() + got, s.recordLength - got, at + static_cast<off_t>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) failed = true;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    if (close(fd) != 0) return ReadResult::CloseFailed;
    if (failed || got == 0) return ReadResult::End;
    bool end = got < s.recordLength;
    // With winEof, the end mark cuts the record there and marks the end of the data. Record 0
    // beginning with the mark is still shown, as an empty record.
    if (s.form == SourceForm::WinFixed && s.subject.page.winEof) {
      void* mark = std::memchr(s.record.data(), kEofMark, got);
      if (mark != nullptr) {
        got = static_cast<size_t>(static_cast<uint8_t*>(mark) - s.record.data());
        end = true;
        if (got == 0 && number > 0) return ReadResult::End;  // nothing of this record is data
      }
    }
    LoadInputRecord(s.input, s.record.data(), static_cast<uint32_t>(got), s.recordLength);
    s.endMarked = end;
    return ReadResult::Read;
  }

  // Lines: from the start of the file, passing over `number` lines.
  if (s.file.Open(s.osPath) != 0) return ReadResult::OpenFailed;
  const bool get = s.subject.direction == Direction::HostToWin;
  const ConversionPage& page = s.subject.page;
  const bool euc = CodeValues.hostKanjiCode == kKanjiEuc;
  const bool delimited = s.inputForm != kPreviewPrint;
  if (get) {
    // "/HostEOF" is the commands' default; only the pages of host '3' choose.
    const bool hostEof = page.hostType == '3' ? page.hostEof : true;
    ResetLineReader(s.reader, &s.file, hostEof && CodeValues.hostKanjiCode == kKanjiShiftJis, false,
                    page.hostTab ? page.hostTabInterval : 0);
  } else {
    // For a put, tabs are expanded only in the undelimited form.
    ResetLineReader(s.reader, &s.file, page.winEof, true, page.winTab && !delimited ? page.winTabInterval : 0);
  }
  ReadResult result = ReadResult::End;
  {
    ReportCapture quiet;  // a read error ends the data here, without a box or a log line
    for (int i = 0; i <= number; ++i) {
      long got;
      if (delimited) {
        // Each delimited read loads its line into s.input, so after the loop it holds the line
        // that was asked for.
        got = ReadDelimitedLine(s.reader, DelimiterOf(s.inputForm), s.input);
      } else {
        int n = ReadLine(s.reader);
        // ReadLine's -2 is the end of the data (0), and any other negative result counts as a
        // failure (-1). Either one stops the loop.
        got = n >= 0 ? 1 : n == -2 ? 0 : -1;
        if (n >= 0 && i == number) {
          // Trailing blanks are trimmed only from host input, by the host kanji code's rules.
          size_t kept = get ? TrimTrailingBlanks(s.reader.line, static_cast<size_t>(n), euc ? kTrimEuc : kTrimShiftJis)
                            : static_cast<size_t>(n);
          LoadInputRecord(s.input, s.reader.line, static_cast<uint32_t>(kept), static_cast<uint32_t>(kept));
        }
      }
      if (got <= 0) break;
      if (i == number) result = ReadResult::Read;
    }
  }
  // Lines never mark the end in advance; moving past the last line finds it through an End result.
  s.endMarked = false;
  if (s.file.Close() != 0) return ReadResult::CloseFailed;
  return result;
}

void MapPreview::Show() {
  State& s = *state_;
  const bool get = s.subject.direction == Direction::HostToWin;
  const bool lines = s.form == SourceForm::Lines;

  // For example, record_ 2 of 5 host records gives the heading text followed by "3/5".
  heading_ = MsgText(lines ? (after_ ? Msg::PreviewHeadingLinesAfter : Msg::PreviewHeadingLinesBefore)
                           : (after_ ? Msg::PreviewHeadingAfter : Msg::PreviewHeadingBefore));
  heading_ += std::to_string(record_ + 1);
  if (s.recordCount >= 0) heading_ += "/" + std::to_string(s.recordCount);
  heading_ += MsgText(Msg::PreviewHeadingEnd);

  // The run, from a fresh state, watched item by item.
  s.stepCount = 0;
  s.input.position = 0;
  if (s.input.fieldCount > 0) SelectInputField(s.input, 0);
  ResetOutputRecord(s.output, s.capacity, s.fill);
  s.run.input = &s.input;
  s.run.output = &s.output;
  s.run.settings = s.settings;
  s.run.sysRecNum = record_ + 1;
  s.run.stepLimit = kPreviewStepLimit;
  s.run.observerContext = &s;
  // The lambda captures nothing, so it can serve as a plain function pointer, and it reaches the
  // state through observerContext.
  s.run.observer = [](void* context, const MapRunState&, const MapItemStep& step) {
    State& st = *static_cast<State*>(context);
    // Only what can be shown is kept: items of their own, as many as there are rows for them.
    if (IsMapSteeringItem(st.subject.direction, step.opcode) || st.stepCount >= st.placeable) return;
    // A new entry is added only when no kept entry is left to reuse.
    if (st.stepCount == st.steps.size()) st.steps.emplace_back();
    State::Step& kept = st.steps[st.stepCount++];
    kept.opcode = step.opcode;
    kept.inputPosition = step.inputPosition;
    kept.outputPosition = step.outputPosition;
    kept.consumed.assign(step.consumed.begin(), step.consumed.end());
    kept.written.assign(step.written.begin(), step.written.end());
  };
  // The preview converts nothing for real: the unconverted-kanji logs stay as they were.
  auto logs = std::make_unique<UnconvertedKanjiLog[]>(2);
  logs[0] = UnconvertedLogs[0];
  logs[1] = UnconvertedLogs[1];
  const KanjiLogSite site = LogSite;
  RunMapRecord(s.run, s.program);
  UnconvertedLogs[0] = logs[0];
  UnconvertedLogs[1] = logs[1];
  LogSite = site;

  // The items on the rows.
  const bool inputIsHost = get;
  auto shownAs = [&](const std::vector<uint8_t>& bytes, bool host) {
    return host ? HexText(bytes.data(), bytes.size()) : WinText(bytes.data(), bytes.size());
  };
  cells_.clear();
  const int rowCount = static_cast<int>(s.rows.size());
  int last = -1;
  // Each kept step goes to the next row after the previous one that can show an item. For example,
  // rows of kinds item, BY, item take steps on rows 0 and 2.
  for (size_t i = 0; i < s.stepCount; ++i) {
    const State::Step& step = s.steps[i];
    int row = last + 1;
    while (row < rowCount && !ShowsAnItem(s.rows[row])) ++row;
    if (row >= rowCount) break;
    PreviewCell cell;
    cell.row = row;
    cell.input = std::to_string(step.inputPosition);
    cell.output = std::to_string(step.outputPosition);
    // The after view shows written bytes in the output side's style, and the before view shows
    // consumed bytes in the input side's style: hex for host data, text for Windows data.
    cell.data = after_ ? shownAs(step.written, !inputIsHost) : shownAs(step.consumed, inputIsHost);
    cells_.push_back(std::move(cell));
    last = row;
  }
  // What the map left of the input.
  const uint32_t from = s.input.begin + s.input.position;
  // Input the map did not consume goes on the row after the last item, if that row exists within
  // the grid.
  if (from < s.input.size && last + 1 < rowCount && last + 1 < kMapGridRows) {
    PreviewCell cell;
    cell.row = last + 1;
    std::vector<uint8_t> rest(s.input.bytes + from, s.input.bytes + s.input.size);
    cell.data = shownAs(rest, inputIsHost);
    cells_.push_back(std::move(cell));
  }
}

PreviewKeyResult MapPreview::Key(char key) {
  PreviewKeyResult result;
  if (!on_) return result;
  State& s = *state_;
  // '0' switches between the before and after views of the same record.
  if (key == '0') {
    after_ = !after_;
    status_.clear();
    Show();
    return result;
  }
  if (key == '1' || key == '2') {
    const bool next = key == '2';
    // Next is refused at an end mark or at the counted last record, and previous is refused at
    // record 0. Both give a status line and a beep.
    const bool refused = next ? s.endMarked || (s.recordCount >= 0 && record_ + 1 >= s.recordCount) : record_ == 0;
    if (!refused) {
      const int target = next ? record_ + 1 : record_ - 1;
      switch (ReadRecord(target)) {
        case ReadResult::Read:
          record_ = target;
          status_.clear();
          Show();
          return result;
        case ReadResult::End:
          // A record that cannot be read (the file changed under the
          // preview) ends the move as the end of the data does.
          status_ = MsgText(Msg::PreviewAtEnd);
          result.beep = true;
          // The failed read may have overwritten s.input, so the shown record is read again before
          // Show.
          ReadRecord(record_);  // the shown record stays the one in the input
          Show();
          return result;
        case ReadResult::OpenFailed:
          // ended tells the caller the preview cannot go on; the box explains why.
          result.ended = true;
          result.box = Box(Msg::PreviewCannotOpen, Msg::CaptionPreview, kMbOk | kMbIconError);
          return result;
        case ReadResult::CloseFailed:
          result.ended = true;
          result.box = Box(Msg::PreviewCannotClose, Msg::CaptionPreview, kMbOk | kMbIconError);
          return result;
      }
    }
    status_ = MsgText(next ? Msg::PreviewAtEnd : Msg::PreviewAtFirst);
    result.beep = true;
    return result;
  }
  // Any other key only beeps and reports that the preview allows no editing.
  status_ = MsgText(Msg::PreviewNoEditing);
  result.beep = true;
  return result;
}

// Four lines while the preview is on: caption, source, status, and the legend. An empty status
// shows the no-editing message. The legend names the view that '0' switches to.
std::vector<std::string> MapPreview::GuideLines() const {
  std::vector<std::string> lines;
  if (!on_) return lines;
  lines.push_back(MsgText(Msg::CaptionPreview));
  lines.push_back(MsgText(Msg::PreviewSourceLabel) + sourceName_);
  lines.push_back(status_.empty() ? MsgText(Msg::PreviewNoEditing) : status_);
  lines.push_back(MsgText(after_ ? Msg::PreviewLegendBefore : Msg::PreviewLegendAfter) + "    " +
                  MsgText(Msg::PreviewLegendPrevious) + "    " + MsgText(Msg::PreviewLegendNext));
  return lines;
}

}  // namespace zq
