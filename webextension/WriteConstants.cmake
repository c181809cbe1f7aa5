# Writes lib/constants.js, the constants the extension shares with the C++
# core, from the C++ headers that own them: the build writes it into the
# extension's variants, and the copy in the source folder (what the script
# tests import) is held to it by the test extension_constants. After a
# change of a constant, write the source copy again:
#   cmake -DVESMARA_SOURCE_DIR=. -DVESMARA_CONSTANTS_JS=webextension/lib/constants.js -P webextension/WriteConstants.cmake
# With VESMARA_CONSTANTS_CHECK set, compares that file with what would be
# written instead, and fails when they differ.

# The value of `inline constexpr <type> <name> = <number>;` in a header.
function(vesmara_cpp_constant header name out)
  file(STRINGS ${header} lines REGEX "inline constexpr [^=]* ${name} = ")
  if(NOT lines MATCHES "${name} = ([0-9]+)")
    message(FATAL_ERROR "${header} has no numeric constant ${name}")
  endif()
  set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

vesmara_cpp_constant(${VESMARA_SOURCE_DIR}/Vesmara/Settings/SiteList.h kExtensionSiteLimit site_limit)

set(text "// Written from the C++ constants by webextension/WriteConstants.cmake: change
// them there. The test extension_constants holds this copy to them.

// The most site entries the extension takes (see README.md: measured in
// Chromium); those past it in the list are skipped, and the status says so.
// The app warns past the same number (kExtensionSiteLimit in
// Settings/SiteList.h).
export const MAX_SITES = ${site_limit};
")

if(VESMARA_CONSTANTS_CHECK)
  file(READ ${VESMARA_CONSTANTS_CHECK} held)
  if(NOT held STREQUAL text)
    message(FATAL_ERROR "${VESMARA_CONSTANTS_CHECK} differs from the C++ constants; write it again with\n"
                        "  cmake -DVESMARA_SOURCE_DIR=. -DVESMARA_CONSTANTS_JS=webextension/lib/constants.js "
                        "-P webextension/WriteConstants.cmake")
  endif()
else()
  # Rewritten only when it changes, so what depends on it is not rebuilt.
  file(WRITE ${VESMARA_CONSTANTS_JS}.new "${text}")
  configure_file(${VESMARA_CONSTANTS_JS}.new ${VESMARA_CONSTANTS_JS} COPYONLY)
  file(REMOVE ${VESMARA_CONSTANTS_JS}.new)
endif()
