// Shared set-up of the fuzz targets.
//
// Every target runs the real start-up once against a private install folder
// (copies of the delivered data, ZQ_HOME pointing at it) and starts every
// input from the same state: errors, run state, virtual drives and the
// default code tables reset, the work folder emptied and made the current
// directory while the input runs.
//
// Targets whose input names files (command lists, parameter files, documents)
// run commands that create and overwrite files wherever a name points. Their
// process first moves into a mount namespace of its own in which every mount
// is read-only except the work folder and libFuzzer's own output (corpus and
// artifacts), so that a fuzzed "X:\etc\..." cannot touch the machine even when
// the fuzzer runs as root. Where no namespace can be had, those targets skip
// the steps that could write (they say so once on stderr).
#pragma once
#include <fcntl.h>
#include <ftw.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "codes/code_tables.h"
#include "codes/kanji_tables.h"
#include "codes/mixed_field.h"
#include "codes/unconverted_log.h"
#include "command/errors.h"
#include "command/frontend.h"
#include "command/run_state.h"
#include "platform/drive_names.h"

namespace zq::fuzz {

struct Sandbox {
  std::string root;      // $TMPDIR/zq-fuzz-XXXXXX
  std::string install;   // root + "/install/": ZQ_HOME
  std::string work;      // root + "/work": the current directory during an input
  std::string startDir;  // libFuzzer's own current directory
  bool lockedDown = false;
  CodeTables startTables{};
  std::string startTableName;
};
inline Sandbox gSandbox;

// Takes the first button of every question, as a run without a person does,
// and counts what was shown, so that a target can tell that a failure was
// reported somewhere.
class CountingFrontend : public SilentFrontend {
 public:
  int MessageBox(int kind, std::string_view text, std::string_view caption,
                 unsigned style) override {
    ++shown;
    return SilentFrontend::MessageBox(kind, text, caption, style);
  }
  void Progress(int message, std::string_view text, std::string_view second) override {
    if (message == kPmErrorLine) ++shown;
  }
  int shown = 0;
};
inline CountingFrontend gFrontend;

// True when something told the user about a failure.
inline bool FailureReported() {
  return gFrontend.shown > 0 || (Errors.lastHxErrorCode != 0 && !Errors.lastMessage.empty());
}

// Output files a fuzzed command may grow stay small (writes beyond fail with EFBIG).
inline constexpr rlim_t kFileSizeLimit = 16u << 20;

inline void Die(const char* what) {
  std::fprintf(stderr, "fuzz set-up: %s: %s\n", what, std::strerror(errno));
  std::exit(1);
}

inline std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline bool WriteWhole(const std::string& path, const void* data, size_t size) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n <= 0) {
      ::close(fd);
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return ::close(fd) == 0;
}
inline bool WriteWhole(const std::string& path, const std::string& bytes) {
  return WriteWhole(path, bytes.data(), bytes.size());
}

inline std::string Absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  return gSandbox.startDir + "/" + path;
}

inline std::string ExecutableFolder() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string p(buf, static_cast<size_t>(n));
  return p.substr(0, p.rfind('/'));
}

// The delivered data files, copied from where the build put them (next to
// the fuzz target) so that a fuzzed command cannot change the originals.
inline void CopyDeliveredData() {
  const std::string from = ExecutableFolder() + "/";
  for (const char* name : {"zq.sys", "host.cct", "unix.cct", "windows.cct", "Hx.knj",
                           "IBMtoWIN.KCT", "WINtoIBM.KCT"}) {
    std::string bytes = ReadWhole(from + name);
    if (bytes.empty()) {
      std::fprintf(stderr, "fuzz set-up: %s%s is missing (build the zqdata target)\n",
                   from.c_str(), name);
      std::exit(1);
    }
    if (!WriteWhole(gSandbox.install + name, bytes)) Die("copy of delivered data");
  }
  // Reports are logged on every failing input; the logs go nowhere so that
  // a long run does not fill the disk, but the logging code still runs.
  for (const char* log : {"ZQ.ERR", "HX.ERR"}) {
    if (::symlink("/dev/null", (gSandbox.install + log).c_str()) != 0) Die("log link");
  }
}

inline bool WriteProcFile(const char* path, const std::string& text) {
  int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  return ::close(fd) == 0 && ok;
}

