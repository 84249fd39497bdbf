#!/usr/bin/env bash
# The map dump and trace switches of the zq program: a text dump read back
# line for line, a binary dump byte for byte, a map error reported with its
# excerpt, and a trace of a real GetRand run.
set -u
source "$(dirname "$0")/zq_env.bash" "$1"

# Blanks, line ends and ";;" comments fold as in a document's appended map.
printf '{Didoz 98}\r\n{Main:Proc}\r\n  {Loop 2}\r\n    Ank 3  ;; three bytes\r\n  {EndLoop}\r\n{EndProc}\r\n' >map.p

run --map-dump=get map.p
expect_status 0 "text dump"
want=$(printf '{Didoz 98}\r\n{Main:Proc}\r\n    {Loop 2}\r\n        Ank         3\r\n    {EndLoop}\r\n{EndProc}\r\n')
[ "$(cat Zqgmap.txt)" = "$want" ] || fail "text dump: got $(od -c Zqgmap.txt | head)"

printf 'Ank\r\n' >ank.p
run --map-dump=get,binary ank.p ank.bin
expect_status 0 "binary dump"
[ "$(od -An -tx1 ank.bin | tr -s ' \n' ' ')" = " 01 01 00 ff " ] || fail "binary dump: $(od -An -tx1 ank.bin)"

run --map-dump=put map.p
expect_status 0 "put direction"
[ -s Zqpmap.txt ] || fail "put direction: no Zqpmap.txt"

printf 'Ank\t3\tXyz\n' >bad.p
run --map-dump=get bad.p out.txt
expect_status 255 "map error"
expect_err "項目に誤りがあります． →  Xyz" "map error"
[ "$(cat out.txt)" = "$(printf 'Ank         3\r\n')" ] || fail "map error: text dump of the part before it: $(od -c out.txt | head)"
grep -q "$(printf '\x8d\x80\x96\xda')" "$home/HX.ERR" || fail "map error: not logged in HX.ERR"
run --map-dump=get,binary bad.p out.bin
expect_status 255 "map error, binary"
expect_err "項目に誤りがあります． →  Xyz" "map error, binary"
[ "$(od -An -tx1 out.bin | tr -s ' \n' ' ')" = " 01 01 04 45 62 03 ff ff " ] || fail "map error: binary dump: $(od -An -tx1 out.bin)"

run --map-dump=get missing.p
expect_status 255 "missing map file"
expect_err "オープンできません．" "missing map file"

run --map-dump=sideways map.p
expect_status 255 "bad direction"
expect_err "使い方：zq --map-dump" "bad direction"

# Two 6-byte records; the map converts five bytes of each (EBCDIC katakana to
# JIS8), the sixth byte of each output record stays 0x00.
printf 'ABCDEFGHIJKL' >in.dat
run --map-trace=trace.txt VirDrive A: "$work" ';' GetRand A:in.dat out.dat /HostSize 6 /MAP "Ank	3	Ank	2"
expect_status 0 "trace run"
[ "$(od -An -tx1 out.dat | tr -s ' \n' ' ')" = " a1 a2 a3 a4 a5 00 a7 a8 a9 e0 2e 00 " ] || fail "trace run output: $(od -An -tx1 out.dat)"
trace=$(iconv -f CP932 -t UTF-8 trace.txt)
grep -qF "in.dat → out.dat" <<<"$trace" || fail "trace: no header line"
[ "$(grep -c 'Ank         3' <<<"$trace")" -eq 2 ] || fail "trace: want two Ank 3 entries, got: $trace"

run --map-trace
expect_status 255 "trace without a command list"

finish
