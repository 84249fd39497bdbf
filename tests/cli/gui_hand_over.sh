#!/usr/bin/env bash
# The interactive entry of zq: without a display it ends with its message
# and status 255 (zq itself never loads Qt); with one it hands its arguments
# on to zq-gui, whose main window "HALVEX+" appears (a private Xvfb; skipped
# where Xvfb or xdotool is missing).
source "$(dirname "$0")/zq_env.bash" "$1"

if readelf -d "$zq" | grep -q 'NEEDED.*Qt'; then fail "zq needs a Qt library"; fi

run
expect_status 255 "no command, no display"
expect_err "使い方：zq コマンド" "no command, no display"

printf '200:200\n1\n0\ncLoad\thost.cct\n/WindowDisplay\t/WindowClose\t/AfterWait\t0\t/NoTitle/\tGetText\t%%1\t%%2\t/NoQuery\n' >doc.zq5
run doc.zq5
expect_status 255 "document with a placeholder, no display"
expect_err "ドキュメントのファイル名が指定されていません．" "document with a placeholder, no display"

if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  echo "skipped the display part: Xvfb or xdotool is missing"
  finish
  exit
fi
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill "$gui" "$xvfb" 2>/dev/null; wait "$gui" "$xvfb" 2>/dev/null; rm -rf "$home" "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -1 "$work/display")
export QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME=$work/config
"$zq" </dev/null >"$work/gui.out" 2>&1 &
gui=$!
wid=$(timeout 60 xdotool search --sync --onlyvisible --name '^HALVEX\+$' 2>/dev/null | head -1)
[ -n "$wid" ] || fail "no window titled HALVEX+ appeared; $(cat "$work/gui.out")"
kill -0 "$gui" 2>/dev/null || fail "zq ended instead of showing the main window"
# The same process: zq replaced itself by zq-gui.
[ "$(readlink "/proc/$gui/exe")" = "$bin/zq-gui" ] || fail "the window is not zq-gui's ($(readlink "/proc/$gui/exe"))"
finish
