# Cross-building the 32-bit Windows program with Debian's mingw-w64:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-w64-mingw32.cmake
# The POSIX-threads flavour of the compiler gives std::thread and std::mutex;
# libgcc, libstdc++ and winpthread are linked in statically, so the
# executables need only the DLLs every Windows system has.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(PAGELARK_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${PAGELARK_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PAGELARK_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${PAGELARK_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${PAGELARK_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Tests run under Wine.
find_program(PAGELARK_WINE wine)
if(PAGELARK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PAGELARK_WINE})
endif()
