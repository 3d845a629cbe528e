# -DHOST_ZAPACK= -DZAPACK_EXE= -DWORK= -DEMULATOR=
foreach(v HOST_ZAPACK ZAPACK_EXE WORK EMULATOR)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "RunZapackExe.cmake: -D${v}= is missing")
  endif()
endforeach()
if(NOT EXISTS "${HOST_ZAPACK}")
  message(FATAL_ERROR "zapack not found at ${HOST_ZAPACK}: build the host tree first (make host)")
endif()
get_filename_component(beside "${ZAPACK_EXE}" DIRECTORY)
set(failures 0)
macro(fail text)
  message(SEND_ERROR "${text}")
  math(EXPR failures "${failures} + 1")
endmacro()

# Windows form of a path in Wine's Z: drive.
function(wine_path out path)
  string(REPLACE "/" "\\" p "Z:${path}")
  set(${out} "${p}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/bin" "${WORK}/docs/sub" "${WORK}/texts" "${WORK}/out")

# Payload: a file of several compression pieces (text with noise between),
# small files for a tree and a pattern, and the two texts.
set(big "${WORK}/bin/big.dat")
file(WRITE "${big}" "")
foreach(i RANGE 1 420)
  string(RANDOM LENGTH 1200 RANDOM_SEED ${i} noise)
  string(REPEAT "setup ${i} window package folder stream " 200 words)
  file(APPEND "${big}" "${noise}${words}")
endforeach()
file(WRITE "${WORK}/bin/a.dll" "ay")
file(WRITE "${WORK}/bin/b.dll" "bee")
file(WRITE "${WORK}/docs/readme.txt" "docs")
file(WRITE "${WORK}/docs/sub/deep.txt" "deep")
file(WRITE "${WORK}/texts/README.txt" "Hello\nworld\n")
file(WRITE "${WORK}/texts/LICENSE.txt" "Terms\r\n")
file(WRITE "${WORK}/text.txt" "not a program")

# ${S} separates directories, ${BIG} names the large file.
set(manifest [=[
product = "Zapack.exe"
version = "1.0"
destination = '%PROGRAM%\Zapack'
readme = "texts${S}README.txt"
licence = "texts${S}LICENSE.txt"
uninstaller = true

[[file]]
source = "${BIG}"
target = '%MAINDIR%\BIG.DAT'

[[file]]
source = "docs${S}**"
target = '%MAINDIR%\docs'

[[file]]
source = "bin${S}*.dll"
target = '%SYSTEM%'

[[menu_folder]]
id = "<Z>"
title = "Zapack"

[[shortcut]]
parent = "<Z>"
title = "Big"
path = '%MAINDIR%\BIG.DAT'
]=])
set(S "/")
set(BIG "bin/big.dat")
string(CONFIGURE "${manifest}" text)
file(WRITE "${WORK}/host.toml" "${text}")
set(S "\\\\")
wine_path(BIG "${big}")
string(REPLACE "\\" "\\\\" BIG "${BIG}")
string(CONFIGURE "${manifest}" text)
file(WRITE "${WORK}/win.toml" "${text}")

function(host_zapack out status)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env SOURCE_DATE_EPOCH=1700000000
                          "ZAPACK_STUB=${beside}/stub.exe" "ZAPACK_ZAPREM=${beside}/zaprem.exe"
                          "${HOST_ZAPACK}" ${ARGN}
                  WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
  set(${out} "${err}" PARENT_SCOPE)
  set(${status} "${rc}" PARENT_SCOPE)
endfunction()
# The emulator runs it with standard output and error in one; Windows ends
# lines with CR LF.
function(wine_zapack out status)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env SOURCE_DATE_EPOCH=1700000000
                          --unset=ZAPACK_STUB --unset=ZAPACK_ZAPREM
                          "${EMULATOR}" "${ZAPACK_EXE}" ${ARGN}
                  WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE text)
  string(REPLACE "\r" "" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
  set(${status} "${rc}" PARENT_SCOPE)
endfunction()
function(same a b what)
  file(SHA256 "${a}" ha)
  file(SHA256 "${b}" hb)
  if(NOT ha STREQUAL hb)
    fail("${what}: ${b} differs from ${a}")
  endif()
endfunction()

host_zapack(err rc build host.toml -o host-setup.exe)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "host zapack failed: ${err}")
endif()
host_zapack(err rc build host.toml -o host.1)

