#!/usr/bin/env bash
# A conversion spread over worker processes (--jobs=N) or parts (--part=K/N,
# --join-parts=N) gives what the one-process run gives: output bytes, the
# unconverted-kanji log, the messages, "ZQ.ERR" and the exit status, on
# success, on a failure in the middle (a write past `ulimit -f`) and on a
# cancel (SIGINT). Each pair of runs works in a folder of its own with the
# same relative output name, so that even the title lines agree.
set -u
source "$(dirname "$0")/zq_env.bash" "$1"

# 200,000 EBCDIC records of 80 bytes: a number, then kanji between SO and SI,
# a few of them codes the tables lack (for the log).
python3 - base.dat 200000 <<'PY'
import random, sys
out, n = sys.argv[1], int(sys.argv[2])
r = random.Random(7)
kanji = [bytes([0x45, 0x41 + i]) for i in range(60)] + [bytes([0x44, 0x81 + i]) for i in range(10)]
unknown = [bytes([0x7F, 0x40 + i]) for i in range(5)]
with open(out, "wb") as f:
    for i in range(n):
        rec = bytearray(b"\xc1\xc2\xc3" + str(i).encode("cp500") + b"\x0e")
        for _ in range(8):
            rec += r.choice(unknown) if r.random() < 0.002 else r.choice(kanji)
        rec += b"\x0f"
        rec += b"\x40" * (80 - len(rec))
        f.write(rec)
PY
# The same with a short last record (the record-length warning, a padded record).
cp base.dat short.dat
printf '\xc1\xc2\x0e\x45\x41' >>short.dat
# Windows text for the Put commands: 200,000 lines of a number, a TAB and
# kanji, ended by CR LF or LF, now and then the circled one (0x8740, no host
# code: the log), and a last line without line end.
python3 - put.txt 200000 <<'PY'
import random, sys
out, n = sys.argv[1], int(sys.argv[2])
r = random.Random(5)
kanji = ["漢字", "変換", "日本", "東京", "試験"]
with open(out, "wb") as f:
    for i in range(n):
        b = ("%d,\t" % i + "".join(r.choice(kanji) for _ in range(4))).encode("cp932")
        if r.random() < 0.002:
            b += b"\x87\x40"
        f.write(b + b"x" * (i % 11) + (b"\r\n" if i % 5 else b"\n"))
    f.write(b"9,last")
