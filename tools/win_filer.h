// The Windows filer: roots of the folder tree, the rows of a folder's list,
// the status texts and the deletion of selected items.
//
// Contract:
// - Rows: folders first, then files, each sorted by the bytes of their OS
//   names; "." and ".." are left out. Entries are taken as they are (lstat):
//   a symbolic link is a file row, never followed.
// - System file = not a regular file, folder or link (FIFO, socket, device);
//   read-only = access(W_OK) fails. There is no attribute to clear.
// - Deletion never follows a symbolic link (the link itself is deleted),
//   asks before a system or read-only file (Cancel keeps it and the folders
//   above it), gives a folder in the deletion that lacks its owner's write bit
//   that bit (that folder only), and stops at the first entry that cannot be
//   deleted: the screen then shows FilerDeleteFailed.
// - Failures are boxes with the caption CaptionWinFiler.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "command/messages.h"

namespace zq {

// Icons of the shared image list (28): drive kinds, folder, plain file, then
// one per row of the kind table.
enum FilerIcon : int {
  kIconRemovable = 0,
  kIconFixed = 1,
  kIconRemote = 2,
  kIconCdRom = 3,
  kIconRam = 4,
  kIconFolder = 5,
  kIconFile = 6,
  kIconFirstKind = 7,
};
inline constexpr int kFilerIconCount = 28;

enum class FilerDriveKind : int { kRemovable, kFixed, kRemote, kCdRom, kRam };

struct FilerRoot {
  std::string label;   // CP932: the path, or "(A:) folder" for a bound drive
  std::string osPath;
  FilerDriveKind kind = FilerDriveKind::kFixed;
};

// "/", the home folder, the real mount points of `mountsText` (the format of
// /proc/self/mounts; pseudo file systems and the system's own trees left
// out), then the bound virtual drives A-Z.
std::vector<FilerRoot> FilerRoots(std::string_view mountsText, const std::string& homeOs);
// The same from /proc/self/mounts and $HOME.
std::vector<FilerRoot> CurrentFilerRoots();
// The drive kind of a file system type mounted at `mountPoint`.
FilerDriveKind FilerKindOfMount(std::string_view mountPoint, std::string_view fsType);

struct FilerRow {
  std::string osName;
  std::string nameCp932;
  bool folder = false;
  bool system = false;
  bool readOnly = false;
  uint64_t size = 0;
  std::string sizeText;  // empty for a folder
  std::string kindText;
  std::string timeText;
  int icon = kIconFile;
};

// "%dKB" when size / 1024 >= 1, else "%dB" (64-bit).
std::string FilerSizeText(uint64_t size);
// The kind column: folder, system file, the kind table by the upper-cased
// extension, "%s ﾌｧｲﾙ", or "ﾌｧｲﾙ" without an extension.
std::string FilerKindText(std::string_view nameCp932, bool folder, bool system);
int FilerKindIcon(std::string_view nameCp932, bool folder);
// "%d/%02d/%02d %02d:%02d" in local time.
std::string FilerTimeText(time_t when);

// Lists the folder at `osPath`. 0, or the errno value of the failure.
int ListFilerFolder(const std::string& osPath, std::vector<FilerRow>* rows);
// The warning for a folder that cannot be read (`folderCp932` in "%s").
std::string FilerAccessMessage(int error, std::string_view folderCp932);

// Status texts.
std::string FilerFolderStatus(std::string_view folderCp932);
std::string FilerCountStatus(size_t count);
// "%.2f%s (空きディスク領域：%.2f%s)": each in the largest of B, KB, MB, GB
// that keeps the value at least 1.
std::string FilerSpaceStatus(uint64_t listedBytes, uint64_t freeBytes);
// Free bytes of the file system holding `osPath` (0 when unknown).
uint64_t FilerFreeBytes(const std::string& osPath);

// The first confirmation of a deletion.
std::string FilerDeleteConfirmText(const std::vector<FilerRow>& rows, const std::vector<size_t>& selection);

// Asked before a system file (FilerSystemFileQuestion) or a read-only one
// (FilerReadOnlyQuestion), with the text built; true = delete it.
using FilerAsk = std::function<bool(Msg question, const std::string& text)>;

enum class FilerDeleteResult : int { kDeleted, kKept, kFailed };

// Deletes the selected rows of the folder at `folderOs`, from the highest row
// index down. The indices deleted come back in that order; `failed` is set
// when the deletion stopped at an entry it could not delete.
std::vector<size_t> DeleteFilerSelection(const std::string& folderOs, const std::vector<FilerRow>& rows,
                                         const std::vector<size_t>& selection, const FilerAsk& ask,
                                         bool* failed);

}  // namespace zq
