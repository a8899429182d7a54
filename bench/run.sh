#!/usr/bin/env bash
# The figures of the README's Performance section. Each is the ratio of the
# program's time to that of its reference, measured in the same sitting pair
# by pair (bench/pair_timer.cpp: the two run one right after the other, in
# turns, and the ratio is the median of the pairs' ratios):
#   - a normal run against the floor program (bench/floor.cpp), which reads
#     the same files, writes and syncs the new bulletin, syncs the directory,
#     renames the bulletin over the old one and runs the compiler once;
#   - that run in a directory that also holds 2,000 other files against the
#     run in the installation alone;
#   - bulletins of 100, 10,000 and 100,000 entries rebuilt against `cp` of
#     them (over the copy the `cp` before made, as the new bulletin takes the
#     old one's place), and the floor program on the same bulletins against
#     `cp`, which tells what writing and syncing the new bulletin costs on
#     its own;
#   - a 1 GiB log whose last session lies at its end against the 1 KiB log,
#     and a 1 GiB log without any session start against `grep -c` on it;
# with the peak memory of each. Every case runs in a copy of the test
# installation (tests/fixtures/board/) with `:>callers.bbs` as the compiler
# command (a shell builtin, as cheap as `true`, that leaves a new .bbs),
# restored before each timed run to its state after one run of the day; the
# next call is then appended to the log, so that each timed run is a normal
# run that adds one entry.
#
# Run by hand (not by CI). It builds the program with -O2 in build-bench/,
# and the floor and the timer with the C++ compiler (statically linked: the
# C library's static archive is needed, libc6-dev on Debian), writes about
# 2 GiB of logs into a scratch directory and removes it at the end. It takes
# a few minutes.
#
#   bench/run.sh [pairs [directory]]
#     pairs      pairs of runs for the normal and the crowded run (default
#                200); the other cases run fewer (see below)
#     directory  where the scratch directory goes (default /tmp)
#   KESTRIN_BENCH_LOGS=0 leaves out the 1 GiB logs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
pairs=${1:-200}
scratch_parent=${2:-/tmp}
export LC_ALL=C

cxx=${CXX:-c++}
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O2 \
  -DBUILD_TESTING=OFF >/dev/null
cmake --build build-bench --target kestrin -j"$(nproc)" >/dev/null
bin=$root/build-bench/kestrin
for tool in floor pair_timer; do
  if ! "$cxx" -std=c++20 -O2 -static -o "build-bench/$tool" "bench/$tool.cpp"; then
    echo "cannot link bench/$tool.cpp statically (Debian: apt-get install libc6-dev)" >&2
    exit 2
  fi
done
floor=$root/build-bench/floor
timer=$root/build-bench/pair_timer

