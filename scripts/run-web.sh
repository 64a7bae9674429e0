#!/usr/bin/env bash
# Builds the web edition and serves it on 127.0.0.1, printing the address.
#   scripts/run-web.sh [PORT]      (default 8022; 0 picks a free one)
# The page's folder (build/web/site) is all there is to publish: static
# files, served over http (a .wasm is not fetched from file://).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
port=${1:-8022}
[[ "$port" =~ ^[0-9]+$ ]] || { echo "run-web.sh: the port is a number" >&2; exit 2; }
"$root/scripts/deps.sh" web
log="$root/build/web-build.log"
mkdir -p "$root/build"
"$root/scripts/build-web.sh" "$root/build/web" >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
site="$root/build/web/site"
exec python3 - "$site" "$port" <<'PY'
import functools, http.server, sys
site, port = sys.argv[1], int(sys.argv[2])
class Files(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm"}
handler = functools.partial(Files, directory=site)
with http.server.ThreadingHTTPServer(("127.0.0.1", port), handler) as server:
    print(f"Tesserak's web edition: http://127.0.0.1:{server.server_address[1]}/  (Ctrl+C stops it)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
PY
