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
set(_win_guest_scenarios happy_path escape_abort stand_in_refused)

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

# The Wine scenarios, one case each, as tests/wine/scenarios.py lists them (longest
# first). Each case takes a Wine prefix of its own from CTest's resources: three, so three
# scenarios run at once; a whole version-up is mostly the program's pauses, so a third
# fills what two leave idle of two cores. The next case given the same prefix uses it
# again (the test presets name the file, CMakePresets.json).
set(KT90_WINE_PYTHON /usr/bin/python3 CACHE FILEPATH "Debian's Python, which runs the Wine scenarios")
set(_win_runner "${_win_root}/tests/wine/scenarios.py")
execute_process(COMMAND "${KT90_WINE_PYTHON}" "${_win_runner}" --list
                OUTPUT_VARIABLE _win_scenarios RESULT_VARIABLE _win_listed)
if(NOT _win_listed EQUAL 0)
  message(FATAL_ERROR "${_win_runner} --list failed")
endif()
string(REGEX REPLACE "\n$" "" _win_scenarios "${_win_scenarios}")
string(REPLACE "\n" ";" _win_scenarios "${_win_scenarios}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_win_runner}
             "${_win_root}/tests/wine/firmware_scenarios.py")
file(WRITE "${CMAKE_BINARY_DIR}/wine-resources.json"
  "{\"version\": {\"major\": 1, \"minor\": 0},\n"
  " \"local\": [{\"wineprefixes\": [{\"id\": \"p1\", \"slots\": 1}, {\"id\": \"p2\", \"slots\": 1},"
  " {\"id\": \"p3\", \"slots\": 1}]}]}\n")

# The reader of the texts, ids and captions the scenarios expect.
add_test(NAME windows.program_texts COMMAND "${KT90_WINE_PYTHON}" "${_win_root}/tests/wine/program_texts_test.py")

# kt90_wine_cases(SKIP): a case per scenario but those SKIP names, which go to the guest.
function(kt90_wine_cases skip)
  foreach(scenario IN LISTS _win_scenarios)
    if(scenario IN_LIST skip)
      continue()
    endif()
    add_test(NAME wine.${scenario}
      COMMAND "${KT90_WINE_PYTHON}" "${_win_runner}" --exe-dir "$<TARGET_FILE_DIR:kt90rx-downloader>"
              --sim "${KT90_SIMULATOR}" --firmware "${KT90_FIRMWARE_DIR}"
              --out "${CMAKE_BINARY_DIR}/wine-out/${scenario}" --prefixes "${CMAKE_BINARY_DIR}/wineprefixes"
              ${scenario})
    set_tests_properties(wine.${scenario} PROPERTIES LABELS wine RESOURCE_GROUPS "wineprefixes:1"
      SKIP_RETURN_CODE 77)
  endforeach()
endfunction()

# The guest: its setup (a kernel unpacked for QEMU) once, then the product's scenarios in
# it, as one case.
function(kt90_guest_scenarios)
  add_test(NAME guest.setup COMMAND bash "${_win_root}/scripts/setup.sh" vm)
  set_tests_properties(guest.setup PROPERTIES FIXTURES_SETUP guest LABELS guest)
  add_test(NAME guest.scenarios
    COMMAND bash "${_win_root}/tests/vm/run.sh" "$<TARGET_FILE_DIR:kt90rx-downloader>"
            "${KT90_SIMULATOR}" "${KT90_FIRMWARE_DIR}" "${CMAKE_BINARY_DIR}/vm-out" ${_win_guest_scenarios})
  set_tests_properties(guest.scenarios PROPERTIES FIXTURES_REQUIRED guest LABELS guest)
endfunction()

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
