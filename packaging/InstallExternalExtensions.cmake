# Writes the external-extension files of Chromium and Google Chrome while
# installing (included by the install script, see
# webextension/CMakeLists.txt): <id>.json in each folder,
# naming the installed CRX by its absolute path under the prefix of this
# install and the version it holds. A browser installs the CRX at its next
# start, updates it when the version changes, and removes the extension
# once the file is gone.
#
# In: VESMARA_CRX_PATH (relative to the prefix, or absolute),
# VESMARA_EXTENSION_ID, VESMARA_EXTENSION_VERSION and
# VESMARA_EXTERNAL_EXTENSIONS_DIRS (the folders the browsers read).

if(NOT IS_ABSOLUTE "${VESMARA_CRX_PATH}")
  set(VESMARA_CRX_PATH "${CMAKE_INSTALL_PREFIX}/${VESMARA_CRX_PATH}")
endif()
set(content "{\n  \"external_crx\": \"${VESMARA_CRX_PATH}\",\n  \"external_version\": \"${VESMARA_EXTENSION_VERSION}\"\n}\n")
foreach(dir IN LISTS VESMARA_EXTERNAL_EXTENSIONS_DIRS)
  set(file "${dir}/${VESMARA_EXTENSION_ID}.json")
  message(STATUS "Installing: $ENV{DESTDIR}${file}")
  file(WRITE "$ENV{DESTDIR}${file}" "${content}")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${file}")
endforeach()
