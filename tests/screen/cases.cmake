# The terminal program's upload and its station as a person sees them: their output
# rendered by a terminal emulator, Debian's python3-pyte, which only the system's Python
# sees (the one on PATH may be another). The cases are each script's own (--list); without
# pyte a case is skipped (77) and says why. What the screen shows is the same in every
# build, and the sanitizers see the terminal's code in the key and abort cases, so the
# sanitizer builds leave these out: each runs the program as a session of its own on its
# pseudo-terminal, and there, on two cores beside a busy process, its waits (which spun
# then) kept the simulators of the cases beside it from the cores until they timed out.
find_program(KT90_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT KT90_SANITIZE)
foreach(_view IN ITEMS Upload Station)
  string(TOLOWER ${_view} _screen_script)
  set(_screen_test "${CMAKE_CURRENT_LIST_DIR}/${_screen_script}_screen_test.py")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_screen_test}")
  execute_process(COMMAND "${Python3_EXECUTABLE}" "${_screen_test}" --list
                  OUTPUT_VARIABLE _screen_cases COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "\n" ";" _screen_cases "${_screen_cases}")
  foreach(_name IN LISTS _screen_cases)
    if(NOT _name)
      continue()
    endif()
    if(KT90_SYSTEM_PYTHON)
      add_test(NAME ${_view}Screen.${_name}
        COMMAND "${KT90_SYSTEM_PYTHON}" "${_screen_test}" ${_name}
                --downloader $<TARGET_FILE:kt90rx-downloader> --sim $<TARGET_FILE:kt90rx-sim>
                --firmware-dir "${KT90_FIRMWARE_DIR}")
    else()
      add_test(NAME ${_view}Screen.${_name}
        COMMAND sh -c "echo 'SKIPPED: no /usr/bin/python3 to run python3-pyte'; exit 77")
    endif()
    set_tests_properties(${_view}Screen.${_name} PROPERTIES SKIP_RETURN_CODE 77)
  endforeach()
endforeach()
endif()
