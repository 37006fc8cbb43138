# Stamps the build date, commit date and short commit hash at build time: a target run by every
# build rewrites the header only when the commit changed (or it is missing), so unchanged builds
# recompile nothing. Each value stays empty when git or the repository is absent.
if(PELICARTE_APP_STORE_BUILD)
    set(PELICARTE_APP_STORE_BUILD_VALUE true)
else()
    set(PELICARTE_APP_STORE_BUILD_VALUE false)
endif()
set(PELICARTE_GENERATED_DIR "${PROJECT_BINARY_DIR}/generated")
find_program(GIT_PROGRAM git)
add_custom_target(pelicarte-build-stamp
    COMMAND ${CMAKE_COMMAND}
        "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}"
        "-DOUTPUT=${PELICARTE_GENERATED_DIR}/BuildStamp.h"
        "-DGIT_PROGRAM=${GIT_PROGRAM}"
        "-DPROJECT_VERSION=${PROJECT_VERSION}"
        "-DPELICARTE_BUILD_NUMBER=${PELICARTE_BUILD_NUMBER}"
        "-DPELICARTE_APP_STORE_BUILD_VALUE=${PELICARTE_APP_STORE_BUILD_VALUE}"
        -P "${PROJECT_SOURCE_DIR}/cmake/BuildStampScript.cmake"
    BYPRODUCTS "${PELICARTE_GENERATED_DIR}/BuildStamp.h"
    COMMENT "Checking the build stamp" VERBATIM)
