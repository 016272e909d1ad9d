# Run at install time: an install under /usr is a system's, as the Debian package makes it, and
# gets the configuration file and the call log's rotation in /etc; any other prefix has them as
# examples among the docs only. A file already there is the administrator's and is kept.
# In: ZAV_SRC (the source tree).
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  foreach(pair "etc/zavtime.conf:/etc:zavtime.conf"
               "packaging/zavtime.logrotate:/etc/logrotate.d:zavtime")
    string(REPLACE ":" ";" pair "${pair}")
    list(GET pair 0 from)
    list(GET pair 1 dir)
    list(GET pair 2 name)
    if(EXISTS "$ENV{DESTDIR}${dir}/${name}")
      message(STATUS "Keeping: $ENV{DESTDIR}${dir}/${name}")
    else()
      file(INSTALL "${ZAV_SRC}/${from}" DESTINATION "${dir}" RENAME "${name}")
    endif()
  endforeach()
endif()
