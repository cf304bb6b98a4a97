# quilvant_screenshot_test(NAME TARGET [SCREEN WxHxD] [ARGS ...] [ENVIRONMENT A=x ...]): runs the
# screenshot program TARGET under Xvfb (xvfb-run, which the caller has found) with ARGS and last the
# build folder's screenshots/, where its pictures go; the user's folders (home, cache, config, data,
# runtime) lie below that folder too. ENVIRONMENT adds variables. Label screenshots.
function(quilvant_screenshot_test name target)
  cmake_parse_arguments(SHOT "" "SCREEN" "ARGS;ENVIRONMENT" ${ARGN})
  if(NOT SHOT_SCREEN)
    set(SHOT_SCREEN 1024x768x24)
  endif()
  set(shots ${PROJECT_BINARY_DIR}/screenshots)
  add_test(NAME ${name}
    COMMAND ${XVFB_RUN} -a -s "-screen 0 ${SHOT_SCREEN}" $<TARGET_FILE:${target}> ${SHOT_ARGS} ${shots})
  set(environment QT_QPA_PLATFORM=xcb ${SHOT_ENVIRONMENT} HOME=${shots}/home XDG_CACHE_HOME=${shots}/home/.cache
      XDG_CONFIG_HOME=${shots}/home/.config XDG_DATA_HOME=${shots}/home/.local/share XDG_RUNTIME_DIR=${shots}/runtime)
  set_tests_properties(${name} PROPERTIES LABELS screenshots ENVIRONMENT "${environment}")
endfunction()
