# Cases on fakes: no process, no port. The parts of the core and of the terminal program,
# and the simulator's own parts (its record parser, its options, its replay).
add_executable(upload_window_test unit/upload_window_test.cpp)
target_link_libraries(upload_window_test PRIVATE kt90testsupport GTest::gtest_main)
gtest_discover_tests(upload_window_test)

add_executable(prompt_text_test unit/prompt_text_test.cpp)
target_link_libraries(prompt_text_test PRIVATE kt90core GTest::gtest_main)
gtest_discover_tests(prompt_text_test)

add_executable(port_names_test unit/port_names_test.cpp ${CMAKE_SOURCE_DIR}/serial/port_names.cpp)
target_include_directories(port_names_test PRIVATE ${CMAKE_SOURCE_DIR}/serial)
target_link_libraries(port_names_test PRIVATE GTest::gtest_main)
gtest_discover_tests(port_names_test)

# The ports' descriptions, from a sysfs tree the test records.
add_executable(port_description_test unit/port_description_test.cpp)
target_link_libraries(port_description_test PRIVATE kt90core GTest::gtest_main)
gtest_discover_tests(port_description_test)

add_executable(key_reader_test unit/key_reader_test.cpp ${CMAKE_SOURCE_DIR}/terminal/key_reader.cpp)
target_include_directories(key_reader_test PRIVATE ${CMAKE_SOURCE_DIR}/terminal)
target_link_libraries(key_reader_test PRIVATE GTest::gtest_main)
gtest_discover_tests(key_reader_test)

# The JSON text of the records, written and read back.
add_executable(json_text_test unit/json_text_test.cpp ${CMAKE_SOURCE_DIR}/terminal/json_text.cpp)
target_include_directories(json_text_test PRIVATE ${CMAKE_SOURCE_DIR}/terminal ${KT90_TEST_SUPPORT})
target_link_libraries(json_text_test PRIVATE kt90jsonrecords GTest::gtest_main nlohmann_json::nlohmann_json)
gtest_discover_tests(json_text_test)

# The facts the records and the station's phases are made from, with no program run.
add_executable(run_facts_test unit/run_facts_test.cpp
  ${CMAKE_SOURCE_DIR}/upload/firmware_dir.cpp ${CMAKE_SOURCE_DIR}/upload/firmware_files_posix.cpp)
target_include_directories(run_facts_test PRIVATE ${KT90_TEST_SUPPORT})
target_link_libraries(run_facts_test PRIVATE kt90term kt90hexvalidate kt90jsonrecords GTest::gtest_main)
gtest_discover_tests(run_facts_test)

# The cases carry their own names; the raw bytes of a case would change with every build.
add_executable(sim_parts_test unit/sim_hex_record_test.cpp unit/sim_options_test.cpp
  unit/sim_replay_test.cpp)
target_link_libraries(sim_parts_test PRIVATE kt90sim GTest::gtest_main)
gtest_discover_tests(sim_parts_test NO_PRETTY_VALUES)
