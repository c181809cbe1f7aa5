# The Debian package: `cpack -G DEB` in a build folder (or the `package`
# target) makes vesmara_<version>_<arch>.deb from the install rules. It
# installs under /usr, whatever the build's own install prefix; the host
# manifests name /usr/libexec/vesmara/vesmara-extension (they are written
# while installing, see InstallHostManifests.cmake).

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vesmara)
set(CPACK_PACKAGE_VENDOR "The Vesmara developers")
set(CPACK_PACKAGE_CONTACT "The Vesmara developers <vesmara@vesmara.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "choose the user agent and page layout your web browser presents")
set(CPACK_PACKAGE_DESCRIPTION "Vesmara decides which user agent and which page layout (desktop, tablet
or mobile viewport) your web browser presents, once for all sites and
separately per site. It has an app, vesmara-cli, and a browser extension for
Chromium, Google Chrome and Firefox with its native-messaging host, which
the browsers find without a step of your own.")
set(CPACK_PACKAGE_HOMEPAGE_URL ${VESMARA_SOURCE_REPOSITORY_URL})
# The absolute /etc and /usr/lib/mozilla folders of the host manifests need
# the install to go to a staging folder by DESTDIR, with the prefix as it
# will be on the system.
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Shared libraries from dpkg-shlibdeps; what is loaded at run time rather
# than linked (QML modules, fonts, the icon theme) is
# named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
if(VESMARA_BUILD_APP)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-templates, qml6-module-qtquick-layouts, qml6-module-qtquick-window, qml6-module-qtqml-workerscript, qml6-module-qtquick-dialogs, qml6-module-qt-labs-folderlistmodel, fonts-inter, fonts-dejavu-core, hicolor-icon-theme")
  # The in-app browser of preset references, loaded only when one is opened
  # (without it references open in the web browser), and xdg-open, which
  # hands addresses to the web browser where the desktop has no portal.
  # The desktop portal's file chooser for exporting and importing settings
  # (without it, Qt's own dialog: the dialogs and folder-list modules above).
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
      "qml6-module-qtwebengine, qml6-module-qtwebchannel, xdg-utils, qt6-xdgdesktopportal-platformtheme")
endif()
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "chromium | firefox-esr | firefox")

include(CPack)
