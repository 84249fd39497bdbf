#!/usr/bin/env bash
# The install step: `cmake --install` of the build tree into a scratch prefix
# puts zq, zq-automation, zq-gui and the delivered data in one folder with a
# link in bin/, and writes a D-Bus activation file naming the installed
# program, a desktop entry and the ".zq5" MIME type. The
# installed program then runs as installed (no ZQ_HOME: its data is found
# beside it), and a gdbus client on a private bus activates the installed
# server through that file.
source "$(dirname "$0")/../automation/session.sh"
failures=0
zq=$1
build=$(cd "$(dirname "$zq")" && pwd)
command -v cmake >/dev/null || { echo "cmake missing"; exit 1; }
command -v dbus-run-session >/dev/null || { echo "dbus-run-session missing"; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
unset ZQ_HOME DISPLAY WAYLAND_DISPLAY

cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log"; fail "cmake --install"; exit 1; }

service=$prefix/share/dbus-1/services/Vodiva.HxCmd.service
[ -f "$service" ] && pass "activation file installed" || { fail "no activation file"; exit 1; }
grep -qx 'Name=Vodiva.HxCmd' "$service" && pass "its bus name" || fail "bus name: $(cat "$service")"
program=$(sed -n 's/^Exec="\(.*\)" -Automation$/\1/p' "$service")
[ -n "$program" ] && [ -x "$program" ] && pass "Exec names an installed program ($program)" ||
  fail "Exec does not name an installed program: $(cat "$service")"
case $program in "$prefix"/*) pass "inside the prefix" ;; *) fail "outside the prefix: $program" ;; esac
folder=$(dirname "$program")
for f in zq-automation zq.sys host.cct unix.cct windows.cct Hx.knj IBMtoWIN.KCT WINtoIBM.KCT; do
  [ -e "$folder/$f" ] || fail "$f not installed beside zq"
done
[ -x "$folder/zq-automation" ] && pass "zq-automation beside zq" || fail "zq-automation not executable"
# The desktop entry names the installed zq-gui; the MIME type knows ".zq5".
desktop=$prefix/share/applications/halvex.desktop
grep -qx "Exec=$folder/zq-gui %f" "$desktop" 2>/dev/null && [ -x "$folder/zq-gui" ] &&
  pass "desktop entry runs the installed zq-gui" || fail "desktop entry: $(cat "$desktop" 2>&1)"
grep -q 'glob pattern="\*.zq5"' "$prefix/share/mime/packages/halvex.xml" 2>/dev/null &&
  pass "MIME type of .zq5 installed" || fail "no MIME type for .zq5"
[ "$(readlink -f "$prefix/bin/zq")" = "$(readlink -f "$program")" ] && pass "bin/zq leads to it" ||
  fail "bin/zq: $(ls -l "$prefix/bin/zq" 2>&1)"

# A batch run through the link finds the data beside the real program.
mkdir -p "$scratch/work" && cd "$scratch/work"
"$prefix/bin/zq" /WindowClose iList A: </dev/null >"$scratch/out" 2>&1
expect_eq "installed zq runs a command list" 0 $?
"$prefix/bin/zq" /WindowClose iList </dev/null >"$scratch/out" 2>&1
expect_eq "and fails as it should" 255 $?
[ -f "$folder/ZQ.ERR" ] && pass "ZQ.ERR in the install folder" || fail "no ZQ.ERR beside the program"

# Activation from the installed file (the daemon reads $XDG_DATA_HOME/dbus-1/services).
inner() {
  expect_eq "activated Command iList A:" "(0,)" "$(hx Command 'iList A:')"
  expect_eq "served by the installed program" "$(readlink -f "$folder")" \
    "$(readlink -f "$(gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
      -m org.freedesktop.DBus.GetConnectionUnixProcessID Vodiva.HxCmd |
      sed 's/.*uint32 \([0-9]*\).*/\1/' | xargs -I{} readlink /proc/{}/exe | xargs dirname)")"
  expect_eq "GetInstallDirectory is its folder" "('$(readlink -f "$folder")',)" "$(hx GetInstallDirectory)"
}
export -f inner fail pass expect_eq hx
export folder
XDG_DATA_HOME=$prefix/share ZQ_AUTOMATION_IDLE=1 timeout 120 \
  dbus-run-session -- bash -c "failures=0; inner; exit \$failures" || failures=$((failures + $?))
echo "failures: $failures"
exit $((failures > 100 ? 100 : failures))
