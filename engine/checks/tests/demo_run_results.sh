#!/bin/sh
# The demo's check through pradexpro -ok and its four result files: drc.log's DISPLAY total equals the
# error groups of top._00/DRC_bin.1, which starts with tag 64 and ends with tag 65; DRC.1 holds the banner,
# a SPACE rule block and the run's totals; DRC.sum the listing's first and last lines; RESULT.GDS (read by
# KLayout when installed) has the top structure PRIMARY and M1CON20, whose layer 20 has the area of METAL1
# AND CONTACT as edgetool computes it from the expanded layout.
# Usage: demo_run_results.sh BUILD_DIR
set -eu
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$build/demo" "$work/demo"
cd "$work"
demo="$work/demo"
fail() { echo "$*"; exit 1; }
status=0
env -u DISPLAY -u WAYLAND_DISPLAY "$build/bin/pradexpro" -ok -p "$demo/demo.prj" -s top > run.log 2>&1 || status=$?
[ $status = 0 ] || fail "pradexpro ended with status $status: $(grep 'ERROR>' "$demo/drc.log" || true)"
bin="$demo/top._00/DRC_bin.1"
groups=$("$build/tests/result_dump" bin "$bin" | grep -c "BEGIN ERROR")
display=$(sed -n 's/.*TOTAL ERROR(S) : DISPLAY\[ *\([0-9]*\)\].*/\1/p' "$demo/drc.log")
[ "$display" = "$groups" ] || fail "drc.log counts DISPLAY $display, DRC_bin.1 holds $groups groups"
[ "$groups" -gt 0 ] || fail "the demo's check found no errors"
[ "$(od -An -tx1 -N2 "$bin" | tr -d ' ')" = 0040 ] || fail "DRC_bin.1 does not start with 00 40"
[ "$(tail -c 2 "$bin" | od -An -tx1 | tr -d ' ')" = 0041 ] || fail "DRC_bin.1 does not end with 00 41"
report="$demo/top._00/DRC.1"
for line in "**            Vantrix Station Pradex Pro 2017 " "[     SPACE RULE ]" "THE TOTAL NUMBER OF ERROR EDGE(S)  :"; do
  grep -qF "$line" "$report" || fail "DRC.1 lacks '$line'"
done
[ "$(head -n 1 "$demo/DRC.sum")" = "***** PROBLEM GEOMETRY ERROR LISTING *****" ] || fail "DRC.sum starts otherwise"
grep -qxF "***** END OF PROBLEM GEOMETRY LISTING *****" "$demo/DRC.sum" || fail "DRC.sum lacks the listing's end"
if ! command -v klayout > /dev/null 2>&1; then
  echo "the demo's results are whole (klayout is not installed: RESULT.GDS not read by it)"
  exit 0
fi
mkdir edges
"$build/bin/edgetool" -w edges expand "$demo/demo.prj" top --mode flat > expand.log 2>&1
"$build/bin/edgetool" -w edges and METAL1 CONTACT M1CON > and.log 2>&1
expected=$("$build/bin/edgetool" stats edges/M1CON.DAT | sed 's/.* area=\([0-9]*\).*/\1/')
cat > kl.py <<'PY'
import pya
ly = pya.Layout()
ly.read(gds)
cell = ly.cell("M1CON20")
li = ly.find_layer(20, 0)
area = 0 if (cell is None or li is None) else pya.Region(cell.begin_shapes_rec(li)).area()
print("top=%s m1con20=%s area=%d" % (ly.top_cell().name, "yes" if cell else "no", area))
PY
got=$(QT_QPA_PLATFORM=offscreen klayout -b -r kl.py -rd gds="$demo/RESULT.GDS" 2> /dev/null | tail -n 1)
[ "$got" = "top=PRIMARY m1con20=yes area=$expected" ] || fail "KLayout reads RESULT.GDS as '$got', expected area $expected"
echo "the demo's results are whole: $groups error groups, RESULT.GDS $got"
