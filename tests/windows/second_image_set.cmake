# The product built from another folder of images: the generator's images with another
# seed. The build must say it embeds that folder, and the program must carry those images
# and none of the stand-ins. Only the firmware library and the resources differ from the
# everyday build; ccache gives it the rest.
# cmake -DSOURCE=checkout -DOUT=dir -DPYTHON=... -DHEXCHECK=... -DTOOLCHAIN=file
#       -P second_image_set.cmake
set(images "${OUT}/images")
set(build "${OUT}/build")
file(REMOVE_RECURSE "${OUT}")
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()
run("the stand-in generator" "${PYTHON}" "${SOURCE}/tools/make_standin_firmware.py"
    --seed 0x13579BDF "${images}")
run("configuring" "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${build}" -G Ninja -DKT90_WERROR=ON
    -DKT90_REPRODUCIBLE=ON "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}" "-DKT90_HEXCHECK=${HEXCHECK}"
    "-DKT90_FIRMWARE_DIR=${images}")
if(NOT output MATCHES "Firmware: vendor image set embedded from ${images}")
  message(FATAL_ERROR "the build does not say it embeds ${images}:\n${output}")
endif()
run("building" "${CMAKE_COMMAND}" --build "${build}" --target kt90rx-downloader)
run("the embedded images' check" "${PYTHON}" "${SOURCE}/tests/windows/firmware_embedded_check.py"
    "${build}/kt90rx-downloader.exe" "${images}" "${SOURCE}/resources/firmware")
