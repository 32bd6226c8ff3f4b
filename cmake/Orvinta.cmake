# Small helpers so that each folder's CMakeLists.txt stays a few lines long.

# Every library of the project links into this one, so programs and tests can take all of it at once.
if(NOT TARGET orvinta_all)
  add_library(orvinta_all INTERFACE)
endif()

set(ORVINTA_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})
include(${CMAKE_CURRENT_LIST_DIR}/LayerRule.cmake)

# orvinta_folder_root(<target>): gives <target> the include root of the folder it is declared in, and only that
# folder. The root is a folder of the build tree holding one link, <path from src/> -> the source folder, so
# "engine/model/Meeting.h" is found by the code that links the library of src/engine/model and by no other. What a
# library may include is therefore what it links, and orvinta_check_layers() holds the links and every include
# to the layer rule. The folder's targets are held to it when the folder's CMakeLists.txt ends
# (orvinta_hold_directory).
function(orvinta_folder_root target)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${PROJECT_BINARY_DIR}/include-roots/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE ${root})
  elseif(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
  get_property(held DIRECTORY PROPERTY ORVINTA_HELD)
  if(NOT held)
    set_property(DIRECTORY PROPERTY ORVINTA_HELD TRUE)
    cmake_language(DEFER CALL orvinta_hold_directory)
  endif()
endfunction()

# Run at the end of a folder of src/ that declares a library. Each target of the folder (also those a plain
# add_library or Qt made there) is held to the layer rule: it is built after the check of the targets
# (orvinta_check_layers), which also reads the include folders it gives its users (layer-check/targets/<target>.txt,
# its layer and those folders as the generation resolved them), and before it is linked the files its
# compilations included are checked (cmake/CheckIncludeLayers.cmake).
function(orvinta_hold_directory)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX MATCH "^[^/]+" layer "${folder}")
  get_property(targets DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "UTILITY")
      continue()
    endif()
    file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/layer-check/targets/${target}.txt
      CONTENT "${layer}\n$<JOIN:$<TARGET_PROPERTY:${target},INTERFACE_INCLUDE_DIRECTORIES>,\n>\n")
    set_property(GLOBAL APPEND PROPERTY ORVINTA_HELD_TARGETS ${target})
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      add_dependencies(${target} orvinta_layer_rule)
    endif()
    # The compiler's dependency output stays next to each object with the Makefile generators only (Ninja takes it
    # into its own log): with another generator the includes are not checked.
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$" AND CMAKE_GENERATOR MATCHES "Makefiles")
      set(objects ${PROJECT_BINARY_DIR}/layer-check/targets/${target}.objects)
      file(GENERATE OUTPUT ${objects} CONTENT "$<JOIN:$<TARGET_OBJECTS:${target}>,\n>\n")
      add_custom_command(TARGET ${target} PRE_LINK
        COMMAND ${CMAKE_COMMAND} -DLAYER_SOURCE_DIR=${PROJECT_SOURCE_DIR} -DLAYER_BINARY_DIR=${PROJECT_BINARY_DIR}
          -DTARGET=${target} -DLAYER=${layer} -DOBJECTS=${objects} -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}
          -P ${ORVINTA_CMAKE_DIR}/CheckIncludeLayers.cmake
        VERBATIM)
    endif()
  endforeach()
endfunction()

# orvinta_library(<name> <sources...>): a static library of the current folder (see orvinta_folder_root).
function(orvinta_library name)
  add_library(${name} STATIC ${ARGN})
  orvinta_folder_root(${name})
  target_link_libraries(orvinta_all INTERFACE ${name})
endfunction()

# orvinta_headers(<name>): the library of a folder that holds headers only.
function(orvinta_headers name)
  add_library(${name} INTERFACE)
  orvinta_folder_root(${name})
  target_link_libraries(orvinta_all INTERFACE ${name})
endfunction()

# Holds the build to the layer rule (cmake/LayerRule.cmake) as CMake generated it: the first thing built,
# before anything of src/ is compiled, checks every target of src/ (cmake/CheckTargetLayers.cmake) on the build's
# description, which a query of the file API asks the generation for; the check runs again after each
# configuration. Called at the end of the top-level CMakeLists.txt, after src/.
function(orvinta_check_layers)
  if(NOT CMAKE_GENERATOR MATCHES "Makefiles")
    message(WARNING "The includes of src/ are held to the layer rule with a Makefile generator only, not with "
      "${CMAKE_GENERATOR}")
  endif()
  file(WRITE ${PROJECT_BINARY_DIR}/.cmake/api/v1/query/client-orvinta/codemodel-v2 "")
  set(check ${PROJECT_BINARY_DIR}/layer-check)
  get_property(held GLOBAL PROPERTY ORVINTA_HELD_TARGETS)
  list(JOIN held "\n" held)
  file(WRITE ${check}/held-targets.txt "${held}\n")
  file(WRITE ${check}/configured "")
  add_custom_command(OUTPUT ${check}/targets.stamp
    COMMAND ${CMAKE_COMMAND} -DLAYER_SOURCE_DIR=${PROJECT_SOURCE_DIR} -DLAYER_BINARY_DIR=${PROJECT_BINARY_DIR}
      -DHELD=${check}/held-targets.txt -DSTAMP=${check}/targets.stamp -P ${ORVINTA_CMAKE_DIR}/CheckTargetLayers.cmake
    DEPENDS ${check}/configured ${ORVINTA_CMAKE_DIR}/CheckTargetLayers.cmake ${ORVINTA_CMAKE_DIR}/LayerRule.cmake
    COMMENT "Holding the targets of src/ to the layer rule" VERBATIM)
  add_custom_target(orvinta_layer_rule ALL DEPENDS ${check}/targets.stamp)
endfunction()

# Adds every child folder of the current one that has a CMakeLists.txt.
function(orvinta_add_subdirectories)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# orvinta_test(<name> <sources...> [LABELS l...] [RESOURCE_LOCK r...] [ENVIRONMENT VAR=value...]): a GoogleTest
# program whose tests ctest discovers one by one. The program's main (tests/support/TestMain.cpp) makes the Qt
# application object.
function(orvinta_test name)
  cmake_parse_arguments(T "" "" "LABELS;RESOURCE_LOCK;LIBS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE orvinta_test_support orvinta_test_main GTest::gtest GTest::gmock ${T_LIBS})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  # The properties that take a list are given to the discovered tests by a script that ctest includes after the
  # list of them: handed through gtest_discover_tests, a list keeps only its first element.
  set(properties "")
  foreach(property LABELS RESOURCE_LOCK ENVIRONMENT)
    if(T_${property})
      string(APPEND properties " ${property} [==[${T_${property}}]==]")
    endif()
  endforeach()
  if(properties)
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
    file(WRITE ${script} "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES${properties})\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
  endif()
  if(T_RESOURCE_LOCK)
    list(JOIN T_RESOURCE_LOCK "," declared)
    set_property(GLOBAL APPEND PROPERTY ORVINTA_TEST_LOCKS "${name} ${declared}")
  endif()
endfunction()
