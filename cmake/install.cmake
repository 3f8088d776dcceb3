# The folders the install puts files in, below the prefix. The install notes which of them (and
# of their parents) did not exist before it, so that the uninstall target removes those again,
# once empty, and nothing else.
set(QMR92_INSTALL_DIRS
    ${CMAKE_INSTALL_BINDIR} lib/qmr92 ${CMAKE_INSTALL_DATADIR}/qmr92 ${CMAKE_INSTALL_DOCDIR}
    ${CMAKE_INSTALL_DATADIR}/doc/qmr92-video ${CMAKE_INSTALL_MANDIR}/man1
    ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size ${QMR92_ICON_SIZES})
  list(APPEND QMR92_INSTALL_DIRS ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
set(QMR92_CREATED_DIRS_FILE ${CMAKE_BINARY_DIR}/install_created_dirs.txt)
install(CODE "
  # A package's staging install (cpack) is not the install to undo.
  if(NOT CMAKE_INSTALL_PREFIX MATCHES \"/_CPack_Packages/\")
    set(created \"\")
    foreach(dir ${QMR92_INSTALL_DIRS})
      set(path \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${dir}\")
      while(NOT EXISTS \"\${path}\" AND NOT path STREQUAL \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
        list(APPEND created \"\${path}\")
        get_filename_component(path \"\${path}\" DIRECTORY)
      endwhile()
    endforeach()
    list(REMOVE_DUPLICATES created)
    string(REPLACE \";\" \"\\n\" created \"\${created}\")
    file(WRITE \"${QMR92_CREATED_DIRS_FILE}\" \"\${created}\")
  endif()")
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
          -DCREATED_DIRS=${QMR92_CREATED_DIRS_FILE} -P ${CMAKE_SOURCE_DIR}/cmake/uninstall.cmake
  COMMENT "Removing what cmake --install installed"
  VERBATIM)

# cmake --install: the two programs, their video module, the shipped library, and the licences.
install(TARGETS qmr92 scrnlib RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The video encoder, loaded by the programs for --video from the prefix's lib/qmr92. It is a
# package of its own: it alone needs FFmpeg, some 190 packages on a fresh system.
install(TARGETS qmr92-video LIBRARY DESTINATION lib/qmr92 COMPONENT video)
install(FILES ${QMR92_RUN_DIR}/Qmr.Qmr DESTINATION ${CMAKE_INSTALL_DATADIR}/qmr92)

# The licence, in Debian's machine-readable form (the project's, and a note on the font the
# programs read from console-data), and the changelog, in both packages' documentation.
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog ${CMAKE_BINARY_DIR}/changelog COPYONLY)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
  COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/changelog
  DEPENDS ${CMAKE_BINARY_DIR}/changelog
  VERBATIM)
add_custom_target(deb_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
foreach(doc_component card video)
  set(doc_dir ${CMAKE_INSTALL_DOCDIR})
  if(doc_component STREQUAL video)
    set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/qmr92-video)
  endif()
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/changelog.gz
          DESTINATION ${doc_dir} COMPONENT ${doc_component})
endforeach()

# The manual pages, with the project's version, compressed as Debian keeps them.
foreach(page qmr92 scrnlib)
  configure_file(${CMAKE_SOURCE_DIR}/docs/man/${page}.1 ${CMAKE_BINARY_DIR}/man/${page}.1 @ONLY)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.1.gz
    COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/man/${page}.1
    DEPENDS ${CMAKE_BINARY_DIR}/man/${page}.1
    VERBATIM)
  list(APPEND man_pages ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The desktop entry starts the card in its window; its icon is drawn by tools/icon.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/qmr92.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size ${QMR92_ICON_SIZES})
  install(FILES ${CMAKE_BINARY_DIR}/icons/${size}x${size}/qmr92.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# cpack -G DEB: two Debian packages installing into /usr, qmr92 and qmr92-video (the module
# for --video, suggested). Their library dependencies come from dpkg-shlibdeps (dpkg-dev);
# the window's font is Debian's console-data, recommended.
set(QMR92_MAINTAINER "The qmr92 developers <maintainers@qmr92.invalid>" CACHE STRING
    "The Debian package's maintainer field")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qmr92)
set(CPACK_PACKAGE_VENDOR "The qmr92 developers")
set(CPACK_PACKAGE_CONTACT "${QMR92_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL card video)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_CARD_PACKAGE_NAME qmr92)
set(CPACK_DEBIAN_CARD_PACKAGE_RECOMMENDS console-data)
set(CPACK_DEBIAN_CARD_PACKAGE_SUGGESTS qmr92-video)
# Wrapped as Debian shows it: the first line is the package's summary, and CPack indents the
# lines after it.
set(CPACK_DEBIAN_CARD_DESCRIPTION [=[Quillmere holiday greeting card of 1992
A re-creation of a 1992 DOS holiday greeting card: a boxed menu over a
full-screen text picture, three information pages, and a timed show of colour
text pictures with transition effects, a ticker greeting and carols on the PC
speaker, on a small emulated PC shown in the terminal, in a window or headless.
Also scrnlib, the tool for the card's screen libraries.]=])

set(CPACK_DEBIAN_VIDEO_PACKAGE_NAME qmr92-video)
set(CPACK_DEBIAN_VIDEO_PACKAGE_SECTION video)
# CPack's dpkg-shlibdeps would also give the package ldconfig calls, as it does for any library
# below /usr/lib; a private module opened by its path needs none. Its library dependencies
# are found at packaging time instead (cmake/cpack_project.cmake).
set(CPACK_DEBIAN_VIDEO_PACKAGE_SHLIBDEPS OFF)
set(QMR92_VIDEO_DEPENDS "qmr92 (= ${PROJECT_VERSION})")
configure_file(${CMAKE_SOURCE_DIR}/cmake/cpack_project.cmake.in ${CMAKE_BINARY_DIR}/cpack_project.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/cpack_project.cmake)
set(CPACK_DEBIAN_VIDEO_DESCRIPTION [=[MP4 and WebM recordings of the Quillmere greeting card
The module with which qmr92 --video records the card, picture and sound, as an
MP4 (H.264 and AAC) or WebM (VP9 and Opus) file, using FFmpeg's libraries.]=])
include(CPack)
