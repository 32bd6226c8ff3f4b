# Small helpers so that each folder's CMakeLists.txt stays a few lines long.

# Every library of the project links into this one, so programs and tests can take all of it at once.
if(NOT TARGET orvinta_all)
  add_library(orvinta_all INTERFACE)
endif()

set(ORVINTA_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

# The layers of src/, lowest first. A layer builds on the ones below it and never on one above.
set(ORVINTA_LAYERS core platform engine services ui app)

# orvinta_folder_root(<target>): gives <target> the include root of the folder it is declared in, and only that
# folder. The root is a folder of the build tree holding one link, <path from src/> -> the source folder, so
# "engine/model/Meeting.h" is found by the code that links the library of src/engine/model and by no other. What a
# library may include is therefore exactly what it links, and orvinta_check_layers() keeps the links downward.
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
  string(REGEX MATCH "^[a-z]+" layer ${folder})
  set_property(TARGET ${target} PROPERTY ORVINTA_LAYER ${layer})
  set_property(GLOBAL APPEND PROPERTY ORVINTA_LAYERED_TARGETS ${target})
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

# The targets that a link item names. A generator expression is looked into, so that
# `$<BUILD_INTERFACE:orvinta_engine_model>` counts as a link to orvinta_engine_model; an alias counts as the
# target it stands for.
function(orvinta_linked_targets item out)
  set(names "${item}")
  if(item MATCHES "\\$<")
    string(REPLACE "::" "@@" names "${item}")
    string(REGEX REPLACE "\\$<|[>:,]" ";" names "${names}")
    string(REPLACE "@@" "::" names "${names}")
  endif()
  set(targets "")
  foreach(name IN LISTS names)
    if(name AND TARGET ${name})
      get_target_property(aliased ${name} ALIASED_TARGET)
      if(aliased)
        set(name ${aliased})
      endif()
      list(APPEND targets ${name})
    endif()
  endforeach()
  set(${out} "${targets}" PARENT_SCOPE)
endfunction()

# Stops the configuration when a target of src/ links a library of a layer above its own, and has the build
# refuse an include written with "../" that reaches into another layer (cmake/CheckIncludes.cmake) before it
# compiles any library of src/.
function(orvinta_check_layers)
  get_property(targets GLOBAL PROPERTY ORVINTA_LAYERED_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(layer ${target} ORVINTA_LAYER)
    list(FIND ORVINTA_LAYERS ${layer} level)
    get_target_property(links ${target} LINK_LIBRARIES)
    get_target_property(interface_links ${target} INTERFACE_LINK_LIBRARIES)
    foreach(item IN LISTS links interface_links)
      orvinta_linked_targets("${item}" linked_targets)
      foreach(linked IN LISTS linked_targets)
        get_target_property(linked_layer ${linked} ORVINTA_LAYER)
        if(linked_layer)
          list(FIND ORVINTA_LAYERS ${linked_layer} linked_level)
          if(linked_level GREATER level)
            message(FATAL_ERROR "${target} (${layer}) links ${linked} (${linked_layer}), a layer above its own: "
              "the layers build on each other in the order ${ORVINTA_LAYERS}")
          endif()
        endif()
      endforeach()
    endforeach()
  endforeach()

  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*.h ${PROJECT_SOURCE_DIR}/src/*.hpp
    ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/src/*.cc)
  set(stamp ${PROJECT_BINARY_DIR}/layer-includes.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DSOURCE_ROOT=${PROJECT_SOURCE_DIR}/src -DSTAMP=${stamp}
      -P ${ORVINTA_CMAKE_DIR}/CheckIncludes.cmake
    DEPENDS ${sources} ${ORVINTA_CMAKE_DIR}/CheckIncludes.cmake
    COMMENT "Checking the includes across layers" VERBATIM)
  add_custom_target(orvinta_layer_includes ALL DEPENDS ${stamp})
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      add_dependencies(${target} orvinta_layer_includes)
    endif()
  endforeach()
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