PY
# The same with a 0x1A in the last eighth of the file, text after it.
python3 - put.txt eof.txt <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
at = data.index(b"\n", len(data) * 7 // 8) + 1
open(sys.argv[2], "wb").write(data[:at] + b"\x1a" + data[at:])
PY

# fresh DIR: an empty folder with the inputs linked in (a '/' would start an
# option, and plain names keep the title lines of two folders alike).
fresh() {
  rm -rf "$1" && mkdir "$1"
  local f
  for f in base.dat short.dat big.dat txt.txt put.txt eof.txt putbig.txt; do
    [ -e "$work/$f" ] && ln "$work/$f" "$1/$f"
  done
}

# both JOBS LABEL ARGS...: runs ARGS with --jobs=1 in one/ and --jobs=JOBS in
# many/, and compares everything the runs leave.
both() {
  local jobs=$1 label=$2
  shift 2
  local d
  for d in one many; do
    fresh "$work/$d"
    rm -f "$home/ZQ.ERR" "$home/Zqglog.txt" "$home/Zqplog.txt"
    local j=1
    [ "$d" = many ] && j=$jobs
    (cd "$work/$d" && "$zq" "--jobs=$j" "$@" </dev/null >.out 2>.err; echo $? >.status)
    [ -f "$home/Zqglog.txt" ] && mv "$home/Zqglog.txt" "$work/$d/.log"
    [ -f "$home/Zqplog.txt" ] && mv "$home/Zqplog.txt" "$work/$d/.plog"
    [ -f "$home/ZQ.ERR" ] && cut -c22- "$home/ZQ.ERR" >"$work/$d/.zqerr"  # without the time stamp
  done
  local f
  for f in .status .err .log .plog .zqerr o.txt; do
    if [ -e "$work/one/$f" ] || [ -e "$work/many/$f" ]; then
      cmp -s "$work/one/$f" "$work/many/$f" || fail "$label: $f differs (jobs 1 and $jobs)"
    fi
  done
}

both 2 "GetText Kanjimix, short last record, EOF" /NoWindowDisplay GetText short.dat o.txt /Code Kanjimix /EOF
[ -s "$work/many/.log" ] && grep -q $'\r$' "$work/many/.log" || fail "Kanjimix: no unconverted-kanji log"
[ "$(tail -c1 "$work/many/o.txt" | od -An -tx1 | tr -d ' ')" = 1a ] || fail "Kanjimix: no end mark"
head -c -1 "$work/many/o.txt" >"$work/txt.txt"  # a Windows text file for PutText
both 4 "GetText Ank with a limit inside a later chunk" /NoWindowDisplay GetText base.dat o.txt /Code Ank /LIMit 60000
[ "$(wc -l <"$work/many/o.txt")" -eq 60000 ] || fail "limit: $(wc -l <"$work/many/o.txt") lines"
# SysRecNum counts from the chunk's first record as in the whole file: a map
# drops record 60001 and ends the file after record 61000 (both in a chunk
# after the first).
map=(/MAP '{Didoz' '98}{Main:Proc}{Select' 'Int}BY' '~SysRecNum{Case' '60001}{Quit' 'RecSkip}{Case'
     '61000}{Quit' 'RecDone,EOF}{EndSelect}Ank' '3' ',' 'Kanji' '20' ',' 'Ank' '6{EndProc}')
both 4 "GetData with SysRecNum and Quit EOF" /NoWindowDisplay GetData base.dat o.txt /HostSize 80 /Delimited "${map[@]}"
[ "$(wc -l <"$work/many/o.txt")" -eq 60999 ] || fail "GetData map: $(wc -l <"$work/many/o.txt") lines, wanted 60999"
both 2 "GetData /HostFile Random on an EUC host" /NoWindowDisplay /Code unix.cct GetData base.dat o.txt \
  /HostFile Random /HostSize 80 /Delimited /MAP Ank 12 , Kanji 20
both 2 "GetRand" /NoWindowDisplay GetRand short.dat o.txt /HostSize 80 /Size 40 /MAP Ank 6 , Kanji 30
# The lines of a Shift-JIS host split at their line ends as Windows lines do
# (CR LF and LF, TAB expansion, the last line without line end); under
# HostEOF the 0x1A in the last eighth of the file ends the data.
both 4 "GetText from a Shift-JIS host, HostTabExpand" /NoWindowDisplay /Code windows.cct GetText put.txt o.txt \
  /HostTabExpand 4
[ "$(wc -l <"$work/many/o.txt")" -eq 200001 ] || fail "Shift-JIS host lines: $(wc -l <"$work/many/o.txt") lines"
both 3 "GetText from a Shift-JIS host, HostEOF" /NoWindowDisplay /Code windows.cct GetText eof.txt o.txt /HostEOF
lines=$(wc -l <"$work/many/o.txt")
[ "$lines" -gt 150000 ] && [ "$lines" -lt 190000 ] || fail "Shift-JIS host, HostEOF: $lines lines"
both 3 "GetData /HostFile Data /HostDelimited from a Shift-JIS host" /NoWindowDisplay /Code windows.cct GetData \
  put.txt o.txt /HostFile Data /HostDelimited /Delimited /MAP Ank 8 , Kanji 20
[ -s "$work/many/o.txt" ] || fail "GetData from Shift-JIS host lines: no output"
# Put commands split their Windows input at line ends.
both 4 "PutText Kanjimix" /NoWindowDisplay PutText put.txt o.txt /Code Kanjimix
grep -q "8740" "$work/many/.plog" || fail "PutText Kanjimix: no unconverted-kanji log"
[ "$(stat -c %s "$work/many/o.txt")" -eq $((200001 * 80)) ] || fail "PutText Kanjimix: $(stat -c %s "$work/many/o.txt") bytes"
both 4 "PutText Ank with a limit inside a later chunk" /NoWindowDisplay PutText put.txt o.txt /Code Ank /LIMit 60000
[ "$(stat -c %s "$work/many/o.txt")" -eq $((60000 * 80)) ] || fail "PutText limit: $(stat -c %s "$work/many/o.txt") bytes"
# Under EOF the 0x1A in the last chunk ends the data; a Shift-JIS host gets
# its lines and one end mark after the last.
both 4 "PutText to a Shift-JIS host, EOF, HostEOF" /NoWindowDisplay /Code windows.cct PutText eof.txt o.txt /EOF /HostEOF
[ "$(tr -cd '\032' <"$work/many/o.txt" | wc -c)" -eq 1 ] || fail "Shift-JIS host: not one end mark"
[ "$(tail -c1 "$work/many/o.txt" | od -An -tx1 | tr -d ' ')" = 1a ] || fail "Shift-JIS host: no end mark at the end"
lines=$(wc -l <"$work/many/o.txt")
[ "$lines" -gt 150000 ] && [ "$lines" -lt 190000 ] || fail "Shift-JIS host, EOF: $lines lines"
# SysRecNum and the record numbers count from the file start: the map drops
# record 60001 and ends the file after record 61000 (in a later chunk).
map=(/MAP '{Didoz' '98}{Main:Proc}{Select' 'Int}BY' '~SysRecNum{Case' '60001}{Quit' 'RecSkip}{Case'
     '61000}{Quit' 'RecDone,EOF}{EndSelect}Ank' '8' ',' 'Kanji' '20{EndProc}')
both 4 "PutData delimited with SysRecNum and Quit EOF" /NoWindowDisplay PutData put.txt o.txt /HostSize 28 \
  /Delimited "${map[@]}"
[ "$(stat -c %s "$work/many/o.txt")" -eq $((60999 * 28)) ] || fail "PutData map: $(stat -c %s "$work/many/o.txt") bytes"
grep -q "8740" "$work/many/.plog" || fail "PutData: no unconverted-kanji log"
both 2 "PutRand" /NoWindowDisplay PutRand put.txt o.txt /HostSize 40 /Size 30 /MAP Ank 10 , Kanji 20
# Blocked variable-length host records span lines: converted whole.
both 4 "PutText /HostVariable Blocked (runs whole)" /NoWindowDisplay PutText put.txt o.txt /Code Kanjimix \
  /HostVariable Blocked 512
[ "$(cat "$work/many/.status")" -eq 0 ] && [ -s "$work/many/o.txt" ] || fail "PutText /HostVariable: no output"

# A failure in the middle: the output may not grow past 2,000 KiB (inside the
# first chunk: a worker fails) or 5,000 KiB (GetText) / 12,000 KiB (PutText)
# (inside a later chunk: a worker fails as it writes at its turn).
for run in "2000 GetText base.dat" "5000 GetText base.dat" "2000 PutText put.txt" "12000 PutText put.txt"; do
  read -r limit command input <<<"$run"
  for d in one many; do
    fresh "$work/$d"
    rm -f "$home/ZQ.ERR"
    j=1
    [ "$d" = many ] && j=2
    (cd "$work/$d" && ulimit -f "$limit" && "$zq" "--jobs=$j" /NoWindowDisplay "$command" "$input" o.txt \
       /Code Kanjimix </dev/null >.out 2>.err; echo $? >.status)
    cut -c22- "$home/ZQ.ERR" >"$work/$d/.zqerr"
  done
  [ "$(cat "$work/one/.status")" -ne 0 ] || fail "$command ulimit $limit: the run did not fail"
  size=$(stat -c %s "$work/one/o.txt")
  [ "$size" -eq $((limit * 1024)) ] || fail "$command ulimit $limit: $size bytes left"
  for f in .status .err .zqerr o.txt; do
    cmp -s "$work/one/$f" "$work/many/$f" || fail "$command ulimit $limit: $f differs"
  done
done

# Parts: their concatenation is the whole output, the end mark only in the
# last; the join gives the whole run's output and log and removes the parts.
fresh "$work/parts"
for k in 1 2 3; do
  (cd "$work/parts" && "$zq" "--part=$k/3" /NoWindowDisplay GetText short.dat o.txt /Code Kanjimix /EOF \
     </dev/null >/dev/null 2>&1) || fail "part $k/3 failed"
done
both 2 "reference for the parts" /NoWindowDisplay GetText short.dat o.txt /Code Kanjimix /EOF
cat "$work"/parts/o.txt.zqpart-{1,2,3}-of-3 | cmp -s - "$work/one/o.txt" || fail "parts: concatenation differs"
for k in 1 2; do
  [ "$(tail -c1 "$work/parts/o.txt.zqpart-$k-of-3" | od -An -tx1 | tr -d ' ')" != 1a ] || fail "part $k has an end mark"
  [ -s "$work/parts/o.txt.zqpart-$k-of-3" ] || fail "part $k is empty"
done
rm -f "$home/Zqglog.txt"
(cd "$work/parts" && "$zq" --join-parts=3 /NoWindowDisplay GetText short.dat o.txt /Code Kanjimix /EOF \
   </dev/null >/dev/null 2>&1) || fail "join failed"
cmp -s "$work/parts/o.txt" "$work/one/o.txt" || fail "join: output differs"
cmp -s "$home/Zqglog.txt" "$work/one/.log" || fail "join: log differs"
ls "$work/parts" | grep -q zqpart && fail "join: part files left"
# Put parts: PutData /Delimited in three parts, joined, gives the whole
# run's host file and log. The map's Quit EOF (record 61000) falls in part 1,
# which says so: the join ends there and leaves out what parts 2 and 3 made.
for k in 1 2 3; do
  (cd "$work/parts" && "$zq" "--part=$k/3" /NoWindowDisplay PutData put.txt pd.dat /HostSize 28 /Delimited \
     "${map[@]}" </dev/null >/dev/null 2>&1) || fail "PutData part $k/3 failed"
done
for k in 1 2; do
  [ -s "$work/parts/pd.dat.zqpart-$k-of-3" ] || fail "PutData: part $k is empty"
done
rm -f "$home/Zqplog.txt"
(cd "$work/parts" && "$zq" --join-parts=3 /NoWindowDisplay PutData put.txt pd.dat /HostSize 28 /Delimited \
   "${map[@]}" </dev/null >/dev/null 2>&1) || fail "PutData join failed"
mv "$home/Zqplog.txt" "$work/parts/.plog"
(cd "$work/one" && "$zq" --jobs=1 /NoWindowDisplay PutData put.txt pd.dat /HostSize 28 /Delimited "${map[@]}" \
   </dev/null >/dev/null 2>&1)
cmp -s "$work/parts/pd.dat" "$work/one/pd.dat" || fail "PutData parts: joined output differs"
cmp -s "$work/parts/.plog" "$home/Zqplog.txt" || fail "PutData parts: joined log differs"
# The lines of an EUC host split into parts as well.
for k in 1 2; do
  (cd "$work/parts" && "$zq" "--part=$k/2" /NoWindowDisplay /Code unix.cct GetText txt.txt back.txt \
     </dev/null >/dev/null 2>&1) || fail "EUC GetText part $k/2 failed"
done
[ -s "$work/parts/back.txt.zqpart-1-of-2" ] || fail "EUC GetText: part 1 is empty"
(cd "$work/parts" && "$zq" --join-parts=2 /NoWindowDisplay /Code unix.cct GetText txt.txt back.txt \
   </dev/null >/dev/null 2>&1) || fail "EUC GetText join failed"
(cd "$work/one" && "$zq" /NoWindowDisplay /Code unix.cct GetText txt.txt back.txt </dev/null >/dev/null 2>&1)
[ -s "$work/one/back.txt" ] || fail "EUC GetText: no output"
cmp -s "$work/parts/back.txt" "$work/one/back.txt" || fail "EUC GetText parts: joined output differs"
# A conversion that does not split (blocked variable-length host records) is
# done whole by the last part.
variable=(/NoWindowDisplay PutText put.txt var.dat /Code Kanjimix /HostVariable Blocked 512)
for k in 1 2; do
  (cd "$work/parts" && "$zq" "--part=$k/2" "${variable[@]}" </dev/null >/dev/null 2>&1) ||
    fail "PutText /HostVariable part $k/2 failed"
done
[ -s "$work/parts/var.dat.zqpart-1-of-2" ] && fail "PutText /HostVariable: part 1 is not empty"
(cd "$work/parts" && "$zq" --join-parts=2 "${variable[@]}" </dev/null >/dev/null 2>&1) ||
  fail "PutText /HostVariable join failed"
(cd "$work/one" && "$zq" "${variable[@]}" </dev/null >/dev/null 2>&1)
[ -s "$work/one/var.dat" ] || fail "PutText /HostVariable: no output"
cmp -s "$work/parts/var.dat" "$work/one/var.dat" || fail "PutText /HostVariable parts: joined output differs"
# A missing part fails the join with its message.
run --join-parts=2 GetText short.dat 'parts\none.txt'
[ "$status" -ne 0 ] || fail "join without parts succeeded"
expect_err "分割変換の部分ファイルが読めません．" "join without parts"

# Bad switch values: their own message, status 255, nothing converted.
for bad in --jobs=0 --jobs=65 --jobs=x --jobs --part=3/2 --part=0/2 --part=1 --part=1/10000 --join-parts=0; do
  run "$bad" /NoWindowDisplay GetText base.dat bad.txt
  expect_status 255 "$bad"
  case $bad in
    --jobs*) expect_err "--jobs=N の N には 1 から 64 までの数を指定してください．" "$bad" ;;
    --part*) expect_err "--part=K/N の K と N には" "$bad" ;;
    *) expect_err "--join-parts=N の N には" "$bad" ;;
  esac
  [ -e "$work/bad.txt" ] && fail "$bad: converted all the same"
