#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a fixed number of
# executions (default 1,000,000), starting from the seed corpus in
# tests/fuzz/corpus/<target>/. New inputs go to a scratch copy, so the seeds
# in the repo stay small. Prints one line per target; exits non-zero when a
# target found a crash, a hang, a leak or a sanitizer report.
#
#   tests/fuzz/run.sh [runs] [target...]
set -euo pipefail
cd "$(dirname "$0")/../.."

runs=${1:-1000000}
shift || true
clang=${CLANG:-clang++-14}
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
failed=0
for target in "${targets[@]}"; do
  corpus="$work/$target"
  mkdir -p "$corpus"
  if [ -d "tests/fuzz/corpus/$target" ]; then cp -r "tests/fuzz/corpus/$target/." "$corpus/"; fi
  log="$work/$target.log"
  start=$(date +%s)
  if (cd "$work" && "$OLDPWD/build-fuzz/$target" -runs="$runs" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 "$corpus" >"$log" 2>&1); then
    verdict=ok
  else
    verdict=FAILED
    failed=1
  fi
  seconds=$(( $(date +%s) - start ))
  execs=$(grep -m1 'stat::number_of_executed_units' "$log" | awk '{print $2}')
  echo "$target: $verdict, ${execs:-?} executions in ${seconds}s"
  if [ "$verdict" = FAILED ]; then
    grep -E 'ERROR|SUMMARY|==[0-9]+==' "$log" | head -20
    cp "$work"/crash-* "$work"/timeout-* "$work"/leak-* tests/fuzz/ 2>/dev/null || true
  fi
done
exit "$failed"
