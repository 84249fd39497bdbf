#!/usr/bin/env bash
# Text conversion benchmark: builds Release, makes >= 200 MB of 80-byte host
# records, and runs zq side by side with its peers in one run, printing
# throughput ratios (peer time / zq time: above 1 means zq is faster):
#   GetText /Code Ank       vs  dd conv=ascii,unblock cbs=80   (target >= 1.5)
#   GetText /Code Ank       vs  cp                             (target >= 0.9)
#   GetText /Code Kanjimix  vs  iconv -f IBM930 -t CP932       (target >= 3.0)
#   PutText /Code Ank       vs  dd conv=ebcdic,block cbs=80    (target >= 1.5)
#   PutText /Code Kanjimix  vs  iconv -f CP932 -t IBM930       (target >= 1.0)
# and the peak memory (maximum resident set) of zq on two file sizes, which
# must stay flat as the size grows. Each timing is the median of $RUNS runs, taken in
# turn with its peer.
#
#   bash bench/run-bench.sh [MEGABYTES]      (default 208)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build-bench"
megabytes=${1:-208}
RUNS=${RUNS:-5}
records=$(( megabytes * 1000 * 1000 / 80 ))

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZQ_TESTS=OFF -DZQ_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target zq bench_text >/dev/null

zq="$build/zq"
# A RAM file system when there is room, so that disk write-back does not
# decide the figures; every program runs in the same place.
base=/tmp
if [ -d /dev/shm ] && [ "$(df -Pk /dev/shm | awk 'NR==2 {print $4}')" -gt $(( megabytes * 8 * 1024 )) ]; then
  base=/dev/shm
fi
work=$(mktemp -d "$base/zqbench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

echo "making $records records of 80 bytes ($(( records * 80 / 1000000 )) MB) in $work" >&2
"$build/bench_text" ank "$records" ank.dat
"$build/bench_text" kanji "$records" kanji.dat
"$build/bench_text" ank $(( records / 8 )) small.dat
"$build/bench_text" ank 1 tiny.dat

source "$here/bench/bench_lib.bash"

# Medians of $RUNS runs of two commands taken in turn (A B A B ...), after one
# warm-up each, so that a drift of the machine's speed hits both alike.
# Usage: pair "zq command words" "peer command words"; sets $ta and $tb.
pair() {
  local a=() b=() i
  read -r -a a <<<"$1"
  read -r -a b <<<"$2"
  once "${a[@]}" >/dev/null; once "${b[@]}" >/dev/null
  : >"$work/.ta"; : >"$work/.tb"
  for i in $(seq 1 "$RUNS"); do
    once "${a[@]}" >>"$work/.ta"
    once "${b[@]}" >>"$work/.tb"
  done
  ta=$(median <"$work/.ta")
  tb=$(median <"$work/.tb")
}

# One process (--jobs=1): these are the figures of one core; run-bench-jobs.sh
# measures the workers.
zqrun() { "$zq" --jobs=1 /NoWindowDisplay "$@"; }
dd_ascii() { dd if=ank.dat of=dd.txt conv=ascii,unblock cbs=80 bs=1M status=none; }
dd_ebcdic() { dd if=ank.txt of=dd.dat conv=ebcdic,block cbs=80 bs=1M status=none; }
iconv_get() { iconv -f IBM930 -t CP932 kanji.dat >iconv.txt; }
iconv_put() { iconv -f CP932 -t IBM930 kanji.txt >iconv.dat; }

report() {  # label, zq seconds, peer label, peer seconds, target
  local mbps ratio verdict
  mbps=$(echo "$megabytes / $2" | bc -l)
  ratio=$(echo "$4 / $2" | bc -l)
  verdict=""
  if [ -n "${5:-}" ]; then
    if [ "$(echo "$ratio >= $5" | bc -l)" = 1 ]; then verdict="  (target >= $5: met)"; else verdict="  (target >= $5: NOT met)"; fi
  fi
  printf '%-24s %7.3f s %8.1f MB/s | %-28s %7.3f s | ratio %5.2f%s\n' "$1" "$2" "$mbps" "$3" "$4" "$ratio" "$verdict"
}

pair "zqrun GetText tiny.dat tiny.txt" "true"; t_start=$ta
pair "zqrun GetText ank.dat ank.txt" "dd_ascii"; t_get=$ta; t_dd=$tb
pair "zqrun GetText ank.dat ank.txt" "cp ank.dat cp.dat"; t_getc=$ta; t_cp=$tb
pair "zqrun GetText kanji.dat kanji.txt /Code Kanjimix" "iconv_get"; t_getk=$ta; t_iconv=$tb
pair "zqrun PutText ank.txt back.dat" "dd_ebcdic"; t_put=$ta; t_ddput=$tb
pair "zqrun PutText kanji.txt kback.dat /Code Kanjimix" "iconv_put"; t_putk=$ta; t_iconvput=$tb

echo
echo "Text conversions, $megabytes MB of 80-byte records, medians of $RUNS runs taken in turn with the peer"
report "GetText Ank" "$t_get" "dd conv=ascii,unblock" "$t_dd" 1.5
report "GetText Ank" "$t_getc" "cp" "$t_cp" 0.9
report "GetText Kanjimix (IBM)" "$t_getk" "iconv IBM930->CP932" "$t_iconv" 3.0
report "PutText Ank" "$t_put" "dd conv=ebcdic,block" "$t_ddput" 1.5
report "PutText Kanjimix (IBM)" "$t_putk" "iconv CP932->IBM930" "$t_iconvput" 1.0

# The program's own start-up (loading its libraries, the system file and the
# code tables) is part of every zq figure above; without it:
echo
printf 'zq start-up (one 80-byte record): %.3f s; the same ratios without it:\n' "$t_start"
net() { echo "$1 - $t_start" | bc -l; }
report "GetText Ank" "$(net "$t_get")" "dd conv=ascii,unblock" "$t_dd" 1.5
report "GetText Ank" "$(net "$t_getc")" "cp" "$t_cp" 0.9
report "GetText Kanjimix (IBM)" "$(net "$t_getk")" "iconv IBM930->CP932" "$t_iconv" 3.0
report "PutText Ank" "$(net "$t_put")" "dd conv=ebcdic,block" "$t_ddput" 1.5
report "PutText Kanjimix (IBM)" "$(net "$t_putk")" "iconv CP932->IBM930" "$t_iconvput" 1.0

# The round trips give back the host files.
cmp -s back.dat ank.dat && echo "round trip Ank: identical" || echo "round trip Ank: DIFFERS"
cmp -s kback.dat kanji.dat && echo "round trip Kanjimix: identical" || echo "round trip Kanjimix: DIFFERS"

peak() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}'; }
m_small=$(peak "$zq" --jobs=1 /NoWindowDisplay GetText small.dat small.txt /Code Kanjimix)
m_large=$(peak "$zq" --jobs=1 /NoWindowDisplay GetText kanji.dat kanji.txt /Code Kanjimix)
m_put=$(peak "$zq" --jobs=1 /NoWindowDisplay PutText kanji.txt kback.dat /Code Kanjimix)
echo
echo "Peak memory (maximum resident set):"
printf '  GetText Kanjimix %5d MB file: %6d KiB\n' $(( megabytes / 8 )) "$m_small"
printf '  GetText Kanjimix %5d MB file: %6d KiB\n' "$megabytes" "$m_large"
printf '  PutText Kanjimix %5d MB file: %6d KiB\n' "$megabytes" "$m_put"
if [ $(( m_large - m_small )) -lt 4096 ]; then echo "  flat as the size grows (< 4 MiB apart)"; else echo "  NOT flat"; fi
