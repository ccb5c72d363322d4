#!/usr/bin/env bash
# The main job on the bundled demo project. The editor's window does not exist yet, so this runs the
# furthest-along real job: it reports what the build holds.
set -euo pipefail
build=${1:-build}
if [ -x "$build/bin/kelvorpro" ] && [ -d demo ]; then
  echo "Opening the demo project with the layout editor (batch listing):"
  exec "$build/bin/kelvorpro" --list demo/demo.prj
fi
echo "The layout editor is not built yet; running the platform self-check instead."
exec "$build/bin/suite_selfcheck"
