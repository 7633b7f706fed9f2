# What the program installs and how CPack makes the Debian package of it (target `package` of a Release build,
# see the `package` preset). The package bundles nothing Debian has: dpkg-shlibdeps reads the libraries the two
# programs link, and the Qt plugins they load at run time (no linker sees those) are named by hand.
include(GNUInstallDirs)

install(TARGETS lumir lumir-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/vardo-lumir.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/vardo-lumir.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Debian keeps manual pages compressed, without a time stamp in the gzip header so that builds repeat.
find_program(LUMIR_GZIP gzip REQUIRED)
foreach(page lumir.1 lumir-cli.1)
    set(_gz ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz)
    add_custom_command(OUTPUT ${_gz}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
                       COMMAND ${LUMIR_GZIP} -9 -n -c ${CMAKE_CURRENT_LIST_DIR}/${page} > ${_gz}
                       DEPENDS ${CMAKE_CURRENT_LIST_DIR}/${page} VERBATIM)
    list(APPEND _lumir_man_pages ${_gz})
endforeach()
add_custom_target(lumir_man_pages ALL DEPENDS ${_lumir_man_pages})
install(FILES ${_lumir_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumir)
set(CPACK_PACKAGE_VENDOR "Vardo Lumir")
set(CPACK_PACKAGE_CONTACT "Vardo Lumir developers <lumir@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "annual health statistics report forms: entry, checks, consolidation")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Reporting units (hospitals, family clinics, pharmacies, drug suppliers, sanatoria) enter their annual "
       "statistical report forms, check them against each form's row and column formulas and save them in one "
       "SQL database (SQLite, MariaDB or SQL Server); statistics staff consolidate the correct reports and "
       "export them to .xlsx. The interface is Mongolian. Holds the desktop program lumir and the "
       "command-line tool lumir-cli.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded as plugins: the database drivers (SQLite file, MariaDB, SQL Server through ODBC) and the platform
# plugins of the window system.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6sql6-mysql, libqt6sql6-odbc, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "tdsodbc, mariadb-client")
set(CPACK_STRIP_FILES ON)
include(CPack)
