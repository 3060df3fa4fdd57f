# What `cmake --install build --prefix P` lays out, and the Debian package made of it
# (scripts/package):
#   P/bin/                    the programs: QRove, QRSHELL, KxAutoList and the tools
#   P/lib/qrove/qrscript      the script host, qrove-setup-ini the reader set-up's INI helper,
#                             and P/lib/qrove/plugins/ the plug-ins
#   P/share/qrove/demo/       the demo: registry, pages, loans, images, catalogue, saved sets,
#                             and the records the catalogue is built from (for a server's own)
#   P/share/doc/qrove/        README.md and docs/
#   P/share/applications/, P/share/icons/hicolor/scalable/apps/: the desktop entry and its icon
#   P/share/man/man1/         a man page for each program
#   P/lib/systemd/system/     the retrieval server's service (not enabled: docs/remote.md)
# Each program finds its helpers relative to its own folder, so the prefix may be moved.
# Nothing here is written by the programs: a start without OEM keeps its files in the user's own
# folders (docs/install.md).
set(QR_INSTALL_DATADIR share/qrove)

set(_qr_programs QRove QRSHELL KxAutoList mkcatalog qrserve qrsearch qr-pwhash qr-credential
    mkfiltersdb)
set(_qr_plugins qr_marcexport qr_demoloans qr_demoformat)
install(TARGETS ${_qr_programs} RUNTIME DESTINATION bin)
install(TARGETS qrscript qrove-setup-ini RUNTIME DESTINATION ${QR_INSTALL_HELPERDIR})
install(TARGETS ${_qr_plugins} LIBRARY DESTINATION ${QR_INSTALL_HELPERDIR}/plugins)
# What the package holds that the build makes, and nothing else (no test, no benchmark):
# scripts/package builds this target, and the package's install step builds nothing more
# (without the setting it would build every target first).
add_custom_target(package_contents)
add_dependencies(package_contents ${_qr_programs} qrscript qrove-setup-ini ${_qr_plugins} demo_catalog
    demo_filters)
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# The demo, as the registry file expects it: its "DataFolder" ("../..") names share/qrove, where
# the catalogue folder "demo/catalog" lies.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/demo/registry/ DESTINATION ${QR_INSTALL_DATADIR}/demo/registry)
install(DIRECTORY ${QR_DEMO_CATALOG}/ DESTINATION ${QR_INSTALL_DATADIR}/demo/catalog)
install(FILES ${QR_DEMO_FILTERS_DB} DESTINATION ${QR_INSTALL_DATADIR}/demo/Filters)
# A retrieval server builds its own catalogue of them (docs/remote.md, "On the server").
install(FILES ${PROJECT_SOURCE_DIR}/demo/records/demo.mrc
    DESTINATION ${QR_INSTALL_DATADIR}/demo/records)

install(PROGRAMS ${QR_READER_SETUP} DESTINATION bin)
# The unit names the package's /usr/bin/qrserve.
install(FILES ${PROJECT_SOURCE_DIR}/tools/qrserve/qrserve.service DESTINATION lib/systemd/system)

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION share/doc/qrove)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION share/doc/qrove/docs)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/qrove.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/qrove.svg
    DESTINATION share/icons/hicolor/scalable/apps)

# A man page for each program, made of its --help (Debian's help2man; without it, none).
find_program(QR_HELP2MAN help2man)
if(QR_HELP2MAN)
    set(_qr_man_pages)
    foreach(_entry
            "QRove|library catalogue reader's workstation"
            "QRSHELL|kiosk shell of a public catalogue terminal"
            "KxAutoList|autorun list editor of the kiosk terminals"
            "mkcatalog|build a catalogue from UNIMARC records"
            "qrserve|retrieval server over a local catalogue"
            "qrsearch|queries, key lists and records of a catalogue from the command line"
            "qr-pwhash|password hashes for the registry file"
            "qr-credential|enciphered credentials for INI files"
            "mkfiltersdb|make an empty saved-sets database"
            "qrove-setup-ini|the reader set-up's INI helper, reading INI files as the program does")
        string(REPLACE "|" ";" _fields "${_entry}")
        list(GET _fields 0 _program)
        list(GET _fields 1 _summary)
        set(_page ${CMAKE_BINARY_DIR}/man/${_program}.1)
        add_custom_command(OUTPUT ${_page}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
            COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
                    ${QR_HELP2MAN} --no-info --no-discard-stderr
                    --version-string=${PROJECT_VERSION} --name=${_summary} --output=${_page}
                    $<TARGET_FILE:${_program}>
            DEPENDS ${_program}
            COMMENT "Man page of ${_program}"
            VERBATIM)
        list(APPEND _qr_man_pages ${_page})
    endforeach()
    set(_page ${CMAKE_BINARY_DIR}/man/qrove-reader-setup.1)
    add_custom_command(OUTPUT ${_page}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
        COMMAND ${QR_HELP2MAN} --no-info --no-discard-stderr
                --version-string=${PROJECT_VERSION}
                "--name=set up a reader account of a catalogue terminal from a site's files"
                --output=${_page} ${QR_READER_SETUP}
        DEPENDS ${PROJECT_SOURCE_DIR}/tools/reader-setup/qrove-reader-setup
        COMMENT "Man page of qrove-reader-setup"
        VERBATIM)
    list(APPEND _qr_man_pages ${_page})
    add_custom_target(man_pages ALL DEPENDS ${_qr_man_pages})
    add_dependencies(package_contents man_pages)
    install(FILES ${_qr_man_pages} DESTINATION share/man/man1)
endif()

# The Debian package: the same layout under /usr, its dependencies from the libraries the
# programs link (dpkg-shlibdeps).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qrove)
set(CPACK_PACKAGE_VENDOR "Sorbela")
set(CPACK_PACKAGE_CONTACT "QRove maintainers <qrove@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Library catalogue reader's workstation")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so no linked library names them: the saved sets' SQLite driver, the
# toolbar's icon theme, the toolkit's own Italian texts (its buttons and dialogs) and the print
# service's library (loaded at the first print).
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, adwaita-icon-theme, qt6-translations-l10n, libcups2")
set(CPACK_STRIP_FILES ON)
include(CPack)
