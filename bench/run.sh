#!/usr/bin/env bash
# The figures of the README's Performance section, printed as one Markdown
# table with the machine above it. Each case times the program against a
# reference in the same sitting (bench/pair_timer.cpp): pair by pair, the two
# one right after the other, in turns. The counted pairs are cut into 5 groups
# of consecutive pairs; a group's ratio is the median of its pairs' ratios
# (program / reference), and the table gives the least, the median and the
# largest of the 5 group ratios, so that a sitting whose machine changed
# shows as a wide spread. "within?" is "yes" when all 5 are at or below the
# bound, "no" when none is, "mixed" otherwise. A time is the median of all
# counted runs of its command.
#
# The references:
#   - the durable floor (bench/durable_floor.cpp), a static program that does
#     the durable, once-only work of one normal run and nothing else: flock
#     on the data file's directory; reads the configuration, the Screen file,
#     the Format file, the last user file, the data file and the old bulletin
#     whole and the log's last 64 KiB; writes the old bulletin and one line
#     more to callers2.mec and syncs it; writes the data file's old bytes to
#     kestrin.dat.new, syncs it, renames it over kestrin.dat and syncs the
#     directory; renames callers2.mec over callers.mec and syncs the
#     directory; runs `/bin/sh -c ":>callers.bbs callers.mec"` and waits.
#     It runs in the program's own installation directory, restored alike;
#   - for 2,000 other files in the directory: the same command in an
#     installation made the same way, without the other files;
#   - to show what two directories alone make of the same run: `kestrin` in
#     a second installation made alike against it in the first (no bound);
#   - for the 1 GiB log whose last session is at its end: the program on the
#     normal installation, whose log is 1 KiB;
#   - for the 1 GiB log without any session start: `grep -c -F Begin,` on
#     that log, which reads it once.
#
# Every installation is a copy of the test installation (tests/fixtures/board)
# with `:>callers.bbs` as the compiler command (a shell builtin that leaves a
# new .bbs) and a Screen file whose entry is one line of 167 bytes. It is run
# once to make the day's first entry (the bulletin cases then repeat that
# entry to the size they need), and its files are kept in base/; the next
# call is appended to the log. Before every timed run of either side, the
# timer puts back callers.mec, callers.bbs and kestrin.dat from base/ into
# run/ with the same code for both (synced, not timed), so each timed run is
# a normal run that adds one entry; the timer checks that the bulletin grew,
# and that every run ends with its first run's exit status. The logs are in
# the page cache, as a log that Maximus has just written is.
#
# Peak memory is the largest ru_maxrss that wait4 reports for a command: its
# process, or the compiler's shell it waited for. Linux starts a spawned
# process's peak at the resident set of the process that spawned it, so the
# timer keeps its own small and reports it (a figure near it is the timer's).
# The bound of 3 MiB is meant for every run of the program, in every case.
#
# Run by hand (not by CI). The program is $KESTRIN_BENCH_BIN when set, else
# it is built with -O2 in build-bench/; the floor and the timer are built
# there with the C++ compiler, statically linked (the C library's static
# archive is needed: libc6-dev on Debian). It writes about 2 GiB of logs
# into a scratch directory and removes it at the end, and takes about half a
# minute here with the default pairs (100 pairs take a little less).
#
#   bench/run.sh [pairs [directory]]
#     pairs      pairs of runs for the normal, the crowded and the alike
#                runs (default 200; at least 20); the others run fewer, see
#                "pairs of each case" below
#     directory  where the scratch directory goes (default /tmp)
#   KESTRIN_BENCH_LOGS=0 leaves out the 1 GiB logs.
#   KESTRIN_BENCH_BIN=/path/to/kestrin measures that program instead.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
pairs=${1:-200}
scratch_parent=${2:-/tmp}
export LC_ALL=C
# The program would run the compiler through $COMSPEC; the floor uses /bin/sh.
unset COMSPEC
if ! [[ $pairs =~ ^[0-9]+$ ]] || [ "$pairs" -lt 20 ]; then
  echo "pairs must be a number of at least 20" >&2
  exit 2
fi

cxx=${CXX:-c++}
mkdir -p build-bench
if [ -n "${KESTRIN_BENCH_BIN:-}" ]; then
  bin=$(realpath "$KESTRIN_BENCH_BIN")
  if ! [ -x "$bin" ]; then
    echo "KESTRIN_BENCH_BIN=$KESTRIN_BENCH_BIN is no program" >&2
    exit 2
  fi
else
  cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O2 \
    -DBUILD_TESTING=OFF >/dev/null
  cmake --build build-bench --target kestrin -j"$(nproc)" >/dev/null
  bin=$root/build-bench/kestrin
