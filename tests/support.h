// Helpers shared by the unit tests.
#pragma once
#include <string>
#include <string_view>
#include <vector>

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
// "C1C240" -> the bytes (pairs without blanks).
std::string FromHex(const std::string& hex);

}  // namespace zq::test
