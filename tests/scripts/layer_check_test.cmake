# Run as a test (cmake -P): the layer check of cmake/Orvinta.cmake on a small project of three layers. A link to a
# layer above, written inside a generator expression, must stop the configuration; an include with "../" into
# another layer must stop the build; the same project without them configures and builds.
#   -DORVINTA_CMAKE_DIR=<cmake folder of the project> -DWORK=<scratch folder> -DGENERATOR=<cmake generator>
cmake_minimum_required(VERSION 3.25)

set(faults "")

# Writes the project of `case` into WORK/<case>/source: src/core, src/engine (linking core) and src/ui/app.
function(write_project case core_link core_include)
  set(root ${WORK}/${case}/source)
  file(REMOVE_RECURSE ${WORK}/${case})
  file(WRITE ${root}/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(LayerFixture LANGUAGES NONE)
include(${ORVINTA_CMAKE_DIR}/Orvinta.cmake)
add_subdirectory(src/core)
add_subdirectory(src/engine)
add_subdirectory(src/ui/app)
orvinta_check_layers()
")
  file(WRITE ${root}/src/core/CMakeLists.txt "orvinta_headers(fixture_core)\n${core_link}\n")
  file(WRITE ${root}/src/core/Clock.h "#pragma once\n${core_include}\n")
  # Links written in a generator expression that the check allows: downward, and within the layer.
  file(WRITE ${root}/src/engine/CMakeLists.txt "orvinta_headers(fixture_engine)
target_link_libraries(fixture_engine INTERFACE $<BUILD_INTERFACE:fixture_core> $<$<BOOL:1>:fixture_core>)
")
  file(WRITE ${root}/src/engine/Session.h "#pragma once\n#include \"core/Clock.h\"\n")
  file(WRITE ${root}/src/ui/app/CMakeLists.txt "orvinta_headers(fixture_ui_app)
target_link_libraries(fixture_ui_app INTERFACE fixture_engine)
")
  file(WRITE ${root}/src/ui/app/SceneGraphChoice.h "#pragma once\n")
  # "../" that stays inside its own layer is not refused.
  file(WRITE ${root}/src/ui/app/Window.h "#pragma once\n#include \"../app/SceneGraphChoice.h\"\n")
endfunction()

# Configures `case` and, when that succeeds, builds it; sets `<case>_configured`,
# `<case>_built` and `<case>_output`.
function(try_project case)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK}/${case}/source -B ${WORK}/${case}/build -G ${GENERATOR}
    RESULT_VARIABLE configured OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(output "${out}${err}")
  set(built 1)
  if(configured EQUAL 0)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/${case}/build
      RESULT_VARIABLE built OUTPUT_VARIABLE out ERROR_VARIABLE err)
    string(APPEND output "${out}${err}")
  endif()
  set(${case}_configured ${configured} PARENT_SCOPE)
  set(${case}_built ${built} PARENT_SCOPE)
  set(${case}_output "${output}" PARENT_SCOPE)
endfunction()

# Adds `what` to the faults of `case`.
macro(fault case what)
  string(APPEND faults "\n${case}: ${what}\n${${case}_output}")
endmacro()

# Whether the project of `case` configured and built as `configures` and `builds` say, and its output matches
# `said` (when given).
macro(expect case configures builds said)
  try_project(${case})
  if((${case}_configured EQUAL 0) AND NOT ${configures})
    fault(${case} "it configured")
  elseif(NOT (${case}_configured EQUAL 0) AND ${configures})
    fault(${case} "it did not configure")
  elseif(${configures} AND (${case}_built EQUAL 0) AND NOT ${builds})
    fault(${case} "it built")
  elseif(${configures} AND NOT (${case}_built EQUAL 0) AND ${builds})
    fault(${case} "it did not build")
  endif()
  if(NOT "${said}" STREQUAL "")
    string(FIND "${${case}_output}" "${said}" at)
    if(at EQUAL -1)
      fault(${case} "the output does not say: ${said}")
    endif()
  endif()
endmacro()

write_project(clean "" "")
expect(clean TRUE TRUE "")

write_project(generator_expression_up
  "target_link_libraries(fixture_core INTERFACE $<BUILD_INTERFACE:fixture_engine>)" "")
expect(generator_expression_up FALSE FALSE "fixture_core (core) links fixture_engine (engine)")

write_project(relative_include_across "" "#include \"../ui/app/SceneGraphChoice.h\"")
expect(relative_include_across TRUE FALSE
  "src/core/Clock.h (core) includes \"../ui/app/SceneGraphChoice.h\", in the layer ui")

if(faults)
  message(FATAL_ERROR "The layer check let a fault through or refused a sound project:${faults}")
endif()
