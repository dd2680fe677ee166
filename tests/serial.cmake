add_library(kt90testsupport OBJECT pty_pair.cpp fake_main_window.cpp)
target_include_directories(kt90testsupport PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(kt90testsupport PUBLIC kt90core)

add_executable(serial_link_test serial_link_test.cpp)
target_link_libraries(serial_link_test PRIVATE kt90testsupport GTest::gtest_main)
gtest_discover_tests(serial_link_test PROPERTIES RUN_SERIAL TRUE)

add_executable(trace_test trace_test.cpp)
target_link_libraries(trace_test PRIVATE kt90testsupport GTest::gtest_main)
gtest_discover_tests(trace_test PROPERTIES RUN_SERIAL TRUE)
