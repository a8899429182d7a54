#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a fixed number of
# executions (default 1,000,000), starting from the seed corpus in
# tests/fuzz/corpus/<target>/, all targets at once. New inputs go to a
# scratch copy, so the seeds in the repo stay small. Every run also checks
# for hangs (-timeout, seconds per input) and leaks. Prints one line per
# target; exits non-zero when a target found a crash, a hang, a leak or a
# sanitizer report. The input that shows a finding, and the target's whole
# output, are kept in build-fuzz/findings/<target>/.
#
#   tests/fuzz/run.sh [runs] [target...]
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD

runs=${1:-1000000}
shift || true
clang=${CLANG:-clang++-14}
timeout=${FUZZ_TIMEOUT:-10}
if ! command -v "$clang" >/dev/null; then
  echo "needs $clang: apt-get install clang-14 libclang-rt-14-dev" >&2
  exit 2
fi

cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER="$clang" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKESTRIN_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" >/dev/null

targets=("$@")
if [ "${#targets[@]}" -eq 0 ]; then
  for source in tests/fuzz/*_fuzz.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
findings=$root/build-fuzz/findings

# The targets change into scratch directories of their own, so every path
# given to them is absolute.
fuzz() {
  local target=$1 corpus=$work/$1 start
  mkdir -p "$corpus"
  if [ -d "tests/fuzz/corpus/$target" ]; then cp -r "tests/fuzz/corpus/$target/." "$corpus/"; fi
  rm -rf "${findings:?}/$target"
  mkdir -p "$findings/$target"
  start=$(date +%s)
  if ASAN_OPTIONS=detect_leaks=1 "$root/build-fuzz/$target" -runs="$runs" -timeout="$timeout" \
       -detect_leaks=1 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$findings/$target/" "$corpus" >"$work/$target.log" 2>&1; then
    echo ok >"$work/$target.verdict"
  else
    echo FAILED >"$work/$target.verdict"
  fi
  echo $(( $(date +%s) - start )) >"$work/$target.seconds"
}

for target in "${targets[@]}"; do fuzz "$target" & done
wait

failed=0
for target in "${targets[@]}"; do
  verdict=$(cat "$work/$target.verdict")
  execs=$(grep -m1 'stat::number_of_executed_units' "$work/$target.log" | awk '{print $2}' || true)
  echo "$target: $verdict, ${execs:-?} executions in $(cat "$work/$target.seconds")s"
  if [ "$verdict" = FAILED ]; then
    failed=1
    cp "$work/$target.log" "$findings/$target/output.log"
    grep -E 'ERROR|SUMMARY|==[0-9]+==|artifact' "$work/$target.log" | head -20
  else
    rmdir "$findings/$target" 2>/dev/null || true
  fi
done
rmdir "$findings" 2>/dev/null || true
exit "$failed"
