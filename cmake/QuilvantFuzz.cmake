# quilvant_fuzz_target(<name> SOURCES files... DEPS libs... CORPUS dirs...)
# A libFuzzer harness, built only with -DQUILVANT_FUZZ=ON (clang: the whole build is then compiled
# with AddressSanitizer and UndefinedBehaviorSanitizer, the libraries marked FUZZED in quilvant_module
# with libFuzzer's coverage instrumentation, and the same build's test binaries run under those
# sanitizers). Each harness is added to the target fuzz_targets and, with its corpus folders
# (relative to the calling CMakeLists.txt), to fuzz-targets.txt in the build folder: one line a
# harness, "binary<TAB>corpus folders", which tools/test reads to run every harness for a few seconds
# on its corpus. By hand:
#   build-sanitize/platform/rasterfiles/platform_rasterfiles_fuzz -max_total_time=60 <scratch> <corpus...>
function(quilvant_fuzz_target name)
  if(NOT QUILVANT_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;DEPS;CORPUS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_DEPS})
  set(corpus)
  foreach(dir ${F_CORPUS})
    list(APPEND corpus ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
  endforeach()
  list(JOIN corpus " " corpus)
  set_property(GLOBAL APPEND PROPERTY QUILVANT_FUZZ_TARGETS ${name})
  set_property(GLOBAL APPEND PROPERTY QUILVANT_FUZZ_LINES "$<TARGET_FILE:${name}>\t${corpus}")
endfunction()

# After every folder was added: the target fuzz_targets and the list tools/test runs.
function(quilvant_fuzz_finish)
  if(NOT QUILVANT_FUZZ)
    return()
  endif()
  get_property(targets GLOBAL PROPERTY QUILVANT_FUZZ_TARGETS)
  get_property(lines GLOBAL PROPERTY QUILVANT_FUZZ_LINES)
  add_custom_target(fuzz_targets DEPENDS ${targets})
  list(JOIN lines "\n" content)
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/fuzz-targets.txt CONTENT "${content}\n")
endfunction()
