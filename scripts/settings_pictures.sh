#!/usr/bin/env bash
# Renders the settings dialog's pages "Diskusie" and "Tarabuk" over the
# sample conference to docs/settings-discussions.png and docs/settings-tarabuk.png
# (offscreen).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 scripts/sample_data.py "$work"
mkdir -p docs
shot() {
  QT_QPA_PLATFORM=offscreen build/tarabuk-screenshot --dir "$work" --settings "$work/Tarabuk.ini" \
    --registry "$work/Tarabuk.reg" --out "$2" --settings-page "$1" 2>/dev/null
  echo "$2"
}
shot 3 docs/settings-discussions.png
shot 5 docs/settings-tarabuk.png
