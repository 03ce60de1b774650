# Per-generator package options, read by CPack for each generator it runs.
if(CPACK_GENERATOR STREQUAL "DEB")
    set(CPACK_PACKAGING_INSTALL_PREFIX "/opt/kordex")
endif()
