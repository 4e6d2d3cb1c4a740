#!/usr/bin/env bash
# Installs, with apt-get, whatever the build (and, unless setup_for=run, the tests) need and this
# machine lacks, then configures and builds. Sourced by demo.sh, web.sh and test.sh; safe to run
# again.
set -euo pipefail

# What building and running the programs needs; the tests need more. A script that only builds
# and runs (demo.sh) sets setup_for=run before sourcing this file; one that only builds the web
# page (web.sh) sets setup_for=web.
if [[ ${setup_for:-test} == web ]]; then
    packages=(cmake make emscripten)
else
    packages=(
        g++ cmake make pkg-config          # compiler and build
        libgtk-3-dev libcairo2-dev         # the plot window, and the plot's picture files
    )
fi
if [[ ${setup_for:-test} == test ]]; then
    packages+=(
        libgtest-dev                       # unit tests
        libxtst-dev                        # the pointer, for the window tests
        xvfb openbox xdotool x11-apps imagemagick  # window tests on a virtual display
        clang libclang-rt-14-dev           # fuzzing
        man-db groff-base                  # checking the manual pages
        dpkg-dev file                      # the Debian package's dependencies
        poppler-utils libexpat1-dev        # reading back the plot's PDF and SVG files
        emscripten chromium                # the web page, built and tested in a browser
    )
    # Node.js runs the browser tests; a machine may have its own, with npm, from elsewhere.
    command -v node >/dev/null || packages+=(nodejs)
    command -v npm >/dev/null || packages+=(npm)
fi

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)

# build_tree DIR [CMAKE OPTIONS...]: configures and builds one build tree.
build_tree() {
    local dir=$1
    shift
    cmake -S "$root" -B "$root/$dir" "$@" >/dev/null
    cmake --build "$root/$dir" -j "$jobs"
}

# web_build: the web page, the simulator compiled to WebAssembly by Debian's Emscripten, in
# build-web/web/page. Emscripten's own tools run on Node.js and find their modules in Debian's
# folder only when told, should another Node.js come first on the path.
web_build() {
    export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
    local toolchain
    toolchain="$(em-config EMSCRIPTEN_ROOT)/cmake/Modules/Platform/Emscripten.cmake"
    cmake -S "$root" -B "$root/build-web" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DWITH_GTK=OFF -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$root/build-web" --target quenmark_page -j "$jobs"
}

# The browser tests' npm packages, as tests/web/package-lock.json pins them; installed again
# only when the lock changes. None of them downloads a browser: the tests use Debian's Chromium.
if [[ ${setup_for:-test} == test ]]; then
    web_tests="$root/tests/web"
    if ! cmp -s "$web_tests/package-lock.json" "$web_tests/node_modules/.quenmark-lock"; then
        (cd "$web_tests" && npm ci --no-audit --no-fund --loglevel=error)
        cp "$web_tests/package-lock.json" "$web_tests/node_modules/.quenmark-lock"
    fi
fi
