/*
 * Checks whether a display is named, and replaces this process by a program from the running
 * executable's folder, keeping the same arguments.
 */
#include "app/hand_over.h"

#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace zq {

bool DisplayNamed() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

int ExecSiblingProgram(const char* program, char** argv) {
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return -1;
  std::string path(self, static_cast<size_t>(n));
  // Keeps everything up to and including the last '/', which is the executable's folder.
  path.resize(path.rfind('/') + 1);
  path += program;
  execv(path.c_str(), argv);
  return -1;
}

}  // namespace zq