fi
for tool in durable_floor pair_timer; do
  if ! "$cxx" -std=c++20 -O2 -static -o "build-bench/$tool" "bench/$tool.cpp"; then
    echo "cannot link bench/$tool.cpp statically (Debian: apt-get install libc6-dev)" >&2
    exit 2
  fi
done
floor=$root/build-bench/durable_floor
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
small=$work/logs/small.log
make_log "$small" "$work/logs/no-session.mib" 1024 "$session"
big_logs=${KESTRIN_BENCH_LOGS:-1}
if [ "$big_logs" != 0 ]; then
  echo "making the 1 GiB logs under $work ..." >&2
  make_log "$work/logs/big.log" "$work/logs/sessions.mib" "$gib" "$session"
  make_log "$work/logs/no-session.log" "$work/logs/no-session.mib" "$gib" ""
fi

# --- installations ----------------------------------------------------------

# The bench's Screen file: the test installation's header and footer, and an
# entry of one line whose fields all have fixed widths, 165 characters and
# CR LF, so that 10,000 entries make 1.67 MB.
write_screen() {
  crlf TOP 2 1 1 \
    '[cls][yellow]Callers of [DTE10012] on [BBS10012]' \
    '[white]#    Name               City              On      Off     Min  Down   Up     Msg Fil Speed' \
    '[lightcyan][CLN01004] [yellow][NME10018] [lightgreen][CTY10017] [white][LON01007] [LOF01007] [lightmagenta][MNS01004] [lightred][DLO01006]K [ULO01005]K [lightblue][MSS01003] [FLD01003] [SPD01006]' \
    '[yellow]Today [TON01004] min, [TDL01005]K down, [FDL01003] files'
}

# The bulletin of the first run, its one entry repeated to n entries.
grow_bulletin() {
  local file=$1 n=$2 lines
  mapfile -t lines <"$file"
  {
    printf '%s\n' "${lines[0]}" "${lines[1]}"
    awk -v line="${lines[2]}" -v n="$n" 'BEGIN { for (i = 0; i < n; i++) print line }'
    printf '%s\n' "${lines[3]}"
  } >"$file.new"
  mv "$file.new" "$file"
  : >"${file%.mec}.bbs"  # compiled after it, as `:>callers.bbs` leaves it
}

# install NAME LOG [ENTRIES]: an installation reading LOG, after one run of
# the day, its bulletin grown to ENTRIES entries. run/ is where it runs;
# base/ keeps its files as they are then.
install() {
  local name=$1 log=$2 entries=${3:-1} dir=$work/$1
  mkdir -p "$dir/base" "$dir/run"
  cp "$root"/tests/fixtures/board/{day.for,lastus01.bbs,kestrin.cfg} "$dir/run/"
  write_screen >"$dir/run/day.scr"
  sed -i -e 's/^-MC.*/-MC:>callers.bbs\r/' -e "s|^-LG.*|-LG$log\r|" "$dir/run/kestrin.cfg"
  (cd "$dir/run" && "$bin" >/dev/null)
  if [ "$entries" -gt 1 ]; then grow_bulletin "$dir/run/callers.mec" "$entries"; fi
  cp -a "$dir/run/." "$dir/base/"
}

install normal "$small"
install alike "$small"
install crowded "$small"
for ((i = 1; i <= 2000; i++)); do : >"$work/crowded/run/other$i.txt"; done
install bulletin10000 "$small" 10000
install bulletin100000 "$small" 100000
if [ "$big_logs" != 0 ]; then
  install big "$work/logs/big.log"
  install no-session "$work/logs/no-session.log"
fi
# The next call, so that each timed run lists a session of its own: a run for
# the session listed already changes nothing.
printf '%s' "$session" >>"$small"
if [ "$big_logs" != 0 ]; then printf '%s' "$session" >>"$work/logs/big.log"; fi

# The logs and installations just written go to the disk now, not during the
# timed runs' syncs.
sync

# What a run changes, put back before each timed run.
changed="callers.mec callers.bbs kestrin.dat"
put_back() { for f in $changed; do cp -p "$work/$1/base/$f" "$work/$1/run/$f"; done; }
size() { stat -c %s "$1"; }
floor_command() {
  echo "$floor :>callers.bbs kestrin.cfg day.scr day.for lastus01.bbs $small kestrin.dat" \
    "callers.mec"
}

