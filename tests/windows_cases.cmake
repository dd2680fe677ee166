# The Windows builds' cases on a kernel without 32-bit support, which this machine may not
# be: the guest for the product, Wine for the twin (tests/windows.cmake). Not under the
# sanitizers: it configures, it runs nothing of ours.
if(NOT KT90_SANITIZE)
  add_test(NAME windows.cases_without_32bit_kernel
    COMMAND "${CMAKE_COMMAND}" -DSOURCE=${CMAKE_SOURCE_DIR}
            -DWORK=${CMAKE_CURRENT_BINARY_DIR}/windows-cases
            -P "${CMAKE_CURRENT_SOURCE_DIR}/windows_cases_check.cmake")
endif()
