# The programs' shared icon, assets/kordex.ico (drawn by tools/make-icon.py).
set(KORDEX_ICON_FILE "${CMAKE_CURRENT_LIST_DIR}/../assets/kordex.ico")
cmake_path(NORMAL_PATH KORDEX_ICON_FILE)

# kordex_add_icon_resource(<target>): compiles the icon into <target> as the Qt resource
# ":/kordex.ico", so QIcon(":/kordex.ico") gives both its images (32 x 32 and 16 x 16).
# Meant for executables (programs and test programs): the resource registers itself when
# the program starts. (The Win32 programs carry the icon in their Windows resources instead.)
function(kordex_add_icon_resource target)
    if(NOT COMMAND qt_add_resources)
        message(FATAL_ERROR "kordex_add_icon_resource(${target}) needs Qt6 (find_package first)")
    endif()
    cmake_path(GET KORDEX_ICON_FILE PARENT_PATH icon_dir)
    # The resource name must be unique per target: its .qrc lands in the target's folder.
    qt_add_resources(${target} "${target}_kordex_icon"
        PREFIX "/"
        BASE "${icon_dir}"
        FILES "${KORDEX_ICON_FILE}"
    )
endfunction()
