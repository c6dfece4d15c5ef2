#!/usr/bin/env bash
# Renders the main window with a small sample conference to docs/main-window.png,
# opened on a discussion with its replies to docs/discussion-with-replies.png
# and, on a long discussion's fourth post, to docs/discussion-contents.png
# (1280 by 800, offscreen): the sample is imported and sorted with tarabuk-cli
# exactly as a user would with the desktop program's commands.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 scripts/sample_data.py "$work"
cli=(build/tarabuk-cli --dir "$work" --settings "$work/Tarabuk.ini" --registry "$work/Tarabuk.reg")
"${cli[@]}" import-txt "$work/konferencia.txt" >/dev/null 2>&1
"${cli[@]}" sort >/dev/null 2>&1
mkdir -p docs
QT_QPA_PLATFORM=offscreen build/tarabuk-screenshot --dir "$work" --settings "$work/Tarabuk.ini" \
  --registry "$work/Tarabuk.reg" --out docs/main-window.png --node "Účtovníctvo" --row 1 "$@"
echo "docs/main-window.png"
QT_QPA_PLATFORM=offscreen build/tarabuk-screenshot --dir "$work" --settings "$work/Tarabuk.ini" \
  --registry "$work/Tarabuk.reg" --out docs/discussion-with-replies.png --node "Účtovníctvo" --row 0 "$@"
echo "docs/discussion-with-replies.png"
QT_QPA_PLATFORM=offscreen build/tarabuk-screenshot --dir "$work" --settings "$work/Tarabuk.ini" \
  --registry "$work/Tarabuk.reg" --out docs/discussion-contents.png --node "Siete" --row 0 --post 3 "$@"
echo "docs/discussion-contents.png"
