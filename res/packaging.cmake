# What an installation carries besides the program, and the Debian package
# built from it: `cpack -G DEB` in a Release build folder.
set(_res ${CMAKE_SOURCE_DIR}/res)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The show file type, the entry for the desktop and the software-centre data.
install(FILES ${_res}/xdg/kalvo-cf.desktop DESTINATION share/applications)
install(FILES ${_res}/xdg/kalvo-cf.xml DESTINATION share/mime/packages)
install(FILES ${_res}/xdg/org.kalvo.KalvoCF.metainfo.xml DESTINATION share/metainfo)

# Icons: the drawings and their renderings from 16 to 256 pixels.
foreach(_size 16 22 24 32 48 64 128 256)
  set(_dir ${_res}/icons/hicolor/${_size}x${_size})
  install(FILES ${_dir}/kalvo-cf.png DESTINATION share/icons/hicolor/${_size}x${_size}/apps)
  install(FILES ${_dir}/kalvo-cf-document.png DESTINATION share/icons/hicolor/${_size}x${_size}/mimetypes)
endforeach()
install(FILES ${_res}/icons/kalvo-cf.svg DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${_res}/icons/kalvo-cf-document.svg DESTINATION share/icons/hicolor/scalable/mimetypes)

# The manual page and the change log are installed compressed, without a
# time stamp, so that two builds of the same sources give the same files.
set(_gz ${CMAKE_BINARY_DIR}/packaging)
foreach(_pair "man/kalvo-cf.1|kalvo-cf.1.gz" "debian/changelog|changelog.gz")
  string(REPLACE "|" ";" _pair "${_pair}")
  list(GET _pair 0 _in)
  list(GET _pair 1 _out)
  add_custom_command(OUTPUT ${_gz}/${_out}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${_gz}
                     COMMAND sh -c "gzip -9n -c '${_res}/${_in}' > '${_gz}/${_out}'"
                     DEPENDS ${_res}/${_in} VERBATIM)
  list(APPEND _gz_files ${_gz}/${_out})
endforeach()
add_custom_target(kalvo_packaging_files ALL DEPENDS ${_gz_files})
install(FILES ${_gz}/kalvo-cf.1.gz DESTINATION share/man/man1)
install(FILES ${_gz}/changelog.gz ${_res}/debian/copyright DESTINATION share/doc/kalvo-cf)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kalvo-cf)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Kalvo Project")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Stripped as Debian strips: no symbols, no compiler notes.
set(CPACK_STRIP_FILES OFF)
# OLA's part, loaded only when an "ola://" device is used, in the program's own library folder.
install(TARGETS kalvo_ola LIBRARY DESTINATION ${KALVO_MODULE_DIR}
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
foreach(_file bin/kalvo-cf ${KALVO_MODULE_DIR}/kalvo-cf-ola.so)
  install(CODE "execute_process(COMMAND ${CMAKE_STRIP} --remove-section=.comment --remove-section=.note
                                        --strip-unneeded \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${_file}\")")
endforeach()
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "three-scene preset lighting desk sending DMX512")
# The extended description; the summary above is the synopsis line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A manual lighting desk for one operator: 24 channels with a fader in each of
three preset rows and a two-lever cross-fader, patched to 512 dimmers and sent
as DMX512 every 20 ms to Art-Net nodes, sACN receivers, a DMX USB Pro
interface or a running OLA daemon.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Kalvo Project <packages@kalvo-cf.example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries come from dpkg-shlibdeps; the Japanese font is read at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk")
# Qt's own dialogs and buttons in the interface's language.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
