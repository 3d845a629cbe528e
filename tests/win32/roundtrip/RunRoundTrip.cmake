# The round-trip test entry: packs the round-trip installers with the host
# tree's zapack, the real stub in front and the real uninstaller inside, then
# runs the Win32 test program through the emulator.
#
# -DZAPACK= -DFIXTURES= -DPACKAGES= -DSTUB= -DZAPREM= -DEMULATOR= -DTEST=
foreach(v ZAPACK FIXTURES PACKAGES STUB ZAPREM EMULATOR TEST)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "RunRoundTrip.cmake: -D${v}= is missing")
  endif()
endforeach()
if(NOT EXISTS "${ZAPACK}")
  message(FATAL_ERROR "zapack not found at ${ZAPACK}: build the host tree first (make host)")
endif()

file(MAKE_DIRECTORY "${PACKAGES}")
set(RT_PAYLOAD "${FIXTURES}/payload")
foreach(name roundtrip backup upgrade-v1 upgrade-v2 tree)
  configure_file("${FIXTURES}/${name}.toml.in" "${PACKAGES}/${name}.toml" @ONLY)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env SOURCE_DATE_EPOCH=1700000000
            "${ZAPACK}" build "${PACKAGES}/${name}.toml" --stub "${STUB}" --uninstaller "${ZAPREM}"
            -o "${PACKAGES}/${name}-setup.exe"
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "zapack could not pack ${name}.toml (${result})")
  endif()
endforeach()

execute_process(COMMAND "${EMULATOR}" "${TEST}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "round-trip tests failed (${result})")
endif()
