# Shared by the install checks: fail, and a staged install of the build.
# stage_install BUILD_DIR PREFIX sets $stage (removed at exit) and $root, the
# prefix inside it.
fail() { echo "FAIL: $*" >&2; exit 1; }

stage_install() {
  stage=$(mktemp -d "${TMPDIR:-/tmp}/tesserak-install-XXXXXX")
  trap 'rm -rf "$stage"' EXIT
  DESTDIR="$stage" cmake --install "$1" >/dev/null || fail "cmake --install"
  root="$stage$2"
}

# The sizes of the application and file type icons, in pixels.
icon_sizes=(16 24 32 48 64 128 256)
