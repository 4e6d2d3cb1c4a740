#!/usr/bin/env bash
# Installs the build tree into a temporary prefix and checks that every program and its manual
# page are there, that each program runs from there, that each page renders without warnings, and
# that the README and the guide are there.
set -euo pipefail
build=$1
shift
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
failures=0
for program in "$@"; do
    if [[ ! -x "$prefix/bin/$program" ]]; then
        echo "missing program: bin/$program"
        failures=$((failures + 1))
    fi
    page="$prefix/share/man/man1/$program.1"
    if [[ ! -f "$page" ]]; then
        echo "missing manual page: share/man/man1/$program.1"
        failures=$((failures + 1))
        continue
    fi
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || echo "man failed")
    if [[ -n "$warnings" ]]; then
        echo "$program.1 renders with warnings:"
        echo "$warnings"
        failures=$((failures + 1))
    fi
    if ! LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q "$program"; then
        echo "$program.1 does not render its name"
        failures=$((failures + 1))
    fi
done
# The README and the programmer's guide, every file of docs/ as it is in the source.
source=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
doc="$prefix/share/doc/quenmark-nt"
cmp -s "$source/README.md" "$doc/README.md" || { echo "README.md is not installed as it is"; failures=$((failures + 1)); }
if [[ -d $source/docs ]]; then
    while IFS= read -r -d '' file; do
        name=${file#"$source/docs/"}
        if ! cmp -s "$file" "$doc/$name"; then
            echo "docs/$name is not installed as it is"
            failures=$((failures + 1))
        fi
    done < <(find "$source/docs" -type f -print0)
fi
# The tools read their name lists from standard input: an empty list is a normal run.
for tool in Lumtrace Vellumscan; do
    if [[ -x "$prefix/bin/$tool" ]] && ! "$prefix/bin/$tool" </dev/null >/dev/null; then
        echo "installed $tool does not run"
        failures=$((failures + 1))
    fi
done
echo "$failures problems"
[[ $failures -eq 0 ]]
