#!/usr/bin/env bash
# Batch runs: the exit status of each outcome, reports on stderr, and a run
# without window display that shows nothing and only logs.
set -u
source "$(dirname "$0")/zq_env.bash" "$1"

t64=$(printf 'x%.0s' $(seq 64))
t65=$(printf 'x%.0s' $(seq 65))

run iList A:
expect_status 0 "iList A:"

run /Title "$t64" iList A:
expect_status 0 "64-character title"

run /Title "$t65" iList A:
expect_status 2 "65-character title"
expect_err "オプションに誤りがあります． →  $t65" "65-character title"

run /DiskChange iList A:
expect_status 2 "DiskChange followed by a word"

run /AfterWait
expect_status 2 "AfterWait without seconds"
expect_err "オプションのパラメータがありません． →  /AfterWait" "AfterWait without seconds"

run /Bogus iList
expect_status 2 "unknown option"
expect_err "オプションはありません． →  /Bogus" "unknown option"

run /Code nosuch iList A:
expect_status 3 "code table file that cannot be loaded"
expect_err "オープンできません．" "code table file that cannot be loaded"

run Bogus
expect_status 255 "unknown command"
expect_err "コマンドがありません． →  Bogus" "unknown command"

run iList A: ";" Bogus
expect_status 255 "failing last command"

run Bogus ";" iList A:
expect_status 0 "failing first command, succeeding last"

run ++
expect_status 1 "++ without a parameter file"

printf 'iList A: ;; the drive list\n' >"$home/params.p"
run ++params
expect_status 0 "parameter file from the install directory"

run /WindowClose
expect_status 0 "options only"

# Without a terminal the disk prompts take OK and say so.
run /DiskChange
expect_status 0 "disk prompts"
expect_err "開始  >>  ディスクをセットしてください． → OK" "start prompt"
expect_err "終了  >>  ディスクを元に戻してください．" "end prompt"

# No window display: nothing on the terminal, the report only in the log.
rm -f "$home/ZQ.ERR"
run /NoWindowDisplay Bogus
expect_status 255 "NoWindowDisplay with a failing command"
[ -z "$err$out" ] || fail "NoWindowDisplay printed: $err$out"
iconv -f CP932 -t UTF-8 "$home/ZQ.ERR" | grep -qF "コマンドがありません． →  Bogus" ||
  fail "NoWindowDisplay: report not logged in ZQ.ERR"

run /NoWindowDisplay /Title "$t65"
expect_status 2 "NoWindowDisplay with a bad option"
[ -z "$err" ] || fail "NoWindowDisplay option error printed: $err"

# Without arguments there is no main window to open: a clear message.
run
expect_status 255 "no arguments"
expect_err "使い方" "no arguments"

finish
