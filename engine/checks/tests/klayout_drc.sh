#!/bin/sh
# KLayout differential of the distance checks on a user's layout: random and structured Manhattan layouts
# are written as GDSII by KLayout, imported by tolvanepro -m g2m and checked by pradexpro -ok with WIDTH,
# EXT (one layer and A B), ENC and INT; KLayout runs width, isolated, separation, enclosing and overlap
# checks (euclidian) on the same boxes. Both sides' edge pairs are mapped onto the merged edges that hold
# them and compared as sets of unordered edge pairs.
# With a peer program, the same boxes are checked by it instead (run as PEER LAYOUT DIR CHECKS..., writing
# DIR/CHECK.SUFFIX) and its pairs are compared with the checker's in KLayout's place; KLayout still writes
# the layouts and the merged edges both sides are mapped onto.
# Usage: klayout_drc.sh BUILD_DIR [PEER SUFFIX PEER_NAME]     Skips (status 77) without klayout.
set -eu
build=$(cd "$1" && pwd)
peer=${2:-} suffix=${3:-kl} peer_name=${4:-KLayout}
command -v klayout > /dev/null 2>&1 || { echo "klayout is not installed: skipped"; exit 77; }
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
windowless() { env -u DISPLAY -u WAYLAND_DISPLAY "$@"; }
# The demo's technology gives the two layers and their GDSII numbers.
tec="$build/demo/demo.tec"
na=METAL1 la=0 nb=METAL2 lb=1
python3 "$here/klayout_drc_layouts.py" "$work"
status=0
for layout in "$work"/*.txt; do
  name=$(basename "$layout" .txt)
  dir="$work/$name.d"
  mkdir -p "$dir/imp"
  checks=$(cat "$work/$name.checks")
  QT_QPA_PLATFORM=offscreen klayout -b -r "$here/klayout_drc_pairs.py" -rd boxes="$layout" -rd out="$dir" \
    -rd gds="$dir/in.gds" -rd la=$la -rd lb=$lb > "$dir/klayout.log" 2>&1 || { cat "$dir/klayout.log"; exit 1; }
  (cd "$dir" && windowless "$build/bin/tolvanepro" -m g2m -g "$dir/in.gds" -p "$dir/imp/imp.prj" -t "$tec" -ok \
    > "$dir/import.log" 2>&1) || { echo "$name: import failed"; cat "$dir/import.log"; exit 1; }
  {
    printf '*DESCRIPTION\nCHECK-MODE = FLAT\n*END\n*OPERATION\n'
    for check in $checks; do
      case $check in
        WIDTH) echo "WIDTH $na LT 0.3 \"WIDTH\"" ;;
        EXT) echo "EXT $na LT 0.3 \"EXT\"" ;;
        ENC) echo "ENC $na $nb LT 0.1 \"ENC\"" ;;
        EXT2) echo "EXT $na $nb LT 0.3 \"EXT2\"" ;;
        INT) echo "INT $na $nb LT 0.3 \"INT\"" ;;
      esac
    done
    printf '*END\n'
  } > "$dir/deck.rul"
  run=0
  (cd "$dir" && windowless "$build/bin/pradexpro" -ok -p "$dir/imp/imp.prj" -s TOP -r "$dir/deck.rul" \
    > "$dir/run.log" 2>&1) || run=$?
  if [ $run != 0 ]; then
    echo "$name: pradexpro ended with status $run"
    grep "ERROR>" "$dir/imp/drc.log" || tail -20 "$dir/run.log"
    status=1
    continue
  fi
  "$build/tests/result_dump" bin "$dir/imp/TOP._00/DRC_bin.1" > "$dir/ours.txt"
  if [ -n "$peer" ]; then
    # shellcheck disable=SC2086
    "$peer" "$layout" "$dir" $checks || { echo "$name: $peer_name failed"; status=1; continue; }
  fi
  # shellcheck disable=SC2086
  PEER=$suffix PEER_NAME=$peer_name python3 "$here/klayout_drc_compare.py" "$dir" "$name" $checks || status=1
done
exit $status
