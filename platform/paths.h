// File names: Windows-form names of the command language to POSIX paths.
//
// Names inside the system are CP932 bytes in Windows form: an optional drive
// "X:", folders separated by '\'. They turn into OS paths ('/') only at the
// last step, in ToOsPath. Paths the OS hands us (install directory, current
// directory, directory entries) are kept as CP932 bytes of the OS path ('/'
// separators) through OsNameToCp932, like every other text inside: what
// CP932 cannot hold travels as a stand-in (platform/encoding.h), so ToOsPath
// turns them back into exactly the OS's bytes.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/encoding.h"

namespace zq {

// A Windows-form name (CP932) as the path the OS takes (UTF-8, '/').
//  - A leading drive "X:" ('@', '?' or a letter) goes through the
//    VirtualDriveTable once: a bound drive is replaced by its folder, an
//    unbound one is dropped, so "X:\a\b" is /a/b and "X:name" is name in the
//    current directory. Resolving here as well as in ResolveDriveName keeps a
//    caller that forgot the table from silently opening the wrong file; a name
//    already resolved to a POSIX folder has no drive left and is unaffected.
//  - A leading single '\' is the root. "\\server\share" names (also through
//    a drive bound to one) are refused: the result is empty, so opening or
//    creating it fails with ENOENT.
//  - An empty name ("X:" alone, unbound) is the current directory ".".
//  - '\' becomes '/' stepping over double-byte characters, so the second
//    byte of one (0x5C) is never taken for a separator; stand-ins become the
//    bytes they stand for (Cp932ToOs).
//  - The exact path is tried first; when it does not exist, each component is
//    matched without regard to ASCII case (the smallest matching name by
//    bytes when several do); the first component that matches nothing keeps
//    its spelling, as do all after it (new files are created as written).
std::string ToOsPath(std::string_view name);

// True for a "\\server\share" name (after an optional unbound drive).
bool IsUncName(std::string_view name);

// Regular files matching the last component's '*' and '?' in the folder of
// `pattern` (Windows form, CP932): ASCII case ignored, '?' one character (a
// double-byte character counts as one), a final ".*" also matching names
// without an extension (as "*.*" does on Windows). Directories, "." and ".."
// are skipped, and so is everything that is not a regular file (a FIFO or
// device would hang or never end a conversion). A name CP932 cannot spell
// comes back with stand-ins (skipped only when they ran out). Sorted by bytes so a run is repeatable. The names come back
// in the pattern's form: the folder part as given, then the CP932 file name.
// Wildcards in folder components are taken literally.
std::vector<std::string> ListWildcard(std::string_view pattern);

// True when the last component of a Windows-form name holds '*' or '?'
// (a drive "?:" is not a wildcard).
bool HasWildcard(std::string_view name);

// Wildcard match of one CP932 file name against a CP932 pattern (rules of
// ListWildcard).
bool MatchWildcard(std::string_view pattern, std::string_view name);

// Position of the last '\' of a CP932 name, double-byte characters skipped as
// units; npos when there is none.
size_t LastSeparator(std::string_view nameCp932);

// True when both OS paths exist and are the same file (device and inode),
// whatever their spelling.
bool IsSameFile(const std::string& osPathA, const std::string& osPathB);

// The install directory: $ZQ_HOME, else the folder of /proc/self/exe, always
// ending in '/' (CP932 bytes of the OS path). Empty when neither is available.
std::string FindInstallDirectory();

// The current directory (CP932 bytes of the OS path), without a trailing
// separator except for the root "/". Empty when it cannot be read.
std::string CurrentDirectory();

// Why a chosen path or a typed name cannot become a name of the command
// language (each would run other text or name other files).
enum class NameRefusal {
  None,
  Tab,            // ends the field
  Semicolon,      // ends the command
  Control,        // a control character (below 0x20, or 0x7F)
  NoCp932,        // a character without a CP932 form (or not UTF-8)
  Backslash,      // '\' inside a component of an OS path
  Wildcard,       // '*' or '?' in the file name
  NoFreeDrive,    // every drive is bound: no "X:\" form reaches the root
  Slash,          // '/' in a typed name: it would start an option
};

// A typed name field (CP932): refuses TAB, ';', control characters and '/'
// (a command reads a file name only up to a '/'; chosen paths come through
// the functions below, which write '\').
NameRefusal CheckTypedName(std::string_view nameCp932);

// A path chosen in a file dialog (absolute OS path, UTF-8) as the operand
// of a conversion command: "\dir\file" (CP932; the leading '\' is the
// root, so ToOsPath gives the path back). `nameCp932` is set only on None.
NameRefusal ConversionOperandFromPath(std::string_view osPathUtf8, std::string* nameCp932);

// A path chosen for "cLoad"/"csave" (absolute OS path, UTF-8): the bare file
// name when the file is directly in the install folder (`installDirectory`,
// CP932 OS path ending in '/'), else "X:\dir\file" with a drive that is not
// bound at this moment ('?' first, then 'Z' down to 'A'), because those
// commands take a name without a drive from the install folder and a '/'
// would start an option. `nameCp932` is set only on None.
NameRefusal CodeTableOperandFromPath(std::string_view osPathUtf8, std::string_view installDirectory,
                                     std::string* nameCp932);

}  // namespace zq
