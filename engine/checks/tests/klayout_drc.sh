#!/bin/sh
# KLayout differential of WIDTH and one-layer EXT: random and structured Manhattan layouts as box files,
# our checks through drc_dump (boundary edges, then the check), KLayout's width_check and
# isolated_check (euclidian, whole layer) on the same boxes. Both sides' edge pairs are mapped onto the
# merged edges that hold them and compared as sets of unordered edge pairs.
# Usage: klayout_drc.sh BUILD_DIR     Skips (status 77) without klayout. Run by hand: not part of ctest
# while the corner rules below part from KLayout on the random layouts.
set -eu
build=$1
command -v klayout > /dev/null 2>&1 || { echo "klayout is not installed: skipped"; exit 77; }
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/klayout_drc_layouts.py" "$work"
status=0
for layout in "$work"/*.txt; do
  name=$(basename "$layout" .txt)
  dir="$work/$name.d"
  mkdir -p "$dir"
  "$build/bin/edgetool" -w "$dir" boxes "$layout" RAW > /dev/null 2>&1
  "$build/tests/drc_dump" -w "$dir" boundary RAW A > "$dir/boundary.txt" 2> /dev/null
  for check in WIDTH EXT; do
    "$build/tests/drc_dump" -w "$dir" pairs $check A 3 0.3 > "$dir/$check.ours" 2> /dev/null || true
  done
  QT_QPA_PLATFORM=offscreen klayout -b -r "$here/klayout_drc_pairs.py" -rd boxes="$layout" -rd out="$dir" \
    > /dev/null 2>&1
  if ! python3 "$here/klayout_drc_compare.py" "$dir" "$name"; then status=1; fi
done
exit $status
