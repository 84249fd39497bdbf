// The layers of the core, from the ground up: platform, command, drives,
// codes, convert, map, app, tools. A file may include its own folder and the
// folders below it, never one above it, never the GUI folders, and never a Qt
// header (the Qt parts live in app/automation/ and gui/, outside the core).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace zq {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kLayers = {"platform", "command", "drives", "codes",
                                          "convert",  "map",     "app",    "tools"};
// Folders of the tree that are no core layer: nothing in the core reaches them.
const std::vector<std::string> kAbove = {"gui", "editors", "settings", "resources"};
// Parts of core folders built outside the core library (Qt).
const std::vector<std::string> kNotCore = {"app/automation"};

int RankOf(const std::string& folder) {
  for (size_t i = 0; i < kLayers.size(); ++i)
    if (kLayers[i] == folder) return static_cast<int>(i);
  for (const std::string& above : kAbove)
    if (above == folder) return static_cast<int>(kLayers.size());
  return -1;  // not a folder of the tree (a system header's path)
}

bool IsSource(const fs::path& p) {
  const std::string ext = p.extension().string();
  return ext == ".cpp" || ext == ".h" || ext == ".def";
}

bool Excluded(const std::string& relative) {
  for (const std::string& part : kNotCore)
    if (relative.rfind(part + "/", 0) == 0) return true;
  return false;
}

// "file: #include ..." for every include of the core that breaks the order.
std::vector<std::string> Violations(const fs::path& root) {
  static const std::regex kInclude(R"re(^\s*#\s*include\s*([<"])([^>"]+)[>"])re");
  static const std::regex kQt(R"re(^(Q[A-Za-z]|q[a-z]+\.h$|Qt))re");
  std::vector<std::string> found;
  for (size_t rank = 0; rank < kLayers.size(); ++rank) {
    const fs::path folder = root / kLayers[rank];
    if (!fs::exists(folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (!entry.is_regular_file() || !IsSource(entry.path())) continue;
      const std::string relative = fs::relative(entry.path(), root).generic_string();
      if (Excluded(relative)) continue;
      std::ifstream in(entry.path());
      std::string line;
      while (std::getline(in, line)) {
        std::smatch m;
        if (!std::regex_search(line, m, kInclude)) continue;
        const std::string target = m[2];
        if (std::regex_search(target, kQt)) {
          found.push_back(relative + ": " + line + " (Qt in the core)");
          continue;
        }
        const size_t slash = target.find('/');
        if (slash == std::string::npos) continue;
        const int targetRank = RankOf(target.substr(0, slash));
        if (targetRank > static_cast<int>(rank))
          found.push_back(relative + ": " + line + " (a layer above " + kLayers[rank] + ")");
      }
    }
  }
  return found;
}

TEST(LayersTest, CoreFoldersIncludeOnlyTheirOwnAndLowerLayers) {
  const fs::path root(ZQ_SOURCE_DIR);
  ASSERT_TRUE(fs::exists(root / "platform" / "paths.h")) << root;
  std::vector<std::string> violations = Violations(root);
  std::string all;
  for (const std::string& v : violations) all += v + "\n";
  EXPECT_TRUE(violations.empty()) << all;
}

// The check itself: a tree with an upward include, a Qt header and a GUI
// folder include is caught; an own-layer and a lower-layer include are not.
TEST(LayersTest, TheCheckFindsWhatBreaksTheOrder) {
  const fs::path root = fs::temp_directory_path() / ("zq_layers_" + std::to_string(::getpid()));
  fs::remove_all(root);
  auto write = [&](const std::string& relative, const std::string& text) {
    fs::create_directories((root / relative).parent_path());
    std::ofstream(root / relative) << text;
  };
  write("platform/ok.h", "#include <string>\n#include \"platform/other.h\"\n");
  write("convert/ok.cpp", "#include \"codes/code_tables.h\"\n#include \"command/errors.h\"\n");
  write("command/up.cpp", "#include \"convert/driver.h\"\n");
  write("map/qt.cpp", "#include <QtCore/QString>\n");
  write("app/gui.cpp", "  # include \"gui/main_window.h\"\n");
  write("app/automation/server.cpp", "#include <QtDBus/QDBusConnection>\n");
  std::vector<std::string> violations = Violations(root);
  fs::remove_all(root);
  ASSERT_EQ(violations.size(), 3u);
  std::string all;
  for (const std::string& v : violations) all += v + "\n";
  EXPECT_NE(all.find("command/up.cpp"), std::string::npos) << all;
  EXPECT_NE(all.find("map/qt.cpp"), std::string::npos) << all;
  EXPECT_NE(all.find("app/gui.cpp"), std::string::npos) << all;
}

}  // namespace
}  // namespace zq
