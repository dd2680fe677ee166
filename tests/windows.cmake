# The Windows builds' cases, run on this machine: the manifest each build carries, the
# product built with another image set, and the scenarios under Wine against the native
# simulator (KT90_SIMULATOR). Wine runs the i686 product where this kernel runs 32-bit
# code; where it does not, the x86_64 twin runs the scenarios under Wine and the product
# runs the guest's share in a QEMU guest.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(KT90_SIMULATOR "" CACHE FILEPATH "The native kt90rx-sim the Wine scenarios talk to")
set(_win_root "${CMAKE_SOURCE_DIR}")
set(_win_exe "$<TARGET_FILE:kt90rx-downloader>")
set(_win_i686 OFF)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "i686")
  set(_win_i686 ON)
endif()
execute_process(COMMAND /lib/ld-linux.so.2 --help RESULT_VARIABLE _win_loader OUTPUT_QUIET ERROR_QUIET)
set(_win_runs32 OFF)
if(_win_loader EQUAL 0)
  set(_win_runs32 ON)
endif()
set(KT90_KERNEL_RUNS_32BIT ${_win_runs32} CACHE BOOL
    "This machine's kernel runs 32-bit code (found by default), so Wine runs the product here")
# The scenarios the product runs in the guest where this kernel runs no 32-bit code.
set(_win_guest_scenarios "happy_path escape_abort stand_in_refused")

# Asks for no elevation, brings Common Controls 6, PerMonitorV2, the Windows versions.
add_test(NAME windows.manifest COMMAND "${Python3_EXECUTABLE}" "${_win_root}/tests/manifest_check.py" "${_win_exe}")

if(_win_i686)
  # A product built from another folder of images carries those, not the stand-ins.
  add_test(NAME windows.second_image_set
    COMMAND "${CMAKE_COMMAND}" -DSOURCE=${_win_root} -DOUT=${CMAKE_BINARY_DIR}/second-image-set
            -DPYTHON=${Python3_EXECUTABLE} -DHEXCHECK=${KT90_HEXCHECK}
            -DTOOLCHAIN=${CMAKE_TOOLCHAIN_FILE}
            -P "${_win_root}/tests/second_image_set.cmake")
  set_tests_properties(windows.second_image_set PROPERTIES LABELS build)
endif()

# kt90_wine_runners(SKIP): two runs of tests/wine/run.sh side by side, which share the
# scenarios out between them (each takes the next no run has taken), each on a display
# and in a Wine prefix of its own; SKIP names the scenarios they leave to the guest.
function(kt90_wine_runners skip)
  set(claims "${CMAKE_BINARY_DIR}/wine-claims")
  add_test(NAME wine.claims_cleared COMMAND "${CMAKE_COMMAND}" -E rm -rf "${claims}")
  set_tests_properties(wine.claims_cleared PROPERTIES FIXTURES_SETUP wine_claims)
  foreach(run 1 2)
    add_test(NAME wine.scenarios_${run}
      COMMAND bash "${_win_root}/tests/wine/run.sh" "$<TARGET_FILE_DIR:kt90rx-downloader>"
              "${KT90_SIMULATOR}" "${KT90_FIRMWARE_DIR}" "${CMAKE_BINARY_DIR}/wine-out-${run}")
    set_tests_properties(wine.scenarios_${run} PROPERTIES FIXTURES_REQUIRED wine_claims
      LABELS wine ENVIRONMENT "WINE_CLAIMS=${claims};WINE_SKIP=${skip}")
  endforeach()
endfunction()

# The guest: its setup (a kernel unpacked for QEMU) once, then the product's scenarios in
# it, as one case.
function(kt90_guest_scenarios)
  add_test(NAME guest.setup COMMAND bash "${_win_root}/scripts/setup.sh" vm)
  set_tests_properties(guest.setup PROPERTIES FIXTURES_SETUP guest LABELS guest)
  add_test(NAME guest.scenarios
    COMMAND bash "${_win_root}/tests/vm/run.sh" "$<TARGET_FILE_DIR:kt90rx-downloader>"
            "${KT90_SIMULATOR}" "${KT90_FIRMWARE_DIR}" "${CMAKE_BINARY_DIR}/vm-out")
  set_tests_properties(guest.scenarios PROPERTIES FIXTURES_REQUIRED guest LABELS guest
    ENVIRONMENT "WINE_SCENARIOS=${_win_guest_scenarios}")
endfunction()

if(KT90_SIMULATOR)
  if(KT90_KERNEL_RUNS_32BIT)
    if(_win_i686)
      kt90_wine_runners("")
    endif()
  elseif(_win_i686)
    kt90_guest_scenarios()
  else()
    kt90_wine_runners("${_win_guest_scenarios}")
  endif()
endif()
