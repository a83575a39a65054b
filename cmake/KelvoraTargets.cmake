# Helpers that give every library, test, fuzz target and benchmark the same flags.

add_library(kelvora_options INTERFACE)
target_include_directories(kelvora_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(kelvora_options INTERFACE -Wall -Wextra -Winvalid-pch)
if(KELVORA_WERROR)
  target_compile_options(kelvora_options INTERFACE -Werror)
endif()
if(KELVORA_SANITIZE)
  target_compile_options(kelvora_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(kelvora_options INTERFACE -fsanitize=address,undefined)
endif()
if(KELVORA_FUZZ)
  target_compile_options(kelvora_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  target_link_options(kelvora_options INTERFACE -fsanitize=address,undefined)
endif()
target_compile_definitions(kelvora_options INTERFACE
  KELVORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  KELVORA_API_BASE_URL_DEFAULT="${KELVORA_API_BASE_URL}"
  KELVORA_SIGNING_KEY_VALUE="${KELVORA_SIGNING_KEY}"
  KELVORA_REACHABILITY_HOST_VALUE="${KELVORA_REACHABILITY_HOST}"
  KELVORA_GEOCODER_BASE_URL_VALUE="${KELVORA_GEOCODER_BASE_URL}"
  KELVORA_GEOCODER_KEY_VALUE="${KELVORA_GEOCODER_KEY}")
target_link_libraries(kelvora_options INTERFACE Threads::Threads)

# One precompiled header for the whole build: every target compiles with the same flags, so they all reuse the
# header built once for kelvora_pch instead of each building its own copy.
add_library(kelvora_pch STATIC ${PROJECT_SOURCE_DIR}/cmake/KelvoraPch.cpp)
target_link_libraries(kelvora_pch PUBLIC kelvora_options nlohmann_json::nlohmann_json)
target_precompile_headers(kelvora_pch PRIVATE ${PROJECT_SOURCE_DIR}/cmake/KelvoraPch.h)

function(kelvora_pch target)
  target_precompile_headers(${target} REUSE_FROM kelvora_pch)
endfunction()

# kelvora_library(name SOURCES ... LIBS ...)
function(kelvora_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_SOURCES)
    # A folder whose first sources have not landed yet.
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE kelvora_options ${ARG_LIBS})
    return()
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC kelvora_options ${ARG_LIBS})
  kelvora_pch(${name})
endfunction()

# kelvora_test(name LABEL label SOURCES ... LIBS ...): one GoogleTest executable, each case its own CTest test.
function(kelvora_test name)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE kelvora_options ${ARG_LIBS} GTest::gmock GTest::gtest GTest::gtest_main)
  kelvora_pch(${name})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${ARG_LABEL})
endfunction()

# kelvora_fuzz_target(name LABEL label SOURCES ... LIBS ... CORPUS dir)
# The normal build replays the seed corpus as an ordinary test; the fuzz preset links libFuzzer instead.
function(kelvora_fuzz_target name)
  cmake_parse_arguments(ARG "" "LABEL;CORPUS" "SOURCES;LIBS" ${ARGN})
  if(KELVORA_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE kelvora_options ${ARG_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/fuzz/FuzzReplayMain.cpp)
    target_link_libraries(${name} PRIVATE kelvora_options ${ARG_LIBS})
    add_test(NAME ${name}.corpus COMMAND ${name} ${ARG_CORPUS})
    set_tests_properties(${name}.corpus PROPERTIES LABELS ${ARG_LABEL})
  endif()
  kelvora_pch(${name})
endfunction()

# kelvora_benchmark(name SOURCES ... LIBS ...)
function(kelvora_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE kelvora_options ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
  kelvora_pch(${name})
endfunction()
