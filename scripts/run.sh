#!/usr/bin/env bash
# Sets up a new machine, builds, and starts the desktop program.
# Without a display it starts under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" build/tarabuk
fi
exec build/tarabuk
