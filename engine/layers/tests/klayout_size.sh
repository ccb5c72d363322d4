#!/bin/sh
# KLayout differential of SIZE: random Manhattan layouts as box files, sized by +0.25 and -0.25 user
# units by edgetool and by KLayout's merged().sized(+-250); the XOR of both sides must leave no edge,
# and polygon counts and areas must agree. Skips (status 77) without klayout.
# Usage: klayout_size.sh BUILD_DIR
set -eu
build=$1
command -v klayout > /dev/null 2>&1 || { echo "klayout is not installed: skipped"; exit 77; }
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tool="$build/bin/edgetool"
python3 "$here/klayout_size_layouts.py" "$work"
status=0
for layout in "$work"/*.txt; do
  name=$(basename "$layout" .txt)
  dir="$work/$name.d"
  mkdir -p "$dir"
  "$tool" -w "$dir" boxes "$layout" L 2> /dev/null
  QT_QPA_PLATFORM=offscreen klayout -b -r "$here/klayout_size.py" -rd boxes="$layout" -rd out="$dir" \
    -rd amount=250 > "$dir/klayout.txt" 2> /dev/null
  for op in grow shrink; do
    if [ $op = grow ]; then amount=0.25; else amount=-0.25; fi
    ours=$("$tool" -w "$dir" size L "$op" "$amount" 2> /dev/null | tail -1)
    "$tool" -w "$dir" boxes "$dir/$op.txt" K$op 2> /dev/null
    "$tool" -w "$dir" xor $op K$op X$op 2> /dev/null
    left=$("$tool" -w "$dir" stats "$dir/$(echo "X$op" | tr a-z A-Z).DAT" | sed 's/records=\([0-9]*\).*/\1/')
    kl=$(grep "^$op " "$dir/klayout.txt" | sed 's/^[a-z]* //')
    ours_pa=$(echo "$ours" | sed 's/.* area=\([0-9.]*\) polygons=\([0-9]*\)/polygons=\2 area=\1/')
    if [ "$left" != 0 ] || [ "$ours_pa" != "$kl" ]; then
      echo "$name $op: xor leaves $left edges; ours $ours_pa, klayout $kl"
      status=1
    fi
  done
done
[ $status = 0 ] && echo "SIZE equals KLayout on every layout"
exit $status
