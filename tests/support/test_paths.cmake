# The values of tests/support/test_paths.h, written into sources in the build folder.
# Included once a build, where the virtual world's library is made: kt90firmwaredir for
# every build with that library, kt90testpaths once the tests' targets exist
# (kt90_test_paths, called from tests/CMakeLists.txt).
file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/test-paths/firmware_dir.cpp" CONTENT
"#include \"test_paths.h\"
const char* const test_paths::FirmwareDir = \"${KT90_FIRMWARE_DIR}\";
")
add_library(kt90firmwaredir STATIC "${CMAKE_BINARY_DIR}/test-paths/firmware_dir.cpp")
target_include_directories(kt90firmwaredir PUBLIC "${CMAKE_SOURCE_DIR}/tests/support")

function(kt90_test_paths regenerated_dir)
  file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/test-paths/build_paths.cpp" CONTENT
"#include \"test_paths.h\"
const char* const test_paths::Simulator = \"$<TARGET_FILE:kt90rx-sim>\";
const char* const test_paths::Downloader = \"$<TARGET_FILE:kt90rx-downloader>\";
const char* const test_paths::UartModel = \"$<TARGET_FILE:uart_driver_model>\";
const char* const test_paths::RegeneratedDir = \"${regenerated_dir}\";
const char* const test_paths::Python = \"${Python3_EXECUTABLE}\";
const char* const test_paths::StandinGenerator = \"${CMAKE_SOURCE_DIR}/tools/make_standin_firmware.py\";
")
  add_library(kt90testpaths STATIC "${CMAKE_BINARY_DIR}/test-paths/build_paths.cpp")
  target_link_libraries(kt90testpaths PUBLIC kt90firmwaredir)
endfunction()
