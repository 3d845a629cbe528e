# The unicode test entry: packs its installers with the host tree's zapack
# (the real stub in front, the real uninstaller inside) and runs the program.
#
# -DZAPACK= -DSTUB= -DZAPREM= -DHERE= -DPAYLOAD= -DPACKAGES= -DEMULATOR= -DTEST=
foreach(v ZAPACK STUB ZAPREM HERE PAYLOAD PACKAGES EMULATOR TEST)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "RunUnicode.cmake: -D${v}= is missing")
  endif()
endforeach()
file(REMOVE_RECURSE "${PACKAGES}")
file(MAKE_DIRECTORY "${PACKAGES}")
foreach(name utf8 latin)
  configure_file("${HERE}/${name}.toml.in" "${PACKAGES}/${name}.toml" @ONLY)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env SOURCE_DATE_EPOCH=1700000000
            "${ZAPACK}" build "${PACKAGES}/${name}.toml" -o "${PACKAGES}/${name}-setup.exe" --stub "${STUB}"
            --uninstaller "${ZAPREM}" -q
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "zapack could not pack ${name}.toml (${result})")
  endif()
endforeach()
execute_process(COMMAND ${EMULATOR} "${TEST}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "unicode tests failed (${result})")
endif()
