# quilvant_module(<target> [SUBDIRS dirs...] [DEPS libs...] [TEST_DEPS libs...] [LABELS labels...])
# Each test is labelled with <target>. LABELS sanitize adds the binary to the target sanitize_tests
# and its label to sanitize-labels.txt in the build folder: tools/test runs those under the sanitizers.
# LABELS tsan does the same for ThreadSanitizer (target tsan_tests, tsan-labels.txt).
#
# One static library per folder: every *.cpp beside this CMakeLists.txt, and in each of the SUBDIRS
# (the folder's parts, e.g. one per project kind), is compiled into it; every tests/*.cpp of the
# folder and of its SUBDIRS into one test binary <target>_tests, registered with CTest.
# Headers are included from the project root: #include "engine/foundation/Error.h".
# DEPS name only libraries of lower layers (tools/check-layers keeps the includes so).
function(quilvant_module target)
  cmake_parse_arguments(M "" "" "SUBDIRS;DEPS;TEST_DEPS;LABELS" ${ARGN})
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
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${M_DEPS})

  if(tests)
    add_executable(${target}_tests ${tests})
    target_link_libraries(${target}_tests PRIVATE ${target} ${M_TEST_DEPS} GTest::gtest GTest::gmock)
    target_include_directories(${target}_tests PRIVATE ${test_dirs})
    if("sanitize" IN_LIST M_LABELS)
      set_property(GLOBAL APPEND PROPERTY QUILVANT_SANITIZE_TESTS ${target}_tests)
      set_property(GLOBAL APPEND PROPERTY QUILVANT_SANITIZE_LABELS ${target})
    endif()
    if("tsan" IN_LIST M_LABELS)
      set_property(GLOBAL APPEND PROPERTY QUILVANT_TSAN_TESTS ${target}_tests)
      set_property(GLOBAL APPEND PROPERTY QUILVANT_TSAN_LABELS ${target})
    endif()
    gtest_discover_tests(${target}_tests
      DISCOVERY_MODE PRE_TEST
      PROPERTIES LABELS ${target} ENVIRONMENT "QUILVANT_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  endif()
endfunction()
