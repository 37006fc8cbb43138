# pelicarte_big_resources(<target> <name> PREFIX <prefix> BASE <folder> FILES <file>...): the files
# as Qt resources under <prefix>, named by their paths below <folder>, like qt_add_resources, but
# written by rcc straight into an object file: compiling megabytes of fonts as a C array costs
# seconds per megabyte. Whatever links <target> links the object, whose initializer registers
# the files.
function(pelicarte_big_resources target name)
    cmake_parse_arguments(ARG "" "PREFIX;BASE" "FILES" ${ARGN})
    set(entries)
    foreach(file IN LISTS ARG_FILES)
        file(RELATIVE_PATH alias "${ARG_BASE}" "${file}")
        string(APPEND entries "    <file alias=\"${alias}\">${file}</file>\n")
    endforeach()
    set(qrc "${CMAKE_CURRENT_BINARY_DIR}/${name}.qrc")
    file(CONFIGURE OUTPUT "${qrc}" CONTENT
        "<RCC>\n  <qresource prefix=\"${ARG_PREFIX}\">\n${entries}  </qresource>\n</RCC>\n")
    qt_add_big_resources(object "${qrc}")
    add_custom_target(${name}_object DEPENDS ${object})
    add_dependencies(${target} ${name}_object)
    target_link_libraries(${target} INTERFACE ${object})
endfunction()
