#!/bin/sh
# demo_verification xsection over a copy of the demo project and its process definition: a horizontal cut
# through the first row of vias gives one picture per step, each in more than two colours, the first and
# the last page differ, and the section dump holds every step and the last page's visible loops. A
# vertical cut runs too. The last page goes to Testing/xsection_demo_last.png in the build folder.
# Usage: xsection_driver.sh BUILD_DIR
set -eu
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*"; exit 1; }
cp -r "$build/demo" "$work/demo"
mkdir -p "$work/h" "$work/v" "$build/Testing"
"$build/bin/demo_verification" xsection "$work/demo/demo.prj" top "$work/demo/demo.csp" h 0.5 "$work/h" \
  > "$work/log.txt" 2>&1 || { cat "$work/log.txt"; fail "the driver failed"; }
steps=$(grep -c '^[[:space:]]*[0-9]' "$work/demo/demo.csp")
line=$(grep '^cross-section: ' "$work/log.txt") || { cat "$work/log.txt"; fail "no summary"; }
echo "$line" | grep -q "^cross-section: $steps steps, [1-9][0-9]* regions on the last page$" || fail "summary: $line"
page=1
while [ "$page" -le "$steps" ]; do
  [ -s "$work/h/page_$page.png" ] || fail "no picture of page $page"
  colours=$(sed -n "s/^page $page: \([0-9]*\) colours$/\1/p" "$work/log.txt")
  [ -n "$colours" ] && [ "$colours" -gt 2 ] || fail "page $page has ${colours:-no} colours"
  page=$((page + 1))
done
[ ! -e "$work/h/page_$((steps + 1)).png" ] || fail "a picture past the last step"
! cmp -s "$work/h/page_1.png" "$work/h/page_$steps.png" || fail "the first and the last page are the same"
[ "$(grep -c '^step ' "$work/h/section.txt")" -eq "$steps" ] || fail "section.txt lacks steps"
[ "$(grep -c '^visible ' "$work/h/section.txt")" -eq "$(echo "$line" | sed 's/.*, \([0-9]*\) regions.*/\1/')" ] ||
  fail "section.txt and the summary disagree"
grep -q '^  openings [0-9-]' "$work/h/section.txt" || fail "no step with openings"
"$build/bin/demo_verification" xsection "$work/demo/demo.prj" top "$work/demo/demo.csp" v 1.0 "$work/v" \
  > "$work/log_v.txt" 2>&1 || { cat "$work/log_v.txt"; fail "the vertical cut failed"; }
grep -q "^cross-section: $steps steps, [1-9][0-9]* regions on the last page$" "$work/log_v.txt" ||
  { cat "$work/log_v.txt"; fail "no summary of the vertical cut"; }
cp "$work/h/page_$steps.png" "$build/Testing/xsection_demo_last.png"
echo "1 passed, 0 failed"
