// Mixed IBM kanji fields: ConvertHostMixed / ConvertWinMixed against glibc
// iconv IBM930 <-> CP932 on the same data in one run. iconv gets its best
// case (the whole buffer in one call); ours converts record by record as
// GetText and PutText do. Prints MB/s of both and the ratio (ours / iconv).
#include <iconv.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "codes/code_tables.h"
#include "codes/kanji_convert.h"
#include "codes/kanji_tables.h"
#include "codes/mixed_field.h"
#include "command/errors.h"
#include "command/run_state.h"
#include "platform/drive_names.h"
#include "platform/paths.h"

namespace {

using namespace zq;
using Clock = std::chrono::steady_clock;

constexpr size_t kRecord = 80;        // host record length
constexpr size_t kRecords = 100000;   // 8 MB of host data
// Each direction reports the fastest of the three rounds.
constexpr int kRounds = 3;            // best of

std::string Iconv(const char* to, const char* from, const std::string& in) {
  iconv_t cd = iconv_open(to, from);
  // Room for three output bytes per input byte plus 16; 8,000,000 input bytes get 24,000,016.
  std::string out(in.size() * 3 + 16, '\0');
  char* ip = const_cast<char*>(in.data());
  size_t il = in.size();
  char* op = out.data();
  size_t ol = out.size();
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0) {
    std::fprintf(stderr, "bench_mixed: iconv %s -> %s failed\n", from, to);
    std::exit(1);
  }
  // The flush call with no input lets a stateful encoder write its closing bytes. The resize then
  // keeps only the bytes written.
  iconv(cd, nullptr, nullptr, &op, &ol);
  iconv_close(cd);
  out.resize(out.size() - ol);
  return out;
}

// Builds the code tables in memory with a single kanji method instead of loading a code table
// file. The ANK tables start as identity and then take the single-byte mapping from iconv.
void UseIbmMethod() {
  CurrentRun.showWindow = false;
  InstallDirectory = FindInstallDirectory();
  CodeTables& t = CurrentCodeTables;
  std::memset(&t, 0, sizeof t);
  std::memcpy(t.magic, "CCT", 3);
  t.version = '4';
  t.ankCode = 'E';
  t.ebcdicVariant = 'K';
  for (int i = 0; i < kAnkTableCount; ++i) std::memcpy(t.ankTables[i].map, kIdentityAnk, 256);
  for (int b = 0; b < 256; ++b) {  // the single-byte part of IBM930, from iconv
    std::string one(1, static_cast<char>(b));
    iconv_t cd = iconv_open("CP932", "IBM930");
    char out[8];
    char* ip = one.data();
    size_t il = 1;
    char* op = out;
    size_t ol = sizeof out;
    // A host byte is mapped only when iconv turns it into exactly one byte. Bytes that fail or
    // give more keep their identity mapping.
    if (iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && ol == sizeof out - 1) {
      t.ankTables[kEkToJis8].map[b] = static_cast<uint8_t>(out[0]);
      // When two host bytes give the same CP932 byte, the later one wins in the reverse table.
      t.ankTables[kJis8ToEk].map[static_cast<uint8_t>(out[0])] = static_cast<uint8_t>(b);
    }
    iconv_close(cd);
  }
  KanjiMethod& m = t.kanjiMethodList[0];
  std::memcpy(m.name, "IBM     ", 8);
  m.state = 'D';
  m.hostKanjiCode = kKanjiIbm;
  m.flags = kMethodEbcdic;
  m.extendedHandling = 1;
  m.kiLength = 1;
  m.ki[0] = 0x0E;
  m.koLength = 1;
  m.ko[0] = 0x0F;
  ApplyCodeTables();
  // ApplyCodeTables must find the IBM kanji tables in the install directory; without them the
  // benchmark exits with status 1.
  if (!KanjiTables.ibmLoaded) {
    std::fprintf(stderr, "bench_mixed: IBM tables not found in %s (build the zqdata target)\n", InstallDirectory.c_str());
    std::exit(1);
  }
}

// One iconv descriptor used for many conversions (reset before each).
struct Converter {
  iconv_t cd;
  Converter(const char* to, const char* from) : cd(iconv_open(to, from)) {}
  ~Converter() { iconv_close(cd); }
  std::string operator()(const std::string& in) {
    // The reset keeps the shift state of the previous record from carrying into this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string out(in.size() * 3 + 16, '\0');
    char* ip = const_cast<char*>(in.data());
    size_t il = in.size();
    char* op = out.data();
    size_t ol = out.size();
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0) std::exit(1);
    iconv(cd, nullptr, nullptr, &op, &ol);
    out.resize(out.size() - ol);
    return out;
  }
};

