#!/usr/bin/env bash
# Renders the settings dialog's pages "Diskusie" and "Tarabuk" and the rule
# editor over the sample conference to docs/settings-discussions.png,
# docs/settings-tarabuk.png and docs/rule-editor.png (offscreen).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 scripts/sample_data.py "$work"
mkdir -p docs
shot() {
  QT_QPA_PLATFORM=offscreen build/tarabuk-screenshot --dir "$work" --settings "$work/Tarabuk.ini" \
    --registry "$work/Tarabuk.reg" --out "$1" "${@:2}" 2>/dev/null
  echo "$1"
}
shot docs/settings-discussions.png --settings-page 3
shot docs/settings-tarabuk.png --settings-page 5
shot docs/rule-editor.png --settings-page 3 --rule 1
