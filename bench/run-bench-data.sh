#!/usr/bin/env bash
# Data conversion benchmark: zq GetData and PutData side by side with
# GnuCOBOL programs (cobc -x -O2) doing the same field conversions, in one
# run, printing the ratios (COBOL time / zq time: 1 or more means zq is at
# least as fast) and checking that both give the same bytes.
#
# The host file holds 54-byte records of ten numeric and date fields as a
# COBOL program on a little-endian Unix host writes them (bench/cobol/
# gen_data.cob: zoned DISPLAY, COMP-3, COMP-5, yyyymmdd and yymmdd dates), so
# zq runs with the Unix code tables (unix.cct) and /HostFile Random.
#   GetData /Delimited NoCompress  vs  get_data.cob (edited MOVEs)   target >= 5.0
#   PutData /Delimited             vs  put_data.cob (UNSTRING, NUMVAL) target >= 5.0
# The outputs of GetData and get_data must be identical, and PutData and
# put_data must both give back the host file. Then the peak memory of zq
# (maximum resident set) on two file sizes, which must stay flat.
#
#   bash bench/run-bench-data.sh [RECORDS]      (default 1000000)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build-bench-data"
records=${1:-1000000}
RUNS=${RUNS:-3}

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZQ_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target zq >/dev/null

work=$(mktemp -d /tmp/zqbenchdata.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
for program in gen_data get_data put_data; do
  cobc -x -O2 -I "$here/bench/cobol" -o "$program" "$here/bench/cobol/$program.cob"
done

echo "making $records host records of 54 bytes ($(( records * 54 / 1000000 )) MB) in $work" >&2
./gen_data "$records" host.dat
./gen_data $(( records / 4 )) small.dat

get_map=(Zone s7.2 , Pack s9.2 , BinDisp i4s , Date yyyymmdd:yyyy-mm-dd , Zone 5 , Pack s5 , BinDisp i2s ,
         Pack s13.2 , Zone s3 , Date yymmdd:yyyy-mm-dd)
# "*" takes the whole field: display fields are wider than the default 15.
put_map=(Zone '*:s7.2' , Pack '*:s9.2' , DispBin '*:i4s' , Date yyyy-mm-dd:yyyymmdd , Zone '*:5' , Pack '*:s5' ,
         DispBin '*:i2s' , Pack '*:s13.2' , Zone '*:s3' , Date yyyy-mm-dd:yymmdd)
# One process (--jobs=1): the figures of one core, as the GnuCOBOL programs
# have; run-bench-jobs.sh measures the workers.
zq=("$build/zq" --jobs=1 /NoWindowDisplay /Code unix.cct)
get_options=(/HostFile Random /HostSize 54 /Delimited NoCompress /MAP "${get_map[@]}")
put_options=(/HostFile Random /HostSize 54 /Delimited /MAP "${put_map[@]}")
zq_get() { "${zq[@]}" GetData "$1" "$2" "${get_options[@]}"; }
zq_put() { "${zq[@]}" PutData "$1" "$2" "${put_options[@]}"; }

source "$here/bench/bench_lib.bash"

report() {  # label, zq seconds, peer label, peer seconds, target
  local rate ratio verdict
  rate=$(echo "$records / $2 / 1000000" | bc -l)
  ratio=$(echo "$4 / $2" | bc -l)
  if [ "$(echo "$ratio >= $5" | bc -l)" = 1 ]; then verdict="(target >= $5: met)"; else verdict="(target >= $5: NOT met)"; fi
  printf '%-22s %7.3f s %6.2f M rec/s | %-22s %7.3f s | ratio %5.2f %s\n' "$1" "$2" "$rate" "$3" "$4" "$ratio" "$verdict"
}

# Every output is written anew (--fresh): each tool pays for making its file,
# not for truncating the one its last run left.
t_get=$(best --fresh zq.csv zq_get host.dat zq.csv)
t_cob_get=$(best --fresh cob.csv ./get_data host.dat cob.csv)
t_put=$(best --fresh zq.dat zq_put zq.csv zq.dat)
t_cob_put=$(best --fresh cob.dat ./put_data cob.csv cob.dat)

echo
echo "Data conversions, $records records of ten numeric and date fields, best of $RUNS"
report "GetData (map)" "$t_get" "GnuCOBOL get_data" "$t_cob_get" 5.0
report "PutData (map)" "$t_put" "GnuCOBOL put_data" "$t_cob_put" 5.0
cmp -s zq.csv cob.csv && echo "GetData output: identical to GnuCOBOL's" || echo "GetData output: DIFFERS from GnuCOBOL's"
cmp -s zq.dat host.dat && echo "PutData round trip: identical host file" || echo "PutData round trip: DIFFERS"
cmp -s cob.dat host.dat && echo "GnuCOBOL round trip: identical host file" || echo "GnuCOBOL round trip: DIFFERS"

peak() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}'; }
m_small=$(peak "${zq[@]}" GetData small.dat small.csv "${get_options[@]}")
m_large=$(peak "${zq[@]}" GetData host.dat zq.csv "${get_options[@]}")
m_put_small=$(peak "${zq[@]}" PutData small.csv small.dat "${put_options[@]}")
m_put_large=$(peak "${zq[@]}" PutData zq.csv zq.dat "${put_options[@]}")
echo
echo "Peak memory of zq (maximum resident set):"
printf '  GetData %9d records: %6d KiB\n' $(( records / 4 )) "$m_small"
printf '  GetData %9d records: %6d KiB\n' "$records" "$m_large"
printf '  PutData %9d records: %6d KiB\n' $(( records / 4 )) "$m_put_small"
printf '  PutData %9d records: %6d KiB\n' "$records" "$m_put_large"
if [ $(( m_large - m_small )) -lt 4096 ] && [ $(( m_put_large - m_put_small )) -lt 4096 ]; then
  echo "  flat as the size grows (< 4 MiB apart)"
else
  echo "  NOT flat"
fi
