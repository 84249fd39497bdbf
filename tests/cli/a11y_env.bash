# Shared set-up of the AT-SPI checks (sourced after zq_env.bash, not run):
# skips the test where Xvfb, dbus-run-session, at-spi2-core,
# python3-pyatspi, zq-gui or a tool named in $a11y_tools is missing
# (scripts/install-deps.sh installs them); writes a document whose names
# are left open (a11y.zq5) and $work/dump.py, and gives the checks of a
# dumped tree.
python=/usr/bin/python3
missing=""
for tool in Xvfb dbus-run-session ${a11y_tools:-}; do
  command -v "$tool" >/dev/null || missing+=" $tool"
done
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
# Waits (bounded) for a dialog or frame named argv[2] on the accessibility bus,
# then prints its tree as "depth<TAB>role<TAB>name<TAB>labelled-by" lines.
import sys, time
import pyatspi

def labels(acc):
    # The names of the labels the object is labelled by (a label's buddy).
    names = []
    try:
        for rel in acc.getRelationSet():
            if rel.getRelationType() == pyatspi.RELATION_LABELLED_BY:
                names += [rel.getTarget(i).name for i in range(rel.getNTargets())]
    except Exception:
        pass
    return "|".join(names)

def walk(acc, depth, out):
    try:
        out.append((depth, acc.getRoleName(), acc.name or "", labels(acc)))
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

def find(acc, name, depth=0):
    try:
        if acc.getRoleName() in ("dialog", "frame") and acc.name == name:
            return acc
        count = acc.childCount if depth < 3 else 0
    except Exception:
        return None
    for i in range(count):
        try:
            hit = find(acc.getChildAtIndex(i), name, depth + 1)
        except Exception:
            hit = None
        if hit is not None:
            return hit
    return None

deadline = time.time() + float(sys.argv[1])
while time.time() < deadline:
    hit = find(pyatspi.Registry.getDesktop(0), sys.argv[2])
    if hit is not None:
        out = []
        walk(hit, 0, out)
        if any(r == "push button" for _, r, n, l in out):
            for d, r, n, l in out:
                print("%d\t%s\t%s\t%s" % (d, r, n, l))
            sys.exit(0)
    time.sleep(0.3)
sys.exit(1)
PY

# The first lines of a session script: zq-gui on the document, with the
# accessibility bus on; $gui is its process.
a11y_start="export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 QT_QPA_PLATFORM=xcb
export XDG_CONFIG_HOME=\"$work/config\" NO_AT_BRIDGE=0
\"$bin/zq-gui\" a11y.zq5 </dev/null >\"$work/gui.out\" 2>&1 &
gui=\$!"
# a11y_run SECONDS: runs $work/inner.sh under a private X server and D-Bus
# session. The server picks a free display itself and names it (-displayfd),
# as no other way of choosing one is free of races with servers started at
# the same moment.
a11y_run() {
  local xvfb status
  rm -f "$work/a11y-display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/a11y-display" >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  for _ in $(seq 200); do [ -s "$work/a11y-display" ] && break; sleep 0.05; done
  if [ ! -s "$work/a11y-display" ]; then
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
    echo "Xvfb did not start: $(tail -3 "$work/xvfb.log")" >"$work/dump.err"
    return 1
  fi
  DISPLAY=":$(head -1 "$work/a11y-display")" timeout "$1" dbus-run-session -- bash "$work/inner.sh"
  status=$?
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  return "$status"
}

# has TREE ROLE NAME: the tree dumped to $work/TREE.txt holds an object of that role and name.
has() { grep -qP "^\d+\t\Q$2\E\t\Q$3\E\t" "$work/$1.txt" || fail "$1: no $2 named '$3'"; }
field() { grep -qP "^\d+\t(text|entry)\t\Q$2\E\t" "$work/$1.txt" || fail "$1: no field named '$2'"; }
# combo TREE LABEL: a combo box (named by its current item) labelled by LABEL.
combo() { grep -qP "^\d+\tcombo box\t.*\t\Q$2\E$" "$work/$1.txt" || fail "$1: no combo box labelled '$2'"; }
# named TREE: every push button has a name, and none shows the mnemonic's '&'.
named() {
  grep -P '\tpush button\t\t' "$work/$1.txt" && fail "$1: a push button without a name"
  grep -P '\t(push button|label|check box|radio button|page tab|text|combo box|list)\t[^\t]*&' "$work/$1.txt" &&
    fail "$1: a name with '&'"
}
