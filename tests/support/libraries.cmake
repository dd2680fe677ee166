# The helpers the cases share, built once: the pseudo-terminal pair and the fake main
# window, the simulator as a child process with its report read back, the downloader
# program run on a terminal of its own, and the JSON records read back.
set(KT90_TEST_SUPPORT "${CMAKE_CURRENT_LIST_DIR}")

add_library(kt90testsupport OBJECT support/pty_pair.cpp support/fake_main_window.cpp)
target_include_directories(kt90testsupport PUBLIC ${KT90_TEST_SUPPORT})
target_link_libraries(kt90testsupport PUBLIC kt90core)

add_library(kt90simprocess OBJECT support/sim_process.cpp)
target_include_directories(kt90simprocess PUBLIC ${KT90_TEST_SUPPORT})
target_link_libraries(kt90simprocess PUBLIC kt90testpaths)
add_dependencies(kt90simprocess kt90rx-sim)

add_library(kt90downloaderprocess OBJECT support/downloader_process.cpp)
target_include_directories(kt90downloaderprocess PUBLIC ${KT90_TEST_SUPPORT})
target_link_libraries(kt90downloaderprocess PUBLIC kt90testpaths util)

add_library(kt90jsonrecords OBJECT support/json_records.cpp)
target_include_directories(kt90jsonrecords PUBLIC ${KT90_TEST_SUPPORT})
