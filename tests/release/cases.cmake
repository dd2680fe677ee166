# The release as people download it (scripts/release.sh into dist/): the Debian package
# installed into an empty root, and the Windows zip's members and version.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME release.made COMMAND bash "${CMAKE_SOURCE_DIR}/scripts/release.sh")
set_tests_properties(release.made PROPERTIES FIXTURES_SETUP release LABELS build)
add_test(NAME release.deb
  COMMAND sh -c "bash tests/release/deb_check.sh dist/*.deb"
  WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}")
add_test(NAME release.zip
  COMMAND sh -c "'${Python3_EXECUTABLE}' tests/release/zip_check.py dist/*.zip ."
  WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}")
set_tests_properties(release.deb release.zip PROPERTIES FIXTURES_REQUIRED release)
