#!/usr/bin/env bash
# The automation server driven by gdbus: activation by the installed
# ".service" file, the methods, signals, a refused second Command, Quit on
# /HxQuit while a Command runs, and the end of the server after its last
# client has gone.
source "$(dirname "$0")/../automation/session.sh"

inner() {
  # Activation: the first call starts "zq -Automation" through the .service file.
  expect_eq "iList A: returns 0" "(0,)" "$(hx Command 'iList A:')"
  has_owner Vodiva.HxCmd && pass "activated by the .service file" || fail "not activated"
  server=$(owner_pid Vodiva.HxCmd)
  # The interface as a client sees it: the methods in their order with their
  # signatures, then the events.
  members=$(gdbus introspect --session -d Vodiva.HxCmd -o /HxCmd |
    sed -n '/interface Vodiva.HxCmd {/,/};/p' | tr -d '\n' | sed 's/  */ /g' |
    grep -oE '[A-Za-z]+\([^)]*\);' | sed -E 's/;$//; s/(in |out )?([a-z]) [A-Za-z_0-9]+/\1\2/g' |
    tr '\n' ' ')
  expect_eq "methods and events of /HxCmd" "Command(in s, out i) GetLastHxErrorCode(out i) \
GetLastWinError(out i) SetOwnerWindow(in x, out i) GetLastMessage(out s) MessageBoxValue(in i, out i) \
DialogBoxValue(in i, in s, out i) SelectWFile(in s, in s, in s, in i, out s) SetCurrentDirectory(in s, out i) \
GetCurrentDirectory(out s) GetInstallDirectory(out s) Advise(in o, in s, out u) Unadvise(in u, out i) \
CommandStarted() CommandFinished(i) ProgressChanged(i) MessageBoxOpening(i, x, s, s, i) \
MessageBoxClosed(i) DialogBoxOpening(i, x, s, s, i) DialogBoxClosed(i) " "$members"
  expect_eq "Quit of /HxQuit" "Quit(out i) " "$(gdbus introspect --session -d Vodiva.HxQuit -o /HxQuit |
    sed -n '/interface Vodiva.HxQuit {/,/};/p' | tr -d '\n' | sed 's/  */ /g' |
    grep -oE '[A-Za-z]+\([^)]*\);' | sed -E 's/;$//; s/(in |out )?([a-z]) [A-Za-z_0-9]+/\1\2/g' |
    tr '\n' ' ')"
  expect_eq "GetLastHxErrorCode 0" "(0,)" "$(hx GetLastHxErrorCode)"
  expect_eq "GetLastMessage empty after a good run" "('',)" "$(hx GetLastMessage)"
  expect_eq "iList alone returns 255" "(255,)" "$(hx Command iList)"
  expect_eq "its message" "('ホストドライブ名は省略できません．',)" "$(hx GetLastMessage)"
  expect_eq "misspelled command returns 255" "(255,)" "$(hx Command 'iLsit A:')"
  expect_eq "its code 9001" "(9001,)" "$(hx GetLastHxErrorCode)"
  expect_eq "its message" "('コマンドがありません． →  iLsit',)" "$(hx GetLastMessage)"
  expect_eq "quoted word with spaces" "(255,)" "$(hx Command '"bad word" A:')"
  expect_eq "reaches the list as one field" "('コマンドがありません． →  bad word',)" "$(hx GetLastMessage)"
  expect_eq "GetInstallDirectory without trailing separator" "('${ZQ_HOME%/}',)" "$(hx GetInstallDirectory)"
  expect_eq "SetCurrentDirectory" "(0,)" "$(hx SetCurrentDirectory "$scratch")"
  expect_eq "GetCurrentDirectory" "('$(cd "$scratch" && pwd -P)',)" "$(hx GetCurrentDirectory)"
  expect_eq "SetOwnerWindow 0 is no window" "(255,)" "$(hx SetOwnerWindow 0)"
  expect_eq "SetOwnerWindow keeps a handle" "(0,)" "$(hx SetOwnerWindow 123)"

  # Signals of a run, seen by a monitor (once it hears them: its subscription
  # takes a moment).
  gdbus monitor --session -d Vodiva.HxCmd -o /HxCmd >"$scratch/signals" 2>&1 &
  monitor=$!
  started() { grep -c 'Vodiva.HxCmd.CommandStarted' "$scratch/signals"; }
  for _ in $(seq 50); do
    hx Command 'iList A:' >/dev/null
    [ "$(started)" -gt 0 ] && break
    sleep 0.1
  done
  grep -q "Vodiva.HxCmd.CommandStarted ()" "$scratch/signals" && pass "CommandStarted signal" ||
    fail "no CommandStarted signal"
  grep -q "Vodiva.HxCmd.CommandFinished (0,)" "$scratch/signals" && pass "CommandFinished (0,) signal" ||
    fail "no CommandFinished signal"
  base=$(started)

  # A long run: a second Command is refused at once, Quit on /HxQuit ends it.
  (hx Command '/AfterWait 60 iList A:' >"$scratch/first"; echo done >>"$scratch/first") &
  first=$!
  for _ in $(seq 100); do [ "$(started)" -gt "$base" ] && break; sleep 0.1; done
  expect_eq "second Command while one runs" "(255,)" "$(hx Command 'iList A:')"
  [ ! -s "$scratch/first" ] && pass "first Command still running" || fail "first Command ended early"
  expect_eq "Quit on /HxQuit (own connection)" "(0,)" \
    "$(gdbus call --session -d Vodiva.HxQuit -o /HxQuit -m Vodiva.HxQuit.Quit)"
  wait "$first"
  expect_eq "cancelled wait: the list itself had succeeded" "(0,)" "$(head -1 "$scratch/first")"
  expect_eq "cancel recorded as 9003" "(9003,)" "$(hx GetLastHxErrorCode)"
  expect_eq "Quit when nothing runs" "(0,)" \
    "$(gdbus call --session -d Vodiva.HxCmd -o /HxQuit -m Vodiva.HxQuit.Quit)"
  expect_eq "next Command runs normally" "(0,)" "$(hx Command 'iList A:')"
  expect_eq "and clears the error state" "(0,)" "$(hx GetLastHxErrorCode)"
  for _ in $(seq 50); do [ "$(started)" -ge $((base + 2)) ] && break; sleep 0.1; done
  sleep 0.3
  kill "$monitor" 2>/dev/null; wait "$monitor" 2>/dev/null
  expect_eq "the refused Command fired no events" "$((base + 2))" "$(started)"

  # With no client left the server ends after its idle time.
  for _ in $(seq 300); do kill -0 "$server" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$server" 2>/dev/null; then fail "server still alive without clients"; else
    pass "server ended after its last client"; fi
  has_owner Vodiva.HxCmd && fail "name still owned" || pass "name released"
  # And is started again by the next call.
  expect_eq "activated again" "(0,)" "$(hx Command 'iList A:')"
  server=$(owner_pid Vodiva.HxCmd)
  [ -n "$server" ] && kill -0 "$server" && pass "a new server" || fail "no new server"
}
zq_session "$1" inner
