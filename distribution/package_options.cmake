# Per-generator package options, read by CPack for each generator it runs.
if(CPACK_GENERATOR STREQUAL "DEB")
    # The Debian layout (distribution/debian/debian.cmake) under /usr.
    set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
    set(CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_KORDEX_BINARY_DIR};kordex;debian;/")
endif()
