#!/usr/bin/env bash
# Sets up, builds, and runs the simulator on the demo in demo/, in a scratch working directory so
# that the repository stays clean; then shows the punched tape with the two tape tools.
set -euo pipefail
setup_for=run
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

build_tree build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
bin="$root/build"

# demo_prepare NAME: a scratch working directory with the demo's files and blank store images,
# which Tapewright makes from an empty source (the demo programs bring their own words).
demo_prepare() {
    scratch=$(mktemp -d)
    cp -r "$root/demo/$1/." "$scratch/"
    "$bin/tools/tapewright/Tapewright" --images "$scratch" </dev/null
    cd "$scratch"
}
trap 'rm -rf "${scratch:-}"' EXIT

demo_prepare greeting
echo "== Tapewright assembles demo/greeting/greeting.tw into the tape program.tape"
"$bin/tools/tapewright/Tapewright" --tape program.tape greeting.tw
echo "== Quenmark-NT runs demo/greeting/ElliottIn.dat, which loads that tape"
"$bin/simulator/Quenmark-NT"
echo
echo "== Lumtrace shows the punched tape greeting.tape"
echo greeting.tape | "$bin/tools/lumtrace/Lumtrace"
echo
echo "== Vellumscan shows its holes"
echo greeting.tape | "$bin/tools/vellumscan/Vellumscan"

rm -rf "$scratch"
echo
if [[ -n "${DISPLAY:-}" ]]; then
    demo_prepare plotter
    echo "== Quenmark-NT runs demo/plotter/ElliottIn.dat: close the plot window to end it"
    "$bin/simulator/Quenmark-NT"
else
    echo "== The plotter demo (demo/plotter) needs a display: DISPLAY is not set, so it is skipped."
fi
