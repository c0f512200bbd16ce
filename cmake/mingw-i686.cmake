# Cross-building the 32-bit Windows programs with Debian's mingw-w64 (the
# POSIX-thread compilers: the others have no std::thread).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
# Libraries and headers from the Windows side only; the build's own tools
# from the machine it runs on.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# One file per program: no DLL of ours, of the compiler or of its threads.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# The libraries scripts/windows/build.sh made, each in a folder of its own.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CLIPVANE_WINDOWS_PREFIXES)
list(APPEND CMAKE_FIND_ROOT_PATH ${CLIPVANE_WINDOWS_PREFIXES})
