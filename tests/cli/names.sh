#!/usr/bin/env bash
# Folders and file names in UTF-8 that CP932 holds (日本語), that it cannot
# hold (é, ß, Ω, an emoji, a byte that is not UTF-8, a '\' inside a Linux
# folder name) and whose CP932 form has the trail byte 0x5C (表, ソ, 能).
# Each name converts exactly the file it names, as the current folder, a
# sub-folder, a VirDrive folder, the install folder ($ZQ_HOME or the folder of
# the program), with "ZQ.ERR", "++" parameter files and documents there; a
# character CP932 cannot hold never becomes a wildcard: a missing file is
# reported and an existing file of another name is neither read nor written.
# Every folder is listed with checksums before and after each run.
set -u
source "$(dirname "$0")/zq_env.bash" "$1"

# host TAG FILE: one 80-byte EBCDIC record starting with TAG (glibc's IBM037).
host() { { printf '%s' "$1" | iconv -f ASCII -t IBM037; head -c $((80 - ${#1})) /dev/zero | tr '\0' '\100'; } >"$2"; }
# text TAG FILE: the text GetText makes of host TAG.
text() { printf '%s\r\n' "$1" >"$2"; }
# snapshot DIR: every file under DIR with its checksum ("ZQ.ERR" aside).
snapshot() { (cd "$1" && find . -type f ! -name ZQ.ERR -print0 | sort -z | xargs -0r md5sum -z | tr '\0' '\n'); }
# expect_changes DIR BEFORE LABEL FILE...: compared with the snapshot BEFORE,
# exactly the FILEs (paths as "./x") are new or changed under DIR.
expect_changes() {
  local dir=$1 before=$2 label=$3
  shift 3
  local changed
  changed=$(diff <(printf '%s\n' "$before") <(snapshot "$dir") | sed -n 's/^> [0-9a-f]*  //p' | sort)
  local want
  want=$(printf '%s\n' "$@" | sed '/^$/d' | sort)
  [ "$changed" = "$want" ] || fail "$label: files written [$changed], wanted [$want]"
  local gone
  gone=$(diff <(printf '%s\n' "$before") <(snapshot "$dir") | sed -n 's/^< [0-9a-f]*  //p' |
    grep -vxF -f <(printf '%s\n' "$@") || true)
  [ -z "$gone" ] || fail "$label: files lost or changed [$gone]"
}
# expect_text TAG FILE LABEL
expect_text() {
  [ "$(od -An -c "$2" 2>/dev/null | tr -d ' \n')" = "$1\\r\\n" ] || fail "$3: $2 holds $(od -c "$2" 2>&1 | head -2)"
}

folders=(日本語 josé straße Ω 😀 表 ソ 能 $'caf\xe9' 'a\b')
names=(日本語 é ß Ω 😀 表 ソ 能)
root=$work/t
mkdir -p "$root"

# --- Each folder as the current folder, with each name: relative, in a
# sub-folder ("sub\name") and through a drive bound by VirDrive. Decoys X.DAT
# and A.DAT (what a '?' would match) stay untouched.
for f in "${folders[@]}"; do
  dir=$root/$f
  mkdir -p "$dir/sub"
  host XXX "$dir/X.DAT"
  host XXX "$dir/sub/X.DAT"
  host AAA "$dir/A.DAT"
  k=0
  for n in "${names[@]}"; do
    k=$((k + 1))
    host "N$k" "$dir/$n.DAT"
    host "S$k" "$dir/sub/$n.DAT"
  done
  k=0
  for n in "${names[@]}"; do
    k=$((k + 1))
    before=$(snapshot "$root")
    cd "$dir" || exit 1
    # A '\' is a separator in the command language, so a folder whose Linux
    # name holds one cannot be written there; it is reached as the current
    # folder, which drive '@' holds from start-up with its exact bytes.
    bind=(VirDrive A: "$dir")
    drive=A
    [ "$f" != 'a\b' ] || { bind=(iList A:); drive=@; }
    run /WindowClose GetText "$n.DAT" "o$k.txt" ";" GetText "sub\\$n.DAT" "sub\\o$k.txt" \
      ";" "${bind[@]}" ";" GetText "$drive:$n.DAT" "$drive:v$k.txt"
    cd "$work" || exit 1
    label="folder $f, name $n"
    expect_status 0 "$label"
    expect_text "N$k" "$dir/o$k.txt" "$label (current folder)"
    expect_text "S$k" "$dir/sub/o$k.txt" "$label (sub-folder)"
    expect_text "N$k" "$dir/v$k.txt" "$label (VirDrive)"
    expect_changes "$root" "$before" "$label" "./$f/o$k.txt" "./$f/sub/o$k.txt" "./$f/v$k.txt"
  done
done

# --- A name that does not exist is reported, never taken as a wildcard: in a
# folder holding only X.DAT and A.DAT nothing is read or written.
plain=$root/plain
mkdir -p "$plain"
host XXX "$plain/X.DAT"
host AAA "$plain/A.DAT"
text OLD "$plain/A.txt"
cd "$plain" || exit 1
for n in é ß Ω 😀; do
  before=$(snapshot "$plain")
  run /WindowClose GetText "$n.DAT" out.txt
  expect_status 255 "missing $n.DAT"
  expect_err "$n.DAT" "missing $n.DAT"
  expect_changes "$plain" "$before" "missing $n.DAT"
  # PutText "é*.txt" "A:*.DAT": no such text file, A.DAT stays as it was.
  run /WindowClose VirDrive A: "$plain" ";" PutText "$n*.txt" "A:*.DAT"
  expect_status 255 "PutText $n*.txt"
  expect_changes "$plain" "$before" "PutText $n*.txt"
done
# With such text files, the wildcard takes exactly them and the outputs keep
# their names.
text NEW "$plain/é1.txt"
text NEW "$plain/😀2.txt"
for n in é 😀; do
  before=$(snapshot "$plain")
  run /WindowClose VirDrive A: "$plain" ";" PutText "$n*.txt" "A:*.DAT"
  expect_status 0 "PutText $n*.txt with a match"
  out=$(ls "$plain" | grep "^$n.*\.DAT$")
  expect_changes "$plain" "$before" "PutText $n*.txt with a match" "./$out"
done
cd "$work" || exit 1

# --- A character CP932 cannot hold cannot become map data: refused with its
# message, nothing written.
before=$(snapshot "$plain")
cd "$plain" || exit 1
run GetData X.DAT o.csv /MAP "{'é'}"
cd "$work" || exit 1
expect_status 1 "é in a map text"
expect_err "ＣＰ９３２で表せない文字はファイル名にだけ使えます． →  é'}" "é in a map text"
expect_changes "$plain" "$before" "é in a map text"

# --- The install folder: $ZQ_HOME under each folder; "ZQ.ERR" and the kanji
# log "Zqglog.txt" are written there and "++p" reads p.p from there. Then the folder of the program itself
# (no $ZQ_HOME) under a few of them.
rm -f "$home/ZQ.ERR"
for f in "${folders[@]}"; do
  dir=$root/$f
  mkdir -p "$dir/home"
  cp "$home"/* "$dir/home/"
  rm -f "$dir/home/ZQ.ERR"
  printf 'GetText X.DAT p.txt\r\n' >"$dir/home/p.p"
  cd "$dir" || exit 1
  ZQ_HOME=$dir/home run /WindowClose ++p ";" iList
  cd "$work" || exit 1
  expect_status 255 "install folder $f"
  expect_err "ホストドライブ名は省略できません．" "install folder $f"
  expect_text XXX "$dir/p.txt" "++p from install folder $f"
  [ -s "$dir/home/ZQ.ERR" ] || fail "install folder $f: no ZQ.ERR there"
  [ -s "$dir/home/Zqglog.txt" ] || fail "install folder $f: no kanji log Zqglog.txt there"
  [ ! -e "$home/ZQ.ERR" ] || fail "install folder $f: ZQ.ERR written to the other install folder"
done
for f in josé 表 😀 $'caf\xe9'; do
  dir=$root/$f/bin
  mkdir -p "$dir"
  cp "$zq" "$home"/* "$dir/"
  rm -f "$dir/ZQ.ERR"
  (cd "$root/$f" && unset ZQ_HOME && "$dir/zq" /WindowClose GetText X.DAT b.txt ";" iList) \
    </dev/null >"$work/.out" 2>"$work/.err"
  status=$?
  err=$(cat "$work/.err")
  expect_status 255 "program folder $f"
  expect_text XXX "$root/$f/b.txt" "program folder $f"
  [ -s "$dir/ZQ.ERR" ] || fail "program folder $f: no ZQ.ERR there"
done

# --- A document named in UTF-8 in such a folder, with -H and -W names.
printf '200:200\n1\n0\ncLoad\thost.cct\n/WindowDisplay\t/WindowClose\t/AfterWait\t0\t/NoTitle/\tGetText\t%%1\t%%2\t/NoQuery\n' \
  >"$root/josé/ジョブé.zq5"
before=$(snapshot "$root")
cd "$root/josé" || exit 1
run ジョブé.zq5 -H 😀.DAT -W d😀.txt
cd "$work" || exit 1
expect_status 0 "document ジョブé.zq5"
expect_text N5 "$root/josé/d😀.txt" "document ジョブé.zq5"
expect_changes "$root" "$before" "document ジョブé.zq5" "./josé/d😀.txt"

finish
