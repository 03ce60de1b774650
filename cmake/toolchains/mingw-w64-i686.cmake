# Cross build for 32-bit Windows (i686) with Debian's MinGW-w64 compilers (the -posix variants,
# whose C++ library has std::thread and friends). The game is a 32-bit program, so 32-bit
# programs run on every Windows that runs it. Used by the `mingw` preset:
#   cmake --preset mingw && cmake --build --preset mingw
# The programs are linked statically, so the .exe files run on Windows (or under Wine)
# without any MinGW DLL beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(KORDEX_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${KORDEX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KORDEX_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${KORDEX_MINGW_PREFIX}-windres)

# Headers and libraries come from the MinGW-w64 tree only; programs run at build time are the
# build machine's own.
set(CMAKE_FIND_ROOT_PATH /usr/${KORDEX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--gc-sections")
# Each function and datum in a section of its own, so that the linker drops what no program
# calls: the programs ship as single files.
set(CMAKE_C_FLAGS_INIT "-ffunction-sections -fdata-sections")
set(CMAKE_CXX_FLAGS_INIT "-ffunction-sections -fdata-sections")

# -O2 rather than CMake's -O3 for Release: GCC 12 at -O3 warns falsely (-Wrestrict) inside
# std::string's assignment, and warnings are errors in the preset.
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "C flags for Release builds")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "C++ flags for Release builds")

# With Wine installed (wine32 for 32-bit programs), `ctest` runs the test programs (and lists
# their cases) through it.
find_program(KORDEX_WINE NAMES wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(KORDEX_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${KORDEX_WINE})
endif()
