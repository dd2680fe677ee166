# The Windows build's cases under Wine: its own plain programs, the reader of the texts the
# scenarios expect, and the scenarios (kt90_wine_cases, called from tests/windows/cases.cmake).
add_executable(kt90rx-wine-driver ${CMAKE_SOURCE_DIR}/tests/wine/driver.cpp)
target_compile_options(kt90rx-wine-driver PRIVATE -municode)
target_link_options(kt90rx-wine-driver PRIVATE -municode)

# Each a plain program that ctest runs under Wine in a Japanese locale (ctest --test-dir
# build/win64).
add_executable(trace_text_win32_test ${CMAKE_SOURCE_DIR}/tests/wine/trace_text_win32_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/support/fake_main_window.cpp)
target_include_directories(trace_text_win32_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
target_link_libraries(trace_text_win32_test PRIVATE kt90core)
add_test(NAME trace_text_win32
         COMMAND bash "${CMAKE_SOURCE_DIR}/tests/wine/under_wine.sh" "${CMAKE_BINARY_DIR}/wine-prefix"
                 $<TARGET_FILE:trace_text_win32_test>)
set_tests_properties(trace_text_win32 PROPERTIES SKIP_RETURN_CODE 77)

# The Wine scenarios, one case each, as tests/wine/scenarios.py lists them (longest
# first). Each case takes a Wine prefix of its own from CTest's resources, so that as many
# scenarios run at once as there are prefixes: a whole version-up is mostly the program's
# pauses, which cost no core. The next case given the same prefix uses it again (the test
# presets name the file, CMakePresets.json).
set(KT90_WINE_PREFIXES 6 CACHE STRING "How many Wine scenarios run at once, each in a prefix of its own")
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
set(_win_prefixes "")
foreach(_win_n RANGE 1 ${KT90_WINE_PREFIXES})
  list(APPEND _win_prefixes "{\"id\": \"p${_win_n}\", \"slots\": 1}")
endforeach()
list(JOIN _win_prefixes ", " _win_prefixes)
file(WRITE "${CMAKE_BINARY_DIR}/wine-resources.json"
  "{\"version\": {\"major\": 1, \"minor\": 0},\n"
  " \"local\": [{\"wineprefixes\": [${_win_prefixes}]}]}\n")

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
