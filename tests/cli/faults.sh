#!/usr/bin/env bash
# Faults met by the zq program as a user runs it: outputs on a read-only
# folder and on a full device, an error log that cannot be written, a broken
# install (system file, default code table file), and lines of the system
# file and of documents that the command language cannot take. Each ends with
# the system's message and a failing status; no input file is changed.
set -u
source "$(dirname "$0")/zq_env.bash" "$1"

# Windows-form name of an absolute POSIX path: X:\a\b.
win() { local p=${1//\//\\}; echo "X:$p"; }

# A host file and a Windows file to convert.
printf '\xc1\xc2\xc3' >"$work/IN.DAT"
head -c 77 /dev/zero | tr '\0' '\100' >>"$work/IN.DAT"
printf 'ABC\r\n' >"$work/in.txt"
cp "$work/IN.DAT" "$work/IN.DAT.orig"
cp "$work/in.txt" "$work/in.txt.orig"
inputs_unchanged() {
  cmp -s "$work/IN.DAT" "$work/IN.DAT.orig" || fail "$1: host input changed"
  cmp -s "$work/in.txt" "$work/in.txt.orig" || fail "$1: Windows input changed"
}

# --- Outputs on a full device: a write error, status 255.
run /WindowClose GetText "$(win "$work/IN.DAT")" 'X:\dev\full'
expect_status 255 "GetText to /dev/full"
expect_err "Ｗｉｎｄｏｗｓファイルの書き込みでエラーになりました．" "GetText to /dev/full"
run /WindowClose PutText in.txt 'X:\dev\full'
expect_status 255 "PutText to /dev/full"
expect_err "ホストファイルの書き込みでエラーになりました．" "PutText to /dev/full"
inputs_unchanged "/dev/full"

# --- An output that reaches the file size limit, and a pipe whose reader has
# gone: write errors with the message and status 255, not a process killed by
# SIGXFSZ or SIGPIPE. 16,384 records of 80 'A's give 1.3 MB of lines.
printf '\xc1%.0s' $(seq 80) >"$work/BIG.DAT"
for i in $(seq 14); do cat "$work/BIG.DAT" "$work/BIG.DAT" >"$work/BIG.2" && mv "$work/BIG.2" "$work/BIG.DAT"; done
cp "$work/BIG.DAT" "$work/BIG.DAT.orig"
(ulimit -f 64 && exec "$zq" /WindowClose GetText "$(win "$work/BIG.DAT")" "$(win "$work/limit.txt")") \
  </dev/null >"$work/.out" 2>"$work/.err"
status=$?
err=$(cat "$work/.err")
expect_status 255 "GetText past the file size limit"
expect_err "Ｗｉｎｄｏｗｓファイルの書き込みでエラーになりました．" "GetText past the file size limit"
[ "$(stat -c %s "$work/limit.txt")" -le 65536 ] || fail "file size limit: output grew past it"
mkfifo "$work/pipe"
(head -c 10 "$work/pipe" >/dev/null &)
timeout 60 "$zq" /WindowClose GetText "$(win "$work/BIG.DAT")" "$(win "$work/pipe")" </dev/null >"$work/.out" 2>"$work/.err"
status=$?
err=$(cat "$work/.err")
expect_status 255 "GetText into a pipe whose reader has gone"
expect_err "Ｗｉｎｄｏｗｓファイルの書き込みでエラーになりました．" "GetText into a pipe whose reader has gone"
cmp -s "$work/BIG.DAT" "$work/BIG.DAT.orig" || fail "size limit and pipe: input changed"
inputs_unchanged "size limit and pipe"

# --- Outputs where nothing can be created. /proc refuses new files even to
# root; a read-only bind mount is the real case and needs a mount namespace.
run /WindowClose GetText "$(win "$work/IN.DAT")" 'X:\proc\OUT.TXT'
expect_status 255 "GetText into /proc"
expect_err "Ｗｉｎｄｏｗｓファイルを作成できません．" "GetText into /proc"
inputs_unchanged "/proc"

mkdir -p "$work/ro"
if unshare -m true 2>/dev/null; then
  ro_run() {  # runs zq with $work/ro mounted read-only
    unshare -m bash -c 'mount --make-rprivate / && mount --bind "$1" "$1" &&
      mount -o remount,bind,ro "$1" && shift && exec "$@"' _ "$work/ro" "$zq" "$@" \
      </dev/null >"$work/.out" 2>"$work/.err"
    status=$?
    err=$(cat "$work/.err")
  }
  ro_run /WindowClose GetText "$(win "$work/IN.DAT")" "$(win "$work/ro/OUT.TXT")"
  expect_status 255 "GetText into a read-only folder"
  expect_err "Ｗｉｎｄｏｗｓファイルを作成できません．" "GetText into a read-only folder"
  ro_run /WindowClose PutText in.txt "$(win "$work/ro/OUT.DAT")"
  expect_status 255 "PutText into a read-only folder"
  expect_err "ホストファイルが作成できません．" "PutText into a read-only folder"
  ro_run /WindowClose cSave "$(win "$work/ro/SAVED.CCT")"
  expect_status 255 "cSave into a read-only folder"
  expect_err "作成できません．" "cSave into a read-only folder"
  [ -z "$(ls -A "$work/ro")" ] || fail "read-only folder: files appeared"
  inputs_unchanged "read-only folder"

  # The whole install folder read-only: "ZQ.ERR" cannot be appended, the
  # report is still shown.
  unshare -m bash -c 'mount --make-rprivate / && mount --bind "$1" "$1" &&
    mount -o remount,bind,ro "$1" && shift && exec "$@"' _ "$home" "$zq" /WindowClose iList \
    </dev/null >"$work/.out" 2>"$work/.err"
  status=$?
  err=$(cat "$work/.err")
  expect_status 255 "report with a read-only install folder"
  expect_err "ホストドライブ名は省略できません．" "report with a read-only install folder"
else
  echo "note: no mount namespace here; the read-only bind mount cases are skipped"
fi

# --- "ZQ.ERR" that cannot be opened (a folder of that name): the report is
# still shown and the status tells the failure.
rm -f "$home/ZQ.ERR"
mkdir "$home/ZQ.ERR"
run /WindowClose GetText 'X:\nonexistent\IN.DAT' out.txt
expect_status 255 "report with ZQ.ERR unwritable"
expect_err "ホストファイルがオープンできません．" "report with ZQ.ERR unwritable"
rmdir "$home/ZQ.ERR"

# --- A broken install: start-up ends with 255 and says why.
cp "$home/zq.sys" "$work/zq.sys.orig"
cp "$home/host.cct" "$work/host.cct.orig"
rm "$home/host.cct"
run iList A:
expect_status 255 "default code table file missing"
expect_err "オープンできません．" "default code table file missing"
head -c 1000 "$work/host.cct.orig" >"$home/host.cct"
run iList A:
expect_status 255 "default code table file cut short"
expect_err "コード変換表ではありません．" "default code table file cut short"
cp "$work/host.cct.orig" "$home/host.cct"

rm "$home/zq.sys"
mkdir "$home/zq.sys"
run iList A:
expect_status 255 "system file is a folder"
expect_err "システムファイルの読み込みに失敗しました(バージョン番号)．" "system file is a folder"
rmdir "$home/zq.sys"

# A code table line the command language cannot take as one name (TAB, ';').
for line in 'host.cct\textra' 'host.cct;iList'; do
  printf "HALVEX+ 1.00\nh1\n$line\n" >"$home/zq.sys"
  run iList A:
  expect_status 255 "system file line '$line'"
  expect_err "システムファイルの読み込みに失敗しました(CCTファイル名)．" "system file line '$line'"
done
cp "$work/zq.sys.orig" "$home/zq.sys"

# --- A document whose "cLoad" line fails without a report of its own.
for load in 'cLoad\thost.cct\textra' 'cLoadX\thost.cct'; do
  printf "200:200\n1\n0\n$load\nGetText\t%%1\t%%2\n" >"$work/D.zq5"
  run D.zq5 -H "$(win "$work/IN.DAT")" -W out.txt
  expect_status 255 "document load line '$load'"
  expect_err "ファイル形式が違う為、読み込めません．" "document load line '$load'"
done
inputs_unchanged "documents"

finish
