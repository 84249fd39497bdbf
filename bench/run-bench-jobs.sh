#!/usr/bin/env bash
# All cores: zq with one process (--jobs=1) against zq with two workers
# (--jobs=2) on the same large file, in one run, printing the speed-up
# (one-process time / two-worker time; target >= 1.8 on a 2-core machine) and
# checking that both outputs are the same bytes:
#   GetText /Code Kanjimix   80-byte IBM host records with kanji (bench_text)
#   GetData /Delimited       54-byte COBOL records of numeric and date fields
#                            (bench/cobol/gen_data.cob, the map of
#                            run-bench-data.sh)
#   PutText /Code Kanjimix   the text GetText made, back into host records
#   PutData /Delimited       the CSV GetData made, back into the COBOL records
#                            (split at line ends)
# Each timing is the median of $RUNS (default 5) runs taken in turn (1 2 1 2 ...), and
# each speed-up the median of the ratios of the runs taken together. The
# load average is printed before and after: the figures mean something only
# on a machine nobody else is using, as the speed-up needs the second core.
# For the Get commands the two halves of the file, converted at once by two
# one-process runs into files of their own, give a reference: what two cores
# of this machine give this work at the moment with no order to keep (two
# start-ups and nothing merged; the workers may come out above it).
#
#   bash bench/run-bench-jobs.sh [RECORDS]      (default 2000000)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build-bench"
records=${1:-2000000}
RUNS=${RUNS:-5}

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZQ_TESTS=OFF -DZQ_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target zq bench_text >/dev/null

base=/tmp
if [ -d /dev/shm ] && [ "$(df -Pk /dev/shm | awk 'NR==2 {print $4}')" -gt $(( records * 80 * 5 / 1024 )) ]; then
  base=/dev/shm
