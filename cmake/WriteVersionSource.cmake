# cmake -DSOURCE_DIR=… -DVERSION=… -DOUTPUT=… -P WriteVersionSource.cmake: writes the source of kelvoraVersion() with
# the commit of the checkout at SOURCE_DIR, if it is one, and leaves OUTPUT untouched when that is what it holds.
set(text "${VERSION}")
find_program(GIT git)
if(GIT AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} rev-parse --short=12 HEAD
    OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(NOT failed AND commit)
    # Tracked files only: build folders and scratch files in the checkout change nothing of what was built.
    execute_process(COMMAND ${GIT} --no-optional-locks -C ${SOURCE_DIR} status --porcelain --untracked-files=no
      OUTPUT_VARIABLE changes ERROR_QUIET RESULT_VARIABLE failed)
    if(NOT failed AND changes)
      string(APPEND commit "-dirty")
    endif()
    string(APPEND text " (commit ${commit})")
  endif()
endif()
set(source "// Generated at build time by cmake/WriteVersionSource.cmake.\n#include \"KelvoraVersion.h\"\n\nconst char* kelvoraVersion() { return \"${text}\"; }\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" written)
endif()
if(NOT written STREQUAL source)
  file(WRITE "${OUTPUT}" "${source}")
endif()
