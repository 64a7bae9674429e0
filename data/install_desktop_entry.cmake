# Writes the desktop entry at install time, when the prefix is known (cpack
# installs with a prefix of its own): Exec runs the wrapper that opens a file
# from the folder that holds it. The install rules set TEMPLATE, LIBEXECDIR
# and DATADIR (as GNUInstallDirs has them: relative to the prefix, or not).
foreach(dir LIBEXECDIR DATADIR)
  if(NOT IS_ABSOLUTE "${${dir}}")
    set(${dir} "${CMAKE_INSTALL_PREFIX}/${${dir}}")
  endif()
endforeach()
set(try_exec "${LIBEXECDIR}/tesserak/open")
set(exec "${try_exec}")
if(exec MATCHES "[^-A-Za-z0-9_./+]")
  # Quoted, with the four characters that need it escaped inside the quotes.
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" exec "${exec}")
  set(exec "\"${exec}\"")
endif()
# The desktop file's own escape of a backslash.
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "\\" "\\\\" try_exec "${try_exec}")
set(entry "$ENV{DESTDIR}${DATADIR}/applications/tesserak.desktop")
message(STATUS "Installing: ${entry}")
configure_file("${TEMPLATE}" "${entry}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${DATADIR}/applications/tesserak.desktop")
