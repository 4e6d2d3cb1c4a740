#!/usr/bin/env bash
# Sets up, builds, and runs the simulator on the demos in demo/, in a scratch working directory so
# that the repository stays clean: the greeting, whose punched tape the two tape tools then show,
# and the plotter, whose drawing is also written to build/demo/plotter.png.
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
# The plotter demo draws its square into a picture file too, so that a machine without a display
# shows a plot as well; with a display the window opens as usual.
mkdir -p "$bin/demo"
picture="$bin/demo/plotter.png"
demo_prepare plotter
if [[ -n "${DISPLAY:-}" ]]; then
    echo "== Quenmark-NT runs demo/plotter/ElliottIn.dat: close the plot window to end it"
else
    echo "== Quenmark-NT runs demo/plotter/ElliottIn.dat with no display: the plot goes to a file"
fi
"$bin/simulator/Quenmark-NT" --plot-file "$picture"
echo "== The plotter's paper is in $picture"
