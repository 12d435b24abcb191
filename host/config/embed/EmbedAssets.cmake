# Compiles files into the executable as a brotli-compressed EmbeddedAsset list (see pack_assets.cpp).
#
#   sormelin_embed_directory(TARGET FUNCTION DIR)   every file below DIR, keyed "/relative/path"
#   sormelin_embed_files(TARGET FUNCTION KEY PATH [KEY PATH ...])
#
# Both make a static library TARGET whose header FUNCTION.h declares
# host::config::generated::FUNCTION() returning the entries.

function(_sormelin_embed target function)
  set(entries ${ARGN})
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${function}")
  set(content "")
  set(deps "")
  list(LENGTH entries n)
  math(EXPR last "${n} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET entries ${i} key)
    list(GET entries ${j} path)
    string(APPEND content "${key}\t${path}\n")
    list(APPEND deps "${path}")
  endforeach()
  file(CONFIGURE OUTPUT "${out}.list" CONTENT "${content}")
  add_custom_command(
    OUTPUT "${out}/${function}.cpp" "${out}/${function}.h"
    COMMAND sormelin_pack_assets "${out}.list" "${out}" "${function}"
    DEPENDS sormelin_pack_assets "${out}.list" ${deps}
    COMMENT "Compressing embedded files (${function})"
    VERBATIM)
  add_library(${target} STATIC "${out}/${function}.cpp")
  target_include_directories(${target} PUBLIC "${out}" "${PROJECT_SOURCE_DIR}")
endfunction()

function(sormelin_embed_directory target function dir)
  file(GLOB_RECURSE files LIST_DIRECTORIES false CONFIGURE_DEPENDS "${dir}/*")
  if(NOT files)
    message(FATAL_ERROR "${dir} holds no files: build the web UI first (make web)")
  endif()
  list(SORT files)
  set(pairs "")
  foreach(f IN LISTS files)
    file(RELATIVE_PATH rel "${dir}" "${f}")
    list(APPEND pairs "/${rel}" "${f}")
  endforeach()
  _sormelin_embed(${target} ${function} ${pairs})
endfunction()

function(sormelin_embed_files target function)
  _sormelin_embed(${target} ${function} ${ARGN})
endfunction()
