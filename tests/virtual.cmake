# The conversation in the virtual world (tests/virtual/): the core's rules built over the
# world's twins of the OS seams, the simulator's adapter in process. Nothing waits for
# real, so the cases are exact and overlap freely.
list(TRANSFORM KT90_CORE_RULES PREPEND "${CMAKE_SOURCE_DIR}/" OUTPUT_VARIABLE _kt90_rules)
add_library(kt90virtualcore STATIC
  ${_kt90_rules}
  ${CMAKE_SOURCE_DIR}/serial/trace_posix.cpp
  ${CMAKE_SOURCE_DIR}/serial/wire_pacing_posix.cpp
  virtual/world.cpp
  virtual/os_thread_virtual.cpp
  virtual/os_port_virtual.cpp
  virtual/virtual_line.cpp
  virtual/virtual_front_end.cpp
  virtual/virtual_run.cpp)
target_include_directories(kt90virtualcore PUBLIC
  ${CMAKE_SOURCE_DIR}/ui ${CMAKE_SOURCE_DIR}/serial ${CMAKE_SOURCE_DIR}/serial/posix
  ${CMAKE_SOURCE_DIR}/upload ${CMAKE_SOURCE_DIR}/app ${CMAKE_SOURCE_DIR}/resources
  ${CMAKE_CURRENT_SOURCE_DIR}/virtual)
target_compile_definitions(kt90virtualcore PRIVATE KT90_FIRMWARE_DIR="${KT90_FIRMWARE_DIR}")
target_link_libraries(kt90virtualcore PUBLIC kt90firmware kt90tracetext kt90version kt90sim
                      Threads::Threads)

add_executable(virtual_version_up_test virtual/virtual_version_up_test.cpp)
target_include_directories(virtual_version_up_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(virtual_version_up_test PRIVATE kt90virtualcore GTest::gtest_main)
gtest_discover_tests(virtual_version_up_test PROPERTIES LABELS virtual)

add_executable(virtual_seed_test virtual/virtual_seed_test.cpp virtual/virtual_seed.cpp)
target_link_libraries(virtual_seed_test PRIVATE kt90virtualcore GTest::gtest_main)
gtest_discover_tests(virtual_seed_test PROPERTIES LABELS virtual)

# scripts/soak.sh runs it over as many seeds as it is given.
add_executable(virtual_soak virtual/virtual_soak.cpp virtual/virtual_seed.cpp)
target_link_libraries(virtual_soak PRIVATE kt90virtualcore)
