# Run at install time: an install under /usr is a system's, as the Debian package makes it, and
# gets the configuration file and the call log's rotation in /etc; any other prefix has them as
# examples among the docs only. In: ZAV_SRC (the source tree).
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  file(INSTALL "${ZAV_SRC}/etc/zavtime.conf" DESTINATION "/etc")
  file(INSTALL "${ZAV_SRC}/packaging/zavtime.logrotate" DESTINATION "/etc/logrotate.d"
       RENAME zavtime)
endif()
