# Configures a small library of two folders with the project's module helpers, adds a file to one
# folder, and checks that every unity batch holds files of one folder only, and that the batches of
# the other folder keep their names and their contents (so the compiler cache keeps them).
# Usage: cmake -DSOURCE_DIR=<repository> -DWORK_DIR=<scratch folder> -DGENERATOR=<generator>
#        -DCXX_COMPILER=<compiler> -P UnityBatchesCheck.cmake
cmake_minimum_required(VERSION 3.25)

set(project "${WORK_DIR}/project")
file(REMOVE_RECURSE "${WORK_DIR}")
file(WRITE "${project}/CMakeLists.txt" "cmake_minimum_required(VERSION 3.25)
project(UnityBatches CXX)
include(\"${SOURCE_DIR}/cmake/PelicarteModule.cmake\")
pelicarte_library(probe NO_QT DIRS \"\${CMAKE_SOURCE_DIR}/alpha\" \"\${CMAKE_SOURCE_DIR}/beta\")
")

# More files than one batch takes, so a folder spans batches.
include("${SOURCE_DIR}/cmake/PelicarteModule.cmake")
math(EXPR alphaCount "${PELICARTE_UNITY_BATCH_SIZE} + 8")
foreach(index RANGE 1 ${alphaCount})
    file(WRITE "${project}/alpha/Alpha${index}.cpp" "int alpha${index}() { return ${index}; }\n")
endforeach()
foreach(index RANGE 1 3)
    file(WRITE "${project}/beta/Beta${index}.cpp" "int beta${index}() { return ${index}; }\n")
endforeach()

# batches(<out-prefix> <build folder>): configures, and sets <out-prefix>_names to the batch file
# names and <out-prefix>_<name> to each one's contents.
function(batches prefix build)
    execute_process(COMMAND "${CMAKE_COMMAND}" -S "${project}" -B "${build}" -G "${GENERATOR}"
        "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "configuring the probe library failed:\n${output}")
    endif()
    file(GLOB files "${build}/CMakeFiles/probe.dir/Unity/unity_*.cxx")
    set(names)
    foreach(file IN LISTS files)
        get_filename_component(name "${file}" NAME)
        file(READ "${file}" text)
        list(APPEND names "${name}")
        set(${prefix}_${name} "${text}" PARENT_SCOPE)
    endforeach()
    set(${prefix}_names "${names}" PARENT_SCOPE)
endfunction()

function(expect_one_folder_each prefix)
    foreach(name IN LISTS ${prefix}_names)
        string(REGEX MATCHALL "/(alpha|beta)/" folders "${${prefix}_${name}}")
        list(REMOVE_DUPLICATES folders)
        list(LENGTH folders folderCount)
        string(REGEX MATCHALL "#include" includes "${${prefix}_${name}}")
        list(LENGTH includes fileCount)
        if(NOT folderCount EQUAL 1 OR fileCount GREATER PELICARTE_UNITY_BATCH_SIZE)
            message(FATAL_ERROR "${name} holds ${fileCount} files of ${folderCount} folders:\n"
                "${${prefix}_${name}}")
        endif()
    endforeach()
endfunction()

# expect_kept(<before> <after> <folder>): the batches of the folder are the same in both.
function(expect_kept before after folder)
    foreach(name IN LISTS ${before}_names)
        if(NOT "${${before}_${name}}" MATCHES "/${folder}/")
            continue()
        endif()
        if(NOT name IN_LIST ${after}_names OR
                NOT "${${before}_${name}}" STREQUAL "${${after}_${name}}")
            message(FATAL_ERROR "${name} of ${folder} changed when a file came to another folder")
        endif()
    endforeach()
endfunction()

batches(first "${WORK_DIR}/first")
expect_one_folder_each(first)

# A file that sorts first in its folder shifts every batch of that folder, and none of the other's.
file(WRITE "${project}/alpha/Alpha0.cpp" "int alpha0() { return 0; }\n")
batches(second "${WORK_DIR}/second")
expect_one_folder_each(second)
expect_kept(first second beta)

file(WRITE "${project}/beta/Beta0.cpp" "int beta0() { return 0; }\n")
batches(third "${WORK_DIR}/third")
expect_one_folder_each(third)
expect_kept(second third alpha)

file(REMOVE_RECURSE "${WORK_DIR}")
message(STATUS "unity batches: one folder each, and a new file changes its own folder's only")
