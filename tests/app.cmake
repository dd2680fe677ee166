add_executable(downloader_e2e_test downloader_e2e_test.cpp downloader_firmware_e2e_test.cpp
  downloader_process.cpp)
target_link_libraries(downloader_e2e_test PRIVATE kt90core kt90simprocess kt90testpaths
                      GTest::gtest_main util)
add_dependencies(downloader_e2e_test kt90rx-downloader uart_driver_model)
kt90_program_cases(downloader_e2e_test
  WHOLE "FirmwareFolder.ItsImages*:DownloaderOnTerminal.EscAnsweredNo*")

add_executable(key_reader_test key_reader_test.cpp ${CMAKE_SOURCE_DIR}/ui/key_reader.cpp)
target_include_directories(key_reader_test PRIVATE ${CMAKE_SOURCE_DIR}/ui)
target_link_libraries(key_reader_test PRIVATE GTest::gtest_main)
gtest_discover_tests(key_reader_test)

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

# No file includes a header from a layer above its own (ui, serial, upload, app).
add_test(NAME include_layers
  COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_SOURCE_DIR}/include_layers.py" "${CMAKE_SOURCE_DIR}")

# Every clock read and timed wait of the tool goes through the seams (os_thread.h, os_port.h).
add_test(NAME time_seams
  COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_SOURCE_DIR}/time_seams.py" "${CMAKE_SOURCE_DIR}")
