#!/usr/bin/env bash
# How fast whole runs of the program are, each measured side by side with a
# command that sets its floor, in one sitting:
#   - a normal run (compiler command `:>callers.bbs`, a shell builtin like
#     `true` that leaves a compiled bulletin) against starting `sh -c true`;
#   - that run on a 1 KiB log against the same on a 1 GiB log whose last
#     session lies at its end;
#   - a run on a 1 GiB log without any session start against `grep -c` on it;
#   - a run on a bulletin of 10,000 entries against copying it with `cp`;
# with the peak memory of each. Run by hand (not by CI): it builds the
# program with -O2 in build-bench/, writes about 2 GiB under /tmp and removes
# it at the end. Times are medians; hyperfine measures them when installed,
# else a loop over `date +%s%N`.
#
#   bench/run.sh [runs]     (runs of each case, default 100; 10 for the log without a session)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=${1:-100}
scan_runs=10
export LC_ALL=C

if [ ! -x /usr/bin/time ]; then
  echo "needs GNU time: apt-get install -y time" >&2
  exit 2
fi

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O2 \
  -DBUILD_TESTING=OFF >/dev/null
cmake --build build-bench --target kestrin -j"$(nproc)" >/dev/null
bin=$root/build-bench/kestrin

work=$(mktemp -d /tmp/kestrin-bench.XXXXXX)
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
write_mib "$session" >"$work/logs/sessions.mib"
write_mib "$session_body"$'\n' >"$work/logs/no-session.mib"

# size bytes of the repeated MiB, the last of them `tail`.
make_log() {
  local out=$1 mib_file=$2 size=$3 tail=$4 whole rest
  whole=$(( (size - ${#tail}) / mib ))
  rest=$(( size - ${#tail} - whole * mib ))
  {
    for ((i = 0; i < whole; i++)); do cat "$mib_file"; done
    head -c "$rest" "$mib_file"
    printf '%s' "$tail"
  } >"$out"
}
echo "making the logs under $work ..." >&2
make_log "$work/logs/small.log" "$work/logs/no-session.mib" 1024 "$session"
make_log "$work/logs/big.log" "$work/logs/sessions.mib" "$gib" "$session"
make_log "$work/logs/no-session.log" "$work/logs/no-session.mib" "$gib" ""

# --- installations ----------------------------------------------------------

# A copy of the test installation reading the given log, with `:>callers.bbs`
# as the compiler (a run whose compiler leaves no new .bbs stops), after one
# run of the day so that the next is a normal one once the next call is in
# the log. Its files as they are then lie in base/, which every timed run
# starts from.
install() {
  local name=$1 log=$2 dir=$work/$1
  mkdir -p "$dir/base" "$dir/run"
  cp "$root"/tests/fixtures/board/{day.for,day.scr,lastus01.bbs,kestrin.cfg} "$dir/base/"
  sed -i -e 's/^-MC.*/-MC:>callers.bbs\r/' -e "s|^-LG.*|-LG$log\r|" "$dir/base/kestrin.cfg"
  (cd "$dir/base" && "$bin" >/dev/null)
}

# The bulletin of 10,000 entries: the one entry of the first run repeated.
grow_bulletin() {
  local file=$1 lines
  mapfile -t lines <"$file"
  {
    printf '%s\n' "${lines[0]}" "${lines[1]}"
    for ((i = 0; i < 10000; i++)); do printf '%s\n' "${lines[2]}"; done
    printf '%s\n' "${lines[3]}"
  } >"$file.new"
  mv "$file.new" "$file"
}

install small "$work/logs/small.log"
install big "$work/logs/big.log"
install no-session "$work/logs/no-session.log"
install bulletin "$work/logs/small.log"
grow_bulletin "$work/bulletin/base/callers.mec"
cp "$work/bulletin/base/callers.mec" "$work/bulletin/base/callers.bbs"
# The next call, so that each timed run lists a session of its own: a run for
# the session listed already changes nothing.
printf '%s' "$session" >>"$work/logs/small.log"
printf '%s' "$session" >>"$work/logs/big.log"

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
expect_end small "Job completed in"
expect_end big "Job completed in"
expect_end no-session "No user has logged onto your system."
expect_end bulletin "Job completed in"

# --- measuring --------------------------------------------------------------

# Median seconds of a command run n times in a directory, each run after the
# preparing command (not timed). Called in a subshell, so the cd stays there.
median_of() {
  local n=$1 dir=$2 prepare=$3 command=$4 csv=$work/times.csv
  if command -v hyperfine >/dev/null; then
    (cd "$dir" && hyperfine -N -i --style none --warmup 2 --runs "$n" --prepare "$prepare" \
       --export-csv "$csv" "$command" >/dev/null 2>&1)
    tail -n 1 "$csv" | awk -F, '{ print $(NF-4) }'
  else
    # Each time also holds the start of the second `date`, about as long
    # as `sh -c true`: the ratios come out lower than hyperfine's.
    local times=() start end
    cd "$dir"
    for ((i = 0; i < n; i++)); do
      sh -c "$prepare"
      start=$(date +%s%N)
      $command >/dev/null 2>&1 || true
      end=$(date +%s%N)
      times+=($(( end - start )))
    done
    printf '%s\n' "${times[@]}" | sort -n |
      awk '{ t[NR] = $1 } END { m = (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2; print m / 1e9 }'
  fi
}

# Peak resident memory in KiB of one run.
peak_of() {
  local dir=$1 prepare=$2 command=$3
  sh -c "$prepare"
  (cd "$dir" && /usr/bin/time -f %M -o "$work/peak" $command >/dev/null 2>&1) || true
  tail -n 1 "$work/peak"
}

ms() { awk -v s="$1" 'BEGIN { printf "%.2f", s * 1000 }'; }

printf '%-40s %11s %11s %7s %10s %10s\n' "case: program against reference" \
  "program ms" "ref ms" "ratio" "prog KiB" "ref KiB"
# The reference is a command run in the case's directory, or (prefixed by
# "@") the program in the installation of that name.
compare() {
  local label=$1 n=$2 name=$3 reference=$4 ref_name=$3
  if [ "${reference:0:1}" = @ ]; then
    ref_name=${reference:1}
    reference=$bin
  fi
  local dir=$work/$name/run prepare="cp -a $work/$name/base/. $work/$name/run/"
  local ref_dir=$work/$ref_name/run ref_prepare="cp -a $work/$ref_name/base/. $work/$ref_name/run/"
  local a b peak_a peak_b
  a=$(median_of "$n" "$dir" "$prepare" "$bin")
  b=$(median_of "$n" "$ref_dir" "$ref_prepare" "$reference")
  peak_a=$(peak_of "$dir" "$prepare" "$bin")
  peak_b=$(peak_of "$ref_dir" "$ref_prepare" "$reference")
  printf '%-40s %11s %11s %7s %10s %10s\n' "$label" "$(ms "$a")" "$(ms "$b")" \
    "$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", a / b }')" "$peak_a" "$peak_b"
}

compare "normal run : sh -c true" "$runs" small "sh -c true"
compare "1 GiB log, session at end : 1 KiB log" "$runs" big @small
compare "1 GiB log, no session : grep -c" "$scan_runs" no-session \
  "grep -c -F Begin, $work/logs/no-session.log"
compare "bulletin of 10,000 entries : cp" "$runs" bulletin \
  "cp $work/bulletin/run/callers.mec $work/copy.mec"
