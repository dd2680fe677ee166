# The guest: its setup (a kernel unpacked for QEMU) once, then the product's scenarios in
# it, as one case.
function(kt90_guest_scenarios)
  add_test(NAME guest.setup COMMAND bash "${_win_root}/scripts/setup.sh" vm)
  set_tests_properties(guest.setup PROPERTIES FIXTURES_SETUP guest LABELS guest)
  add_test(NAME guest.scenarios
    COMMAND bash "${_win_root}/tests/vm/run.sh" "$<TARGET_FILE_DIR:kt90rx-downloader>"
            "${KT90_SIMULATOR}" "${KT90_FIRMWARE_DIR}" "${CMAKE_BINARY_DIR}/vm-out" ${_win_guest_scenarios})
  # The guest stops itself after 30 minutes (tests/vm/run.sh); CTest's default of 15 was
  # shorter than its first boot on a fresh machine, which makes and keeps its Wine prefix
  # under the emulated CPU while every other stage compiles from nothing.
  set_tests_properties(guest.scenarios PROPERTIES FIXTURES_REQUIRED guest LABELS guest TIMEOUT 1800)
endfunction()
