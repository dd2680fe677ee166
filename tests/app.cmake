add_executable(downloader_e2e_test downloader_e2e_test.cpp downloader_firmware_e2e_test.cpp
  downloader_process.cpp port_holder.cpp)
target_link_libraries(downloader_e2e_test PRIVATE kt90core kt90simprocess kt90testpaths
                      GTest::gtest_main util)
add_dependencies(downloader_e2e_test kt90rx-downloader uart_driver_model)
kt90_program_cases(downloader_e2e_test
  WHOLE "FirmwareFolder.ItsImages*:DownloaderOnTerminal.EscAnsweredNo*")

add_executable(key_reader_test key_reader_test.cpp ${CMAKE_SOURCE_DIR}/terminal/key_reader.cpp)
target_include_directories(key_reader_test PRIVATE ${CMAKE_SOURCE_DIR}/terminal)
target_link_libraries(key_reader_test PRIVATE GTest::gtest_main)
gtest_discover_tests(key_reader_test)

# The command line's help and usage errors: no port is opened.
add_executable(downloader_command_line_test downloader_command_line_test.cpp
  downloader_process.cpp)
target_link_libraries(downloader_command_line_test PRIVATE kt90testpaths GTest::gtest_main util)
add_dependencies(downloader_command_line_test kt90rx-downloader)
gtest_discover_tests(downloader_command_line_test)

# The JSON text of the records, written and read back.
add_executable(json_text_test json_text_test.cpp json_records.cpp
  ${CMAKE_SOURCE_DIR}/terminal/json_text.cpp)
target_include_directories(json_text_test PRIVATE ${CMAKE_SOURCE_DIR}/terminal)
target_link_libraries(json_text_test PRIVATE GTest::gtest_main nlohmann_json::nlohmann_json)
gtest_discover_tests(json_text_test)

# The facts the records and the station's phases are made from, with no program run.
add_executable(run_facts_test run_facts_test.cpp json_records.cpp
  ${CMAKE_SOURCE_DIR}/upload/firmware_dir.cpp ${CMAKE_SOURCE_DIR}/upload/firmware_files_posix.cpp)
target_link_libraries(run_facts_test PRIVATE kt90term kt90hexvalidate GTest::gtest_main)
gtest_discover_tests(run_facts_test)

# --json: a run's records against the documented schema.
add_executable(downloader_json_test downloader_json_test.cpp json_records.cpp
  downloader_process.cpp)
target_link_libraries(downloader_json_test PRIVATE kt90core kt90simprocess kt90testpaths
                      GTest::gtest_main util)
add_dependencies(downloader_json_test kt90rx-downloader)
kt90_program_cases(downloader_json_test WHOLE "*completed:*loaderalreadywaiting")

# --station over several simulated adapters and devices at once, and its report.
add_executable(downloader_station_test downloader_station_test.cpp json_records.cpp
  downloader_process.cpp port_holder.cpp pty_pair.cpp)
target_link_libraries(downloader_station_test PRIVATE kt90core kt90simprocess GTest::gtest_main util)
add_dependencies(downloader_station_test kt90rx-downloader)
kt90_program_cases(downloader_station_test
  WHOLE "DownloaderStation.FlashesEvery*:DownloaderStation.AnAdapterThatHangsUp*")

# --trace with the simulator's --replay, the keys on a terminal, and the port's settings
# left as found, the adapter found among several ports: each case runs the program against
# the simulator with real waits. (--check's cases run in the virtual world.)
foreach(suite downloader_trace_test downloader_keys_test
        downloader_port_settings_test downloader_find_test)
  add_executable(${suite} ${suite}.cpp downloader_process.cpp)
  target_link_libraries(${suite} PRIVATE kt90core kt90simprocess GTest::gtest_main util)
  add_dependencies(${suite} kt90rx-downloader)
endforeach()
kt90_program_cases(downloader_trace_test)
kt90_program_cases(downloader_keys_test WHOLE "*")
kt90_program_cases(downloader_port_settings_test WHOLE "*/wholerun")
kt90_program_cases(downloader_find_test WHOLE "DownloaderAutoPortVersionUp.*")
# Its silent and echoing devices are played on pseudo-terminals.
target_sources(downloader_find_test PRIVATE pty_pair.cpp)

# An upload stopped on a line paced at its true rate, under the driver model. What it judges
# is the wire in real time, which the plain build shows; under the sanitizers the stops
# run in the virtual world's aborts and in the suites' interrupt and SIGTERM cases.
if(NOT KT90_SANITIZE)
  add_executable(downloader_abort_test downloader_abort_test.cpp downloader_process.cpp)
  target_link_libraries(downloader_abort_test PRIVATE kt90core kt90simprocess GTest::gtest_main util)
  add_dependencies(downloader_abort_test kt90rx-downloader uart_driver_model)
  gtest_discover_tests(downloader_abort_test)
endif()

# No file includes a header from a layer above its own (seams, serial, upload, app, then the
# two front ends, terminal and windows, which never include each other).
add_test(NAME include_layers
  COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_SOURCE_DIR}/include_layers.py" "${CMAKE_SOURCE_DIR}")

# Every clock read and timed wait of the tool goes through the seams (os_thread.h, os_port.h).
add_test(NAME time_seams
  COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_SOURCE_DIR}/time_seams.py" "${CMAKE_SOURCE_DIR}")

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
  set(_screen_test "${CMAKE_CURRENT_SOURCE_DIR}/screen/${_screen_script}_screen_test.py")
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
