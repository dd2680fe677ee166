# The conversation in the virtual world (tests/virtual/): the core's rules built over the
# world's twins of the OS seams, the simulator's adapter in process. Nothing waits for
# real, so their verdicts are exact whatever else runs (label virtual: ctest -L virtual
# runs them alone).
set(KT90_VIRTUAL PROPERTIES LABELS virtual)
include(${CMAKE_CURRENT_LIST_DIR}/library.cmake)

add_executable(virtual_version_up_test virtual/virtual_version_up_test.cpp)
target_include_directories(virtual_version_up_test PRIVATE ${KT90_TEST_SUPPORT})
target_link_libraries(virtual_version_up_test PRIVATE kt90virtualcore GTest::gtest_main)
gtest_discover_tests(virtual_version_up_test ${KT90_VIRTUAL})

# The judge's teeth bend every wait of whole runs, dozens of runs: they test the judge,
# whose rules do not change under a sanitizer, so the plain build alone runs them.
if(NOT KT90_SANITIZE)
  add_executable(virtual_judge_test virtual/virtual_judge_test.cpp)
  target_include_directories(virtual_judge_test PRIVATE ${KT90_TEST_SUPPORT})
  target_link_libraries(virtual_judge_test PRIVATE kt90virtualcore GTest::gtest_main)
  gtest_discover_tests(virtual_judge_test ${KT90_VIRTUAL})
endif()

add_executable(virtual_seed_test virtual/virtual_seed_test.cpp virtual/virtual_seed.cpp)
target_link_libraries(virtual_seed_test PRIVATE kt90virtualcore GTest::gtest_main)
gtest_discover_tests(virtual_seed_test ${KT90_VIRTUAL})

# scripts/soak.sh runs it over as many seeds as it is given.
add_executable(virtual_soak virtual/virtual_soak.cpp virtual/virtual_seed.cpp)
target_link_libraries(virtual_soak PRIVATE kt90virtualcore)

add_executable(world_test virtual/world_test.cpp)
target_link_libraries(world_test PRIVATE kt90virtualcore GTest::gtest_main)
gtest_discover_tests(world_test ${KT90_VIRTUAL})

# The simulator's judge of whole conversations, a scripted tool at the far end of the
# virtual line keeping every rule or breaking one.
add_executable(sim_conversation_test virtual/sim_conversation_test.cpp support/sim_client_common.cpp
               virtual/virtual_sim_client.cpp)
target_include_directories(sim_conversation_test PRIVATE ${KT90_TEST_SUPPORT})
target_link_libraries(sim_conversation_test PRIVATE kt90virtualcore GTest::gtest_main)
gtest_discover_tests(sim_conversation_test NO_PRETTY_VALUES ${KT90_VIRTUAL})

add_executable(virtual_check_test virtual/virtual_check_test.cpp)
target_include_directories(virtual_check_test PRIVATE ${KT90_TEST_SUPPORT})
target_link_libraries(virtual_check_test PRIVATE kt90virtualcore GTest::gtest_main)
gtest_discover_tests(virtual_check_test ${KT90_VIRTUAL})

add_executable(virtual_trace_test virtual/virtual_trace_test.cpp)
target_include_directories(virtual_trace_test PRIVATE ${KT90_TEST_SUPPORT})
target_link_libraries(virtual_trace_test PRIVATE kt90virtualcore GTest::gtest_main)
gtest_discover_tests(virtual_trace_test ${KT90_VIRTUAL})

add_executable(virtual_probe_test virtual/virtual_probe_test.cpp)
target_include_directories(virtual_probe_test PRIVATE ${KT90_TEST_SUPPORT})
target_link_libraries(virtual_probe_test PRIVATE kt90virtualcore GTest::gtest_main)
gtest_discover_tests(virtual_probe_test ${KT90_VIRTUAL})

# What the version-up makes of the adapter's answers, the port it leaves, the probe's
# time-out; what the user is shown and when.
foreach(suite virtual_answers_test virtual_shown_test)
  add_executable(${suite} virtual/${suite}.cpp)
  target_include_directories(${suite} PRIVATE ${KT90_TEST_SUPPORT})
  target_link_libraries(${suite} PRIVATE kt90virtualcore GTest::gtest_main)
  gtest_discover_tests(${suite} ${KT90_VIRTUAL})
endforeach()
