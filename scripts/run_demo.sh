#!/usr/bin/env bash
# The main job on the bundled demo project. The build writes the demo project through the database into
# <build>/demo/. The editor's window does not exist yet, so this opens the project in batch form and
# prints its cells, their object counts and their hierarchy.
set -euo pipefail
build=${1:-build}
if [ -x "$build/bin/kelvorpro" ]; then
  exec "$build/bin/kelvorpro" "$build/demo/demo.prj"
fi
echo "The layout editor's window is not built yet: listing the demo project instead."
exec "$build/bin/demo_listing" "$build/demo/demo.prj"
