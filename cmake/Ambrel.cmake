# Build helpers shared by every folder.

# Adds every immediate subfolder that has a CMakeLists.txt, in name order.
function(ambrel_add_subdirectories)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# ambrel_add_test(NAME name SOURCES ... [LIBS ...])
# One GoogleTest program per test folder, registered with CTest test by test. Its main
# (tests/support/test_main.cpp) keeps the registry in memory.
function(ambrel_add_test)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock ambrel_test_main)
  target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  include(GoogleTest)
  gtest_discover_tests(${ARG_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "AMBREL_REGISTRY=;ASAN_OPTIONS=detect_leaks=1")
endfunction()

# ambrel_add_module(name SOURCES ...): a shared object loaded with LoadLibrary (an add-in, a test
# module). Its symbols bind inside itself first, so two modules may export the same names.
function(ambrel_add_module name)
  cmake_parse_arguments(ARG "" "OUTPUT_NAME;SUFFIX" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "")
  if(ARG_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
  endif()
  if(ARG_SUFFIX)
    set_target_properties(${name} PROPERTIES SUFFIX ${ARG_SUFFIX})
  endif()
  target_link_options(${name} PRIVATE -Wl,-Bsymbolic)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()
