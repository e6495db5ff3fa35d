# Cross-build for 64-bit Windows with Debian's mingw-w64 (posix threads, so
# std::thread and std::mutex exist), linked statically so the .exe needs no DLL
# beyond those of the system. Use: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TALVIK_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TALVIK_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TALVIK_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TALVIK_MINGW_TRIPLE}-windres)

# Libraries and packages come from the target's tree only, never the host's
# (pkg-config would otherwise hand out the host's libudev).
set(CMAKE_FIND_ROOT_PATH /usr/${TALVIK_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} /usr/${TALVIK_MINGW_TRIPLE}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# ctest runs the tests under wine. Debian's 64-bit loader is not on PATH.
find_program(TALVIK_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT TALVIK_WINE64)
  find_program(TALVIK_WINE64 NAMES wine64 wine)
endif()
if(TALVIK_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TALVIK_WINE64})
endif()
