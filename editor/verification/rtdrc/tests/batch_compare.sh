#!/bin/sh
# The real-time check against the batch checker on the same rules and layouts: the KLayout differential's
# random and structured layouts (KLayout writes them as GDSII and merges their edges), imported by
# tolvanepro and checked by pradexpro -ok with WIDTH, EXT (one layer and two), ENC and INT; the same
# boxes checked by the real-time engine as one whole-cell job (rtdrc_pairs). Both sides' edge pairs are
# mapped onto the merged edges that hold them and compared as sets.
# Usage: batch_compare.sh BUILD_DIR     Skips (status 77) without klayout, which gives the merged edges.
set -eu
build=$(cd "$1" && pwd)
command -v klayout > /dev/null 2>&1 || { echo "klayout is not installed: skipped"; exit 77; }
here=$(cd "$(dirname "$0")" && pwd)
checks_dir="$here/../../../../engine/checks/tests"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
windowless() { env -u DISPLAY -u WAYLAND_DISPLAY "$@"; }
tec="$build/demo/demo.tec"
python3 "$checks_dir/klayout_drc_layouts.py" "$work"
status=0
for layout in "$work"/*.txt; do
  name=$(basename "$layout" .txt)
  dir="$work/$name.d"
  mkdir -p "$dir/imp"
  checks=$(cat "$work/$name.checks")
  QT_QPA_PLATFORM=offscreen klayout -b -r "$checks_dir/klayout_drc_pairs.py" -rd boxes="$layout" -rd out="$dir" \
    -rd gds="$dir/in.gds" -rd la=0 -rd lb=1 > "$dir/klayout.log" 2>&1 || { cat "$dir/klayout.log"; exit 1; }
  (cd "$dir" && windowless "$build/bin/tolvanepro" -m g2m -g "$dir/in.gds" -p "$dir/imp/imp.prj" -t "$tec" -ok \
    > "$dir/import.log" 2>&1) || { echo "$name: import failed"; cat "$dir/import.log"; exit 1; }
  {
    printf '*DESCRIPTION\nCHECK-MODE = FLAT\n*END\n*OPERATION\n'
    for check in $checks; do
      case $check in
        WIDTH) echo 'WIDTH METAL1 LT 0.3 "WIDTH"' ;;
        EXT) echo 'EXT METAL1 LT 0.3 "EXT"' ;;
        ENC) echo 'ENC METAL1 METAL2 LT 0.1 "ENC"' ;;
        EXT2) echo 'EXT METAL1 METAL2 LT 0.3 "EXT2"' ;;
        INT) echo 'INT METAL1 METAL2 LT 0.3 "INT"' ;;
      esac
    done
    printf '*END\n'
  } > "$dir/deck.rul"
  run=0
  (cd "$dir" && windowless "$build/bin/pradexpro" -ok -p "$dir/imp/imp.prj" -s TOP -r "$dir/deck.rul" \
    > "$dir/run.log" 2>&1) || run=$?
  if [ $run != 0 ]; then
    echo "$name: pradexpro ended with status $run"
    tail -20 "$dir/run.log"
    status=1
    continue
  fi
  "$build/tests/result_dump" bin "$dir/imp/TOP._00/DRC_bin.1" > "$dir/ours.txt"
  # shellcheck disable=SC2086
  "$build/tests/rtdrc_pairs" "$layout" "$dir" $checks || { echo "$name: rtdrc_pairs failed"; status=1; continue; }
  # shellcheck disable=SC2086
  PEER=rt PEER_NAME="the real-time check" python3 "$checks_dir/klayout_drc_compare.py" "$dir" "$name" $checks ||
    status=1
done
exit $status
