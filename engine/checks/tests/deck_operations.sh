#!/bin/sh
# A FLAT deck that uses every derived-layer operation, most with OUTPUT clauses, run by pradexpro -ok on a
# project imported from GDSII (the demo exported by tolvanepro and imported again): the run ends with
# status 0, no operation answers "NOT BUILT YET", and RESULT.GDS holds one structure per OUTPUT. A CELL-mode
# deck with an HCELL then makes the layer pins of its frame.
# Usage: deck_operations.sh BUILD_DIR
set -eu
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$build/demo" "$work/demo"
# The converter writes its log into the current folder: the work folder.
cd "$work"
windowless() { env -u DISPLAY -u WAYLAND_DISPLAY "$@"; }
windowless "$build/bin/tolvanepro" -m m2g -p "$work/demo/demo.prj" -g "$work/demo.gds" -ok > "$work/export.log" 2>&1 ||
  { cat "$work/export.log"; exit 1; }
mkdir "$work/imp"
windowless "$build/bin/tolvanepro" -m g2m -g "$work/demo.gds" -p "$work/imp/imp.prj" -t "$work/demo/demo.tec" -ok \
  > "$work/import.log" 2>&1 || { cat "$work/import.log"; exit 1; }
status=0
windowless "$build/bin/pradexpro" -ok -p "$work/imp/imp.prj" -s top -r "$here/data/all_operations.rul" \
  > "$work/run.log" 2>&1 || status=$?
log="$work/imp/drc.log"
if [ $status != 0 ] || grep -q "NOT BUILT YET" "$log"; then
  echo "pradexpro ended with status $status:"
  grep -E "ERROR>|NOT BUILT" "$log" || tail -20 "$log"
  exit 1
fi
structures=$("$build/tests/result_dump" gds "$work/imp/RESULT.GDS" | sed -n "s/.* STRNAME [0-9]* '\([^']*\)'.*/\1/p" |
  tr '\n' ' ')
expected="PRIMARY SZ30 SZN31 GR32 OB33 CR34 PL35 RL36 S137 S738 S1039 WI40 "
if [ "$structures" != "$expected" ]; then
  echo "RESULT.GDS holds '$structures', not '$expected'"
  exit 1
fi
for line in ">> NUMBER OF ERROR(S) : " "SCONNECT 'POLY' BY '0METAL2' ..." " * TOTAL ERROR(S) : DISPLAY[" \
  "(WHICH HAVE LABEL[R] 'VDD') ..." "(WHICH TEXTED BY THE GIVEN LABELS ON 'POLY') ..."; do
  grep -qF "$line" "$log" || { echo "drc.log lacks '$line'"; exit 1; }
done
# The layer pins need an HCELL frame: a CELL-mode deck on the same project with the leaf cell as HCELL.
status=0
windowless "$build/bin/pradexpro" -ok -p "$work/imp/imp.prj" -s top -r "$here/data/layer_pins.rul" \
  > "$work/pins.log" 2>&1 || status=$?
if [ $status != 0 ] || grep -q "NOT BUILT YET" "$log"; then
  echo "pradexpro ended with status $status on the layer pins deck:"
  grep -E "ERROR>|NOT BUILT" "$log" || tail -20 "$log"
  exit 1
fi
for line in ">> GENERATE '9FRAME' LAYER PIN FROM '9CELL' LAYER" ">> GENERATE '6TEMP1' FROM 'METAL1' AND '9FRAME' ..."; do
  grep -qF "$line" "$log" || { echo "drc.log of the layer pins deck lacks '$line'"; exit 1; }
done
echo "every operation of the deck ran: $structures; the layer pins of the HCELL frame too"
