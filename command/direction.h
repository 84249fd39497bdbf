// The two directions of a conversion, one type for every layer: the driver,
// the unconverted-kanji logs and the map compiler and runtime.
#pragma once

namespace zq {

enum class Direction : int { HostToWin = 0, WinToHost = 1 };

}  // namespace zq
