#!/usr/bin/env bash
# The main job on the bundled demo project. The build writes the demo project through the database into
# <build>/demo/. With a display the layout editor opens it in its window. Without one this opens the
# project in batch form and prints its cells, their object counts and their hierarchy, then the editor's
# own frame draws the top cell offscreen into <build>/demo/top.png. Closing writes the hierarchy cache, so the first
# run says "hierarchy: rebuilt from the cell files" and the next "hierarchy: read from the cache". First the
# technology editor's batch tool reads and writes the shipped default technology and checks the copy is
# byte for byte the same. Then the extractor writes the top cell's netlist without a window and its cards
# are printed. Then the design rule checker reads the demo's rule deck and checks the top cell without a
# window; its run log and the totals of its rule report are printed. Last, the extractor writes the
# netlist of the scmos ring of eleven inverters and its first cards and count lines are printed.
set -euo pipefail
build=${1:-build}
t=$(mktemp -d) && cp "$build/data/vantrix/default.tec" "$build/data/vantrix/stipple.lst" "$t/" && if "$build/bin/marlox_batch" "$t/default.tec" -save "$t/again.tec" >/dev/null 2>&1 && cmp -s "$t/default.tec" "$t/again.tec"; then echo "marlox_batch: the default technology reads and writes back byte for byte"; else echo "marlox_batch: the default technology did not write back unchanged"; fi; rm -rf "$t"
if [ -x "$build/bin/kelvorpro" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  exec "$build/bin/kelvorpro" "$build/demo/demo.prj"
fi
echo "No display for the layout editor's window: listing the demo project, then drawing its top cell."
"$build/bin/demo_listing" "$build/demo/demo.prj"
if [ -x "$build/bin/demo_render" ]; then
  "$build/bin/demo_render" "$build/demo/demo.prj" top 1600x1000 "$build/demo/top.png"
  # The instances' contents, and metal2's crosshatch drawn by its hatch plug-in.
  "$build/bin/demo_render" "$build/demo/demo.prj" top 1600x1000 "$build/demo/top_level2.png" --level 2
  "$build/bin/demo_render" "$build/demo/demo.prj" top 1600x1000 "$build/demo/top_hatch.png" --hatch
  # The top cell printed fitted to one A4 page with a title row, and the window captured into a BMP file.
  "$build/bin/demo_render" "$build/demo/demo.prj" top 1600x1000 "$build/demo/top.png" \
    --print "$build/demo/top.pdf" --print-option ScaleRadio=0 --print-option Type1=1 \
    --capture "$build/demo/top.bmp"
  if [ -x /usr/bin/pdftoppm ] && [ -f "$build/demo/top.pdf" ]; then
    /usr/bin/pdftoppm -r 100 -png -singlefile "$build/demo/top.pdf" "$build/demo/top_print" && \
      echo "The printed page: $build/demo/top_print.png"
  fi
fi
# The parameter dialogs with their previews over the top cell, pictured into <build>/demo/dialogs/.
if [ -x "$build/bin/demo_dialogs" ]; then
  "$build/bin/demo_dialogs" "$build/demo/demo.prj" "$build/demo/dialogs" > /dev/null && \
    echo "demo_dialogs: $(grep -c '\.png' "$build/demo/dialogs/index.txt") dialogs pictured in $build/demo/dialogs/"
fi

# The converter without a window: the demo exported to GDSII, the stream imported into a new project in a
# temporary folder, and that project listed; circles and ellipses come back as polygons of their vertices.
if [ -x "$build/bin/tolvanepro" ]; then
  echo
  g=$(mktemp -d)
  demo=$(cd "$build/demo" && pwd)
  # Windowless even on a desktop: with a display the converter opens its dialog.
  tolvane() { env -u DISPLAY -u WAYLAND_DISPLAY "$demo/../bin/tolvanepro" "$@"; }
  echo "Converting the demo to GDSII and back with tolvanepro:"
  (cd "$g" && tolvane -m m2g -p "$demo/demo.prj" -g demo.gds -ok > export.txt) && \
    echo "  export: $(stat -c %s "$g/demo.gds") bytes; $(tail -n 1 "$g/tolvane.log")"
  (cd "$g" && tolvane -m g2m -g demo.gds -p back/demo.prj -t "$demo/demo.tec" -ok > import.txt) && \
    echo "  import: $(tail -n 1 "$g/tolvane.log")"
  "$build/bin/demo_listing" "$g/back/demo.prj" 2>/dev/null | grep '^  cell ' || true
  echo "Exporting the demo as CIF and DXF with tolvanepro:"
  (cd "$g" && tolvane -m m2c -p "$demo/demo.prj" -c demo.cif -ok > cif.txt) && \
    echo "  CIF: $(stat -c %s "$g/demo.cif") bytes; $(tail -n 1 "$g/tolvane.log")" && \
    grep -E '^(DS|9|C) ' "$g/demo.cif" | head -n 8 | sed 's/^/    /'
  (cd "$g" && tolvane -m m2d -p "$demo/demo.prj" -d demo.dxf -ok > dxf.txt) && \
    echo "  DXF: $(stat -c %s "$g/demo.dxf") bytes; $(tail -n 1 "$g/tolvane.log")"
  rm -rf "$g"
fi

# The extractor on the demo's top cell, without a window: the netlist's cards and count lines.
if [ -x "$build/bin/brenmopro" ]; then
  echo
  echo "Extracting the demo's top cell with brenmopro (no display):"
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY "$build/bin/brenmopro" -ok -p "$build/demo/demo.prj" -s top \
    -r "$build/demo/demo_extract.rul" -shape > /dev/null || status=$?
  echo "brenmopro exited with status $status; its netlist $build/demo/top._00/EXTRACT.1:"
  if [ -f "$build/demo/top._00/EXTRACT.1" ]; then
    grep -E '^(M|X|C|R|D|Q)[0-9]|# OF' "$build/demo/top._00/EXTRACT.1" | head -n 12 | sed 's/^/  /'
  fi
  case "$status" in
    0|1|2) ;;
    *) exit "$status" ;;
  esac
