#!/usr/bin/env bash
# Maps made from COBOL copybooks, driven as a user would: GnuCOBOL programs
# write host records (GnuCOBOL's own form: ASCII, its sign characters, BINARY
# big-endian, EUC kanji; read with unix.cct) from known values and print
# every field; GetData with the "get" map must give those values, PutData
# with the "put" map the same bytes back. Copybooks: every field form (fixed
# form with sequence numbers, groups, REDEFINES, FILLER, OCCURS, kanji), the
# sign forms only GetData can follow (free form), an OCCURS DEPENDING ON
# table, and one of 200 fields three levels deep. Then the refusals.
set -u
cobol="$(cd "$(dirname "$0")/../cobol/copybook" && pwd)"
source "$(dirname "$0")/zq_env.bash" "$1"

# compare COBOL-OUTPUT CSV: the fields of each CSV line against the values the
# COBOL program printed for that record ("NAME=VALUE" lines, "END" after each
# record). Numbers compare by value (sign first or last, "+" and leading
# zeros dropped), other fields without their surrounding blanks.
compare() {
  python3 - "$1" "$2" <<'PY'
import csv, re, sys
def norm(s):
    s = s.strip()
    m = re.fullmatch(r'([+-]?)(\d*)(\.\d+)?([+-]?)', s)
    if not m or not (m.group(2) or m.group(3)):
        return s
    sign = m.group(1) or m.group(4)
    whole = m.group(2).lstrip('0') or '0'
    frac = m.group(3) or ''
    value = whole + frac
    return ('-' if sign == '-' and value.strip('0.') else '') + value
records, current = [], []
for line in open(sys.argv[1], encoding='euc_jp').read().splitlines():
    if line == 'END':
        records.append(current); current = []
    elif '=' in line:
        current.append(line.split('=', 1)[1])
lines = open(sys.argv[2], encoding='cp932', newline='').read().split('\r\n')
if lines and lines[-1] == '':
    lines.pop()
bad = 0
if len(lines) != len(records):
    print(f'{len(lines)} lines for {len(records)} records'); sys.exit(1)
for n, (want, line) in enumerate(zip(records, lines), 1):
    got = next(csv.reader([line]))
    if len(got) != len(want):
        print(f'record {n}: {len(got)} fields, wanted {len(want)}: {line}'); bad += 1; continue
    for i, (w, g) in enumerate(zip(want, got), 1):
        if norm(w) != norm(g):
            print(f'record {n} field {i}: got {g!r}, wanted {w!r}'); bad += 1
sys.exit(1 if bad else 0)
PY
}

# oracle NAME [cobc options]: builds NAME.cob, runs it (NAME.dat and the
# printed fields in NAME.txt), makes both maps and checks both directions.
oracle() {
  local name=$1
  shift
  cobc -x -fbinary-size=2-4-8 -fbinary-byteorder=big-endian -I . "$@" -o "$name" "$name.cob" 2>cobc.err ||
    { fail "cobc $name: $(cat cobc.err)"; return; }
  "./$name" >"$name.txt" || { fail "$name did not run"; return; }

  run --map-from-copybook=get "$name.cpy"
  expect_status 0 "$name: get map"
  [ -s "$name.p" ] || { fail "$name: no $name.p"; return; }
  run /Code unix.cct GetData "$name.dat" "$name.csv" /HostFile Random /Delimited "++@:$name"
  expect_status 0 "$name: GetData"
  compare "$name.txt" "$name.csv" || fail "$name: GetData gave other values than GnuCOBOL printed"
}

# round_trip NAME: the put map and PutData give the COBOL records back.
round_trip() {
  local name=$1
  run --map-from-copybook=put "$name.cpy" "$name-put.p"
  expect_status 0 "$name: put map"
  run /Code unix.cct PutData "$name.csv" "$name.back" /HostFile Random /Delimited "++@:$name-put"
  expect_status 0 "$name: PutData"
  cmp -s "$name.back" "$name.dat" || fail "$name: PutData did not give the COBOL records back: $(cmp "$name.back" "$name.dat" 2>&1)"
}

