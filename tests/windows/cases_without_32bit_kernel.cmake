# The Windows builds' cases on a kernel without 32-bit support, which this machine may not
# be: the guest for the product, Wine for the twin (tests/windows/cases.cmake). Not under the
# sanitizers: it configures, it runs nothing of ours. The Windows builds it configures take
# this build's own kt90-hexcheck and simulator, so that it runs from any build folder, not
# only beside build/native.
if(NOT KT90_SANITIZE)
  add_test(NAME windows.cases_without_32bit_kernel
    COMMAND "${CMAKE_COMMAND}" -DSOURCE=${CMAKE_SOURCE_DIR}
            -DWORK=${CMAKE_CURRENT_BINARY_DIR}/windows-cases
            -DHEXCHECK=$<TARGET_FILE:kt90-hexcheck> -DSIMULATOR=$<TARGET_FILE:kt90rx-sim>
            -P "${CMAKE_CURRENT_LIST_DIR}/cases_without_32bit_kernel_check.cmake")
endif()
