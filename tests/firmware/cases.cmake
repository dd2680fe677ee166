# The firmware image set: its shape and embedding, lookup, the validator and its
# command-line front, the line reader, and the stand-in generator.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(KT90_SREC_INFO srec_info REQUIRED)
get_filename_component(_fw_root "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
set(_fw_regenerated "${CMAKE_CURRENT_BINARY_DIR}/firmware-regenerated")

add_executable(firmware_tests
  "${CMAKE_CURRENT_LIST_DIR}/firmware_set_test.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/firmware_lookup_test.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/firmware_validate_test.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/firmware_lines_test.cpp"
  "${_fw_root}/upload/image_lines.cpp")
target_link_libraries(firmware_tests PRIVATE kt90firmware kt90hexvalidate kt90testpaths GTest::gtest_main)

add_test(NAME firmware.generator_reproduces_standins
  COMMAND "${CMAKE_COMMAND}" -DPYTHON=${Python3_EXECUTABLE}
          -DGENERATOR=${_fw_root}/tools/make_standin_firmware.py -DOUT=${_fw_regenerated}
          -DDIGESTS=${_fw_root}/resources/firmware/standin.sha256
          -P "${CMAKE_CURRENT_LIST_DIR}/firmware_regenerate.cmake")
set_tests_properties(firmware.generator_reproduces_standins PROPERTIES
  FIXTURES_SETUP firmware_regenerated)

gtest_discover_tests(firmware_tests TEST_PREFIX "firmware."
  PROPERTIES FIXTURES_REQUIRED firmware_regenerated)

add_test(NAME firmware.hexcheck_command_line
  COMMAND "${CMAKE_COMMAND}" -DHEXCHECK=$<TARGET_FILE:kt90-hexcheck>
          -DWORK=${CMAKE_CURRENT_BINARY_DIR}/firmware-hexcheck
          -P "${CMAKE_CURRENT_LIST_DIR}/firmware_hexcheck_cli.cmake")

# name, address span, data bytes: the current image set.
set(_fw_spans
  "UDATA9 0000-FFFF 65536" "UDATAA 0000-FFFF 65536" "UDATAB 0000-FFFF 65496"
  "UDATAC 0000-256F 9578" "UDATAD none 0" "UDATAE D000-FFFF 5493")
foreach(_fw_row IN LISTS _fw_spans)
  separate_arguments(_fw_row)
  list(GET _fw_row 0 _fw_name)
  list(GET _fw_row 1 _fw_span)
  list(GET _fw_row 2 _fw_data)
  add_test(NAME firmware.srec_reads_${_fw_name}
    COMMAND "${CMAKE_COMMAND}" -DSREC_INFO=${KT90_SREC_INFO}
            -DIMAGE=${KT90_FIRMWARE_DIR}/${_fw_name}.hex -DSPAN=${_fw_span}
            -DDATA_BYTES=${_fw_data}
            -P "${CMAKE_CURRENT_LIST_DIR}/firmware_srec_check.cmake")
endforeach()
