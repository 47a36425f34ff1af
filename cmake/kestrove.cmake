# Shared build settings: dependencies, warnings and helpers for tests and benchmarks.

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark QUIET)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)

# stb comes compiled from the system's package (libstb), so no source file compiles its
# implementations; include its headers without STB_*_IMPLEMENTATION.
add_library(kestrove_stb INTERFACE)
target_link_libraries(kestrove_stb INTERFACE PkgConfig::STB)

add_library(kestrove_warnings INTERFACE)
target_compile_options(kestrove_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)

# Every folder below `dir` that has a CMakeLists.txt is added, so areas add their own folders.
function(kestrove_add_subdirectories dir)
  if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
    return()
  endif()
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
    return()
  endif()
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${dir} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child ${children})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${child}/CMakeLists.txt)
      add_subdirectory(${dir}/${child})
    endif()
  endforeach()
endfunction()

# One GoogleTest executable per test folder: every *.cpp in the folder and in the subfolders named
# by DIRS (an area split by window or stage), registered with CTest; each of those folders is on the
# include path, so their fixtures are found by name. Tests run with their own temporary folder and
# the build's plugin root.
function(kestrove_add_test name)
  cmake_parse_arguments(ARG "" "" "LIBS;DIRS" ${ARGN})
  set(sources)
  foreach(dir . ${ARG_DIRS})
    file(GLOB dir_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${dir_sources})
  endforeach()
  add_executable(${name} ${sources})
  foreach(dir ${ARG_DIRS})
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
  endforeach()
  # Header-only helpers every test may use (permission checks that bind root, for one).
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/vellum_core/common)
  # Test sources are mostly assertion macros and calls into the optimised libraries: unoptimised they
  # compile about a fifth faster than at -O1 and run as fast, the work being in the libraries.
  target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O0> -Wno-subobject-linkage)
  # Compiled in batches of eight files: GoogleTest's and the standard library's headers are parsed
  # once per batch, not once per file, which more than halves the tests' share of a clean build.
  # Names at file scope (anonymous namespaces too) must therefore be unique within a test folder.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main kestrove_warnings Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    KESTROVE_PLUGIN_ROOT="${KESTROVE_PLUGIN_ROOT}"
    KESTROVE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    KESTROVE_TEST_OUTPUT_DIR="${CMAKE_BINARY_DIR}/test-output")
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES TIMEOUT 900)
endfunction()
