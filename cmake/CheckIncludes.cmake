# Run by the build (cmake -P) before any library of src/ is compiled: refuses an include written with "../" that
# reaches into another layer, such as `#include "../ui/app/SceneGraphChoice.h"` in src/core. The include roots
# (orvinta_folder_root) make a layer's headers reachable only through a link that orvinta_check_layers() allows;
# a path relative to the including file would go around both.
#   -DSOURCE_ROOT=<the src folder> -DSTAMP=<file touched when every include is fine>
cmake_minimum_required(VERSION 3.25)

# The layer of a path inside SOURCE_ROOT is its first folder; a path outside it has none.
function(layer_of path out)
  cmake_path(IS_PREFIX SOURCE_ROOT "${path}" NORMALIZE inside)
  if(NOT inside)
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  file(RELATIVE_PATH relative ${SOURCE_ROOT} ${path})
  string(REGEX MATCH "^[^/]+" layer "${relative}")
  set(${out} "${layer}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files ${SOURCE_ROOT}/*.h ${SOURCE_ROOT}/*.hpp ${SOURCE_ROOT}/*.cpp ${SOURCE_ROOT}/*.cc)
list(SORT files)
set(faults "")
foreach(file IN LISTS files)
  file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\./")
  if(NOT includes)
    continue()
  endif()
  layer_of(${file} own_layer)
  get_filename_component(folder ${file} DIRECTORY)
  foreach(line IN LISTS includes)
    string(REGEX MATCH "[\"<]([^\">]*)[\">]" quoted "${line}")
    set(included "${CMAKE_MATCH_1}")
    cmake_path(ABSOLUTE_PATH included BASE_DIRECTORY ${folder} NORMALIZE OUTPUT_VARIABLE resolved)
    layer_of(${resolved} included_layer)
    if(NOT included_layer STREQUAL own_layer)
      file(RELATIVE_PATH shown ${SOURCE_ROOT}/.. ${file})
      if(included_layer)
        set(reached "the layer ${included_layer}")
      else()
        set(reached "a folder outside src/")
      endif()
      string(APPEND faults "\n  ${shown} (${own_layer}) includes \"${included}\", in ${reached}")
    endif()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "An include with \"../\" reaches across the layers; include the header by its path from src/ "
    "and link its library (which the layer order must allow):${faults}")
endif()
file(TOUCH ${STAMP})
