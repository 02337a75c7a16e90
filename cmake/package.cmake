# The packages of the three programs: `cpack` in a build folder. On Debian a .deb
# (scripts/package.sh) whose desktop entry, icon and AppStream metadata are installed beside the
# programs, so that the desktop menu shows korvan once the package is installed, with the copyright
# and the changelog as Debian wants them (the manual pages and the completion: manuals.cmake). On
# Windows a ZIP to unpack anywhere: the programs, the Qt libraries and plugins the desktop program
# loads, and the copyright.
set(CPACK_PACKAGE_NAME korvan)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "utility for Korvan temperature controllers on a serial line")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION . RENAME copyright.txt)
  if(TARGET korvan)
    # windeployqt through Qt's own script (Qt 6.5 and later): Qt's DLLs, the platform and style
    # plugins, and Qt's translations, which the program loads for its Chinese dialogs.
    qt_generate_deploy_app_script(TARGET korvan OUTPUT_SCRIPT KORVAN_DEPLOY_SCRIPT
                                  NO_UNSUPPORTED_PLATFORM_ERROR)
    install(SCRIPT ${KORVAN_DEPLOY_SCRIPT})
  endif()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME korvan-${PROJECT_VERSION}-windows-x86_64)
  include(CPack)
  return()
endif()

install(FILES ${CMAKE_SOURCE_DIR}/packaging/org.korvan.korvan.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/korvan.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME org.korvan.korvan.svg)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/org.korvan.korvan.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/README.Debian ${CMAKE_SOURCE_DIR}/packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The service that records unattended, as an example to copy (README: Unattended recording).
install(FILES ${CMAKE_SOURCE_DIR}/packaging/korvan-record.service DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
set(KORVAN_CHANGELOG ${CMAKE_BINARY_DIR}/doc/changelog.gz)
add_custom_command(
  OUTPUT ${KORVAN_CHANGELOG}
  COMMAND ${CMAKE_COMMAND} -DCHANGELOG=${CMAKE_SOURCE_DIR}/packaging/changelog -DVERSION=${PROJECT_VERSION}
          -DGZIP=${GZIP_PROGRAM} -DOUT=${KORVAN_CHANGELOG} -P ${CMAKE_SOURCE_DIR}/cmake/changelog.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog ${CMAKE_SOURCE_DIR}/cmake/changelog.cmake
  COMMENT "Changelog of the package"
  VERBATIM)
add_custom_target(changelog ALL DEPENDS ${KORVAN_CHANGELOG})
install(FILES ${KORVAN_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
# No mail reaches the maintainers: the address says so in the form Debian's tools accept.
set(CPACK_PACKAGE_CONTACT "korvan maintainers <korvan@korvan.invalid>")
# One line of the control file each (Debian wants them under 80 characters).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Monitors, configures, records and updates Korvan RX1, RX2, RX5 and RX7
temperature controllers on an RS-485 line (Modbus ASCII or RTU). Contains
korvan (the desktop program), korvan-cli (its functions from the command line)
and korvan-sim (simulated controllers). Serial ports need the user in the
dialout group (sudo usermod -aG dialout $USER).")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # korvan_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# The Qt and C++ libraries the programs link come from dpkg-shlibdeps; Qt's platform plugins, the
# CJK font that renders the Chinese texts and Qt's Chinese translation of its own dialogs and
# buttons are loaded at run time, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-wqy-microhei | fonts-noto-cjk, qt6-translations-l10n")
include(CPack)
