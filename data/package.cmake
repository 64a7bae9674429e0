# The Debian package: cpack -G DEB in the build folder.
set(CPACK_PACKAGE_NAME tesserak)
set(CPACK_PACKAGE_VENDOR "Tesserak")
set(CPACK_PACKAGE_CONTACT "Qorvin <qorvin@tesserak.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL "http://www.tesserak.example/")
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
