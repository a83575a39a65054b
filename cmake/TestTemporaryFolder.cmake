# The tests' temporary folder (their TMPDIR): STEP=prepare empties FOLDER before the tests run, STEP=check fails when
# anything is left in it after they ran, naming what, so that every test removes what it made.
if(STEP STREQUAL "prepare")
  file(REMOVE_RECURSE "${FOLDER}")
  file(MAKE_DIRECTORY "${FOLDER}")
elseif(STEP STREQUAL "check")
  file(GLOB left LIST_DIRECTORIES true RELATIVE "${FOLDER}" "${FOLDER}/*" "${FOLDER}/.*")
  # The sound server's client library keeps its per-user runtime folder there when it has no other; no test made it.
  list(FILTER left EXCLUDE REGEX "^pulse-[A-Za-z0-9]+$")
  if(left)
    list(JOIN left "\n  " names)
    message(FATAL_ERROR "tests left these in their temporary folder ${FOLDER}:\n  ${names}")
  endif()
else()
  message(FATAL_ERROR "STEP is prepare or check")
endif()
