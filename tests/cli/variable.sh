#!/usr/bin/env bash
# Variable-length host records (/HostVariable): a GnuCOBOL program writes
# records of its OCCURS DEPENDING ON table with RECORD VARYING; their length
# prefixes become host record descriptor words (length + 4, then two zero
# bytes), and the same records are put into blocks behind block descriptor
# words byte by byte. GetData reads both into the values the program printed,
# PutData writes both back identically; GetText/PutText and GetRand/PutRand
# the same on EBCDIC text records. Then a damaged file.
set -u
cobol="$(cd "$(dirname "$0")/../cobol/copybook" && pwd)"
source "$(dirname "$0")/zq_env.bash" "$1"

# blocks IN OUT SIZE: the RDW records of IN in blocks of at most SIZE bytes.
blocks() {
  python3 - "$@" <<'PY'
import struct, sys
data, out, size = open(sys.argv[1], 'rb').read(), b'', int(sys.argv[3])
block, at = b'', 0
while at < len(data):
    n = struct.unpack('>H', data[at:at + 2])[0]
    if block and 4 + len(block) + n > size:
        out += struct.pack('>HH', 4 + len(block), 0) + block; block = b''
    block += data[at:at + n]; at += n
if block:
    out += struct.pack('>HH', 4 + len(block), 0) + block
open(sys.argv[2], 'wb').write(out)
PY
}

if command -v python3 >/dev/null 2>&1; then
  # EBCDIC text records of 0 to 300 bytes, behind RDWs and in 512-byte blocks.
  python3 - <<'PY'
import struct
out = b''
for i in range(200):
    text = ('LINE %d ' % i + 'X' * (i * 3 % 300))[: i * 3 % 300].rstrip()  # text keeps no trailing blank
    e = text.encode('cp037')
    out += struct.pack('>HH', len(e) + 4, 0) + e
open('text.v', 'wb').write(out)
PY
  blocks text.v text.vb 512
  run GetText text.v text.txt /HostVariable
  expect_status 0 "GetText of RDW records"
  [ "$(wc -l <text.txt)" -eq 200 ] || fail "GetText: $(wc -l <text.txt) lines, wanted 200"
  run GetText text.vb text2.txt /HostVariable Blocked
  expect_status 0 "GetText of blocked records"
  cmp -s text.txt text2.txt || fail "GetText: blocked and unblocked records give other lines"
  run PutText text.txt text.back /HostSize 300 /HostVariable
  expect_status 0 "PutText of RDW records"
  cmp -s text.back text.v || fail "PutText did not give the RDW records back: $(cmp text.back text.v 2>&1)"
  run PutText text.txt text.vback /HostSize 300 /HostVariable Blocked 512
  expect_status 0 "PutText of blocked records"
  cmp -s text.vback text.vb || fail "PutText did not give the blocks back: $(cmp text.vback text.vb 2>&1)"

  # GetRand and PutRand: each record through the default map into 300-byte
  # records and back (the map writes the whole Windows record, so the host
  # records come back at their full length: compared after GetText).
  run GetRand text.v text.rnd /Size 300 /HostVariable
  expect_status 0 "GetRand of RDW records"
  [ "$(wc -c <text.rnd)" -eq $((200 * 300)) ] || fail "GetRand: $(wc -c <text.rnd) bytes"
  run PutRand text.rnd text.rback /Size 300 /HostSize 300 /MAP Ank 300 /HostVariable Blocked
  expect_status 0 "PutRand into blocks"
  run GetText text.rback text3.txt /HostVariable Blocked
  cmp -s text3.txt text.txt || fail "PutRand: the records read back give other lines"

  if command -v cobc >/dev/null 2>&1; then
    cp "$cobol"/odo.* .
    cobc -x -fbinary-size=2-4-8 -fbinary-byteorder=big-endian -o odo odo.cob 2>cobc.err || fail "cobc: $(cat cobc.err)"
    ./odo >odo.txt || fail "odo did not run"
    # GnuCOBOL's prefix holds the data length; a host RDW counts its own 4 bytes.
    python3 - <<'PY'
import struct
data, out, at = open('odo-var.dat', 'rb').read(), b'', 0
while at < len(data):
    n = struct.unpack('>H', data[at:at + 2])[0]
    out += struct.pack('>HH', n + 4, 0) + data[at + 4:at + 4 + n]; at += 4 + n
open('odo.v', 'wb').write(out)
PY
    blocks odo.v odo.vb 1000
    run --map-from-copybook=get odo.cpy
    run --map-from-copybook=put odo.cpy odo-put.p
    for form in "odo.v" "odo.vb Blocked"; do
      set -- $form
      run /Code unix.cct GetData "$1" "$1.csv" /HostFile Random /Delimited ++@:odo /HostVariable ${2:-}
      expect_status 0 "GetData $form"
      python3 - "$1.csv" <<'PY' || fail "GetData $form: other values than GnuCOBOL printed"
import csv, sys
want, rec = [], []
for line in open('odo.txt').read().splitlines():
    if line == 'END':
        want.append(rec); rec = []
    else:
        rec.append(line.split('=', 1)[1].strip())
got = [r for r in csv.reader(open(sys.argv[1], encoding='cp932', newline=''))]
def n(s):
    s = s.strip()
    try:
        return str(int(s))
    except ValueError:
        return s
ok = len(got) == len(want) and all(list(map(n, g)) == list(map(n, w)) for g, w in zip(got, want))
if not ok:
    print(got, want)
sys.exit(0 if ok else 1)
PY
      run /Code unix.cct PutData "$1.csv" "$1.back" /HostFile Random /Delimited ++@:odo-put /HostVariable ${2:-} ${2:+1000}
      expect_status 0 "PutData $form"
      cmp -s "$1.back" "$1" || fail "PutData $form: not the records GnuCOBOL wrote: $(cmp "$1.back" "$1" 2>&1)"
    done
  else
    echo "cobc (GnuCOBOL) is not installed: COBOL records skipped"
  fi

  # A damaged descriptor stops the file with its record number and offset;
  # the lines before it are there, nothing after.
  python3 - <<'PY'
import struct
e = 'GOOD'.encode('cp037')
rec = struct.pack('>HH', 8, 0) + e
open('bad.v', 'wb').write(rec * 3 + struct.pack('>HH', 2, 0) + rec)
open('short.v', 'wb').write(rec + struct.pack('>HH', 40, 0) + e)
PY
  run GetText bad.v bad.txt /HostVariable
  expect_status 255 "bad descriptor"
  expect_err "レコード記述語に誤りがあります． →  レコード 4，オフセット 24" "bad descriptor"
  [ "$(cat bad.txt)" = "$(printf 'GOOD\r\nGOOD\r\nGOOD\r')" ] || fail "bad descriptor: output $(od -c bad.txt)"
  run GetData short.v short.csv /HostVariable
  expect_status 255 "descriptor past the end"
  expect_err "レコード記述語に誤りがあります． →  レコード 2，オフセット 8" "descriptor past the end"
else
  echo "python3 is not installed: variable-length records skipped"
fi

run GetText x.v x.txt /HostVariable Blocked 4
expect_status 255 "block size too small"
expect_err "オプションに誤りがあります． →  4" "block size too small"

finish
