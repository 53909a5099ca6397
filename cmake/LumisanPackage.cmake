# The Debian package of the program: `cpack -G DEB` in the build folder makes
# lumisan_<version>_amd64.deb from the install component "program" (the
# executable, its help page, launcher, icons, metadata, manual page and the
# platform library it runs on), installed under /usr. Its dependencies come
# from the shared objects it links (dpkg-shlibdeps).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumisan)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Orvanta)
set(CPACK_PACKAGE_CONTACT "Orvanta <lumisan@orvanta.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "remove sensor noise from camera JPEG photos")
set(CPACK_PACKAGE_DESCRIPTION
  "Lumisan removes sensor noise from JPEG photographs taken with digital cameras: \
it replaces the hot and stuck pixels registered for a camera from a dark-noise \
exposure, applies a 3x3 median filter, or subtracts a dark frame. Saving keeps \
the photograph's EXIF block. The window is in Japanese; lumisan --batch \
processes many photographs from the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

# One package made of the program's component only, not of the face
# libraries' headers and CMake files.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL program)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${LUMISAN_HOME_PAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Japanese text on screen, and Qt's own dialogs in Japanese.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, qt6-translations-l10n")

include(CPack)
