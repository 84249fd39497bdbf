#!/usr/bin/env bash
# The automation server with folder and file names that CP932 cannot hold:
# the UTF-8 strings of D-Bus cross the same edge as program arguments, so a
# name reaches exactly its file, a missing one is reported (never taken as a
# wildcard), the current folder comes back with its exact bytes, and such a
# character in map text is refused with its message.
source "$(dirname "$0")/../automation/session.sh"

inner() {
  # host TAG FILE: one 80-byte EBCDIC record starting with TAG (glibc's IBM037).
  host() { { printf '%s' "$1" | iconv -f ASCII -t IBM037; head -c $((80 - ${#1})) /dev/zero | tr '\0' '\100'; } >"$2"; }
  local dir=$scratch/café/表Ω😀ß
  mkdir -p "$dir"
  host EEE "$dir/é.DAT"
  host XXX "$dir/X.DAT"
  host AAA "$dir/A.DAT"
  local before
  before=$(cd "$dir" && md5sum -- * | sort)

  expect_eq "SetCurrentDirectory to the folder" "(0,)" "$(hx SetCurrentDirectory "$dir")"
  expect_eq "GetCurrentDirectory gives its exact name" "('$dir',)" "$(hx GetCurrentDirectory)"
  expect_eq "GetText é.DAT" "(0,)" "$(hx Command 'GetText é.DAT o.txt')"
  expect_eq "converts é.DAT" "EEE\\r\\n" "$(od -An -c "$dir/o.txt" 2>&1 | tr -d ' \n')"
  expect_eq "GetText of a missing 😀.DAT" "(255,)" "$(hx Command 'GetText 😀.DAT p.txt')"
  expect_eq "its message" "('ホストファイルがオープンできません．',)" "$(hx GetLastMessage)"
  [ ! -e "$dir/p.txt" ] && pass "nothing written for 😀.DAT" || fail "p.txt written for a missing 😀.DAT"
  expect_eq "VirDrive A: to the folder" "(0,)" "$(hx Command "VirDrive A: \"$dir\"")"
  expect_eq "GetText A:é.DAT A:ε.txt" "(0,)" "$(hx Command 'GetText A:é.DAT A:ε.txt')"
  expect_eq "converts into A:ε.txt" "EEE\\r\\n" "$(od -An -c "$dir/ε.txt" 2>&1 | tr -d ' \n')"
  expect_eq "é in map text is refused" "(1,)" "$(hx Command "GetData X.DAT c.csv /MAP {'é'}")"
  expect_eq "with its message" "(\"ＣＰ９３２で表せない文字はファイル名にだけ使えます． →  é'}\",)" \
    "$(hx GetLastMessage)"
  expect_eq "no other file read or written" "$before" \
    "$(cd "$dir" && md5sum -- * | grep -v -e ' o.txt$' -e ' ε.txt$' | sort)"
}
zq_session "$1" inner
