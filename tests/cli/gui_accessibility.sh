#!/usr/bin/env bash
# The main window on the accessibility bus: under a private Xvfb and D-Bus
# session, zq-gui (started with a document whose names are left open, as a
# desktop launcher starts it) is read through AT-SPI with python3-pyatspi.
# Its tree must name the two page tabs, the field labels as a user reads
# them (without the mnemonic's '&') and every push button by its text.
# Skipped where xvfb-run, dbus-run-session, at-spi2-core or python3-pyatspi
# is missing (scripts/install-deps.sh installs them).
source "$(dirname "$0")/zq_env.bash" "$1"

python=/usr/bin/python3
missing=""
command -v xvfb-run >/dev/null || missing+=" xvfb"
command -v dbus-run-session >/dev/null || missing+=" dbus-run-session"
[ -x /usr/libexec/at-spi-bus-launcher ] || missing+=" at-spi2-core"
{ [ -x "$python" ] && "$python" -c 'import pyatspi' 2>/dev/null; } || missing+=" python3-pyatspi"
[ -x "$bin/zq-gui" ] || missing+=" zq-gui"
if [ -n "$missing" ]; then
  echo "skipped: missing$missing"
  finish
  exit
fi

printf '200:200\n1\n0\ncLoad\thost.cct\n/WindowDisplay\t/WindowClose\t/AfterWait\t0\t/NoTitle/\tGetText\t%%1\tout.txt\t/NoQuery\n' >a11y.zq5

cat >"$work/dump.py" <<'PY'
# Waits (bounded) for zq-gui's frame titled argv[2] on the accessibility bus, then prints
# its tree as "depth<TAB>role<TAB>name" lines.
import sys, time
import pyatspi

def walk(acc, depth, out):
    try:
        out.append((depth, acc.getRoleName(), acc.name or ""))
        count = acc.childCount
    except Exception:
        return
    if depth > 30:
        return
    for i in range(count):
        try:
            child = acc.getChildAtIndex(i)
        except Exception:
            continue
        if child is not None:
            walk(child, depth + 1, out)

deadline = time.time() + float(sys.argv[1])
while time.time() < deadline:
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        try:
            app = desktop.getChildAtIndex(i)
        except Exception:
            continue
        if app is None:
            continue
        out = []
        walk(app, 0, out)
        if any(r == "frame" and n == sys.argv[2] for _, r, n in out) and \
           any(r == "push button" for _, r, n in out):
            for d, r, n in out:
                print("%d\t%s\t%s" % (d, r, n))
            sys.exit(0)
    time.sleep(0.3)
sys.exit(1)
PY

cat >"$work/inner.sh" <<SH
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 QT_QPA_PLATFORM=xcb
export XDG_CONFIG_HOME="$work/config" NO_AT_BRIDGE=0
"$bin/zq-gui" a11y.zq5 </dev/null >"$work/gui.out" 2>&1 &
gui=\$!
"$python" "$work/dump.py" 40 "HALVEX+ - a11y.zq5" >"$work/tree.txt" 2>"$work/dump.err"
status=\$?
kill \$gui 2>/dev/null
wait \$gui 2>/dev/null
exit \$status
SH
timeout 90 xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" dbus-run-session -- bash "$work/inner.sh"
status=$?
if [ "$status" -ne 0 ]; then
  fail "no accessible tree of zq-gui titled with the document (status $status): $(cat "$work/dump.err" "$work/gui.out" 2>/dev/null | tail -5)"
  finish
fi
tree=$work/tree.txt
[ -n "${ZQ_A11Y_KEEP:-}" ] && cp "$tree" "$ZQ_A11Y_KEEP"

# has ROLE NAME: the tree holds an object of that role and name.
has() { grep -qP "^\d+\t\Q$1\E\t\Q$2\E$" "$tree" || fail "no $1 named '$2' in the tree"; }

has "page tab" "ホスト → Ｗｉｎファイル変換"
has "page tab" "Ｗｉｎ → ホストファイル変換"
# A label reads as on screen, its mnemonic's '&' left out.
for label in "ホストファイル名(I)：" "Ｗｉｎファイル名(W)：" "コード設定(J)：" "タブ間隔(N)："; do
  has label "$label"
done
for field in "ホストファイル名" "Ｗｉｎファイル名"; do
  grep -qP "^\d+\t(text|entry)\t\Q$field\E" "$tree" || fail "no field named '$field'"
done
has "check box" "問合わせ・確認"
has "check box" "変換結果表示"
# Buttons by their text without mnemonic and "..."; a browse button names its field too.
for button in "変換" "マップ設定" "詳細" "ホストファイル名 参照" "Ｗｉｎファイル名 参照"; do
  has "push button" "$button"
done
# Every push button has a name, and none shows the mnemonic's '&'.
grep -P '\tpush button\t$' "$tree" && fail "a push button without a name"
grep -P '\t(push button|label|check box|radio button|page tab)\t.*&' "$tree" && fail "a name with '&'"
finish
