# The Windows program: the Win32 dialogs over kt90core, one static GUI executable with
# its resources. The program the Wine tests steer it with is tests/wine/cases.cmake's.
#
# The .rc is kept in UTF-8; windres reads it in code page 932, so it is converted first.

set(_kt90_rc_source "${CMAKE_SOURCE_DIR}/resources/kt90rx.rc")
set(_kt90_rc_cp932 "${CMAKE_BINARY_DIR}/resources/kt90rx.cp932.rc")
set(_kt90_res_object "${CMAKE_BINARY_DIR}/resources/kt90rx.res.o")
file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/resources")

add_custom_command(OUTPUT "${_kt90_rc_cp932}"
  COMMAND iconv -f UTF-8 -t CP932 -o "${_kt90_rc_cp932}" "${_kt90_rc_source}"
  DEPENDS "${_kt90_rc_source}"
  COMMENT "Converting kt90rx.rc to code page 932"
  VERBATIM)

set(_kt90_rc_defines "-DKT90_FIRMWARE_RC=\\\"${KT90_FIRMWARE_RC}\\\"")
if(KT90_STANDIN_FIRMWARE)
  list(APPEND _kt90_rc_defines -DKT90_STANDIN_FIRMWARE)
endif()

add_custom_command(OUTPUT "${_kt90_res_object}"
  COMMAND "${CMAKE_RC_COMPILER}" -c 932 -O coff
          -I "${CMAKE_SOURCE_DIR}/resources" -I "${CMAKE_BINARY_DIR}/generated"
          ${_kt90_rc_defines}
          -i "${_kt90_rc_cp932}" -o "${_kt90_res_object}"
  DEPENDS "${_kt90_rc_cp932}" "${CMAKE_SOURCE_DIR}/resources/ids.h" "${KT90_VERSION_HEADER}"
          "${CMAKE_SOURCE_DIR}/resources/kt90rx.ico" "${CMAKE_SOURCE_DIR}/resources/kt90rx.manifest"
          "${KT90_FIRMWARE_RC}"
          ${KT90_FIRMWARE_COPIES}
  COMMENT "Compiling the program's resources"
  VERBATIM)
set_source_files_properties("${_kt90_res_object}" PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)

add_executable(kt90rx-downloader WIN32
  windows/auto_detect.cpp
  windows/command_line.cpp
  windows/firmware_folder.cpp
  windows/main.cpp
  windows/port_box.cpp
  windows/run_trace.cpp
  windows/stand_in_consent.cpp
  windows/upload_dialog.cpp
  serial/port_names.cpp
  serial/port_names_win32.cpp
  upload/firmware_dir.cpp
  upload/firmware_files_win32.cpp
  "${_kt90_res_object}")
# setupapi names the ports' devices; uuid holds their class's GUID.
target_include_directories(kt90rx-downloader PRIVATE windows)
target_link_libraries(kt90rx-downloader PRIVATE kt90core kt90hexvalidate comctl32 shell32
  setupapi uuid)

install(TARGETS kt90rx-downloader RUNTIME DESTINATION bin)
