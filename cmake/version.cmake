# The version as the code sees it: a generated header, for the programs and the .rc.
math(EXPR KT90_VERSION_MAJOR "${PROJECT_VERSION_MAJOR}")
math(EXPR KT90_VERSION_MINOR "${PROJECT_VERSION_MINOR}")
set(KT90_VERSION_HEADER "${CMAKE_BINARY_DIR}/generated/kt90_version.h")
configure_file("${CMAKE_SOURCE_DIR}/resources/kt90_version.h.in" "${KT90_VERSION_HEADER}" @ONLY)

add_library(kt90version INTERFACE)
target_include_directories(kt90version INTERFACE "${CMAKE_BINARY_DIR}/generated")
