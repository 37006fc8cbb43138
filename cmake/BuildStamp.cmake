# Stamps the build date, commit date and short commit hash at configure time. Each stays empty
# when git or the repository is absent.
string(TIMESTAMP PELICARTE_BUILD_DATE "%Y-%m-%dT%H:%M:%SZ" UTC)
set(PELICARTE_COMMIT_DATE "")
set(PELICARTE_COMMIT_SHA "")
find_program(GIT_PROGRAM git)
if(GIT_PROGRAM)
    execute_process(COMMAND ${GIT_PROGRAM} log -1 --format=%cI
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE PELICARTE_COMMIT_DATE
        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND ${GIT_PROGRAM} rev-parse HEAD
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE commit
        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(commit MATCHES "^[0-9a-f]+$")
        string(SUBSTRING "${commit}" 0 10 PELICARTE_COMMIT_SHA)
    endif()
endif()
if(PELICARTE_APP_STORE_BUILD)
    set(PELICARTE_APP_STORE_BUILD_VALUE true)
else()
    set(PELICARTE_APP_STORE_BUILD_VALUE false)
endif()
set(PELICARTE_GENERATED_DIR "${PROJECT_BINARY_DIR}/generated")
configure_file("${PROJECT_SOURCE_DIR}/cmake/BuildStamp.h.in"
    "${PELICARTE_GENERATED_DIR}/BuildStamp.h" @ONLY)
