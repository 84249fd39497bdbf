#!/usr/bin/env bash
# Screenshots of the main window for review (not a test): runs zq-gui under
# a private X server, switches through the pages and types with xdotool and
# captures each state with ImageMagick's import.
#   scripts/gui-screenshots.sh [BUILD_DIR] [OUT_DIR]
set -euo pipefail
if [ "${1:-}" = --inner ]; then
  inner_mode=1
  shift
fi
build=$(cd "${1:-build-dev}" && pwd)
out=${2:-gui-screenshots}
mkdir -p "$out"
out=$(cd "$out" && pwd)
need=()
command -v xvfb-run >/dev/null || need+=(xvfb)
command -v xdotool >/dev/null || need+=(xdotool)
command -v import >/dev/null || need+=(imagemagick)
if [ -z "${inner_mode:-}" ] && [ ${#need[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get install -y --no-install-recommends "${need[@]}"
fi

inner() {
  set -euo pipefail
  local build=$1 out=$2
  home=$(mktemp -d)
  trap 'rm -rf "$home"' EXIT
  for f in zq.sys host.cct unix.cct windows.cct Hx.knj IBMtoWIN.KCT WINtoIBM.KCT; do
    cp "$build/$f" "$home/"
  done
  export ZQ_HOME=$home XDG_CONFIG_HOME=$home/config QT_QPA_PLATFORM=xcb
  cd "$home"
  printf '200:200\n1\n0\ncLoad\tunix.cct\n/WindowDisplay\t/WindowClose\t/AfterWait\t0\t/NoTitle/\tGetData\t%%1\tout.txt\t/Query\n' >unix.zq5
  shot() { sleep 0.7; import -window root "$out/$1.png"; echo "$out/$1.png"; }
  key() { xdotool key --delay 80 "$@"; }
  "$build/zq-gui" >"$home/gui.log" 2>&1 &
  local gui=$!
  local wid
  wid=$(xdotool search --sync --onlyvisible --name '^HALVEX\+$' | head -1)
  xdotool windowmove "$wid" 0 0 windowfocus --sync "$wid" || true
  shot 01-host-to-win-text
  key alt+d; shot 02-host-to-win-data
  key alt+r; shot 03-host-to-win-random
  key ctrl+Tab; shot 04-win-to-host-random
  key alt+d; shot 05-win-to-host-data
  key alt+x; shot 06-win-to-host-text
  key alt+c; sleep 0.5; shot 07-win-details; key Escape
  click() { xdotool mousemove "$1" "$2" click 1; }
  click 40 8; shot 08-file-menu; key Escape
  click 105 8; xdotool mousemove 140 55; sleep 0.5; xdotool mousemove 300 55; shot 09-tools-menu; key Escape Escape Escape
  key ctrl+s; shot 09-save-settings; key Escape
  key alt+g; shot 09-empty-host-name; key Return
  # The tools: a missing log, a log viewer, the map analysis menu, the version box.
  xdotool windowfocus --sync "$wid" || true
  key ctrl+p; shot 15-log-missing; key Return
  printf 'a.dat -> a.txt \x83\x65\x83\x4c\x83\x58\x83\x67\x83\x74\x83\x40\x83\x43\x83\x8b\x95\xcf\x8a\xb7\x92\x86\x82\xc9\r\n' >"$home/Zqglog.txt"
  xdotool windowfocus --sync "$wid" || true
  key ctrl+g; shot 16-log-viewer; click 703 337
  xdotool windowfocus --sync "$wid" || true
  click 105 8; xdotool mousemove 140 55; sleep 0.5; xdotool mousemove 300 55; sleep 0.4; xdotool mousemove 320 100; shot 17-map-analysis-menu; key Escape Escape Escape
  xdotool windowfocus --sync "$wid" || true
  click 150 8; sleep 0.4; key Down Down Return; shot 18-about; key Return
  # A run with 変換結果表示 on: the file content display, then its dump view.
  printf '\xc1\xc2\xc3\x40\x40' >"$home/show.dat"
  xdotool windowfocus --sync "$wid" || true
  click 100 41; click 40 158
  key alt+i; xdotool type show.dat; key alt+w; xdotool type show.txt
  key alt+v alt+q alt+g; sleep 1.5; key Return; shot 19-file-display
  key Down; shot 20-file-display-dump; key Escape
  # The settings dialogs, by keyboard: host selection, 変換設定, a kanji
  # method, the ANK table chooser and editor (bytes typed). Without a window
  # manager each new dialog is given the keyboard by its title.
  focus() { xdotool search --sync --onlyvisible --name "$1" windowfocus --sync 2>/dev/null || true; sleep 0.3; }
  xdotool windowfocus --sync "$wid" || true
  key ctrl+h; focus "ホスト選択"; shot 21-host-selection; key alt+b; shot 22-host-selection-unix; key Escape
  xdotool windowfocus --sync "$wid" || true
  key alt+t a; focus "変換設定 "; shot 23-settings
  key alt+d; focus "漢字変換方式設定"; shot 24-kanji-method; key alt+r; shot 25-kanji-method-reference; key Escape Escape
  focus "変換設定 "; key alt+e; focus "ＡＮＫ変換表選択"; shot 26-ank-chooser
  key alt+b Return; focus "ＡＮＫ変換表編集"; shot 27-ank-editor
  key 4 1 7; shot 28-ank-editor-typed; key alt+n; shot 29-ank-editor-next; key Escape
  focus "変換設定 "; key Escape
  # The Windows filer on the install folder (the current one), a file in the
  # Windows file editor: an edit, the question before it is dropped, the host
  # side, the file output's question.
  printf 'HALVEX \x82\xa0\x82\xa2\x01\x02' >"$home/edit.bin"
  xdotool windowfocus --sync "$wid" || true
  key alt+t; sleep 0.3; key w; shot 33-filer
  key End; shot 34-filer-selected
  key Up Up Up Up Up Up Return; sleep 0.8; shot 35-file-editor
  key 4 1; shot 36-file-editor-edited
  key Next; shot 37-file-editor-asks; key Escape
  key alt+b; shot 38-file-editor-host
  key alt+p; shot 39-file-editor-output; key Escape
  key Escape; sleep 0.3; key Return; sleep 0.5; shot 40-filer-again
  key alt+y; shot 41-filer-delete; key Escape Escape
  # A document of a Unix host: the type-2/3 pages.
  "$build/zq-gui" unix.zq5 >"$home/gui2.log" 2>&1 &
  local gui2=$!
  sleep 1.5
  wid=$(xdotool search --sync --onlyvisible --name 'unix.zq5' | head -1)
  xdotool windowmove "$wid" 0 0 windowfocus --sync "$wid" || true
  shot 10-unix-host-to-win-data
  key alt+j; shot 11-unix-host-to-win-text
  key ctrl+Tab; shot 12-unix-win-to-host-text
  key alt+a; shot 13-unix-win-to-host-data
  # The EUC kanji method dialog, and the creation question of an unused record.
  key alt+t a; focus "変換設定 "; key alt+d; focus "漢字変換方式設定"; shot 30-kanji-method-euc; key Escape
  focus "変換設定 "; key alt+k End alt+d; focus "漢字変換方式の新規作成"; shot 31-new-method-question
  key Return; focus "漢字変換方式設定"; shot 32-new-method-euc; key Escape
  focus "変換設定 "; key Escape
  xdotool windowfocus --sync "$wid" || true
  # A run: the host file does not exist, the progress window shows the error.
  key ctrl+shift+Tab alt+i; xdotool type "nofile.dat"; key alt+g; sleep 1; shot 14-progress
  kill "$gui" "$gui2" 2>/dev/null || true
  # The simple map editor's preview and WIN ｴﾃﾞｨﾀ, from its QtTest (which saves the screen when told).
  if [ -x "$build/gui_test_simple_map_editor_preview" ]; then
    ZQ_SHOTS=$out QT_QPA_PLATFORM=xcb "$build/gui_test_simple_map_editor_preview" \
      PreviewOverHostRecords ItemsGoOnTheirRows WinEditorBesideTheModalMapEditor >/dev/null 2>&1 || true
  fi
}
if [ -n "${inner_mode:-}" ]; then
  inner "$build" "$out"
else
  xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" --inner "$build" "$out"
fi
