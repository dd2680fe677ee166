# No file includes a header from a layer above its own (seams, serial, upload, app, then the
# two front ends, terminal and windows, which never include each other).
add_test(NAME include_layers
  COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_LIST_DIR}/include_layers.py" "${CMAKE_SOURCE_DIR}")

# Every clock read and timed wait of the tool goes through the seams (os_thread.h, os_port.h).
add_test(NAME time_seams
  COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_LIST_DIR}/time_seams.py" "${CMAKE_SOURCE_DIR}")
