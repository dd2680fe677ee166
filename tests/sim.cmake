# The simulator's own suite: its record parser and options, its replay, and its dialogue
# and line faults against the kt90rx-sim program.
add_executable(sim_tests
  ${CMAKE_CURRENT_LIST_DIR}/sim_client.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim_client_common.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim_dialogue_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim_line_faults_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim_hex_record_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim_options_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim_replay_test.cpp
)
target_link_libraries(sim_tests PRIVATE kt90sim kt90speedcodes kt90testpaths GTest::gtest_main)
# The dialogue tests run the simulator as a separate process, as the tool meets it.
add_dependencies(sim_tests kt90rx-sim)
# Each case runs a simulator on its own pseudo-terminal and mostly waits out real pauses and
# time-outs, which it judges from below only: the cases overlap.
# The cases carry their own names; the raw bytes of a case would change with every build.
gtest_discover_tests(sim_tests NO_PRETTY_VALUES)
