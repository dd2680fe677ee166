# The Windows builds' cases, run on this machine: the manifest each build carries, the
# product built with another image set, and the scenarios under Wine against the native
# simulator (KT90_SIMULATOR), which tests/wine/cases.cmake and tests/vm/cases.cmake
# register. Wine runs the i686 product where this kernel runs 32-bit code; where it does
# not, the x86_64 twin runs the scenarios under Wine and the product runs the guest's share
# in a QEMU guest.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(KT90_SIMULATOR "" CACHE FILEPATH "The native kt90rx-sim the Wine scenarios talk to")
set(_win_root "${CMAKE_SOURCE_DIR}")
set(_win_exe "$<TARGET_FILE:kt90rx-downloader>")
set(_win_i686 OFF)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "i686")
  set(_win_i686 ON)
endif()
# The environment's KT90_KERNEL_RUNS_32BIT (0 or 1) stands in for the look at the kernel, so
# that one machine can run the cases of either kind.
if(DEFINED ENV{KT90_KERNEL_RUNS_32BIT})
  set(_win_runs32 $ENV{KT90_KERNEL_RUNS_32BIT})
else()
  execute_process(COMMAND /lib/ld-linux.so.2 --help RESULT_VARIABLE _win_loader OUTPUT_QUIET ERROR_QUIET)
  set(_win_runs32 OFF)
  if(_win_loader EQUAL 0)
    set(_win_runs32 ON)
  endif()
endif()
set(KT90_KERNEL_RUNS_32BIT ${_win_runs32} CACHE BOOL
    "This machine's kernel runs 32-bit code (found by default), so Wine runs the product here")
# The scenarios the product runs in the guest where this kernel runs no 32-bit code.
set(_win_guest_scenarios happy_path escape_abort stand_in_refused)

# Asks for no elevation, brings Common Controls 6, PerMonitorV2, the Windows versions.
add_test(NAME windows.manifest COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_LIST_DIR}/manifest_check.py" "${_win_exe}")

if(_win_i686)
  # A product built from another folder of images carries those, not the stand-ins.
  add_test(NAME windows.second_image_set
    COMMAND "${CMAKE_COMMAND}" -DSOURCE=${_win_root} -DOUT=${CMAKE_BINARY_DIR}/second-image-set
            -DPYTHON=${Python3_EXECUTABLE} -DHEXCHECK=${KT90_HEXCHECK}
            -DTOOLCHAIN=${CMAKE_TOOLCHAIN_FILE}
            -P "${CMAKE_CURRENT_LIST_DIR}/second_image_set.cmake")
  set_tests_properties(windows.second_image_set PROPERTIES LABELS build)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/../wine/cases.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../vm/cases.cmake)

if(KT90_SIMULATOR)
  if(KT90_KERNEL_RUNS_32BIT)
    if(_win_i686)
      kt90_wine_cases("")
    endif()
  elseif(_win_i686)
    kt90_guest_scenarios()
  else()
    kt90_wine_cases("${_win_guest_scenarios}")
  endif()
endif()
