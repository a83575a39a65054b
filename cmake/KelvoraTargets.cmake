# Helpers that give every library, test, fuzz target and benchmark the same flags.

option(KELVORA_UNITY_BUILD "Compile each library's and test's sources in batches" OFF)
set(KELVORA_UNITY_BATCH_SIZE 8 CACHE STRING "Sources a unity batch holds")
option(KELVORA_TEST_PER_CASE "Register every GoogleTest case as a CTest test of its own" OFF)
option(KELVORA_LLD "Link with lld when it is installed (much faster than the default linker)" ON)
option(KELVORA_SHARED_LIBS "Build the platform and app libraries as shared libraries (faster links)" OFF)

add_library(kelvora_options INTERFACE)
configure_file(${PROJECT_SOURCE_DIR}/cmake/KelvoraSourceDir.h.in ${PROJECT_BINARY_DIR}/generated/KelvoraSourceDir.h @ONLY)
target_include_directories(kelvora_options INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
target_compile_options(kelvora_options INTERFACE -Wall -Wextra)
if(KELVORA_WERROR)
  target_compile_options(kelvora_options INTERFACE -Werror)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # gcc 12 reports uninitialized reads and overlapping copies inside libstdc++'s inlined optional, variant and
    # string code where there are none: those two stay warnings.
    target_compile_options(kelvora_options INTERFACE -Wno-error=maybe-uninitialized -Wno-error=restrict)
  endif()
endif()
if(KELVORA_SANITIZE)
  # Of the undefined-behaviour checks, the null and alignment ones are left out: they cost about a third of the
  # whole build's compile time, the address sanitizer reports a null dereference anyway, and x86 forgives
  # misalignment. The fuzz preset keeps them.
  target_compile_options(kelvora_options INTERFACE -fsanitize=address,undefined -fno-sanitize=null,alignment
    -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(kelvora_options INTERFACE -fsanitize=address,undefined)
endif()
# Code that must know whether the address sanitizer is in (its leak check) asks this, which gcc and clang agree on.
if(KELVORA_SANITIZE OR KELVORA_FUZZ)
  target_compile_definitions(kelvora_options INTERFACE KELVORA_ADDRESS_SANITIZER=1)
endif()
if(KELVORA_FUZZ)
  # Every sanitizer finding ends the run, so libFuzzer keeps the input that caused it: undefined behaviour that the
  # sanitizer merely printed and recovered from would be lost among the executions.
  target_compile_options(kelvora_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=all)
  target_link_options(kelvora_options INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
target_compile_definitions(kelvora_options INTERFACE
  KELVORA_API_BASE_URL_DEFAULT="${KELVORA_API_BASE_URL}"
  KELVORA_SIGNING_KEY_VALUE="${KELVORA_SIGNING_KEY}"
  KELVORA_REACHABILITY_HOST_VALUE="${KELVORA_REACHABILITY_HOST}"
  KELVORA_GEOCODER_BASE_URL_VALUE="${KELVORA_GEOCODER_BASE_URL}"
  KELVORA_GEOCODER_KEY_VALUE="${KELVORA_GEOCODER_KEY}"
  KELVORA_CUSTOMER_HOTLINE_VALUE="${KELVORA_CUSTOMER_HOTLINE}"
  KELVORA_STATIC_WEB_HOST_VALUE="${KELVORA_STATIC_WEB_HOST}"
  KELVORA_COURIER_TRACKING_HOST_VALUE="${KELVORA_COURIER_TRACKING_HOST}"
  KELVORA_WEB_COMMAND_HOSTS_VALUE="${KELVORA_WEB_COMMAND_HOSTS}"
  KELVORA_WECHAT_OAUTH_BASE_URL_VALUE="${KELVORA_WECHAT_OAUTH_BASE_URL}")
target_link_libraries(kelvora_options INTERFACE Threads::Threads)
# Optimised programs keep only the code they can reach: each function gets a section of its own and the linker drops
# the ones nothing calls (less to map and to fault in at start-up).
target_compile_options(kelvora_options INTERFACE $<$<CONFIG:Release>:-ffunction-sections -fdata-sections>)
target_link_options(kelvora_options INTERFACE $<$<CONFIG:Release>:-Wl,--gc-sections>)
find_program(KELVORA_LLD_PROGRAM ld.lld)
if(KELVORA_LLD AND KELVORA_LLD_PROGRAM)
  target_link_options(kelvora_options INTERFACE -fuse-ld=lld)
endif()

# Unity builds compile a target's sources in batches, so the headers and the template code they share are compiled
# once a batch instead of once a file.
function(kelvora_unity target)
  if(KELVORA_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KELVORA_UNITY_BATCH_SIZE})
  endif()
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
  if(KELVORA_SHARED_LIBS)
    add_library(${name} SHARED ${ARG_SOURCES})
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
  endif()
  target_link_libraries(${name} PUBLIC kelvora_options ${ARG_LIBS})
  kelvora_unity(${name})
endfunction()

# kelvora_linked_shared_libraries(target result): adds to the list `result` the shared libraries of this project that
# `target` links, directly or through others.
function(kelvora_linked_shared_libraries target result)
  set(found ${${result}})
  get_target_property(type ${target} TYPE)
  set(links "")
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(links ${target} LINK_LIBRARIES)
  endif()
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  foreach(link IN LISTS links interface)
    if(NOT TARGET ${link} OR link IN_LIST found)
      continue()
    endif()
    get_target_property(imported ${link} IMPORTED)
    if(imported)
      continue()
    endif()
    get_target_property(linkType ${link} TYPE)
    if(linkType STREQUAL "SHARED_LIBRARY")
      list(APPEND found ${link})
    endif()
    kelvora_linked_shared_libraries(${link} found)
  endforeach()
  set(${result} ${found} PARENT_SCOPE)
endfunction()

# Every test runs with its temporary folder (TMPDIR) in the build folder, emptied before the tests run and checked
# after they ran (tests/CMakeLists.txt): a test that leaves something in it fails the run. The app's default home
# (KELVORA_HOME) is a folder in it too, so that whatever a test writes outside a home of its own
# (testing::TemporaryHome) fails the run as well, and never lands in the user's home.
set(KELVORA_TEST_TEMPORARY_FOLDER ${PROJECT_BINARY_DIR}/test-temporary)
set(KELVORA_TEST_TEMPORARY_FIXTURE kelvora_test_temporary_folder)
set(KELVORA_TEST_DEFAULT_HOME KELVORA_HOME=set:${KELVORA_TEST_TEMPORARY_FOLDER}/written-outside-a-test-home)
function(kelvora_test_temporary_folder test)
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT TMPDIR=${KELVORA_TEST_TEMPORARY_FOLDER})
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT_MODIFICATION ${KELVORA_TEST_DEFAULT_HOME})
  set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED ${KELVORA_TEST_TEMPORARY_FIXTURE})
