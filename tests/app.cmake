add_executable(downloader_e2e_test downloader_e2e_test.cpp downloader_process.cpp)
target_compile_definitions(downloader_e2e_test PRIVATE
  KT90_DOWNLOADER_PATH="$<TARGET_FILE:kt90rx-downloader>"
  KT90_UART_MODEL_PATH="$<TARGET_FILE:uart_driver_model>")
target_link_libraries(downloader_e2e_test PRIVATE kt90core kt90simprocess GTest::gtest_main util)
add_dependencies(downloader_e2e_test kt90rx-downloader uart_driver_model)
gtest_discover_tests(downloader_e2e_test PROPERTIES RUN_SERIAL TRUE)
