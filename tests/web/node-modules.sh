# Sourced by the browser tests and the web benchmark: playwright-core as the
# committed lockfile pins it (it brings no browser of its own), installed into
# a build folder and named by NODE_PATH.
install_node_modules() {
  local dir=$1 here
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  mkdir -p "$dir"
  if ! cmp -s "$here/package-lock.json" "$dir/package-lock.json" || [[ ! -d "$dir/node_modules" ]]; then
    cp "$here/package.json" "$here/package-lock.json" "$dir/"
    (cd "$dir" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error)
  fi
  export NODE_PATH="$dir/node_modules"
}
