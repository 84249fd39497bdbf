#!/usr/bin/env bash
# cluster/zq-dask against a real Dask cluster on this machine, started with
# the commands a user runs on a cluster (dask-scheduler, two dask-worker):
# a million records converted in four parts give every byte of the
# one-process run (output and unconverted-kanji log); a part that fails fails
# the job with its message and exit status and leaves no final file and no
# part file. Then the same without --scheduler (a local cluster).
# Skipped where python3-distributed is missing (scripts/install-deps.sh).
set -u
driver=$(cd "$(dirname "$0")/../.." && pwd)/cluster/zq-dask
py=/usr/bin/python3  # Debian's own, with python3-distributed
source "$(dirname "$0")/zq_env.bash" "$1"
if ! "$py" -c "import dask.distributed" 2>/dev/null || ! command -v dask-scheduler >/dev/null \
   || ! command -v dask-worker >/dev/null; then
  echo "skipped: python3-distributed is not installed"
  exit 0
fi
export ZQ_PROGRAM=$zq

pids=()
stop_cluster() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  rm -rf "$home" "$work"
}
trap stop_cluster EXIT

port=$("$py" -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
scheduler=tcp://127.0.0.1:$port
dask-scheduler --host 127.0.0.1 --port "$port" --no-dashboard >"$work/.scheduler.log" 2>&1 &
pids+=($!)
for w in 1 2; do
  dask-worker "$scheduler" --nworkers 1 --nthreads 1 --no-dashboard --host 127.0.0.1 \
    --local-directory "$work/.worker$w" >"$work/.worker$w.log" 2>&1 &
  pids+=($!)
done
"$py" - "$scheduler" <<'PY' || { fail "the cluster did not come up"; cat "$work"/.scheduler.log; finish; }
import sys
from dask.distributed import Client
client = Client(sys.argv[1], timeout=60)
client.wait_for_workers(2, timeout=60)
client.close()
PY

# A million 80-byte EBCDIC records with kanji, a few codes the tables lack.
"$py" - "$work/big.dat" 1000000 <<'PY'
import random, sys
out, n = sys.argv[1], int(sys.argv[2])
r = random.Random(11)
kanji = [bytes([0x45, 0x41 + i]) for i in range(60)]
unknown = [bytes([0x7F, 0x40 + i]) for i in range(5)]
body = [b"".join(r.choice(unknown) if r.random() < 0.01 else r.choice(kanji) for _ in range(6)) for _ in range(997)]
with open(out, "wb") as f:
    for i in range(n):
        rec = b"\xc1" + str(i).encode("cp500") + b"\x0e" + body[i % 997] + b"\x0f"
        f.write(rec + b"\x40" * (80 - len(rec)))
PY
mkdir "$work/single" "$work/cluster"
ln "$work/big.dat" "$work/single/big.dat"
ln "$work/big.dat" "$work/cluster/big.dat"

# against LABEL OUTPUT LOG ARGS...: ARGS in one process (in single/) and in
# four parts on the cluster (in cluster/) give the same OUTPUT and
# unconverted-kanji LOG ("Zqglog.txt" or "Zqplog.txt").
against() {
  local label=$1 output=$2 log=$3
  shift 3
  (cd "$work/single" && "$zq" --jobs=1 "$@" </dev/null >/dev/null 2>&1) || fail "$label: one-process run failed"
  mv "$home/$log" "$work/single/$log"
  (cd "$work/cluster" && "$driver" --scheduler "$scheduler" --parts 4 "$@" </dev/null \
     >"$work/.out" 2>"$work/.err")
  status=$?
  expect_status 0 "$label: zq-dask with a scheduler"
  cmp "$work/single/$output" "$work/cluster/$output" || fail "$label: output differs"
  cmp "$work/single/$log" "$home/$log" || fail "$label: unconverted-kanji log differs"
}
against GetText o.txt Zqglog.txt /NoWindowDisplay GetText big.dat o.txt /Code Kanjimix /EOF
ls -A "$work/cluster" | grep -qv '^big.dat$\|^o.txt$' && fail "cluster: left $(ls -A "$work/cluster")"

# A Put conversion in four parts: 200,000 lines of the text made above back
# into host records, split at line ends.
head -n 200000 "$work/single/o.txt" >"$work/single/w.txt"
ln "$work/single/w.txt" "$work/cluster/w.txt"
against PutText back.dat Zqplog.txt /NoWindowDisplay PutText w.txt back.dat /Code Kanjimix
[ "$(stat -c %s "$work/cluster/back.dat")" -eq $((200000 * 80)) ] || fail "cluster PutText: wrong size"
rm -f "$work/cluster/w.txt" "$work/cluster/back.dat"

# A part that cannot create its part file (a folder stands in its place).
mkdir "$work/cluster/p.txt.zqpart-3-of-4"
(cd "$work/cluster" && "$zq" GetText big.dat p.txt.zqpart-3-of-4 </dev/null >"$work/.want" 2>&1)
want_status=$?
(cd "$work/cluster" && "$driver" --scheduler "$scheduler" --parts 4 GetText big.dat p.txt /Code Kanjimix \
   </dev/null >"$work/.out" 2>"$work/.err")
status=$?
expect_status "$want_status" "a failed part"
err=$(cat "$work/.err")
expect_err "$(tail -n1 "$work/.want")" "a failed part"
[ -e "$work/cluster/p.txt" ] && fail "a failed part left the final file"
ls "$work/cluster" | grep -v '^p.txt.zqpart-3-of-4$' | grep -q zqpart && fail "a failed part left part files"
rmdir "$work/cluster/p.txt.zqpart-3-of-4"

# Without --scheduler: a local cluster on this machine's cores.
head -c 800000 "$work/big.dat" >"$work/cluster/small.dat"
(cd "$work/cluster" && "$zq" /NoWindowDisplay GetText small.dat s1.txt /Code Kanjimix </dev/null >/dev/null 2>&1)
(cd "$work/cluster" && "$driver" --parts 3 /NoWindowDisplay GetText small.dat s2.txt /Code Kanjimix \
   </dev/null >"$work/.out" 2>"$work/.err")
status=$?
expect_status 0 "zq-dask with a local cluster"
cmp "$work/cluster/s1.txt" "$work/cluster/s2.txt" || fail "local cluster: output differs"

# Bad driver arguments: the usage and 255.
"$driver" --parts 0 GetText x y >/dev/null 2>"$work/.err"
status=$?
err=$(cat "$work/.err")
expect_status 255 "--parts 0"
expect_err "usage: zq-dask" "--parts 0"
finish
