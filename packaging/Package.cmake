# What the programs install and how CPack makes the Debian packages of them (target `package` of a Release build,
# see the `package` preset): `lumir` (the desktop program, lumir-cli, their manual pages and desktop entry) and,
# when the service is built, `lumir-server` (the service, its systemd unit, settings and manual page). The
# packages bundle nothing Debian has: dpkg-shlibdeps reads the libraries the programs link, and the Qt plugins
# they load at run time (no linker sees those) are named by hand.
include(GNUInstallDirs)

install(TARGETS lumir lumir-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT client)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/vardo-lumir.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT client)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/vardo-lumir.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT client)

# Debian keeps manual pages compressed, without a time stamp in the gzip header so that builds repeat.
find_program(LUMIR_GZIP gzip REQUIRED)
function(lumir_man_page Source Section Component)
    get_filename_component(_name ${Source} NAME)
    set(_gz ${CMAKE_CURRENT_BINARY_DIR}/man/${_name}.gz)
    add_custom_command(OUTPUT ${_gz}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
                       COMMAND ${LUMIR_GZIP} -9 -n -c ${Source} > ${_gz}
                       DEPENDS ${Source} VERBATIM)
    set_property(GLOBAL APPEND PROPERTY LUMIR_MAN_PAGES ${_gz})
    install(FILES ${_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${Section} COMPONENT ${Component})
endfunction()
lumir_man_page(${CMAKE_CURRENT_LIST_DIR}/lumir.1 1 client)
lumir_man_page(${CMAKE_CURRENT_LIST_DIR}/lumir-cli.1 1 client)
set(CPACK_COMPONENTS_ALL client)

# The service: built on Linux only (src/server), packaged apart so that a server machine gets no desktop program
# and a desktop no service.
if(TARGET lumir-server)
    set(_server ${CMAKE_CURRENT_LIST_DIR}/server)
    install(TARGETS lumir-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
    lumir_man_page(${_server}/lumir-server.8 8 server)
    # Under /usr, where systemd looks for the units of packages.
    install(FILES ${_server}/lumir-server.service DESTINATION lib/systemd/system COMPONENT server)
    # The settings may hold the database password: root's alone (systemd reads them before it drops to lumir).
    install(FILES ${_server}/lumir-server.conf DESTINATION /etc/lumir-server
            PERMISSIONS OWNER_READ OWNER_WRITE COMPONENT server)
    list(APPEND CPACK_COMPONENTS_ALL server)
endif()
get_property(_lumir_man_pages GLOBAL PROPERTY LUMIR_MAN_PAGES)
add_custom_target(lumir_man_pages ALL DEPENDS ${_lumir_man_pages})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumir)
set(CPACK_PACKAGE_VENDOR "Vardo Lumir")
set(CPACK_PACKAGE_CONTACT "Vardo Lumir developers <lumir@localhost>")
# Each package's description begins with its own summary line; CPack would put one summary shared by all before
# them, so CPACK_PACKAGE_DESCRIPTION_SUMMARY stays at its default (which CPack leaves out).
string(CONCAT CPACK_DEBIAN_CLIENT_DESCRIPTION
       "annual health statistics report forms: entry, checks, consolidation\n"
       "Reporting units (hospitals, family clinics, pharmacies, drug suppliers, sanatoria) enter their annual "
       "statistical report forms, check them against each form's row and column formulas and save them in one "
       "SQL database (SQLite, MariaDB or SQL Server); statistics staff consolidate the correct reports and "
       "export them to .xlsx. The interface is Mongolian. Holds the desktop program lumir and the "
       "command-line tool lumir-cli.")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_CLIENT_PACKAGE_NAME lumir)
# Loaded as plugins: the database drivers (SQLite file, MariaDB, SQL Server through ODBC) and the platform
# plugins of the window system. The TLS of the service's mode comes with Qt Network (which needs libssl3).
set(CPACK_DEBIAN_CLIENT_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6sql6-mysql, libqt6sql6-odbc, qt6-qpa-plugins")
set(CPACK_DEBIAN_CLIENT_PACKAGE_SUGGESTS "tdsodbc, mariadb-client")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME lumir-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
string(CONCAT CPACK_DEBIAN_SERVER_DESCRIPTION
       "Vardo Lumir report service: HTTPS in front of the report database\n"
       "lumir-server alone holds the database account; the desktop program and lumir-cli log in to it with the "
       "program's users and send operations, which it decides from the user's row (scope, permission, the lock "
       "of a confirmed report, the audit). Runs as the system user lumir under systemd (lumir-server.service); "
       "its settings are in /etc/lumir-server/lumir-server.conf.")
# The database drivers are plugins, as for the programs; the maintainer scripts make the user with adduser.
# lumir-cli (package lumir) prepares and upgrades the database on the server machine.
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "adduser, libqt6sql6-sqlite, libqt6sql6-mysql, libqt6sql6-odbc")
set(CPACK_DEBIAN_SERVER_PACKAGE_SUGGESTS "lumir, mariadb-server, tdsodbc")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/server/postinst
    ${CMAKE_CURRENT_LIST_DIR}/server/prerm ${CMAKE_CURRENT_LIST_DIR}/server/postrm
    ${CMAKE_CURRENT_LIST_DIR}/server/conffiles)
set(CPACK_STRIP_FILES ON)
include(CPack)
