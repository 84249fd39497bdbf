#!/usr/bin/env bash
# The main window on the accessibility bus: under a private Xvfb and D-Bus
# session, zq-gui (started with a document whose names are left open, as a
# desktop launcher starts it) is read through AT-SPI with python3-pyatspi.
# Its tree must name the two page tabs, the field labels as a user reads
# them (without the mnemonic's '&') and every push button by its text.
# Skipped where Xvfb, dbus-run-session, at-spi2-core or python3-pyatspi
# is missing (scripts/install-deps.sh installs them).
here=$(cd "$(dirname "$0")" && pwd)
source "$here/zq_env.bash" "$1"

source "$here/a11y_env.bash"

cat >"$work/inner.sh" <<SH
$a11y_start
"$python" "$work/dump.py" 40 "HALVEX+ - a11y.zq5" >"$work/main.txt" 2>"$work/dump.err"
status=\$?
kill \$gui 2>/dev/null
wait \$gui 2>/dev/null
exit \$status
SH
a11y_run 90
status=$?
if [ "$status" -ne 0 ]; then
  fail "no accessible tree of zq-gui titled with the document (status $status): $(cat "$work/dump.err" "$work/gui.out" 2>/dev/null | tail -5)"
  finish
fi
[ -n "${ZQ_A11Y_KEEP:-}" ] && cp "$work/main.txt" "$ZQ_A11Y_KEEP"

has main "page tab" "ホスト → Ｗｉｎファイル変換"
has main "page tab" "Ｗｉｎ → ホストファイル変換"
# A label reads as on screen, its mnemonic's '&' left out.
for label in "ホストファイル名(I)：" "Ｗｉｎファイル名(W)：" "コード設定(J)：" "タブ間隔(N)："; do
  has main label "$label"
done
for name in "ホストファイル名" "Ｗｉｎファイル名"; do field main "$name"; done
has main "check box" "問合わせ・確認"
has main "check box" "変換結果表示"
# Buttons by their text without mnemonic and "..."; a browse button names its field too.
for button in "変換" "マップ設定" "詳細" "ホストファイル名 参照" "Ｗｉｎファイル名 参照"; do
  has main "push button" "$button"
done
named main
finish
