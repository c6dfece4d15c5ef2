#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz/ with clang's libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer into their own build folder, then runs each
# target SECONDS seconds (default 60), starting from its corpus in
# tests/fuzz/corpus/NAME/. The inputs a run finds interesting go to the
# build folder, not to the repository; a failing input is written to
# build-fuzz/findings/NAME/ and makes the script exit 1. Copy a finding into
# tests/fuzz/corpus/NAME/ once it is mended: the test fuzz_corpus replays it
# on every run of the test suite.
#
#   scripts/fuzz.sh [SECONDS] [NAME...]
#
# TARABUK_FUZZ_JOBS=N runs N targets at once (default 1).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
build=${TARABUK_FUZZ_BUILD:-$root/build-fuzz}
jobs=${TARABUK_FUZZ_JOBS:-1}

if [ $# -gt 0 ]; then
  names=("$@")
else
  names=()
  for f in "$root"/tests/fuzz/*_fuzz.cpp; do
    n=$(basename "$f" .cpp)
    names+=("${n%_fuzz}")
  done
fi

command -v clang++ >/dev/null || { echo "fuzz.sh: clang++ is missing; run scripts/setup.sh" >&2; exit 2; }
flags="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined -fno-omit-frame-pointer -O1 -g"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DTARABUK_FUZZ=ON -DTARABUK_BENCH=OFF >/dev/null
targets=()
for n in "${names[@]}"; do targets+=("fuzz_$n"); done
cmake --build "$build" --target "${targets[@]}" -- -j"$(nproc)"

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
run() {
  local n=$1
  local work="$build/corpus/$n" findings="$build/findings/$n"
  mkdir -p "$work" "$findings"
  local dict=()
  [ -f "$root/tests/fuzz/$n.dict" ] && dict=(-dict="$root/tests/fuzz/$n.dict")
  if "$build/tests/fuzz/fuzz_$n" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -print_final_stats=1 -artifact_prefix="$findings/" "${dict[@]}" \
       "$work" "$root/tests/fuzz/corpus/$n" >"$build/fuzz_$n.log" 2>&1; then
    echo "$n: no finding in ${seconds}s ($(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz_$n.log" | grep -o '[0-9]*$') runs)"
  else
    echo "$n: FINDING, see $build/fuzz_$n.log and $findings/"
    return 1
  fi
}

status=0
pids=()
for n in "${names[@]}"; do
  run "$n" &
  pids+=($!)
  if [ ${#pids[@]} -ge "$jobs" ]; then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
  fi
done
for p in "${pids[@]}"; do wait "$p" || status=1; done
exit $status
