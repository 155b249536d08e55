# Cross-build for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix):
#   cmake -S <source> -B <build> --toolchain cmake/mingw-w64.cmake
# The built programs run here under wine (Debian's wine64), which CTest uses to start them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TARSEL_MINGW x86_64-w64-mingw32)

find_program(CMAKE_C_COMPILER NAMES ${TARSEL_MINGW}-gcc-posix ${TARSEL_MINGW}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${TARSEL_MINGW}-g++-posix ${TARSEL_MINGW}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${TARSEL_MINGW}-windres REQUIRED)

# A Qt cross-built for Windows (tools/build-windows.sh) comes in through CMAKE_FIND_ROOT_PATH
# given on the command line, with CMAKE_PREFIX_PATH and QT_HOST_PATH.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${TARSEL_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ run-times are linked in, so the programs need no DLL beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(TARSEL_WINE NAMES wine wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(TARSEL_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${TARSEL_WINE})
endif()