done

# whole_prefix LABEL OUTPUT WHOLE RECORD: what is left in OUTPUT is a prefix
# of WHOLE ending at a record's end; RECORD: crlf (lines) or the length of a
# fixed record.
whole_prefix() {
  local label=$1 out=$2 whole=$3 record=$4 size
  size=$(stat -c %s "$out")
  if [ "$record" = crlf ]; then
    [ "$size" -eq 0 ] || [ "$(tail -c2 "$out" | od -An -tx1 | tr -d ' ')" = 0d0a ] ||
      fail "$label: output ends mid-line"
  else
    [ $((size % record)) -eq 0 ] || fail "$label: $size bytes, not whole records"
  fi
  cmp -s -n "$size" "$out" "$whole" || fail "$label: not a prefix of the whole output"
}

# Cancel: SIGINT stops the run and its workers; both runs end alike and leave
# a prefix of the whole output that ends with a whole record. The inputs are
# large enough to be still converting when the first output is seen.
# cancel LABEL WHOLE RECORD ARGS...: runs ARGS (output o.txt) with --jobs=1
# and --jobs=2, interrupts each once it has put out something, and compares
# what is left with the whole output WHOLE; RECORD: crlf (lines) or the
# length of a fixed record.
cancel() {
  local label=$1 whole=$2 record=$3
  shift 3
  local d j pid children stopped c
  for d in one many; do
    fresh "$work/$d"
    j=1
    [ "$d" = many ] && j=2
    (cd "$work/$d" && exec "$zq" "--jobs=$j" "$@" </dev/null >.out 2>.err) &
    pid=$!
    for _ in $(seq 600); do
      [ -s "$work/$d/o.txt" ] && break
      sleep 0.05
    done
    children=$(pgrep -P "$pid" | tr '\n' ' ')
    kill -INT "$pid"
    local start=$(date +%s%N)
    wait "$pid"
    echo $? >"$work/$d/.status"
    stopped=$((($(date +%s%N) - start) / 1000000))
    [ "$stopped" -lt 1000 ] || fail "$label: cancel with --jobs=$j: stopped after $stopped ms"
    [ "$j" -eq 1 ] || [ -n "$children" ] || fail "$label: no worker was running"
    for c in $children; do kill -0 "$c" 2>/dev/null && fail "$label: worker $c still runs"; done
    grep -qF "処理を中止しました．" "$work/$d/.err" || fail "$label: cancel with --jobs=$j: no message"
    whole_prefix "$label: cancel --jobs=$j" "$work/$d/o.txt" "$whole" "$record"
  done
  cmp -s "$work/one/.status" "$work/many/.status" || fail "$label: exit status differs"
}
for _ in 1 2 3 4; do cat base.dat base.dat base.dat base.dat; done >big.dat
(cd "$work" && "$zq" --jobs=1 /NoWindowDisplay GetText big.dat whole.txt /Code Kanjimix </dev/null >/dev/null 2>&1)
cancel "GetText" "$work/whole.txt" crlf GetText big.dat o.txt /Code Kanjimix
# 16 times the Put text (97 MB; its last line ended): the whole output is 16
# times that of the text. Records of 32 bytes keep a chunk's output about as
# large as its input, as with GetText.
(cd "$work" && "$zq" --jobs=1 /NoWindowDisplay PutText put.txt put.dat /Code Kanjimix /HostSize 32 \
   </dev/null >/dev/null 2>&1)
