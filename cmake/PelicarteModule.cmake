# Helpers that keep every module and test target alike. Sources are globbed per folder so that a new
# type is one header and one source dropped into its area, with no list to edit.

set(PELICARTE_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Wcast-align -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough -Werror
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

# pelicarte_library(<name> [NO_QT] DIRS <dir>... [EXCLUDE <file>...] [LINKS <target>...]): a static
# library of our own code, without the named files (an executable's main); NO_QT keeps Qt's code
# generators away from it.
function(pelicarte_library name)
    cmake_parse_arguments(ARG "NO_QT" "" "DIRS;EXCLUDE;LINKS" ${ARGN})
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
    if(NOT ARG_NO_QT)
        set_target_properties(${name} PROPERTIES AUTOMOC ON)
    endif()
endfunction()

# pelicarte_tests(<module> <dir> LINKS <target>...): up to three test executables for one module,
# split by file name: *IntegrationTest.cpp (label integration), *GuiTest.cpp (label gui), every
# other *Test.cpp (label unit). Each links the shared test support library.
function(pelicarte_tests module dir)
    cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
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
        add_executable(${target} ${${kind}} ${helpers})
        target_compile_options(${target} PRIVATE ${PELICARTE_WARNINGS})
        if(kind STREQUAL "gui")
            target_link_libraries(${target} PRIVATE PelicarteGuiTestMain)
        endif()
        target_link_libraries(${target} PRIVATE ${ARG_LINKS} PelicarteTestSupport
            GTest::gmock GTest::gtest)
        set_target_properties(${target} PROPERTIES AUTOMOC ON)
        gtest_discover_tests(${target}
            DISCOVERY_MODE PRE_TEST
            DISCOVERY_TIMEOUT 60
            PROPERTIES LABELS ${kind} TIMEOUT 600)
    endforeach()
endfunction()
