# The Debian package: cpack -G DEB in the build folder.
include(${CMAKE_CURRENT_LIST_DIR}/about.cmake)

# A stripped install (cpack, cmake --install --strip) also drops the
# compiler's .comment and the .note sections of the programs, as Debian's
# dh_strip does. These rules come after every program's own.
install(CODE "set(tesserak_strip [[${CMAKE_STRIP}]])")
install(CODE [[
  if(CMAKE_INSTALL_DO_STRIP AND tesserak_strip)
    foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
      set(file "$ENV{DESTDIR}${file}")
      if(EXISTS "${file}" AND NOT IS_SYMLINK "${file}" AND NOT IS_DIRECTORY "${file}")
        file(READ "${file}" magic LIMIT 4 HEX)
        if(magic STREQUAL "7f454c46")
          execute_process(COMMAND "${tesserak_strip}" --remove-section=.comment --remove-section=.note "${file}"
                          COMMAND_ERROR_IS_FATAL ANY)
        endif()
      endif()
    endforeach()
  endif()
]])

set(CPACK_PACKAGE_NAME tesserak)
set(CPACK_PACKAGE_VENDOR "Tesserak")
set(CPACK_PACKAGE_CONTACT "${tesserak_maintainer}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${tesserak_homepage}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "programmer's icon editor for 40x40 icons in 16 colours")
set(CPACK_PACKAGE_DESCRIPTION
  "Tesserak paints 40 x 40 icons in the 16 EGA/VGA colours with the mouse,
shifts, flips, rotates and recolours them, keeps them as .TES files and writes
Quick Basic, Turbo Pascal or Turbo C programs that draw them. ico2tes converts
16- and 256-colour Windows icons into .TES files; tes2png writes them as PNG,
png2tes turns PNG images and Windows icons of any depth into .TES files, and
tes2ico writes them as 16-colour Windows icons.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
