#!/bin/sh
# Writes the D-Bus activation file of the automation server, so that a client
# asking for the bus name Vodiva.HxCmd starts "zq -Automation".
#   install-dbus-service.sh [ZQ_PROGRAM [SERVICES_DIR]]
# ZQ_PROGRAM defaults to the zq found on PATH; SERVICES_DIR to the user's
# session services folder, $XDG_DATA_HOME/dbus-1/services (~/.local/share/...).
set -eu
program=${1:-$(command -v zq || true)}
dir=${2:-${XDG_DATA_HOME:-$HOME/.local/share}/dbus-1/services}
if [ -z "$program" ]; then
  echo "install-dbus-service.sh: no zq program given and none on PATH" >&2
  exit 1
fi
case $program in
  /*) ;;
  *) program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program") ;;
esac
case $program in
  *[\'\"\\]*) echo "install-dbus-service.sh: unusable program path: $program" >&2; exit 1 ;;
esac
mkdir -p "$dir"
file=$dir/Vodiva.HxCmd.service
tmp=$file.tmp.$$
# The Exec line is split by D-Bus like a shell line: a path with spaces is quoted.
printf '[D-BUS Service]\nName=Vodiva.HxCmd\nExec="%s" -Automation\n' "$program" >"$tmp"
mv -f "$tmp" "$file"
echo "$file"
