add_library(kt90testsupport OBJECT pty_pair.cpp fake_main_window.cpp)
target_include_directories(kt90testsupport PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(kt90testsupport PUBLIC kt90core)

add_executable(serial_link_test serial_link_test.cpp)
target_link_libraries(serial_link_test PRIVATE kt90testsupport GTest::gtest_main)
gtest_discover_tests(serial_link_test)

# A model of a real serial driver, preloaded into the program by tests and benchmarks.
add_library(uart_driver_model SHARED uart_model/uart_driver_model.cpp)
target_link_libraries(uart_driver_model PRIVATE kt90speedcodes ${CMAKE_DL_LIBS})
# Preloaded into programs built with or without sanitizers, so it carries none itself.
target_compile_options(uart_driver_model PRIVATE -fno-sanitize=all)
target_link_options(uart_driver_model PRIVATE -fno-sanitize=all)

add_executable(trace_test trace_test.cpp)
target_link_libraries(trace_test PRIVATE kt90testsupport GTest::gtest_main)
gtest_discover_tests(trace_test)

add_executable(port_names_test port_names_test.cpp ${CMAKE_SOURCE_DIR}/serial/port_names.cpp)
target_include_directories(port_names_test PRIVATE ${CMAKE_SOURCE_DIR}/serial)
target_link_libraries(port_names_test PRIVATE GTest::gtest_main)
gtest_discover_tests(port_names_test)

# The ports' descriptions, from a sysfs tree the test records.
add_executable(port_description_test port_description_test.cpp)
target_link_libraries(port_description_test PRIVATE kt90core GTest::gtest_main)
gtest_discover_tests(port_description_test)