fi
work=$(mktemp -d "$base/zqbenchjobs.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
cobc -x -O2 -I "$here/bench/cobol" -o gen_data "$here/bench/cobol/gen_data.cob"
echo "making $records records of 80 bytes (kanji) and of 54 bytes (numbers) in $work" >&2
"$build/bench_text" kanji "$records" kanji.dat
./gen_data "$records" host.dat
# The two halves of each file, at a record boundary, for the reference below.
half=$(( records / 2 ))
head -c $(( half * 80 )) kanji.dat >kanji1.dat
tail -c +$(( half * 80 + 1 )) kanji.dat >kanji2.dat
head -c $(( half * 54 )) host.dat >host1.dat
tail -c +$(( half * 54 + 1 )) host.dat >host2.dat

zq="$build/zq"
get_map=(Zone s7.2 , Pack s9.2 , BinDisp i4s , Date yyyymmdd:yyyy-mm-dd , Zone 5 , Pack s5 , BinDisp i2s ,
         Pack s13.2 , Zone s3 , Date yymmdd:yyyy-mm-dd)
text() { "$zq" "--jobs=$1" /NoWindowDisplay GetText kanji.dat "text$1.txt" /Code Kanjimix; }
data() {
  "$zq" "--jobs=$1" /NoWindowDisplay /Code unix.cct GetData host.dat "data$1.csv" /HostFile Random /HostSize 54 \
    /Delimited NoCompress /MAP "${get_map[@]}"
}
# The reference for a split on this machine: the file's two halves converted
# at once by two one-process runs, each into a file of its own (no order to
# keep, nothing held, nothing merged). What --jobs=2 has below it is the cost
# of the ordered output; on a busy host both fall together.
halves() {
  local f=$1 a b
  "$f" 1 1 & a=$!
  "$f" 1 2 & b=$!
  wait "$a" && wait "$b"
}
texthalf() { "$zq" --jobs=1 /NoWindowDisplay GetText "kanji$2.dat" "half$2.txt" /Code Kanjimix; }
datahalf() {
  "$zq" --jobs=1 /NoWindowDisplay /Code unix.cct GetData "host$2.dat" "half$2.csv" /HostFile Random /HostSize 54 \
    /Delimited NoCompress /MAP "${get_map[@]}"
}
texthalves() { halves texthalf; }
datahalves() { halves datahalf; }
# The put map of run-bench-data.sh ("*" takes the whole field).
put_map=(Zone '*:s7.2' , Pack '*:s9.2' , DispBin '*:i4s' , Date yyyy-mm-dd:yyyymmdd , Zone '*:5' , Pack '*:s5' ,
         DispBin '*:i2s' , Pack '*:s13.2' , Zone '*:s3' , Date yyyy-mm-dd:yymmdd)
puttext() { "$zq" "--jobs=$1" /NoWindowDisplay PutText text1.txt "put$1.dat" /Code Kanjimix; }
putdata() {
  "$zq" "--jobs=$1" /NoWindowDisplay /Code unix.cct PutData data1.csv "back$1.dat" /HostFile Random /HostSize 54 \
    /Delimited /MAP "${put_map[@]}"
}

source "$here/bench/bench_lib.bash"

# compare LABEL FUNCTION OUTPUT [HALVES]: --jobs=1 and --jobs=2 (and the
# HALVES function, the reference) taken in turn, $RUNS times. The times are
# medians; the speed-up is the median of each turn's own ratio, so that a
# host that slows down or speeds up for a while weighs on both sides of a
# ratio alike. OUTPUT names the run's output with %d for the number of jobs;
# it is removed before each run (not timed), so that no run pays for
# truncating the last run's file.
compare() {
  local label=$1 f=$2 out=$3 halves=${4:-} one=() two=() both=() i t1 t2 t3 ratio verdict reference=""
  local ratios=() references=()
  run() { rm -f "$(printf "$out" "$1")"; once "$f" "$1"; }
  run_halves() { rm -f half1.* half2.*; once "$halves"; }
  run 1 >/dev/null; run 2 >/dev/null
  for i in $(seq 1 "$RUNS"); do
    one+=("$(run 1)")
    two+=("$(run 2)")
    ratios+=("$(echo "${one[-1]} / ${two[-1]}" | bc -l)")
    if [ -n "$halves" ]; then
      both+=("$(run_halves)")
      references+=("$(echo "${one[-1]} / ${both[-1]}" | bc -l)")
    fi
  done
  t1=$(printf '%s\n' "${one[@]}" | median)
  t2=$(printf '%s\n' "${two[@]}" | median)
  ratio=$(printf '%s\n' "${ratios[@]}" | median)
  if [ "$(echo "$ratio >= 1.8" | bc -l)" = 1 ]; then verdict="(target >= 1.8: met)"; else verdict="(target >= 1.8: NOT met)"; fi
  if [ -n "$halves" ]; then
    t3=$(printf '%s\n' "${both[@]}" | median)
    reference=$(printf '; two halves at once %.3f s: %.2f (no order kept)' "$t3" \
      "$(printf '%s\n' "${references[@]}" | median)")
  fi
  printf '%-24s --jobs=1 %7.3f s | --jobs=2 %7.3f s | speed-up %5.2f %s%s\n' "$label" "$t1" "$t2" "$ratio" "$verdict" \
    "$reference"
}

# What two processes get here at all: sha256sum of the kanji file alone and
# two at once (2.00 on an idle 2-core machine). The speed-ups below are
# bounded by it.
spin() { sha256sum kanji.dat >/dev/null; }
spin2() { spin & spin & wait; }
cpu_one=$(for i in 1 2 3; do once spin; done | median)
cpu_two=$(for i in 1 2 3; do once spin2; done | median)
echo "cores: $(nproc); load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf 'two CPU-bound processes at once run %.2fx as fast as one here (2.00 when two cores are free)\n' \
  "$(echo "2 * $cpu_one / $cpu_two" | bc -l)"
compare "GetText Kanjimix" text 'text%d.txt' texthalves
compare "GetData /Delimited" data 'data%d.csv' datahalves
compare "PutText Kanjimix" puttext 'put%d.dat'
compare "PutData /Delimited" putdata 'back%d.dat'
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
cpu() {  # user+sys seconds of a run, its workers included (bash's time counts children)
  local TIMEFORMAT='%U %S'
  { time "$@" >/dev/null 2>&1; } 2>&1 | awk '{ print $1 + $2 }'
}
printf 'CPU seconds (user+sys, workers included): GetText %s / %s, GetData %s / %s (--jobs=1 / --jobs=2)\n' \
  "$(cpu text 1)" "$(cpu text 2)" "$(cpu data 1)" "$(cpu data 2)"
cmp -s text1.txt text2.txt && echo "GetText outputs: identical" || echo "GetText outputs: DIFFER"
cmp -s data1.csv data2.csv && echo "GetData outputs: identical" || echo "GetData outputs: DIFFER"
cat half1.csv half2.csv | cmp -s - data1.csv && echo "GetData halves: the same lines" || echo "GetData halves: DIFFER"
cmp -s put1.dat put2.dat && echo "PutText outputs: identical" || echo "PutText outputs: DIFFER"
cmp -s back1.dat back2.dat && echo "PutData outputs: identical" || echo "PutData outputs: DIFFER"
cmp -s back1.dat host.dat && echo "PutData round trip: identical host file" || echo "PutData round trip: DIFFERS"