fi

# The design rule checker on the demo's top cell, without a window, as a script would run it.
if [ -x "$build/bin/pradexpro" ]; then
  echo
  echo "Checking the demo's top cell with pradexpro (no display):"
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY "$build/bin/pradexpro" -ok -p "$build/demo/demo.prj" -s top > /dev/null || status=$?
  echo "pradexpro exited with status $status; its run log $build/demo/drc.log:"
  cat "$build/demo/drc.log"
  echo
  echo "The rule report $build/demo/DRC.REP ends with the deck's totals (statements read without error, not checks"
  echo "that passed):"
  tail -n 4 "$build/demo/DRC.REP"
  # The run's results: the verification report of the top cell, the summary with the problem-geometry
  # listing, the error file the layout editor loads and the result GDSII with the deck's OUTPUT layers.
  if [ "$status" = 0 ]; then
  echo "The verification report $build/demo/top._00/DRC.1 ends with the run's totals:"
  tail -n 5 "$build/demo/top._00/DRC.1" | head -n 3
  echo "The summary $build/demo/DRC.sum:"
  cat "$build/demo/DRC.sum"
  fi
  if [ "$status" = 0 ] && [ -x "$build/tests/result_dump" ]; then
    echo "The verification error file $build/demo/top._00/DRC_bin.1 holds" \
      "$("$build/tests/result_dump" bin "$build/demo/top._00/DRC_bin.1" | grep -c 'BEGIN ERROR') error groups;" \
      "the result GDSII $build/demo/RESULT.GDS the structures" \
      "$("$build/tests/result_dump" gds "$build/demo/RESULT.GDS" | sed -n "s/.* STRNAME [0-9]* '\([^']*\)'.*/\1/p" | tr '\n' ' ')"
  fi
  # Only an abort (3), a run that never started (4) or a crash fails the demo; a deck error (1) or a
  # failed run (2) is shown by its log above.
  case "$status" in
    0|1|2) ;;
    *) exit "$status" ;;
  esac
fi

# Last, the extractor on the ring of eleven inverters of the scmos fixtures (a copy, so the build's
# fixture stays as written), without a window and with the net and device shape files: the netlist's
# first cards, its count lines and the run's status.
if [ -x "$build/bin/brenmopro" ] && [ -f "$build/demo/scmos/ring11/ring11.prj" ]; then
  echo
  r=$(mktemp -d)
  cp -r "$build/demo/scmos/ring11" "$r/"
  echo "Extracting the ring of eleven inverters with brenmopro (no display):"
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY "$build/bin/brenmopro" -ok -p "$r/ring11/ring11.prj" -s ring11 -shape \
    > /dev/null || status=$?
  echo "brenmopro exited with status $status; the first cards and the count lines of its EXTRACT.1:"
  if [ -f "$r/ring11/ring11._00/EXTRACT.1" ]; then
    grep -E '^[MXCRDQ][0-9]' "$r/ring11/ring11._00/EXTRACT.1" | head -n 4 | sed 's/^/  /'
    grep -E '# OF' "$r/ring11/ring11._00/EXTRACT.1" | sed 's/^/  /'
  fi
  rm -rf "$r"
  case "$status" in
    0|1|2) ;;
    *) exit "$status" ;;
  esac
fi
exit 0
