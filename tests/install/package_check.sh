#!/usr/bin/env bash
# Makes the Debian package from the build tree, unpacks it into a scratch root, and checks that
# every program runs from there and answers its version, that its manual page, the README and the
# guide are in the package, and that the package declares the shared libraries the programs need.
#   package_check.sh BUILD VERSION NEEDS_GTK(yes|no) PROGRAM...
set -euo pipefail
build=$1 version=$2 needs_gtk=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    exit 1
fi
debs=("$work"/out/*.deb)
deb=${debs[0]}
dpkg-deb -x "$deb" "$work/root"
failures=0
fail() {
    echo "$*"
    failures=$((failures + 1))
}
[[ $(dpkg-deb -f "$deb" Package) == quenmark-nt ]] || fail "package name: $(dpkg-deb -f "$deb" Package)"
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "package version: $(dpkg-deb -f "$deb" Version)"
for program in "$@"; do
    answer=$("$work/root/usr/bin/$program" --version 2>&1) || fail "$program --version failed"
    [[ $answer == "$program $version" ]] || fail "$program --version says: $answer"
    [[ -f $work/root/usr/share/man/man1/$program.1 ]] || fail "no manual page for $program"
done
[[ -f $work/root/usr/share/doc/quenmark-nt/README.md ]] || fail "no README in the package"
# The programmer's guide: every file of docs/ in the source.
source=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
if [[ -d $source/docs ]]; then
    while IFS= read -r -d '' file; do
        name=${file#"$source/docs/"}
        cmp -s "$file" "$work/root/usr/share/doc/quenmark-nt/$name" || fail "docs/$name is not in the package"
    done < <(find "$source/docs" -type f -print0)
fi
# The names of the dependencies, without their versions: "libc6 (>= 2.34), libgtk-3-0 (>= 3.21.4)".
depends=$(dpkg-deb -f "$deb" Depends)
names=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//')
needed=(libc6 libstdc++6 libgcc-s1)
[[ $needs_gtk == yes ]] && needed+=(libgtk-3-0 libcairo2)
for library in "${needed[@]}"; do
    grep -Fxq "$library" <<<"$names" || fail "Depends does not name $library: $depends"
done
if [[ $needs_gtk == no && $depends == *libgtk* ]]; then
    fail "a build without the window depends on GTK: $depends"
fi
echo "$failures problems"
[[ $failures -eq 0 ]]
