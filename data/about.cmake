# Who makes Tesserak, where it lives, and its releases: read by the install
# rules (data/CMakeLists.txt) and the package (data/package.cmake).
set(tesserak_maintainer "Qorvin <qorvin@tesserak.example>")
set(tesserak_contact_email "qorvin@tesserak.example")
set(tesserak_homepage "http://www.tesserak.example/")
set(tesserak_appstream_id "example.tesserak.tesserak")

# Releases, newest first: "VERSION|YYYY-MM-DD|what is new". The Debian changelog
# and the AppStream release list are made from them; the newest must be the
# project's version.
set(tesserak_releases
  "1.22|2026-12-23|First release: the icon editor tesserak, the converter ico2tes, and tes2png, png2tes and tes2ico to bring icons in from PNG images and Windows icons of any depth and out again, with a desktop entry, the .TES file type with its icon and thumbnails, and AppStream data."
)
