# An upload stopped on a line paced at its true rate, under the driver model. What it judges
# is the wire in real time, which the plain build shows; under the sanitizers the stops
# run in the virtual world's aborts and in the suites' interrupt and SIGTERM cases.
if(NOT KT90_SANITIZE)
  add_executable(downloader_abort_test uart_model/downloader_abort_test.cpp)
  target_link_libraries(downloader_abort_test PRIVATE kt90core kt90simprocess kt90downloaderprocess
                        GTest::gtest_main)
  add_dependencies(downloader_abort_test kt90rx-downloader uart_driver_model)
  gtest_discover_tests(downloader_abort_test)
endif()

