#!/usr/bin/env bash
# The README's main job (sample/run.sh) on the bundled host files: every
# conversion ends with status 0, the host files become the Windows text that
# glibc iconv (IBM930) makes of them, and the text written back to a host
# file reads back as the same text.
set -u
src="$(cd "$(dirname "$0")/../.." && pwd)"
source "$(dirname "$0")/zq_env.bash" "$1"

bash "$src/sample/run.sh" "$zq" >job.out 2>&1
grep -q "read back: the same text as PRODUCT.txt" job.out || fail "PutText/GetText round trip of PRODUCT"
for step in "GetText A:\*.DAT" "PutText PRODUCT.txt" "GetText B:PRODUCT.DAT"; do
  grep -A 30 -- "\$ zq .*$step" job.out | grep -m1 -- "-> exit status" | grep -q "status 0" ||
    fail "$step: not exit status 0"
done
# The text shown for each host file: iconv's, a host double-byte blank as
# two blanks, trailing blanks cut.
for f in "$src"/sample/host/*.DAT; do
  want=$(
    for ((i = 0; i < $(stat -c %s "$f") / 80; i++)); do
      tail -c +$((i * 80 + 1)) "$f" | head -c 80 | iconv -f IBM930 -t UTF-8 | sed 's/　/  /g; s/ *$//'
      echo
    done)
  name=$(basename "$f" .DAT)
  grep -qF -- "--- $name.txt" job.out || fail "$name.txt not shown"
  got=$(sed -n "/^--- $name.txt\$/,/^\$/p" job.out | sed '1d;$d' | tr -d '\r')
  [ "$got" = "$want" ] || fail "$name.txt: shown text differs from iconv's: [$got] / [$want]"
done
finish
