#!/usr/bin/env bash
# "zq --help" (and "-h") prints the usage, "zq --version" the product name and
# the project version: on stdout, exit status 0, and no "ZQ.ERR" anywhere.
# Run from an installed copy (`cmake --install` into a scratch prefix), as a
# user would meet the program.
set -u
failures=0
zq=$1
build=$(cd "$(dirname "$zq")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
unset ZQ_HOME
export LC_ALL=C.UTF-8
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log"; echo "FAIL: cmake --install"; exit 1; }
folder=$(dirname "$(readlink -f "$prefix/bin/zq")")
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in the build's cache"
mkdir -p "$scratch/work" && cd "$scratch/work" || exit 1

for word in --help -h --version; do
  "$prefix/bin/zq" "$word" </dev/null >"$scratch/out" 2>"$scratch/err"
  status=$?
  [ "$status" -eq 0 ] || fail "zq $word: exit status $status"
  [ -s "$scratch/err" ] && fail "zq $word wrote to stderr: $(cat "$scratch/err")"
  [ -z "$(tail -c 1 "$scratch/out")" ] || fail "zq $word: output does not end with a line end"
  if [ "$word" = --version ]; then
    [ "$(cat "$scratch/out")" = "HALVEX+ $version" ] || fail "zq --version: '$(cat "$scratch/out")', wanted 'HALVEX+ $version'"
  else
    for part in "使い方：zq" "--map-dump=get|put[,binary]" "--map-trace[=出力ファイル]" "-Automation" \
                "/Embedding" "--help, -h" "--version"; do
      grep -qF -- "$part" "$scratch/out" || fail "zq $word: usage lacks '$part'"
    done
    # Not the code table summary of an empty command list.
    grep -q "\.cct" "$scratch/out" && fail "zq $word printed something else: $(head -3 "$scratch/out")"
  fi
  for place in "$folder" "$scratch/work"; do
    [ -e "$place/ZQ.ERR" ] && { fail "zq $word wrote $place/ZQ.ERR"; rm -f "$place/ZQ.ERR"; }
  done
done

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
