# Shared set-up of the automation tests, sourced by tests/cli/automation_*.sh.
#   zq_session ZQ_PROGRAM INNER_FUNCTION
# Makes a scratch folder with an install directory of its own (ZQ_HOME: the
# delivered data next to the program), writes the D-Bus activation file with
# scripts/install-dbus-service.sh into a private XDG_DATA_HOME, and runs
# INNER_FUNCTION under a session bus of its own (dbus-run-session), where the
# server is started by D-Bus activation. Each test has its own bus, so tests
# may run side by side although they all use the name Vodiva.HxCmd.
set -u
here_automation=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo_root=$(cd "$here_automation/../.." && pwd)

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok    $*"; }
expect_eq() {  # what expected actual
  if [ "$2" = "$3" ]; then pass "$1"; else fail "$1: expected [$2] got [$3]"; fi
}

# gdbus call on /HxCmd; prints the reply as gdbus does.
hx() { gdbus call --session -d Vodiva.HxCmd -o /HxCmd -m "Vodiva.HxCmd.$1" "${@:2}"; }

# True once the bus name has an owner.
has_owner() {
  gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
    -m org.freedesktop.DBus.NameHasOwner "$1" 2>/dev/null | grep -q true
}

# The process id owning a bus name.
owner_pid() {
  gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
    -m org.freedesktop.DBus.GetConnectionUnixProcessID "$1" | sed 's/.*uint32 \([0-9]*\).*/\1/'
}

zq_session() {
  local zq=$1 inner=$2
  if [ ! -x "$zq" ]; then echo "no zq program: $zq"; exit 1; fi
  command -v dbus-run-session >/dev/null || { echo "dbus-run-session missing"; exit 1; }
  command -v gdbus >/dev/null || { echo "gdbus missing"; exit 1; }
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  mkdir -p "$scratch/home" "$scratch/xdg" "$scratch/work"
  local bin
  bin=$(cd "$(dirname "$zq")" && pwd)
  cp "$bin"/zq.sys "$bin"/*.cct "$scratch/home/"
  cp "$bin"/*.knj "$bin"/*.KCT "$scratch/home/" 2>/dev/null || true
  export ZQ_HOME=$scratch/home/
  export XDG_DATA_HOME=$scratch/xdg
  export ZQ_AUTOMATION_IDLE=${ZQ_AUTOMATION_IDLE:-2}
  unset DISPLAY WAYLAND_DISPLAY
  sh "$repo_root/scripts/install-dbus-service.sh" "$zq" "$XDG_DATA_HOME/dbus-1/services" >/dev/null ||
    { echo "FAIL: install-dbus-service.sh"; exit 1; }
  local service=$XDG_DATA_HOME/dbus-1/services/Vodiva.HxCmd.service
  grep -qx 'Name=Vodiva.HxCmd' "$service" && grep -q -- '-Automation$' "$service" ||
    { echo "FAIL: activation file"; cat "$service"; exit 1; }
  cd "$scratch/work"
  export -f "$inner" fail pass expect_eq hx has_owner owner_pid
  export scratch here_automation repo_root zq
  timeout 600 dbus-run-session -- bash -c "failures=0; $inner; exit \$failures"
}
