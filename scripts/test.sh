#!/usr/bin/env bash
# Sets up, builds and runs every test: in the normal build (warnings are errors), under
# AddressSanitizer and UndefinedBehaviorSanitizer, and in a build without GTK (no plot window);
# the web page, built with Emscripten, in headless Chromium against the normal build; then each
# fuzz target for 20 seconds.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

build_tree build -DCMAKE_BUILD_TYPE=Release -DWERROR=ON
build_tree build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWERROR=ON -DSANITIZE=ON
build_tree build-nogtk -DCMAKE_BUILD_TYPE=Release -DWERROR=ON -DWITH_GTK=OFF
web_build

export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
echo "== tests, normal build"
ctest --test-dir "$root/build" --output-on-failure -j "$jobs" || status=1
echo "== tests, sanitizer build"
ctest --test-dir "$root/build-sanitize" --output-on-failure -j "$jobs" || status=1
echo "== tests, build without GTK"
ctest --test-dir "$root/build-nogtk" --output-on-failure -j "$jobs" || status=1
echo "== the web page in a browser (screenshots in build-web/browser-tests)"
QUENMARK_NATIVE="$root/build" QUENMARK_PAGE="$root/build-web/web/page" \
    QUENMARK_ARTEFACTS="$root/build-web/browser-tests" \
    node --test "$root/tests/web/" || status=1
echo "== fuzz targets"
bash "$root/scripts/fuzz.sh" 20 || status=1
exit $status