# Every case must end as it should before it is timed: the program's run with
# "wanted" in its output, and where it adds an entry, its bulletin with one
# entry more; the floor's with status 0 and its one line more.
declare -A entry_bytes
expect_end() {
  local name=$1 wanted=$2 entries=${3:-} args=${4:-} out status=0 lines
  put_back "$name"
  # shellcheck disable=SC2086  # args are words
  out=$(cd "$work/$name/run" && "$bin" $args) || status=$?
  if ! grep -q "$wanted" <<<"$out"; then
    echo "$name: the run ($bin $args) did not end with \"$wanted\" (status $status):" >&2
    echo "$out" >&2
    exit 1
  fi
  if [ -n "$entries" ]; then
    lines=$(wc -l <"$work/$name/run/callers.mec")
    if [ "$lines" -ne $((entries + 1 + 3)) ]; then
      echo "$name: the bulletin has $lines lines, not $entries entries + 1 and 3 more" >&2
      exit 1
    fi
    entry_bytes[$name]=$(($(size "$work/$name/run/callers.mec") - $(size "$work/$name/base/callers.mec")))
  fi
}
expect_floor() {
  local name=$1 before after words
  put_back "$name"
  read -ra words <<<"$(floor_command)"
  if ! (cd "$work/$name/run" && "${words[@]}"); then
    echo "$name: the durable floor failed" >&2
    exit 1
  fi
  before=$(size "$work/$name/base/callers.mec")
  after=$(size "$work/$name/run/callers.mec")
  if [ "$after" -le "$before" ]; then
    echo "$name: the durable floor did not add to the bulletin" >&2
    exit 1
  fi
}
for name in normal alike crowded; do
  expect_end "$name" "Job completed in" 1
  expect_end "$name" "Job completed in" 1 kestrin.cfg
done
expect_end bulletin10000 "Job completed in" 10000
expect_end bulletin100000 "Job completed in" 100000
for name in normal bulletin10000 bulletin100000; do expect_floor "$name"; done
if [ "$big_logs" != 0 ]; then
  expect_end big "Job completed in" 1
  expect_end no-session "No user has logged onto your system."
fi
for name in normal bulletin10000 bulletin100000; do
  if [ "${entry_bytes[$name]}" != "${entry_bytes[normal]}" ]; then
    echo "$name: one run added ${entry_bytes[$name]} bytes, the normal run ${entry_bytes[normal]}" >&2
  fi
done

# --- measuring --------------------------------------------------------------

machine() {
  local cpu fs
  cpu=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')
  fs=$(df -T "$work" | awk 'NR == 2 { print $2 " on " $1 }')
  echo "Machine: ${cpu:-unknown CPU}, $(nproc) cores, Linux $(uname -r);" \
    "the scratch directory ($scratch_parent) is $fs."
}

ms() { awk -v s="$1" 'BEGIN { printf "%.2f ms", s * 1000 }'; }
two() { awk -v r="$1" 'BEGIN { printf "%.2f", r }'; }
within() {
  awk -v lo="$1" -v hi="$2" -v bound="$3" 'BEGIN {
    if (bound == "-") print "-"; else if (hi <= bound) print "yes";
    else if (lo > bound) print "no"; else print "mixed" }'
}

declare -A seconds_a seconds_b
program_peak=0
timer_most=0
# compare KEY LABEL PAIRS BOUND GROWS DIR_A BASE_A COMMAND_A DIR_B BASE_B COMMAND_B
# (a is the program; a directory NAME stands for $work/NAME/run and its base/)
compare() {
  local key=$1 label=$2 n=$3 bound=$4 grows=$5 out a b lo mid hi peak_a peak_b
  local timer_peak
  out=$("$timer" "$n" 2 "$changed" "$grows" "$6" "$7" "$8" "$9" "${10}" "${11}")
  read -r a b lo mid hi peak_a peak_b timer_peak <<<"$out"
  seconds_a[$key]=$a
  seconds_b[$key]=$b
  if [ "$peak_a" -gt "$program_peak" ]; then program_peak=$peak_a; fi
  if [ "$timer_peak" -gt "$timer_most" ]; then timer_most=$timer_peak; fi
  if [ "${11}" = "$bin" ] || [[ ${11} == "$bin "* ]]; then
    if [ "$peak_b" -gt "$program_peak" ]; then program_peak=$peak_b; fi
  fi
  printf '| %s | %s | %s | %s / %s / %s | %s | %s | %s KiB | %s KiB |\n' "$label" \
    "$(ms "$a")" "$(ms "$b")" "$(two "$lo")" "$(two "$mid")" "$(two "$hi")" "$bound" \
    "$(within "$lo" "$hi" "$bound")" "$peak_a" "$peak_b"
}
run_of() { echo "$work/$1/run"; }
base_of() { echo "$work/$1/base"; }

