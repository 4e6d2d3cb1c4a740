#!/usr/bin/env bash
# Builds the web page (the simulator compiled to WebAssembly by Debian's Emscripten) into
# build-web/ and serves it on this machine, printing its address:
#   scripts/web.sh [PORT]        build, then serve on PORT (8000 when not given)
#   scripts/web.sh --build-only  build only
set -euo pipefail
setup_for=web
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

web_build
page="$root/build-web/web/page"
[[ ${1:-} == --build-only ]] && exit 0
port=${1:-8000}
echo "Quenmark-NT in the browser: http://localhost:$port/  (Ctrl-C stops the server)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$page"
