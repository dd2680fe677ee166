# Where this kernel runs no 32-bit code, the Windows builds share the scenarios out: the
# product's build runs the guest's setup and its scenarios as one case, the x86_64 twin's
# runs the rest under Wine. Configures both presets so, as such a machine would, and reads
# the cases they register.
# cmake -DSOURCE=checkout -DWORK=dir -DHEXCHECK=kt90-hexcheck -DSIMULATOR=kt90rx-sim
#       -P cases_without_32bit_kernel_check.cmake
file(REMOVE_RECURSE "${WORK}")
set(failures "")
function(cases flavour out)
  execute_process(COMMAND "${CMAKE_COMMAND}" --preset ${flavour} -B "${WORK}/${flavour}"
                          -DKT90_KERNEL_RUNS_32BIT=OFF -DKT90_HEXCHECK=${HEXCHECK}
                          -DKT90_SIMULATOR=${SIMULATOR}
                  WORKING_DIRECTORY "${SOURCE}" RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE log)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${flavour} does not configure:\n${log}")
  endif()
  execute_process(COMMAND "${CMAKE_CTEST_COMMAND}" --show-only=json-v1
                  WORKING_DIRECTORY "${WORK}/${flavour}" OUTPUT_VARIABLE json)
  set(${out} "${json}" PARENT_SCOPE)
endfunction()
function(expect flavour json text present)
  string(FIND "${json}" "${text}" at)
  if(present AND at EQUAL -1)
    set(failures "${failures}\n${flavour} lacks ${text}" PARENT_SCOPE)
  elseif(NOT present AND NOT at EQUAL -1)
    set(failures "${failures}\n${flavour} holds ${text}" PARENT_SCOPE)
  endif()
endfunction()
# The guest's three scenarios, one case on the product's side, one case each otherwise.
set(guest_scenarios happy_path escape_abort stand_in_refused)
cases(win32 product)
expect(win32 "${product}" "\"guest.setup\"" TRUE)
expect(win32 "${product}" "\"guest.scenarios\"" TRUE)
expect(win32 "${product}" "tests/vm/run.sh" TRUE)
foreach(scenario IN LISTS guest_scenarios)
  expect(win32 "${product}" "\"${scenario}\"" TRUE)
endforeach()
expect(win32 "${product}" "\"wine." FALSE)
cases(win64 twin)
foreach(scenario trace_replay auto_detect paced_escape_abort trace_not_writable)
  expect(win64 "${twin}" "\"wine.${scenario}\"" TRUE)
endforeach()
foreach(scenario IN LISTS guest_scenarios)
  expect(win64 "${twin}" "\"wine.${scenario}\"" FALSE)
endforeach()
expect(win64 "${twin}" "\"guest.scenarios\"" FALSE)
expect(win64 "${twin}" "\"wineprefixes\"" TRUE)
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
