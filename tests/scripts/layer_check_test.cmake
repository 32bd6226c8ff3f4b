# Run as a test (cmake -P): the layer rule of cmake/Orvinta.cmake on a small project of four layers (src/core,
# src/engine, src/ui/app and the program in src/app), configured and built for real. The sound project builds;
# each way a newcomer's edit can make src/core use the layer ui must fail the build with the one message of the
# rule, naming the target or file and the layers. CASES picks the ways: "targets" (links, include folders,
# sources) or "includes" (#include lines, built with LAUNCHER as the compiler launcher: ccache rewrites the
# compiler's dependency output, so they run with and without it).
#   -DORVINTA_CMAKE_DIR=<cmake folder of the project> -DWORK=<scratch folder> -DGENERATOR=<cmake generator>
#   -DCASES=targets|includes [-DLAUNCHER=<compiler launcher>]
cmake_minimum_required(VERSION 3.25)

set(rule "The layer rule is broken: a layer of src/ builds only on the layers below it")
set(faults "")
file(REMOVE_RECURSE ${WORK}/compiler)
# With a base folder, ccache writes the paths inside it relative to the folder the compiler runs in.
if(LAUNCHER)
  set(ENV{CCACHE_BASEDIR} ${WORK})
endif()

# Writes the project of `case` into WORK/<case>/source. `top` goes into the top-level CMakeLists.txt before the
# folders, `core_cmake` into src/core/CMakeLists.txt after its library, `core_code` into src/core/Clock.cpp after
# its own include, and Clock.cpp's function returns `core_call`.
function(write_project case top core_cmake core_code core_call)
  set(root ${WORK}/${case}/source)
  file(REMOVE_RECURSE ${WORK}/${case})
  file(WRITE ${root}/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(LayerFixture LANGUAGES CXX)
include(${ORVINTA_CMAKE_DIR}/Orvinta.cmake)
${top}
add_subdirectory(src/core)
add_subdirectory(src/engine)
add_subdirectory(src/ui/app)
add_subdirectory(src/app)
orvinta_check_layers()
")
  file(WRITE ${root}/src/core/CMakeLists.txt "orvinta_library(fixture_core Clock.cpp)\n${core_cmake}\n")
  file(WRITE ${root}/src/core/Clock.h "#pragma once\nint coreTicks();\n")
  file(WRITE ${root}/src/core/Clock.cpp "#include \"core/Clock.h\"\n${core_code}\nint coreTicks() { return ${core_call}; }\n")
  # Links that the rule allows: downward in generator expressions, and through an interface library of the layer.
  file(WRITE ${root}/src/engine/CMakeLists.txt "orvinta_library(fixture_engine Session.cpp)
add_library(fixture_engine_parts INTERFACE)
target_link_libraries(fixture_engine_parts INTERFACE $<BUILD_INTERFACE:fixture_core>)
target_link_libraries(fixture_engine PUBLIC fixture_engine_parts $<$<BOOL:1>:fixture_core>)
")
  file(WRITE ${root}/src/engine/Session.h "#pragma once\nint sessionTicks();\n")
  file(WRITE ${root}/src/engine/Session.cpp
    "#include \"engine/Session.h\"\n#include \"core/Clock.h\"\nint sessionTicks() { return coreTicks() + 1; }\n")
  file(WRITE ${root}/src/ui/app/CMakeLists.txt "orvinta_library(fixture_ui_app SceneGraphChoice.cpp Window.cpp)
target_link_libraries(fixture_ui_app PUBLIC fixture_engine)
")
  # The call from core into ui is inline, so that the faulty projects would build and link without the rule.
  file(WRITE ${root}/src/ui/app/SceneGraphChoice.h
    "#pragma once\nint sceneGraphChoice();\ninline int sceneGraphKind() { return 2; }\n")
  file(WRITE ${root}/src/ui/app/SceneGraphChoice.cpp "#include \"ui/app/SceneGraphChoice.h\"
#include \"engine/Session.h\"
int sceneGraphChoice() { return sessionTicks(); }
")
  # "../" that stays inside its own layer is allowed.
  file(WRITE ${root}/src/ui/app/Window.cpp "#include \"../app/SceneGraphChoice.h\"\nint window() { return sceneGraphChoice(); }\n")
  file(WRITE ${root}/src/ui/app/Extra.cpp "int extra() { return 3; }\n")
  file(WRITE ${root}/src/app/CMakeLists.txt "add_executable(fixture_app main.cpp)
orvinta_folder_root(fixture_app)
target_link_libraries(fixture_app PRIVATE fixture_ui_app)
")
  file(WRITE ${root}/src/app/main.cpp "#include \"ui/app/SceneGraphChoice.h\"\nint main() { return sceneGraphChoice() == 2 ? 0 : 1; }\n")
endfunction()

# Configures `case` and, when that succeeds, builds it; sets `<case>_failed` (empty when it built) and
# `<case>_output`. `launcher` is the compiler launcher (empty for none). The first project built finds its
# compiler and configures twice on its first build (to have the build's description the check reads); the others
# start from its compiler and with the description asked for, which keeps the test short.
function(try_project case launcher)
  set(build ${WORK}/${case}/build)
  if(EXISTS ${WORK}/compiler)
    file(COPY ${WORK}/compiler/ DESTINATION ${build}/CMakeFiles)
    file(WRITE ${build}/.cmake/api/v1/query/client-orvinta/codemodel-v2 "")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK}/${case}/source -B ${build} -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER_LAUNCHER=${launcher}
    RESULT_VARIABLE configured OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(output "${out}${err}")
  set(failed "configuration")
  if(configured EQUAL 0)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${build}
      RESULT_VARIABLE built OUTPUT_VARIABLE out ERROR_VARIABLE err)
    string(APPEND output "${out}${err}")
    set(failed "build")
    if(built EQUAL 0)
      set(failed "")
    endif()
  endif()
  if(NOT EXISTS ${WORK}/compiler AND configured EQUAL 0)
    file(COPY ${build}/CMakeFiles/${CMAKE_VERSION} DESTINATION ${WORK}/compiler)
  endif()
  set(${case}_failed "${failed}" PARENT_SCOPE)
  set(${case}_output "${output}" PARENT_SCOPE)
endfunction()

# Builds `case` (with the compiler launcher `launcher`) and records a fault unless it builds when `said` is empty,
# or else fails with the rule's message and `said` in it. CMake wraps long messages: the output is compared with
# its lines joined.
function(expect case launcher said)
  try_project(${case} "${launcher}")
  set(output "${${case}_output}")
  string(REGEX REPLACE "\n +" " " joined "${output}")
  if(said STREQUAL "")
    if(${case}_failed)
      string(APPEND faults "\n${case} (${launcher}): its ${${case}_failed} failed\n${output}")
    endif()
  elseif(NOT ${case}_failed)
    string(APPEND faults "\n${case} (${launcher}): it built\n${output}")
  else()
    foreach(text IN ITEMS "${rule}" "${said}")
      string(FIND "${joined}" "${text}" at)
      if(at EQUAL -1)
        string(APPEND faults "\n${case} (${launcher}): the output does not say: ${text}\n${output}")
      endif()
    endforeach()
  endif()
  set(faults "${faults}" PARENT_SCOPE)
endfunction()

write_project(sound "" "" "" "1")
expect(sound "${LAUNCHER}" "")

if(CASES STREQUAL "targets")
  # An include folder of the whole of src/, given to every target.
  write_project(include_folder "include_directories(\${PROJECT_SOURCE_DIR}/src)" ""
    "#include \"ui/app/SceneGraphChoice.h\"" "sceneGraphKind()")
  expect(include_folder "${LAUNCHER}" "target fixture_core (core) has the include folder src, which reaches")

  # Links around the rule: through an interface library, in a generator expression that names the target, deferred
  # to the end of the folder, and a link the library passes on to its users only; and a source of ui.
  set(up "target fixture_core (core) depends on fixture_ui_app (ui)")
  foreach(case IN ITEMS
      "interface_library|add_library(fixture_core_parts INTERFACE)
target_link_libraries(fixture_core_parts INTERFACE fixture_ui_app)
target_link_libraries(fixture_core PRIVATE fixture_core_parts)|${up}"
      "name_in_generator_expression|target_link_libraries(fixture_core PRIVATE fixture_ui_$<1:app>)|${up}"
      "deferred_link|cmake_language(DEFER CALL target_link_libraries fixture_core PRIVATE fixture_ui_app)|${up}"
      "interface_link|target_link_libraries(fixture_core INTERFACE $<BUILD_INTERFACE:fixture_ui_app>)|target fixture_core (core) gives its users the include folder"
      "source_of_a_layer_above|target_sources(fixture_core PRIVATE \${PROJECT_SOURCE_DIR}/src/ui/app/Extra.cpp)|target fixture_core (core) has the source src/ui/app/Extra.cpp (ui)")
    string(REPLACE "|" ";" case "${case}")
    list(GET case 0 name)
    list(GET case 1 core_cmake)
    list(GET case 2 said)
    write_project(${name} "" "${core_cmake}" "" "1")
    expect(${name} "${LAUNCHER}" "${said}")
  endforeach()
elseif(CASES STREQUAL "includes")
  # Includes of a header of ui from src/core as the compiler resolves them: "../", "core/../" through the include
  # root, a macro, and a header of core that is a symlink to one of ui.
  set(included "src/core/Clock.cpp (core, in fixture_core) includes src/ui/app/SceneGraphChoice.h (ui)")
  foreach(case IN ITEMS
      "relative_include|#include \"../ui/app/SceneGraphChoice.h\""
      "include_through_root|#include \"core/../ui/app/SceneGraphChoice.h\""
      "include_by_macro|#define CHOICE_HEADER \"../ui/app/SceneGraphChoice.h\"\n#include CHOICE_HEADER"
      "symlinked_header|#include \"core/Choice.h\"")
    string(REPLACE "|" ";" case "${case}")
    list(GET case 0 name)
    list(GET case 1 code)
    write_project(${name} "" "" "${code}" "sceneGraphKind()")
    file(CREATE_LINK ../ui/app/SceneGraphChoice.h ${WORK}/${name}/source/src/core/Choice.h SYMBOLIC)
    expect(${name} "${LAUNCHER}" "${included}")
  endforeach()
else()
  message(FATAL_ERROR "CASES is targets or includes, not \"${CASES}\"")
endif()

if(faults)
  message(FATAL_ERROR "The layer rule let a fault through or refused a sound project:${faults}")
endif()
