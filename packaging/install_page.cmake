# Run at install time: installs one man page or changelog into DIR under the prefix, compressed
# with gzip -9n (no name or time inside, so the same sources give the same package) where GZ is
# true, as Debian keeps them. In: ZAV_FROM (the source), ZAV_DIR (relative to the prefix),
# ZAV_NAME (the installed name, without .gz), ZAV_GZ, ZAV_BUILD (a folder for the compressed copy).
set(dest "${CMAKE_INSTALL_PREFIX}/${ZAV_DIR}")  # file(INSTALL) adds DESTDIR itself
if(ZAV_GZ)
  set(tmp "${ZAV_BUILD}/gz/${ZAV_DIR}")
  file(MAKE_DIRECTORY "${tmp}")
  execute_process(COMMAND gzip -9n -c "${ZAV_FROM}" OUTPUT_FILE "${tmp}/${ZAV_NAME}.gz"
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip ${ZAV_FROM} failed: ${rc}")
  endif()
  file(INSTALL "${tmp}/${ZAV_NAME}.gz" DESTINATION "${dest}")
else()
  file(INSTALL "${ZAV_FROM}" DESTINATION "${dest}" RENAME "${ZAV_NAME}")
endif()
