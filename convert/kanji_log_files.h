// The unconverted-kanji log files: after each file converted without error the
// driver writes the log of its direction to "Zqglog.txt" (host -> Windows) or
// "Zqplog.txt" (Windows -> host) in the install directory, replacing the file.
#pragma once
#include <string>

namespace zq {

struct ConversionJob;

inline constexpr char kHostToWinLogName[] = "Zqglog.txt";
inline constexpr char kWinToHostLogName[] = "Zqplog.txt";

// The text of a log (CP932, CR LF line ends) from the direction's
// UnconvertedLogs entries. `from` and `to` are the input and output names of
// the file, `kind` the conversion kind ('T', 'D', 'R').
std::string KanjiLogText(int direction, char kind, const std::string& from, const std::string& to);

// Writes the log file of a direction. A failure is reported with code 9008
// ("ログファイルを作成できません．", "ログファイル書き込み中にエラーが発生しました．",
// "ログファイルがクローズできません．", the log path as fragment) and returns -1;
// it never changes the result of the conversion.
int WriteKanjiLogFile(int direction, char kind, const std::string& from, const std::string& to);

// The driver's call after a file: the job's direction, kind and file pair.
int WriteKanjiLog(const ConversionJob& job);

}  // namespace zq
