# The programs, the serial link and the simulator as processes, on pseudo-terminals, with
# real waits: each suite says why its cases cannot run in the virtual world.
add_executable(serial_link_test pty/serial_link_test.cpp)
target_link_libraries(serial_link_test PRIVATE kt90testsupport GTest::gtest_main)
gtest_discover_tests(serial_link_test)

add_executable(trace_test pty/trace_test.cpp)
target_link_libraries(trace_test PRIVATE kt90testsupport GTest::gtest_main)
gtest_discover_tests(trace_test)

# The simulator's dialogue and line faults against the kt90rx-sim program, as the tool
# meets it.
add_executable(sim_tests pty/sim_dialogue_test.cpp pty/sim_line_faults_test.cpp
  support/sim_client.cpp support/sim_client_common.cpp)
target_link_libraries(sim_tests PRIVATE kt90sim kt90simprocess kt90speedcodes GTest::gtest_main)
add_dependencies(sim_tests kt90rx-sim)
# Each case runs a simulator on its own pseudo-terminal and mostly waits out real pauses and
# time-outs, which it judges from below only: the cases overlap.
# The cases carry their own names; the raw bytes of a case would change with every build.
gtest_discover_tests(sim_tests NO_PRETTY_VALUES)

add_executable(downloader_e2e_test pty/downloader_e2e_test.cpp pty/downloader_firmware_e2e_test.cpp
  support/port_holder.cpp)
target_link_libraries(downloader_e2e_test PRIVATE kt90core kt90simprocess kt90downloaderprocess
                      GTest::gtest_main)
add_dependencies(downloader_e2e_test kt90rx-downloader uart_driver_model)
kt90_program_cases(downloader_e2e_test
  WHOLE "FirmwareFolder.ItsImages*:DownloaderOnTerminal.EscAnsweredNo*")

# The command line's help and usage errors: no port is opened.
add_executable(downloader_command_line_test pty/downloader_command_line_test.cpp)
target_link_libraries(downloader_command_line_test PRIVATE kt90downloaderprocess GTest::gtest_main)
add_dependencies(downloader_command_line_test kt90rx-downloader)
gtest_discover_tests(downloader_command_line_test)

# --json: a run's records against the documented schema.
add_executable(downloader_json_test pty/downloader_json_test.cpp)
target_link_libraries(downloader_json_test PRIVATE kt90core kt90simprocess kt90downloaderprocess
                      kt90jsonrecords GTest::gtest_main)
add_dependencies(downloader_json_test kt90rx-downloader)
kt90_program_cases(downloader_json_test WHOLE "*completed:*loaderalreadywaiting")

# --station over several simulated adapters and devices at once, and its report.
add_executable(downloader_station_test pty/downloader_station_test.cpp support/port_holder.cpp
  support/pty_pair.cpp support/played_device.cpp)
target_link_libraries(downloader_station_test PRIVATE kt90core kt90simprocess kt90downloaderprocess
                      kt90jsonrecords GTest::gtest_main)
add_dependencies(downloader_station_test kt90rx-downloader)
kt90_program_cases(downloader_station_test
  WHOLE "DownloaderStation.FlashesEvery*:DownloaderStation.AnAdapterThatHangsUp*")

# --trace with the simulator's --replay, the keys on a terminal, and the port's settings
# left as found, the adapter found among several ports: each case runs the program against
# the simulator with real waits. (--check's cases run in the virtual world.)
foreach(suite downloader_trace_test downloader_keys_test
        downloader_port_settings_test downloader_find_test)
  add_executable(${suite} pty/${suite}.cpp)
  target_link_libraries(${suite} PRIVATE kt90core kt90simprocess kt90downloaderprocess
                        GTest::gtest_main)
  add_dependencies(${suite} kt90rx-downloader)
endforeach()
kt90_program_cases(downloader_trace_test)
kt90_program_cases(downloader_keys_test WHOLE "*")
kt90_program_cases(downloader_port_settings_test WHOLE "*/wholerun")
kt90_program_cases(downloader_find_test WHOLE "DownloaderAutoPortVersionUp.*")
# Its silent and echoing devices are played on pseudo-terminals.
target_sources(downloader_find_test PRIVATE support/pty_pair.cpp support/played_device.cpp)

# The same version-up over a pseudo-terminal and in the world, traced and compared: real
# time, so not labelled virtual. Not under ThreadSanitizer: there the program runs many
# times slower, and a whole version-up of it on the real clock, some 75 s, is at the mercy
# of any stall of the host against the program's own 4 s time-outs; its threads meet over
# the real seams there in the shorter real-time cases, and the whole conversation in the
# world's whole runs.
if(NOT KT90_SANITIZE STREQUAL "thread")
  add_executable(conversation_twins_test pty/conversation_twins_test.cpp)
  target_link_libraries(conversation_twins_test PRIVATE kt90virtualcore kt90simprocess
    kt90downloaderprocess GTest::gtest_main)
  add_dependencies(conversation_twins_test kt90rx-downloader)
  gtest_discover_tests(conversation_twins_test)
endif()