# Absolute Windows paths everywhere; the defaults beside zapack.exe.
wine_path(manifest_w "${WORK}/win.toml")
wine_path(setup_w "${WORK}/out/win-setup.exe")
wine_zapack(text rc build "${manifest_w}" -o "${setup_w}")
if(NOT rc EQUAL 0)
  fail("zapack.exe build ${manifest_w} failed (${rc}): ${text}")
else()
  same("${WORK}/host-setup.exe" "${WORK}/out/win-setup.exe" "installer, drive-letter paths")
endif()
# Relative paths with backslashes, the forward-slash manifest, one thread, a bare package.
wine_zapack(text rc build host.toml -o "out\\rel.1" -j 1)
if(NOT rc EQUAL 0)
  fail("zapack.exe build host.toml failed (${rc}): ${text}")
else()
  same("${WORK}/host.1" "${WORK}/out/rel.1" "bare package, relative paths")
endif()
if(NOT text MATCHES "zapack: packed 5 files, ")
  fail("no summary line: ${text}")
endif()
# A solid LZMA package in blocks that continue one dictionary: the encoder
# and the trial that chooses its literal context give the same bytes on both.
file(READ "${WORK}/host.toml" solid)
file(WRITE "${WORK}/solid.toml" "compression = \"lzma\"\nlzma_block_mib = 1\n${solid}")
host_zapack(err rc build solid.toml -o solid.1)
if(NOT rc EQUAL 0)
  fail("host zapack build solid.toml failed (${rc}): ${err}")
endif()
wine_zapack(text rc build solid.toml -o "out\\solid.1")
if(NOT rc EQUAL 0)
  fail("zapack.exe build solid.toml failed (${rc}): ${text}")
else()
  same("${WORK}/solid.1" "${WORK}/out/solid.1" "solid LZMA package")
endif()
wine_zapack(text rc list "${setup_w}")
if(NOT rc EQUAL 0 OR NOT text MATCHES "package sound")
  fail("zapack.exe list ${setup_w} (${rc}): ${text}")
endif()

# Bad input: the message the host zapack gives, and no output left behind.
set(head "product = \"P\"\ndestination = 'C:\\D'\nuninstaller = false\n")
set(cases
  "${head}[[file]]\nsource = \"missing.exe\"\ntarget = 'T'\n|-o bad.1"
  "${head}license = \"text.txt\"\n|-o bad.1"
  "${head}[[file]]\nsource = \"text.txt\"\ntarget = 'notes.txt'\n|-o bad.1"
  "${head}[[file]]\nsource = \"bin\"\ntarget = 'T'\n|-o bad.1"
  "${head}[[file]]\nsource = \"bin/*.exe\"\ntarget = 'T'\n|-o bad.1"
  "${head}[[file]]\nsource = \"text.txt\"\ntarget = '%MAINDIR%\\T'\n|--stub text.txt -o bad.exe"
  "${head}[[file]]\nsource = \"text.txt\"\ntarget = '%MAINDIR%\\T'\n|--stub absent.exe -o bad.exe")
foreach(c IN LISTS cases)
  string(FIND "${c}" "|" bar)
  string(SUBSTRING "${c}" 0 ${bar} body)
  math(EXPR bar "${bar} + 1")
  string(SUBSTRING "${c}" ${bar} -1 args)
  separate_arguments(args UNIX_COMMAND "${args}")
  file(WRITE "${WORK}/bad.toml" "${body}")
  host_zapack(expected hrc build bad.toml ${args})
  wine_zapack(got wrc build bad.toml ${args})
  if(NOT hrc EQUAL 1 OR NOT wrc EQUAL 1 OR NOT got STREQUAL expected)
    fail("bad input: host (${hrc}) said\n  ${expected}zapack.exe (${wrc}) said\n  ${got}")
  endif()
  if(EXISTS "${WORK}/bad.1" OR EXISTS "${WORK}/bad.exe")
    fail("bad input left an output behind: ${expected}")
  endif()
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} zapack.exe checks failed")
endif()
message(STATUS "zapack.exe: the same bytes and messages as the host zapack")
