// Helpers shared by the unit tests.
#pragma once
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "command/frontend.h"

namespace zq::test {

// A fresh folder under /tmp, removed with everything in it at the end of the scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

// UTF-8 test text -> the CP932 bytes the system works in.
std::string Sj(std::string_view utf8);
// CP932 bytes -> UTF-8, for readable failure output.
std::string U8(std::string_view cp932);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, std::string_view bytes);
std::vector<unsigned char> Bytes(std::string_view s);

// Runs a shell command; returns its exit status and puts its stdout into *out.
int RunShell(const std::string& command, std::string* out = nullptr);

// Converts with glibc iconv, the reference nobody here wrote; false when
// iconv refuses any byte.
bool Iconv(const char* to, const char* from, const std::string& in, std::string* out);
// "C1 C2 40": bytes as hex pairs, for readable comparisons.
std::string HexOf(const std::string& s);

// Puts the process-wide state the core keeps between commands back to that of
// a fresh process: the run state (`showWindow` as given; no window open, no
// flags, the product title), the error state, the install directory (OS path
// ending in '/'), no code table name, no virtual drives, no first output file,
// and the parse cursor at the start of the CommandBuffer. A fixture calls it
// first and then sets what its tests need.
void ResetProcessState(const std::string& installDirectory, bool showWindow = true);

// A front end that records everything the core shows and answers its
// questions. Texts are kept in UTF-8 (box texts also as the CP932 bytes
// shown). A box with a choice takes the next of `boxAnswers`, else `answer`,
// else its first button; a query dialog takes the next of `dialogAnswers`,
// else "はい" (kIdYes).
class RecordingFrontend : public Frontend {
 public:
  struct Shown {
    int message;
    std::string text;  // UTF-8
  };
  void OpenProgress(std::string_view title) override;
  void Progress(int message, std::string_view text, std::string_view second) override;
  void WaitForClose() override;
  void CloseProgress() override;
  int MessageBox(int kind, std::string_view text, std::string_view caption, unsigned style) override;
  int DialogBox(int kind, std::string_view text, std::string_view caption, unsigned style,
                int dialogTemplate) override;
  void Percent(int percent) override;

  // The texts shown with one progress message number; the error lines.
  std::vector<std::string> Lines(int message) const;
  std::vector<std::string> Errors() const { return Lines(kPmErrorLine); }
  // Whether `events` holds this event, or one that begins so.
  bool Saw(const std::string& event) const;
  bool SawPrefix(const std::string& prefix) const;

  // Everything in order: "open <title>", "<message> <text>", "wait",
  // "close", "box <style> <caption> <text>", "dialog <text>".
  std::vector<std::string> events;
  std::vector<Shown> shown;           // the progress messages
  std::vector<std::string> boxes;     // message box texts
  std::vector<std::string> boxBytes;  // the same as CP932, as the core gave them
  std::vector<std::string> dialogs;
  std::vector<int> percents;
  std::deque<int> boxAnswers;
  std::deque<int> dialogAnswers;
  int answer = 0;                     // 0: the first button
  bool cancelOnSummary = false;       // the cancel button is pressed at the code table summary
  std::function<void(int, const std::string&)> onProgress;
  std::function<void(size_t)> onDialog;  // with the number of dialogs shown so far
  std::function<void(int)> onPercent;
};

}  // namespace zq::test
