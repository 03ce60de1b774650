# The .deb (component `debian`), in the Debian layout for a program with data of its own:
#
#   /usr/lib/kordex/setup, /usr/lib/kordex/data/...     the distribution folder, as it is
#   /usr/bin/kordex-setup                                the launcher: starts setup there
#   /usr/share/applications/kordex-setup.desktop        the installer's menu entry
#   /usr/share/icons/hicolor/{16x16,32x32}/apps/kordex.png   the icon, from assets/kordex.ico
#   /usr/share/man/man1/kordex-setup.1.gz                the launcher's manual page
#   /usr/share/doc/kordex/copyright, changelog.gz, readme.txt
#   /usr/share/lintian/overrides/kordex                 the two findings that are not faults
#
# Included by distribution/CMakeLists.txt on Linux. Its dependencies come from dpkg-shlibdeps.
set(debian_source "${CMAKE_CURRENT_LIST_DIR}")
set(debian_build "${CMAKE_CURRENT_BINARY_DIR}/debian")
set(KORDEX_DEB_LIBDIR "lib/kordex")

find_program(KORDEX_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(KORDEX_GZIP gzip)
find_package(Python3 COMPONENTS Interpreter)

# The changelog's newest entry names the version that is packed.
file(STRINGS "${debian_source}/changelog" changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^kordex \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR
            "distribution/debian/changelog: the newest entry is not version ${PROJECT_VERSION}")
endif()

if(NOT KORDEX_DPKG_SHLIBDEPS OR NOT KORDEX_GZIP OR NOT Python3_Interpreter_FOUND)
    message(STATUS "distribution: no .deb; it needs dpkg-shlibdeps, gzip and python3")
else()
    # Compressed as Debian wants them: gzip -9 without a name or time stamp.
    configure_file("${debian_source}/kordex-setup.1.in" "${debian_build}/source/kordex-setup.1"
                   @ONLY)
    set(debian_outputs "")
    foreach(source "${debian_source}/changelog" "${debian_build}/source/kordex-setup.1")
        cmake_path(GET source FILENAME name)
        add_custom_command(
            OUTPUT "${debian_build}/${name}.gz"
            COMMAND "${CMAKE_COMMAND}" -E copy "${source}" "${debian_build}/${name}"
            COMMAND "${KORDEX_GZIP}" -9nf "${debian_build}/${name}"
            DEPENDS "${source}"
            VERBATIM)
        list(APPEND debian_outputs "${debian_build}/${name}.gz")
    endforeach()
    # The icon theme's PNGs, one per image of the icon.
    set(icon_sizes 16 32)
    set(icon_arguments "")
    set(icon_folders "")
    set(icons "")
    foreach(size IN LISTS icon_sizes)
        list(APPEND icon_arguments ${size} "${debian_build}/icons/${size}x${size}/kordex.png")
        list(APPEND icon_folders "${debian_build}/icons/${size}x${size}")
        list(APPEND icons "${debian_build}/icons/${size}x${size}/kordex.png")
    endforeach()
    list(APPEND debian_outputs ${icons})
    add_custom_command(
        OUTPUT ${icons}
        COMMAND "${CMAKE_COMMAND}" -E make_directory ${icon_folders}
        COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/tools/ico-to-png.py"
                "${KORDEX_ICON_FILE}" ${icon_arguments}
        DEPENDS "${KORDEX_ICON_FILE}" "${PROJECT_SOURCE_DIR}/tools/ico-to-png.py"
        VERBATIM)
    add_custom_target(debian_files ALL DEPENDS ${debian_outputs})
    # The readme as documentation, with the line endings of the system.
    configure_file("${readme_source}" "${debian_build}/readme.txt" @ONLY NEWLINE_STYLE UNIX)

    install(DIRECTORY "${dist_dir}/" DESTINATION "${KORDEX_DEB_LIBDIR}" USE_SOURCE_PERMISSIONS
            COMPONENT debian)
    install(PROGRAMS "${debian_source}/kordex-setup" DESTINATION bin COMPONENT debian)
    install(FILES "${debian_source}/kordex-setup.desktop" DESTINATION share/applications
            COMPONENT debian)
    foreach(size IN LISTS icon_sizes)
        install(FILES "${debian_build}/icons/${size}x${size}/kordex.png"
                DESTINATION "share/icons/hicolor/${size}x${size}/apps" COMPONENT debian)
    endforeach()
    install(FILES "${debian_build}/kordex-setup.1.gz" DESTINATION share/man/man1 COMPONENT debian)
    install(FILES "${debian_source}/lintian-overrides" DESTINATION share/lintian/overrides
            RENAME kordex COMPONENT debian)
    install(FILES "${debian_source}/copyright" "${debian_build}/changelog.gz"
                  "${debian_build}/readme.txt"
            DESTINATION share/doc/kordex COMPONENT debian)

    list(APPEND CPACK_GENERATOR "DEB")
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Ostravik <${KORDEX_SUPPORT_CONTACT}>")
    # A tool for a game rather than a game: its launcher lives in /usr/bin, not /usr/games.
    set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
    set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
    set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_PACKAGE_DESCRIPTION [=[
Battlefield 1942 reads its start-up scripts from one init.con file for the
base game and one for each expansion (RTR and SW). The Torvane Switcher keeps
two sets of these scripts, the pure set and the Torvane set, and puts the one
the player chooses in place of the game's scripts with one click.

The package holds two programs. kordex, the switcher, lives in the
notification area and runs in the game's Mods folder, also for a game
installed under Wine. setup, the installer, started from the menu or with
kordex-setup, copies the switcher and its files into a game folder and adds
a menu entry that starts the switcher there.]=])
endif()
