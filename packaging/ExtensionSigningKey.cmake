# The key the Chromium extension is signed with, and so its one id: the
# CRX that Google Chrome and Chromium install is signed with it, the build
# writes its public key into the Chromium manifest ("key"), so the unpacked
# folder loads under the same id, and the host and its manifests allow that
# id alone.
#
# A packager names their key with VESMARA_EXTENSION_SIGNING_KEY (an RSA
# private key in PEM form, such as Chromium's "Pack extension" writes), and
# the id stays the same from one release to the next. Without it the build
# tree makes a key of its own when it is first configured
# (<build>/packaging/extension-signing-key.pem, 0600): every build tree then
# has an id of its own, which its extension, host and host manifests share.
# No private key is kept in the repository.
#
# Out: VESMARA_EXTENSION_SIGNING_KEY_FILE (the key used),
# VESMARA_CHROMIUM_EXTENSION_KEY (the public key, base64 DER, as the
# manifest's "key") and VESMARA_CHROMIUM_EXTENSION_ID.

set(VESMARA_EXTENSION_SIGNING_KEY "" CACHE FILEPATH
    "RSA private key (PEM) the Chromium extension is signed with; empty: one made in the build tree")
find_program(VESMARA_OPENSSL openssl)
if(NOT VESMARA_OPENSSL)
  message(FATAL_ERROR "openssl signs the Chromium extension: install openssl (scripts/install-deps does)")
endif()

file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/packaging")
if(VESMARA_EXTENSION_SIGNING_KEY)
  set(signing_key "${VESMARA_EXTENSION_SIGNING_KEY}")
  if(NOT EXISTS "${signing_key}")
    message(FATAL_ERROR "VESMARA_EXTENSION_SIGNING_KEY names ${signing_key}, which is not there")
  endif()
else()
  set(signing_key "${CMAKE_BINARY_DIR}/packaging/extension-signing-key.pem")
  if(NOT EXISTS "${signing_key}")
    execute_process(
      COMMAND "${VESMARA_OPENSSL}" genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "${signing_key}.part"
      RESULT_VARIABLE status ERROR_VARIABLE reason)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "openssl could not make the extension's signing key: ${reason}")
    endif()
    file(CHMOD "${signing_key}.part" PERMISSIONS OWNER_READ OWNER_WRITE)
    file(RENAME "${signing_key}.part" "${signing_key}")
    message(STATUS "Made the extension's signing key for this build tree: ${signing_key}")
  endif()
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${signing_key}")

# A CRX names its signature sha256_with_rsa: the key must be RSA.
execute_process(COMMAND "${VESMARA_OPENSSL}" rsa -in "${signing_key}" -noout RESULT_VARIABLE status ERROR_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${signing_key} is no RSA private key in PEM form (the CRX is signed with RSA)")
endif()

set(public_der "${CMAKE_BINARY_DIR}/packaging/extension-public-key.der")
execute_process(
  COMMAND "${VESMARA_OPENSSL}" pkey -in "${signing_key}" -pubout -outform DER -out "${public_der}"
  RESULT_VARIABLE status ERROR_VARIABLE reason)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "openssl could not read the public key of ${signing_key}: ${reason}")
endif()
execute_process(
  COMMAND "${VESMARA_OPENSSL}" base64 -A -in "${public_der}"
  OUTPUT_VARIABLE public_base64 OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR public_base64 STREQUAL "")
  message(FATAL_ERROR "openssl could not write the public key of ${signing_key} in base64")
endif()

# The id: the first 16 bytes of SHA-256 of the public key, in hex with the
# digits 0-f written a-p.
file(SHA256 "${public_der}" digest)
string(SUBSTRING "${digest}" 0 32 digest)
set(extension_id "")
foreach(index RANGE 31)
  string(SUBSTRING "${digest}" ${index} 1 digit)
  string(FIND "0123456789abcdef" "${digit}" value)
  string(SUBSTRING "abcdefghijklmnop" ${value} 1 letter)
  string(APPEND extension_id "${letter}")
endforeach()

set(VESMARA_EXTENSION_SIGNING_KEY_FILE "${signing_key}" CACHE INTERNAL "The key the Chromium extension is signed with")
set(VESMARA_CHROMIUM_EXTENSION_KEY "${public_base64}" CACHE INTERNAL "The Chromium manifest's key")
set(VESMARA_CHROMIUM_EXTENSION_ID "${extension_id}" CACHE INTERNAL "The Chromium extension's id")
message(STATUS "Chromium extension id: ${extension_id}")
