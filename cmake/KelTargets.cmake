# Common compile settings and the helpers every folder uses.

add_library(kel_options INTERFACE)
target_compile_options(kel_options INTERFACE -Wall -Wextra -Wno-unused-parameter)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(kel_options INTERFACE -Wshadow=local)
endif()
if(KEL_WERROR)
  target_compile_options(kel_options INTERFACE -Werror)
endif()
if(KEL_SANITIZE)
  target_compile_options(kel_options INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(kel_options INTERFACE -fsanitize=address,undefined)
endif()
if(KEL_TSAN)
  target_compile_options(kel_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(kel_options INTERFACE -fsanitize=thread)
endif()
# Link with lld where it is installed: it links the many test programs several times faster.
find_program(KEL_LLD ld.lld)
if(KEL_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# kel_library(NAME [NO_UNITY] DEPS ...): one static library from every .cpp directly in the folder,
# compiled eight files to a unit (the headers they share are read once for eight) unless
# NO_UNITY: its files still give file-local helpers equal names.
function(kel_library name)
  cmake_parse_arguments(K "NO_UNITY" "" "DEPS;SOURCES" ${ARGN})
  if(NOT K_SOURCES)
    file(GLOB K_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_library(${name} STATIC ${K_SOURCES})
  if(NOT K_NO_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC kel_options ${K_DEPS})
  # The fuzz targets steer by the coverage of the code they reach: the libraries and
  # themselves. Tests and programs need no coverage counters.
  if(KEL_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# kel_test(NAME [COST N] [ALONE regex...] DEPS ... [OPTIMISED FILE ...]): one GoogleTest program
# from every .cpp in the current test folder. Each suite is one CTest test; cases whose "Suite.Case" names match
# an ALONE pattern are tests of their own (the long ones). COST puts its tests ahead in CTest's
# queue (a fresh build has no timings yet): the programs whose cases run for many seconds
# start first instead of ending the run alone.
function(kel_test name)
  cmake_parse_arguments(K "" "COST" "DEPS;ALONE;OPTIMISED" ${ARGN})
  if(NOT K_COST)
    set(K_COST 0)
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${srcs})
  # Eight test files to a compile unit: each file's own code is small beside the GoogleTest and
  # standard headers it includes, which a unit then reads once for eight. File names and lines
  # in failure reports stay the test file's own.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  # GCC 12 at -O3 inlines std::string's copies far enough into these larger units to report
  # overlaps that cannot happen (its bug 105329); other warnings stay errors.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${name} PRIVATE -Wno-restrict)
  endif()
  target_link_libraries(${name} PRIVATE kel_test_support ${K_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(KEL_TEST_OPT)
    # The test programs' own files at their own optimisation level (the libraries they test keep
    # the build's): most of their compile time goes to optimising GoogleTest's expansions.
    target_compile_options(${name} PRIVATE ${KEL_TEST_OPT})
    # Files whose own loops do the work (reference decoders, every input of a kernel) stay
    # optimised: unoptimised under the sanitizers they would run three times longer.
    foreach(file ${K_OPTIMISED})
      set_source_files_properties(${file} PROPERTIES COMPILE_OPTIONS -O1)
    endforeach()
  endif()
  kel_discover_tests(${name} COST ${K_COST} ALONE ${K_ALONE})
endfunction()

# kel_bench(NAME SOURCE DEPS ...): one Google Benchmark program.
function(kel_bench name source)
  cmake_parse_arguments(K "" "" "DEPS" ${ARGN})
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE kel_options ${K_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# kel_fuzz(NAME SOURCE DEPS ...): one libFuzzer target, named fuzz_NAME; seeds live in fuzz/corpus/NAME.
function(kel_fuzz name source)
  cmake_parse_arguments(K "" "" "DEPS" ${ARGN})
  add_executable(fuzz_${name} ${source})
  target_link_libraries(fuzz_${name} PRIVATE kel_options ${K_DEPS})
  target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer-no-link)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
endfunction()
