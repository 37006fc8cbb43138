# Helpers that keep every module and test target alike. Sources are globbed per folder so that a new
# type is one header and one source dropped into its area, with no list to edit.

# Warnings are errors in Debug (CI's build) only: optimised builds warn inside library headers the
# optimiser cannot see through.
set(PELICARTE_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Wcast-align -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough
    $<$<CONFIG:Debug>:-Werror>
    # Unity batches include sources as headers, and GCC then flags a source's own class that holds
    # a type of its anonymous namespace.
    $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>
    # GCC 12 reports these falsely under optimisation (inlined std::optional and std::string).
    $<$<AND:$<CXX_COMPILER_ID:GNU>,$<NOT:$<CONFIG:Debug>>>:-Wno-maybe-uninitialized>
    $<$<AND:$<CXX_COMPILER_ID:GNU>,$<NOT:$<CONFIG:Debug>>>:-Wno-restrict>
    # and this one inside Qt, libstdc++ and gtest headers at -O3; Debug builds still check it.
    $<$<AND:$<CXX_COMPILER_ID:GNU>,$<NOT:$<CONFIG:Debug>>>:-Wno-null-dereference>)

# pelicarte_sources(<out-var> <dir>...): every .cpp/.h below the given folders.
function(pelicarte_sources out)
    set(found)
    foreach(dir IN LISTS ARGN)
        file(GLOB_RECURSE files CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
        list(APPEND found ${files})
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# Sources compile in batches (unity builds) of one folder each, of up to this many files: each
# batch parses the shared headers once, and a file added to a folder changes only that folder's
# batches, so the compiler cache keeps every other one. Large enough that most folders are one
# batch, small enough that a batch of the Kit compiles in under 2 GB.
set(PELICARTE_UNITY_BATCH_SIZE 32)

# pelicarte_unity_groups(<target>): the target's sources in batches cut per folder, in name order.
# A batch is named after its folder and its place there, so its file list stays the same until a
# file of that folder comes or goes.
function(pelicarte_unity_groups target)
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(SORT sources)
    set(folder "")
    foreach(source IN LISTS sources)
        get_filename_component(dir "${source}" DIRECTORY)
        if(NOT dir STREQUAL folder)
            set(folder "${dir}")
            set(batch 0)
            set(count 0)
        elseif(count EQUAL PELICARTE_UNITY_BATCH_SIZE)
            math(EXPR batch "${batch} + 1")
            set(count 0)
        endif()
        file(RELATIVE_PATH name "${PROJECT_SOURCE_DIR}" "${dir}")
        string(MAKE_C_IDENTIFIER "${name}_${batch}" group)
        set_property(SOURCE "${source}" PROPERTY UNITY_GROUP "${group}")
        if(NOT firstGroup)
            set(firstGroup "${group}")
        endif()
        math(EXPR count "${count} + 1")
    endforeach()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP
        PELICARTE_FIRST_UNITY_GROUP "${firstGroup}")
endfunction()

# pelicarte_automoc(<target>): Qt's code generators for the target, whose moc code compiles inside
# its first unity batch, which has most of the headers and the precompiled header loaded already,
# rather than as a file of its own that would load and parse them again. That batch takes the
# place of the moc file among the objects a header reaches, so no header reaches more objects.
function(pelicarte_automoc target)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
    set(mocs "${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp")
    set(wrapper "${CMAKE_CURRENT_BINARY_DIR}/${target}_mocs.cpp")
    file(CONFIGURE OUTPUT "${wrapper}" CONTENT "#include \"${mocs}\"\n")
    set_source_files_properties("${mocs}" PROPERTIES HEADER_FILE_ONLY ON)
    target_sources(${target} PRIVATE "${wrapper}")
    get_target_property(group ${target} PELICARTE_FIRST_UNITY_GROUP)
    set_property(SOURCE "${wrapper}" PROPERTY UNITY_GROUP "${group}")
endfunction()

# pelicarte_compile_fast(<target> [PCH <header>...] [REUSE_PCH <target>]): unity batches and a
# precompiled header of the outside headers the target's files include most (or the one another
# target built with the same compile options).
function(pelicarte_compile_fast target)
    cmake_parse_arguments(ARG "" "REUSE_PCH" "PCH" ${ARGN})
    pelicarte_unity_groups(${target})
    if(ARG_REUSE_PCH)
        target_precompile_headers(${target} REUSE_FROM ${ARG_REUSE_PCH})
    elseif(ARG_PCH)
        target_precompile_headers(${target} PRIVATE ${ARG_PCH})
    endif()
