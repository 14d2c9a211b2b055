# Run at build time by kel_discover_tests: lists the cases of a GoogleTest program and writes
# the CTest file that runs them, one CTest test per suite (all its cases in one process), and
# one per case for the cases that ALONE names.
#   -D TEST_EXECUTABLE=... -D CTEST_FILE=... -D WORKING_DIR=... -D COST=... -D ALONE=regex;...
execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIR}" TIMEOUT 60
  OUTPUT_VARIABLE listing RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${result}):\n${listing}${errors}")
endif()

set(properties "COST ${COST} WORKING_DIRECTORY [==[${WORKING_DIR}]==] ENVIRONMENT SDL_VIDEODRIVER=dummy ENVIRONMENT_MODIFICATION SDL_AUDIODRIVER=set:dummy")
set(script "")
set(suite "")
set(alone "")
set(grouped 0)

# One suite's test: its cases but those run alone.
macro(flush_suite)
  if(NOT suite STREQUAL "" AND grouped GREATER 0)
    string(REGEX REPLACE "[.]$" "" suite_name "${suite}")
    set(filter "${suite}*")
    if(alone)
      list(JOIN alone ":" excluded)
      string(APPEND filter "-${excluded}")
    endif()
    string(APPEND script "add_test([==[${suite_name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n"
      "set_tests_properties([==[${suite_name}]==] PROPERTIES ${properties})\n")
  endif()
  set(alone "")
  set(grouped 0)
endmacro()

# Value and type comments ("  # GetParam() = ...") may hold list characters: drop them first.
string(REGEX REPLACE "  #[^\n]*" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  if(line MATCHES "^  ([^ ]+)")
    set(case "${suite}${CMAKE_MATCH_1}")
    set(is_alone FALSE)
    foreach(pattern IN LISTS ALONE)
      if(case MATCHES "${pattern}")
        set(is_alone TRUE)
      endif()
    endforeach()
    if(is_alone)
      list(APPEND alone "${case}")
      # A case alone may be skipped (a missing tool); a suite's test never is, so that a
      # skipped case cannot hide a failed one.
      string(APPEND script "add_test([==[${case}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${case}]==])\n"
        "set_tests_properties([==[${case}]==] PROPERTIES ${properties} SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==])\n")
    else()
      math(EXPR grouped "${grouped} + 1")
    endif()
  elseif(line MATCHES "^([^ ]+[.])")
    set(next "${CMAKE_MATCH_1}")
    flush_suite()
    set(suite "${next}")
  endif()
endforeach()
flush_suite()
file(WRITE "${CTEST_FILE}" "${script}")
