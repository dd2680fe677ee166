add_executable(downloader_e2e_test downloader_e2e_test.cpp downloader_firmware_e2e_test.cpp
  downloader_process.cpp)
target_compile_definitions(downloader_e2e_test PRIVATE
  KT90_DOWNLOADER_PATH="$<TARGET_FILE:kt90rx-downloader>"
  KT90_FIRMWARE_DIR="${KT90_FIRMWARE_DIR}"
  KT90_PYTHON="${Python3_EXECUTABLE}"
  KT90_STANDIN_GENERATOR="${CMAKE_SOURCE_DIR}/tools/make_standin_firmware.py")
target_link_libraries(downloader_e2e_test PRIVATE kt90core kt90simprocess GTest::gtest_main util)
add_dependencies(downloader_e2e_test kt90rx-downloader)
gtest_discover_tests(downloader_e2e_test PROPERTIES RUN_SERIAL TRUE)
