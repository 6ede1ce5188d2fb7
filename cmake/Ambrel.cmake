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
# (tests/support/test_main.cpp) keeps the registry in memory. With AMBREL_WITHOUT_UNIT_TESTS the
# program builds only when named and is not registered.
function(ambrel_add_test)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock ambrel_test_main)
  target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  # A test program's own sources compile as a few larger units, each parsing GoogleTest and the
  # product's headers once for up to eight sources; product sources it compiles itself stay units of
  # their own, as the product builds them. The tests' own code runs briefly, so the debug build
  # compiles it unoptimised whatever the product's level.
  set_target_properties(${ARG_NAME} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  set(tests_root ${PROJECT_SOURCE_DIR}/tests)
  foreach(source IN LISTS ARG_SOURCES)
    if(source MATCHES "^\\$<")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE OUTPUT_VARIABLE path)
    cmake_path(IS_PREFIX tests_root ${path} NORMALIZE under_tests)
    if(NOT under_tests)
      set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
  target_compile_options(${ARG_NAME} PRIVATE $<$<CONFIG:Debug>:-O0>)
  if(AMBREL_WITHOUT_UNIT_TESTS)
    set_target_properties(${ARG_NAME} PROPERTIES EXCLUDE_FROM_ALL ON)
    return()
  endif()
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

# ambrel_test_code_options(DIR OPTIONS...): adds OPTIONS to the compilation of every source file
# under tests/ that a target of DIR or of its subfolders builds. Product sources that a test target
# compiles itself (the add-in's, the spreadsheet's) keep the build's own options.
function(ambrel_test_code_options dir)
  set(tests_root ${PROJECT_SOURCE_DIR}/tests)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
      if(source MATCHES "^\\$<" OR NOT source MATCHES "\\.(c|cc|cpp|cxx)$")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE path)
      cmake_path(IS_PREFIX tests_root ${path} NORMALIZE under_tests)
      if(under_tests)
        set_property(SOURCE ${path} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS ${ARGN})
      endif()
    endforeach()
  endforeach()
  get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS children)
    ambrel_test_code_options(${child} ${ARGN})
  endforeach()
endfunction()
