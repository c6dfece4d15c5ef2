#!/usr/bin/env bash
# Fails when a source file includes from a folder above its own in the
# architecture's order; folders of the same rank (import and discussions,
# app and cli) may not include each other either.
set -euo pipefail
cd "$(dirname "$0")/../src"
rank() {
  case "$1" in
    util) echo 0 ;; platform) echo 1 ;; store) echo 2 ;; settings) echo 3 ;;
    views) echo 4 ;; import) echo 5 ;; discussions) echo 5 ;; dialogs) echo 6 ;;
    app) echo 7 ;; cli) echo 7 ;; *) echo "" ;;
  esac
}
status=0
while IFS= read -r line; do
  file=${line%%:*}
  target=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"$line")
  from=${file%%/*}
  to=${target%%/*}
  [ "$from" = "$to" ] && continue
  rf=$(rank "$from"); rt=$(rank "$to")
  if [ -z "$rf" ] || [ -z "$rt" ]; then
    echo "unknown folder: $file includes $target"; status=1; continue
  fi
  if [ "$rt" -ge "$rf" ]; then
    echo "layer break: $file includes $target"; status=1
  fi
done < <(grep -rn '#include "' --include='*.h' --include='*.cpp' . | sed 's#^\./##' | sed -E 's/^([^:]+):[0-9]+:/\1:/')
[ $status -eq 0 ] && echo "layers: every include runs downwards"
exit $status