endfunction()

# pelicarte_library(<name> [NO_QT] DIRS <dir>... [EXCLUDE <file>...] [LINKS <target>...]
# [PCH <header>... | REUSE_PCH <target>]): a static library of our own code, without the named
# files (an executable's main); NO_QT keeps Qt's code generators away from it. PCH lists the
# outside headers to precompile; the module's tests precompile them too.
function(pelicarte_library name)
    cmake_parse_arguments(ARG "NO_QT" "REUSE_PCH" "DIRS;EXCLUDE;LINKS;PCH" ${ARGN})
    pelicarte_sources(files ${ARG_DIRS})
    if(ARG_EXCLUDE)
        list(REMOVE_ITEM files ${ARG_EXCLUDE})
    endif()
    set(sources ${files})
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    if(NOT sources)
        # A module without code yet still carries its dependency arrows.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}/src")
        target_link_libraries(${name} INTERFACE ${ARG_LINKS})
        return()
    endif()
    add_library(${name} STATIC ${files})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    target_compile_options(${name} PRIVATE ${PELICARTE_WARNINGS})
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    pelicarte_compile_fast(${name} PCH ${ARG_PCH} REUSE_PCH ${ARG_REUSE_PCH})
    if(NOT ARG_NO_QT)
        pelicarte_automoc(${name})
    endif()
endfunction()

# pelicarte_folder_module(<name> LINKS <target>... PCH <header>...): a module whose folders are
# libraries of their own (pelicarte_module_folder), so that a change in one folder rebuilds that
# folder's batches and moc file only. <name> links them all. Every folder links LINKS, which bring
# the precompiled headers: the first folder compiles them and the others reuse that, which GCC
# allows where they define at least what the first folder did. The module's tests precompile the
# same headers.
function(pelicarte_folder_module name)
    cmake_parse_arguments(ARG "" "" "LINKS;PCH" ${ARGN})
    add_library(${name} INTERFACE)
    set_target_properties(${name} PROPERTIES PRECOMPILE_HEADERS "${ARG_PCH}"
        PELICARTE_FOLDER_LINKS "${ARG_LINKS}")
endfunction()

