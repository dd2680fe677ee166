# The firmware image set.
# - Every image of KT90_FIRMWARE_DIR is checked by kt90-hexcheck at build time; only the
#   checked, zero-terminated copies in <build>/firmware/ are embedded, so a bad or missing
#   file fails the build with its name, line and reason.
# - Configure time compares the images with the stand-ins' digests and says whether this
#   build embeds the stand-in set; the code asks FirmwareIsStandIn(), so that a build from
#   another image set differs only in the firmware library and the resources.
# - Linux: the copies are linked in through a generated assembler file (.incbin).
#   Windows: a generated .rc fragment, KT90_FIRMWARE_RC, for the program's .rc to include.
# Cross builds cannot run the kt90-hexcheck they build: KT90_HEXCHECK names a native one.

set(KT90_FIRMWARE_IMAGES UDATA9 UDATAA UDATAB UDATAC UDATAD UDATAE)
set(KT90_HEXCHECK "" CACHE FILEPATH
    "A native kt90-hexcheck (from a native build's tools/), needed by cross builds")
get_filename_component(_kt90_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(_kt90_standin_digests "${_kt90_root}/resources/firmware/standin.sha256")
set(_kt90_fw_out "${CMAKE_BINARY_DIR}/firmware")
file(MAKE_DIRECTORY "${_kt90_fw_out}")

add_library(kt90hexvalidate STATIC "${_kt90_root}/upload/hex_validate.cpp")
target_include_directories(kt90hexvalidate PUBLIC "${_kt90_root}/upload")

if(CMAKE_CROSSCOMPILING)
  if(NOT KT90_HEXCHECK)
    message(FATAL_ERROR "Cross build: build kt90-hexcheck natively first and pass "
                        "-DKT90_HEXCHECK=<native build>/tools/kt90-hexcheck")
  endif()
  if(NOT EXISTS "${KT90_HEXCHECK}")
    message(FATAL_ERROR "KT90_HEXCHECK: ${KT90_HEXCHECK} does not exist")
  endif()
  set(_kt90_hexcheck "${KT90_HEXCHECK}")
  set(_kt90_hexcheck_depends "${KT90_HEXCHECK}")
else()
  add_executable(kt90-hexcheck "${_kt90_root}/tools/hexcheck_main.cpp")
  target_link_libraries(kt90-hexcheck PRIVATE kt90hexvalidate)
  set_target_properties(kt90-hexcheck PROPERTIES
                        RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tools")
  set(_kt90_hexcheck "$<TARGET_FILE:kt90-hexcheck>")
  set(_kt90_hexcheck_depends kt90-hexcheck)
endif()

# A file added to or replaced in the folder later must be seen by a new configure run:
# the digests and the dependencies below are taken from what is there now.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_kt90_standin_digests}")
if(IS_DIRECTORY "${KT90_FIRMWARE_DIR}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${KT90_FIRMWARE_DIR}")
else()
  message(WARNING "KT90_FIRMWARE_DIR: ${KT90_FIRMWARE_DIR} is not a folder")
endif()

function(_kt90_write_if_changed path content)
  file(WRITE "${path}.new" "${content}")
  file(COPY_FILE "${path}.new" "${path}" ONLY_IF_DIFFERENT)
  file(REMOVE "${path}.new")
endfunction()

set(KT90_FIRMWARE_COPIES "")
set(_kt90_missing "")
foreach(_name IN LISTS KT90_FIRMWARE_IMAGES)
  set(_source "${KT90_FIRMWARE_DIR}/${_name}.hex")
  set(_copy "${_kt90_fw_out}/${_name}.hex")
  set(_depends ${_kt90_hexcheck_depends})
  # Without the file, no dependency on it: the check then runs and reports it missing.
  if(EXISTS "${_source}")
    list(APPEND _depends "${_source}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_source}")
  else()
    list(APPEND _kt90_missing "${_name}.hex")
  endif()
  add_custom_command(OUTPUT "${_copy}"
    COMMAND "${_kt90_hexcheck}" --copy "${_copy}" "${_source}"
    DEPENDS ${_depends}
    COMMENT "Checking firmware image ${_name}.hex"
    VERBATIM)
  list(APPEND KT90_FIRMWARE_COPIES "${_copy}")
endforeach()
add_custom_target(kt90firmware_images DEPENDS ${KT90_FIRMWARE_COPIES})

# Stand-in or not, by digest. The digest file lists the stand-ins that carry data; one
# stand-in image among vendor files still makes the build a stand-in build.
set(_kt90_standin_found "")
file(STRINGS "${_kt90_standin_digests}" _kt90_digest_lines)
foreach(_line IN LISTS _kt90_digest_lines)
  if(NOT _line MATCHES "^([0-9a-f]+)  (.+)$")
    message(FATAL_ERROR "${_kt90_standin_digests}: malformed line '${_line}'")
  endif()
  set(_digest "${CMAKE_MATCH_1}")
  set(_file "${CMAKE_MATCH_2}")
  if(NOT EXISTS "${KT90_FIRMWARE_DIR}/${_file}")
    continue()
  endif()
  file(SHA256 "${KT90_FIRMWARE_DIR}/${_file}" _actual)
  if(_actual STREQUAL _digest)
    list(APPEND _kt90_standin_found "${_file}")
  endif()
endforeach()
list(LENGTH _kt90_digest_lines _kt90_standin_count)
list(LENGTH _kt90_standin_found _kt90_found_count)

if(_kt90_missing)
  set(KT90_STANDIN_FIRMWARE OFF)
  message(STATUS "Firmware: ${KT90_FIRMWARE_DIR} lacks ${_kt90_missing}; the build will fail")
elseif(_kt90_found_count EQUAL _kt90_standin_count)
  set(KT90_STANDIN_FIRMWARE ON)
  message(STATUS "Firmware: STAND-IN image set embedded from ${KT90_FIRMWARE_DIR} -- "
                 "NOT the adapter's firmware (see resources/firmware/README.md)")
elseif(_kt90_found_count GREATER 0)
  set(KT90_STANDIN_FIRMWARE ON)
  message(WARNING "Firmware: ${_kt90_standin_found} in ${KT90_FIRMWARE_DIR} are stand-ins, "
                  "not the adapter's firmware; this build counts as a stand-in build")
else()
  set(KT90_STANDIN_FIRMWARE OFF)
  message(STATUS "Firmware: vendor image set embedded from ${KT90_FIRMWARE_DIR} "
                 "(not the stand-ins)")
endif()

file(STRINGS "${_kt90_root}/resources/ids.h" _kt90_first_id_line
     REGEX "^#define IDS_IMAGE_FIRST [0-9]+")
string(REGEX REPLACE ".* ([0-9]+).*" "\\1" _kt90_first_id "${_kt90_first_id_line}")

if(WIN32)
  set(KT90_FIRMWARE_RC "${_kt90_fw_out}/firmware.rc")
  set(_rc "// Generated by cmake/firmware.cmake: the firmware images, named by string ids.\n")
  string(APPEND _rc "STRINGTABLE\nBEGIN\n")
  set(_id ${_kt90_first_id})
  foreach(_name IN LISTS KT90_FIRMWARE_IMAGES)
    string(APPEND _rc "  ${_id}, \"${_name}\"\n")
    math(EXPR _id "${_id} + 1")
  endforeach()
  string(APPEND _rc "END\n\n")
  foreach(_name IN LISTS KT90_FIRMWARE_IMAGES)
    string(APPEND _rc "${_name} TEXT \"${_kt90_fw_out}/${_name}.hex\"\n")
  endforeach()
  _kt90_write_if_changed("${KT90_FIRMWARE_RC}" "${_rc}")
  set(_kt90_fw_sources "${_kt90_root}/upload/firmware_images_win32.cpp")
else()
  enable_language(ASM)
  set(_asm "/* Generated by cmake/firmware.cmake: the checked, zero-terminated images. */\n")
  foreach(_name IN LISTS KT90_FIRMWARE_IMAGES)
    string(APPEND _asm "  .section .rodata.kt90_firmware,\"a\"\n"
                       "  .global kt90_image_${_name}\n"
                       "  .type kt90_image_${_name}, @object\n"
                       "kt90_image_${_name}:\n"
                       "  .incbin \"${_kt90_fw_out}/${_name}.hex\"\n"
                       "  .size kt90_image_${_name}, . - kt90_image_${_name}\n")
  endforeach()
  string(APPEND _asm "  .section .note.GNU-stack,\"\",@progbits\n")
  _kt90_write_if_changed("${_kt90_fw_out}/firmware_images.S" "${_asm}")
  set_source_files_properties("${_kt90_fw_out}/firmware_images.S" PROPERTIES
                              OBJECT_DEPENDS "${KT90_FIRMWARE_COPIES}")
  set(_kt90_fw_sources "${_kt90_root}/upload/firmware_images_posix.cpp"
                       "${_kt90_fw_out}/firmware_images.S")
endif()

add_library(kt90firmware STATIC
  ${_kt90_fw_sources}
  "${_kt90_root}/upload/firmware_lengths.cpp"
  "${_kt90_root}/upload/firmware_info.cpp")
target_include_directories(kt90firmware PUBLIC "${_kt90_root}/upload" "${_kt90_root}/resources")
add_dependencies(kt90firmware kt90firmware_images)
if(KT90_STANDIN_FIRMWARE)
  target_compile_definitions(kt90firmware PRIVATE KT90_STANDIN_FIRMWARE=1)
endif()
