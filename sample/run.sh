#!/usr/bin/env bash
# The main job on the bundled sample data: shows the command language at work.
set -u
zq=${1:-build/zq}
zq=$(cd "$(dirname "$zq")" && pwd)/$(basename "$zq")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
show() { echo "\$ zq $*"; "$zq" "$@"; echo "  -> exit status $?"; echo; }
showfile() { echo "--- $1"; iconv -f CP932 -t UTF-8 "$1"; echo; }

# The host files (fixed 80-byte EBCDIC records with IBM kanji) stay where they
# are: drive A is bound to their folder for each run, B to the work folder.
show VirDrive A: "$here/host" ";" iList A:

# Host to Windows: every host file of A into a CP932 text file here.
show /WindowClose VirDrive A: "$here/host" ";" GetText "A:*.DAT" "*.txt" /Code Kanjimix
for f in *.txt; do showfile "$f"; done

# Windows to host: a text file back into fixed EBCDIC records.
show /WindowClose VirDrive B: "$work" ";" PutText PRODUCT.txt B:PRODUCT.DAT /Code Kanjimix
echo "PRODUCT.DAT: $(wc -c <PRODUCT.DAT) bytes, $(($(wc -c <PRODUCT.DAT) / 80)) records of 80"
echo "its first record (EBCDIC, kanji between 0E and 0F):"; head -c 80 PRODUCT.DAT | od -An -tx1 -w20; echo
# Read back, the new host file gives the same text again.
show /WindowClose VirDrive B: "$work" ";" GetText B:PRODUCT.DAT PRODUCT.back.txt /Code Kanjimix
cmp -s PRODUCT.txt PRODUCT.back.txt && echo "PRODUCT.DAT read back: the same text as PRODUCT.txt" ||
  echo "PRODUCT.DAT read back: DIFFERS from PRODUCT.txt"; echo

# A script document: one saved conversion, its file names given at run time.
printf '200:200\n1\n0\ncLoad\thost.cct\n/WindowDisplay\t/WindowClose\t/AfterWait\t0\t/Title\tSample/\tGetText\t%%1\t%%2\t/NoQuery\t/Code\tKanjimix\n' >notice.zq5
# A file operand never holds '/' (it starts an option): a name is written in
# the Windows form, here through the drive '@', the folder current at start.
mkdir in && cp "$here/host/NOTICE.DAT" in/
show notice.zq5 -H '@:in\NOTICE.DAT' -W from-document.txt
showfile from-document.txt
show notice.zq5 -H '@:in\NOTICE.DAT'

# What a mistake looks like: the report, and an exit status a script can test.
show Bogus
show /Title "a title that is longer than the sixty-four characters a title may have"
show /Code nosuch iList A:
show /NoWindowDisplay Bogus
