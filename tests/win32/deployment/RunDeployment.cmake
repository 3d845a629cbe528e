# The deployment test entry: packs its installers with the host tree's zapack
# (the real stub in front, the real uninstaller inside), then runs the Win32
# test program through the emulator.
#   rows-setup.exe          four file rows: one written, one skipped (if-newer),
#                           one backed up, one in a directory's way; a password
#   version-1.10-setup.exe, version-1.9-setup.exe   two versions of one product
#
# -DZAPACK= -DSTUB= -DZAPREM= -DPACKAGES= -DEMULATOR= -DTEST=
foreach(v ZAPACK STUB ZAPREM PACKAGES EMULATOR TEST)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "RunDeployment.cmake: -D${v}= is missing")
  endif()
endforeach()
if(NOT EXISTS "${ZAPACK}")
  message(FATAL_ERROR "zapack not found at ${ZAPACK}: build the host tree first (make host)")
endif()

file(REMOVE_RECURSE "${PACKAGES}")
file(MAKE_DIRECTORY "${PACKAGES}")
foreach(name new old keep blocked app)
  file(WRITE "${PACKAGES}/${name}.txt" "${name} from the package\n")
endforeach()

function(pack manifest output)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env SOURCE_DATE_EPOCH=1700000000
            "${ZAPACK}" build "${manifest}" -o "${PACKAGES}/${output}" --stub "${STUB}" --uninstaller "${ZAPREM}" -q
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "zapack could not pack ${manifest} (${result})")
  endif()
endfunction()

file(WRITE "${PACKAGES}/rows.toml" [=[
product = "Deploy Rows"
version = "2.0"
company = "Ondrix Tests"
destination = '%PROGRAM%\Deploy Rows'
password = "open sesame"
[[file]]
source = "new.txt"
target = '%MAINDIR%\NEW.TXT'
[[file]]
source = "old.txt"
target = '%MAINDIR%\OLD.TXT'
mode = "if-newer"
[[file]]
source = "keep.txt"
target = '%MAINDIR%\KEEP.TXT'
mode = "backup"
[[file]]
source = "blocked.txt"
target = '%MAINDIR%\BLOCKED.TXT'
]=])
pack("${PACKAGES}/rows.toml" rows-setup.exe)

foreach(version 1.10 1.9)
  file(WRITE "${PACKAGES}/version-${version}.toml"
"product = \"Deploy Versions\"
version = \"${version}\"
company = \"Ondrix Tests\"
destination = '%PROGRAM%\\Deploy Versions'
[[file]]
source = \"app.txt\"
target = '%MAINDIR%\\APP.TXT'
")
  pack("${PACKAGES}/version-${version}.toml" version-${version}-setup.exe)
endforeach()

execute_process(COMMAND "${EMULATOR}" "${TEST}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "deployment tests failed (${result})")
endif()
