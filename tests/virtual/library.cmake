# The virtual world's build of the core: the rules over the world's twins of the OS
# seams, with the simulator's adapter at the far end of the line. The tests and the
# fuzz targets both build on it.
set(_kt90_virtual "${CMAKE_SOURCE_DIR}/tests/virtual")
list(TRANSFORM KT90_CORE_RULES PREPEND "${CMAKE_SOURCE_DIR}/" OUTPUT_VARIABLE _kt90_rules)
add_library(kt90virtualcore STATIC
  ${_kt90_rules}
  ${CMAKE_SOURCE_DIR}/serial/trace_posix.cpp
  ${CMAKE_SOURCE_DIR}/serial/wire_pacing_posix.cpp
  ${_kt90_virtual}/world.cpp
  ${_kt90_virtual}/os_thread_virtual.cpp
  ${_kt90_virtual}/os_port_virtual.cpp
  ${_kt90_virtual}/virtual_line.cpp
  ${_kt90_virtual}/virtual_front_end.cpp
  ${_kt90_virtual}/virtual_run.cpp
  ${CMAKE_SOURCE_DIR}/serial/answer_lines.cpp
  ${CMAKE_SOURCE_DIR}/serial/port_probe.cpp
  ${CMAKE_SOURCE_DIR}/terminal/check_command.cpp
  ${CMAKE_SOURCE_DIR}/terminal/terminal.cpp
  ${CMAKE_SOURCE_DIR}/terminal/key_reader.cpp)
target_include_directories(kt90virtualcore PUBLIC
  ${CMAKE_SOURCE_DIR}/seams ${CMAKE_SOURCE_DIR}/serial ${CMAKE_SOURCE_DIR}/serial/posix
  ${CMAKE_SOURCE_DIR}/upload ${CMAKE_SOURCE_DIR}/app ${CMAKE_SOURCE_DIR}/terminal
  ${CMAKE_SOURCE_DIR}/resources
  ${_kt90_virtual})
include(${CMAKE_SOURCE_DIR}/tests/support/test_paths.cmake)
target_link_libraries(kt90virtualcore PUBLIC kt90firmware kt90firmwaredir kt90tracetext kt90version
                      kt90sim Threads::Threads)

