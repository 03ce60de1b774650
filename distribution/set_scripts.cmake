# What the distribution knows of the six set scripts it carries. Included by
# distribution/CMakeLists.txt and by check_distribution.cmake.

# kordex_is_sample(<file> <marker> <variable>): sets <variable> to whether <file> begins with
# <marker> (KORDEX_SAMPLE_MARKER), that is, is one of this project's labelled samples, as setup
# tells them apart (installer/core/deployment.h). Reads no more than the marker's length.
function(kordex_is_sample file marker variable)
    string(LENGTH "${marker}" length)
    file(READ "${file}" start LIMIT ${length} HEX)
    string(HEX "${marker}" expected)
    if(start STREQUAL expected)
        set(${variable} TRUE PARENT_SCOPE)
    else()
        set(${variable} FALSE PARENT_SCOPE)
    endif()
endfunction()

# kordex_torvane_samples(<folder> <marker> <variable>): sets <variable> to whether any of the
# Torvane set's scripts in <folder> (unbf.con, unx1.con, unx2.con) is a labelled sample, which
# setup does not install where the game has a script of its own.
function(kordex_torvane_samples folder marker variable)
    set(any FALSE)
    foreach(name unbf.con unx1.con unx2.con)
        kordex_is_sample("${folder}/${name}" "${marker}" sample)
        if(sample)
            set(any TRUE)
        endif()
    endforeach()
    set(${variable} ${any} PARENT_SCOPE)
endfunction()