endfunction()

# kelvora_test_main(target): what every test program holds besides its cases: GoogleTest with the project's main,
# which installs the case watch (tests/CaseWatch.h: each case's home names it, and a case that runs past its deadline
# ends the program naming it), and the leak checker's suppressions (every test program may draw text, so each tells
# the sanitizers' leak checker about fontconfig's fonts).
function(kelvora_test_main target)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/TestMain.cpp ${PROJECT_SOURCE_DIR}/tests/CaseWatch.cpp
    ${PROJECT_SOURCE_DIR}/tests/LeakSuppressions.cpp)
  # Tests reach the loopback servers with cpp-httplib's client, and some stand up servers of their own with it.
  target_link_libraries(${target} PRIVATE platform_testing_home GTest::gmock GTest::gtest kelvora_httplib)
endfunction()

# kelvora_test(name LABEL label SOURCES ... LIBS ...): one GoogleTest executable, run as one CTest test (each test
# owns its sandbox, clock and server, so the cases need no process of their own; a process per case costs more than
# the cases themselves under the sanitizers), or with KELVORA_TEST_PER_CASE each case as its own CTest test.
function(kelvora_test name)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE kelvora_options ${ARG_LIBS})
  kelvora_test_main(${name})
  kelvora_unity(${name})
  if(KELVORA_TEST_PER_CASE)
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS ${ARG_LABEL} ENVIRONMENT TMPDIR=${KELVORA_TEST_TEMPORARY_FOLDER}
                 ENVIRONMENT_MODIFICATION ${KELVORA_TEST_DEFAULT_HOME}
                 FIXTURES_REQUIRED ${KELVORA_TEST_TEMPORARY_FIXTURE})
  else()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS ${ARG_LABEL})
    kelvora_test_temporary_folder(${name})
  endif()
endfunction()

# kelvora_fuzz_target(name LABEL label SOURCES ... LIBS ... CORPUS dir [MAX_LEN bytes])
# The normal build replays the seed corpus as an ordinary test; the fuzz preset links libFuzzer instead. MAX_LEN caps
# the inputs the fuzzer makes (libFuzzer's -max_len, which fuzz.sh passes) and the target sees them capped too
# (KELVORA_FUZZ_MAX_LEN), for a target whose inputs cost time in proportion to their size or worse.
function(kelvora_fuzz_target name)
  cmake_parse_arguments(ARG "" "LABEL;CORPUS;MAX_LEN" "SOURCES;LIBS" ${ARGN})
  if(KELVORA_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE kelvora_options ${ARG_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    if(ARG_MAX_LEN)
      target_compile_definitions(${name} PRIVATE KELVORA_FUZZ_MAX_LEN=${ARG_MAX_LEN})
    endif()
    set_property(GLOBAL APPEND PROPERTY KELVORA_FUZZ_TARGETS ${name})
    set_property(TARGET ${name} PROPERTY KELVORA_FUZZ_CORPUS ${ARG_CORPUS})
    set_property(TARGET ${name} PROPERTY KELVORA_FUZZ_MAX_LEN "${ARG_MAX_LEN}")
  else()
    add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/fuzz/FuzzReplayMain.cpp)
    target_link_libraries(${name} PRIVATE kelvora_options ${ARG_LIBS})
    add_test(NAME ${name}.corpus COMMAND ${name} ${ARG_CORPUS})
    set_tests_properties(${name}.corpus PROPERTIES LABELS ${ARG_LABEL})
    kelvora_test_temporary_folder(${name}.corpus)
  endif()
endfunction()

# The fuzz build lists its targets in fuzz-targets.tsv (name, program, seed corpus, input cap or nothing; one a line),
# written once the whole tree is read, so scripts/fuzz.sh and CI fuzz every target the build declares.
function(kelvora_write_fuzz_manifest)
  get_property(targets GLOBAL PROPERTY KELVORA_FUZZ_TARGETS)
  set(lines "")
  foreach(target IN LISTS targets)
    get_target_property(corpus ${target} KELVORA_FUZZ_CORPUS)
    get_target_property(maxLen ${target} KELVORA_FUZZ_MAX_LEN)
    string(APPEND lines "${target}\t$<TARGET_FILE:${target}>\t${corpus}\t${maxLen}\n")
  endforeach()
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/fuzz-targets.tsv CONTENT "${lines}")
endfunction()
if(KELVORA_FUZZ)
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL kelvora_write_fuzz_manifest)
endif()

# kelvora_benchmark(name SOURCES ... LIBS ...)
function(kelvora_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE kelvora_options ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