# pairs of each case
bulletin10000_pairs=$((pairs / 2 > 25 ? pairs / 2 : 25))
bulletin100000_pairs=$((pairs / 4 > 25 ? pairs / 4 : 25))
big_pairs=$((pairs / 4 > 25 ? pairs / 4 : 25))
no_session_pairs=25

echo
machine
echo
echo "| case | program | reference | ratio min / median / max | bound | within? |" \
  "peak memory, program | peak memory, reference |"
echo "| --- | ---: | ---: | ---: | ---: | :---: | ---: | ---: |"

compare normal "normal run against the durable floor" "$pairs" 1.15 callers.mec \
  "$(run_of normal)" "$(base_of normal)" "$bin" \
  "$(run_of normal)" "$(base_of normal)" "$(floor_command)"
compare crowded-cfg "\`kestrin kestrin.cfg\` among 2,000 other files against it without them" \
  "$pairs" 1.15 callers.mec \
  "$(run_of crowded)" "$(base_of crowded)" "$bin kestrin.cfg" \
  "$(run_of normal)" "$(base_of normal)" "$bin kestrin.cfg"
compare crowded "\`kestrin\` among 2,000 other files against it without them" \
  "$pairs" 1.15 callers.mec \
  "$(run_of crowded)" "$(base_of crowded)" "$bin" \
  "$(run_of normal)" "$(base_of normal)" "$bin"
compare alike "\`kestrin\` in a second installation made alike against it in the first" \
  "$pairs" - callers.mec \
  "$(run_of alike)" "$(base_of alike)" "$bin" \
  "$(run_of normal)" "$(base_of normal)" "$bin"
compare bulletin10000 "bulletin of 10,000 entries against the durable floor on it" \
  "$bulletin10000_pairs" 1.3 callers.mec \
  "$(run_of bulletin10000)" "$(base_of bulletin10000)" "$bin" \
  "$(run_of bulletin10000)" "$(base_of bulletin10000)" "$(floor_command)"
compare bulletin100000 "bulletin of 100,000 entries against the durable floor on it" \
  "$bulletin100000_pairs" 1.5 callers.mec \
  "$(run_of bulletin100000)" "$(base_of bulletin100000)" "$bin" \
  "$(run_of bulletin100000)" "$(base_of bulletin100000)" "$(floor_command)"
if [ "$big_logs" != 0 ]; then
  compare big "1 GiB log, last session at its end, against the 1 KiB log" \
    "$big_pairs" - callers.mec \
    "$(run_of big)" "$(base_of big)" "$bin" \
    "$(run_of normal)" "$(base_of normal)" "$bin"
  compare no-session "1 GiB log without any session start against \`grep -c\` on it" \
    "$no_session_pairs" - - \
    "$(run_of no-session)" "$(base_of no-session)" "$bin" \
    "$work" - "grep -c -F Begin, $work/logs/no-session.log"
fi

echo
echo "One entry is ${entry_bytes[normal]} bytes, what one run adds to the bulletin; the" \
  "bulletins of 10,000 and 100,000 entries hold $(size "$work/bulletin10000/base/callers.mec")" \
  "and $(size "$work/bulletin100000/base/callers.mec") bytes before the run."
# Cost per 1,000 entries: the difference of the median times over the
# difference of the entries, for the program and for the floor.
per_thousand() {
  local label=$1 from=$2 to=$3 entries=$4
  awk -v label="$label" -v pa="${seconds_a[$from]}" -v qa="${seconds_a[$to]}" \
    -v pb="${seconds_b[$from]}" -v qb="${seconds_b[$to]}" -v n="$entries" 'BEGIN {
      a = (qa - pa) * 1000 * 1000 / n; b = (qb - pb) * 1000 * 1000 / n
      ratio = b > 0 ? a / b : 0
      printf "Cost per 1,000 entries %s: program %.3f ms, durable floor %.3f ms,", label, a, b
      if (b > 0) printf " ratio %.2f (bound 2: %s).\n", ratio, ratio <= 2 ? "within" : "not within"
      else printf " ratio undefined (the floor took no longer).\n" }'
}
per_thousand "from 10,000 to 100,000 entries" bulletin10000 bulletin100000 90000
echo "A spawned command's peak starts at the resident set of the timer that spawned it;" \
  "the timer's own peak was at most $timer_most KiB, so a figure near it is the timer's."
if [ "$program_peak" -le 3072 ]; then
  echo "Peak memory of the program: at most $program_peak KiB in every run (bound 3072 KiB: within)."
else
  echo "Peak memory of the program: up to $program_peak KiB (bound 3072 KiB: not within)."
fi