inline std::string UnescapeMountPath(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size()) {
      out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Makes every mount of a private mount namespace read-only, then `writable`
// folders writable again. False when the namespace or a remount is refused.
inline bool LockDownMounts(const std::vector<std::string>& writable) {
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  if (::unshare(CLONE_NEWNS) != 0) {
    // Without the capability, a user namespace gives one.
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    WriteProcFile("/proc/self/setgroups", "deny");
    if (!WriteProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !WriteProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
      return false;
  }
  // Nothing done here may reach the mounts of the machine.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;

  std::ifstream info("/proc/self/mountinfo");
  std::string line;
  while (std::getline(info, line)) {
    std::istringstream fields(line);
    std::string id, parent, device, root, point, options;
    fields >> id >> parent >> device >> root >> point >> options;
    unsigned long flags = MS_REMOUNT | MS_BIND | MS_RDONLY;
    std::istringstream opts(options);
    std::string opt;
    bool readOnly = false;
    while (std::getline(opts, opt, ',')) {
      // Flags a user namespace may not drop are kept.
      if (opt == "ro") readOnly = true;
      if (opt == "nosuid") flags |= MS_NOSUID;
      if (opt == "nodev") flags |= MS_NODEV;
      if (opt == "noexec") flags |= MS_NOEXEC;
      if (opt == "noatime") flags |= MS_NOATIME;
      if (opt == "nodiratime") flags |= MS_NODIRATIME;
      if (opt == "relatime") flags |= MS_RELATIME;
    }
    if (readOnly) continue;
    const std::string path = UnescapeMountPath(point);
    if (::mount(nullptr, path.c_str(), nullptr, flags, nullptr) != 0) {
      // Mounts hidden under another mount cannot be reached; anything
      // reachable must turn read-only.
      if (errno == ENOENT || errno == EINVAL) continue;
      return false;
    }
  }
  for (const std::string& dir : writable) {
    if (::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
    if (::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND, nullptr) != 0) return false;
  }
  // The check that matters: the machine's root refuses writes now.
  std::string probe = gSandbox.root + "/probe";
  int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) {
    ::close(fd);
    return false;
  }
  return errno == EROFS;
}

// The folders libFuzzer writes into (corpus folders, artifacts), made
// absolute in argv so that they do not depend on the current directory,
// which changes during every input. Without an artifact prefix the
// artifacts go to the starting directory, as libFuzzer does by default.
inline std::vector<std::string> LibFuzzerOutputs(int* argc, char*** argv) {
  std::vector<std::string> dirs;
  static std::vector<std::string> storage;
  static std::vector<char*> args;
  bool prefix = false;
  storage.clear();
  for (int i = 0; i < *argc; ++i) {
    std::string a = (*argv)[i];
    if (i > 0 && a.rfind("-artifact_prefix=", 0) == 0) {
      std::string value = Absolute(a.substr(17));
      a = "-artifact_prefix=" + value;
      dirs.push_back(value.substr(0, value.rfind('/') + 1));
      prefix = true;
    } else if (i > 0 && a.rfind("-exact_artifact_path=", 0) == 0) {
      std::string value = Absolute(a.substr(21));
      a = "-exact_artifact_path=" + value;
      dirs.push_back(value.substr(0, value.rfind('/') + 1));
    } else if (i > 0 && !a.empty() && a[0] != '-') {
      a = Absolute(a);
      struct stat st;
      if (::stat(a.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) dirs.push_back(a);
    }
    storage.push_back(a);
  }
  if (!prefix) {
    storage.push_back("-artifact_prefix=" + gSandbox.startDir + "/");
    dirs.push_back(gSandbox.startDir);
  }
  args.clear();
  for (std::string& s : storage) args.push_back(s.data());
  args.push_back(nullptr);
  *argc = static_cast<int>(storage.size());
  *argv = args.data();
  return dirs;
}

inline int RemoveEntry(const char* path, const struct stat*, int, struct FTW* ftw) {
  if (ftw->level > 0) ::remove(path);
  return 0;
}

// Everything a previous input may have left in the work folder goes.
inline void EmptyWorkFolder() {
  ::nftw(gSandbox.work.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// Call from LLVMFuzzerInitialize. `namesFiles`: the input can name files of
// the machine, so the target needs the read-only mount namespace.
inline void Start(int* argc, char*** argv, bool namesFiles) {
  char cwd[4096];
  if (::getcwd(cwd, sizeof cwd) == nullptr) Die("getcwd");
  gSandbox.startDir = cwd;
  // Under $TMPDIR when set (run-fuzz.sh empties its own before a run).
  const char* tmp = std::getenv("TMPDIR");
  std::string tmpl = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/zq-fuzz-XXXXXX";
  if (::mkdtemp(tmpl.data()) == nullptr) Die("mkdtemp");
  gSandbox.root = tmpl;
  gSandbox.install = gSandbox.root + "/install/";
  gSandbox.work = gSandbox.root + "/work";
  if (::mkdir(gSandbox.install.c_str(), 0755) != 0 || ::mkdir(gSandbox.work.c_str(), 0755) != 0)
    Die("mkdir");
  CopyDeliveredData();
  std::vector<std::string> writable = LibFuzzerOutputs(argc, argv);

  struct rlimit limit{kFileSizeLimit, kFileSizeLimit};
  ::setrlimit(RLIMIT_FSIZE, &limit);
  ::signal(SIGXFSZ, SIG_IGN);

  if (namesFiles) {
    writable.push_back(gSandbox.work);
    gSandbox.lockedDown = LockDownMounts(writable);
    if (!gSandbox.lockedDown) {
      std::fprintf(stderr,
                   "fuzz set-up: no private read-only mount namespace (%s); commands that "
                   "write files are not run\n",
                   std::strerror(errno));
    }
  }

  SetFrontend(&gFrontend);
  ::setenv("ZQ_HOME", gSandbox.install.c_str(), 1);
  if (::chdir(gSandbox.work.c_str()) != 0) Die("chdir");
  if (InitializeProcess() != 0) {
    std::fprintf(stderr, "fuzz set-up: start-up failed\n");
    std::exit(1);
  }
  gSandbox.startTables = CurrentCodeTables;
  gSandbox.startTableName = Process.currentCodeTableName;
  if (::chdir(gSandbox.startDir.c_str()) != 0) Die("chdir");
}

// Call at the start of every input: the state start-up left.
inline void BeginInput() {
  if (::chdir(gSandbox.work.c_str()) != 0) Die("chdir");
  EmptyWorkFolder();
  Errors = ErrorState{};
  gFrontend.shown = 0;
  CurrentRun.runTitle = "HALVEX+";
  CurrentRun.closeState = false;
  CurrentRun.cancelFlag = false;
  CurrentRun.runFlags = 0;
  CurrentRun.runResult = 0;
  CurrentRun.windowOpen = false;
  InitVirtualDrives(gSandbox.work);
  InstallDirectory = gSandbox.install;
  CurrentCodeTables = gSandbox.startTables;
  Process.currentCodeTableName = gSandbox.startTableName;
  TablesModified = false;
  ApplyCodeTables();
  ClearUnconvertedKanjiLog(kLogHostToWin);
  ClearUnconvertedKanjiLog(kLogWinToHost);
}

// Call at the end of every input.
inline void EndInput() {
  if (::chdir(gSandbox.startDir.c_str()) != 0) Die("chdir");
}

// Converts `size` bytes as one field both ways with the method in force, in
// every mode, into buffers of exactly the field's size (so that a byte read
// or written past either end trips the address sanitizer), and checks what
// the converters promise about lengths and positions.
inline void ConvertFieldEveryWay(const uint8_t* data, size_t size, size_t width, bool textMode,
                                 bool putTextLine) {
  std::vector<uint8_t> input(data, data + size);
  std::vector<uint8_t> output(width);
  auto check = [&](const MixedFieldJob& job, bool written) {
    if (job.inputPosition > size) std::abort();
    if (written && job.outputLength > width) std::abort();
  };
  for (MixedMode mode : {MixedMode::kWrite, MixedMode::kCount}) {
    for (int direction = 0; direction < 2; ++direction) {
      MixedFieldJob job;
      job.input = input.data();
      job.inputLength = size;
      job.output = output.data();
      job.outputSize = width;
      job.mode = mode;
      job.textMode = textMode;
      job.putTextLine = putTextLine;
      if (direction == 0) {
        ConvertHostMixed(job);
        // The fast runs give what the character-by-character conversion gives.
        std::vector<uint8_t> stepwise(width);
        MixedFieldJob again = job;
        again.output = stepwise.data();
        again.outputLength = 0;
        again.inputPosition = 0;
        ConvertHostMixedStepwise(again);
        if (again.outputLength != job.outputLength || again.inputPosition != job.inputPosition) std::abort();
        if (mode == MixedMode::kWrite && job.outputLength > 0 &&
            std::memcmp(stepwise.data(), output.data(), job.outputLength) != 0)
          std::abort();
      } else {
        ConvertWinMixed(job);
      }
      check(job, mode == MixedMode::kWrite);
      // A padded field is filled to its width.
      const bool padded = direction == 0 ? !textMode : !putTextLine;
      if (mode == MixedMode::kWrite && padded && job.outputLength != width) std::abort();
    }
  }
  // Capture: the field width is the input length, at most 512 bytes.
  const size_t captured = size < kCaptureMax ? size : kCaptureMax;
  std::vector<uint8_t> capture(kCaptureHeader + kCaptureMax);
  MixedFieldJob job;
  job.input = input.data();
  job.inputLength = captured;
  job.mode = MixedMode::kCapture;
  job.capture = capture.data();
  ConvertHostMixed(job);
  if (job.inputPosition > captured) std::abort();
  if (capture[0] != 1) std::abort();
  const size_t length = static_cast<size_t>(capture[1] << 8 | capture[2]);
  if (length > kCaptureMax) std::abort();
}

}  // namespace zq::fuzz

#ifdef ZQ_FUZZ_NO_SLEEP
// A command list may ask for "/AfterWait 65535". The fuzzer's main thread
// never sleeps, so such an input costs a loop instead of hours; libFuzzer's
// own threads still sleep.
inline pid_t gFuzzMainThread = ::getpid();
extern "C" int nanosleep(const struct timespec* request, struct timespec* remaining) {
  if (::gettid() == gFuzzMainThread) return 0;
  int error = ::clock_nanosleep(CLOCK_MONOTONIC, 0, request, remaining);
  if (error == 0) return 0;
  errno = error;
  return -1;
}
#endif
