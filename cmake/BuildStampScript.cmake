# Script mode of the build stamp: writes OUTPUT from BuildStamp.h.in when the commit differs from
# the one it names, taking the build date now.
set(PELICARTE_COMMIT_DATE "")
set(PELICARTE_COMMIT_SHA "")
if(GIT_PROGRAM)
    execute_process(COMMAND ${GIT_PROGRAM} log -1 --format=%cI
        WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE PELICARTE_COMMIT_DATE
        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND ${GIT_PROGRAM} rev-parse HEAD
        WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE commit
        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(commit MATCHES "^[0-9a-f]+$")
        string(SUBSTRING "${commit}" 0 10 PELICARTE_COMMIT_SHA)
    endif()
endif()

# Everything but the build date decides whether the header is current.
set(PELICARTE_BUILD_DATE "@PELICARTE_BUILD_DATE@")
configure_file("${SOURCE_DIR}/cmake/BuildStamp.h.in" "${OUTPUT}.wanted" @ONLY)
file(READ "${OUTPUT}.wanted" wanted)
file(REMOVE "${OUTPUT}.wanted")
set(current "")
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" current)
    string(REGEX REPLACE "buildDate = \"[^\"]*\"" "buildDate = \"@PELICARTE_BUILD_DATE@\""
        current "${current}")
endif()
if(NOT current STREQUAL wanted)
    string(TIMESTAMP date "%Y-%m-%dT%H:%M:%SZ" UTC)
    string(REPLACE "@PELICARTE_BUILD_DATE@" "${date}" wanted "${wanted}")
    file(WRITE "${OUTPUT}" "${wanted}")
endif()
