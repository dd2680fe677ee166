add_library(kt90simprocess OBJECT sim_process.cpp)
target_compile_definitions(kt90simprocess PRIVATE
  KT90_SIM_PATH="$<TARGET_FILE:kt90rx-sim>"
  KT90_FIRMWARE_DIR="${KT90_FIRMWARE_DIR}")
target_include_directories(kt90simprocess PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
add_dependencies(kt90simprocess kt90rx-sim)

add_executable(upload_window_test upload_window_test.cpp)
target_link_libraries(upload_window_test PRIVATE kt90testsupport GTest::gtest_main)
gtest_discover_tests(upload_window_test)

add_executable(prompt_text_test prompt_text_test.cpp)
target_link_libraries(prompt_text_test PRIVATE kt90core GTest::gtest_main)
gtest_discover_tests(prompt_text_test)
