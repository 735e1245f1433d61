# libFuzzer targets.
#
# vextal_add_fuzzer(<name> SOURCES ... [DEPS ...] [SEEDS <dir>])
#
# A kept corpus in fuzz/corpus/<name>/ (the minimised inputs of a fuzzing
# campaign) is replayed once by a ctest `fuzz.<name>.corpus` in every build,
# and also seeds the bounded run of a real fuzzer.
#
# The sources define `extern "C" int LLVMFuzzerTestOneInput(const uint8_t *, size_t)`.
# With a compiler that links -fsanitize=fuzzer (clang with its fuzzer runtime)
# the target is a real fuzzer and a ctest `fuzz.<name>` runs it for
# VEXTAL_FUZZ_TIME seconds, starting from the seed folder. With any other
# compiler the same sources are linked with a small replay driver and the ctest
# runs every seed through it once, so the seeds keep being checked in g++
# builds too.

include_guard(GLOBAL)
include(CheckCXXSourceCompiles)

set(VEXTAL_FUZZ_TIME 60 CACHE STRING "Seconds each fuzzer runs under ctest")
# A fixed seed keeps the bounded run a check of the same inputs from one run
# to the next; campaigns (0: a random seed) look for new ones.
set(VEXTAL_FUZZ_SEED 1 CACHE STRING "libFuzzer seed of the bounded ctest run (0: random)")

set(VEXTAL_FUZZER_WORKS OFF)
if(VEXTAL_BUILD_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(CMAKE_REQUIRED_FLAGS -fsanitize=fuzzer)
  set(CMAKE_REQUIRED_LINK_OPTIONS -fsanitize=fuzzer)
  check_cxx_source_compiles([[
    #include <cstddef>
    #include <cstdint>
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t *, size_t) { return 0; }
  ]] VEXTAL_HAVE_LIBFUZZER)
  unset(CMAKE_REQUIRED_FLAGS)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(VEXTAL_HAVE_LIBFUZZER)
    set(VEXTAL_FUZZER_WORKS ON)
  endif()
endif()

set(VEXTAL_FUZZ_REPLAY_MAIN ${CMAKE_CURRENT_LIST_DIR}/fuzz_replay_main.cpp)

function(vextal_add_fuzzer name)
  cmake_parse_arguments(ARG "" "SEEDS" "SOURCES;DEPS" ${ARGN})
  if(NOT VEXTAL_BUILD_FUZZ)
    return()
  endif()
  set(seeds "")
  if(ARG_SEEDS)
    get_filename_component(seeds ${ARG_SEEDS} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT IS_DIRECTORY ${seeds})
      message(FATAL_ERROR "vextal_add_fuzzer(${name}): seed folder ${seeds} does not exist")
    endif()
  endif()

  set(corpus ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
  if(NOT IS_DIRECTORY ${corpus})
    set(corpus "")
  endif()

  if(VEXTAL_FUZZER_WORKS)
    add_executable(${name} ${ARG_SOURCES})
    set(sanitizers fuzzer)
    # Outside a sanitizer build, still catch memory errors in the fuzzer.
    if(NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize=[^ ]*address")
      set(sanitizers fuzzer,address,undefined)
    endif()
    target_compile_options(${name} PRIVATE ${VEXTAL_WARNING_FLAGS} -fsanitize=${sanitizers})
    target_link_options(${name} PRIVATE -fsanitize=${sanitizers})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
    if(VEXTAL_BUILD_TESTS)
      # New inputs go to the first folder, in the build tree; the seed folder
      # in the source tree is only read.
      set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}.fuzz)
      file(MAKE_DIRECTORY ${work}/corpus ${work}/artifacts)
      add_test(NAME fuzz.${name}
        COMMAND ${name} -seed=${VEXTAL_FUZZ_SEED} -max_total_time=${VEXTAL_FUZZ_TIME}
                -timeout=30 -rss_limit_mb=2048
                -print_final_stats=1 -artifact_prefix=${work}/artifacts/
                ${work}/corpus ${seeds} ${corpus})
      math(EXPR limit "${VEXTAL_FUZZ_TIME} + 120")
      set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT ${limit})
      if(corpus)
        # -runs=0: run every input of the folders once, mutate nothing.
        add_test(NAME fuzz.${name}.corpus
          COMMAND ${name} -runs=0 -timeout=30 -rss_limit_mb=2048
                  -artifact_prefix=${work}/artifacts/ ${corpus})
        set_tests_properties(fuzz.${name}.corpus PROPERTIES LABELS fuzz TIMEOUT 300)
      endif()
    endif()
  else()
    add_executable(${name} ${ARG_SOURCES} ${VEXTAL_FUZZ_REPLAY_MAIN})
    target_compile_options(${name} PRIVATE ${VEXTAL_WARNING_FLAGS})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
    if(VEXTAL_BUILD_TESTS AND seeds)
      add_test(NAME fuzz.${name}.seeds COMMAND ${name} ${seeds})
      set_tests_properties(fuzz.${name}.seeds PROPERTIES LABELS fuzz TIMEOUT 300)
    endif()
    if(VEXTAL_BUILD_TESTS AND corpus)
      add_test(NAME fuzz.${name}.corpus COMMAND ${name} ${corpus})
      set_tests_properties(fuzz.${name}.corpus PROPERTIES LABELS fuzz TIMEOUT 300)
    endif()
  endif()
endfunction()
