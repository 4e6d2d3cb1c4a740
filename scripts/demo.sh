#!/usr/bin/env bash
# Sets up, builds, and runs the simulator on the demo in demo/, in a scratch working directory so
# that the repository stays clean; then shows the punched tape with the two tape tools.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

build_tree build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
bin="$root/build"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -r "$root/demo/greeting/." "$scratch/"
cd "$scratch"
echo "== Quenmark-NT runs demo/greeting/ElliottIn.dat"
"$bin/simulator/Quenmark-NT"
if [[ -f greeting.tape ]]; then
    echo
    echo "== Lumtrace shows the punched tape"
    echo greeting.tape | "$bin/tools/lumtrace/Lumtrace"
    echo
    echo "== Vellumscan shows its holes"
    echo greeting.tape | "$bin/tools/vellumscan/Vellumscan"
fi