if command -v cobc >/dev/null 2>&1 && command -v python3 >/dev/null 2>&1; then
  cp "$cobol"/* .

  oracle rt
  grep -q "^/HostSize 95"$'\r'"$" rt.p || fail "rt: record length: $(grep HostSize rt.p)"
  [ "$(($(wc -c <rt.dat) % 95))" -eq 0 ] || fail "rt: GnuCOBOL's records are not 95 bytes"
  grep -qF ";; RT-NAME" rt.p || fail "rt: the field's name is not beside its item"
  round_trip rt

  oracle sg -free
  run --map-from-copybook=put sg.cpy sg-put.p
  expect_status 255 "sg: put map refused"
  expect_err "マップで表せない項目です． →  3行目 sg-lead-sep SIGN LEADING SEPARATE" "sg: refusal names field and line"
  [ ! -e sg-put.p ] || fail "sg: a refused map was written"

  oracle odo
  round_trip odo

  # 200 fields in 10 groups of 4 groups of 5, and a program that sets and
  # prints each of them.
  {
    echo "       01  BIG-REC."
    for g in $(seq 1 10); do
      echo "           05  G$g."
      for s in 1 2 3 4; do
        echo "               10  S$g-$s."
        echo "                   15  A$g-$s  PIC X(6)."
        echo "                   15  P$g-$s  PIC S9(7)V99 COMP-3."
        echo "                   15  B$g-$s  PIC S9(9) COMP."
        echo "                   15  Z$g-$s  PIC S9(5)V99."
        echo "                   15  N$g-$s  PIC N(2)."
      done
    done
  } >big.cpy
  {
    printf '%s\n' "       IDENTIFICATION DIVISION." "       PROGRAM-ID. BIG." "       ENVIRONMENT DIVISION." \
      "       INPUT-OUTPUT SECTION." "       FILE-CONTROL." "           SELECT OUT-FILE ASSIGN TO \"big.dat\"" \
      "               ORGANIZATION IS SEQUENTIAL." "       DATA DIVISION." "       FILE SECTION." "       FD OUT-FILE." \
      "       COPY \"big.cpy\"." "       PROCEDURE DIVISION." "           OPEN OUTPUT OUT-FILE"
    for r in 1 2; do
      for g in $(seq 1 10); do
        for s in 1 2 3 4; do
          v=$(((r * 7919 + g * 131 + s * 17) % 99999))
          echo "           MOVE \"R$r$g$s\" TO A$g-$s"
          echo "           MOVE -$v.$s$r TO P$g-$s"
          echo "           MOVE $((v * 997)) TO B$g-$s"
          echo "           MOVE $v.0$g TO Z$g-$s"
          echo "           MOVE X\"B4C1BBFA\" TO N$g-$s"
        done
      done
      echo "           WRITE BIG-REC"
      for g in $(seq 1 10); do
        for s in 1 2 3 4; do
          for f in A P B Z N; do echo "           DISPLAY \"$f=\" $f$g-$s"; done
        done
      done
      echo "           DISPLAY \"END\""
    done
    printf '%s\n' "           CLOSE OUT-FILE" "           STOP RUN."
  } >big.cob
  oracle big
  [ "$(grep -c ' ;; ' big.p)" -eq 200 ] || fail "big: $(grep -c ' ;; ' big.p) named items, wanted 200"
  round_trip big
else
  echo "cobc (GnuCOBOL) or python3 is not installed: COBOL comparison skipped"
fi

# The README's walk-through, word for word, on the bundled sample.
src="$(cd "$cobol/../../.." && pwd)"
run --map-from-copybook=get "$src/sample/data/ORDERS.cpy"
expect_status 0 "walk-through: get map"
run VirDrive A: "$src/sample/data" ";" GetData A:ORDERS.DAT orders.csv /Delimited ++@:ORDERS
expect_status 0 "walk-through: GetData"
want=$(sed -n '/^`orders.csv` (CP932) then reads:/,/^The way back/p' "$src/README.md" | sed -n 's/^    //p')
[ "$(iconv -f CP932 -t UTF-8 orders.csv | tr -d '\r')" = "$want" ] ||
  fail "walk-through: orders.csv is not what README.md shows: $(iconv -f CP932 -t UTF-8 orders.csv)"
run --map-from-copybook=put "$src/sample/data/ORDERS.cpy" ORDERS-put.p
run VirDrive B: . ";" PutData orders.csv B:ORDERS.DAT /Delimited ++@:ORDERS-put
expect_status 0 "walk-through: PutData"
cmp -s ORDERS.DAT "$src/sample/data/ORDERS.DAT" || fail "walk-through: PutData did not give the sample back"

# Refusals: the message names the field and its line; nothing is written.
printf '       01  R.\r\n           05  A  PIC X.\r\n           05  F  COMP-1.\r\n' >float.cpy
run --map-from-copybook=get float.cpy
expect_status 255 "COMP-1 refused"
expect_err "マップで表せない項目です． →  3行目 F COMP-1" "COMP-1 refused"
[ ! -e float.p ] || fail "COMP-1: a map was written"

printf '01 R.\n  05 A PIC X.\n66 B RENAMES A.\n' >ren.cpy
run --map-from-copybook=put ren.cpy
expect_status 255 "RENAMES refused"
expect_err "マップで表せない項目です． →  3行目 B RENAMES" "RENAMES refused"

printf '01 R.\n  05 P USAGE POINTER.\n' >ptr.cpy
run --map-from-copybook=get ptr.cpy
expect_status 255 "POINTER refused"
expect_err "マップで表せない項目です． →  2行目 P POINTER" "POINTER refused"

run --map-from-copybook=get missing.cpy
expect_status 255 "missing copybook"
expect_err "オープンできません．" "missing copybook"

run --map-from-copybook=sideways float.cpy
expect_status 255 "bad direction"
expect_err "zq --map-from-copybook=get|put" "bad direction"

# The default name is the copybook's base name in the current folder.
mkdir lib && printf '01 R.\n  05 A PIC X(3).\n' >lib/cust.cpy
run --map-from-copybook=get lib/cust.cpy
expect_status 0 "default output name"
[ -s cust.p ] || fail "default output name: no cust.p"

finish
