# A model of a real serial driver, preloaded into the program by tests and benchmarks.
add_library(uart_driver_model SHARED uart_model/uart_driver_model.cpp)
target_link_libraries(uart_driver_model PRIVATE kt90speedcodes ${CMAKE_DL_LIBS})
# Preloaded into programs built with or without sanitizers, so it carries none itself.
target_compile_options(uart_driver_model PRIVATE -fno-sanitize=all)
target_link_options(uart_driver_model PRIVATE -fno-sanitize=all)
