# The programs' Windows resources: <program>.rc beside the program's Win32 front end, with the
# icon, version information taken from the project version (cmake/windows/program.rc2, which every
# .rc includes), and the application manifest <program>.manifest beside it.
set(KORDEX_WINDOWS_RESOURCES_DIR "${CMAKE_CURRENT_LIST_DIR}/windows")

# kordex_add_windows_resources(<target> <rc file>): compiles the resources of the program whose
# .rc file is given (kordex.rc or setup.rc) into <target>, an executable (or, for the resources'
# test, a module).
function(kordex_add_windows_resources target rc_file)
    cmake_path(GET rc_file STEM program)
    cmake_path(REPLACE_EXTENSION rc_file .manifest OUTPUT_VARIABLE manifest)
    set(generated "${CMAKE_BINARY_DIR}/generated/windows")
    if(NOT EXISTS "${rc_file}" OR NOT EXISTS "${manifest}")
        message(FATAL_ERROR "kordex_add_windows_resources: no ${rc_file} or ${manifest}")
    endif()

    foreach(part MAJOR MINOR PATCH)
        set(KORDEX_VERSION_${part} "${PROJECT_VERSION_${part}}")
        if(KORDEX_VERSION_${part} STREQUAL "")
            set(KORDEX_VERSION_${part} 0)
        endif()
    endforeach()
    set(KORDEX_VERSION_TEXT "${KORDEX_VERSION_MAJOR}.${KORDEX_VERSION_MINOR}.${KORDEX_VERSION_PATCH}")
    set(KORDEX_RESOURCE_PROGRAM "${program}")
    set(KORDEX_RESOURCE_MANIFEST "${manifest}")
    configure_file("${KORDEX_WINDOWS_RESOURCES_DIR}/resources.h.in" "${generated}/${program}_resources.h"
                   @ONLY)

    target_sources(${target} PRIVATE "${rc_file}")
    target_include_directories(${target} PRIVATE "${generated}" "${KORDEX_WINDOWS_RESOURCES_DIR}")
    # A change to the included script or the manifest recompiles the resources.
    set_property(SOURCE "${rc_file}" APPEND PROPERTY OBJECT_DEPENDS
                 "${KORDEX_WINDOWS_RESOURCES_DIR}/program.rc2" "${manifest}" "${KORDEX_ICON_FILE}")
endfunction()
