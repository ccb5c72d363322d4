#!/bin/sh
# demo_verification over copies of the demo project:
# - "load drc" with a small fixture DRC_bin.1 in the top cell's folder lists the errors that have a
#   message, writes the view picture and the four steps; a cut copy of the fixture is reported as damaged
#   at its offset and the driver exits 1;
# - "drc" runs the real checker from the editor's folder and loads its results: as many rows as
#   DRC_bin.1 has error groups with a message (result_dump bin).
# Usage: verification_driver.sh BUILD_DIR
set -eu
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*"; exit 1; }
cp -r "$build/demo" "$work/demo"
folder=$(ls -d "$work"/demo/top.* | head -n 1)
[ -d "$folder" ] || fail "the demo has no folder for its top cell"

# Big-endian items of the verification error file.
be16() { printf "\\$(printf %03o $((($1 >> 8) & 255)))\\$(printf %03o $(($1 & 255)))"; }
be32() { be16 $((($1 >> 16) & 65535)); be16 $(($1 & 65535)); }
edge() { be16 68; be32 2; be32 "$1"; be32 "$2"; be32 "$3"; be32 "$4"; }
text() { be16 70; be32 "$1"; be32 "$2"; be32 $((${#3} + 1)); printf '%s\0' "$3"; }
{
  be16 64
  be16 66; edge 0 0 2000 0; edge 0 1000 2000 1000; text 0 0 "M1 space"; be16 67
  be16 66; edge 4000 4000 4000 6000; be16 67
  be16 66; edge 6000 2000 8000 2000; edge 6000 2500 8000 2500; text 6000 2000 "M2 width"; be16 67
  be16 65
} > "$work/fixture.bin"

cp "$work/fixture.bin" "$folder/DRC_bin.1"
status=0
"$build/bin/demo_verification" load drc "$work/demo/demo.prj" top "$work/load" > "$work/load.log" 2>&1 || status=$?
[ $status = 0 ] || fail "load drc ended with status $status: $(cat "$work/load.log")"
printf '0\tM1 space\t0,0,4000,1000\n1\tM2 width\t6000,2000,10000,2500\n' > "$work/want.txt"
cmp -s "$work/want.txt" "$work/load/errors.txt" || fail "errors.txt: $(cat "$work/load/errors.txt")"
[ -s "$work/load/view.png" ] || fail "no view picture"
[ "$(wc -l < "$work/load/steps.txt")" = 4 ] || fail "steps.txt: $(cat "$work/load/steps.txt")"
grep -q "^NextError	" "$work/load/steps.txt" || fail "steps.txt: $(cat "$work/load/steps.txt")"
tail -n 1 "$work/load.log" | grep -qx "loaded 2 errors of drc for top" || fail "load drc: $(tail -n 1 "$work/load.log")"

# Cut inside the second error's list.
head -c 80 "$work/fixture.bin" > "$folder/DRC_bin.1"
status=0
"$build/bin/demo_verification" load drc "$work/demo/demo.prj" top "$work/cut" > "$work/cut.log" 2>&1 || status=$?
[ $status = 1 ] || fail "a cut file gave status $status"
grep -q "Verification result file is damaged at byte [0-9]" "$work/cut.log" || fail "cut file: $(cat "$work/cut.log")"
rm "$folder/DRC_bin.1"

# The real checker, started from the editor's verification front end.
status=0
"$build/bin/demo_verification" drc "$work/demo/demo.prj" top "$work/run" > "$work/run.log" 2>&1 || status=$?
[ $status = 0 ] || fail "drc ended with status $status: $(cat "$work/run.log")"
result=$(ls "$work"/run/project/top.*/DRC_bin.1)
groups=$("$build/tests/result_dump" bin "$result" | grep -c "^70 TEXT")
rows=$(wc -l < "$work/run/errors.txt")
[ "$groups" -gt 0 ] || fail "the demo's check found no errors"
[ "$rows" = "$groups" ] || fail "errors.txt has $rows rows, DRC_bin.1 $groups error groups with a message"
[ -s "$work/run/view.png" ] || fail "no view picture of the check"
tail -n 1 "$work/run.log" | grep -qx "loaded $rows errors of drc for top" || fail "drc: $(tail -n 1 "$work/run.log")"
echo "demo_verification: the fixture listed, the cut copy refused, the check's $rows errors loaded"