# pelicarte_module_folder(<module> <folder> [FOLDERS <folder>...] [LINKS <target>...]): the
# library <module>_<folder> of one folder of a folder module, on the module's folders it includes
# (FOLDERS, which scripts/check-layout.sh keeps true to the includes) and on other targets (LINKS).
# A folder may be a sub-folder (`servers/views`, `screens/sidebar`): its library is named with "_"
# for "/" (`PelicarteKit_servers_views`), and a feature's `views/` is a library of its own, left
# out of the feature's, as is its `service/` (`discovery/service`, a service standing above
# features that read its feature's values).
function(pelicarte_module_folder module folder)
    cmake_parse_arguments(ARG "" "" "FOLDERS;LINKS" ${ARGN})
    list(TRANSFORM ARG_FOLDERS REPLACE "/" "_")
    list(TRANSFORM ARG_FOLDERS PREPEND "${module}_")
    string(REPLACE "/" "_" name "${folder}")
    set(target ${module}_${name})
    file(GLOB_RECURSE views CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/views/*"
        "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/service/*")
    get_target_property(pchOwner ${module} PELICARTE_PCH_OWNER)
    if(pchOwner)
        set(pch REUSE_PCH ${pchOwner})
    else()
        get_target_property(headers ${module} PRECOMPILE_HEADERS)
        set(pch PCH ${headers})
        set_target_properties(${module} PROPERTIES PELICARTE_PCH_OWNER ${target})
    endif()
    get_target_property(moduleLinks ${module} PELICARTE_FOLDER_LINKS)
    pelicarte_library(${target} DIRS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}" EXCLUDE ${views}
        LINKS ${ARG_FOLDERS} ${moduleLinks} ${ARG_LINKS} ${pch})
    # Moc needs the folder's own headers only: it need not wait for the folders below to build.
    set_target_properties(${target} PROPERTIES AUTOGEN_ORIGIN_DEPENDS OFF)
    target_link_libraries(${module} INTERFACE ${target})
endfunction()

# Starting a test process (loading Qt, and for window tests an X server and a window manager)
# costs more than most unit and window tests: such a binary runs as a few shards, each one
# process, rather than a process per test.
function(pelicarte_test_shards target label count)
    math(EXPR last "${count} - 1")
    foreach(index RANGE ${last})
        add_test(NAME ${target}.shard${index} COMMAND ${target})
        set_tests_properties(${target}.shard${index} PROPERTIES
            LABELS ${label}
            TIMEOUT 600
            ENVIRONMENT "GTEST_TOTAL_SHARDS=${count};GTEST_SHARD_INDEX=${index}")
    endforeach()
endfunction()

# pelicarte_tests(<module> <dir> LINKS <target>... [PCH <header>...]): up to three test
# executables for one module, split by file name: *IntegrationTest.cpp (label integration),
# *GuiTest.cpp (label gui), every other *Test.cpp (label unit). Each links the shared test support
# library. They precompile gtest, the headers of the first linked library and those PCH names
# (the outside headers most of the module's tests include), once for every test binary of that
# library: the library's own header cannot serve them (it compiles position-independent, without
# gtest). A binary named in PELICARTE_SKIP_TESTS is left out.
function(pelicarte_tests module dir)
    cmake_parse_arguments(ARG "" "" "LINKS;PCH" ${ARGN})
    list(GET ARG_LINKS 0 library)
    get_target_property(pch ${library} PRECOMPILE_HEADERS)
    if(NOT pch)
        set(pch)
    endif()
    list(APPEND pch ${ARG_PCH})
    get_target_property(pchOwner ${library} PELICARTE_TEST_PCH)
    file(GLOB_RECURSE all CONFIGURE_DEPENDS "${dir}/*Test.cpp")
    file(GLOB_RECURSE helpers CONFIGURE_DEPENDS "${dir}/*.h")
    set(unit)
    set(integration)
    set(gui)
    foreach(f IN LISTS all)
        if(f MATCHES "IntegrationTest\\.cpp$")
            list(APPEND integration ${f})
        elseif(f MATCHES "GuiTest\\.cpp$")
            list(APPEND gui ${f})
        else()
            list(APPEND unit ${f})
        endif()
    endforeach()
    foreach(kind unit integration gui)
        if(NOT ${kind})
            continue()
        endif()
        set(target ${module}_${kind}_tests)
        if(target IN_LIST PELICARTE_SKIP_TESTS)
            continue()
        endif()
        add_executable(${target} ${${kind}} ${helpers})
        target_compile_options(${target} PRIVATE ${PELICARTE_WARNINGS})
        if(kind STREQUAL "gui")
            target_link_libraries(${target} PRIVATE PelicarteGuiTestMain)
        endif()
        target_link_libraries(${target} PRIVATE ${ARG_LINKS} PelicarteTestSupport
            GTest::gmock GTest::gtest)
        if(pchOwner)
            pelicarte_compile_fast(${target} REUSE_PCH ${pchOwner})
        else()
            pelicarte_compile_fast(${target} PCH ${pch} <gtest/gtest.h>)
            set(pchOwner ${target})
            set_target_properties(${library} PROPERTIES PELICARTE_TEST_PCH ${target})
        endif()
        pelicarte_automoc(${target})
        if(kind STREQUAL "integration" AND PELICARTE_SANITIZE)
            # Under the sanitizers the binary runs whole, in one process: a fault of teardown
            # order or work one test leaves running shows only where the tests share a process.
            add_test(NAME ${target} COMMAND ${target})
            set_tests_properties(${target} PROPERTIES LABELS ${kind} TIMEOUT 3600)
        elseif(kind STREQUAL "integration")
            # Long tests around real servers: one process each keeps them apart and parallel.
            gtest_discover_tests(${target}
                DISCOVERY_MODE PRE_TEST
                DISCOVERY_TIMEOUT 60
                PROPERTIES LABELS ${kind} TIMEOUT 600)
        else()
            pelicarte_test_shards(${target} ${kind} 4)
        endif()
    endforeach()
endfunction()
