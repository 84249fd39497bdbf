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

make_file() {  # name, then the lines on stdin
  local name=$1 tmp
  tmp=$(mktemp)
  records >"$tmp"
  if [ $check -eq 1 ]; then
    cmp -s "$tmp" "$out/$name" || { echo "differs: $out/$name" >&2; rm -f "$tmp"; exit 1; }
    rm -f "$tmp"
  else
    mv "$tmp" "$out/$name"
    chmod 644 "$out/$name"
  fi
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
echo "sample host files in $out" >&2
