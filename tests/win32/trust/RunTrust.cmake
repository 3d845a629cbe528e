# The trust test entry: packs its installers with the host tree's zapack (the
# real stub in front, the real uninstaller inside) and runs the Win32 test
# program twice. Wine has no junctions of its own: a Unix symbolic link in the
# prefix stands for one. Before the first run, C:\trust\before\sub is such a
# link to C:\trust\outside-before; between the runs, the directory
# C:\trust\links\sub that the first run installed into is replaced by a link
# to C:\trust\outside, as a user who can write the destination could do.
#
# -DZAPACK= -DSTUB= -DZAPREM= -DHERE= -DPACKAGES= -DPREFIX= -DEMULATOR= -DTEST=
foreach(v ZAPACK STUB ZAPREM HERE PACKAGES PREFIX EMULATOR TEST)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "RunTrust.cmake: -D${v}= is missing")
  endif()
endforeach()
if(DEFINED ENV{WINEPREFIX})
  set(PREFIX "$ENV{WINEPREFIX}")
endif()

file(REMOVE_RECURSE "${PACKAGES}")
file(MAKE_DIRECTORY "${PACKAGES}")
foreach(name links before forge names relative shared-a shared-b)
  configure_file("${HERE}/${name}.toml.in" "${PACKAGES}/${name}.toml" @ONLY)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env SOURCE_DATE_EPOCH=1700000000
            "${ZAPACK}" build "${PACKAGES}/${name}.toml" -o "${PACKAGES}/${name}-setup.exe" --stub "${STUB}" -q
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "zapack could not pack ${name}.toml (${result})")
  endif()
endforeach()

set(trust "${PREFIX}/drive_c/trust")
file(REMOVE_RECURSE "${trust}")
file(MAKE_DIRECTORY "${trust}/before" "${trust}/outside-before")
file(WRITE "${trust}/outside-before/victim.txt" "not the product's\r\n")
file(CREATE_LINK "../outside-before" "${trust}/before/sub" SYMBOLIC)

execute_process(COMMAND ${EMULATOR} "${TEST}" --gtest_filter=-*AfterTheLink* RESULT_VARIABLE first)

file(REMOVE_RECURSE "${trust}/links/sub")
file(MAKE_DIRECTORY "${trust}/outside")
file(WRITE "${trust}/outside/victim.txt" "not the product's\r\n")
if(EXISTS "${trust}/links")
  file(CREATE_LINK "../outside" "${trust}/links/sub" SYMBOLIC)
endif()
execute_process(COMMAND ${EMULATOR} "${TEST}" --gtest_filter=*AfterTheLink* RESULT_VARIABLE second)
file(REMOVE_RECURSE "${trust}")
if(NOT first EQUAL 0 OR NOT second EQUAL 0)
  message(FATAL_ERROR "trust tests failed (${first}, ${second})")
endif()
