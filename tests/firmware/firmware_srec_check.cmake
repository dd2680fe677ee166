# Reads one image with srecord's srec_info, a reader no one here wrote, and checks that
# it is valid Intel HEX with the expected address span and number of data bytes.
# cmake -DSREC_INFO=... -DIMAGE=file -DSPAN=0000-FFFF|none -DDATA_BYTES=n
#       -P firmware_srec_check.cmake
execute_process(COMMAND "${SREC_INFO}" "${IMAGE}" -intel
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(SPAN STREQUAL "none")
  # srec_info refuses a file without data, and the end record alone is such a file.
  # It wraps its messages to the terminal's width, so any run of white space may
  # stand between the words.
  if(rc EQUAL 0 OR NOT err MATCHES ":[ \t\r\n]+1:[ \t\r\n]+file[ \t\r\n]+contains[ \t\r\n]+no[ \t\r\n]+data")
    message(FATAL_ERROR "${IMAGE}: expected the end record alone, got:\n${out}${err}")
  endif()
  return()
endif()
if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
  message(FATAL_ERROR "${IMAGE}: srec_info failed (${rc}):\n${out}${err}")
endif()
string(REGEX MATCHALL "[0-9A-F]+ - [0-9A-F]+" ranges "${out}")
if(NOT ranges)
  message(FATAL_ERROR "${IMAGE}: srec_info shows no data:\n${out}")
endif()
set(data_bytes 0)
foreach(range IN LISTS ranges)
  string(REGEX MATCH "([0-9A-F]+) - ([0-9A-F]+)" matched "${range}")
  math(EXPR data_bytes "${data_bytes} + 0x${CMAKE_MATCH_2} - 0x${CMAKE_MATCH_1} + 1")
  if(NOT lowest)
    set(lowest "${CMAKE_MATCH_1}")
  endif()
  set(highest "${CMAKE_MATCH_2}")
endforeach()
if(NOT "${lowest}-${highest}" STREQUAL SPAN OR NOT data_bytes EQUAL DATA_BYTES)
  message(FATAL_ERROR "${IMAGE}: srec_info sees ${data_bytes} data bytes in ${lowest}-${highest}, "
                      "expected ${DATA_BYTES} in ${SPAN}:\n${out}")
endif()
