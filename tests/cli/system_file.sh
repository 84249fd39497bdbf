#!/usr/bin/env bash
# Start-up with a system file that is missing or malformed, or that names a
# code table file that cannot be loaded: the message, and exit status 255.
set -u
source "$(dirname "$0")/zq_env.bash" "$1"

sys=$home/zq.sys
cp "$sys" "$work/zq.sys.orig"

check() {  # content label message
  if [ -n "$1" ]; then printf '%b' "$1" >"$sys"; else rm -f "$sys"; fi
  run iList A:
  expect_status 255 "$2"
  expect_err "$3" "$2"
}

check "" "missing system file" "システムファイルのオープンに失敗しました．($home/zq.sys)"
check "HALVEX+ 1.00\nh4\nhost.cct\nunix.cct\nwindows.cct\n" "host type h4" \
  "システムファイル中のホスト種別指定に誤りがあります．($home/zq.sys)"
check "HALVEX+ 1.00\n" "no host type line" "システムファイルの読み込みに失敗しました(ホスト種別)．"
check "HALVEX+ 1.00\nh3\nhost.cct\nunix.cct\n" "no code table line for h3" \
  "システムファイルの読み込みに失敗しました(CCTファイル名)．"
check "HALVEX+ 1.00\nh1\nnosuch.cct\n" "code table file that cannot be loaded" "オープンできません．"
printf 'not a code table' >"$home/bad.cct"
check "HALVEX+ 1.00\nh1\nbad.cct\n" "file that is not a code table" "コード変換表ではありません．"

# Lines written on Windows (CR LF) and the host selection's "?:" form work.
printf 'HALVEX+ 1.00\r\nh2\r\nhost.cct\r\n?:UNIX.CCT\r\nwindows.cct\r\n' >"$sys"
run iList A:
expect_status 0 "CR LF system file"
expect_err "ｺｰﾄﾞ変換表ﾌｧｲﾙ：UNIX.CCT" "CR LF system file"

finish
