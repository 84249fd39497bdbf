#!/usr/bin/env bash
# Script documents run from the command line: placeholders filled with -H and
# -W, a document whose placeholders stay open, and a document that is refused.
set -u
source "$(dirname "$0")/zq_env.bash" "$1"

# One 80-byte EBCDIC record: "HELLO" and EBCDIC blanks (0x40).
printf '\xc8\xc5\xd3\xd3\xd6%75s' '' | tr ' ' '\100' >IN
printf '200:200\n1\n0\ncLoad\thost.cct\n/WindowDisplay\t/WindowClose\t/AfterWait\t0\t/NoTitle/\tGetText\t%%1\t%%2\t/NoQuery\n' >job.zq5

run job.zq5 -H A:IN -W OUT
expect_status 0 "document with both names"
[ "$(od -An -c OUT 2>/dev/null | tr -d ' \n')" = 'HELLO\r\n' ] || fail "document output: $(od -c OUT 2>&1)"

rm -f OUT
run '"job.ZQ5"' -i A:IN -w OUT
expect_status 0 "quoted document path, lower-case switches"
[ -f OUT ] || fail "quoted document: no output"

run job.zq5 -H A:IN
expect_status 255 "document with a placeholder left"
expect_err "ドキュメントのファイル名が指定されていません．(job.zq5)" "document with a placeholder left"
expect_err "-W" "document with a placeholder left"

run job.zq5 -H A:NOSUCH -W OUT2
expect_status 255 "document whose conversion fails"
[ ! -e OUT2 ] || fail "failed conversion left its output"

printf '200:200\n5\n' >bad.zq5
run bad.zq5
expect_status 255 "document of an unknown kind"
expect_err "ファイル形式が違う為、読み込めません．(bad.zq5)" "document of an unknown kind"

run nosuch.zq5
expect_status 255 "missing document"
expect_err "指定されたドキュメントのオープンに失敗しました．(nosuch.zq5)" "missing document"

finish
