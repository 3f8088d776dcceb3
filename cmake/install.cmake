# cmake --install: the two programs, the shipped library, and the licences.
install(TARGETS qmr92 scrnlib RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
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
