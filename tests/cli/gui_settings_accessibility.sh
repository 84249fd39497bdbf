#!/usr/bin/env bash
# The settings dialogs on the accessibility bus, opened by keyboard alone as
# a user would (Ctrl+H, Alt+T A, then each dialog's mnemonics): under a
# private Xvfb and D-Bus session, each dialog's tree is read through AT-SPI
# with python3-pyatspi and must name its controls as a user reads them
# (labels without the mnemonic, buttons by their text without "...";
# a combo box reads as its current item, labelled by its label).
# Skipped where Xvfb, xdotool, dbus-run-session, at-spi2-core or
# python3-pyatspi is missing (scripts/install-deps.sh installs them).
here=$(cd "$(dirname "$0")" && pwd)
source "$here/zq_env.bash" "$1"

a11y_tools=xdotool
source "$here/a11y_env.bash"

# Each dialog is opened by keys, dumped to $work/<n>.txt, and closed by keys.
cat >"$work/inner.sh" <<SH
$a11y_start
# dump NAME TITLE: the tree of the window titled TITLE, which then gets the
# keyboard (the X server runs without a window manager to give it).
dump() {
  "$python" "$work/dump.py" 30 "\$2" >"$work/\$1.txt" 2>>"$work/dump.err" || echo "\$1" >>"$work/undumped"
  xdotool search --onlyvisible --name "\$2" windowfocus --sync 2>/dev/null
}
key() { xdotool key --delay 120 "\$@"; sleep 0.4; }
wid=\$(xdotool search --sync --onlyvisible --name 'a11y.zq5' | head -1)
xdotool windowfocus --sync "\$wid" 2>/dev/null
key ctrl+h
dump host "ホスト選択"
key Escape
xdotool windowfocus --sync "\$wid" 2>/dev/null
key alt+t a
dump settings "変換設定 （汎用機･ｵﾌｺﾝ用）"
key alt+d
dump method "漢字変換方式設定 (汎用機･ｵﾌｺﾝ)"
key Escape
xdotool search --onlyvisible --name "変換設定 " windowfocus --sync 2>/dev/null
key alt+e
dump chooser "ＡＮＫ変換表選択"
key Return
dump editor "ＡＮＫ変換表編集      ＥＢＣＤＩＣ（カタカナ） → ＪＩＳ－８"
key Escape Escape
kill \$gui 2>/dev/null
wait \$gui 2>/dev/null
exit 0
SH
a11y_run 150
[ -n "${ZQ_A11Y_KEEP:-}" ] && cp "$work"/*.txt "$ZQ_A11Y_KEEP"/ 2>/dev/null
if [ -s "$work/undumped" ]; then
  fail "no accessible tree of: $(tr '\n' ' ' <"$work/undumped"); $(tail -5 "$work/dump.err" "$work/gui.out" 2>/dev/null)"
  finish
fi

for b in "汎用機･ｵﾌｺﾝ用" "Unix用" "Windows相互変換用"; do has host "radio button" "$b"; done
has host "check box" "次回もこの設定を使用する"
for b in OK キャンセル; do has host "push button" "$b"; done

field settings "ｺｰﾄﾞ変換表ﾌｧｲﾙ名"
field settings "ｺﾒﾝﾄ/ﾎｽﾄのﾀｲﾌﾟ"
for l in "漢字変換方式" "漢字対応表"; do has settings list "$l"; done
for c in "ﾎｽﾄCOBOLﾍﾞﾝﾀﾞ(H)：" "Windows COBOLﾍﾞﾝﾀﾞ(W)：" "ﾎｽﾄｴﾝﾃﾞｨｱﾝ(N)：" "ANKｺｰﾄﾞ(A)："; do combo settings "$c"; done
for b in "有効" "ﾏｯﾌﾟ解析"; do has settings "check box" "$b"; done
for b in "詳細設定" "対応表設定" "ANK変換表編集" "保存して閉じる" OK キャンセル; do
  has settings "push button" "$b"
done

for f in "名前" "コメント" "漢字イン" "漢字アウト" "ホスト拡張漢字 〓の代替" "Ｗｉｎ拡張漢字 〓の代替"; do
  field method "$f"
done
for c in "ANKコード(A)：" "漢字コード(K)：" "シフト節約度(S)：" "ホスト漢字スペース(B)：" "Ｗｉｎ漢字スペース(W)：" \
         "ホスト拡張漢字(F)："; do
  combo method "$c"
done
for b in "漢字変換方式 参照" "削除" OK キャンセル; do has method "push button" "$b"; done

for r in "ＥＢＣＤＩＣ ｶﾀｶﾅ → ＪＩＳ８" "ＪＩＳ８ → ＥＢＣＤＩＣ ｶﾀｶﾅ" "ＥＢＣＤＩＣ 英小文字 → ＡＳＣＩＩ" \
         "ＡＳＣＩＩ → ＥＢＣＤＩＣ 英小文字" "ユーザー用 Ａ" "ユーザー用 Ｂ"; do
  has chooser "radio button" "$r"
done

has editor table "ＡＮＫ変換表"
for f in "変換前" "変換後"; do field editor "$f"; done
for r in "垂直" "水平" "ｼﾞｸﾞｻﾞｸﾞ"; do has editor "radio button" "$r"; done
for b in "次表" "前表" "逆変換表" OK キャンセル; do has editor "push button" "$b"; done

for t in host settings method chooser editor; do named "$t"; done
finish
