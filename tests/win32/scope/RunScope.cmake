# The scope test entry: packs one product in each scope with the host tree's
# zapack (the real stub in front, the real uninstaller inside), each as a
# self-extracting installer and as a bare package (for the one whose
# extension record the test program strips), then runs the test program.
#
# -DZAPACK= -DSTUB= -DZAPREM= -DHERE= -DPACKAGES= -DEMULATOR= -DTEST=
foreach(v ZAPACK STUB ZAPREM HERE PACKAGES EMULATOR TEST)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "RunScope.cmake: -D${v}= is missing")
  endif()
endforeach()

file(REMOVE_RECURSE "${PACKAGES}")
file(MAKE_DIRECTORY "${PACKAGES}")
# name:product's scope word:declared scope. The last two install the either
# product in a scope of their own, for the earlier-installation cases.
foreach(package user:user:user machine:machine:machine either:either:either either-as-user:either:user
                either-as-machine:either:machine)
  string(REPLACE ":" ";" fields "${package}")
  list(GET fields 0 name)
  list(GET fields 1 PRODUCT)
  list(GET fields 2 SCOPE)
  configure_file("${HERE}/scope.toml.in" "${PACKAGES}/${name}.toml" @ONLY)
  foreach(out "${name}-setup.exe;--stub;${STUB}" "${name}.1")
    execute_process(
      COMMAND "${CMAKE_COMMAND}" -E env SOURCE_DATE_EPOCH=1700000000
              "${ZAPACK}" build "${PACKAGES}/${name}.toml" -o ${out} -q
      WORKING_DIRECTORY "${PACKAGES}"
      RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "zapack could not pack ${name}.toml (${result})")
    endif()
  endforeach()
endforeach()
file(COPY "${STUB}" DESTINATION "${PACKAGES}")

execute_process(COMMAND ${EMULATOR} "${TEST}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "scope tests failed (${result})")
endif()
