# Small helpers so that each folder's CMakeLists.txt stays a few lines long.

# Every library of the project links into this one, so programs and tests can take all of it at once.
if(NOT TARGET orvinta_all)
  add_library(orvinta_all INTERFACE)
endif()

# orvinta_library(<name> <sources...>): a static library rooted at src/.
function(orvinta_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(orvinta_all INTERFACE ${name})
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
  set(props "")
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  if(T_RESOURCE_LOCK)
    list(APPEND props RESOURCE_LOCK "${T_RESOURCE_LOCK}")
  endif()
  if(T_ENVIRONMENT)
    list(APPEND props ENVIRONMENT "${T_ENVIRONMENT}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 ${props})
endfunction()
