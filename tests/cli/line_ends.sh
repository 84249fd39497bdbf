#!/usr/bin/env bash
# Every message zq prints on the terminal ends with a line end, so that the
# shell's prompt starts on a line of its own: the refusal of -Automation by a
# zq without the server beside it (the program copied alone, as a build
# without Qt leaves it), start-up and usage messages, and a failing command.
set -u
source "$(dirname "$0")/zq_env.bash" "$1"
alone=$(mktemp -d)
trap 'rm -rf "$home" "$work" "$alone"' EXIT
cp "$zq" "$alone/zq"

# check LABEL STATUS ARGS...: runs the lone zq; stderr holds a message ending in LF.
check() {
  local label=$1 want=$2
  shift 2
  "$alone/zq" "$@" </dev/null >"$work/.out" 2>"$work/.err"
  status=$?
  [ "$status" -eq "$want" ] || fail "$label: exit status $status, wanted $want"
  [ -s "$work/.err" ] || { fail "$label: no message"; return; }
  [ -z "$(tail -c 1 "$work/.err")" ] || fail "$label: the message does not end with a line end: $(cat "$work/.err")"
}
check "-Automation without the server" 255 -Automation
check "/Embedding without the server" 255 /Embedding
grep -qF "オートメーションサーバはこのプログラムに組み込まれていません．" "$work/.err" ||
  fail "-Automation: $(cat "$work/.err")"
check "no arguments" 255
check "map tool usage" 255 --map-dump
check "unknown command" 255 Bogus

# The same on a terminal (when script(1) is there to give one).
if command -v script >/dev/null; then
  script -qec "'$alone/zq' -Automation" /dev/null </dev/null >"$work/.tty" 2>&1
  grep -qF "組み込まれていません．" "$work/.tty" || fail "on a terminal: $(cat "$work/.tty")"
  [ "$(tail -c 1 "$work/.tty" | od -An -tx1 | tr -d ' ')" = 0a ] || fail "on a terminal: no line end at the end"
fi
finish
