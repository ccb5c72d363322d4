#!/bin/sh
# demo_verification rtdrc over a copy of the demo project: the demo's real-time rules compile, the whole
# top cell is checked, and a too narrow and a too close rectangle drawn one after the other are reported.
# The view goes to Testing/rtdrc_view.png in the build folder.
# Usage: rtdrc_driver.sh BUILD_DIR
set -eu
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*"; exit 1; }
cp -r "$build/demo" "$work/demo"
mkdir -p "$work/out" "$build/Testing"
printf 'Rectangle metal1 -40,-40 -39.8,-38\nRectangle metal1 -39.6,-40 -38,-38\n' > "$work/edits.txt"
"$build/bin/demo_verification" rtdrc "$work/demo/demo.prj" top "$work/demo/demo_rt.rul" "$work/out" "$work/edits.txt" \
  > "$work/log.txt" 2>&1 || { cat "$work/log.txt"; fail "the driver failed"; }
grep -q '^real-time: [0-9]* errors after 2 edits; latency p50 ' "$work/log.txt" || { cat "$work/log.txt"; fail "no summary"; }
grep -q '^METAL1 NARROWER THAN 0.3	-40000,-40000' "$work/out/rt_errors.txt" || { cat "$work/out/rt_errors.txt"; fail "no width error"; }
grep -q '^METAL1 SPACING BELOW 0.3	' "$work/out/rt_errors.txt" || { cat "$work/out/rt_errors.txt"; fail "no spacing error"; }
cp "$work/out/rt_view.png" "$build/Testing/rtdrc_view.png"
echo "1 passed, 0 failed"
