#!/usr/bin/env bash
# The automation server driven by a python3-dbus client with a callback
# object (tests/automation/client.py): questions answered by reply and by
# MessageBoxValue, the query dialog, ProgressChanged of a conversion, Quit
# during it, callbacks that belong to their caller.
source "$(dirname "$0")/../automation/session.sh"

inner() {
  /usr/bin/python3 "$here_automation/client.py" "$scratch" || failures=$((failures + $?))
}
zq_session "$1" inner
