# quilvant_module(<target> [FUZZED] [SUBDIRS dirs...] [DEPS libs...] [TEST_DEPS libs...] [LABELS labels...]
#                 [NO_UNITY files...] [PCH headers...] [TEST_PCH headers...])
# Each test is labelled with <target>. Every test binary belongs to the target sanitize_tests and its
# label to sanitize-labels.txt in the build folder: tools/test runs those under AddressSanitizer and
# UndefinedBehaviorSanitizer. LABELS tsan adds the binary to tsan_tests and its label to
# tsan-labels.txt, for ThreadSanitizer (the modules whose tests run threads).
#
# One static library per folder: every *.cpp beside this CMakeLists.txt, and in each of the SUBDIRS
# (the folder's parts, e.g. one per project kind), is compiled into it; every tests/*.cpp of the
# folder and of its SUBDIRS into one test binary <target>_tests, registered with CTest.
# Headers are included from the project root: #include "engine/foundation/Error.h".
# DEPS name only libraries of lower layers (tools/check-layers keeps the includes so).
#
# FUZZED: the library parses what the libFuzzer harnesses feed it; with QUILVANT_FUZZ it is compiled
# with libFuzzer's coverage instrumentation (the others are not, so that their tests run faster).
#
# Unity builds (QUILVANT_UNITY): a target's sources are compiled in batches. NO_UNITY names the files
# (relative to this folder) compiled on their own, because their file-local names (anonymous
# namespaces, using-directives) clash with another file's of the same target.
#
# The test binary precompiles GoogleTest and GoogleMock, and the headers PCH and TEST_PCH name (Qt's,
# for the desktop's folders); the library precompiles those PCH names. A precompiled header costs a
# few compilations of its own, so only a target of at least four translation units gets one.
#
# Test sources are compiled without optimisation and with line tables only (QUILVANT_TEST_OPT): the
# code they test is in the libraries, built as the build type says.

# How many translation units the files make: one a unity batch, one a file compiled on its own.
function(quilvant_translation_units out files)
  set(alone 0)
  set(batched 0)
  foreach(file ${files})
    get_source_file_property(skip ${file} SKIP_UNITY_BUILD_INCLUSION)
    if(skip OR NOT QUILVANT_UNITY)
      math(EXPR alone "${alone} + 1")
    else()
      math(EXPR batched "${batched} + 1")
    endif()
  endforeach()
  math(EXPR units "${alone} + (${batched} + ${CMAKE_UNITY_BUILD_BATCH_SIZE} - 1) / ${CMAKE_UNITY_BUILD_BATCH_SIZE}")
  set(${out} ${units} PARENT_SCOPE)
endfunction()

function(quilvant_module target)
  cmake_parse_arguments(M "FUZZED" "" "SUBDIRS;DEPS;TEST_DEPS;LABELS;NO_UNITY;PCH;TEST_PCH" ${ARGN})
  list(APPEND M_TEST_DEPS quilvant_testing)
  set(dirs ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(sub ${M_SUBDIRS})
    list(APPEND dirs ${CMAKE_CURRENT_SOURCE_DIR}/${sub})
  endforeach()
  set(sources)
  set(tests)
  set(test_dirs)
  foreach(dir ${dirs})
    file(GLOB dir_sources CONFIGURE_DEPENDS ${dir}/*.cpp)
    file(GLOB dir_tests CONFIGURE_DEPENDS ${dir}/tests/*.cpp)
    list(APPEND sources ${dir_sources})
    list(APPEND tests ${dir_tests})
    if(dir_tests)
      list(APPEND test_dirs ${dir}/tests)
    endif()
  endforeach()
  foreach(file ${M_NO_UNITY})
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${file})
      message(FATAL_ERROR "quilvant_module(${target}): NO_UNITY names ${file}, which does not exist")
    endif()
    set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/${file} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${M_DEPS})
  if(M_FUZZED AND QUILVANT_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
  quilvant_translation_units(units "${sources}")
  if(M_PCH AND QUILVANT_PCH AND units GREATER_EQUAL 4)
    target_precompile_headers(${target} PRIVATE ${M_PCH})
  endif()

  if(tests)
    add_executable(${target}_tests ${tests})
    target_link_libraries(${target}_tests PRIVATE ${target} ${M_TEST_DEPS} GTest::gtest GTest::gmock)
    target_include_directories(${target}_tests PRIVATE ${test_dirs})
    target_compile_options(${target}_tests PRIVATE ${QUILVANT_TEST_OPT})
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      # clang calls libatomic for atomics of small structs that are not aligned to their size.
      target_link_libraries(${target}_tests PRIVATE atomic)
    endif()
    quilvant_translation_units(units "${tests}")
    if(QUILVANT_PCH AND units GREATER_EQUAL 4)
      target_precompile_headers(${target}_tests PRIVATE <gtest/gtest.h> <gmock/gmock.h> ${M_PCH} ${M_TEST_PCH})
    endif()
    set_property(GLOBAL APPEND PROPERTY QUILVANT_SANITIZE_TESTS ${target}_tests)
    set_property(GLOBAL APPEND PROPERTY QUILVANT_SANITIZE_LABELS ${target})
    if("tsan" IN_LIST M_LABELS)
      set_property(GLOBAL APPEND PROPERTY QUILVANT_TSAN_TESTS ${target}_tests)
      set_property(GLOBAL APPEND PROPERTY QUILVANT_TSAN_LABELS ${target})
    endif()
    gtest_discover_tests(${target}_tests
      DISCOVERY_MODE PRE_TEST
      PROPERTIES LABELS ${target} ENVIRONMENT "QUILVANT_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  endif()
endfunction()
