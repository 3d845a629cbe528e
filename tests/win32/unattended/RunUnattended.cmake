# The unattended-mode test entry: packs its installers with the host tree's
# zapack (the real stub in front, the real uninstaller inside), then runs the
# Win32 test program through the emulator.
#   demo-setup.exe       the demo product (examples/demo), with this tree's greeter.exe
#   roundtrip-setup.exe, backup-setup.exe  the round-trip products (tests/fixtures/roundtrip)
#   upgrade-v1-setup.exe, upgrade-v2-setup.exe  two versions of one product (the same fixtures)
#   upgrade-v2-slow-setup.exe  version 2 with 60 more files (a staging long enough to cancel)
#   shape-v1-setup.exe, shape-v2-setup.exe  an upgrade that turns a file into a directory and back
#   spaced-password.1    a bare package whose password holds a space
#   demo-lzma-setup.exe, roundtrip-lzma-setup.exe, backup-lzma-setup.exe,
#   upgrade-v2-lzma-setup.exe  the same manifests as solid LZMA packages
#   large-setup.exe, large-lzma-setup.exe  two files over several solid blocks
#
# -DZAPACK= -DSTUB= -DZAPREM= -DGREETER= -DDEMO= -DROUNDTRIP= -DE2E_PAYLOAD=
# -DHERE= -DPACKAGES= -DEMULATOR= -DTEST=
foreach(v ZAPACK STUB ZAPREM GREETER DEMO ROUNDTRIP E2E_PAYLOAD HERE PACKAGES EMULATOR TEST)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "RunUnattended.cmake: -D${v}= is missing")
  endif()
endforeach()
if(NOT EXISTS "${ZAPACK}")
  message(FATAL_ERROR "zapack not found at ${ZAPACK}: build the host tree first (make host)")
endif()

file(REMOVE_RECURSE "${PACKAGES}")
file(MAKE_DIRECTORY "${PACKAGES}")

# pack(MANIFEST OUTPUT [ARGS...])
function(pack manifest output)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env SOURCE_DATE_EPOCH=1700000000
            "${ZAPACK}" build "${manifest}" -o "${PACKAGES}/${output}" ${ARGN}
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "zapack could not pack ${manifest} (${result})")
  endif()
endfunction()

# The demo's manifest names its program in the default build tree; the copy
# names this tree's.
file(COPY "${DEMO}/" DESTINATION "${PACKAGES}/demo")
file(READ "${PACKAGES}/demo/demo.toml" demo)
set(default_greeter "../../build/win32/examples/demo/app/greeter.exe")
string(FIND "${demo}" "${default_greeter}" at)
if(at LESS 0)
  message(FATAL_ERROR "examples/demo/demo.toml no longer names ${default_greeter}: update RunUnattended.cmake")
endif()
string(REPLACE "${default_greeter}" "${GREETER}" demo "${demo}")
file(WRITE "${PACKAGES}/demo/demo.toml" "${demo}")
pack("${PACKAGES}/demo/demo.toml" demo-setup.exe --stub "${STUB}" --uninstaller "${ZAPREM}")

set(RT_PAYLOAD "${ROUNDTRIP}/payload")
foreach(name roundtrip backup upgrade-v1 upgrade-v2)
  configure_file("${ROUNDTRIP}/${name}.toml.in" "${PACKAGES}/${name}.toml" @ONLY)
  pack("${PACKAGES}/${name}.toml" ${name}-setup.exe --stub "${STUB}" --uninstaller "${ZAPREM}")
endforeach()

# Version 2 of the upgrade with 60 more files, so that its staging lasts
# long enough for the wizard's Cancel to be pressed during it.
file(READ "${PACKAGES}/upgrade-v2.toml" slow)
foreach(n RANGE 1 60)
  string(APPEND slow "\n[[file]]\nsource = \"${RT_PAYLOAD}/NOTES.TXT\"\ntarget = '%MAINDIR%\\many\\FILE${n}.TXT'\n")
endforeach()
file(WRITE "${PACKAGES}/upgrade-v2-slow.toml" "${slow}")
pack("${PACKAGES}/upgrade-v2-slow.toml" upgrade-v2-slow-setup.exe --stub "${STUB}" --uninstaller "${ZAPREM}")

foreach(name shape-v1 shape-v2)
  configure_file("${HERE}/${name}.toml.in" "${PACKAGES}/${name}.toml" @ONLY)
  pack("${PACKAGES}/${name}.toml" ${name}-setup.exe --stub "${STUB}" --uninstaller "${ZAPREM}")
endforeach()

# lzma(MANIFEST OUTPUT): the manifest beside itself as a solid LZMA package.
function(lzma manifest output)
  file(READ "${manifest}" text)
  string(REGEX REPLACE "\\.toml$" "-lzma.toml" solid "${manifest}")
  file(WRITE "${solid}" "compression = \"lzma\"\n${text}")
  pack("${solid}" ${output} --stub "${STUB}" --uninstaller "${ZAPREM}")
endfunction()
lzma("${PACKAGES}/demo/demo.toml" demo-lzma-setup.exe)

# Two files of a few MiB in 1 MiB blocks that share their dictionary (every
# cut falls inside a file and the text repeats across it), and their zlib
# package.
file(MAKE_DIRECTORY "${PACKAGES}/large")
string(REPEAT "Line of the first file, which the next block may copy from the one before.\n" 40000 first)
string(REPEAT "0123456789 abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ\n" 36000 second)
file(WRITE "${PACKAGES}/large/FIRST.TXT" "${first}")
file(WRITE "${PACKAGES}/large/SECOND.TXT" "${second}${first}")
set(large "product = \"Large Solid\"\ndestination = '%PROGRAM%\\Large Solid'\nuninstaller = true\n")
foreach(name FIRST SECOND)
  string(APPEND large "[[file]]\nsource = \"large/${name}.TXT\"\ntarget = '%MAINDIR%\\${name}.TXT'\n")
endforeach()
file(WRITE "${PACKAGES}/large.toml" "${large}")
pack("${PACKAGES}/large.toml" large-setup.exe --stub "${STUB}" --uninstaller "${ZAPREM}")
file(WRITE "${PACKAGES}/large-lzma.toml" "compression = \"lzma\"\nlzma_block_mib = 1\n${large}")
pack("${PACKAGES}/large-lzma.toml" large-lzma-setup.exe --stub "${STUB}" --uninstaller "${ZAPREM}")
foreach(name roundtrip backup upgrade-v2)
  lzma("${PACKAGES}/${name}.toml" ${name}-lzma-setup.exe)
endforeach()

configure_file("${HERE}/spaced-password.toml.in" "${PACKAGES}/spaced-password.toml" @ONLY)
pack("${PACKAGES}/spaced-password.toml" spaced-password.1)

execute_process(COMMAND "${EMULATOR}" "${TEST}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "unattended-mode tests failed (${result})")
endif()
