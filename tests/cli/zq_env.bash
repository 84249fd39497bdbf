# Shared set-up of the zq end-to-end tests (sourced, not run): an install
# directory of its own with the delivered data, so that logs written by a
# test never land beside the built program, and a few checks.
# Usage: source "$(dirname "$0")/zq_env.bash" "$1"
zq=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
bin=$(dirname "$zq")
home=$(mktemp -d)
work=$(mktemp -d)
trap 'rm -rf "$home" "$work"' EXIT
for f in zq.sys host.cct unix.cct windows.cct Hx.knj IBMtoWIN.KCT WINtoIBM.KCT; do
  cp "$bin/$f" "$home/" || { echo "missing delivered file $f beside $zq"; exit 1; }
done
export ZQ_HOME=$home
export LC_ALL=C.UTF-8
# Without a display the interactive entry ends with its message; with one,
# zq would hand it to the main window (tests/cli/gui_hand_over.sh).
unset DISPLAY WAYLAND_DISPLAY
cd "$work" || exit 1
failures=0

# run ARGS...: runs zq with stdin from /dev/null; sets $status, $out (stdout), $err (stderr).
run() {
  "$zq" "$@" </dev/null >"$work/.out" 2>"$work/.err"
  status=$?
  out=$(cat "$work/.out")
  err=$(cat "$work/.err")
}
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# expect_status WANT LABEL
expect_status() { [ "$status" -eq "$1" ] || fail "$2: exit status $status, wanted $1; stderr: $err"; }
# expect_err TEXT LABEL: stderr holds TEXT
expect_err() { grep -qF -- "$1" <<<"$err" || fail "$2: stderr lacks '$1'; stderr: $err"; }
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "all checks passed"
}
