#!/usr/bin/env bash
# The demo: builds the program when needed, copies this demo installation to
# a scratch directory (demo-run/ in the repository, replaced on every run),
# tries the setup with -CHECK, and runs KESTRIN there after two calls on one
# day, the second time twice. Shows the transcripts and the bulletin they
# leave.
#
#   demo/run.sh
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"

if [ ! -f build/CMakeCache.txt ]; then cmake -S . -B build; fi
cmake --build build -j"$(nproc 2>/dev/null || echo 2)" --target kestrin >/dev/null
kestrin=$repo/build/kestrin

work=$repo/demo-run
rm -rf "$work"
mkdir -p "$work"
cp -r demo/. "$work/"
cd "$work"
unset COMSPEC  # the compiler's command line then runs through /bin/sh

show() {
  printf '\n===== %s =====\n' "$1"
}

run_kestrin() {
  local status=0 out=$1
  shift
  "$kestrin" "$@" kestrin.cfg >"$out" 2>&1 || status=$?
  cat "$out"
  echo "(exit status $status)"
}

show "Before the first call is listed, the setup is tried: KESTRIN -CHECK changes nothing"
run_kestrin transcript-0.txt -CHECK

show "First call: Sample Caller from Springfield logs off; KESTRIN runs"
run_kestrin transcript-1.txt

# The second call of the day: Maximus appends its session to the log and
# writes the new caller into the last user file.
cat second-call/session.log >>max.log
cp second-call/lastus01.bbs lastus01.bbs

show "Second call: Jane Doe from \"Paris [FR]\" logs off; KESTRIN runs again"
run_kestrin transcript-2.txt

show "The batch runs KESTRIN once more for the same call: it is listed once"
run_kestrin transcript-3.txt

show "The bulletin callers.mec (MECCA source; a caller's \"[\" is written \"[[\")"
cat callers.mec

show "Files left in $work"
ls
