// The bridge between the platform interface's handles and values and the
// Windows ones: a Handle holds a HANDLE's bits, and the console's cell,
// coordinate and rectangle types have the layouts of their Windows
// counterparts, so that they pass through unchanged.
#pragma once

#include <windows.h>

#include <cstddef>

#include "platform/console_types.h"

namespace platform {

inline HANDLE native(Handle h) {
  return reinterpret_cast<HANDLE>(h);
}

inline Handle from_native(HANDLE h) {
  return reinterpret_cast<Handle>(h);
}

inline COORD native(Coord c) {
  return COORD{c.x, c.y};
}

inline SMALL_RECT native(const SmallRect& r) {
  return SMALL_RECT{r.left, r.top, r.right, r.bottom};
}

inline SmallRect from_native(const SMALL_RECT& r) {
  return SmallRect{r.Left, r.Top, r.Right, r.Bottom};
}

static_assert(sizeof(CharInfo) == sizeof(CHAR_INFO));
static_assert(offsetof(CharInfo, attributes) == offsetof(CHAR_INFO, Attributes));
// INVALID_HANDLE_VALUE is the all-ones pointer, which is kInvalidHandle (-1).

}  // namespace platform
