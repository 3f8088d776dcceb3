# cmake --install: the two programs, their video module, the shipped library, and the licences.
install(TARGETS qmr92 scrnlib RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The video encoder, loaded by the programs for --video from the prefix's lib/qmr92. It is a
# package of its own: it alone needs FFmpeg, some 190 packages on a fresh system.
install(TARGETS qmr92-video LIBRARY DESTINATION lib/qmr92 COMPONENT video)
install(FILES ${QMR92_RUN_DIR}/Qmr.Qmr DESTINATION ${CMAKE_INSTALL_DATADIR}/qmr92)

# Both licences in one file, under Debian's name for it: the project's, and the font's (the
# window and PNG export read it from Debian's console-data).
file(READ ${CMAKE_SOURCE_DIR}/LICENSE project_licence)
file(READ ${CMAKE_SOURCE_DIR}/third_party/console-data/README font_licence)
file(WRITE ${CMAKE_BINARY_DIR}/copyright
     "qmr92: the Quillmere holiday greeting card of 1992\n\n${project_licence}\n"
     "------------------------------------------------------------------------------------------\n\n"
     "${font_licence}")
install(FILES ${CMAKE_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/qmr92-video COMPONENT video)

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

# The desktop entry starts the card in its window; its icon comes from tools/icon.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/qmr92.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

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
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_CARD_PACKAGE_NAME qmr92)
set(CPACK_DEBIAN_CARD_PACKAGE_RECOMMENDS console-data)
set(CPACK_DEBIAN_CARD_PACKAGE_SUGGESTS qmr92-video)
# Wrapped as Debian shows it: the first line is the package's summary, and CPack indents the
# lines after it.
set(CPACK_DEBIAN_CARD_DESCRIPTION [=[the Quillmere holiday greeting card of 1992
A re-creation of a 1992 DOS holiday greeting card: a boxed menu over a
full-screen text picture, three information pages, and a timed show of colour
text pictures with transition effects, a ticker greeting and carols on the PC
speaker, on a small emulated PC shown in the terminal, in a window or headless.
Also scrnlib, the tool for the card's screen libraries.]=])

set(CPACK_DEBIAN_VIDEO_PACKAGE_NAME qmr92-video)
set(CPACK_DEBIAN_VIDEO_PACKAGE_SECTION video)
set(CPACK_DEBIAN_VIDEO_PACKAGE_DEPENDS "qmr92 (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_VIDEO_DESCRIPTION [=[MP4 and WebM recordings of the Quillmere greeting card
The module with which qmr92 --video records the card, picture and sound, as an
MP4 (H.264 and AAC) or WebM (VP9 and Opus) file, using FFmpeg's libraries.]=])
include(CPack)
