# How a layer offers its headers. Every source file includes the project's headers by their
# path in the source tree ("switcher/core/switcher.h"), but the source tree itself is no include
# folder: each library target gets an include folder of its own in the build tree, holding links
# to the headers of its source folder under that same path. A target finds a header only
# through the targets it links, so the compiler refuses an include against the direction of use.

# kordex_headers(<target> [GENERATED <header>...]): links the headers of the current source
# folder (not of its subfolders, which are layers or test programs of their own) and any
# generated headers into <target>'s include folder, and gives the folder to <target> and to
# whatever links it.
function(kordex_headers target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "GENERATED")
    file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
    set(root "${CMAKE_BINARY_DIR}/include/${target}")
    set(folder "${root}/${relative}")
    file(GLOB headers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
    file(REMOVE_RECURSE "${root}")
    file(MAKE_DIRECTORY "${folder}")
    foreach(header IN LISTS headers arg_GENERATED)
        cmake_path(GET header FILENAME name)
        file(CREATE_LINK "${header}" "${folder}/${name}" SYMBOLIC)
    endforeach()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE "${root}")
    else()
        target_include_directories(${target} PUBLIC "${root}")
    endif()
endfunction()

# kordex_add_program(<program> <prefix>): the program of the chosen front end, a thin main:
# <front end>/main.cpp linked with the library <prefix>_<front end>. The Qt program carries the
# icon as a Qt resource; the Win32 program is one static, stripped 32-bit file with the
# resources of <front end>/<program>.rc (icon, version information, manifest).
function(kordex_add_program program prefix)
    set(front_end "${KORDEX_FRONT_END}")
    add_executable(${program} WIN32 ${front_end}/main.cpp)
    target_link_libraries(${program} PRIVATE ${prefix}_${front_end})
    if(front_end STREQUAL "qt")
        kordex_add_icon_resource(${program})
    else()
        target_link_options(${program} PRIVATE -static -mwindows -s)
        kordex_add_windows_resources(${program}
                                     "${CMAKE_CURRENT_SOURCE_DIR}/${front_end}/${program}.rc")
    endif()
    kordex_set_warnings(${program})
endfunction()
