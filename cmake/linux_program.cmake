# The Linux terminal program: the core behind a terminal front end. The front end is
# an object library: the core calls into it, so it must not be an archive linked first.
add_library(kt90term OBJECT
  terminal/check_command.cpp
  terminal/command_line.cpp
  terminal/json_events.cpp
  terminal/json_text.cpp
  terminal/key_reader.cpp
  terminal/run_trace.cpp
  terminal/station.cpp
  terminal/station_children.cpp
  terminal/station_report.cpp
  terminal/station_view.cpp
  terminal/terminal.cpp
  terminal/upload_view.cpp
  terminal/upload_window.cpp
)
target_include_directories(kt90term PUBLIC terminal)
# libcrypto hashes the image set; nlohmann/json writes and reads the records.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(nlohmann_json 3 REQUIRED)
target_link_libraries(kt90term PUBLIC kt90core OpenSSL::Crypto nlohmann_json::nlohmann_json)

add_executable(kt90rx-downloader terminal/main.cpp upload/firmware_dir.cpp
  upload/firmware_files_posix.cpp)
target_link_libraries(kt90rx-downloader PRIVATE kt90term kt90hexvalidate)
