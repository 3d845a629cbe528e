# The configuration-file test entry: packs version 1 and version 2 of one
# product with the host tree's zapack (the real stub in front, the real
# uninstaller inside) and runs the Win32 test program. Version 2 changes
# every default.
#
# -DZAPACK= -DSTUB= -DZAPREM= -DHERE= -DPACKAGES= -DEMULATOR= -DTEST=
foreach(v ZAPACK STUB ZAPREM HERE PACKAGES EMULATOR TEST)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "RunConfigFiles.cmake: -D${v}= is missing")
  endif()
endforeach()

file(REMOVE_RECURSE "${PACKAGES}")
foreach(VERSION 1 2)
  set(PAYLOAD "${PACKAGES}/payload${VERSION}")
  file(MAKE_DIRECTORY "${PAYLOAD}")
  foreach(name app.exe settings.ini prefs.txt data.db)
    file(WRITE "${PAYLOAD}/${name}" "${name} of version ${VERSION}\r\n")
  endforeach()
  configure_file("${HERE}/cfg.toml.in" "${PACKAGES}/cfg${VERSION}.toml" @ONLY)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env SOURCE_DATE_EPOCH=1700000000
            "${ZAPACK}" build "${PACKAGES}/cfg${VERSION}.toml" -o "${PACKAGES}/cfg${VERSION}-setup.exe" --stub "${STUB}" -q
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "zapack could not pack cfg${VERSION}.toml (${result})")
  endif()
endforeach()

execute_process(COMMAND ${EMULATOR} "${TEST}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "configuration-file tests failed (${result})")
endif()
