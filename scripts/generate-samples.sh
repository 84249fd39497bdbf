#!/usr/bin/env bash
# Makes the bundled sample host files in sample/host/: fixed 80-byte records of
# EBCDIC katakana text with IBM double-byte kanji between shift-out 0x0E and
# shift-in 0x0F, as glibc iconv writes them for IBM930, each record filled up
# with EBCDIC blanks (0x40). Run it again to rebuild the committed files;
# --check compares instead of writing.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out="$here/sample/host"
check=0
[ "${1:-}" = "--check" ] && check=1

# One record per line of UTF-8 text on stdin -> 80-byte EBCDIC records on stdout.
records() {
  while IFS= read -r line; do
    bytes=$(printf '%s' "$line" | iconv -f UTF-8 -t IBM930 | od -An -v -tx1 | tr -d ' \n')
    len=$(( ${#bytes} / 2 ))
    if [ "$len" -gt 80 ]; then echo "record too long: $line" >&2; exit 1; fi
    pad=$(printf '40%.0s' $(seq 1 $((80 - len))) 2>/dev/null || true)
    [ "$len" -eq 80 ] && pad=""
    printf '%s%s' "$bytes" "$pad" | xxd -r -p
  done
}

place() {  # made file, its path: compared with --check, else put in place
  if [ $check -eq 1 ]; then
    cmp -s "$1" "$2" || { echo "differs: $2" >&2; rm -f "$1"; exit 1; }
    rm -f "$1"
  else
    mv "$1" "$2"
    chmod 644 "$2"
  fi
}

make_file() {  # name, then the lines on stdin
  local tmp
  tmp=$(mktemp)
  records >"$tmp"
  place "$tmp" "$out/$1"
}

mkdir -p "$out"

make_file CUSTOMER.DAT <<'TEXT'
00001 山田　太郎     ﾔﾏﾀﾞ ﾀﾛｳ   東京都千代田区
00002 鈴木　花子     ｽｽﾞｷ ﾊﾅｺ   大阪府大阪市北区
00003 佐藤　一郎     ｻﾄｳ ｲﾁﾛｳ   北海道札幌市中央区
00004 高橋　美咲     ﾀｶﾊｼ ﾐｻｷ   福岡県福岡市博多区
00005 田中　健二     ﾀﾅｶ ｹﾝｼﾞ   愛知県名古屋市中区
TEXT

make_file PRODUCT.DAT <<'TEXT'
A-100 ボールペン（黒）       120  ﾎﾞｰﾙﾍﾟﾝ
A-200 ノート　Ａ４判         250  ﾉｰﾄ
B-300 消しゴム               80   ｹｼｺﾞﾑ
C-400 電卓（１２桁）         1980 ﾃﾞﾝﾀｸ
TEXT

make_file NOTICE.DAT <<'TEXT'
HALVEX+ SAMPLE HOST FILE
ホストの漢字データを変換する例です。
TEXT
# ORDERS.DAT in sample/data/: 51-byte records as the COBOL layout in
# sample/data/ORDERS.cpy describes them (zoned, packed, binary, EBCDIC text,
# IBM kanji without shift codes), for the copybook walk-through of README.md.
data="$here/sample/data"
mkdir -p "$data"
ebcdic() { printf '%-*s' "$2" "$1" | iconv -f UTF-8 -t IBM930 | od -An -v -tx1 | tr -d ' \n'; }
zoned() {  # value digits signed
  local v=${1#-} s
  s=$(printf '%0*d' "$2" "$v" | sed 's/./f&/g')
  if [ "$3" = 1 ]; then s="${s:0:-2}$([ "${1:0:1}" = - ] && echo d || echo c)${s: -1}"; fi
  echo "$s"
}
packed() {  # value digits (signed)
  local v=${1#-}
  printf '%0*d%s' $(( $2 / 2 * 2 + 1 )) "$v" "$([ "${1:0:1}" = - ] && echo d || echo c)"
}
binary() { printf '%08x' $(( $1 & 0xFFFFFFFF )); }  # value, 4 bytes big-endian
kanji() { printf '%s' "$1" | iconv -f UTF-8 -t IBM930 | od -An -v -tx1 | tr -d ' \n' | sed 's/^0e//; s/0f$//'; }
order() {  # no date item qty price(cents) discount(cents) points clerk
  printf '%s' "$(zoned "$1" 6 0)$(zoned "$2" 8 0)$(ebcdic "$3" 10)$(packed "$4" 5)$(packed "$5" 9)" \
    "$(zoned "$6" 5 1)$(binary "$7")$(kanji "$8")4040" | xxd -r -p
}
tmp=$(mktemp)
{
  order 1001 20260401 "PEN-BLACK" 120 12000 -150 360 "山田太郎"
  order 1002 20260402 "NOTE-A4" 25 6250 0 75 "鈴木花子"
  order 1003 20260415 "CALCULATOR" -1 -198000 2500 -59 "佐藤一郎"
} >"$tmp"
place "$tmp" "$data/ORDERS.DAT"
echo "sample host files in $out and $data" >&2
