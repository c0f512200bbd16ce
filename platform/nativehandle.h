#pragma once

#include <cstdint>

namespace clipvane::platform {

// What the system hands out for an open file, socket or named object (a
// descriptor here, a HANDLE or SOCKET on Windows), kept as a number wide
// enough for any of them so that no header needs the system's own types.
using NativeHandle = std::intptr_t;
inline constexpr NativeHandle kNoHandle = -1;

} // namespace clipvane::platform