for _ in $(seq 16); do cat put.txt; echo; done >putbig.txt
for _ in $(seq 16); do cat put.dat; done >wholeput.dat
cancel "PutText" "$work/wholeput.dat" 32 PutText putbig.txt o.txt /Code Kanjimix /HostSize 32

# A worker killed in the middle of the run (a crash, the OOM killer): the run
# stops its other workers and fails with "変換プロセスが異常終了しました．"
# (9001) when the killed worker's chunk is due; the output is a prefix of the
# whole output ending at a record's end (the chunks written before).
# killed LABEL WHOLE RECORD ARGS...: as cancel, with --jobs=2 only.
killed() {
  local label=$1 whole=$2 record=$3
  shift 3
  local pid victim status
  fresh "$work/killed"
  rm -f "$home/ZQ.ERR"
  (cd "$work/killed" && exec "$zq" --jobs=2 "$@" </dev/null >.out 2>.err) &
  pid=$!
  for _ in $(seq 600); do
    [ -s "$work/killed/o.txt" ] && break
    sleep 0.05
  done
  # With the run stopped, no turn is given: each worker ends up holding a chunk
  # it has converted, so the one killed surely takes a chunk with it.
  kill -STOP "$pid"
  sleep 0.3
  victim=$(pgrep -P "$pid" | tail -n 1)
  [ -n "$victim" ] || fail "$label killed worker: no worker was running"
  kill -KILL "$victim"
  kill -CONT "$pid"
  wait "$pid"
  status=$?
  [ "$status" -ne 0 ] || fail "$label killed worker: the run succeeded"
  iconv -f CP932 -t UTF-8 "$home/ZQ.ERR" 2>/dev/null | grep -qF "変換プロセスが異常終了しました．" ||
    fail "$label killed worker: not in ZQ.ERR"
  [ -z "$(pgrep -P "$pid")" ] || fail "$label killed worker: a worker still runs"
  whole_prefix "$label killed worker" "$work/killed/o.txt" "$whole" "$record"
}
killed "GetText" "$work/whole.txt" crlf /NoWindowDisplay GetText big.dat o.txt /Code Kanjimix
# The Put workers count the lines of their chunks themselves: one killed
# fails the run all the same, and none is left waiting for its count.
killed "PutText" "$work/wholeput.dat" 32 /NoWindowDisplay PutText putbig.txt o.txt /Code Kanjimix /HostSize 32

[ -n "${KEEP:-}" ] && { trap - EXIT; echo "kept $work $home" >&2; }
finish
