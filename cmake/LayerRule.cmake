# The layer rule: the layers of src/, lowest first. A layer builds on the ones below it and never on one above.
# Included by cmake/Orvinta.cmake and by the two checks the build runs (CheckTargetLayers.cmake before anything of
# src/ is compiled, CheckIncludeLayers.cmake before each target of src/ is linked). The checks set
# LAYER_SOURCE_DIR and LAYER_BINARY_DIR, the project's source and build folders, before calling layer_of().
set(ORVINTA_LAYERS core platform engine services ui app)

# The rule as a failure names it.
list(JOIN ORVINTA_LAYERS " < " ORVINTA_LAYER_ORDER)
set(ORVINTA_LAYER_RULE "a layer of src/ builds only on the layers below it (${ORVINTA_LAYER_ORDER})")

# layer_of(<path> <out>): the layer of a file or folder, after its symlinks and "..": the first folder below src/
# in the source tree, or below src/ in the build tree (generated files); empty outside them. A path inside a
# target's include root (include-roots/<target>/...) resolves through the root's link into the source tree.
if(DEFINED LAYER_SOURCE_DIR)
  file(REAL_PATH "${LAYER_SOURCE_DIR}/src" _layer_source_root)
  file(REAL_PATH "${LAYER_BINARY_DIR}/src" _layer_binary_root)
  set(LAYER_ROOTS "${_layer_source_root}" "${_layer_binary_root}")
endif()

function(layer_of path out)
  layer_real_path("${path}" real)
  foreach(root IN LISTS LAYER_ROOTS)
    string(LENGTH "${root}/" length)
    string(SUBSTRING "${real}" 0 ${length} head)
    if(head STREQUAL "${root}/")
      string(SUBSTRING "${real}" ${length} -1 rest)
      string(REGEX MATCH "^[^/]+" layer "${rest}")
      if(layer IN_LIST ORVINTA_LAYERS)
        set(${out} ${layer} PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

# layer_real_path(<path> <out>): an absolute path after its symlinks, each ".." taken after the symlinks before it,
# as the system opens it: "include-roots/<target>/core/../ui" is src/ui when "core" links to src/core.
# file(REAL_PATH) takes the ".." away before it looks at the links, so it serves only paths without one.
function(layer_real_path path out)
  if(NOT path MATCHES "(^|/)\\.\\.(/|$)")
    file(REAL_PATH "${path}" real)
    set(${out} "${real}" PARENT_SCOPE)
    return()
  endif()
  string(REPLACE "/" ";" rest "${path}")
  set(real "")
  set(links 0)
  while(NOT rest STREQUAL "")
    list(POP_FRONT rest part)
    if(part STREQUAL "" OR part STREQUAL ".")
      continue()
    elseif(part STREQUAL "..")
      string(REGEX REPLACE "/[^/]*$" "" real "${real}")
    elseif(IS_SYMLINK "${real}/${part}" AND links LESS 40)
      math(EXPR links "${links} + 1")
      file(READ_SYMLINK "${real}/${part}" target)
      if(target MATCHES "^/")
        set(real "")
      endif()
      string(REPLACE "/" ";" target "${target}")
      list(PREPEND rest ${target})
    else()
      string(APPEND real "/${part}")
    endif()
  endwhile()
  if(real STREQUAL "")
    set(real "/")
  endif()
  set(${out} "${real}" PARENT_SCOPE)
endfunction()

# layer_above(<layer> <other> <out>): whether <other> is a layer above <layer>.
function(layer_above layer other out)
  list(FIND ORVINTA_LAYERS "${layer}" level)
  list(FIND ORVINTA_LAYERS "${other}" other_level)
  if(level GREATER_EQUAL 0 AND other_level GREATER level)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# layer_shown(<path> <out>): a path as a failure shows it, from the project's folder when it is inside.
function(layer_shown path out)
  file(RELATIVE_PATH relative "${LAYER_SOURCE_DIR}" "${path}")
  if(relative MATCHES "^\\.\\./")
    set(relative "${path}")
  endif()
  set(${out} "${relative}" PARENT_SCOPE)
endfunction()

# layer_rule_broken(<faults>): stops with the one message of the rule, one fault a line.
function(layer_rule_broken faults)
  list(JOIN faults "\n  " lines)
  message(FATAL_ERROR "The layer rule is broken: ${ORVINTA_LAYER_RULE}.\n  ${lines}\n")
endfunction()
