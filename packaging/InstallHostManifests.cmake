# Writes the native-messaging host manifests while installing (included by
# the install script, see Vesmara_Extension/CMakeLists.txt). They name the
# installed host by its absolute path under the prefix of this install.
#
# In: VESMARA_NATIVE_HOST_NAME, VESMARA_CHROMIUM_ORIGIN, VESMARA_GECKO_ID,
# VESMARA_HOST_INSTALL_DIR and VESMARA_DATA_INSTALL_DIR (relative to the
# prefix, or absolute), VESMARA_MANIFEST_TEMPLATE, and
# VESMARA_SYSTEM_HOST_DIRS: a list of <folder a browser reads>=<variant>.

foreach(dir VESMARA_HOST_INSTALL_DIR VESMARA_DATA_INSTALL_DIR)
  if(NOT IS_ABSOLUTE "${${dir}}")
    set(${dir} "${CMAKE_INSTALL_PREFIX}/${${dir}}")
  endif()
endforeach()

set(VESMARA_HOST_PATH "${VESMARA_HOST_INSTALL_DIR}/vesmara-extension")
set(manifests "${VESMARA_DATA_INSTALL_DIR}/vesmara/native-messaging-hosts")
foreach(variant chromium firefox)
  if(variant STREQUAL "firefox")
    set(VESMARA_ALLOWED_KEY allowed_extensions)
    set(VESMARA_ALLOWED_VALUE "${VESMARA_GECKO_ID}")
  else()
    set(VESMARA_ALLOWED_KEY allowed_origins)
    set(VESMARA_ALLOWED_VALUE "${VESMARA_CHROMIUM_ORIGIN}")
  endif()
  set(manifest "${manifests}/${variant}/${VESMARA_NATIVE_HOST_NAME}.json")
  message(STATUS "Installing: $ENV{DESTDIR}${manifest}")
  configure_file("${VESMARA_MANIFEST_TEMPLATE}" "$ENV{DESTDIR}${manifest}" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${manifest}")
endforeach()

# The folders the browsers read get links to those manifests.
foreach(entry IN LISTS VESMARA_SYSTEM_HOST_DIRS)
  string(REGEX MATCH "^(.*)=([a-z]+)$" matched "${entry}")
  set(dir "${CMAKE_MATCH_1}")
  set(variant "${CMAKE_MATCH_2}")
  set(link "${dir}/${VESMARA_NATIVE_HOST_NAME}.json")
  message(STATUS "Installing: $ENV{DESTDIR}${link}")
  file(MAKE_DIRECTORY "$ENV{DESTDIR}${dir}")
  file(REMOVE "$ENV{DESTDIR}${link}")
  file(CREATE_LINK "${manifests}/${variant}/${VESMARA_NATIVE_HOST_NAME}.json" "$ENV{DESTDIR}${link}" SYMBOLIC)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${link}")
endforeach()
