#!/usr/bin/env bash
# The command language from the program's own command line: what a report
# looks like on stderr and in "ZQ.ERR" (stamp, CP932, CR LF, appended), the
# dispatcher's refusals, parameter files from the install folder and the
# 65,535-character bound of the argument text.
set -u
source "$(dirname "$0")/zq_env.bash" "$1"

# Commands and their exit status and report.
while IFS="|" read -r want message words; do
  # shellcheck disable=SC2086  # the words are split on purpose
  run $words
  expect_status "$want" "$words"
  [ -z "$message" ] || expect_err "$message" "$words"
done <<'EOF'
0||iList A:
255|ホストドライブ名は省略できません．|iList
255|コマンドがありません． →  Bogus|Bogus
255|パラメータが余分です． →  C:|iDiskCopy A: B: C:
255|未定義コマンドです．|Convert
255|未定義コマンドです．|cv
EOF

# The report is appended to ZQ.ERR in the install folder, stamped, in CP932
# with CR LF; what the log held before stays.
log=$home/ZQ.ERR
printf 'earlier line\r\n' >"$log"
run iList
run iList
stamp='\[[0-9]{4}/[0-9]{2}/[0-9]{2},[0-9]{2}:[0-9]{2}:[0-9]{2}\]'
text=$(iconv -f CP932 -t UTF-8 "$log") || fail "ZQ.ERR is not CP932"
[ "$(head -n1 <<<"$text")" = $'earlier line\r' ] || fail "ZQ.ERR lost its earlier line: $text"
n=$(grep -cE "^${stamp}ホストドライブ名は省略できません．"$'\r$' <<<"$text")
[ "$n" -eq 2 ] || fail "ZQ.ERR holds $n stamped reports, wanted 2: $text"
sjis=$(printf 'ホストドライブ名は省略できません．' | iconv -f UTF-8 -t CP932 | od -An -tx1 | tr -d ' \n')
od -An -tx1 "$log" | tr -d ' \n' | grep -q "$sjis" || fail "ZQ.ERR does not hold the CP932 bytes"
[ "$(tail -c2 "$log" | od -An -tx1 | tr -d ' \n')" = 0d0a ] || fail "ZQ.ERR line does not end in CR LF"
[ ! -e "$work/ZQ.ERR" ] || fail "ZQ.ERR written to the current folder"

# "++params" reads params.p from the install folder (not the current one):
# its command runs and its report is the run's.
printf 'iList ;; no drive\n' >"$home/params.p"
printf 'iList A:\n' >"$work/params.p"
run ++params
expect_status 255 "++params from the install folder"
expect_err "ホストドライブ名は省略できません．" "++params from the install folder"

# The argument text holds at most 65,535 characters: a word of exactly that
# length is built and dispatched (and refused as no command, 255); one more
# character is "パラメータバッファがいっぱいです．" and exit status 1.
fill() {  # N: a parameter file whose text is a word of N characters
  head -c "$1" /dev/zero | tr '\0' 'x' >"$home/big.p"
}
fill 65535
run ++big
expect_status 255 "65,535 characters fit (the word is then no command)"
fill 65536
run ++big
expect_status 1 "65,536 characters"
expect_err "パラメータバッファがいっぱいです．" "65,536 characters"
run iList A: ";" ++big
expect_status 1 "words and a parameter file together too long"
expect_err "パラメータバッファがいっぱいです．" "words and a parameter file together too long"

finish
