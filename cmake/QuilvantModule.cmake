# quilvant_module(<target> [DEPS libs...] [TEST_DEPS libs...] [LABELS labels...])
# Each test is labelled with <target>. LABELS sanitize adds the binary to the target sanitize_tests
# and its label to sanitize-labels.txt in the build folder: tools/test runs those under the sanitizers.
# LABELS tsan does the same for ThreadSanitizer (target tsan_tests, tsan-labels.txt).
#
# One static library per folder: every *.cpp beside this CMakeLists.txt is compiled into it and
# every tests/*.cpp into one test binary <target>_tests, registered with CTest.
# Headers are included from the project root: #include "engine/foundation/Error.h".
function(quilvant_module target)
  cmake_parse_arguments(M "" "" "DEPS;TEST_DEPS;LABELS" ${ARGN})
  list(APPEND M_TEST_DEPS quilvant_testing)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${M_DEPS})
  # The engine libraries reach each other in a cycle (project, image files, rendering); repeat
  # the cycle on the link line often enough for every executable to resolve it.
  set_property(TARGET ${target} PROPERTY LINK_INTERFACE_MULTIPLICITY 4)

  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(tests)
    add_executable(${target}_tests ${tests})
    target_link_libraries(${target}_tests PRIVATE ${target} ${M_TEST_DEPS} GTest::gtest GTest::gmock)
    target_include_directories(${target}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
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
