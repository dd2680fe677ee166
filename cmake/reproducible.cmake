# Builds whose bytes do not depend on where or when they are made, so that anyone can
# rebuild a release and compare. The date comes from SOURCE_DATE_EPOCH (the release
# script sets it from the commit); here the folders are taken out of the output.
add_compile_options(
  "-ffile-prefix-map=${CMAKE_SOURCE_DIR}=."
  "-ffile-prefix-map=${CMAKE_BINARY_DIR}=build")
if(WIN32)
  # A PE file carries its link time unless told otherwise: with this option ld writes 0.
  # Stripping the program (cmake --install --strip) writes a time again, the current
  # one, or SOURCE_DATE_EPOCH when that is set, as it is in the release.
  add_link_options(-Wl,--no-insert-timestamp)
endif()
