# The install's Debian side and the packages CPack builds from the install rules
# (cpack -G DEB in a build folder): zavtime, the program with its man page, units, configuration
# and docs, for servers; zavtime-sim, the line simulator for demos and tests. Both install under
# /usr, with their man pages and changelogs compressed and a copyright file in Debian's form.
set(ZAV_PKG ${CMAKE_CURRENT_SOURCE_DIR}/packaging)
set(ZAV_SIM_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/zavtime-sim)

# Installs a man page into its section's folder, compressed under /usr.
function(zav_install_man component page)
  get_filename_component(name ${page} NAME)
  string(REGEX REPLACE ".*\\." "" section ${name})
  install(CODE "set(ZAV_FROM [[${CMAKE_CURRENT_SOURCE_DIR}/${page}]])
set(ZAV_DIR [[${CMAKE_INSTALL_MANDIR}/man${section}]])
set(ZAV_NAME [[${name}]])
set(ZAV_BUILD [[${CMAKE_CURRENT_BINARY_DIR}]])
if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
  set(ZAV_GZ ON)
else()
  set(ZAV_GZ OFF)
endif()
include([[${ZAV_PKG}/install_page.cmake]])" COMPONENT ${component})
endfunction()

# Each package's copyright (from LICENSE, indented as Debian's copyright format wants) and
# changelog.Debian.gz in its doc folder.
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE ZAV_LICENSE_TEXT)
string(STRIP "${ZAV_LICENSE_TEXT}" ZAV_LICENSE_TEXT)
string(REGEX REPLACE "\n\n" "\n.\n" ZAV_LICENSE_TEXT "${ZAV_LICENSE_TEXT}")
string(REGEX REPLACE "\n" "\n " ZAV_LICENSE_TEXT " ${ZAV_LICENSE_TEXT}")
configure_file(${ZAV_PKG}/copyright.in ${CMAKE_CURRENT_BINARY_DIR}/copyright @ONLY)
foreach(pkg server sim)
  set(docdir ${CMAKE_INSTALL_DOCDIR})
  if(pkg STREQUAL sim)
    set(docdir ${ZAV_SIM_DOCDIR})
  endif()
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright DESTINATION ${docdir} COMPONENT ${pkg})
  install(CODE "set(ZAV_FROM [[${ZAV_PKG}/changelog]])
set(ZAV_DIR [[${docdir}]])
set(ZAV_NAME changelog.Debian)
set(ZAV_BUILD [[${CMAKE_CURRENT_BINARY_DIR}]])
set(ZAV_GZ ON)
include([[${ZAV_PKG}/install_page.cmake]])" COMPONENT ${pkg})
endforeach()

# The README and the documents of docs/ beside the examples.
file(GLOB ZAV_DOCS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/docs/*.md)
install(FILES README.md ${ZAV_DOCS} DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT server)

# The configuration file and the call log's rotation: in /etc under /usr, among the docs always.
install(FILES etc/zavtime.conf packaging/zavtime.logrotate DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT server)
install(CODE "set(ZAV_SRC [[${CMAKE_CURRENT_SOURCE_DIR}]])
include([[${ZAV_PKG}/install_system.cmake]])" COMPONENT server)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zavtime)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The zavtime developers <zavtime@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL server sim)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME zavtime)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_SERVER_PACKAGE_RECOMMENDS logrotate)
set(CPACK_DEBIAN_SERVER_PACKAGE_SUGGESTS "chrony | ntpsec | ntp")
set(CPACK_COMPONENT_SERVER_DESCRIPTION
    "set the clock from a time service by telephone modem
zavtime dials a time service through a Hayes modem on a serial port (or
talks to one wired to the port), measures the line's delay, and sets the
system clock to within milliseconds, or feeds an NTP daemon instead. It
speaks the time unit's protocol, NIST's ACTS and the European telephone
time code. A systemd service and timer make a daily unattended call.")
set(CPACK_DEBIAN_SIM_PACKAGE_NAME zavtime-sim)
set(CPACK_DEBIAN_SIM_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_SIM_PACKAGE_SUGGESTS zavtime)
set(CPACK_COMPONENT_SIM_DESCRIPTION
    "simulated telephone line to a time service, for zavtime
zavline serves a Hayes modem, the telephone line and a time service on a
pseudo-terminal in real time, and runs zavtime against them with a
file-backed clock, for demonstrations and tests; no real clock is set.")
# conffiles and the maintainer scripts, which reload a running systemd and nothing else
set(ZAV_CONFFILES ${CMAKE_CURRENT_BINARY_DIR}/debian/conffiles)
file(WRITE ${ZAV_CONFFILES} "/etc/zavtime.conf\n/etc/logrotate.d/zavtime\n")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA ${ZAV_CONFFILES} ${ZAV_PKG}/postinst
                                             ${ZAV_PKG}/prerm ${ZAV_PKG}/postrm)
include(CPack)
