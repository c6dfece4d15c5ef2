#!/usr/bin/env bash
# Installs, from Debian's packages, everything the build, the tests and the
# benchmarks need. Skips apt-get when every package is already there.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build pkg-config
  # desktop program
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n
  # core: collation and character sets; MIME parsing and gzip of mbox archives
  libicu-dev libgmime-3.0-dev zlib1g-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libsqlite3-dev
  # interop checks against dBASE readers and writers nobody here wrote
  python3 python3-dbfread python3-dbf libdbd-xbase-perl
  # interop check of the Outlook Express store reader
  undbx
  # running the window without a display
  xvfb xauth
  # the fuzz targets (scripts/fuzz.sh): clang with libFuzzer and the sanitizers
  clang libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
