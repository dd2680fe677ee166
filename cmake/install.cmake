# What `cmake --install` puts in place (any prefix), and the Debian package CPack makes
# from the same rules: the two programs, their man pages, the documents, the copyright.
#
# The man pages are made at build time from each program's --help and --version by
# help2man, so they say what the programs say. Without help2man they are left out.
# Everything gzipped is gzipped with -n: no name and no time in the header.

set(CMAKE_INSTALL_DOCDIR "share/doc/kt90rx-downloader" CACHE PATH "Documentation folder")
include(GNUInstallDirs)

set(KT90_MAINTAINER "kt90rx-downloader maintainers <maintainers@users.noreply.c-seed-9d4ccb34.example>")

install(TARGETS kt90rx-downloader kt90rx-sim RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES README.md docs/flashing.md docs/benchmarks.md packaging/copyright
        DESTINATION "${CMAKE_INSTALL_DOCDIR}")

find_program(KT90_HELP2MAN help2man)
set(_kt90_pages_dir "${CMAKE_BINARY_DIR}/man")
set(_kt90_pages "")
# help2man writes into the folder but does not make it; Ninja makes an output's folder,
# Make does not.
file(MAKE_DIRECTORY "${_kt90_pages_dir}")

if(KT90_HELP2MAN)
  set(_kt90_page_names
      "kt90rx-downloader\;rewrite the flash firmware of a KT90RX adapter"
      "kt90rx-sim\;simulate a KT90RX adapter on a pseudo-terminal")
  foreach(_entry IN LISTS _kt90_page_names)
    list(GET _entry 0 _program)
    list(GET _entry 1 _summary)
    set(_page "${_kt90_pages_dir}/${_program}.1.gz")
    add_custom_command(OUTPUT "${_page}"
      COMMAND "${KT90_HELP2MAN}" --no-info --section=1 "--name=${_summary}"
              "--output=${_kt90_pages_dir}/${_program}.1" "$<TARGET_FILE:${_program}>"
      COMMAND gzip -9nf "${_kt90_pages_dir}/${_program}.1"
      DEPENDS ${_program}
      COMMENT "Making the man page of ${_program}"
      VERBATIM)
    list(APPEND _kt90_pages "${_page}")
  endforeach()
  add_custom_target(kt90manpages ALL DEPENDS ${_kt90_pages})
  install(FILES ${_kt90_pages} DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
else()
  message(STATUS "help2man not found: the man pages are not made")
endif()

# A Debian package carries its changelog; the entry is dated by SOURCE_DATE_EPOCH when set.
string(TIMESTAMP KT90_RELEASE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(packaging/changelog.in "${CMAKE_BINARY_DIR}/packaging/changelog" @ONLY)
add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/packaging/changelog.gz"
  COMMAND gzip -9nkf "${CMAKE_BINARY_DIR}/packaging/changelog"
  DEPENDS "${CMAKE_BINARY_DIR}/packaging/changelog"
  VERBATIM)
add_custom_target(kt90changelog ALL DEPENDS "${CMAKE_BINARY_DIR}/packaging/changelog.gz")
install(FILES "${CMAKE_BINARY_DIR}/packaging/changelog.gz" DESTINATION "${CMAKE_INSTALL_DOCDIR}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kt90rx-downloader)
set(CPACK_PACKAGE_VERSION "${KT90_VERSION}")
set(CPACK_PACKAGE_CONTACT "${KT90_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "rewrite the flash firmware of a KT90RX PHS adapter")
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "kt90rx-downloader identifies a KT90RX PHS data-communication adapter on a\n"
  "serial port, uploads six firmware images to its flash loader and checks that\n"
  "it answers again. kt90rx-sim plays the adapter on a pseudo-terminal, for\n"
  "trying the tool without one.")
include(CPack)