work=$(mktemp -d "$scratch_parent/kestrin-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/logs"

# --- logs -------------------------------------------------------------------

crlf() { printf '%s\r\n' "$@"; }
session_start=$(crlf "+ 14 Mar 17:58:03 MAX  Begin, v3.03 (task=1)")
session_body=$(crlf \
  ": 14 Mar 17:58:03 MAX  Caller at 14400 bps" \
  "+ 14 Mar 17:58:15 MAX  Sample Caller calling (U#=23)" \
  ": 14 Mar 17:58:20 MAX  Msg.area 1 (General)" \
  "# 14 Mar 18:01:09 MAX  Msg to Sysop, area 1, #412" \
  ": 14 Mar 18:05:10 MAX  File area 3 (Utilities)" \
  "+ 14 Mar 18:06:55 MAX  CPS: 1388 (162304 bytes)  Efficiency: 96%" \
  "= 14 Mar 18:06:55 MAX  DL-Z C:\\MAX\\FILE\\UTIL\\LIST92.ZIP" \
  "! 14 Mar 18:12:00 MAX  Time limit" \
  "+ 14 Mar 18:12:20 MAX  Sample Caller off-line. Calls=57, Len=14, Today=14" \
  ": 14 Mar 18:12:21 MAX  End, v3.03 (0)" "")
# $(...) drops the last line end; put it back.
session="$session_start"$'\n'"$session_body"$'\n'

mib=1048576
gib=$((1024 * mib))
# One MiB of the text repeated, cut at its end.
write_mib() {
  local text=$1
  while [ "${#text}" -lt "$mib" ]; do text=$text$text; done
  printf '%s' "${text:0:$mib}"
}
# size bytes of the repeated MiB, the last of them `tail`.
make_log() {
  local out=$1 mib_file=$2 size=$3 tail=$4 whole rest
  whole=$(((size - ${#tail}) / mib))
  rest=$((size - ${#tail} - whole * mib))
  {
    for ((i = 0; i < whole; i++)); do cat "$mib_file"; done
    head -c "$rest" "$mib_file"
    printf '%s' "$tail"
  } >"$out"
}
write_mib "$session" >"$work/logs/sessions.mib"
write_mib "$session_body"$'\n' >"$work/logs/no-session.mib"
make_log "$work/logs/small.log" "$work/logs/no-session.mib" 1024 "$session"
big_logs=${KESTRIN_BENCH_LOGS:-1}
if [ "$big_logs" != 0 ]; then
  echo "making the 1 GiB logs under $work ..." >&2
  make_log "$work/logs/big.log" "$work/logs/sessions.mib" "$gib" "$session"
  make_log "$work/logs/no-session.log" "$work/logs/no-session.mib" "$gib" ""
fi

# --- installations ----------------------------------------------------------

# A copy of the test installation reading the given log, after one run of
# the day, so that the next is a normal one once the next call is in the
# log. base/ keeps its files as they are then; run/ is where it runs,
# restored from base/ before each timed run.
install() {
  local name=$1 log=$2 dir=$work/$1
  mkdir -p "$dir/base" "$dir/run"
  cp "$root"/tests/fixtures/board/{day.for,day.scr,lastus01.bbs,kestrin.cfg} "$dir/base/"
  sed -i -e 's/^-MC.*/-MC:>callers.bbs\r/' -e "s|^-LG.*|-LG$log\r|" "$dir/base/kestrin.cfg"
  (cd "$dir/base" && "$bin" >/dev/null)
  cp -a "$dir/base/." "$dir/run/"
}

# The bulletin of the first run with its one entry repeated to n entries.
grow_bulletin() {
  local file=$1 n=$2 lines
  mapfile -t lines <"$file"
  {
    printf '%s\n' "${lines[0]}" "${lines[1]}"
    awk -v line="${lines[2]}" -v n="$n" 'BEGIN { for (i = 0; i < n; i++) print line }'
    printf '%s\n' "${lines[3]}"
  } >"$file.new"
  mv "$file.new" "$file"
  cp "$file" "${file%.mec}.bbs"
}

small=$work/logs/small.log
install normal "$small"
install floor "$small"
install crowded "$small"
for ((i = 1; i <= 2000; i++)); do : >"$work/crowded/run/other$i.txt"; done
for n in 100 10000 100000; do
  install "bulletin$n" "$small"
  grow_bulletin "$work/bulletin$n/base/callers.mec" "$n"
  install "floor$n" "$small"
  cp "$work/bulletin$n/base/callers."* "$work/floor$n/base/"
  cp -a "$work/bulletin$n/base/." "$work/bulletin$n/run/"
  cp -a "$work/floor$n/base/." "$work/floor$n/run/"
done
if [ "$big_logs" != 0 ]; then
  install big "$work/logs/big.log"
  install no-session "$work/logs/no-session.log"
fi
# The next call, so that each timed run lists a session of its own: a run for
# the session listed already changes nothing.
printf '%s' "$session" >>"$small"
if [ "$big_logs" != 0 ]; then printf '%s' "$session" >>"$work/logs/big.log"; fi

# Every case must end as it should before it is timed.
expect_end() {
  local name=$1 wanted=$2 out
  cp -a "$work/$name/base/." "$work/$name/run/"
  out=$(cd "$work/$name/run" && "$bin")
  if ! grep -q "$wanted" <<<"$out"; then
    echo "$name: the run did not end with \"$wanted\":" >&2
    echo "$out" >&2
    exit 1
  fi
}
for name in normal crowded bulletin100 bulletin10000 bulletin100000; do
  expect_end "$name" "Job completed in"
done
if [ "$big_logs" != 0 ]; then
  expect_end big "Job completed in"
  expect_end no-session "No user has logged onto your system."
fi

# --- measuring --------------------------------------------------------------

restore() { echo "cp -a $work/$1/base/. $work/$1/run/"; }
floor_of() {
  echo "$floor :>callers.bbs kestrin.cfg kestrin.dat lastus01.bbs day.for day.scr" \
    "$small callers.mec"
}

machine() {
  local cpu fs
  cpu=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')
  fs=$(df -T "$work" | awk 'NR == 2 { print $2 " on " $1 }')
  echo "Machine: ${cpu:-unknown CPU}, $(nproc) cores, Linux $(uname -r);" \
    "$scratch_parent is $fs."
}

ms() { awk -v s="$1" 'BEGIN { printf "%.2f ms", s * 1000 }'; }
kib() { echo "$1 KiB"; }

echo
machine
echo
echo "| case | program | reference | ratio | bound | peak memory, program |" \
  "peak memory, reference |"
echo "| --- | ---: | ---: | ---: | ---: | ---: | ---: |"
peak_over=0
declare -A seconds
# compare LABEL PAIRS BOUND DIR_A PREPARE_A COMMAND_A DIR_B PREPARE_B COMMAND_B [KEY]
compare() {
  local label=$1 n=$2 bound=$3 key=${10:-} out a b ratio peak_a peak_b
  out=$("$timer" "$n" 2 "$4" "$5" "$6" "$7" "$8" "$9")
  read -r a b ratio peak_a peak_b <<<"$out"
  [ -n "$key" ] && seconds[$key]=$a
  if [ "$6" = "$bin" ] && [ "$peak_a" -gt 4096 ]; then peak_over=1; fi
  printf '| %s | %s | %s | %s | %s | %s | %s |\n' "$label" "$(ms "$a")" "$(ms "$b")" \
    "$(awk -v r="$ratio" 'BEGIN { printf "%.2f", r }')" "$bound" "$(kib "$peak_a")" \
    "$(kib "$peak_b")"
}
run_dir() { echo "$work/$1/run"; }

compare "normal run against the floor program" "$pairs" "1.3" \
  "$(run_dir normal)" "$(restore normal)" "$bin" \
  "$(run_dir floor)" "$(restore floor)" "$(floor_of)"
compare "normal run among 2,000 other files against the run alone" "$pairs" "1.1" \
  "$(run_dir crowded)" "$(restore crowded)" "$bin" \
  "$(run_dir normal)" "$(restore normal)" "$bin"
# Fewer pairs for the larger bulletins, whose runs take longer.
declare -A bulletin_pairs=([100]=$pairs [10000]=$((pairs / 2))
  [100000]=$((pairs > 100 ? pairs / 10 : 10)))
declare -A bounds=([100]="-" [10000]="2" [100000]="3")
declare -A labels=([100]="100" [10000]="10,000" [100000]="100,000")
for n in 100 10000 100000; do
  label=${labels[$n]}
  copy="cp $work/bulletin$n/base/callers.mec $work/copy$n.mec"
  compare "bulletin of $label entries rebuilt against \`cp\` of it" "${bulletin_pairs[$n]}" \
    "${bounds[$n]}" "$(run_dir "bulletin$n")" "$(restore "bulletin$n")" "$bin" \
    "$work" "" "$copy" "$n"
done
for n in 10000 100000; do
  label=${labels[$n]}
  compare "floor program on $label entries against \`cp\`" "${bulletin_pairs[$n]}" "-" \
    "$(run_dir "floor$n")" "$(restore "floor$n")" "$(floor_of)" \
    "$work" "" "cp $work/bulletin$n/base/callers.mec $work/copy$n.mec"
done
if [ "$big_logs" != 0 ]; then
  compare "1 GiB log, last session at its end, against the 1 KiB log" "$((pairs / 4))" "-" \
    "$(run_dir big)" "$(restore big)" "$bin" "$(run_dir normal)" "$(restore normal)" "$bin"
  compare "1 GiB log without any session start against \`grep -c\` on it" 10 "-" \
    "$(run_dir no-session)" "$(restore no-session)" "$bin" \
    "$work" "" "grep -c -F Begin, $work/logs/no-session.log"
fi
echo
awk -v a="${seconds[100]}" -v b="${seconds[10000]}" -v c="${seconds[100000]}" 'BEGIN {
  printf "Rebuild cost per 1,000 entries: %.3f ms from 100 to 10,000 entries,", (b - a) * 1000 / 9.9
  printf " %.3f ms from 10,000 to 100,000.\n", (c - b) * 1000 / 90 }'
if [ "$peak_over" = 0 ]; then
  echo "Every run of the program peaked at 4 MiB of memory or less."
else
  echo "A run of the program peaked above 4 MiB of memory."
fi
