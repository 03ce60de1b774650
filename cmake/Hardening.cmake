# KORDEX_HARDENING: the programs built as Debian builds its packages (dpkg-buildflags with
# hardening=+all): _FORTIFY_SOURCE=2 checks on the C library's buffer functions, the strong
# stack protector, position-independent executables and full RELRO (the relocation tables
# read-only and every symbol bound at start-up, -z now). Also --as-needed, so that a program
# needs only the libraries it uses. For GCC and clang on ELF systems; elsewhere the option
# does nothing.
option(KORDEX_HARDENING "Build with _FORTIFY_SOURCE, the stack protector, PIE and full RELRO" OFF)

if(KORDEX_HARDENING AND NOT MSVC AND NOT WIN32 AND NOT APPLE)
    include(CheckPIESupported)
    check_pie_supported(LANGUAGES CXX)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    # _FORTIFY_SOURCE needs optimisation; the build types without it get none.
    add_compile_options(
        "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>"
        -fstack-protector-strong
        -fstack-clash-protection
        -Wformat
        -Werror=format-security
    )
    add_link_options(-Wl,-z,relro -Wl,-z,now -Wl,--as-needed)
endif()
