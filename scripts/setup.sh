#!/usr/bin/env bash
# Installs, with apt-get, whatever the build (and, unless setup_for=run, the tests) need and this
# machine lacks, then configures and builds. Sourced by demo.sh and test.sh; safe to run again.
set -euo pipefail

# What building and running the programs needs; the tests need more. A script that only builds
# and runs (demo.sh) sets setup_for=run before sourcing this file.
packages=(
    g++ cmake make pkg-config          # compiler and build
    libgtk-3-dev libcairo2-dev         # the plot window, and the plot's picture files
)
if [[ ${setup_for:-test} == test ]]; then
    packages+=(
        libgtest-dev                       # unit tests
        libxtst-dev                        # the pointer, for the window tests
        xvfb openbox xdotool x11-apps imagemagick  # window tests on a virtual display
        clang libclang-rt-14-dev           # fuzzing
        man-db groff-base                  # checking the manual pages
        dpkg-dev file                      # the Debian package's dependencies
        poppler-utils libexpat1-dev        # reading back the plot's PDF and SVG files
    )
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
