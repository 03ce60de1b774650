# The programs' Windows resources: windows/<program>.rc with the icon, version information taken
# from the project version, and the application manifest windows/<program>.manifest.
set(KORDEX_WINDOWS_DIR "${CMAKE_CURRENT_LIST_DIR}")

# kordex_add_windows_resources(<target> <program>): compiles the resources of <program>
# ("kordex" or "setup") into <target>, an executable (or, for the resources' test, a module).
function(kordex_add_windows_resources target program)
    set(rc_file "${KORDEX_WINDOWS_DIR}/${program}.rc")
    set(manifest "${KORDEX_WINDOWS_DIR}/${program}.manifest")
    set(generated "${CMAKE_BINARY_DIR}/generated/windows")
    if(NOT EXISTS "${rc_file}" OR NOT EXISTS "${manifest}")
        message(FATAL_ERROR "kordex_add_windows_resources: no ${program}.rc or ${program}.manifest")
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
    if(MSVC)
        # The Microsoft linker embeds the manifest; it must not add an execution level of its own.
        set(KORDEX_RESOURCE_EMBED_MANIFEST "// The linker embeds the manifest.")
        target_sources(${target} PRIVATE "${manifest}")
        target_link_options(${target} PRIVATE /MANIFESTUAC:NO)
    else()
        set(KORDEX_RESOURCE_EMBED_MANIFEST "#define KORDEX_EMBED_MANIFEST 1")
    endif()
    configure_file("${KORDEX_WINDOWS_DIR}/resources.h.in" "${generated}/${program}_resources.h"
                   @ONLY)

    target_sources(${target} PRIVATE "${rc_file}")
    target_include_directories(${target} PRIVATE "${generated}")
    # A change to the included script or the manifest recompiles the resources.
    set_property(SOURCE "${rc_file}" APPEND PROPERTY OBJECT_DEPENDS
                 "${KORDEX_WINDOWS_DIR}/program.rc2" "${manifest}" "${KORDEX_ICON_FILE}")
endfunction()