// Windows lines of mixed text: runs of kanji of JIS level 1 and 2 between
// runs of letters and digits, each line fitting one host record.
std::vector<std::string> MakeLines(std::string* hostRecords) {
  Converter toHost("IBM930", "CP932");
  std::vector<std::string> lines;
  uint32_t seed = 1;
  // A linear congruential step returning bits 8-23 of the new seed. The fixed start seed makes
  // every run produce the same data.
  auto rnd = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFF; };
  while (lines.size() < kRecords) {
    std::string line;
    size_t hostLength = 0;  // letters and digits 1 byte, kanji 2, SO and SI 1 each
    for (;;) {
      std::string piece;
      const int ank = 1 + rnd() % 6;
      for (int i = 0; i < ank; ++i) piece += static_cast<char>("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"[rnd() % 36]);
      const int kanji = 1 + rnd() % 8;
      for (int i = 0; i < kanji; ++i) {
        // Rows 0x30-0x73 (0x44 rows) and cells 0x21-0x7E (94 cells).
        uint16_t jis = static_cast<uint16_t>((0x30 + rnd() % 0x44) << 8 | (0x21 + rnd() % 94));
        if ((jis >> 8) == 0x4F && (jis & 0xFF) > 0x53) jis = 0x3021;  // the gap after level 1
        const uint16_t s = JisToShiftJis(jis);
        piece += static_cast<char>(s >> 8);
        piece += static_cast<char>(s & 0xFF);
      }
      // Letters and digits take 1 host byte each, kanji take 2, and the shift bytes around the
      // kanji run take 2. Three letters and four kanji add 3+8+2 = 13.
      const size_t add = ank + 2 * kanji + 2;
      // The piece that would pass 80 bytes is dropped and the line ends, so every line fits its
      // record by this count.
      if (hostLength + add > kRecord) break;
      line += piece;
      hostLength += add;
    }
    std::string host = toHost(line);
    // The converted record is checked against the record length as well; the benchmark exits if it
    // is longer.
    if (host.size() > kRecord) std::exit(1);
    // Host records are padded with 0x40 to exactly 80 bytes. The Windows lines keep no padding.
    host.resize(kRecord, '\x40');
    lines.push_back(line);
    *hostRecords += host;
  }
  return lines;
}

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

}  // namespace

int main() {
  UseIbmMethod();
  std::string host;
  const std::vector<std::string> lines = MakeLines(&host);
  std::string win;
  for (const std::string& l : lines) win += l;
  // MB/s in this direction is counted on host bytes.
  const double mb = static_cast<double>(host.size()) / 1e6;

  // Host -> Windows.
  std::vector<uint8_t> line(kRecord * 2);
  // The large start values let the first round's times become the minimum.
  double ours = 1e9, theirs = 1e9;
  // Every result is folded into the printed checksum, so the conversion work is not discarded.
  size_t checksum = 0;
  for (int round = 0; round < kRounds; ++round) {
    auto t0 = Clock::now();
    for (size_t r = 0; r < kRecords; ++r) {
      MixedFieldJob job;
      // Each 80-byte record is converted on its own into a buffer of twice the record length, as
      // record-by-record conversion would do.
      job.input = reinterpret_cast<const uint8_t*>(host.data()) + r * kRecord;
      job.inputLength = kRecord;
      job.output = line.data();
      job.outputSize = line.size();
      job.textMode = true;
      ConvertHostMixed(job);
      checksum += job.outputLength;
    }
    auto t1 = Clock::now();
    const std::string ref = Iconv("CP932", "IBM930", host);
    auto t2 = Clock::now();
    checksum += ref.size();
    ours = std::min(ours, Seconds(t0, t1));
    theirs = std::min(theirs, Seconds(t1, t2));
  }
  std::printf("host->win  ConvertHostMixed %8.1f MB/s   iconv IBM930->CP932 %8.1f MB/s   ratio %.2f\n",
              mb / ours, mb / theirs, theirs / ours);

  // Windows -> host.
  const double wmb = static_cast<double>(win.size()) / 1e6;
  std::vector<uint8_t> record(kRecord);
  ours = 1e9;
  theirs = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    auto t0 = Clock::now();
    for (const std::string& l : lines) {
      MixedFieldJob job;
      job.input = reinterpret_cast<const uint8_t*>(l.data());
      job.inputLength = l.size();
      job.output = record.data();
      job.outputSize = record.size();
      ConvertWinMixed(job);
      // Reading the first output byte folds each conversion's result into the checksum.
      checksum += record[0];
    }
    auto t1 = Clock::now();
    const std::string ref = Iconv("IBM930", "CP932", win);
    auto t2 = Clock::now();
    checksum += ref.size();
    ours = std::min(ours, Seconds(t0, t1));
    theirs = std::min(theirs, Seconds(t1, t2));
  }
  std::printf("win->host  ConvertWinMixed  %8.1f MB/s   iconv CP932->IBM930 %8.1f MB/s   ratio %.2f\n",
              wmb / ours, wmb / theirs, theirs / ours);
  std::printf("(ratio > 1: ours is faster; checksum %zu)\n", checksum);
  return 0;
}
