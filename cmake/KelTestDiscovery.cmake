# kel_discover_tests(TARGET COST N ALONE regex...): the CTest tests of one GoogleTest program.
# Each suite runs as one test, its cases one after another in one process: a process start
# (the program's libraries, and under the sanitizers their shadow memory and the leak check
# at exit) costs more than most cases themselves. Cases whose names match an ALONE pattern
# run as tests of their own: the long ones, so that they spread over the cores.
set(KEL_TEST_LIST_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/KelTestList.cmake)

function(kel_discover_tests target)
  cmake_parse_arguments(K "" "COST" "ALONE" ${ARGN})
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
  set(tests_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_tests.cmake")
  add_custom_command(TARGET ${target} POST_BUILD
    BYPRODUCTS "${tests_file}"
    COMMAND "${CMAKE_COMMAND}" -D "TEST_EXECUTABLE=$<TARGET_FILE:${target}>" -D "CTEST_FILE=${tests_file}"
            -D "WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR}" -D "COST=${K_COST}" -D "ALONE=${K_ALONE}"
            -P "${KEL_TEST_LIST_SCRIPT}"
    VERBATIM)
  file(WRITE "${include_file}"
    "if(EXISTS \"${tests_file}\")\n"
    "  include(\"${tests_file}\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
