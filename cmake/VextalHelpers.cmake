# Shared build functions. Every library, unit test, benchmark and fuzzer is
# declared through these so that warnings, include paths and install rules stay
# uniform.

include_guard(GLOBAL)

set(VEXTAL_WARNING_FLAGS -Wall -Wextra)
if(VEXTAL_WERROR)
  list(APPEND VEXTAL_WARNING_FLAGS -Werror)
endif()

set_property(GLOBAL PROPERTY VEXTAL_LIBRARIES "")

# vextal_add_library(<name> SOURCES ... [DEPS ...])
# Creates target vextal_<name> (alias Vextal::<name>, exported as
# Vextal::<name>), includes from the repository root, installed and exported.
# A library without any .cpp source becomes an INTERFACE (header-only) library.
function(vextal_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  set(target vextal_${name})
  set(compiled ${ARG_SOURCES})
  list(FILTER compiled INCLUDE REGEX "\\.(cpp|cc|cxx)$")

  set(include_dirs
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
    $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}>
    $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/include>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

  if(compiled)
    add_library(${target} ${ARG_SOURCES})
    target_compile_options(${target} PRIVATE ${VEXTAL_WARNING_FLAGS})
    target_include_directories(${target} PUBLIC ${include_dirs})
    target_compile_features(${target} PUBLIC cxx_std_20)
    if(ARG_DEPS)
      target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    endif()
  else()
    add_library(${target} INTERFACE ${ARG_SOURCES})
    target_include_directories(${target} INTERFACE ${include_dirs})
    target_compile_features(${target} INTERFACE cxx_std_20)
    if(ARG_DEPS)
      target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    endif()
  endif()
  add_library(Vextal::${name} ALIAS ${target})
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})
  set_property(GLOBAL APPEND PROPERTY VEXTAL_LIBRARIES ${target})
endfunction()

# vextal_add_unittest(<name> SOURCES ... DEPS ...)
# A GoogleTest program; each TEST becomes its own ctest entry.
function(vextal_add_unittest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT VEXTAL_BUILD_TESTS)
    return()
  endif()
  find_package(GTest REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${VEXTAL_WARNING_FLAGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  include(GoogleTest)
  # PRE_TEST: listing the tests at build time would run the binary during the
  # build, which is slow under sanitizers and breaks cross-checking builds.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS unit TIMEOUT 300)
endfunction()

# vextal_add_benchmark(<name> SOURCES ... DEPS ...)
# A Google Benchmark program. With VEXTAL_BENCH_SMOKE a ctest runs every
# benchmark once (minimal time), so benchmarks that crash do not go unnoticed;
# it measures nothing.
function(vextal_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT VEXTAL_BUILD_BENCH)
    return()
  endif()
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${VEXTAL_WARNING_FLAGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  if(VEXTAL_BUILD_TESTS AND VEXTAL_BENCH_SMOKE)
    add_test(NAME bench.${name} COMMAND ${name} --benchmark_min_time=0.001)
    set_tests_properties(bench.${name} PROPERTIES LABELS bench TIMEOUT 600)
  endif()
endfunction()

# vextal_add_subdirectories(<dir>)
# Adds every folder below <dir> that has a CMakeLists.txt; a folder without one
# is searched further down, so unittests/ir/values/ works without a
# unittests/ir/CMakeLists.txt.
function(vextal_add_subdirectories dir)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${dir} ${dir}/*)
  list(SORT children)
  foreach(child ${children})
    set(path ${dir}/${child})
    if(NOT IS_DIRECTORY ${path})
      continue()
    endif()
    if(EXISTS ${path}/CMakeLists.txt)
      add_subdirectory(${path})
    else()
      vextal_add_subdirectories(${path})
    endif()
  endforeach()
endfunction()

include(VextalFuzz)
