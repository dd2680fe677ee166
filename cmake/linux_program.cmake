# The Linux terminal program: the core behind a terminal front end. The front end is
# an object library: the core calls into it, so it must not be an archive linked first.
add_library(kt90term OBJECT
  app/check_command.cpp
  app/command_line_term.cpp
  app/json_events.cpp
  app/json_text.cpp
  app/station_children.cpp
  app/station_report.cpp
  app/station_term.cpp
  app/station_view.cpp
  app/run_trace_posix.cpp
  ui/key_reader.cpp
  ui/terminal.cpp
  upload/upload_view_term.cpp
  upload/upload_window_term.cpp
)
# libcrypto hashes the image set; nlohmann/json writes and reads the records.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(nlohmann_json 3 REQUIRED)
target_link_libraries(kt90term PUBLIC kt90core OpenSSL::Crypto nlohmann_json::nlohmann_json)

add_executable(kt90rx-downloader app/main_term.cpp upload/firmware_dir.cpp
  upload/firmware_files_posix.cpp)
target_link_libraries(kt90rx-downloader PRIVATE kt90term kt90hexvalidate)
