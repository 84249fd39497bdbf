#!/usr/bin/env bash
# The automation server with a display: a question nobody answers by callback
# is shown as a real box (Qt Widgets on X11, here a private Xvfb) and the
# key pressed in it is the answer Command acts on; the run's progress window
# is shown too (same caption, told apart by its window role). Skipped where
# Xvfb, xdotool or xprop is missing.
for tool in Xvfb xdotool xprop; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 0; }
done
source "$(dirname "$0")/../automation/session.sh"

inner() {
  # Xvfb picks a free display itself (-displayfd), so tests run side by side.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$scratch/display" \
    >"$scratch/xvfb.log" 2>&1 &
  xvfb=$!
  trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null' EXIT
  for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
  [ -s "$scratch/display" ] || { fail "Xvfb did not start"; cat "$scratch/xvfb.log"; return; }
  export DISPLAY=:$(head -1 "$scratch/display")
  # The server is started by the bus, so it gets the display from the bus's
  # activation environment.
  gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
    -m org.freedesktop.DBus.UpdateActivationEnvironment \
    "{'DISPLAY': '$DISPLAY', 'QT_QPA_PLATFORM': 'xcb'}" >/dev/null ||
    { fail "activation environment"; return; }
  title=ZqBox$$
  shots=0

  # run_case WHAT EXPECTED KEY... : Command asks its disk prompts; each KEY is
  # pressed in the next box with the run's title.
  run_case() {
    local what=$1 expected=$2 key wid client
    shift 2
    : >"$scratch/result"
    timeout 90 gdbus call --session -d Vodiva.HxCmd -o /HxCmd -m Vodiva.HxCmd.Command \
      --timeout 80 "/Title $title /DiskChange /WindowClose iList A:" >"$scratch/result" 2>&1 &
    client=$!
    local seen_progress=""
    for key in "$@"; do
      wid=""
      for _ in $(seq 300); do
        for w in $(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null); do
          if xprop -id "$w" WM_WINDOW_ROLE 2>/dev/null | grep -q zq-progress; then
            seen_progress=1
          else
            wid=$w
          fi
        done
        [ -n "$wid" ] && break
        sleep 0.1
      done
      if [ -z "$wid" ]; then
        fail "$what: no box titled $title appeared"
        kill "$client" 2>/dev/null; wait "$client" 2>/dev/null
        return
      fi
      kill -0 "$client" 2>/dev/null && pass "$what: box shown, Command waits for it" ||
        fail "$what: Command ended before the box was answered ($(cat "$scratch/result"))"
      if command -v import >/dev/null; then
        shots=$((shots + 1))
        timeout 10 import -window root "$scratch/box$shots.png" 2>/dev/null &&
          echo "      screenshot $scratch/box$shots.png" || true
      fi
      timeout 10 xdotool windowfocus --sync "$wid" 2>/dev/null || true
      timeout 10 xdotool key "$key"
      # The box goes away before the next one (same title) is looked for.
      for _ in $(seq 100); do
        timeout 5 xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | grep -qx "$wid" || break
        sleep 0.1
      done
    done
    wait "$client"
    expect_eq "$what" "(${expected},)" "$(cat "$scratch/result")"
    [ -n "$seen_progress" ] && pass "$what: the progress window was shown" ||
      fail "$what: no progress window with the run's title"
  }

  run_case "Enter at both prompts: the list runs (0)" 0 Return Return
  expect_eq "... with no error" "(0,)" "$(hx GetLastHxErrorCode)"
  run_case "Escape at the start prompt: cancelled (4)" 4 Escape
  # Nothing was left showing.
  left=$(timeout 5 xdotool search --onlyvisible --name "^$title\$" 2>/dev/null)
  expect_eq "no box or progress window left open" "" "$left"
  # The server ends on its idle time while the display is still there.
  for _ in $(seq 100); do has_owner Vodiva.HxCmd || break; sleep 0.1; done
  has_owner Vodiva.HxCmd && fail "server still running after its idle time" || pass "server ended"
}
zq_session "$1" inner
