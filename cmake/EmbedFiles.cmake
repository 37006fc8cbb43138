# pelicarte_embed_files(<target> <header> <namespace> <file>...): at build time, writes <header>
# (below the generated folder) with one std::string_view per file holding its exact bytes, named
# after the file in camel case without its extension ("sweep-prologue.sh" becomes sweepPrologue).
# The header is rewritten whenever one of the files changes.
function(pelicarte_embed_files target header namespace)
    set(output "${PELICARTE_GENERATED_DIR}/${header}")
    add_custom_command(OUTPUT "${output}"
        COMMAND ${CMAKE_COMMAND} "-DOUTPUT=${output}" "-DNAMESPACE=${namespace}"
                "-DFILES=${ARGN}" -P "${PROJECT_SOURCE_DIR}/cmake/EmbedFilesScript.cmake"
        DEPENDS ${ARGN} "${PROJECT_SOURCE_DIR}/cmake/EmbedFilesScript.cmake"
        COMMENT "Embedding ${header}" VERBATIM)
    target_sources(${target} PRIVATE "${output}")
endfunction()
