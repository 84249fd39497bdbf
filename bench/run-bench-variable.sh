#!/usr/bin/env bash
# Variable-length records: zq GetData over the same records in fixed form and
# behind record descriptor words (/HostVariable, with and without blocks),
# side by side in one run, printing the speed of each form against the fixed
# one (fixed time / variable time; target >= 0.8) and checking that all three
# give the same lines.
#
# The records are those of bench/run-bench-data.sh (54 bytes, ten numeric and
# date fields written by bench/cobol/gen_data.cob), the same map, the Unix code
# tables; the variable forms are made from the fixed file by their definition
# (RDW = length + 4 and two zero bytes; blocks of at most 32,760 bytes).
#
#   bash bench/run-bench-variable.sh [RECORDS]      (default 1000000)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build-bench-data"
records=${1:-1000000}
RUNS=${RUNS:-3}

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZQ_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target zq >/dev/null

work=$(mktemp -d /tmp/zqbenchvar.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
cobc -x -O2 -I "$here/bench/cobol" -o gen_data "$here/bench/cobol/gen_data.cob"
echo "making $records host records of 54 bytes in fixed, V and VB form in $work" >&2
./gen_data "$records" host.dat
python3 - host.dat 54 <<'PY'
import struct, sys
data, size = open(sys.argv[1], 'rb').read(), int(sys.argv[2])
rdw = struct.pack('>HH', size + 4, 0)
with open('host.v', 'wb') as v:
    v.write(b''.join(rdw + data[i:i + size] for i in range(0, len(data), size)))
per_block = (32760 - 4) // (size + 4)
bdw = struct.pack('>HH', 4 + per_block * (size + 4), 0)
with open('host.vb', 'wb') as vb:
    for b in range(0, len(data), per_block * size):
        chunk = data[b:b + per_block * size]
        n = len(chunk) // size
        vb.write(struct.pack('>HH', 4 + n * (size + 4), 0) if n != per_block else bdw)
        vb.write(b''.join(rdw + chunk[i:i + size] for i in range(0, len(chunk), size)))
PY

map=(Zone s7.2 , Pack s9.2 , BinDisp i4s , Date yyyymmdd:yyyy-mm-dd , Zone 5 , Pack s5 , BinDisp i2s ,
     Pack s13.2 , Zone s3 , Date yymmdd:yyyy-mm-dd)
zq_get() {  # input output [options]
  local in=$1 out=$2
  shift 2
  "$build/zq" --jobs=1 /NoWindowDisplay /Code unix.cct GetData "$in" "$out" /HostFile Random /HostSize 54 \
    /Delimited NoCompress /MAP "${map[@]}" "$@"
}

source "$here/bench/bench_lib.bash"

report() {  # label, seconds, fixed seconds
  local rate ratio verdict
  rate=$(echo "$records / $2 / 1000000" | bc -l)
  ratio=$(echo "$3 / $2" | bc -l)
  if [ "$(echo "$ratio >= 0.8" | bc -l)" = 1 ]; then verdict="(target >= 0.80: met)"; else verdict="(target >= 0.80: NOT met)"; fi
  printf '%-26s %7.3f s %6.2f M rec/s | speed vs fixed %5.2f %s\n' "$1" "$2" "$rate" "$ratio" "$verdict"
}

t_fixed=$(best zq_get host.dat fixed.csv)
t_v=$(best zq_get host.v v.csv /HostVariable)
t_vb=$(best zq_get host.vb vb.csv /HostVariable Blocked)

echo
echo "GetData, $records records of 54 bytes, best of $RUNS"
printf '%-26s %7.3f s %6.2f M rec/s\n' "fixed records" "$t_fixed" "$(echo "$records / $t_fixed / 1000000" | bc -l)"
report "RDW records (V)" "$t_v" "$t_fixed"
report "blocked RDW records (VB)" "$t_vb" "$t_fixed"
cmp -s fixed.csv v.csv && cmp -s fixed.csv vb.csv && echo "output: identical in all three forms" ||
  echo "output: DIFFERS between the forms"
