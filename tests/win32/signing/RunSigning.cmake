# The signing test entry. Makes a throwaway certificate authority and code
# signing certificate with openssl (nothing is kept: the work directory is
# made afresh), packs the product three times with the host tree's zapack:
#   plain.exe    unsigned
#   signed.exe   zapack build --sign (the uninstaller signed before it is packed)
#   after.exe    plain.exe signed afterwards by osslsigncode itself
# checks both signatures with osslsigncode verify against that authority, runs
# the Win32 test program, and then checks the signature of the ZAPREM.EXE the
# signed installer installed (the program copies it out).
#
# -DZAPACK= -DSTUB= -DZAPREM= -DPAYLOAD= -DHERE= -DWORK= -DEMULATOR= -DTEST=
foreach(v ZAPACK STUB ZAPREM PAYLOAD HERE WORK EMULATOR TEST)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "RunSigning.cmake: -D${v}= is missing")
  endif()
endforeach()
foreach(tool openssl osslsigncode)
  find_program(${tool}_path ${tool})
  if(NOT ${tool}_path)
    message(FATAL_ERROR "${tool} is missing (scripts/setup-deps installs it)")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/key")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    list(JOIN ARGN " " line)
    message(FATAL_ERROR "${line}: ${result}\n${out}${err}")
  endif()
endfunction()

set(key "${WORK}/key")
file(WRITE "${key}/pass.txt" "throwaway signing password\n")
file(WRITE "${key}/ext.cnf" "extendedKeyUsage=codeSigning\nkeyUsage=critical,digitalSignature\n")
run(${openssl_path} req -x509 -newkey rsa:2048 -nodes -keyout "${key}/ca.key" -out "${key}/ca.pem" -days 2
    -subj "/CN=Throwaway Test Authority" -addext "basicConstraints=critical,CA:TRUE"
    -addext "keyUsage=critical,keyCertSign")
run(${openssl_path} req -newkey rsa:2048 -nodes -keyout "${key}/sign.key" -out "${key}/sign.csr"
    -subj "/CN=Throwaway Test Signer")
run(${openssl_path} x509 -req -in "${key}/sign.csr" -CA "${key}/ca.pem" -CAkey "${key}/ca.key" -CAcreateserial
    -out "${key}/sign.pem" -days 2 -extfile "${key}/ext.cnf")
run(${openssl_path} pkcs12 -export -out "${key}/sign.p12" -inkey "${key}/sign.key" -in "${key}/sign.pem"
    -certfile "${key}/ca.pem" -passout "file:${key}/pass.txt")

configure_file("${HERE}/signed.toml.in" "${WORK}/signed.toml" @ONLY)
set(pack ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=1700000000 ZAPACK_ZAPREM=${ZAPREM}
    "${ZAPACK}" build "${WORK}/signed.toml" --stub "${STUB}")
run(${pack} -o "${WORK}/plain.exe")
# The password comes from the environment here, from a file below.
run(${CMAKE_COMMAND} -E env "SIGNING_PASSWORD=throwaway signing password" ${pack} -o "${WORK}/signed.exe"
    --sign "${key}/sign.p12" --sign-password-env SIGNING_PASSWORD)
run(${osslsigncode_path} sign -pkcs12 "${key}/sign.p12" -readpass "${key}/pass.txt" -h sha256
    -in "${WORK}/plain.exe" -out "${WORK}/after.exe")
run(${pack} -o "${WORK}/signed-file.exe" --sign "${key}/sign.p12" --sign-password-file "${key}/pass.txt")
# Another product's bare package, planted beside an installer as install.1.
configure_file("${HERE}/planted.toml.in" "${WORK}/planted.toml" @ONLY)
run(${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=1700000000 "${ZAPACK}" build "${WORK}/planted.toml" -o "${WORK}/planted.1")
# A signing says what it signed; one that fails names the option and what to
# check, and leaves nothing behind.
execute_process(COMMAND ${pack} -o "${WORK}/said.exe" --sign "${key}/sign.p12" --sign-password-file "${key}/pass.txt"
                RESULT_VARIABLE result ERROR_VARIABLE err)
if(NOT result EQUAL 0 OR NOT err MATCHES "zapack: signed the uninstaller inside it and then the installer [^\n]*said.exe with [^\n]*sign.p12")
  message(FATAL_ERROR "a signing that worked should say so (${result}):\n${err}")
endif()
file(WRITE "${key}/wrong.txt" "not the password\n")
execute_process(COMMAND ${pack} -o "${WORK}/wrong.exe" --sign "${key}/sign.p12" --sign-password-file "${key}/wrong.txt"
                RESULT_VARIABLE result ERROR_VARIABLE err)
if(NOT result EQUAL 1 OR NOT err MATCHES "zapack: --sign [^\n]*sign.p12: cannot sign the uninstaller [^\n]*; check the password \\(--sign-password-file or --sign-password-env\\)"
   OR EXISTS "${WORK}/wrong.exe")
  message(FATAL_ERROR "a wrong signing password should be named (${result}):\n${err}")
endif()
foreach(exe signed.exe after.exe signed-file.exe)
  run(${osslsigncode_path} verify -CAfile "${key}/ca.pem" -in "${WORK}/${exe}")
  run("${ZAPACK}" list "${WORK}/${exe}")
endforeach()

execute_process(COMMAND ${EMULATOR} "${TEST}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "signing_test failed (${result})")
endif()
# The uninstaller the signed installer put into the Windows directory.
if(NOT EXISTS "${WORK}/installed-zaprem.exe")
  message(FATAL_ERROR "the test program left no installed-zaprem.exe")
endif()
run(${osslsigncode_path} verify -CAfile "${key}/ca.pem" -in "${WORK}/installed-zaprem.exe")
message(STATUS "osslsigncode verify: setup.exe and the ZAPREM.EXE it installed are signed")
