#!/usr/bin/env bash
# The main job on the bundled sample data: shows the command language at work.
set -u
zq=${1:-build/zq}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
show() { echo "\$ zq $*"; "$zq" "$@"; echo "  -> exit status $?"; echo; }
show VirDrive A: "$here/host"
show iList A:
show iList
show Bogus
