// Makes the host files the text benchmarks convert (bench/run-bench.sh):
//   bench_text ank RECORDS FILE    80-byte EBCDIC records: numbers, upper-case
//                                  names, katakana, trailing blanks of varying length
//   bench_text kanji RECORDS FILE  80-byte IBM930 records with double-byte kanji
//                                  between 0x0E and 0x0F, as glibc iconv writes them
// The records cycle through a block of distinct ones, each with its own number,
// so that the files look like real data and compress poorly.
#include <iconv.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kRecord = 80;

bool ToIbm930(const std::string& utf8, std::string* out) {
  iconv_t cd = iconv_open("IBM930", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string buffer(utf8.size() * 4 + 16, '\0');
  char* ip = const_cast<char*>(utf8.data());
  size_t il = utf8.size();
  char* op = buffer.data();
  size_t ol = buffer.size();
  bool ok = iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) &&
            iconv(cd, nullptr, nullptr, &op, &ol) != static_cast<size_t>(-1);
  iconv_close(cd);
  if (ok) out->assign(buffer.data(), buffer.size() - ol);
  return ok;
}

// The distinct records of a kind (UTF-8), before the record number is put in.
std::vector<std::string> Texts(bool kanji) {
  const char* names[] = {"YAMADA TARO", "SUZUKI HANAKO", "SATO ICHIRO", "TAKAHASHI MISAKI",
                         "TANAKA KENJI", "WATANABE YUI", "ITO SHOTA", "NAKAMURA AOI"};
  const char* kana[] = {"ﾄｳｷｮｳﾄ", "ｵｵｻｶﾌ", "ﾎｯｶｲﾄﾞｳ", "ﾌｸｵｶｹﾝ", "ｱｲﾁｹﾝ", "ｷｮｳﾄﾌ"};
  // No full-width blanks: a host double-byte blank becomes two half-width
  // blanks on Windows, so the round trip would not give the same bytes back.
  const char* kanjiNames[] = {"山田太郎", "鈴木花子", "佐藤一郎", "高橋美咲",
                              "田中健二", "渡辺結衣", "伊藤翔太", "中村葵"};
  const char* places[] = {"東京都千代田区", "大阪府大阪市北区", "北海道札幌市", "福岡県福岡市",
                          "愛知県名古屋市", "京都府京都市"};
  std::vector<std::string> texts;
  for (int i = 0; i < 48; ++i) {
    std::string t;
    if (kanji) {
      t = std::string(kanjiNames[i % 8]) + " " + kana[i % 6] + " " + places[i % 6];
    } else {
      t = std::string(names[i % 8]) + " " + kana[i % 6] + " " + std::to_string(1000 + 37 * i);
      t += std::string(static_cast<size_t>(i % 13), ' ') + "X";
    }
    texts.push_back(t);
  }
  return texts;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || (std::strcmp(argv[1], "ank") != 0 && std::strcmp(argv[1], "kanji") != 0)) {
    std::fprintf(stderr, "usage: bench_text ank|kanji RECORDS FILE\n");
    return 2;
  }
  const bool kanji = std::strcmp(argv[1], "kanji") == 0;
  const long records = std::atol(argv[2]);
  std::FILE* out = std::fopen(argv[3], "wb");
  if (out == nullptr || records <= 0) {
    std::perror(argv[3]);
    return 1;
  }
  std::vector<std::string> block;
  for (const std::string& text : Texts(kanji)) {
    std::string host;
    if (!ToIbm930(text, &host) || host.size() > kRecord - 8) {
      std::fprintf(stderr, "cannot encode: %s\n", text.c_str());
      return 1;
    }
    host.insert(0, 8, '\x40');
    host.resize(kRecord, '\x40');
    block.push_back(host);
  }
  std::string chunk;
  chunk.reserve(1 << 20);
  for (long r = 0; r < records; ++r) {
    std::string record = block[static_cast<size_t>(r) % block.size()];
    // The record number in EBCDIC digits (0xF0-0xF9) at the start of the record.
    long n = r;
    for (int i = 6; i >= 0; --i, n /= 10) record[static_cast<size_t>(i)] = static_cast<char>(0xF0 + n % 10);
    chunk += record;
    if (chunk.size() >= (1 << 20) - kRecord) {
      if (std::fwrite(chunk.data(), 1, chunk.size(), out) != chunk.size()) return 1;
      chunk.clear();
    }
  }
  if (std::fwrite(chunk.data(), 1, chunk.size(), out) != chunk.size()) return 1;
  return std::fclose(out) == 0 ? 0 : 1;
}
