#!/bin/sh
# demo_verification netnav and netlist over a copy of the scmos ring of eleven inverters extracted by
# brenmopro with the shape files: the Navigator finds and draws every net, the Netlist Viewer lists the
# 22 transistors with their four terminal nets. The Navigator's picture goes to
# Testing/nets_navigator.png in the build folder.
# Usage: nets_driver.sh BUILD_DIR
set -eu
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*"; exit 1; }
cp -r "$build/demo/scmos/ring11" "$work/ring11"
mkdir -p "$work/nav" "$work/list" "$build/Testing"
env -u DISPLAY -u WAYLAND_DISPLAY "$build/bin/brenmopro" -ok -p "$work/ring11/ring11.prj" -s ring11 -shape \
  > "$work/extract.txt" 2>&1 || { cat "$work/extract.txt"; fail "the extraction failed"; }
[ -s "$work/ring11/ring11._00/netshape.1" ] || fail "no netshape.1"
"$build/bin/demo_verification" netnav "$work/ring11/ring11.prj" ring11 '*' "$work/nav" > "$work/nav.txt" 2>&1 ||
  { cat "$work/nav.txt"; fail "the Navigator driver failed"; }
line=$(grep '^net navigator: ' "$work/nav.txt") || { cat "$work/nav.txt"; fail "no Navigator summary"; }
nets=$(echo "$line" | sed 's/^net navigator: \([0-9]*\) nets.*/\1/')
[ "$nets" -ge 13 ] || fail "the Navigator found $nets nets: $line"
[ "$(wc -l < "$work/nav/netnav.txt")" -eq "$nets" ] || fail "netnav.txt and the summary disagree"
grep -qi "$(printf '\tvdd\t')" "$work/nav/netnav.txt" || fail "no vdd row in netnav.txt"
[ -s "$work/nav/netnav.png" ] || fail "no Navigator picture"
"$build/bin/demo_verification" netlist "$work/ring11/ring11.prj" ring11 "$work/list" > "$work/list.txt" 2>&1 ||
  { cat "$work/list.txt"; fail "the Netlist Viewer driver failed"; }
grep -q '^netlist viewer: 22 devices$' "$work/list.txt" || { cat "$work/list.txt"; fail "not 22 devices"; }
[ "$(wc -l < "$work/list/netlist.txt")" -eq 22 ] || fail "netlist.txt lacks rows"
# Every row names its four terminal nets.
awk -F '\t' 'NF < 5 || $2 == "" || $3 == "" || $4 == "" || $5 == "" { bad = 1 } END { exit bad }' \
  "$work/list/netlist.txt" || fail "a device row without its terminal nets"
cp "$work/nav/netnav.png" "$build/Testing/nets_navigator.png"
echo "1 passed, 0 failed"
