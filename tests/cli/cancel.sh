#!/usr/bin/env bash
# Ctrl-C during a run, sent as a real SIGINT: during the after-wait, and
# during the start prompt asked on a terminal (a pseudo-terminal here). The
# run ends with "処理を中止しました．"; a question on a terminal takes the
# answer typed.
set -u
source "$(dirname "$0")/zq_env.bash" "$1"

# After-wait: the interrupt ends the wait early. `timeout` only guards
# against a hang; nothing here measures time. An interrupt that comes before
# the run has started ends the program at once (status 130, by design); on a
# loaded machine the start-up can outlast the pause below, so such a try is
# made again with a longer pause.
for pause in 0.2 0.5 1 2 4; do
  timeout 60 "$zq" /WindowClose /AfterWait 50 </dev/null >"$work/.out" 2>"$work/.err" &
  pid=$!
  for _ in $(seq 200); do
    grep -qF "ｺｰﾄﾞ変換表ﾌｧｲﾙ" "$work/.err" 2>/dev/null && break
    sleep 0.05
  done
  sleep "$pause"
  kill -INT "$pid"
  wait "$pid"
  status=$?
  [ "$status" -eq 130 ] && ! grep -qF "処理を中止" "$work/.err" || break
done
err=$(cat "$work/.err")
[ "$status" -ne 124 ] || fail "after-wait: the interrupt did not end the wait"
expect_err "処理を中止します．しばらくお待ちください．" "interrupt during after-wait"
expect_err "処理を中止しました．" "interrupt during after-wait"

# The start prompt on a terminal: answered, cancelled with 'c', interrupted.
python3 - "$zq" <<'PY' || failures=$((failures + 1))
import os, pty, select, signal, sys, time

zq = sys.argv[1]

def session(args, action, limit=30.0):
    """Runs zq on a pseudo-terminal; `action` gets (pid, fd, read_until).
    Every wait is bounded, so a program that hangs fails the check instead
    of hanging the test."""
    pid, fd = pty.fork()
    if pid == 0:
        os.execv(zq, [zq] + args)
    seen = b""
    deadline = time.monotonic() + limit
    def read_some():
        nonlocal seen
        left = deadline - time.monotonic()
        if left <= 0:
            return False
        ready, _, _ = select.select([fd], [], [], left)
        if not ready:
            return False
        try:
            chunk = os.read(fd, 4096)
        except OSError:
            return False
        seen += chunk
        return bool(chunk)
    def read_until(text):
        while text.encode() not in seen:
            if not read_some():
                raise AssertionError("no %r in %r" % (text, seen.decode(errors="replace")))
    try:
        action(pid, fd, read_until)
        while read_some():
            pass
    except AssertionError as e:
        print("FAIL: %s" % e)
    if time.monotonic() >= deadline:
        os.kill(pid, signal.SIGKILL)
    _, wstatus = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(wstatus), seen.decode(errors="replace")

failed = 0
def check(label, ok, detail):
    global failed
    if not ok:
        print("FAIL: %s: %s" % (label, detail))
        failed += 1

def interrupt(pid, fd, read_until):
    read_until("[c] キャンセル")
    os.kill(pid, signal.SIGINT)
code, text = session(["/WindowClose", "/DiskChange"], interrupt)
check("interrupt at the start prompt", code == 4, "status %d: %s" % (code, text))
check("interrupt at the start prompt", "処理を中止しました．" in text, text)

def answer_cancel(pid, fd, read_until):
    read_until("[c] キャンセル")
    os.write(fd, b"c\n")
code, text = session(["/WindowClose", "/DiskChange"], answer_cancel)
check("Cancel typed at the start prompt", code == 4, "status %d: %s" % (code, text))
check("Cancel typed at the start prompt", "処理を中止しました．" not in text, text)

def answer_ok(pid, fd, read_until):
    read_until("[c] キャンセル")
    os.write(fd, b"\n")
    read_until("終了  >>  ディスクを元に戻してください．")
code, text = session(["/DiskChange", "/WindowClose", "iList", "A:"], answer_ok)
check("OK at the start prompt", code == 0, "status %d: %s" % (code, text))

sys.exit(1 if failed else 0)
PY

finish
